#include "game/powers/TargetingManager.h"

namespace Morvek {

TargetingManager* gTargetingManager = nullptr;

TargetingManager::TargetingManager() = default;
TargetingManager::~TargetingManager() = default;


} // namespace Morvek
