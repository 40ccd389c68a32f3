// Splines placed in a level.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class SplineManager {
public:
    SplineManager();
    virtual ~SplineManager();

    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
};

extern SplineManager* gpSplineManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
