// The event components of characters: one EventComp per character Ren,
// created by actor load and bound to its move set once all components exist.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>

namespace Morvek {

class EventComp;

template <>
struct SortedCompOwner<EventComp> {
    static RenID Get(const EventComp* comp);
};

class EventManager {
public:
    EventManager();
    virtual ~EventManager();

    // The entity's event component (actor load): created, then bound to its siblings.
    virtual void CreateEventComp(RenID ren);   // keeps an existing one
    virtual void InitEventComp(RenID ren);     // nothing when the Ren has none
    EventComp* GetEventComp(RenID ren) const { return const_cast<EventComp*>(mComps.find(ren)); }
    void DestroyEventComp(RenID ren);
    void DestroyAll();
    void UnbindMoveSets();   // the move sets went away before the components

private:
    SortedCompPtrList<EventComp> mComps;   // one a Ren, found by its slot
};

extern EventManager* gpEventManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
