// Move sets of characters.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class MoveSetManager {
public:
    MoveSetManager();
    virtual ~MoveSetManager();


    // A move-set state machine with its resources in slots 0 (move set), 1 (cover) and 2 (overlay).
    virtual void CreateStateMachine(RenID, const uint32_t resources[3]) { (void)resources; }
    virtual void InitPostCrossComp(RenID) {}
    virtual void ClearMoveSets() {}   // the loaded move sets, between levels (a reload keeps them)
};

extern MoveSetManager* gpMoveSetManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
