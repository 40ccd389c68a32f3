// Entities attached to others.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class AttacheeManager {
public:
    AttacheeManager();
    virtual ~AttacheeManager();

    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    virtual void CreateComp(RenID) {}  // the attachee component of an actor
};

extern AttacheeManager* gpAttacheeManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
