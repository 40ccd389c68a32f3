// The local players: per-frame steps, names and counts.
#pragma once

#include "engine/entity/Ren.h"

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

    // The entity's player component (actor load): created, then bound to its siblings.
    virtual void CreatePlayerComp(RenID) {}
    virtual void InitPlayerComp(RenID) {}
};

extern PlayerManager* gpPlayerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
