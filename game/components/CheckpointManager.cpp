#include "game/components/CheckpointManager.h"

namespace Morvek {

CheckpointManager* gCheckpointManager = nullptr;

CheckpointManager::CheckpointManager() = default;
CheckpointManager::~CheckpointManager() = default;


} // namespace Morvek
