// Breakable objects: their think step and their render submission.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>

namespace Morvek {

// How a breakable object breaks, read from its attributes.
struct BreakableSettings {
    float breakVelocity = 0.0f;
    float minMass = 0.0f;
    uint32_t breakEffect = 0, breakPrefab = 0, breakSound = 0;  // asset keys
    const char* replacement = nullptr;
    bool breakOnContact = false;
    bool playerContactOnly = false;  // with breakOnContact: only the player's contact breaks it
    float cleanupTime = 0.0f;
    float cleanupMaxVelocity = 0.0f;
    bool breakOnGrippedObjectContact = false;
};

class BreakableManager {
public:
    BreakableManager();
    virtual ~BreakableManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void SubmitAll(int pass); // 0 the pre-pass, 1 the main pass

    // The entity's breakable component (actor load), then its binding.
    virtual void CreateBreakableComp(RenID ren, const BreakableSettings& settings);
    virtual void InitBreakableComp(RenID) {}
    const BreakableSettings* FindComp(RenID ren) const;  // null without a component
    bool HasBreakableComp(RenID ren) const { return FindComp(ren) != nullptr; }
    // In an asset-gathering build: loads what the breakable turns into when
    // it breaks (its break prefab), so that its pieces are gathered.
    virtual void PrepareForBuild(RenID ren);
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();

private:
    std::map<RenID, BreakableSettings> mComps;
};

extern BreakableManager* gpBreakableManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
