// Rewards handed out in a level.
#pragma once

#include <cstdint>

namespace Morvek {

class RewardManager {
public:
    RewardManager();
    virtual ~RewardManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
};

extern RewardManager* gpRewardManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
