// A character the grip holds in the air. Its body plays a hold behaviour
// that follows the grip while the reaction keeps it alive: the arms reach
// for grab points the head can see, the body leans toward what it reaches
// for or toward the gripper, holds on tighter to what its hands carry, and
// the activities run on top: short volleys at the gripper, a clutch of a
// hit part or an impale wound, convulsions while charged, the choke, and the
// gripper's slam. All state lives in the run's scratch record.
#include "game/reactions/ReactionGrip.h"
#include "game/reactions/ReactionPredicates.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/Trig.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using Block = BehaviorData::ParameterOverrideData;

// The hold's scratch.
constexpr int kPhaseInt = 7, kFlagsInt = 6;
constexpr int kReachAllowed = 0, kRestartPending = 1;
// Indices into mFloats. Each arm has a timer that counts up and an interval it is compared with.
// The two live floats are handed to behaviours by address, so they must stay in the scratch
// record.
constexpr int kLeftTimer = 1, kRightTimer = 2, kLeftInterval = 3, kRightInterval = 4, kLiveFloat1 = 5,
              kLiveFloat0 = 7;
// Indices into mVectors. Entries 0, 3, 4 and 5 are handed to behaviours by address. The two timing
// entries hold three separate floats each and are not points.
constexpr int kGripPoint = 0, kLeftTarget = 1, kRightTarget = 2, kLean = 3, kUp = 4, kLookAt = 5, kChoreTiming = 6,
              kWeaponTiming = 7;
// The phase sits in mInts[7] and the flags in mInts[6], behind the six held-object entries that
// UpdateHeldObjects fills. GripStartGate writes this word too, so 0 must stay waiting and 1 must
// stay the start.
enum HoldPhase : int32_t { kHoldWaiting = 0, kHoldStart = 1, kHolding = 2 };

enum HoldFlag : int32_t {
    kElectrocuting = 1 << 0,
    kClutchingWound = 1 << 1,
    kChoking = 1 << 2,
    kWeaponsRemoved = 1 << 3,
    kClutchingHitPart = 1 << 4,
    kSlamPause = 1 << 5,
    kAiming = 1 << 6,
    kShoot = 1 << 7,
    kSecondShot = 1 << 8,
    kRecovering = 1 << 9,
    // The four fire bits form one state of which at most one bit is set; no bit means the
    // countdown to the next volley runs. Change them through SetFireState.
    kFireState = kAiming | kShoot | kSecondShot | kRecovering,
    // Started lasts until the hands hold nothing and keeps the behaviour from being started again
    // in every frame. Active is dropped sooner, when neither held body passes the self-constrained
    // test, and it blocks the weapon fire.
    kHandHoldActive = 1 << 10,
    kHandHoldStarted = 1 << 11,
    // Due asks for one search for a grab point. Reaching means the arm's behaviour runs.
    kLeftReachDue = 1 << 12,
    kRightReachDue = 1 << 13,
    kLeftArmReaching = 1 << 14,
    kRightArmReaching = 1 << 15,
};

// Ren attributes known by their CRCs: a custom hold behaviour's switch and
// name, and the ranged attack the held character fires.
constexpr uint32_t kCustomHoldAttr = 0x36C6BD26u;
constexpr uint32_t kCustomHoldNameAttr = 0xB05913FFu;
constexpr uint32_t kRangedAttackAttr = 0x5D5A4B57u;

constexpr float kLiveFloatDefault = 0.8f;
constexpr float kHeldObjectLoad = 0.95f;
constexpr float kReachSearchRange = 3.0f, kGrabDistance = 0.3f, kGrabHold = 10000.0f;
constexpr float kEnduranceRefill = 15.0f;
// Compared with a squared distance, so the hands may be up to 2 apart.
constexpr float kHandsApartSq = 4.0f;
constexpr float kSlamImpulse = 70.0f, kSlamFloat = 0.15f, kSlamTime = 0.6f;
constexpr float kHoldShockLift = 2.0f;

struct Names {
    uint32_t hold = NameCrc("VurorGripHold_Plenk"), translate = NameCrc("VurorGripTranslate_Plenk"),
             reaching = NameCrc("VurorGripHoldReaching_Plenk"), reachLeft = NameCrc("ReachWithLeftArm_Plenk"),
             reachRight = NameCrc("ReachWithRightArm_Plenk"), firing = NameCrc("VurorGripHoldFiringWeapon_Plenk"),
             addVuror = NameCrc("AddVurorToBodyPart_Plenk"), reachPart = NameCrc("ReachForBodyPart_Plenk"),
             slam = NameCrc("VurorGripSlam_Plenk"), electrocute = NameCrc("Electrocute_Plenk"),
             activePose = NameCrc("Active_Pose"), choking = NameCrc("VurorGripChoking");
    uint32_t spine0 = NameCrc("Spine[0]"), spine1 = NameCrc("spine[1]"), spine2 = NameCrc("spine[2]"),
             spine3 = NameCrc("spine[3]"), neck0 = NameCrc("Neck[0]"), neck2 = NameCrc("Neck[2]"),
             rightHand = NameCrc("rHand[0]");
    uint32_t electrocuteChore = NameCrc("CHORE_ELECTROCUTE_AIR"), chokeChore = NameCrc("CHORE_CHOKE_ARMS"),
             graspRight = NameCrc("RIGHT_HAND_GRASP_FOR"), graspLeft = NameCrc("LEFT_HAND_GRASP_FOR");
    uint32_t coneAngle = NameCrc("HeadVisablityConeAngle"), reachInterval = NameCrc("BehaviorReachInterval"),
             restInterval = NameCrc("BehaviorReachRestInterval"), tightVuror = NameCrc("TightGripHoldVuror"),
             tightDamping = NameCrc("TightGripHoldDamping"), tightAngular = NameCrc("TightGripHoldAngularVelocity"),
             tightAngularDamping = NameCrc("TightGripHoldAngularVelocityDamping"),
             aimTime = NameCrc("FireWeaponAimTime"), minInterval = NameCrc("FireWeaponMinInterval"),
             maxInterval = NameCrc("FireWeaponMaxInterval"), recoveryTime = NameCrc("FireWeaponRecoveryTime");
};
// The names are hashed once, on the first call, and shared by all held characters.
const Names& N()
{
    static const Names names;
    return names;
}

// One call's view: the owner, its scratch and components, the gripper's grip.
struct Hold {
    RenID owner;
    // Hold is rebuilt on every call, so whatever must last until the next frame has to go through
    // this reference into the scratch record.
    ReactionStateData& s;
    const ReactionDefData* def;
    AnimationComp& anim;
    EventComp* events;
    RenID gripper;
    VurorGripComp* grip;

    int32_t& Flags() { return s.mInts[kFlagsInt]; }
    bool Has(int32_t bits) const { return (s.mInts[kFlagsInt] & bits) != 0; }
    void Set(int32_t bits) { s.mInts[kFlagsInt] |= bits; }
    void Clear(int32_t bits) { s.mInts[kFlagsInt] &= ~bits; }
    int32_t FireState() const { return s.mInts[kFlagsInt] & kFireState; }
    // This replaces the fire bits and keeps the others: flags of 0x1040, a due left reach while
    // aiming, become 0x1080 when the state is set to kShoot.
    void SetFireState(int32_t state) { s.mInts[kFlagsInt] = (s.mInts[kFlagsInt] & ~kFireState) | state; }
    float Param(uint32_t crc) const
    {
        static const ReactionTypeEntry& entry = GripEntry("VurorGripHold");
        float value = 0.0f;
        ReactionParamGetFloat(owner, crc, entry.mParamDescs, def, value);
        return value;
    }
    // With low 5 and high 8, a draw of 0.5 gives 6.5.
    float Uniform(float low, float high) const { return low + (high - low) * VintraMath::RandomFloat(); }
    void DrawFireCountdown() { s.mVectors[kWeaponTiming].x = Uniform(Param(N().minInterval), Param(N().maxInterval)); }
    Vec4 V(int i) const { return Vec4(s.mVectors[i].x, s.mVectors[i].y, s.mVectors[i].z, 0.0f); }
    // The fourth component is left as it is, and V reads it back as 0.
    void SetV(int i, const Vec4& v) { s.mVectors[i].x = v.x, s.mVectors[i].y = v.y, s.mVectors[i].z = v.z; }
    bool Start(uint32_t behavior, const Block* block) { return anim.StartBehavior(behavior, block, true, true); }
};

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Cross(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// The negated test turns away a NaN length as well as zero. On false, out is untouched, so callers
// can preset a fallback or keep the old vector.
bool Normalised(const Vec4& v, Vec4& out)
{
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 0.0f))
        return false;
    out = Vec4(v.x / length, v.y / length, v.z / length, 0.0f);
    return true;
}
bool SamePoint(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// --- hold behaviour starts ----------------------------------------------------------------------

uint32_t GripHoldBehaviorName(RenID owner)
{
    // The custom name is used when both the switch and the string are there. GripHoldStart and
    // stop calls go through this function, so that CountDownSlam stops the same behaviour that was
    // started.
    if (RenAttribGetBoolean(owner, kCustomHoldAttr))
        if (const char* name = RenAttribGetString(owner, kCustomHoldNameAttr))
            return NameCrc(name);
    return N().hold;
}

// The block carries the addresses of the scratch vectors and floats, so values that HoldingStep
// writes later can reach a running behaviour without a restart. Callers set their own parameters
// after this call, because it would overwrite slots such as A8.
void FillStandardBlock(Hold& h, Block& block)
{
    block.SetPointer(0, &h.s.mVectors[kGripPoint].x);
    block.SetPointer(1, &h.s.mVectors[kLean].x);
    block.SetPointer(2, &h.s.mVectors[kUp].x);
    block.SetPointer(3, &h.s.mVectors[kLookAt].x);
    block.SetPointerB(1, &h.s.mFloats[kLiveFloat1]);
    block.SetPointerB(0, &h.s.mFloats[kLiveFloat0]);
    block.SetParamA(8, 0.5f), block.SetParamA(9, 0.5f), block.SetParamA(10, 0.3f), block.SetParamA(11, 0.3f);
    block.SetParamB(0, N().spine2), block.SetParamB(1, N().spine3), block.SetParamB(2, N().spine2);
}

// The translate behaviour while the grip moves the character, else the hold
// behaviour with Float_0 0. A start the behaviour layer refuses leaves the
// restart pending, so the next frame tries again.
bool StartChosenHold(Hold& h, Block& block)
{
    VurorGripParams slot;
    const bool translating = GripCopySlot(h.grip, h.owner, slot) && GripIsTranslating(slot);
    if (!translating)
        block.SetParamA(0, 0.0f);
    const bool started = h.Start(translating ? N().translate : GripHoldBehaviorName(h.owner), &block);
    if (started)
        h.s.mBools[kRestartPending] = false;
    return started;
}

// False means that no slot holds the owner. A refused start still returns true; in HoldStartStep
// the restart is already pending at that point, so a later frame makes up for it.
bool GripHoldStartHoldBehavior(Hold& h)
{
    VurorGripParams slot;
    if (!GripCopySlot(h.grip, h.owner, slot))
        return false;
    Block block;
    FillStandardBlock(h, block);
    block.SetParamA(2, 0.3f), block.SetParamA(4, 0.8f);
    StartChosenHold(h, block);
    return true;
}

// The call comes from GripHoldUpdateReaching, past its early returns. A pending restart therefore
// waits while an activity or a volley blocks the reaching.
void GripHoldRestartHoldBehavior(Hold& h)
{
    if (!h.s.mBools[kRestartPending])
        return;
    h.DrawFireCountdown();
    // Without a grip the restart stays pending.
    if (!h.grip)
        return;
    Block block;
    FillStandardBlock(h, block);
    block.SetParamA(2, 0.3f), block.SetParamA(4, 0.8f);
    if (h.grip->tightGrip) {
        block.SetParamA(0, h.Param(N().tightVuror));
        block.SetParamA(3, h.Param(N().tightDamping));
        block.SetParamA(6, h.Param(N().tightAngular));
        block.SetParamA(7, h.Param(N().tightAngularDamping));
    }
    StartChosenHold(h, block);
}

void GripHoldStartHandHold(Hold& h)
{
    // The bit stays set until the hands are empty, so this start happens once for each spell of
    // holding.
    if (h.Has(kHandHoldStarted))
        return;
    h.Set(kHandHoldActive | kHandHoldStarted);
    h.DrawFireCountdown();
    if (!h.grip)
        return;
    Block block;
    FillStandardBlock(h, block);
    block.SetParamA(2, 0.0f), block.SetParamA(4, 0.0f);
    StartChosenHold(h, block);
}

// The hold behaviour again at the end of an arm's reach: no choice, the restart left as it is.
void StartHoldAfterReach(Hold& h)
{
    h.DrawFireCountdown();
    Block block;
    FillStandardBlock(h, block);
    // These come after the standard block because they replace its 0.5 in A8.
    block.SetParamA(0, 0.0f), block.SetParamA(8, 0.0f);
    h.Start(GripHoldBehaviorName(h.owner), &block);
}

// --- held objects -------------------------------------------------------------------------------

int GripHoldCountHeldObjects(Hold& h) { return GripCountHeldObjects(h.anim, h.grip, h.s.mInts); }

void UpdateHeldObjects(Hold& h)
{
    if (GripAnyHoldHandle(h.anim)) {
        // An unloaded body has 1.0 here and each distinct held Ren adds 0.95, so two of them give
        // 2.9. The count also writes the entries in mInts[0] to [5].
        h.s.mFloats[kLiveFloat0] = 1.0f + kHeldObjectLoad * float(GripHoldCountHeldObjects(h));
        MorvekPhysicsEntity_Base* left = h.anim.GetHandHeldEntity(AnimationComp::kLeftHand);
        MorvekPhysicsEntity_Base* right = h.anim.GetHandHeldEntity(AnimationComp::kRightHand);
        if ((left && ReactionIsBodyOnlySelfConstrained(h.owner, left)) ||
            (right && ReactionIsBodyOnlySelfConstrained(h.owner, right)))
            GripHoldStartHandHold(h);
        else
            h.Clear(kHandHoldActive);
        return;
    }
    // The hands have just let go. The restart is requested because the hand hold started the
    // behaviour with other parameters; if no hand hold was started, nothing needs to change.
    if (h.Has(kHandHoldStarted)) {
        h.s.mBools[kRestartPending] = true;
        h.Clear(kHandHoldActive | kHandHoldStarted);
    }
    h.s.mFloats[kLiveFloat0] = 1.0f;
}

// --- look and reach -----------------------------------------------------------------------------

void GripHoldUpdateLookVectors(Hold& h)
{
    const Vec4 g = GripAimPoint(h.gripper);
    Vec4 spine;
    // Without the spine part all the look values stay as they were in the last frame.
    if (!GripPartPosition(h.anim, N().spine0, spine))
        return;
    Vec4 lean;
    // When the two points coincide there is no direction, and the previous lean is kept.
    if (!SamePoint(g, spine) && Normalised(Sub(g, spine), lean))
        h.SetV(kLean, lean);
    h.SetV(kUp, Vec4(0, 1, 0, 0));
    h.SetV(kLookAt, g);
    h.s.mFloats[kLiveFloat1] = kLiveFloatDefault;
}

// One timer serves both halves of an arm's cycle. While the arm reaches, the interval is the
// length of the reach; when it runs out the arm rests for the rest interval. When the rest runs
// out, a search becomes due and a new length is drawn. With a reach interval of 8 that length lies
// between 5 and 8.
void UpdateArmTimer(Hold& h, int timer, int interval, int32_t reaching, int32_t otherReaching, int32_t due,
                    uint32_t reach)
{
    const float span = h.Param(N().reachInterval);
    if (h.Has(reaching) && h.s.mFloats[timer] >= h.s.mFloats[interval]) {
        h.anim.StopBehavior(reach);
        h.Clear(reaching);
        h.s.mFloats[timer] = 0.0f;
        h.s.mFloats[interval] = h.Param(N().restInterval);
        // The two arms share one reaching behaviour, so the hold comes back when the second arm
        // has stopped too.
        if (!h.Has(otherReaching))
            StartHoldAfterReach(h);
    } else if (!h.Has(reaching) && h.s.mFloats[timer] >= h.s.mFloats[interval]) {
        h.s.mFloats[interval] = h.Uniform(span - 3.0f, span);
        h.s.mFloats[timer] = 0.0f;
        // A search that finds nothing starts no reach. The timer then runs through the interval
        // again before the next attempt.
        h.Set(due);
    }
}

void GripHoldUpdateReachTimers(Hold& h)
{
    // Both timers advance before either is checked, whether the arm reaches or rests.
    h.s.mFloats[kLeftTimer] += gEngineFrameTime;
    h.s.mFloats[kRightTimer] += gEngineFrameTime;
    UpdateArmTimer(h, kLeftTimer, kLeftInterval, kLeftArmReaching, kRightArmReaching, kLeftReachDue, N().reachLeft);
    UpdateArmTimer(h, kRightTimer, kRightInterval, kRightArmReaching, kLeftArmReaching, kRightReachDue,
                   N().reachRight);
}

// The hand's search for a grab point; true when one was found and reaching is allowed.
bool SearchGrabPoint(Hold& h, int hand, int32_t due, int32_t reaching, int target)
{
    if (!h.Has(due) || h.Has(reaching))
        return false;
    // The request is used up before the search, so a failed attempt is not repeated in every
    // frame.
    h.Clear(due);
    // The old target is wiped, because a search that fails would otherwise leave the last point
    // behind.
    h.SetV(target, Vec4(0, 0, 0, 0));
    if (h.anim.limbPartners[hand] != 0)
        return false;  // it holds a Ren
    if (h.anim.grabConstraints[hand] && !h.anim.ReleaseHandIfHolding(hand))
        return false;  // it holds on to what it cannot let go
    float& endurance = h.anim.grabStrength[hand];
    endurance = h.anim.maxGrabStrength < endurance ? h.anim.maxGrabStrength : kEnduranceRefill;
    // The rate is negative, so the strength drains; a draw of 0.5 gives -0.75.
    h.anim.grabStrengthRate[hand] = -(0.5f + 0.5f * VintraMath::RandomFloat());
    bool grabbed = false, found = false;
    Vec4 point(0, 0, 0, 0);
    h.anim.UpdateHandGrab(hand, kReachSearchRange, kGrabDistance, grabbed, kGrabHold, found, point, true, true);
    // The point is stored even when reaching is not allowed, but the result is then false and the
    // arm does not start.
    if (found)
        h.SetV(target, point);
    return found && h.s.mBools[kReachAllowed];
}

// Whether the point lies within the head's cone; the head looks at it either way.
bool InHeadCone(Hold& h, const Vec4& point, const Vec4& head, const Vec4& axis, float cone)
{
    // The preset zero vector covers a point exactly at the head: the dot product is 0 and the
    // angle comes out as 90 degrees.
    Vec4 d(0, 0, 0, 0);
    Normalised(Sub(point, head), d);
    // A quarter turn minus the arcsine is the arccosine, here in degrees. A dot product of 0.5
    // gives 60, which a cone of 45 refuses.
    const float angle = (VintraMath::kHalfPi - VintraMath::ArcSin(Dot(d, axis))) * 57.295776f;
    h.SetV(kLookAt, point);
    return angle <= cone;  // false for a NaN too
}

Block ReachingBlock(Hold& h, bool leftHand)
{
    // The block itself may be a local, since the addresses it carries point into the scratch
    // record.
    Block block;
    block.SetPointer(0, &h.s.mVectors[kGripPoint].x);
    block.SetPointer(1, &h.s.mVectors[kLean].x);
    block.SetPointer(2, &h.s.mVectors[kUp].x);
    block.SetPointer(3, &h.s.mVectors[kLookAt].x);
    block.SetPointerB(1, &h.s.mFloats[kLiveFloat1]);
    if (leftHand)
        block.SetPointerB(0, &h.s.mFloats[kLiveFloat0]);
    block.SetParamA(8, 0.0f), block.SetParamA(9, 0.0f), block.SetParamA(10, 0.5f), block.SetParamA(11, 0.1f);
    block.SetParamB(0, N().spine2), block.SetParamB(1, N().spine2), block.SetParamB(2, N().spine1);
    return block;
}

// The shared reaching behaviour starts with the first arm, and the second arm just adds its own.
// When both start in the same frame, the right one has set its bit before the left one gets here.
void StartArmReach(Hold& h, bool leftHand)
{
    const int32_t other = leftHand ? kRightArmReaching : kLeftArmReaching;
    if (!h.Has(other)) {
        const Block reaching = ReachingBlock(h, leftHand);
        h.Start(N().reaching, &reaching);
    }
    Block reach;
    GripSetVector(reach, 0, h.V(leftHand ? kLeftTarget : kRightTarget));
    h.Start(leftHand ? N().reachLeft : N().reachRight, &reach);
    h.Set(leftHand ? kLeftArmReaching : kRightArmReaching);
    // The interval drawn when the search became due now counts from the start of the reach.
    h.s.mFloats[leftHand ? kLeftTimer : kRightTimer] = 0.0f;
    h.anim.PlaySlotChore(leftHand ? AnimationComp::kSlotLeftHand : AnimationComp::kSlotRightHand,
                         leftHand ? N().graspLeft : N().graspRight, 0);
}

void GripHoldUpdateReaching(Hold& h)
{
    // An activity or a volley owns the arms, so the searches wait. The due bits are kept meanwhile
    // and served once the arms are free.
    if (h.Has(kElectrocuting | kClutchingWound | kClutchingHitPart | kFireState) ||
        !h.Has(kLeftReachDue | kRightReachDue))
        return;
    bool left = SearchGrabPoint(h, AnimationComp::kLeftHand, kLeftReachDue, kLeftArmReaching, kLeftTarget);
    bool right = SearchGrabPoint(h, AnimationComp::kRightHand, kRightReachDue, kRightArmReaching, kRightTarget);
    if (!h.grip)
        return;
    const Vec4 g = GripAimPoint(h.gripper);
    Vec4 spine;
    if (!GripPartPosition(h.anim, N().spine0, spine))
        return;
    bool leaned = false;
    if (left || right) {
        Vec4 axis, head;
        if (!GripPartAxis(h.anim, N().neck2, 2, axis, &head))
            return;
        const float cone = h.Param(N().coneAngle);
        const Vec4 d = Sub(h.V(kRightTarget), h.V(kLeftTarget));
        // The test needs both arms reaching or about to. With targets at x = 3 and x = 0.5 the
        // squared distance is 6.25, above 4, so the left target becomes the right one.
        if ((right || h.Has(kRightArmReaching)) && (left || h.Has(kLeftArmReaching)) && Dot(d, d) > kHandsApartSq)
            h.SetV(kLeftTarget, h.V(kRightTarget));  // too far apart: both go where the right hand goes
        if (right)
            right = InHeadCone(h, h.V(kRightTarget), head, axis, cone);
        // The left hand is checked last, so the head looks at its point when both hands have one.
        if (left)
            left = InHeadCone(h, h.V(kLeftTarget), head, axis, cone);
        if (left || right) {
            const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(h.owner) : nullptr;
            if (ai && ai->bodyHit.part != 0)
                left = right = false;  // a hurt body part stops the reaching
            // The direction to the target is taken from 2 below the spine.
            const Vec4 below(spine.x, spine.y - 2.0f, spine.z, 1.0f);
            Vec4 n;
            if (Normalised(Sub(h.V(left ? kLeftTarget : kRightTarget), below), n)) {
                const Vec4 down(0, -1, 0, 0);
                Vec4 lean(0, 0, 0, 0);
                // For a target level with that point or above it, the double cross product is the
                // part of straight down that is perpendicular to n. With n = (0.6, 0.8, 0) it is
                // (0.48, -0.36, 0), normalised to (0.8, -0.6, 0). Up becomes n, so lean and up
                // stay at right angles.
                if (Dot(n, down) <= 0.0f)
                    Normalised(Cross(n, Cross(down, n)), lean);
                else
                    Normalised(Vec4(down.x + 0.1f * n.x, down.y + 0.1f * n.y, down.z + 0.1f * n.z, 0.0f), lean);
                h.SetV(kLean, lean);
                h.SetV(kUp, n);
            }
            leaned = true;
        }
    }
    // With nothing to reach for, the body goes back to leaning toward the gripper.
    if (!leaned) {
        Vec4 lean;
        if (!SamePoint(g, spine) && Normalised(Sub(g, spine), lean))
            h.SetV(kLean, lean);
        h.SetV(kUp, Vec4(0, 1, 0, 0));
    }
    h.s.mFloats[kLiveFloat1] = kLiveFloatDefault;
    // A pending hold is started before the arms, so that the reaching behaviours come after it and
    // are not replaced by it.
    GripHoldRestartHoldBehavior(h);
    if (right)
        StartArmReach(h, false);
    if (left)
        StartArmReach(h, true);
}

// --- activities ---------------------------------------------------------------------------------

int BodyPartSide(uint32_t part)
{
    // The result is 0 for the right arm, 1 for the left, 2 for the trunk and 3 for other parts,
    // such as the legs. GripHoldUpdateHitPartClutch tells 0 and 1 from the rest.
    static const uint32_t trunk[] = {NameCrc("Hips[0]"),  NameCrc("Spine[0]"), NameCrc("Spine[1]"),
                                     NameCrc("Spine[2]"), NameCrc("Spine[3]"), NameCrc("Neck[0]"),
                                     NameCrc("Neck[1]"),  NameCrc("Neck[2]")};
    static const uint32_t left[] = {NameCrc("lShoulder[0]"), NameCrc("lUpperArm[0]"), NameCrc("lLowerArm[0]")};
    static const uint32_t right[] = {NameCrc("rShoulder[0]"), NameCrc("rUpperArm[0]"), NameCrc("rLowerArm[0]")};
    for (uint32_t p : trunk)
        if (p == part)
            return 2;
    for (uint32_t p : left)
        if (p == part)
            return 1;
    for (uint32_t p : right)
        if (p == part)
            return 0;
    return 3;
}

// Removing takes the weapons out of the world but does not detach them, which is how the second
// call finds them again at the same hand points. A weapon without a location comes back at the
// origin.
void SetHandWeaponsRemoved(RenID owner, bool remove)
{
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    if (!attachments)
        return;
    for (const char* point : {"lHand", "rHand"}) {
        Ren* weapon = RenGetRecord(attachments->FindAttachedRen(NameCrc(point)));
        if (!weapon)
            continue;
        if (remove)
            RenRemoveFromWorld(weapon);
        else
            RenAddToWorld(weapon, weapon->location ? weapon->location->Position() : Vec4(0, 0, 0, 1));
    }
}

bool PlayChoreIfThere(AnimationComp& anim, uint32_t chore)
{
    // False tells the callers that the character lacks the chore, and they then use a behaviour in
    // its place.
    if (!anim.choreManager || !anim.choreManager->FindChore(chore))
        return false;
    anim.PlayChore(chore, false);
    return true;
}

// The chore's timing: its block's length, a replay interval within it, the replay timer.
void StartChoreTiming(Hold& h)
{
    const float length = h.anim.GetCurrentAnimDuration();
    // A length that is negative or NaN becomes 0. The replay interval is a random part of the
    // length: 2 seconds and a draw of 0.25 give 0.5.
    const float x = length > 0.0f ? length : 0.0f;
    h.s.mVectors[kChoreTiming].x = x;
    h.s.mVectors[kChoreTiming].y = x * VintraMath::RandomFloat();
    h.s.mVectors[kChoreTiming].z = 0.0f;
}

// While the chore lasts it is asked for again; a block that can end waits for its replay interval.
void ReplayChore(Hold& h, uint32_t chore)
{
    // While the active block cannot end yet, the timer stands still and the chore is requested in
    // every frame.
    if (h.anim.choreManager && h.anim.choreManager->CanActiveBlockEnd()) {
        VintraMath::Vec4& timing = h.s.mVectors[kChoreTiming];
        timing.z += gEngineFrameTime;
        if (!(timing.z > timing.y))
            return;
        timing.z = 0.0f;
        timing.y = timing.x * VintraMath::RandomFloat();
    }
    PlayChoreIfThere(h.anim, chore);
}

Block PoseBlock()
{
    Block block;
    block.SetParamC(0, 0), block.SetParamC(1, 10000000), block.SetParamC(2, 10000000), block.SetParamC(3, 10);
    block.SetParamA(0, 2.0f);
    block.SetName(0, "none");
    return block;
}

bool PlayElectrocuteAirChore(Hold& h) { return PlayChoreIfThere(h.anim, N().electrocuteChore); }
bool PlayChokeArmsChore(Hold& h) { return PlayChoreIfThere(h.anim, N().chokeChore); }

// One function serves both shots and tells them apart by the fire state. The first jolts the right
// hand; the second starts the hold again and kicks the neck. The caller must therefore change the
// state after this call, not before.
bool GripHoldFireShot(Hold& h)
{
    if (!h.grip)
        return false;
    Vec4 axis;
    const bool hasHand = GripPartAxis(h.anim, N().rightHand, 1, axis);
    if (h.FireState() == kShoot) {
        if (!hasHand)
            return true;
        Block recoil;
        recoil.SetParamB(0, N().rightHand);
        // The push goes against the hand's second axis at 1.5 times its length: an axis of (0, 0,
        // 1) gives (0, 0, -1.5).
        recoil.SetVector(0, -1.5f * axis.x, -1.5f * axis.y, -1.5f * axis.z);
        recoil.SetFlagParam(0, false);
        recoil.SetParamA(0, 0.2f);
        h.Start(N().addVuror, &recoil);
        return true;
    }
    Block block;
    FillStandardBlock(h, block);
    // These and the spine parts below replace values of the standard block, so they have to follow
    // it.
    block.SetParamA(2, 0.0f), block.SetParamA(4, 0.0f), block.SetParamA(7, 0.0025f);
    const uint32_t spine0 = NameCrc("spine[0]");
    block.SetParamB(0, spine0), block.SetParamB(1, spine0), block.SetParamB(2, spine0);
    VurorGripParams slot;
    if (!GripCopySlot(h.grip, h.owner, slot))
        return false;
    // The target is refreshed before the start, so the behaviour begins at the grip's present
    // point.
    h.SetV(kGripPoint, GripTargetPoint(slot));
    StartChosenHold(h, block);
    if (hasHand) {
        static const uint32_t neck = NameCrc("neck[2]");
        Block kick;
        kick.SetParamB(0, neck);
        kick.SetVector(0, -3.0f * axis.x, -3.0f * axis.y, -3.0f * axis.z);
        kick.SetFlagParam(0, true);
        kick.SetParamA(0, 0.2f), kick.SetParamA(1, 0.1f);
        h.Start(N().addVuror, &kick);
    }
    return true;
}

void GripHoldUpdateWeaponFire(Hold& h)
{
    // Any of these freezes the volley where it is: the state and its timers stay and go on once
    // the arms are free.
    if (h.Has(kElectrocuting | kClutchingWound | kClutchingHitPart | kHandHoldActive | kLeftArmReaching |
              kRightArmReaching) ||
        !h.grip)
        return;
    VintraMath::Vec4& timing = h.s.mVectors[kWeaponTiming];  // x countdown, y recovery, z aim
    switch (h.FireState()) {
    case 0: {
        if (RenAttribGet(h.owner, kRangedAttackAttr, 0) == 0)
            return;
        timing.x -= gEngineFrameTime;
        // The countdown must fall below zero; exactly 0 waits one more frame.
        if (!(timing.x < 0.0f))
            return;
        Block firing;
        firing.SetPointer(0, &h.s.mVectors[kGripPoint].x);
        firing.SetPointer(1, &h.s.mVectors[kLean].x);
        firing.SetPointer(2, &h.s.mVectors[kUp].x);
        firing.SetPointer(3, &h.s.mVectors[kLookAt].x);
        h.Start(N().firing, &firing);
        Block aim;
        // The aim is the gripper's position at this moment and is not updated while the arm is
        // aiming.
        GripSetVector(aim, 0, GripAimPoint(h.gripper));
        aim.SetParamA(0, 0.4f), aim.SetParamA(1, 1.0f), aim.SetParamA(2, -1.0f);
        aim.SetFlagParam(0, false);
        h.Start(N().reachRight, &aim);
        timing.z = h.Param(N().aimTime);
        h.SetFireState(kAiming);
        return;
    }
    case kAiming:
        timing.z -= gEngineFrameTime;
        if (timing.z < 0.0f)
            h.SetFireState(kShoot);
        return;
    case kShoot:
        // The countdown was already below zero when the volley began, so the shot normally comes
        // in the first frame of this state. A countdown drawn again in between delays it.
        timing.x -= gEngineFrameTime;
        if (timing.x < 0.0f) {
            h.DrawFireCountdown();
            timing.y = h.Param(N().recoveryTime);
            // A held AI fires its own gun.
            if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(h.owner) : nullptr)
                ai->FireWhileGripped();
            GripHoldFireShot(h);
            h.SetFireState(kSecondShot);
        }
        return;
    case kSecondShot:
        // No timer runs here, so the second shot follows one frame after the first.
        GripHoldFireShot(h);
        h.SetFireState(kRecovering);
        return;
    case kRecovering:
        timing.y -= gEngineFrameTime;
        if (timing.y < 0.0f) {
            // The volley leaves its own behaviours running, and the restart brings the normal hold
            // back.
            h.s.mBools[kRestartPending] = true;
            h.SetFireState(0);
        }
        return;
    }
}

void GripHoldUpdateHitPartClutch(Hold& h)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(h.owner) : nullptr;
    if (!ai)
        return;
    const uint32_t part = ai->bodyHit.part;
    if (part == 0) {
        // The part was cleared, so the clutch ends and the hold is requested again. Without a
        // clutch there is nothing to undo.
        if (h.Has(kClutchingHitPart)) {
            h.Clear(kClutchingHitPart);
            h.anim.StopBehavior(N().reachPart);
            h.s.mBools[kRestartPending] = true;
        }
        return;
    }
    // The slam timer must be below zero, so a clutch does not begin during a slam. One that
    // already runs is not started again.
    if (!h.grip || !(h.grip->slamTimer < 0.0f) || h.Has(kClutchingHitPart))
        return;
    h.Set(kClutchingHitPart);
    Block block;
    block.SetParamB(0, part);
    const int side = BodyPartSide(part);
    // A hit right arm clears flag 1 and a hit left arm flag 2. For the trunk and other parts both
    // flags keep their defaults.
    if (side == 0)
        block.SetFlagParam(1, false);
    else if (side == 1)
        block.SetFlagParam(2, false);
    h.Start(N().reachPart, &block);
}

void CountDownSlam(Hold& h)
{
    if (!h.grip || !(h.grip->slamTimer > 0.0f))
        return;
    // The timer counts while it is positive and rests at the value that took it to zero or below.
    // From 0.6 at 0.1 a frame that takes about six frames.
    h.grip->slamTimer -= gEngineFrameTime;
    // The bit makes the stop happen once in each slam.
    if (!h.Has(kSlamPause)) {
        h.anim.StopBehavior(GripHoldBehaviorName(h.owner));
        h.Set(kSlamPause);
    }
}

void GripHoldUpdateSlam(Hold& h)
{
    if (!h.grip || !GripSignal(h.events, kIn_DoGripSlam))
        return;
    const Vec4& d = h.grip->GetLastInputDirection();
    Block slam;
    // The impulse is the gripper's last input direction times 70, so (0, 0, 1) gives (0, 0, 70).
    slam.SetVector(0, kSlamImpulse * d.x, kSlamImpulse * d.y, kSlamImpulse * d.z);
    slam.SetParamA(0, kSlamFloat);
    h.Start(N().slam, &slam);
    h.grip->slamTimer = kSlamTime;
    // Clearing the bit lets CountDownSlam stop the hold again for this slam. That call comes
    // earlier in HoldingStep, so the stop falls in the next frame.
    h.Clear(kSlamPause);
}

// The flag turns the held signal into a start and an end, so the behaviour is started once and not
// in every frame.
void GripHoldUpdateImpaleClutch(Hold& h)
{
    const bool impaled = GripSignal(h.events, kIn_Impaled);
    if (impaled && !h.Has(kClutchingWound)) {
        // The hands let go first, because the reach for the wound needs them.
        h.anim.ReleaseLeftHandGrab();
        h.anim.ReleaseRightHandGrab();
        Block block;
        block.SetParamB(0, N().spine3);
        h.Start(N().reachPart, &block);
        h.Set(kClutchingWound);
    } else if (!impaled && h.Has(kClutchingWound)) {
        h.anim.StopBehavior(N().reachPart);
        h.Clear(kClutchingWound);
    }
}

void GripHoldUpdateElectrocution(Hold& h)
{
    const bool charged = GripSignal(h.events, kIn_ElectricCharged);
    if (charged && !h.Has(kElectrocuting)) {
        // A character with the chore plays it over a pose behaviour; one without it gets the
        // physical shock, placed 2 above the neck.
        if (PlayElectrocuteAirChore(h)) {
            const Block pose = PoseBlock();
            StartChoreTiming(h);
            h.Start(N().activePose, &pose);
        } else {
            static const uint32_t neck = NameCrc("neck[2]");
            Vec4 at;
            if (!GripPartPosition(h.anim, neck, at))
                return;  // tried again next frame
            Block shock;
            shock.SetVector(0, at.x, at.y + kHoldShockLift, at.z);
            h.Start(N().electrocute, &shock);
        }
        h.Set(kElectrocuting);
    } else if (charged) {
        ReplayChore(h, N().electrocuteChore);
    } else if (h.Has(kElectrocuting)) {
        // The flag does not record which of the two ways was taken, so both behaviours are
        // stopped.
        h.anim.StopBehavior(N().electrocute);
        h.anim.StopBehavior(N().activePose);
        h.Clear(kElectrocuting);
        h.s.mBools[kRestartPending] = true;
    }
}

void GripHoldUpdateChoke(Hold& h)
{
    if (h.Has(kWeaponsRemoved) && !h.Has(kChoking)) {
        h.Clear(kWeaponsRemoved);
        SetHandWeaponsRemoved(h.owner, false);
    }
    const bool choke = GripSignal(h.events, kIn_VurorGripChoke);
    if (choke && !h.Has(kChoking)) {
        if (PlayChokeArmsChore(h)) {
            const Block pose = PoseBlock();
            StartChoreTiming(h);
            // The hold is started again before the choking pose, which has to come after it.
            GripHoldStartHoldBehavior(h);
            h.Start(N().choking, &pose);
        } else {
            h.anim.ReleaseLeftHandGrab();
            h.anim.ReleaseRightHandGrab();
            Block block;
            block.SetParamB(0, N().neck0);
            h.Start(N().reachPart, &block);
            h.s.mBools[kReachAllowed] = false;  // no more grab points for the rest of the hold
        }
        // Both bits are set together, so that HoldExit can tell from kWeaponsRemoved that the
        // weapons still have to come back.
        h.Set(kChoking | kWeaponsRemoved);
        SetHandWeaponsRemoved(h.owner, true);
    } else if (choke) {
        // A choke played as a behaviour has no chore to repeat.
        if (h.anim.choreManager && h.anim.choreManager->FindChore(N().chokeChore))
            ReplayChore(h, N().chokeChore);
    } else if (h.Has(kChoking)) {
        // The gripper stopped choking while it holds on: the hold goes on without the choke.
        h.anim.StopBehavior(N().choking);
        h.anim.StopBehavior(N().reachPart);
        h.Clear(kChoking | kWeaponsRemoved);
        SetHandWeaponsRemoved(h.owner, false);
        h.s.mBools[kRestartPending] = true;
    }
}

// --- phases -------------------------------------------------------------------------------------

bool HoldStartStep(Hold& h)
{
    static const ReactionTypeEntry& entry = GripEntry("VurorGripHold");
    // This is read before all behaviours are stopped, since the stop can change the answer.
    const bool driving = h.anim.IsBehaviorActiveAndDriving();
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(h.owner));
    h.anim.StopAllBehaviors();
    GripStopMobility(h.owner);
    if (h.events)
        h.events->SetWeaponSuppressed(true);
    h.s.mBools[kReachAllowed] = true;
    // A body that was already driven gets no hold in this step. The pending restart starts it from
    // HoldingStep.
    h.s.mBools[kRestartPending] = true;
    // The assignment drops every flag an earlier run may have left and asks both hands for a
    // search.
    h.Flags() = kLeftReachDue | kRightReachDue;
    h.s.mFloats[0] = h.s.mFloats[kLeftTimer] = h.s.mFloats[kRightTimer] = h.s.mFloats[6] = 0.0f;
    h.s.mFloats[kLiveFloat1] = kLiveFloatDefault;
    h.s.mFloats[kLiveFloat0] = 1.0f;
    h.s.mVectors[kChoreTiming].x = h.s.mVectors[kChoreTiming].y = h.s.mVectors[kChoreTiming].z = 0.0f;
    h.DrawFireCountdown();
    h.s.mVectors[kWeaponTiming].y = h.Param(N().recoveryTime);
    h.s.mVectors[kWeaponTiming].z = -1.0f;
    GripPlayVoice(h.owner, kVoiceGripHold);
    // Failure here means that no slot holds the owner any more, and the reaction ends.
    if (!driving && !GripHoldStartHoldBehavior(h))
        return false;
    h.s.mInts[kPhaseInt] = kHolding;
    return true;
}

bool HoldingStep(Hold& h)
{
    // Both searches are made due because GripHoldUpdateReaching returns early without one and
    // would not get to the restart. The reaching bits are cleared, as the new hold replaces the
    // arms' behaviours. A reach interval of 10 gives first lengths between 7 and 10.
    if (h.s.mBools[kRestartPending]) {
        h.Set(kLeftReachDue | kRightReachDue);
        h.Clear(kLeftArmReaching | kRightArmReaching);
        h.s.mFloats[kLeftTimer] = h.s.mFloats[kRightTimer] = 0.0f;
        const float span = h.Param(N().reachInterval);
        h.s.mFloats[kLeftInterval] = h.Uniform(span - 3.0f, span);
        h.s.mFloats[kRightInterval] = h.Uniform(span - 3.0f, span);
    }
    GripHoldUpdateReachTimers(h);
    // A reaching arm has set lean, up and look for its target, and this call would turn them back
    // to the gripper.
    if (!h.Has(kLeftArmReaching | kRightArmReaching))
        GripHoldUpdateLookVectors(h);
    VurorGripParams slot;
    // The grip has let the character go, which ends the reaction.
    if (!GripCopySlot(h.grip, h.owner, slot))
        return false;
    UpdateHeldObjects(h);
    // The running behaviour has the address of this vector, so writing it each frame is what makes
    // the body follow the grip.
    h.SetV(kGripPoint, GripTargetPoint(slot));
    GripHoldUpdateReaching(h);
    GripHoldUpdateWeaponFire(h);
    GripHoldUpdateHitPartClutch(h);
    CountDownSlam(h);
    // The activities below start from signals, which need the event component.
    if (h.events) {
        GripHoldUpdateSlam(h);
        GripHoldUpdateImpaleClutch(h);
        GripHoldUpdateElectrocution(h);
        GripHoldUpdateChoke(h);
    }
    return true;
}

// The owner's own state goes back whatever became of its body.
void HoldExit(RenID owner, ReactionStateData& state)
{
    // The steps that do not touch the body come before GripBodyReady, whose failure ends the
    // function.
    if (EventComp* events = GripEventsOf(owner)) {
        events->SetEvent(kIn_VurorGripChoke, false, EventComp::kHeld);
        events->SetWeaponSuppressed(false);
    }
    if (VurorGripComp* grip = GripCompOf(GripperOf(owner))) {
        grip->dropRequested = false;
        grip->dropTimer[0] = grip->dropTimer[1] = gEngineGameTime;
        grip->dropTimer[2] = -1.0f;
    }
    // A hold that ends in the middle of a choke has not put the weapons back yet.
    if (state.mInts[kFlagsInt] & kWeaponsRemoved) {
        state.mInts[kFlagsInt] &= ~kWeaponsRemoved;
        SetHandWeaponsRemoved(owner, false);
    }
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim))
        return;
    anim->StopAllBehaviors();
    anim->StopSlotChore(AnimationComp::kSlotRightHand);
    anim->StopSlotChore(AnimationComp::kSlotLeftHand);
}

} // namespace

bool ReactionVurorGripHold(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                           const ReactionDefData* definition)
{
    if (!state)
        return false;
    // Exit is handled before the body check, so that the owner's signals and weapons are restored
    // even without a body.
    if (phase == ReactionExecutionState::Exit) {
        HoldExit(owner, *state);
        return false;
    }
    AnimationComp* anim = nullptr;
    if (!GripBodyReady(owner, anim))
        return false;
    const RenID gripper = GripperOf(owner);
    Hold h{owner, *state, definition, *anim, GripEventsOf(owner), gripper, GripCompOf(gripper)};
    if (phase == ReactionExecutionState::Enter || state->mInts[kPhaseInt] == kHoldWaiting) {
        // True keeps the reaction alive while it waits; each later call asks the gate again.
        if (!GripStartGate(phase, *anim, state->mInts[kPhaseInt]))
            return true;
        return HoldStartStep(h);
    }
    // A start step that returned false leaves the phase at kHoldStart, and such a call does
    // nothing.
    if (state->mInts[kPhaseInt] != kHolding)
        return true;
    return HoldingStep(h);
}

} // namespace Morvek
