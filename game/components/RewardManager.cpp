#include "game/components/RewardManager.h"

namespace Morvek {

RewardManager* gpRewardManager = nullptr;

RewardManager::RewardManager() = default;
RewardManager::~RewardManager() = default;

void RewardManager::ThinkAll() {}
void RewardManager::InitPostWorldLoad() {}

} // namespace Morvek
