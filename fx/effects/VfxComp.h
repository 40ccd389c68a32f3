// Morvek::VfxComp: the visual effects of an entity: its main effect with the
// hook's colour, sort bias, delay and loop, and the distances that switch
// it on and fade it out.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Morvek {

class VfxComp {
public:
    explicit VfxComp(RenID owner) : renID(owner) {}

    void SetMainEffect(uint32_t effectKey, const VintraMath::Vec4& scale, bool on);
    // The first trigger is due at now + delay + r × variance, r uniform in [-1, 1).
    void SetHookDelay(float delay, float variance);
    void StartHook(uint32_t effect);  // the hook is wanted; started by the next update
    void StopHook(uint32_t effect);   // no longer wanted; its effect dies out by itself
    void KillHook(uint32_t effect);   // no longer wanted; its effect goes at once
    bool IsHookWanted(uint32_t effect) const;
    bool IsHookRunning(uint32_t effect) const;   // wanted or still dying out; 0 asks about any effect
    bool FindActiveHook() const { return IsHookRunning(0); }
    void StopAll();                   // every hook effect stops softly
    // The hook's scale, each of x, y, z raised to at least kMinHookScale;
    // 0 and the main effect scale the main effect.
    void SetHookScale(const VintraMath::Vec4& scale, uint32_t effect);
    VintraMath::Vec4 GetHookScale(uint32_t effect) const;   // (1, 1, 1) for a hook never scaled
    // Copies the matrix into the emitter nodes of that id of the hook's
    // running effect; a hook that runs nothing takes nothing.
    void SetHookNodeMatrix(const VintraMath::Mat44& matrix, uint32_t effect, uint32_t nodeId);
    const VintraMath::Mat44* FindHookNodeMatrix(uint32_t effect, uint32_t nodeId) const;   // null when never set
    // The hook's running effect (still dying out counts) takes the matrix as
    // its offset from the Ren; a hook that runs nothing takes nothing, and the
    // offset goes when the effect is killed.
    void SetHookOffsetMatrix(const VintraMath::Mat44& matrix, uint32_t effect);
    const VintraMath::Mat44* FindHookOffsetMatrix(uint32_t effect) const;   // null when none holds

    static constexpr float kMinHookScale = 0.0001f;

    std::vector<uint32_t> hooks;      // wanted hook effects, in the order they were started
    std::vector<uint32_t> dyingHooks; // stopped softly, their effects still dying out
    std::map<uint32_t, VintraMath::Vec4> hookScales;
    // The emitter-node matrices of running effects, by (effect, node id);
    // an effect's go with it when it is killed or dies out.
    std::map<std::pair<uint32_t, uint32_t>, VintraMath::Mat44> nodeMatrices;
    std::map<uint32_t, VintraMath::Mat44> offsetMatrices;   // of running effects, by effect

    RenID renID;
    uint32_t mainEffect = 0;
    VintraMath::Vec4 mainScale{1, 1, 1, 0};
    bool mainOn = false;
    VintraMath::Vec4 colourMultiplier{1, 1, 1, 1};
    float alphaSortBias = 0.0f;
    float delay = 0.0f, delayVariance = 0.0f;
    double firstTrigger = 0.0;  // game seconds
    float loop = 0.0f, loopVariance = 0.0f;
    float triggerDistance = 0.0f;
    float distanceLOD = 0.0f, distanceLODFadeOutRange = 0.0f;
    bool preRollAtLoadOnly = false;
    uint64_t lightingGroupMask = 1;

private:
    void ForgetNodeMatrices(uint32_t effect);
};

} // namespace Morvek
