// The grip power: holding characters and objects. The manager keeps each
// gripping Ren's component, ordered by handle, and owns them.
#pragma once

#include "engine/entity/Ren.h"
#include "game/powers/VurorGripComp.h"

#include <cstdint>
#include <map>

namespace Morvek {

class VurorGripManager {
public:
    VurorGripManager();
    virtual ~VurorGripManager();   // destroys every component

    virtual void ThinkAll();              // nothing for a frame time of 0
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's grip component (actor load): created, then bound to its siblings.
    virtual void CreateGripComp(RenID ren) { CreateVurorGripComp(ren); }
    virtual void InitGripComp(RenID ren) { InitVurorGripComp(ren); }

    VurorGripComp* CreateVurorGripComp(RenID ren);     // an existing one is kept; null for Ren 0
    VurorGripComp* InitVurorGripComp(RenID ren);       // null when the Ren has none
    VurorGripComp* GetVurorGripComp(RenID ren) const;  // null when the Ren has none
    VurorGripComp* FindGripperOf(RenID ren) const;     // the first component holding the Ren; null none
    void ReplaceGripped(RenID oldRen, RenID newRen);   // in every component that holds oldRen
    void ForgetGuidedRen(RenID ren);                   // its guided flights end in every component
    size_t Count() const { return mComps.size(); }

private:
    std::map<RenID, VurorGripComp*> mComps;
};

extern VurorGripManager* gpVurorGripManager; // the process-wide manager; null until the engine creates it

// The Ren's grip component through the process-wide manager; null without one.
VurorGripComp* FindVurorGripComp(RenID ren);

} // namespace Morvek
