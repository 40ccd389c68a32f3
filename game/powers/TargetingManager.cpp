#include "game/powers/TargetingManager.h"

namespace Morvek {

TargetingManager* gpTargetingManager = nullptr;

TargetingManager::TargetingManager() = default;
TargetingManager::~TargetingManager() = default;


} // namespace Morvek
