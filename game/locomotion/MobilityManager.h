// Mobility components: how characters move over the ground.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class MobilityManager {
public:
    MobilityManager();
    virtual ~MobilityManager();

    virtual void ThinkAll();
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's mobility component (actor load): created, then bound to its siblings.
    virtual void CreateMobilityComp(RenID) {}
    virtual void InitMobilityComp(RenID) {}
};

extern MobilityManager* gpMobilityManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
