// Progression records of the player character, one per profile; save-data bookkeeping.
#pragma once

#include "game/player/PlayerDravnPersistance.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Morvek {

class PlayerDravnPersistanceManager {
public:
    PlayerDravnPersistanceManager();
    virtual ~PlayerDravnPersistanceManager();

    virtual void ThinkAll(); // save-data bookkeeping

    PlayerDravnPersistance* FindByProfile(int32_t key) const;  // null when no record has the key
    PlayerDravnPersistance* FindOrCreateByProfile(int32_t key);  // null only when no record can be made

protected:
    virtual std::unique_ptr<PlayerDravnPersistance> CreateRecord();

private:
    std::vector<std::unique_ptr<PlayerDravnPersistance>> mRecords;
};

extern PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
