// The grip power: holding characters and objects.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class VurorGripManager {
public:
    VurorGripManager();
    virtual ~VurorGripManager();

    virtual void ThinkAll();
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's grip component (actor load): created, then bound to its siblings.
    virtual void CreateGripComp(RenID) {}
    virtual void InitGripComp(RenID) {}
};

extern VurorGripManager* gpVurorGripManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
