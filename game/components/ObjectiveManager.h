// The level's objectives.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class ObjectiveManager {
public:
    ObjectiveManager();
    virtual ~ObjectiveManager();

    virtual void ThinkAll();
    virtual void CreateAndInitObjectiveComp(RenID ren);  // an entity placed as an objective

    // The entity's objective component (actor load): created, then bound to its siblings.
    virtual void CreateObjectiveComp(RenID) {}
    virtual void InitObjectiveComp(RenID) {}
};

extern ObjectiveManager* gpObjectiveManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
