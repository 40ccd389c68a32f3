#include "game/components/CheckpointManager.h"

namespace Morvek {

CheckpointManager* gpCheckpointManager = nullptr;

CheckpointManager::CheckpointManager() = default;
CheckpointManager::~CheckpointManager() = default;


} // namespace Morvek
