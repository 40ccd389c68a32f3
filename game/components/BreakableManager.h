// Morvek::BreakableManager: the breakable components of all entities. It
// turns break requests into breaks once per frame, restores breakables and
// prepares their pieces in asset-gathering loads.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/components/BreakableComp.h"

#include <cstdint>
#include <vector>

namespace Morvek {

// How a breakable object breaks, read from its attributes.
struct BreakableSettings {
    float breakVelocity = 0.0f;
    float minMass = kBreakableDefaultMinMass;
    uint32_t breakEffect = 0, breakPrefab = 0, breakSound = 0;  // asset keys
    const char* replacement = nullptr;
    bool breakOnContact = false;
    bool playerContactOnly = false;  // with breakOnContact: only the player's contact breaks it
    float cleanupTime = -1.0f;
    float cleanupMaxVelocity = 0.1f;
    bool breakOnGrippedObjectContact = false;
};

class BreakableManager {
public:
    BreakableManager();
    virtual ~BreakableManager();   // every component's pieces destroyed, then the component

    virtual void ThinkAll();       // each component's update, then the queued breaks in order
    virtual void InitPostWorldLoad() {}
    virtual void SubmitAll(int pass) { (void)pass; }   // 0 the pre-pass, 1 the main pass

    // The entity's breakable component with the settings (actor load), then its Init.
    virtual void CreateBreakableComp(RenID ren, const BreakableSettings& settings);
    virtual void InitBreakableComp(RenID ren);
    BreakableComp* GetBreakableComp(RenID ren) { return mComps.find(ren); }
    bool HasBreakableComp(RenID ren) const { return mComps.find(ren) != nullptr; }
    // In an asset-gathering build: the breakable prepares its pieces, so that
    // what it breaks into is loaded.
    virtual void PrepareForBuild(RenID ren);
    virtual void DestroyComp(RenID ren);   // its pieces destroyed, then the component
    virtual void DestroyAllComps();        // and the prefab records of the asset-gathering loads

    void QueueBreak(RenID ren);            // once until the next pass
    bool Break(RenID ren);                 // the entity's breakable asked to break; false without one
    size_t CompCount() const { return mComps.size(); }

private:
    SortedCompPtrList<BreakableComp> mComps;
    std::vector<RenID> mPending;
};

extern BreakableManager* gpBreakableManager; // the process-wide manager; null until the engine creates it

// The game component's death hook reaches the breakables.
void BindBreakableServices();

} // namespace Morvek
