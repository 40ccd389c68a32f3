#include "game/components/FinishingMoveManager.h"

namespace Morvek {

FinishingMoveManager* gFinishingMoveManager = nullptr;

FinishingMoveManager::FinishingMoveManager() = default;
FinishingMoveManager::~FinishingMoveManager() = default;

void FinishingMoveManager::ThinkAll() {}
void FinishingMoveManager::MoveAll() {}

} // namespace Morvek
