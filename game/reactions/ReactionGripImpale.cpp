// Two reactions that end in an impalement. Pulled onto the gripper's
// waiting weapon, the body is drawn toward a point in front of the gripper;
// near it the gripper is told to strike in sync, and once the body has
// stayed near long enough and comes close, it goes limp, the gripper is
// told the strike is done and the grip lets it go. Pinned to the ground,
// the body plays its pinned behaviour for a moment and then falls.
#include "game/reactions/ReactionGrip.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

enum ImpaleStage : int32_t { kImpaleWaiting = 0, kImpaleStart = 1, kImpalePulling = 2 };
// mFloats: the stick timer, then the distances and the point's offsets, as the parameters name them.
enum ImpaleValue : int { kStick = 0, kSyncDistance = 1, kSlowDistance = 2, kImpaleDistance = 3, kPointX = 4,
                         kPointY = 5, kPointZ = 6 };
constexpr float kSlowPull = 8.5f;
constexpr float kGroundImpaleTime = 0.75f;

uint32_t PullCrc()
{
    static const uint32_t crc = NameCrc("VurorGripImpalePull_Plenk");
    return crc;
}

void ImpaleStartStep(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    static const ReactionTypeEntry& entry = GripEntry("VurorGripImpale");
    static const char* const kNames[7] = {"StickTimer", "AnimationSyncTriggerDistance", "SlowdownImpaleTriggerDistance",
                                          "ImpaleTriggerDistance", "ImpalePointX", "ImpalePointY", "ImpalePointZ"};
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(owner));
    anim.StopAllBehaviors();
    state.mBools[0] = true;
    for (int i = 0; i < 7; ++i)
        ReactionParamGetFloat(owner, NameCrc(kNames[i]), entry.mParamDescs, definition, state.mFloats[i]);
    GripStopMobility(owner);
    state.mInts[0] = kImpalePulling;
}

// The point in front of the gripper where its weapon waits; false without its location.
bool ImpalePoint(RenID gripper, const ReactionStateData& state, VintraMath::Vec4& out)
{
    const LocationComp* location = RenGetMatrix(gripper);
    if (!location)
        return false;
    const auto& m = location->matrix.m;
    const float x = state.mFloats[kPointX], y = state.mFloats[kPointY], z = state.mFloats[kPointZ];
    out = VintraMath::Vec4(m[3][0] + z * m[2][0] + x * m[0][0], m[3][1] + y + z * m[2][1] + x * m[0][1],
                           m[3][2] + z * m[2][2] + x * m[0][2], 1.0f);
    return true;
}

bool ImpalePullStep(RenID owner, RenID gripper, AnimationComp& anim, ReactionStateData& state)
{
    VintraMath::Vec4 point;
    if (!ImpalePoint(gripper, state, point))
        return true;
    const VintraMath::Vec4 self = GripAimPoint(owner);
    const float d = VintraMath::Vec3Dist(&self.x, &point.x);
    BehaviorData::ParameterOverrideData pull;
    if (d <= state.mFloats[kSyncDistance]) {
        EventComp* gripperEvents = GripEventsOf(gripper);
        if (gripperEvents) {
            gripperEvents->SetEvent(kIn_TargetSyncedToStrike, true, EventComp::kHeld);
            state.mFloats[kStick] -= gEngineFrameTime;
        }
        if (d <= state.mFloats[kSlowDistance])
            pull.SetParamA(3, kSlowPull);
        if (d <= state.mFloats[kImpaleDistance] && state.mFloats[kStick] < 0.0f && gripperEvents) {
            anim.StopBehavior(PullCrc());
            GripStart(anim, NameCrc("PlayDead_Plenk"));
            state.mBools[0] = false;
            gripperEvents->SetEvent(kIn_TargetSyncedToStrike, false, EventComp::kHeld);
            gripperEvents->SetEvent(kIn_TargetSyncedToStrikeFinish, true, EventComp::kHeld);
            if (VurorGripComp* grip = GripCompOf(gripper)) {
                const int slot = grip->FindGrippedSlot(owner);
                if (slot != -1)
                    grip->ReleaseSlot(slot);
            }
            return false;
        }
    }
    GripSetVector(pull, 0, point);
    GripStart(anim, PullCrc(), &pull);
    return true;
}

} // namespace

bool ReactionVurorGripImpale(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                             const ReactionDefData* definition)
{
    const RenID gripper = GripperOf(owner);
    AnimationComp* anim = GripAnimOf(owner);
    // The pull stops at the exit also when the gripper has gone, or it would
    // go on drawing the body toward the point where the weapon waited.
    if (phase == ReactionExecutionState::Exit) {
        if (anim)
            anim->StopBehavior(PullCrc());
        return false;
    }
    if (gripper == 0 || !anim || !state)
        return false;
    if (!anim->IsBehaviorBodyAvailable()) {
        if (EventComp* events = GripEventsOf(owner)) {
            events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
            return false;
        }
    }
    if (phase == ReactionExecutionState::Enter || state->mInts[0] == kImpaleWaiting) {
        if (!GripStartGate(phase, *anim, state->mInts[0]))
            return true;
        ImpaleStartStep(owner, *anim, *state, definition);
        return true;
    }
    if (state->mInts[0] != kImpalePulling || !state->mBools[0])
        return true;
    return ImpalePullStep(owner, gripper, *anim, *state);
}

bool ReactionGroundImpale(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    AnimationComp* anim = GripAnimOf(owner);
    if (!anim || !state)
        return false;
    if (!anim->IsBehaviorBodyAvailable()) {
        if (EventComp* events = GripEventsOf(owner)) {
            events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
            return false;
        }
    }
    const bool startFree = ReactionCanStartBehavior();
    const bool driving = anim->IsBehaviorActiveAndDriving();
    int32_t& stage = state->mInts[0];
    switch (phase) {
    case ReactionExecutionState::Exit:
        anim->StopAllBehaviors();
        return false;
    case ReactionExecutionState::Enter:
        if (driving) {
            stage = 1;
        } else if (ReactionCanStartBehavior()) {
            ReactionCountBehaviorStart();
            stage = 1;
        } else {
            stage = 0;
        }
        break;
    case ReactionExecutionState::Update:
        break;
    }
    if (stage == 0) {
        if (startFree) {
            ReactionCountBehaviorStart();
            stage = 1;
        } else if (driving) {
            stage = 1;
        } else {
            return true;
        }
    }
    if (stage == 1) {
        ApplyReactionOutSignals(GripEntry("GroundImpale").mOutSignals, ReactionOwnerMoveSet(owner));
        anim->StopAllBehaviors();
        GripStart(*anim, NameCrc("GroundImpale"));
        GripStopMobility(owner);
        state->mFloats[0] = kGroundImpaleTime;
        state->mBools[0] = false;
        stage = 2;
        return true;
    }
    if (stage != 2 || state->mBools[0])
        return true;
    state->mFloats[0] -= gEngineFrameTime;
    if (state->mFloats[0] >= 0.0f)
        return true;
    state->mBools[0] = true;
    anim->StopAllBehaviors();
    GripStart(*anim, NameCrc("ImpactReaction_DropZone"));
    return false;
}

} // namespace Morvek
