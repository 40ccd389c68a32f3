// The game's event components (scripted events placed in a level).
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class EventManager {
public:
    EventManager();
    virtual ~EventManager();


    // The entity's event component (actor load): created, then bound to its siblings.
    virtual void CreateEventComp(RenID) {}
    virtual void InitEventComp(RenID) {}
};

extern EventManager* gpEventManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
