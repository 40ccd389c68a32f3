// Morvek::VfxComp: the visual effects of an entity, one hook per effect
// asset. Hook 0 is the main effect. A hook may be wanted (the next in-view
// update starts it, after its delay) and may hold its running effect,
// parented to the entity's location; a loop wants it again at each interval.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Morvek {

namespace fx {
class Effect;
}

// A game-time timer: due time, the time it was set and, while paused, the
// time it was paused at (-1 running).
struct VfxTimer {
    float due = 0.0f;
    float set = 0.0f;
    float pausedAt = -1.0f;
};

struct alignas(16) VfxHook {
    VintraMath::Vec4 scale{1, 1, 1, 1};
    VintraMath::Vec4 colourMultiplier{1, 1, 1, 1};
    VintraMath::Vec4 secondColour{1, 1, 1, 1};   // given to the effect at its start, then (1, 1, 1, 1) again
    fx::Effect* effect = nullptr;                // the running effect
    float delay = 0.0f, delayVariance = 0.0f;
    float loopInterval = -1.0f, loopVariance = 0.0f;   // not positive: no loop
    VfxTimer delayTimer, loopTimer;
    float alphaSortBias = 0.0f;
    uint32_t key = 0;      // the asset the hook is found by
    uint32_t asset = 0;    // the asset it triggers (always the key)
    bool wanted = false;
    // What the game placed on the hook's effect: the offset from the Ren and
    // the exposed transforms by name. Kept while the hook is wanted or runs,
    // so an effect that starts later takes them too; they go with a stop or kill.
    std::optional<VintraMath::Mat44> offset;
    std::vector<std::pair<uint32_t, VintraMath::Mat44>> exposed;
};

class VfxComp {
public:
    explicit VfxComp(RenID owner);

    // Refuses an asset the catalog does not know as a visual effect.
    void SetMainEffect(uint32_t effectKey, const VintraMath::Vec4& scale, bool on);
    VfxHook& FindOrAddHook(uint32_t asset);   // 0 is hook 0; an unknown asset gets a default hook
    const VfxHook* FindHook(uint32_t asset) const;   // null for an asset without a hook

    void StartHook(uint32_t effect);  // wanted; the next in-view update starts it
    void StopHook(uint32_t effect);   // its effect stops softly and is let go; not wanted
    void KillHook(uint32_t effect);   // its effect goes at once; not wanted
    // Asked to run: wanted, or holding its effect (0: the main effect).
    bool IsHookWanted(uint32_t effect) const;
    std::vector<uint32_t> WantedHooks() const;   // the assets of the hooks asked to run, in hook order
    bool IsHookRunning(uint32_t effect);   // holds an effect; adds a hook for an unknown asset
    bool IsHookRunning(uint32_t effect) const;   // the same, adding nothing
    bool FindActiveHook() const;           // any hook holds an effect
    // Each of x, y, z raised to at least kMinHookScale and stored; a running
    // effect takes the diagonal scale as its offset.
    void SetHookScale(const VintraMath::Vec4& scale, uint32_t effect);
    VintraMath::Vec4 GetHookScale(uint32_t effect) const;   // (1, 1, 1) for a hook never scaled
    void SetHookDelay(float delay, float variance, uint32_t effect = 0);
    void SetHookLoop(float interval, float variance, uint32_t effect = 0);
    void SetHookOffset(const VintraMath::Vec4& colour, uint32_t effect = 0);   // the colour multiplier
    void SetHookSortBias(float bias, uint32_t effect = 0);
    // The exposed transforms of that name of the hook's effect take the matrix.
    void SetHookNodeMatrix(const VintraMath::Mat44& matrix, uint32_t effect, uint32_t nodeId);
    const VintraMath::Mat44* FindHookNodeMatrix(uint32_t effect, uint32_t nodeId) const;   // null when none holds
    // The hook's effect takes the matrix as its offset from the Ren.
    void SetHookOffsetMatrix(const VintraMath::Mat44& matrix, uint32_t effect);
    const VintraMath::Mat44* FindHookOffsetMatrix(uint32_t effect) const;   // null when none holds
    void SetDistanceLod(float distance, float fadeRange);
    void SetPreRollAtLoadOnly(bool on) { preRollAtLoadOnly = on; }

    void StopAll();                   // running effects stop softly; the hooks reset, the main effect off; attached Rens too
    void KillAll();                   // running effects killed; the hooks reset, the main effect off; attached Rens too
    void KillAllAndReset();           // running effects killed; the main effect wanted again if it was switched on
    void KillAllAndResetAttached();   // the same, then the attached Rens' hooks reset
    // Lets go of effects parented to the location (kill one-shots, stop
    // continuous ones), so none reads the matrix once it goes.
    void DetachEffects();

    void Update(float now, bool inView);
    bool InView() const;   // no location, no sectors, or a sector seen this frame
    // The lighting groups of the sectors the owner is in: every group for a
    // sector flagged so, else the bit of each sector's group number; all
    // groups when that leaves none. Undetermined without a location, with a
    // sector flagged for all groups, or when no sector has a number.
    uint32_t GetSectorLightingGroups(bool& undetermined) const;

    static constexpr float kMinHookScale = 0.0001f;

    VintraMath::Vec4 mainScale{1, 1, 1, 1};
    std::vector<VfxHook> hooks;       // hook 0 is the main effect
    RenID renID;
    Ren* ownerRecord = nullptr;
    float triggerDistance = -1.0f;    // negative: the effect definition's
    float distanceLOD = FLT_MAX;
    float distanceLODFadeOutRange = 1.0f;
    uint64_t lightingGroupMask = 0x00000000FFFFFFFFull;
    uint32_t mainEffect = 0;
    bool preRollAtLoadOnly = false;
    bool mainOn = false;              // what a hook reset gives hook 0
    const VintraMath::Mat44* parentGiven = nullptr;   // the location matrix last given to an effect
    // A hook's scale, offset or node matrix given with a NaN or infinite
    // value keeps the one it had (the identity or unit scale at first).
    VintraMath::FiniteGuard finiteGuard;

private:
    void ResetHookList(bool mainWanted);
    void StartHookEffect(VfxHook& hook);
    const VintraMath::Mat44* ParentMatrix() const;
};

} // namespace Morvek
