// Morvek::MobilityManager: the mobility components of the world, one per
// entity that asks for one (actor load, scripts), kept in entity order and
// steered once per think pass after the AI has filed its requests.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstddef>
#include <cstdint>

namespace Morvek {

class MobilityComp;

template <>
struct SortedCompOwner<MobilityComp> {
    static RenID Get(const MobilityComp* comp);
};

class MobilityManager {
public:
    MobilityManager();
    virtual ~MobilityManager();   // every component goes

    virtual void ThinkAll();      // nothing for a frame step of exactly 0; else each component's Think in entity order
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's mobility component (actor load): created, then bound to its siblings.
    virtual void CreateMobilityComp(RenID ren) { GetOrCreateMobilityComp(ren); }
    virtual void InitMobilityComp(RenID ren);   // nothing for an entity without one

    MobilityComp* GetOrCreateMobilityComp(RenID ren);   // null for a stale handle
    MobilityComp* GetMobilityComp(RenID ren) const { return const_cast<SortedCompPtrList<MobilityComp>&>(mComps).find(ren); }
    size_t MobilityCompCount() const { return mComps.size(); }

private:
    SortedCompPtrList<MobilityComp> mComps;
};

extern MobilityManager* gpMobilityManager; // the process-wide manager; null until the engine creates it

// The entity's mobility component through the process-wide manager; null without one.
MobilityComp* FindMobilityComp(RenID ren);

// A physical behaviour's stop request reaches the entity's mobility component.
void BindMobilityServices();

} // namespace Morvek
