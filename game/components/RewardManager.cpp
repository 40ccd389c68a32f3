#include "game/components/RewardManager.h"

namespace Morvek {

RewardManager* gRewardManager = nullptr;

RewardManager::RewardManager() = default;
RewardManager::~RewardManager() = default;

void RewardManager::ThinkAll() {}
void RewardManager::InitPostWorldLoad() {}

} // namespace Morvek
