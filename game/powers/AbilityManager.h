// Morvek::AbilityManager: the process-wide record of running abilities. The
// first AI manager makes it; the AI think pass ends with its update.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class AbilityManager {
public:
    AbilityManager() = default;
    virtual ~AbilityManager() = default;

    virtual void Update() { ++updates; }      // one pass over the running abilities
    virtual void Clear() { liveSlots = 0; ++clears; }  // forgets every running ability at once
    // Abilities are not run yet: an execution starts nothing and answers
    // no, and stopping a Ren's abilities stops nothing.
    virtual bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability) { (void)owner, (void)ability; return false; }
    virtual void StopAbilitiesOfRen(RenID owner) { (void)owner; }

    static AbilityManager* Get() { return sInstance; }   // null until the first AI manager
    static void Set(AbilityManager* manager) { sInstance = manager; }

    int liveSlots = 0;
    int updates = 0;   // passes run, for those that watch the frame
    int clears = 0;

private:
    static inline AbilityManager* sInstance = nullptr;
};

} // namespace Morvek
