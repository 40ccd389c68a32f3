// Entities animated along splines.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class SplineAnimManager {
public:
    SplineAnimManager();
    virtual ~SplineAnimManager();

    virtual void ThinkAll();
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
};

extern SplineAnimManager* gpSplineAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
