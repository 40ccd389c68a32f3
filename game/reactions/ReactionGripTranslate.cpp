// A character the grip carries through the air. A translate behaviour
// steers the body toward the grip's target point while the reaction keeps
// it lively: free hands search for ledges and hang on, the arms go limp
// while a hand hangs and stiff again when both are free, the body reaches
// for a hurt part, convulses while charged and follows the gripper's slam.
#include "game/reactions/ReactionGrip.h"
#include "game/reactions/ReactionPredicates.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>

namespace Morvek {

namespace {

using TranslateBlock = BehaviorData::ParameterOverrideData;

// Carries the body with one translate behaviour whose target, load and arm factor are read through
// pointers into the reaction's state. TranslateStartStep resets that state once the start gate
// opens; later updates go through TranslatingStep, which rewrites those values and starts or stops
// the side behaviours. Flags and bools remember what is running, so that arm stiffness and shock,
// for example, are started on a change and not on every update. Losing the gripper or its slot
// returns false, which ends the reaction.
constexpr int kTranslateFlags = 6, kTranslateStage = 7;
constexpr int kTranslateRestart = 4, kRightReach = 5, kLeftReach = 6, kHurtReach = 7;
constexpr int kRefreshTimer = 0, kLoad = 1, kArmFactor = 2, kLeftSearch = 3, kRightSearch = 4;
enum TranslateFlag : int32_t { kArmsLimp = 0x4, kShocked = 0x8, kGripStopped = 0x10, kSelfHeldTranslate = 0x20 };
enum TranslateStage : int32_t { kTranslateWaiting = 0, kTranslateStartNow = 1, kTranslating = 2 };

constexpr float kSearchEvery = 0.05f, kLedgeRange = 2.0f, kLedgeGrabDistance = 0.3f, kLedgeHold = 10000.0f;
constexpr float kFreeArms = 1.1f, kHangingArms = 1.8f, kStiffArms = 1.0f, kLimpArms = 0.1f;
constexpr float kTranslateSlamImpulse = 70.0f, kTranslateSlamFloat = 0.15f, kTranslateSlamTime = 0.6f;

// The hand's ledge search; grabbed is true for a hand that already holds on.
struct HandSearch {
    bool grabbed = false, found = false;
    VintraMath::Vec4 point{0, 0, 0, 0};
};

// A hand with a grab constraint counts as free only if ReleaseHandIfHolding returns true, so
// asking can change the hand. It must also have no limb partner.
bool HandFree(AnimationComp& anim, int hand)
{
    return (!anim.grabConstraints[hand] || anim.ReleaseHandIfHolding(hand)) && anim.limbPartners[hand] == 0;
}

// Searches at most once per 0.05 seconds, as the timer has to run below zero first. The timer also
// runs while the hand is busy, so after a hang longer than that the search starts at once when the
// hand comes free.
HandSearch SearchLedge(AnimationComp& anim, int hand, float& timer)
{
    HandSearch out;
    if (!HandFree(anim, hand)) {
        out.grabbed = true;
        timer -= gEngineFrameTime;
        return out;
    }
    if (timer < 0.0f) {
        timer = kSearchEvery;
        anim.UpdateHandGrab(hand, kLedgeRange, kLedgeGrabDistance, out.grabbed, kLedgeHold, out.found, out.point, true,
                            true);
    } else {
        timer -= gEngineFrameTime;
    }
    return out;
}

void SetEnduranceRates(AnimationComp& anim)
{
    for (float& rate : anim.grabStrengthRate)
        rate = -(0.5f + 0.5f * VintraMath::RandomFloat());
}

void StartArmStiffness(AnimationComp& anim, float stiffness)
{
    TranslateBlock block;
    block.SetParamA(0, stiffness);
    GripStart(anim, NameCrc("SetLeftArmStiffness_Plenk"), &block);
    GripStart(anim, NameCrc("SetRightArmStiffness_Plenk"), &block);
}

// These entries are addresses, not values: the running behaviour sees later writes to the fields
// without a restart. The state therefore has to stay in place while the behaviour runs.
void LiveEntries(ReactionStateData& s, TranslateBlock& block)
{
    block.SetPointer(0, &s.mVectors[0].x);
    block.SetPointerB(0, &s.mFloats[kLoad]);
    block.SetPointerB(1, &s.mFloats[kArmFactor]);
}

// running is the index of this arm's bool in mBools. The bool guards the stop, so StopBehavior is
// called just for a reach that was started here. A shocked body begins no reach and drops the one
// it has.
void UpdateReach(AnimationComp& anim, ReactionStateData& s, const HandSearch& search, int running, uint32_t behavior)
{
    if (search.found && !(s.mInts[kTranslateFlags] & kShocked)) {
        TranslateBlock reach;
        GripSetVector(reach, 0, search.point);
        GripStart(anim, behavior, &reach);
        s.mBools[running] = true;
    } else if (s.mBools[running]) {
        s.mBools[running] = false;
        anim.StopBehavior(behavior);
    }
}

void TranslateStartStep(RenID owner, AnimationComp& anim, ReactionStateData& s)
{
    ReactionMarkMeleeWeapons(owner, true);
    ApplyReactionOutSignals(GripEntry("VurorGripTranslate").mOutSignals, ReactionOwnerMoveSet(owner));
    anim.StopAllBehaviors();
    GripPlayVoice(owner, kVoiceGripTranslated);
    // This request is what gets the translate behaviour going: nothing is started here, and the
    // first TranslatingStep finds the flag set.
    s.mBools[kTranslateRestart] = true;
    s.mBools[kRightReach] = s.mBools[kLeftReach] = s.mBools[kHurtReach] = false;
    s.mFloats[kRefreshTimer] = 0.0f;
    s.mFloats[kLoad] = 1.0f;
    s.mFloats[kArmFactor] = kFreeArms;
    s.mFloats[kLeftSearch] = s.mFloats[kRightSearch] = kSearchEvery;
    s.mInts[kTranslateFlags] = 0;
    s.mInts[kTranslateStage] = kTranslating;
}

bool TranslatingStep(RenID owner, AnimationComp& anim, ReactionStateData& s, const ReactionDefData* definition)
{
    static const uint32_t kTranslate = NameCrc("VurorGripTranslate_Plenk");
    int32_t& flags = s.mInts[kTranslateFlags];

    float interval = 0.0f;
    ReactionParamGetFloat(owner, NameCrc("BehaviorRefreshInterval"), GripEntry("VurorGripTranslate").mParamDescs,
                          definition, interval);
    // With an interval of 1 and frames of 0.4 seconds, the third update reaches 1.2 and asks for a
    // restart; the timer goes back to 0 and the extra 0.2 is dropped. If the read leaves the
    // interval at 0, every update asks for one.
    s.mFloats[kRefreshTimer] += gEngineFrameTime;
    if (interval <= s.mFloats[kRefreshTimer]) {
        s.mFloats[kRefreshTimer] = 0.0f;
        s.mBools[kTranslateRestart] = true;
    }

    const RenID gripper = GripperOf(owner);
    VurorGripComp* grip = GripCompOf(gripper);
    if (!grip)
        return false;

    // Two different objects give 1 + 0.95 * 2 = 2.9. What the gripper holds too is not counted,
    // and a hand is told to let go of it before the ledge searches below look at the hands. The
    // count writes its ids to mInts 0 to 5, so the flags and the stage must stay at 6 and 7.
    s.mFloats[kLoad] = GripAnyHoldHandle(anim) ? 1.0f + 0.95f * float(GripCountHeldObjects(anim, grip, s.mInts)) : 1.0f;

    const HandSearch right = SearchLedge(anim, AnimationComp::kRightHand, s.mFloats[kRightSearch]);
    const HandSearch left = SearchLedge(anim, AnimationComp::kLeftHand, s.mFloats[kLeftSearch]);

    // The block is local to this update: what is put into it below reaches the translate behaviour
    // only if one of the two starts further down is taken.
    TranslateBlock block;
    if (!right.grabbed && !left.grabbed) {
        if (s.mBools[kRightReach] || s.mBools[kLeftReach]) {
            block.SetParamB(0, NameCrc("spine[3]"));
            SetEnduranceRates(anim);
            if (flags & kArmsLimp) {
                flags &= ~kArmsLimp;
                StartArmStiffness(anim, kStiffArms);
            }
            s.mFloats[kArmFactor] = kFreeArms;
        }
    } else {
        GripPlayVoice(owner, kVoiceGripWhileHanging);
        if (!(flags & kArmsLimp)) {
            flags |= kArmsLimp;
            StartArmStiffness(anim, kLimpArms);
        }
        block.SetName(0, "lower");
        block.SetParamB(0, NameCrc(ReactionRandomIndex(2) == 0 ? "lFoot[0]" : "rFoot[0]"));
        SetEnduranceRates(anim);
        s.mFloats[kArmFactor] = kHangingArms;
    }

    VurorGripParams slot;
    if (!GripCopySlot(grip, owner, slot))
        return false;
    const VintraMath::Vec4 target = GripTargetPoint(slot);
    s.mVectors[0].x = target.x, s.mVectors[0].y = target.y, s.mVectors[0].z = target.z;

    VintraMath::Vec4 spine;
    if (anim.IsBehaviorActiveAndDriving() && GripPartPosition(anim, NameCrc("Spine[0]"), spine)) {
        // The heading from the body to the gripper, flattened to the ground plane: dx 3 and dz 4
        // give (0.6, 0, 0.8). With the gripper straight above or below, the length is zero and the
        // entry is left out instead of dividing by zero.
        const VintraMath::Vec4 aim = GripAimPoint(gripper);
        const float dx = aim.x - spine.x, dz = aim.z - spine.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length > 0.0f)
            block.SetVector(1, dx / length, 0.0f, dz / length);
    }

    MorvekPhysicsEntity_Base* leftHeld = anim.GetHandHeldEntity(AnimationComp::kLeftHand);
    MorvekPhysicsEntity_Base* rightHeld = anim.GetHandHeldEntity(AnimationComp::kRightHand);
    if (!GripAnyHoldHandle(anim)) {
        flags &= ~kSelfHeldTranslate;
    } else if (!(flags & kSelfHeldTranslate) &&
               ((leftHeld && ReactionIsBodyOnlySelfConstrained(owner, leftHeld)) ||
                (rightHeld && ReactionIsBodyOnlySelfConstrained(owner, rightHeld)))) {
        // The flag stays set until no limb holds anything, so this start happens once per hold. It
        // also takes back the restart request, because the same behaviour has just been started.
        flags |= kSelfHeldTranslate;
        LiveEntries(s, block);
        block.SetParamA(2, 0.0f), block.SetParamA(4, 0.0f);
        GripStart(anim, kTranslate, &block);
        s.mBools[kTranslateRestart] = false;
    }
    if (s.mBools[kTranslateRestart]) {
        LiveEntries(s, block);
        // With the flag cleared, the charge check below starts the electrocution again in this
        // same update while the charge lasts.
        flags &= ~kShocked;
        GripStart(anim, kTranslate, &block);
        s.mBools[kTranslateRestart] = false;
    }

    UpdateReach(anim, s, left, kLeftReach, NameCrc("ReachWithLeftArm_Plenk"));
    UpdateReach(anim, s, right, kRightReach, NameCrc("ReachWithRightArm_Plenk"));

    // Without an event component there is no charge and no slam input to follow.
    if (const EventComp* events = GripEventsOf(owner)) {
        static const uint32_t kElectrocute = NameCrc("Electrocute_Plenk");
        const bool charged = GripSignal(events, kIn_ElectricCharged);
        if (charged && !(flags & kShocked)) {
            VintraMath::Vec4 neck;
            if (!GripPartPosition(anim, NameCrc("neck[2]"), neck))
                return false;
            TranslateBlock shock;
            shock.SetVector(0, neck.x, neck.y + 2.0f, neck.z);
            GripStart(anim, kElectrocute, &shock);
            flags |= kShocked;
        } else if (!charged && (flags & kShocked)) {
            anim.StopBehavior(kElectrocute);
            flags &= ~kShocked;
            // The restart check has already run in this update, so the translate behaviour is
            // started again on the next one.
            s.mBools[kTranslateRestart] = true;
        }
        if (GripSignal(events, kIn_DoGripSlam)) {
            const VintraMath::Vec4& d = grip->GetLastInputDirection();
            TranslateBlock slam;
            slam.SetVector(0, kTranslateSlamImpulse * d.x, kTranslateSlamImpulse * d.y, kTranslateSlamImpulse * d.z);
            slam.SetParamA(0, kTranslateSlamFloat);
            GripStart(anim, NameCrc("VurorGripSlam_Plenk"), &slam);
            grip->slamTimer = kTranslateSlamTime;
            // The timer was just set to 0.6, so the block below runs in this same update; clearing
            // the flag makes it stop the grip behaviour once for this slam.
            flags &= ~kGripStopped;
        }
    }
    if (grip->slamTimer > 0.0f) {
        grip->slamTimer -= gEngineFrameTime;
        if (!(flags & kGripStopped)) {
            anim.StopBehavior(NameCrc("VurorGrip_Plenk"));
            flags |= kGripStopped;
        }
    }

    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    if (!ai)
        return true;
    static const uint32_t kReachPart = NameCrc("ReachForBodyPart_Plenk");
    // The reach is started once when a part is reported and runs on until the part is 0 again.
    if (ai->bodyHit.part != 0) {
        if (!s.mBools[kHurtReach]) {
            s.mBools[kHurtReach] = true;
            TranslateBlock reach;
            reach.SetParamB(0, ai->bodyHit.part);
            GripStart(anim, kReachPart, &reach);
        }
    } else if (s.mBools[kHurtReach]) {
        s.mBools[kHurtReach] = false;
        anim.StopBehavior(kReachPart);
        s.mBools[kTranslateRestart] = true;
    }
    return true;
}

} // namespace

bool ReactionVurorGripTranslate(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                                const ReactionDefData* definition)
{
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim) || !state)
        return false;
    if (phase == ReactionExecutionState::Exit) {
        anim->StopAllBehaviors();
        return false;
    }
    // While the gate refuses, true keeps the reaction alive to ask again. Once it opens, the start
    // step runs in the same call and moves the stage on to translating, so the start is not
    // repeated.
    if (phase == ReactionExecutionState::Enter || state->mInts[kTranslateStage] == kTranslateWaiting) {
        if (!GripStartGate(phase, *anim, state->mInts[kTranslateStage]))
            return true;
        TranslateStartStep(owner, *anim, *state);
        return true;
    }
    if (state->mInts[kTranslateStage] != kTranslating)
        return true;
    return TranslatingStep(owner, *anim, *state, definition);
}

} // namespace Morvek
