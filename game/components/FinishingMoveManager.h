// Finishing moves that end a fight.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class FinishingMoveManager {
public:
    FinishingMoveManager();
    virtual ~FinishingMoveManager();

    virtual void ThinkAll();
    virtual void MoveAll();

    // The entity's finishing-move component (actor load): created, then bound to its siblings.
    virtual void CreateFinishingMoveComp(RenID) {}
    virtual void InitFinishingMoveComp(RenID) {}
};

extern FinishingMoveManager* gpFinishingMoveManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
