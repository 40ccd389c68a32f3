#include "game/components/FinishingMoveManager.h"

namespace Morvek {

FinishingMoveManager* gpFinishingMoveManager = nullptr;

FinishingMoveManager::FinishingMoveManager() = default;
FinishingMoveManager::~FinishingMoveManager() = default;

void FinishingMoveManager::ThinkAll() {}
void FinishingMoveManager::MoveAll() {}

} // namespace Morvek
