#include "game/locomotion/MoveSetManager.h"

namespace Morvek {

MoveSetManager* gpMoveSetManager = nullptr;

MoveSetManager::MoveSetManager() = default;
MoveSetManager::~MoveSetManager() = default;


} // namespace Morvek
