// A character that loses its balance: its body staggers, windmills its arms
// toward a point ahead and below, or, lying on its back, blocks with its
// arms; the stagger events of the behaviour make it fall, balance again or
// stiffen, and the reaction ends, out of control, once nothing holds the
// body up any more.
#include "game/reactions/ReactionGrip.h"
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

namespace Morvek {

namespace {

// Kept in state.mInts[0]. BalanceBegin moves the stage to running, after which the updates go to
// BalanceUpdate.
enum BalanceStage : int32_t { kBalanceWaiting = 0, kBalanceBegin = 1, kBalanceRunning = 2 };
// The stagger events the balancing behaviours report.
enum BalanceFeedback : int {
    kBalanceReachLeft = 1, kBalanceReachRight = 2, kBalanceStaggerArmed = 7, kBalanceStaggerFall = 8,
    kBalanceStaggerFallToo = 9, kBalanceStaggerArms = 10, kBalanceStaggerWindmill = 11, kBalanceStaggerRegain = 12
};
// Both limits are compared with the frame time summed in mFloats[0]; mFloats[1] holds the one in
// force.
constexpr float kBalanceStaggerLimit = 0.4f;
constexpr float kBalanceArmsStaggerLimit = 0.25f;

// Two below the character and one ahead of it.
void WindmillTarget(RenID owner, VintraMath::Vec4& target)
{
    const LocationComp* location = RenGetMatrix(owner);
    // Without a location the target keeps whatever it held before.
    if (!location)
        return;
    const float* forward = location->matrix.m[2];
    const float* position = location->matrix.m[3];
    target.x = position[0] + forward[0];
    // For a character at (4, 10, 6) facing (0, 0, 1) the target is (4, 8, 7).
    target.y = position[1] - 2.0f + forward[1];
    target.z = position[2] + forward[2];
}

void OpenHands(AnimationComp& anim)
{
    anim.PlaySlotChore(AnimationComp::kSlotLeftHand, NameCrc("LEFT_HAND_OPEN"), 0);
    anim.PlaySlotChore(AnimationComp::kSlotRightHand, NameCrc("RIGHT_HAND_OPEN"), 0);
}

// A cleared block carrying the AI's weapon body, when it has one.
void WeaponBlock(RenID owner, BehaviorData::ParameterOverrideData& block)
{
    block.Clear();
    if (MorvekPhysicsEntity_Base* weapon = ReactionGetAIWeaponBody(owner))
        block.SetPointerC(0, weapon);
}

bool BalanceBegin(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    ApplyReactionOutSignals(GripEntry("BalancingAct").mOutSignals, ReactionOwnerMoveSet(owner));
    EventComp* events = GripEventsOf(owner);
    // Read before any behaviour is chosen, since support decides between balancing arms and the
    // windmill below.
    state.mBools[4] = GripSignal(events, kIn_Supported);
    if (const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr) {
        const AIComp::ReactionTimes& times = ai->reactionTimes;
        anim.ResetStationaryTimers();
        // Picks a time between the two bounds: with 2 and 5 and a random value of 0.5 it is 3.5.
        anim.SetStationaryTimers(times.balanceMin + (times.balanceMax - times.balanceMin) * VintraMath::RandomFloat(),
                                 times.shared, 0.0f, false);
    }
    if (events) {
        events->SetEvent(kIn_Challenge, false, EventComp::kHeld);
        events->SetWeaponSuppressed(true);
    }
    BehaviorData::ParameterOverrideData blockA;
    WeaponBlock(owner, blockA);
    // On its back the character gets a single behaviour for the arms. Otherwise a stagger is
    // started and a second behaviour for the arms is added to it.
    if (ReactionBalanceIsLayingOnBack(owner)) {
        anim.StartBehavior(NameCrc("BlockWithArms_BalancingAct"), &blockA, true, true);
    } else {
        // A block of its own, so that blockA still carries the weapon body for the balancing arms
        // further down.
        BehaviorData::ParameterOverrideData blockB;
        blockB.Clear();
        blockB.SetFlagParam(0, ReactionBalanceIsSupportedSlanted(owner));
        anim.StartBehavior(NameCrc("StaggerBalance6_BalancingAct"), &blockB, true, true);
        if (!state.mBools[4]) {
            // The target is filled before the start because the behaviour is handed its address.
            // The vector therefore has to stay in place in the state for as long as the windmill
            // runs.
            WindmillTarget(owner, state.mVectors[0]);
            BehaviorData::ParameterOverrideData blockC;
            blockC.Clear();
            blockC.SetPointer(0, &state.mVectors[0].x);  // the windmill reads it while it runs
            anim.StartBehavior(NameCrc("LandingFallWindmill_BalancingAct"), &blockC, true, true);
        } else {
            anim.StartBehavior(NameCrc("BalanceArms_BalancingAct"), &blockA, true, true);
        }
    }
    OpenHands(anim);
    // Clears the fall, armed, windmill and arms flags of an earlier run. The loop stops short of
    // mBools[4], which already holds the support read above.
    for (int i = 0; i < 4; ++i)
        state.mBools[i] = false;
    state.mFloats[0] = 0.0f;
    state.mFloats[1] = kBalanceStaggerLimit;
    ReactionReturnToLocomotion(owner);
    state.mInts[0] = kBalanceRunning;
    return true;
}

// The first stagger event present, in the order that decides; the others wait.
void TakeFeedback(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    // Each call consumes its event if present. The tests below stop at the first hit, so when code
    // 8 is taken, code 9 is not even asked for in this update.
    auto take = [&](int code) { return anim.ConsumeBehaviorEvent(code, true); };
    if (take(kBalanceStaggerFall) || take(kBalanceStaggerFallToo)) {
        anim.StopAllBehaviors();
        anim.StartBehavior(NameCrc("FallDown_BalancingAct"), nullptr, true, true);
        OpenHands(anim);
        // From here on BalanceUpdate takes no more feedback, so a later event cannot replace the
        // fall with another behaviour.
        state.mBools[0] = true;
    } else if (take(kBalanceStaggerRegain)) {
        // Balance is back: the summed time starts again, the target is no longer refreshed, and
        // the balancing arms take over from the windmill. The armed flag is left as it was, so an
        // armed count resumes from zero.
        state.mFloats[0] = 0.0f;
        state.mBools[2] = false;
        anim.StopBehavior(NameCrc("LandingFallWindmill_BalancingAct"));
        BehaviorData::ParameterOverrideData block;
        WeaponBlock(owner, block);
        anim.StartBehavior(NameCrc("BalanceArms_BalancingAct"), &block, true, true);
    } else if (take(kBalanceReachRight)) {
        anim.PlaySlotChore(AnimationComp::kSlotRightHand, NameCrc("RIGHT_HAND_OPEN"), 0);
    } else if (take(kBalanceReachLeft)) {
        anim.PlaySlotChore(AnimationComp::kSlotLeftHand, NameCrc("LEFT_HAND_OPEN"), 0);
    } else if (take(kBalanceStaggerArmed)) {
        // Only lets BalanceUpdate start summing time; the limit and the time so far stay
        // unchanged.
        state.mBools[1] = true;
    } else if (take(kBalanceStaggerArms)) {
        // Sets the shorter limit but also disarms the count, so no time is summed until another
        // armed event arrives.
        state.mFloats[0] = 0.0f;
        state.mFloats[1] = kBalanceArmsStaggerLimit;
        state.mBools[1] = false;
        state.mBools[3] = true;
    } else if (take(kBalanceStaggerWindmill)) {
        // The windmill flag holds the count at zero even when it is armed, and makes BalanceUpdate
        // refresh the target.
        state.mFloats[0] = 0.0f;
        state.mFloats[1] = kBalanceStaggerLimit;
        state.mBools[2] = true;
    }
}

bool BalanceUpdate(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    EventComp* events = GripEventsOf(owner);
    state.mBools[4] = GripSignal(events, kIn_Supported);
    state.mBools[5] = GripSignal(events, kIn_MovingFast);
    if (!state.mBools[0]) {
        TakeFeedback(owner, anim, state);
        if (state.mBools[1] && !state.mBools[2]) {
            state.mFloats[0] += gEngineFrameTime;
            // With frames of 0.15 and a limit of 0.4 the sum passes it on the third update, at
            // 0.45. The sum is not reset here, so the timers are set again on each later update
            // that still counts.
            if (state.mFloats[0] > state.mFloats[1])
                anim.SetStationaryTimers(-1.0f, -1.0f, 0.0f, false);  // the behaviour may end its stagger now
        }
    }
    // The character moves while it windmills, and the running behaviour reads this same vector, so
    // it is worked out anew on each update.
    if (state.mBools[2])
        WindmillTarget(owner, state.mVectors[0]);
    // Checked after the feedback and also during a fall, so the reaction can still end once
    // mBools[0] has stopped the events.
    if (ReactionBalanceShouldFall(owner, state.mBools[4], state.mBools[5])) {
        if (events) {
            events->SetEvent(kIn_OutOfControl, true, EventComp::kHeld);
            return false;
        }
    }
    return true;
}

} // namespace

bool ReactionBalancingAct(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData*)
{
    AnimationComp* anim = nullptr;
    // anim goes in as null and is dereferenced below, so this relies on GripBodyReady setting it
    // whenever it answers true.
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Exit:
        // This also ends the windmill, which holds a pointer into the reaction's state.
        anim->StopAllBehaviors();
        if (EventComp* events = GripEventsOf(owner)) {
            events->SetEvent(kIn_LosingBalance, false, EventComp::kHeld);
            events->SetEvent(kIn_LandingBalance, false, EventComp::kHeld);
            events->SetWeaponSuppressed(false);
        }
        return false;
    case ReactionExecutionState::Enter:
    case ReactionExecutionState::Update:
        // The gate is asked on entering and again on each update that is still waiting. The stage
        // is read afresh afterwards, so a start that is granted begins within the same call.
        if (phase == ReactionExecutionState::Enter || state->mInts[0] == kBalanceWaiting)
            GripStartGate(phase, *anim, state->mInts[0]);
        if (state->mInts[0] == kBalanceBegin)
            return BalanceBegin(owner, *anim, *state);
        if (state->mInts[0] == kBalanceRunning)
            return BalanceUpdate(owner, *anim, *state);
        return true;
    }
    return false;
}

} // namespace Morvek
