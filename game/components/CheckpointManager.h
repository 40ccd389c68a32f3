// The level's checkpoints.
#pragma once

#include <cstdint>

namespace Morvek {

class CheckpointManager {
public:
    CheckpointManager();
    virtual ~CheckpointManager();

};

extern CheckpointManager* gpCheckpointManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
