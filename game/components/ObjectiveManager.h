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
};

extern ObjectiveManager* gpObjectiveManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
