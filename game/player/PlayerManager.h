// The local players: per-frame steps, names and counts.
#pragma once

#include <cstdint>

namespace Morvek {

class PlayerManager {
public:
    PlayerManager();
    virtual ~PlayerManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void MoveAll2(); // before the social system's move
    virtual void MoveAll3(); // after it
    virtual void ReactAll();
    virtual void InitPostWorldLoad();
    virtual void EndFrame(); // end-of-frame work

    // Switches the engine copies in at creation.
    int playerCount = 1;
    bool blocking = false;   // while set, hits do not hold time
    char playerName[33] = {};
    bool option = false;
};

extern PlayerManager* gpPlayerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
