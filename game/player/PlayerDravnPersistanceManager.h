// Progression records of the player character, one per profile; save-data bookkeeping.
#pragma once

#include <cstdint>

namespace Morvek {

class PlayerDravnPersistanceManager {
public:
    PlayerDravnPersistanceManager();
    virtual ~PlayerDravnPersistanceManager();

    virtual void ThinkAll(); // save-data bookkeeping
};

extern PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
