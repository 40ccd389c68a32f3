// Rewards handed out in a level.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class RewardManager {
public:
    RewardManager();
    virtual ~RewardManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();

    // The entity's reward component (actor load): created, then bound to its siblings.
    virtual void CreateRewardComp(RenID) {}
    virtual void InitRewardComp(RenID) {}
};

extern RewardManager* gpRewardManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
