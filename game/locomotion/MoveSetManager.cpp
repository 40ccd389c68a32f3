#include "game/locomotion/MoveSetManager.h"

namespace Morvek {

MoveSetManager* gMoveSetManager = nullptr;

MoveSetManager::MoveSetManager() = default;
MoveSetManager::~MoveSetManager() = default;


} // namespace Morvek
