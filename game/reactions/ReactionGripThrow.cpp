// A character the grip has thrown: the body takes the throw's impulse and
// flies; thrown at a target, it is pulled toward a seek point that runs at
// most three units ahead of it until it comes within the cut-off, and then
// flies on freely.
#include "game/reactions/ReactionGrip.h"

#include "animation/gamelayer/AnimationComp.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

namespace {

enum ThrowStage : int32_t { kThrowWaiting = 0, kThrowStart = 1, kThrowFlying = 2 };
constexpr int kThrowStageInt = 0, kThrowReached = 0, kThrowFreeAgain = 1, kThrowPulling = 2;
constexpr float kSeekAhead = 3.0f;

const ReactionTypeEntry& ThrowEntry()
{
    static const ReactionTypeEntry& entry = GetReactionTypeTable()[FindReactionType(NameCrc("VurorGripThrow"))];
    return entry;
}

uint32_t FlyCrc()
{
    static const uint32_t crc = NameCrc("FlyThroughAir_Plenk");
    return crc;
}
uint32_t GravitateCrc()
{
    static const uint32_t crc = NameCrc("VurorGripThrowGravitate_Plenk");
    return crc;
}

void ThrowStartStep(RenID owner, AnimationComp& anim, const VurorGripComp& grip, ReactionStateData& state)
{
    ApplyReactionOutSignals(ThrowEntry().mOutSignals, ReactionOwnerMoveSet(owner));
    state.mBools[kThrowReached] = state.mBools[kThrowFreeAgain] = state.mBools[kThrowPulling] = false;
    anim.StopAllBehaviors();
    anim.ReleaseAllGrabs();
    GripStopMobility(owner);
    VurorGripParams slot;
    if (GripCopySlot(&grip, owner, slot) && !RenIsValid(slot.throwTarget)) {
        BehaviorData::ParameterOverrideData impulse;
        impulse.SetVector(0, slot.throwRequestDirection[0] * slot.throwSpeed,
                          slot.throwRequestDirection[1] * slot.throwSpeed,
                          slot.throwRequestDirection[2] * slot.throwSpeed);
        impulse.SetParamA(0, slot.throwValues[0]);
        impulse.SetParamB(0, NameCrc("Pelvis"));
        GripStart(anim, NameCrc("VurorGripThrow_Plenk"), &impulse);
    }
    GripStart(anim, FlyCrc());
    GripPlayVoice(owner, kVoiceGripThrown);
    state.mInts[kThrowStageInt] = kThrowFlying;
}

// The point the thrown body homes on: a behaviour-driven target's upper
// spine, else its aim point.
bool ThrowTargetPoint(RenID target, VintraMath::Vec4& out)
{
    const AnimationComp* anim = GripAnimOf(target);
    if (anim && anim->IsBehaviorActiveAndDriving())
        return GripPartPosition(*anim, NameCrc("spine[1]"), out);
    out = GripAimPoint(target);
    return true;
}

// Where the thrown body is: its upper spine, or for a body without one its
// trunk's root part, so that a simpler body is still drawn to the target.
bool ThrowBodyPoint(const AnimationComp& anim, VintraMath::Vec4& out)
{
    return GripPartPosition(anim, NameCrc("spine[3]"), out) || GripPartPosition(anim, NameCrc("Spine[0]"), out);
}

bool ThrowFlyingStep(RenID owner, AnimationComp& anim, const VurorGripComp& grip, ReactionStateData& state,
                     const ReactionDefData* definition)
{
    if (state.mBools[kThrowReached] && !state.mBools[kThrowFreeAgain]) {
        anim.StopAllBehaviors();
        GripStart(anim, FlyCrc());
        state.mBools[kThrowFreeAgain] = true;
        return false;
    }
    VurorGripParams slot;
    if (!GripCopySlot(&grip, owner, slot) || !RenIsValid(slot.throwTarget) || !RenIsValid(slot.ren)) {
        anim.StopBehavior(GravitateCrc());
        return true;  // plain flight goes on
    }
    VintraMath::Vec4 target, self;
    if (!ThrowTargetPoint(slot.throwTarget, target) || !ThrowBodyPoint(anim, self))
        return false;
    const float d2 = VintraMath::Vec3DistSqr(&target.x, &self.x);
    float cutoff = 0.0f;
    ReactionParamGetFloat(owner, NameCrc("SeekingCutoffDist"), ThrowEntry().mParamDescs, definition, cutoff);
    if (d2 < cutoff * cutoff) {
        anim.StopAllBehaviors();
        GripStart(anim, FlyCrc());
        state.mBools[kThrowReached] = true;
        return false;
    }
    VintraMath::Vec4 seek = target;
    if (d2 > kSeekAhead * kSeekAhead) {
        const float k = kSeekAhead / std::sqrt(d2);
        seek = VintraMath::Vec4(self.x + (target.x - self.x) * k, self.y + (target.y - self.y) * k,
                                self.z + (target.z - self.z) * k, 1.0f);
    }
    state.mVectors[0].x = seek.x, state.mVectors[0].y = seek.y, state.mVectors[0].z = seek.z;
    if (!state.mBools[kThrowPulling]) {
        state.mBools[kThrowPulling] = true;
        BehaviorData::ParameterOverrideData pull;
        pull.SetPointer(0, &state.mVectors[0].x);  // read every step: later updates only move the point
        GripStart(anim, GravitateCrc(), &pull);
    }
    return true;
}

} // namespace

bool ReactionVurorGripThrow(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                            const ReactionDefData* definition)
{
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    if (phase == ReactionExecutionState::Exit) {
        // Also with the gripper gone: the pull reads this run's seek point.
        anim->StopBehavior(FlyCrc());
        anim->StopBehavior(NameCrc("VurorGripThrow_Plenk"));
        anim->StopBehavior(GravitateCrc());
        return false;
    }
    const VurorGripComp* grip = GripCompOf(GripperOf(owner));
    if (!grip)
        return false;
    if (phase == ReactionExecutionState::Enter || state->mInts[kThrowStageInt] == kThrowWaiting) {
        if (!GripStartGate(phase, *anim, state->mInts[kThrowStageInt]))
            return true;
        ThrowStartStep(owner, *anim, *grip, *state);
        return true;
    }
    if (state->mInts[kThrowStageInt] != kThrowFlying)
        return true;
    return ThrowFlyingStep(owner, *anim, *grip, *state, definition);
}

} // namespace Morvek
