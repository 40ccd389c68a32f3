// Two reactions of a character in the grip's hold. Lifted, the body flails
// in one of two lift behaviours, drawn anew at an interval so the flailing
// changes, and convulses while charged. Choked, it hangs at the grip with
// its head turned toward the gripper and both hands at its own throat, the
// three behaviours started anew every frame with fresh targets.
#include "game/reactions/ReactionGrip.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/base/EngineTime.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>

namespace Morvek {

namespace {

// The stage lives in mInts[0] of the reaction's state. While it is kLiftWaiting, each update tries
// the start gate again; LiftStartStep moves it to kLifted, the one stage in which LiftedStep runs.
// With another value an update changes nothing and returns true.
enum LiftStage : int32_t { kLiftWaiting = 0, kLiftStart = 1, kLifted = 2 };
// The lift's scratch.
constexpr int kLiftStageInt = 0, kLiftRefreshTimer = 0, kLiftElectrocuting = 1, kLiftRefreshDue = 4;
constexpr float kElectrocuteLift = 2.0f;  // how far above the neck the convulsion pulls

// Runs once the gate has opened and starts no lift behaviour itself. It only resets the scratch,
// and the next update makes the first draw in LiftedStep.
void LiftStartStep(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    static const ReactionTypeEntry& entry = GripEntry("VurorGripLift");
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(owner));
    anim.StopAllBehaviors();
    state.mBools[kLiftElectrocuting] = false;
    // Set although the timer is at zero, so the first lift behaviour does not have to wait out a
    // whole interval.
    state.mBools[kLiftRefreshDue] = true;
    state.mBools[5] = state.mBools[6] = false;
    state.mFloats[kLiftRefreshTimer] = 0.0f;
    state.mInts[kLiftStageInt] = kLifted;
}

// Returns false when the gripper has no grip component, or when a charge begins and the neck
// cannot be located; otherwise true, also on frames where the body is in no slot.
bool LiftedStep(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    static const ReactionTypeEntry& entry = GripEntry("VurorGripLift");
    static const uint32_t kInterval = NameCrc("BehaviorRefreshInterval");
    static const uint32_t kLift = NameCrc("VurorGripLift_Plenk");
    static const uint32_t kWindMill = NameCrc("VurorGripLiftWindMill_Plenk");
    static const uint32_t kElectrocute = NameCrc("Electrocute_Plenk");
    static const uint32_t kNeck = NameCrc("neck[2]");

    // If the lookup leaves this at zero, the timer test below passes on every call and a behaviour
    // is drawn each frame.
    float interval = 0.0f;
    ReactionParamGetFloat(owner, kInterval, entry.mParamDescs, definition, interval);
    state.mFloats[kLiftRefreshTimer] += gEngineFrameTime;
    // The timer restarts from zero and drops the excess, so the real period is a whole number of
    // frames. With an interval of 0.5 and frames of 0.2 it reads 0.2, 0.4, 0.6 and fires on the
    // third.
    if (state.mFloats[kLiftRefreshTimer] >= interval) {
        state.mFloats[kLiftRefreshTimer] = 0.0f;
        state.mBools[kLiftRefreshDue] = true;
    }

    const VurorGripComp* grip = GripCompOf(GripperOf(owner));
    if (!grip) {
        anim.StopBehavior(kLift);
        return false;
    }
    VurorGripParams slot;
    // The timer has already advanced and a due refresh stays flagged, so the new draw happens on
    // the first frame the body is held again.
    if (!GripCopySlot(grip, owner, slot))
        return true;  // not held this frame: the lift waits

    const VintraMath::Vec4 target = GripTargetPoint(slot);
    const VintraMath::Vec4 offset = GripTargetOffset(slot);
    // The sum is kept in the state and rewritten on each held frame because the running behaviour
    // is given its address below. A local would be gone once this function returns.
    state.mVectors[0].x = target.x + offset.x;
    state.mVectors[0].y = target.y + offset.y;
    state.mVectors[0].z = target.z + offset.z;
    BehaviorData::ParameterOverrideData block;
    if (GripLiftFloat(slot) > 0.0f)
        block.SetParamA(0, GripLiftFloat(slot));
    if (state.mBools[kLiftRefreshDue]) {
        block.SetPointer(0, &state.mVectors[0].x);  // the behaviour follows the target while it runs
        // Of the draws 0, 1 and 2 only the last picks kWindMill, so an even draw gives kLift twice
        // as often. The same one can come up twice running.
        GripStart(anim, ReactionRandomIndex(3) == 2 ? kWindMill : kLift, &block);
        state.mBools[kLiftRefreshDue] = false;
        ReactionReturnToLocomotion(owner);
    }

    if (const EventComp* events = GripEventsOf(owner)) {
        const bool charged = GripSignal(events, kIn_ElectricCharged);
        // The flag makes this act on changes of the signal only: one start when the charge begins,
        // one stop when it ends, nothing in between.
        if (charged && !state.mBools[kLiftElectrocuting]) {
            VintraMath::Vec4 neck;
            if (!GripPartPosition(anim, kNeck, neck))
                return false;
            BehaviorData::ParameterOverrideData shock;
            shock.SetVector(0, neck.x, neck.y + kElectrocuteLift, neck.z);
            GripStart(anim, kElectrocute, &shock);
            state.mBools[kLiftElectrocuting] = true;
        } else if (!charged && state.mBools[kLiftElectrocuting]) {
            anim.StopBehavior(kElectrocute);
            state.mBools[kLiftElectrocuting] = false;
            // The draw for this frame is already past, so the fresh lift behaviour starts on the
            // next held frame, without waiting for the interval.
            state.mBools[kLiftRefreshDue] = true;
        }
    }
    return true;
}

// The choke's hold at the grip, the head toward the gripper, and both hands
// at the throat; a frame without "Spine[0]" or "Neck[0]" starts only what
// does not need the missing part.
bool ChokeStep(RenID owner, AnimationComp& anim)
{
    static const uint32_t kHold = NameCrc("VurorGripHold_Plenk");
    static const uint32_t kReachRight = NameCrc("ReachWithRightArm_Plenk");
    static const uint32_t kReachLeft = NameCrc("ReachWithLeftArm_Plenk");
    static const uint32_t kSpine = NameCrc("Spine[0]");
    static const uint32_t kNeck = NameCrc("Neck[0]");
    constexpr float kHandApart = 0.05f, kHandAhead = 0.1f, kReachStrength = 20.0f;

    const RenID gripper = GripperOf(owner);
    const VurorGripComp* grip = GripCompOf(gripper);
    VurorGripParams slot;
    // Unlike the lift, which waits for a slot to return, the choke gives up as soon as the body is
    // in none.
    if (!GripCopySlot(grip, owner, slot))
        return false;

    VintraMath::Vec4 spine;
    if (GripPartPosition(anim, kSpine, spine)) {
        BehaviorData::ParameterOverrideData hold;
        const VintraMath::Vec4 target = GripTargetPoint(slot);
        const VintraMath::Vec4 offset = GripTargetOffset(slot);
        hold.SetVector(0, target.x + offset.x, target.y + offset.y, target.z + offset.z);
        GripSetVector(hold, 3, spine);
        const VintraMath::Vec4 aim = GripAimPoint(gripper);
        // Height is left out, so the facing stays level. With dx 3 and dz 4 the length is 5 and
        // the direction (0.6, 0, 0.8).
        const float dx = aim.x - spine.x, dz = aim.z - spine.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // Directly above or below the aim point there is no level direction; the vector is then
        // left unset instead of dividing by zero.
        if (length > 0.0f)
            hold.SetVector(1, dx / length, 0.0f, dz / length);
        GripStart(anim, kHold, &hold);
    }

    VintraMath::Vec4 neck;
    if (GripPartPosition(anim, kNeck, neck)) {
        BehaviorData::ParameterOverrideData right;
        // With the neck at x 2.0 the right hand aims at 2.05 and the left at 1.95, both 0.1
        // further along z.
        right.SetVector(0, neck.x + kHandApart, neck.y, neck.z + kHandAhead);
        right.SetParamA(0, kReachStrength);
        GripStart(anim, kReachRight, &right);
        BehaviorData::ParameterOverrideData left;
        left.SetVector(0, neck.x - kHandApart, neck.y, neck.z + kHandAhead);
        left.SetParamB(0, kNeck);
        left.SetParamA(0, kReachStrength);
        GripStart(anim, kReachLeft, &left);
    }
    return true;
}

} // namespace

bool ReactionVurorGripLift(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                           const ReactionDefData* definition)
{
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    // Tested before the stage, since a reaction can be left while still waiting and would
    // otherwise go on to the start gate here.
    if (phase == ReactionExecutionState::Exit) {
        anim->StopAllBehaviors();
        return false;
    }
    if (phase == ReactionExecutionState::Enter || state->mInts[kLiftStageInt] == kLiftWaiting) {
        if (!GripStartGate(phase, *anim, state->mInts[kLiftStageInt]))
            return true;
        LiftStartStep(owner, *anim, *state);
        return true;
    }
    if (state->mInts[kLiftStageInt] != kLifted)
        return true;
    return LiftedStep(owner, *anim, *state, definition);
}

// Has no start gate or stage: Enter clears the body's behaviours and mobility, and the first
// update starts the hold and the reaches.
bool ReactionVurorGripChoke(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                            const ReactionDefData*)
{
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter: {
        static const ReactionTypeEntry& entry = GripEntry("VurorGripChoke");
        ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(owner));
        anim->StopAllBehaviors();
        GripStopMobility(owner);
        state->mBools[0] = false;
        GripPlayVoice(owner, kVoiceGripHold);
        return true;
    }
    case ReactionExecutionState::Update:
        return ChokeStep(owner, *anim);
    case ReactionExecutionState::Exit:
        // Stops by name just what ChokeStep starts, so a behaviour added or renamed there has to
        // be changed here too.
        anim->StopBehavior(NameCrc("VurorGripHold_Plenk"));
        anim->StopBehavior(NameCrc("ReachWithRightArm_Plenk"));
        anim->StopBehavior(NameCrc("ReachWithLeftArm_Plenk"));
        anim->StopSlotChore(AnimationComp::kSlotRightHand);
        anim->StopSlotChore(AnimationComp::kSlotLeftHand);
        return false;
    }
    return false;
}

} // namespace Morvek
