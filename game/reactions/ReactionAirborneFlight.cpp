// A character flung through the air, its body handed to physical
// behaviours: it flails while it watches how soon it hits something and how
// high it is, braces, falls feet first, plays its impact, lands on its feet
// or slides down a slope on its back; its hands reach for ledges while it
// flies or slides, and a hand that holds on hangs the body there until it
// falls again or pulls itself up onto the ledge.
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>
#include <limits>
#include <memory>

namespace Morvek {

namespace flight {

using Vec4 = VintraMath::Vec4;

// The three behaviours the data names: the brace, the slide and the hang.
constexpr uint32_t kBraceBehavior = 0xB3A05993u;
constexpr uint32_t kSlideBehavior = 0x1445A011u;
constexpr uint32_t kHangBehavior = 0x201499DBu;
// Queries start from this value, so a miss reads as infinitely far or late. Stages that go back to
// the flail on a late impact test for it first, because a miss would pass as late too.
constexpr float kNoHit = std::numeric_limits<float>::max();
constexpr float kLedgeProbeInterval = 0.25f;
constexpr float kLandingSpeedLimit = 25.0f;
constexpr float kImpactPushedSpeed = 3.0f;
constexpr float kLevelGroundNormal = 0.98f;
constexpr float kSlideOnLevelSpeed = 625.0f;
// The farthest the spine may be from the grab segment before stage 5 gives the grab up.
constexpr float kGrabSegmentReach = 1.5f;
// How long a hand must have held on in the grab stage before the hang takes over.
constexpr float kGrabTimeOut = 0.85f;
// A bit of iGrabFlags; without it a hang by one hand does not turn into a pull-up.
constexpr int kGrabFlagPullUp = 2;
// The phase picks which stage function runs, and iStage is read differently by each: 6 is the
// impact while flying but the start of the hang in the other phase. Any change of phase must
// therefore set the stage with it.
enum AirbornePhase : int32_t { kFlying = 0, kSlidingOrHanging = 1, kAirborneDone = 2 };
// Values of iGate, passed in order: waiting for a behaviour start, start granted, then BeginStep
// done and the stages running.
enum AirborneStage : int32_t { kAirWaiting = 0, kAirBegin = 1, kAirRunning = 2 };
enum HandFeedback : int { kFeedConstrainLeft = 15, kFeedConstrainRight = 16, kFeedReleaseLeft = 17,
                          kFeedReleaseRight = 18, kFeedHangFall = 19 };

// Scratch slots.
enum : int { iPhase = 0, iStage = 1, iGate = 2, iGrabbedRen = 3, iGrabFlags = 4, iGrabBody = 5, iElectrocuted = 6,
             iLandOnFeet = 7 };
// The vector slots have no names: 0 and 1 are the ends of the grab segment, 2 the direction from
// the hanging hand to the ledge, 3 the ledge point nearest that hand, 4 the look target.
enum : int { fSegmentReach = 0, fGrabTimeOut = 1, fStageTimer = 2, fPullUpLength = 3, fLedgeProbe = 4 };
// The busy, fast and supported flags are copies refreshed at the start of each UpdateStep; the
// stages read these and not the live values. ConstrainHand and ReleaseHand update the busy flags
// within the frame.
enum : int { bLeftBusy = 0, bRightBusy = 1, bResumed = 2, bLedgeGrab = 3, bMovingFast = 5, bSupported = 6,
             bLookStarted = 7 };

// Bundles what the stages need for one call. It holds references, so whatever has to last until
// the next frame goes into the ReactionStateData.
struct Air {
    RenID owner;
    AnimationComp& anim;
    ReactionStateData& s;
};

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Ignores w. A vector too short to have a direction gives Vec4(), which callers catch by testing
// the dot product of the result with itself against zero.
Vec4 Unit(const Vec4& v)
{
    const float l = std::sqrt(Dot3(v, v));
    return l > 1.1920929e-07f ? Vec4(v.x / l, v.y / l, v.z / l, 0.0f) : Vec4();
}

EventComp* EventsOf(RenID owner) { return gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr; }
bool InSignal(RenID owner, int signal)
{
    const EventComp* events = EventsOf(owner);
    return events && events->TestState(signal);
}
// Does nothing for a Ren without an event component, so exits that depend on the signal check
// EventsOf first.
void SetIn(RenID owner, int signal, bool on)
{
    if (EventComp* events = EventsOf(owner))
        events->SetEvent(signal, on, EventComp::kHeld);
}

void Voice(RenID owner, const char* event)
{
    if (gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(owner, VoiceManager::GetVoiceEventIndex(event));
}

void OpenHands(AnimationComp& anim, const char* left, const char* right)
{
    anim.PlaySlotChore(AnimationComp::kSlotLeftHand, NameCrc(left), 0);
    anim.PlaySlotChore(AnimationComp::kSlotRightHand, NameCrc(right), 0);
}

// Row 3 of the matrix holds the translation. The part must not be null.
Vec4 PartPosition(const MorvekPhysicsEntity_Base* part)
{
    VintraMath::Mat44 m;
    part->GetTransform(m);
    return Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

// A hand is busy while its grab slot holds something (a ledge, a body).
bool HandBusy(const AnimationComp& anim, int hand) { return anim.grabConstraints[hand] != nullptr; }

// Run before any stage logic, so that a grab made or lost outside the stages since the last frame
// is seen.
void ReadHands(Air& a)
{
    a.s.mBools[bLeftBusy] = HandBusy(a.anim, AnimationComp::kLeftHand);
    a.s.mBools[bRightBusy] = HandBusy(a.anim, AnimationComp::kRightHand);
}
bool AnyHandBusy(const Air& a) { return a.s.mBools[bLeftBusy] || a.s.mBools[bRightBusy]; }

// The body the grab holds: the first of the grabbed Ren's physics component.
MorvekPhysicsEntity_Base* GrabbedBody(const ReactionStateData& s)
{
    // Zero means nothing is grabbed. The body is looked up from the Ren's id on each call and no
    // pointer is kept between frames, which is how LetGoOfGoneLedge notices that a ledge has gone.
    if (s.mInts[iGrabbedRen] == 0)
        return nullptr;
    const Ren* ren = RenGetRecord(RenID(s.mInts[iGrabbedRen]));
    return ren && ren->physics ? ren->physics->FirstBody() : nullptr;
}

// The grab segment's ends in the world.
void SegmentInWorld(const ReactionStateData& s, Vec4& a, Vec4& b)
{
    a = s.mVectors[0], b = s.mVectors[1];
    // A w of 1 makes the transform below apply the body's translation as well as its rotation.
    a.w = b.w = 1.0f;
    // With iGrabBody set the stored ends are in the body's own space; otherwise they are world
    // points and go back unchanged. They also go back unchanged when the body can't be found.
    const MorvekPhysicsEntity_Base* body = s.mInts[iGrabBody] ? GrabbedBody(s) : nullptr;
    if (!body)
        return;
    VintraMath::Mat44 m;
    body->GetTransform(m);
    float out[4];
    VintraMath::Mat44MulVec4(out, &m.m[0][0], &a.x);
    a = Vec4(out[0], out[1], out[2], 1.0f);
    VintraMath::Mat44MulVec4(out, &m.m[0][0], &b.x);
    b = Vec4(out[0], out[1], out[2], 1.0f);
}

void ReleaseHand(Air& a, int hand)
{
    // Asks the live slot and not the flag, as the two may differ within a frame; the flag is
    // cleared either way, so AnyHandBusy sees the hand as free at once.
    if (HandBusy(a.anim, hand))
        a.anim.ReleaseHandGrab(hand);
    a.s.mBools[hand == AnimationComp::kLeftHand ? bLeftBusy : bRightBusy] = false;
}

// Constrains a free hand to the nearest point of the grab segment on the grabbed body.
bool ConstrainHand(Air& a, int hand)
{
    // A hand that already holds on counts as success, so repeated constrain events do not grab a
    // second time.
    bool& busy = a.s.mBools[hand == AnimationComp::kLeftHand ? bLeftBusy : bRightBusy];
    if (busy)
        return true;
    const uint32_t bone = NameCrc(hand == AnimationComp::kLeftHand ? "lHand[0]" : "rHand[0]");
    if (!a.anim.FindPhysicalPartByBone(bone))
        return false;
    MorvekPhysicsEntity_Base* body = GrabbedBody(a.s);
    if (!body)
        return false;
    a.s.mInts[iGrabBody] = 1;
    Vec4 start, end, nearest;
    SegmentInWorld(a.s, start, end);
    a.anim.DistanceFromBoneToSegment(start, end, nearest, bone);
    // The nearest point is found in the world but handed over in the body's space, so that it
    // stays on the same spot of the body as the body moves. A transform that can't be inverted
    // leaves the hand free.
    VintraMath::Mat44 m, inverse;
    body->GetTransform(m);
    if (!VintraMath::Mat44InvertAffine(&inverse.m[0][0], &m.m[0][0]))
        return false;
    nearest.w = 1.0f;
    float local[4];
    VintraMath::Mat44MulVec4(local, &inverse.m[0][0], &nearest.x);
    // Mirrors the offset for the two hands: the left gets (0, -0.1, -0.05), the right (0, 0.1,
    // 0.05).
    const float side = hand == AnimationComp::kLeftHand ? -1.0f : 1.0f;
    if (!a.anim.GrabWithHand(hand, body, Vec4(local[0], local[1], local[2], 1.0f),
                             Vec4(0.0f, 0.1f * side, 0.05f * side, 0.0f), 100.0f))
        return false;
    busy = true;
    return true;
}

// The hand feedback of the grab and hang stages: read, not cleared.
void HandFeedback(Air& a, bool hangFall)
{
    if (a.anim.ConsumeBehaviorEvent(kFeedConstrainLeft, false))
        ConstrainHand(a, AnimationComp::kLeftHand);
    if (a.anim.ConsumeBehaviorEvent(kFeedConstrainRight, false))
        ConstrainHand(a, AnimationComp::kRightHand);
    // Taking hold is handled above this test and letting go below it, so while releases are not
    // allowed a hand can still grab. A hand given both events in one frame ends up free, since the
    // release comes last.
    if (!a.anim.handReleasesAllowed)
        return;
    if (a.anim.ConsumeBehaviorEvent(kFeedReleaseLeft, false))
        ReleaseHand(a, AnimationComp::kLeftHand);
    if (a.anim.ConsumeBehaviorEvent(kFeedReleaseRight, false))
        ReleaseHand(a, AnimationComp::kRightHand);
    // Asked for by the hang stage alone; this one event drops both hands together.
    if (hangFall && a.anim.ConsumeBehaviorEvent(kFeedHangFall, false)) {
        ReleaseHand(a, AnimationComp::kLeftHand);
        ReleaseHand(a, AnimationComp::kRightHand);
    }
}

// Saves the target that the animation component holds at this moment, since the stages work from
// the scratch copy afterwards.
void TakeGrabPoints(Air& a)
{
    a.s.mVectors[0] = a.anim.grabTargetStart;
    a.s.mVectors[1] = a.anim.grabTargetEnd;
    a.s.mInts[iGrabFlags] = int32_t(a.anim.grabTargetWord);
}

// Gives kNoHit unless the ground query writes a height, so callers can compare the result without
// a separate test for a miss.
float Height(RenID owner, float normal[3])
{
    float height = kNoHit;
    GetHeightFromGround(owner, &height, normal);
    return height;
}
// Time and distance start at kNoHit, so a query that writes nothing reads as no impact coming.
// Pass speed to get the query's speed as well.
float TimeToImpact(RenID owner, float* speed = nullptr)
{
    float time = kNoHit, distance = kNoHit;
    ReactionAirborneTimeUntilImpact(owner, &time, &distance, speed);
    return time;
}

// Goes from flight straight to the hang's start, skipping the slide and grab stages because a hand
// already holds on. The hang itself begins with the next update. Clearing iGrabBody marks the
// copied ends as world points and keeps LetGoOfGoneLedge from acting on them.
bool HandOver(Air& a)
{
    TakeGrabPoints(a);
    // What the busy hand holds, as at the start; no ledge of an earlier grab.
    const int hand = a.s.mBools[bLeftBusy] ? AnimationComp::kLeftHand : AnimationComp::kRightHand;
    const MorvekPhysicsEntity_Base* held = a.anim.GetHandHeldEntity(hand);
    a.s.mInts[iGrabbedRen] = held ? int32_t(held->owner) : 0;
    a.s.mInts[iGrabBody] = 0;
    a.s.mInts[iPhase] = kSlidingOrHanging;
    a.s.mInts[iStage] = 6;
    a.anim.StopAllBehaviors();
    return true;
}

// The false goes up through UpdateStep as the result of ReactionAirborne.
bool Landed(Air& a)
{
    SetIn(a.owner, kIn_LandingBalance, true);
    return false;
}

// This and FlyingStages call each other, but only one level deep: it sets stage 7 before the call,
// and stage 7 returns on every path.
bool ImpactStage(Air& a);

// Stages of the flight: 0 starts the flail and 1 runs it, 2 and 3 brace, 4 and 5 fall feet first,
// 6 plays the impact and 7 follows it. A continue runs the new stage in the same frame; a return
// leaves it for the next update.
bool FlyingStages(Air& a)
{
    ReactionStateData& s = a.s;
    float n[3] = {0, 1, 0};
    for (;;) {
        switch (s.mInts[iStage]) {
        case 0: {
            // A hand that holds on comes before everything else, here and in stage 1.
            if (AnyHandBusy(a))
                return HandOver(a);
            const float speed = ReactionGetAverageBodySpeed(a.owner);
            // Landing and sliding are tested only for a body that a behaviour already drives;
            // otherwise the flail starts first.
            if (a.anim.IsBehaviorActiveAndDriving()) {
                const float h = Height(a.owner, n);
                if (s.mInts[iLandOnFeet] && ReactionAirborneHasLandedOnFeet(a.owner, n, speed, h))
                    return Landed(a);
                Vec4 support(0, 1, 0, 0);
                const Ren* ren = RenGetRecord(a.owner);
                float v[3] = {0, 0, 0};
                ReactionGetBodySpeed(a.owner, v);
                // The order matters: IsSupported fills in the support normal that the slide test
                // reads, and the slide test comes last because it switches phase and stage itself
                // when it succeeds. Nothing more is left to do here than return, and the slide
                // starts with the next update.
                if (s.mBools[bMovingFast] && s.mBools[bSupported] && ren && ren->physics &&
                    ren->physics->IsSupported(nullptr, nullptr, nullptr, nullptr, &support) &&
                    ReactionAirborneIsSliding(a.owner, s, &support.x, v, speed))
                    return true;
            }
            a.anim.StopAllBehaviors();
            OpenHands(a.anim, "LEFT_HAND_OPEN", "RIGHT_HAND_OPEN");
            BehaviorData::ParameterOverrideData block;
            block.Clear();
            block.SetScale(ReactionGetPlayerSpeedScale(a.owner));
            float point[3];
            // Without a look-ahead point the flail starts with no overrides at all, so the speed
            // scale is left out too.
            if (ReactionGetLookAheadPoint(a.owner, point)) {
                block.SetVector(0, point[0], point[1], point[2]);
                a.anim.StartBehavior(NameCrc("FlailThroughAir_DropZone"), &block, true, true);
            } else {
                a.anim.StartBehavior(NameCrc("FlailThroughAir_DropZone"), nullptr, true, true);
            }
            s.mInts[iStage] = 1;
            // Stage 1 runs in this same frame and already takes the frame time off.
            s.mFloats[fLedgeProbe] = kLedgeProbeInterval;
            continue;
        }
        case 1: {
            if (AnyHandBusy(a))
                return HandOver(a);
            const float t = TimeToImpact(a.owner);
            const float h = Height(a.owner, n);
            // Counts down and probes once below zero. With frames of 0.1 the timer goes 0.15,
            // 0.05, -0.05, so the third pass looks for ledges and starts the count again.
            if (s.mFloats[fLedgeProbe] >= 0.0f)
                s.mFloats[fLedgeProbe] -= gEngineFrameTime;
            if (s.mFloats[fLedgeProbe] < 0.0f) {
                bool grabbed[2] = {false, false};
                for (int hand = 0; hand < 2; ++hand) {
                    bool found = false;
                    Vec4 point;
                    a.anim.UpdateHandGrab(hand, 1.0f, 0.3f, grabbed[hand], 100.0f, found, point, false);
                }
                s.mFloats[fLedgeProbe] = kLedgeProbeInterval;
                // bLedgeGrab remembers that an earlier probe took hold. When neither hand has a
                // grab now, the grab behaviour is stopped once and the flag cleared, so later
                // empty probes don't stop it again.
                if (!grabbed[0] && !grabbed[1] && s.mBools[bLedgeGrab]) {
                    s.mBools[bLedgeGrab] = false;
                    a.anim.StopBehavior(NameCrc("GrabLedge_GrabNGo"));
                } else if (grabbed[0] || grabbed[1]) {
                    s.mBools[bLedgeGrab] = true;
                }
            }
            // Either a near impact or low height is enough. The new stage runs with the next
            // update, and the landing test below can still end the flight in this frame.
            if (t < 1.0f || h < 0.7f)
                s.mInts[iStage] = ReactionIsFallingAlongSpine(a.owner) ? 4 : 2;
            const float speed = ReactionGetAverageBodySpeed(a.owner);
            if (s.mInts[iLandOnFeet] && ReactionAirborneHasLandedOnFeet(a.owner, n, speed, h))
                return Landed(a);
            if (speed > 5.0f)
                Voice(a.owner, "eAirborneFalling");
            return true;
        }
        case 2:
            a.anim.StopAllBehaviors();
            a.anim.StartBehavior(kBraceBehavior, nullptr, true, true);
            s.mInts[iStage] = 3;
            continue;
        case 3: {
            const float t = TimeToImpact(a.owner);
            const float h = Height(a.owner, n);
            // Below 0.2 the impact plays; above 1.0 the hit has moved away and the flail restarts.
            // So a time of 0.1 goes to stage 6, 0.5 keeps the brace and 1.4 goes back to stage 0,
            // while a plain miss does not count as moved away.
            if (t < 0.2f || h < 0.7f)
                s.mInts[iStage] = 6;
            else if (t != kNoHit && t > 1.0f)
                s.mInts[iStage] = 0;
            else if (ReactionIsFallingAlongSpine(a.owner))
                s.mInts[iStage] = 4;
            return true;
        }
        // Starts no behaviour of its own: the flail or brace that was running carries on through
        // the feet-first fall.
        case 4:
            s.mInts[iStage] = 5;
            continue;
        case 5: {
            float spineSpeed = 0.0f;
            // The landing test below takes the speed from this query, where the flail stage uses
            // the average body speed.
            const float t = TimeToImpact(a.owner, &spineSpeed);
            const float h = Height(a.owner, n);
            if (t < 0.2f || h < 0.7f) {
                s.mInts[iStage] = 6;
                return true;
            }
            if (t != kNoHit && t > 1.0f) {
                s.mInts[iStage] = 0;
                return true;
            }
            // The body has turned away from its fall line, so stage 2 stops everything and starts
            // the brace afresh.
            if (!ReactionIsFallingAlongSpine(a.owner)) {
                s.mInts[iStage] = 2;
                return true;
            }
            // This landing raises kIn_LosingBalance and not the kIn_LandingBalance that Landed
            // sets.
            if (s.mInts[iLandOnFeet] && ReactionAirborneHasLandedOnFeet(a.owner, n, spineSpeed, h) &&
                EventsOf(a.owner)) {
                SetIn(a.owner, kIn_LosingBalance, true);
                SetIn(a.owner, kIn_OutOfControl, false);
                return false;
            }
            return true;
        }
        case 6:
            return ImpactStage(a);
        case 7: {
            const float t = TimeToImpact(a.owner);
            const float h = Height(a.owner, n);
            // Both must hold to count as airborne again, the reverse of the either-or test that
            // led to the impact. The support checks below still run in this frame.
            if (h > 0.7f && t > 0.2f)
                s.mInts[iStage] = 0;  // airborne again (a miss leaves both at the largest float)
            const Ren* ren = RenGetRecord(a.owner);
            Vec4 support(0, 1, 0, 0);
            if (!s.mBools[bMovingFast] || !s.mBools[bSupported] || !ren || !ren->physics ||
                !ren->physics->IsSupported(nullptr, nullptr, nullptr, nullptr, &support))
                return true;
            float v[3] = {0, 0, 0};
            ReactionGetBodySpeed(a.owner, v);
            const float speed = ReactionGetAverageBodySpeed(a.owner);
            // The height is given as 0 because the body is known to be supported here.
            if (s.mInts[iLandOnFeet] && ReactionAirborneHasLandedOnFeet(a.owner, &support.x, speed, 0.0f))
                return false;
            // The result is not needed: a slide has already switched phase and stage in the state,
            // and this stage returns true either way.
            ReactionAirborneIsSliding(a.owner, s, &support.x, v, speed);
            return true;
        }
        default:
            return true;
        }
    }
}

bool ImpactStage(Air& a)
{
    a.anim.StopAllBehaviors();
    BehaviorData::ParameterOverrideData block;
    block.Clear();
    // Tells the impact behaviour whether the character is out of health; without a game component
    // it counts as having some.
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(a.owner) : nullptr;
    block.SetFlagParam(0, game && game->health.GetValue() <= 0.0f);
    const bool pushed = ReactionGetHorizontalSpeed(a.owner) > kImpactPushedSpeed;
    a.anim.StartBehavior(NameCrc(pushed ? "ImpactReactionVurorPushed_DropZone" : "ImpactReaction_DropZone"), &block,
                         true, true);
    // The target must be the scratch vector and not a local, since the look behaviour goes on
    // reading it after this call.
    ReactionAirborneLookAtNearbyObject(a.owner, a.s.mVectors[4], a.s);
    a.s.mInts[iStage] = 7;
    // Runs stage 7 at once, so support and sliding are checked in the frame of the impact.
    return FlyingStages(a);
}

// The two hands' answers to where they could grab; the lower score below 1 wins, the right on a tie.
void FindSlideGrab(Air& a)
{
    ReactionStateData& s = a.s;
    // The right hand is asked first and the left must beat it: 0.6 for both keeps the right, 0.6
    // against 0.4 takes the left. A score of 1 or more is not taken. The result shows only in
    // iGrabbedRen, so the caller must zero that beforehand.
    float best = 1.0f;
    for (int hand : {AnimationComp::kRightHand, AnimationComp::kLeftHand}) {
        MorvekPhysicsEntity_Base* part = a.anim.FindPhysicalPartByBone(NameCrc(hand ? "rHand[0]" : "lHand[0]"));
        AnimationComp::GrabTarget target;
        const float score = a.anim.FindNearestGrabTarget(hand, part, 1.0f, target);
        if (score < best && target.owner != 0) {
            best = score;
            s.mInts[iGrabbedRen] = int32_t(target.owner);
            s.mInts[iGrabBody] = target.body ? 1 : 0;
            s.mInts[iGrabFlags] = int32_t(target.word);
            s.mVectors[0] = target.start;
            s.mVectors[1] = target.end;
        }
    }
}

// The ledge whose body the hands took has gone, and its body with it: the
// hands let go, the grab or hang that names the body stops, and the body
// flies again.
bool LetGoOfGoneLedge(Air& a)
{
    ReactionStateData& s = a.s;
    // Below stage 4 nothing is held yet, and without iGrabBody the ends are world points that do
    // not depend on a body.
    if (s.mInts[iStage] < 4 || s.mInts[iGrabbedRen] == 0 || s.mInts[iGrabBody] == 0 || GrabbedBody(s) != nullptr)
        return false;
    // The hands let go before the ids are cleared and the stage is reset, so the flight does not
    // start with a hand still marked busy and turn straight back into a hang.
    ReleaseHand(a, AnimationComp::kLeftHand);
    ReleaseHand(a, AnimationComp::kRightHand);
    s.mInts[iGrabbedRen] = 0, s.mInts[iGrabBody] = 0;
    a.anim.StopAllBehaviors();
    s.mInts[iPhase] = kFlying, s.mInts[iStage] = 0;
    s.mFloats[fLedgeProbe] = kLedgeProbeInterval;
    return true;
}

// Stages of this phase: 0 and 1 clear the old behaviours, 2 and 3 slide, 4 and 5 reach for a
// ledge, 6 and 7 hang, 8 and 9 pull up. As in FlyingStages, continue goes on in the same frame and
// return waits for the next.
bool SlidingAndHangingStages(Air& a)
{
    ReactionStateData& s = a.s;
    if (LetGoOfGoneLedge(a))
        return true;
    for (;;) {
        switch (s.mInts[iStage]) {
        case 0:
            a.anim.StopAllBehaviors();
            s.mInts[iStage] = 1;
            continue;
        case 1:
            // Ends the frame here, so the slide starts one update after the old behaviours were
            // stopped.
            s.mInts[iStage] = 2;
            return true;
        case 2:
            s.mInts[iGrabbedRen] = 0;
            a.anim.StopAllBehaviors();
            OpenHands(a.anim, "LEFT_HAND_OPEN", "RIGHT_HAND_OPEN");
            a.anim.StartBehavior(kSlideBehavior, nullptr, true, true);
            s.mInts[iStage] = 3;
            Voice(a.owner, "eAirborneSliding");
            continue;
        case 3:
            if (!a.anim.FindPhysicalPartByBone(NameCrc("lHand[0]")) || !a.anim.FindPhysicalPartByBone(NameCrc("rHand[0]")))
                return false;
            // Cleared on every frame, as FindSlideGrab writes it only when it finds a target.
            s.mInts[iGrabbedRen] = 0;
            FindSlideGrab(a);
            // The grab goes ahead only if the body is still both fast and supported; otherwise the
            // exits below overwrite the stage set here.
            if (s.mInts[iGrabbedRen] != 0) {
                a.anim.StopBehavior(kSlideBehavior);
                s.mInts[iStage] = 4;
            }
            if (s.mBools[bMovingFast] && s.mBools[bSupported])
                return true;
            // Slowed down but still on the ground goes to the impact stage; with no support left,
            // the body flies again from stage 0.
            if (s.mBools[bSupported]) {
                a.anim.StopBehavior(kSlideBehavior);
                s.mInts[iPhase] = kFlying, s.mInts[iStage] = 6;
                return true;
            }
            s.mInts[iPhase] = kFlying, s.mInts[iStage] = 0;
            return true;
        case 4: {
            s.mBools[bLeftBusy] = s.mBools[bRightBusy] = false;
            s.mFloats[fSegmentReach] = kGrabSegmentReach;
            s.mFloats[fGrabTimeOut] = kGrabTimeOut;
            s.mFloats[fStageTimer] = 0.0f;
            a.anim.StopAllBehaviors();
            BehaviorData::ParameterOverrideData block;
            block.Clear();
            // The ends below are passed as stored, which means in this body's space when there is
            // one.
            if (s.mInts[iGrabBody])
                block.SetPointerC(0, GrabbedBody(s));
            block.SetVector(0, s.mVectors[0].x, s.mVectors[0].y, s.mVectors[0].z);
            block.SetVector(1, s.mVectors[1].x, s.mVectors[1].y, s.mVectors[1].z);
            a.anim.StartBehavior(NameCrc("GrabLedge_GrabNGo"), &block, true, true);
            s.mInts[iStage] = 5;
            Voice(a.owner, "eAirborneGrabbing");
            continue;
        }
        case 5: {
            // The timer runs only in frames that begin with a hand holding on. With frames of 0.1
            // the ninth brings it to 0.9, past 0.85, and the hang takes over.
            if (AnyHandBusy(a)) {
                s.mFloats[fStageTimer] += gEngineFrameTime;
                if (s.mFloats[fStageTimer] > s.mFloats[fGrabTimeOut]) {
                    a.anim.StopBehavior(NameCrc("GrabLedge_GrabNGo"));
                    s.mInts[iStage] = 6;
                }
            }
            // Comes after the timer, so a hand that takes hold now starts to count with the next
            // frame. From here on the code deals with a grab that has no hand on the ledge.
            HandFeedback(a, false);
            if (AnyHandBusy(a))
                return true;
            const Vec4& p = s.mVectors[0];
            const Vec4& q = s.mVectors[1];
            // Two ends that coincide make no usable segment, so the reach test is skipped and the
            // grab keeps trying.
            if (std::fabs(p.x - q.x) < 0.00001f && std::fabs(p.y - q.y) < 0.00001f && std::fabs(p.z - q.z) < 0.00001f)
                return true;
            Vec4 start, end, nearest;
            SegmentInWorld(s, start, end);
            const float d = a.anim.DistanceFromBoneToSegment(start, end, nearest, NameCrc("spine[0]"));
            // Out of reach, for example 1.6 against the 1.5 set in stage 4: a supported body goes
            // back to sliding, any other to flying.
            if (d > s.mFloats[fSegmentReach]) {
                const Ren* ren = RenGetRecord(a.owner);
                if (ren && ren->physics && ren->physics->IsSupported(nullptr, nullptr, nullptr, nullptr))
                    s.mInts[iStage] = 2;
                else
                    s.mInts[iPhase] = kFlying, s.mInts[iStage] = 0;
                return true;
            }
            // A fast body keeps reaching; one that has slowed down and is within 0.1 of the ground
            // gives up and plays its impact.
            if (InSignal(a.owner, kIn_MovingFast))
                return true;
            float n[3];
            if (Height(a.owner, n) < 0.1f) {
                a.anim.StopBehavior(NameCrc("GrabLedge_GrabNGo"));
                s.mInts[iPhase] = kFlying, s.mInts[iStage] = 6;
            }
            return true;
        }
        case 6: {
            a.anim.StopAllBehaviors();
            s.mInts[iStage] = 7;
            OpenHands(a.anim, "LEFT_HAND_HANG", "RIGHT_HAND_HANG");
            BehaviorData::ParameterOverrideData block;
            block.Clear();
            // When both hands hold on, the left one decides which body the hang is given.
            MorvekPhysicsEntity_Base* held = a.anim.GetHandHeldEntity(
                s.mBools[bLeftBusy] ? AnimationComp::kLeftHand : AnimationComp::kRightHand);
            if (held) {
                block.SetPointerC(0, held);
                if (ReactionIsBodyOnlySelfConstrained(a.owner, held)) {
                    block.SetParamA(0, 1.0f);
                    if (s.mBools[bLeftBusy])
                        block.SetFlagParam(2, false);
                }
            }
            block.SetVector(0, s.mVectors[0].x, s.mVectors[0].y, s.mVectors[0].z);
            block.SetVector(1, s.mVectors[1].x, s.mVectors[1].y, s.mVectors[1].z);
            block.SetFlagParam(0, s.mBools[bLeftBusy]);
            block.SetFlagParam(1, s.mBools[bRightBusy]);
            a.anim.StartBehavior(kHangBehavior, &block, true, true);
            // Reset with each hang, so the electric reaction can play once per hang.
            s.mInts[iElectrocuted] = 0;
            Voice(a.owner, "eAirborneHanging");
            continue;
        }
        case 7: {
            HandFeedback(a, true);
            // The feedback above may just have freed the last hand; the body then flies again from
            // stage 0 with the next update.
            if (!AnyHandBusy(a)) {
                s.mInts[iPhase] = kFlying, s.mInts[iStage] = 0;
                s.mFloats[fLedgeProbe] = kLedgeProbeInterval;
                Voice(a.owner, "eAirborneHangFall");
                return true;
            }
            // A pull-up needs exactly one holding hand; hanging by both stays a hang.
            if (s.mBools[bLeftBusy] != s.mBools[bRightBusy] && (s.mInts[iGrabFlags] & kGrabFlagPullUp)) {
                const MorvekPhysicsEntity_Base* spine = a.anim.FindPhysicalPartByBone(NameCrc("spine[0]"));
                const MorvekPhysicsEntity_Base* hand =
                    a.anim.FindPhysicalPartByBone(NameCrc(s.mBools[bLeftBusy] ? "lHand[0]" : "rHand[0]"));
                if (!spine || !hand)
                    return false;
                Vec4 start, end;
                SegmentInWorld(s, start, end);
                const Vec4 at = PartPosition(hand);
                AnimationComp::ClosestPointOnSegment(start, end, at, s.mVectors[3]);
                s.mVectors[2] = Unit(Vec4(s.mVectors[3].x - at.x, s.mVectors[3].y - at.y, s.mVectors[3].z - at.z, 0));
                VintraMath::Mat44 m;
                spine->GetTransform(m);
                const Vec4 third(m.m[2][0], m.m[2][1], m.m[2][2], 0.0f);
                // Compares the spine's third axis with the direction from hand to ledge; 0.5 is
                // the cosine of 60 degrees, so the body has to face the ledge roughly. A body
                // swinging faster than 0.8 then waits in the hang until it calms down.
                if (Dot3(third, s.mVectors[2]) > 0.5f && a.anim.IsBehaviorActiveAndDriving()) {
                    if (ReactionGetBodySpeed(a.owner, nullptr) > 0.8f)
                        return true;
                    s.mInts[iStage] = 8;
                    return true;
                }
            }
            // The flag keeps the behaviour from restarting on every frame the signal stays on. The
            // hands are not released here.
            if (InSignal(a.owner, kIn_DamageType_Electric) && s.mInts[iElectrocuted] == 0) {
                a.anim.StopBehavior(kHangBehavior);
                a.anim.StartBehavior(NameCrc("Electrocute_Plenk"), nullptr, true, true);
                s.mInts[iElectrocuted] = 1;
            }
            return true;
        }
        case 8: {
            a.anim.StopAllBehaviors();
            if (!a.anim.FindPhysicalPartByBone(NameCrc("spine[0]")))
                return false;
            const Vec4 f = s.mVectors[2];
            // For a forward of (0, 0, 1) this gives a side of (1, 0, 0), and the product below an
            // up of (0, 1, 0). A forward pointing straight up or down has no horizontal part and
            // gives no side, so the x axis stands in.
            Vec4 side = Unit(Vec4(f.z, 0.0f, -f.x, 0.0f));  // up × forward
            if (Dot3(side, side) == 0.0f)
                side = Vec4(1, 0, 0, 0);
            const Vec4 up(f.y * side.z - f.z * side.y, f.z * side.x - f.x * side.z, f.x * side.y - f.y * side.x, 0);
            VintraMath::Mat44 placed;
            // The rows are side, up, forward and position. The position is 0.15 back from the
            // ledge point along forward and 2.25 below it: a ledge point of (0, 10, 5) with
            // forward (0, 0, 1) gives (0, 7.75, 4.85).
            const float rows[4][3] = {{side.x, side.y, side.z},
                                      {up.x, up.y, up.z},
                                      {f.x, f.y, f.z},
                                      {s.mVectors[3].x - 0.15f * f.x, s.mVectors[3].y - 2.25f,
                                       s.mVectors[3].z - 0.15f * f.z}};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 3; ++c)
                    placed.m[r][c] = rows[r][c];
                placed.m[r][3] = r == 3 ? 1.0f : 0.0f;
            }
            if (Ren* ren = RenGetRecord(a.owner))
                RenRecordSetMatrix(ren, placed);
            const uint32_t chore =
                NameCrc(s.mBools[bLeftBusy] ? "CHORE_HANGING_TO_PULLUP_LEFTARM" : "CHORE_HANGING_TO_PULLUP_RIGHTARM");
            if (!a.anim.choreManager || !a.anim.choreManager->FindChore(chore))
                return false;
            const Animation::PlaybackHandle handle = a.anim.PlayChore(chore, true);
            if (!handle.IsValid())
                return false;
            const Animation::Block* played = a.anim.choreManager->FindBlock(handle.mChoreCrc, handle.mBlockCrc);
            // The length sets how long stage 9 waits. Without an animation it is 0, and stage 9
            // ends as soon as any frame time has passed.
            s.mFloats[fPullUpLength] = played && played->GetAnimCount() > 0 ? played->GetAnimLength(0) : 0.0f;
            BehaviorData::ParameterOverrideData block;
            block.Clear();
            // The blend times follow the animation's length, cut down to whole numbers: a length
            // of 4 gives x = 0.99 and the parameters 29, 19, 29 and 9.
            const float x = s.mFloats[fPullUpLength] * 0.75f * 0.66f * 0.5f;
            block.SetParamC(0, int32_t(x * 30.0f));
            block.SetParamC(1, int32_t(x * 20.0f));
            block.SetParamC(2, int32_t(x * 30.0f));
            block.SetParamC(3, int32_t(x * 10.0f));
            block.SetName(0, "all");
            a.anim.StartBehavior(NameCrc("BlendToAnimation_Shared"), &block, true, true);
            s.mInts[iStage] = 9;
            s.mFloats[fStageTimer] = 0.0f;
            // The hands let go only now, once the chore and the blend have started; the failing
            // exits above leave them as they were.
            ReleaseHand(a, AnimationComp::kLeftHand);
            ReleaseHand(a, AnimationComp::kRightHand);
            return true;
        }
        case 9:
            s.mFloats[fStageTimer] += gEngineFrameTime;
            if (s.mFloats[fStageTimer] <= s.mFloats[fPullUpLength])
                return true;
            // Control goes back to animation only when getting up is signalled; the reaction ends
            // either way, with kIn_OutOfControl cleared.
            if (InSignal(a.owner, kIn_GetUp))
                a.anim.ReturnFromBehaviorControl(nullptr, 0.5f, nullptr, true);
            SetIn(a.owner, kIn_OutOfControl, false);
            return false;
        default:
            return true;
        }
    }
}

// Sets up the scratch record once the gate is open. No stage runs in this call; the first one
// follows with the next update.
bool BeginStep(Air& a, const ReactionDefData* definition)
{
    static const int index = FindReactionType(NameCrc("Airborne"));
    const ReactionTypeEntry& entry = GetReactionTypeTable()[index];
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(a.owner));
    ReactionStateData& s = a.s;
    // Without a body for behaviours the reaction can't run, so it signals that and ends. This exit
    // needs an event component to carry the signals.
    if (!a.anim.IsBehaviorBodyAvailable() && EventsOf(a.owner)) {
        SetIn(a.owner, kIn_NoAgentsLeft, true);
        SetIn(a.owner, kIn_OutOfControl, false);
        return false;
    }
    if (const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(a.owner) : nullptr) {
        const AIComp::ReactionTimes& times = ai->reactionTimes;
        a.anim.ResetStationaryTimers();
        // Picks a random time between the two limits: with 2 and 4, a random value of 0.25 gives
        // 2.5.
        a.anim.SetStationaryTimers(
            times.airborneMin + (times.airborneMax - times.airborneMin) * VintraMath::RandomFloat(), times.shared, 0.0f,
            false);
    }
    s.mBools[bResumed] = false;
    a.anim.StopAllBehaviors();
    ReadHands(a);
    // A character that already holds something starts in the hang and skips the flight.
    if (AnyHandBusy(a)) {
        TakeGrabPoints(a);
        const int hand = s.mBools[bLeftBusy] ? AnimationComp::kLeftHand : AnimationComp::kRightHand;
        const MorvekPhysicsEntity_Base* held = a.anim.GetHandHeldEntity(hand);
        s.mInts[iGrabbedRen] = held ? int32_t(held->owner) : 0;
        s.mInts[iPhase] = kSlidingOrHanging, s.mInts[iStage] = 6;
    } else {
        s.mInts[iPhase] = kFlying, s.mInts[iStage] = 0;
        s.mBools[bLedgeGrab] = false;
        s.mFloats[fLedgeProbe] = kLedgeProbeInterval;
    }
    s.mVectors[4] = Vec4(0, 1, 0, s.mVectors[4].w);
    // Allows ImpactStage to start the look once for this run of the reaction.
    s.mBools[bLookStarted] = false;
    // Landing on the feet is the default, used unless the parameter lookup changes it. The answer
    // is stored because later updates do not get the definition.
    bool landOnFeet = true;
    ReactionParamGetBool(a.owner, NameCrc("TryToLandOnFeet"), entry.mParamDescs, definition, landOnFeet);
    s.mInts[iLandOnFeet] = landOnFeet ? 1 : 0;
    s.mInts[iElectrocuted] = 0;
    s.mInts[iGate] = kAirRunning;
    return true;
}

// Refreshes the copied flags first, since the stages decide by them, and then runs one phase. A
// phase changed by a stage takes effect with the next update.
bool UpdateStep(Air& a)
{
    ReactionStateData& s = a.s;
    ReadHands(a);
    s.mBools[bMovingFast] = InSignal(a.owner, kIn_MovingFast);
    s.mBools[bSupported] = InSignal(a.owner, kIn_Supported);
    if (s.mInts[iPhase] == kFlying)
        return FlyingStages(a);
    if (s.mInts[iPhase] == kSlidingOrHanging)
        return SlidingAndHangingStages(a);
    if (!s.mBools[bResumed] && a.anim.IsBehaviorActiveAndDriving()) {
        ReactionReturnToLocomotion(a.owner);
        s.mBools[bResumed] = true;
    }
    return true;
}

// The gate: a driven body starts at once, else this frame's free start, asked twice.
bool TakeStart(const AnimationComp& anim)
{
    // A body that is already driven does not use up one of the frame's starts.
    if (anim.IsBehaviorActiveAndDriving())
        return true;
    for (int ask = 0; ask < 2; ++ask)
        if (ReactionCanStartBehavior()) {
            ReactionCountBehaviorStart();
            return true;
        }
    return anim.IsBehaviorActiveAndDriving();
}

} // namespace flight

// More than a test: on success it also raises kIn_LosingBalance and clears kIn_OutOfControl, so
// call it only where a landing may really end the flight. n is the ground normal and height the
// distance to the ground.
bool ReactionAirborneHasLandedOnFeet(RenID owner, const float n[3], float speed, float height)
{
    using namespace flight;
    // Missing ground comes in as the largest float and fails here.
    if (!(speed < kLandingSpeedLimit) || height > 2.0f)
        return false;
    const Ren* ren = RenGetRecord(owner);
    if (!ren || !ren->physics)
        return false;
    Vec4 axis;
    float spin = 0.0f;
    // A body still turning faster than 0.3 is tumbling and has not landed.
    ren->physics->GetAngularVelocityAxisAndSpeed(axis, spin);
    if (spin > 0.3f)
        return false;
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    const MorvekPhysicsEntity_Base* low = anim ? anim->FindPhysicalPartByBone(NameCrc("spine[0]")) : nullptr;
    const MorvekPhysicsEntity_Base* high = anim ? anim->FindPhysicalPartByBone(NameCrc("spine[3]")) : nullptr;
    // A normal with y below 0.9 means ground steeper than about 26 degrees.
    if (!low || !high || n[1] < 0.9f)
        return false;
    const Vec4 a = PartPosition(low), b = PartPosition(high);
    // Adding 1 to y gives the direction halfway between a unit normal and straight up: on a slope
    // of 20 degrees it leans 10. The line from spine[0] to spine[3] must lie within about 26
    // degrees of it.
    const Vec4 u = Unit(Vec4(n[0], n[1] + 1.0f, n[2], 0.0f));
    if (!(Dot3(u, Unit(Vec4(b.x - a.x, b.y - a.y, b.z - a.z, 0.0f))) > 0.9f) || !EventsOf(owner))
        return false;
    SetIn(owner, kIn_LosingBalance, true);
    SetIn(owner, kIn_OutOfControl, false);
    return true;
}

// On success it also moves the state to stage 0 of the sliding phase, so callers need not set it.
bool ReactionAirborneIsSliding(RenID owner, ReactionStateData& state, const float n[3], const float v[3], float speed)
{
    using namespace flight;
    if (!IsLayingOnBack(owner))
        return false;
    if (std::fabs(n[1]) > kLevelGroundNormal && speed <= kSlideOnLevelSpeed)
        return false;  // level ground
    const Vec4 normal(n[0], n[1], n[2], 0.0f);
    Vec4 d = Unit(Vec4(v[0], v[1], v[2], 0.0f));
    // A body at rest has no direction of travel; taking the normal gives a product of 1 for a unit
    // normal, which fails the test below.
    if (Dot3(d, d) == 0.0f)
        d = normal;
    // The body slides when it moves along the surface and not into it: a product under 0.35 means
    // less than about 20 degrees off the surface.
    if (std::fabs(Dot3(d, normal)) < 0.35f) {
        state.mInts[iPhase] = kSlidingOrHanging, state.mInts[iStage] = 0;
        return true;
    }
    return false;
}

// Writes the position to look at into target and starts the look on the first success. With no
// neck part, no physics manager or nothing nearby, target becomes a point 3 above the aim position
// and no look starts.
bool ReactionAirborneLookAtNearbyObject(RenID owner, VintraMath::Vec4& target, ReactionStateData& state)
{
    using namespace flight;
    const Ren* self = RenGetRecord(owner);
    Vec4 aim;
    if (self)
        RenGetAimPosition(self, aim, nullptr, nullptr);
    const Vec4 above(aim.x, aim.y + 3.0f, aim.z, 1.0f);
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    const MorvekPhysicsEntity_Base* neck = anim ? anim->FindPhysicalPartByBone(NameCrc("neck[2]")) : nullptr;
    if (!neck || !gpPhysicsManager) {
        target = above;
        return false;
    }
    auto found = std::make_unique<CompsInRadius<PhysicsComp>>();
    const int count = gpPhysicsManager->GatherCompsInRadius(PartPosition(neck), 4.0f, nullptr, *found, 4, true);
    if (count <= 0) {
        target = above;
        return false;
    }
    // There is no early exit, so the last fitting object sets the target. If none fits, target
    // keeps the value it came with and the look still starts.
    for (int i = 0; i < count; ++i) {
        const PhysicsComp* comp = found->comps[i];
        if (!comp || comp->IsCharacterOrAllFixed() || comp->renID == owner)
            continue;
        const Ren* ren = RenGetRecord(comp->renID);
        if (ren && ren->location)
            target = ren->location->Position();
    }
    // Later calls only move the target, which the running look reads through its pointer.
    if (!state.mBools[bLookStarted]) {
        state.mBools[bLookStarted] = true;
        BehaviorData::ParameterOverrideData block;
        block.Clear();
        block.SetPointer(0, &target.x);  // the look follows the scratch record's target
        anim->StartBehavior(NameCrc("Look_BalancingAct"), &block, true, true);
    }
    return true;
}

// Entry point for all three phases of the reaction. Enter and Update first get through the gate,
// then BeginStep runs once and UpdateStep on each update after it. All progress is kept in the
// state record.
bool ReactionAirborne(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                      const ReactionDefData* definition)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim || !anim->HasPhysicalCharacter() || !state)
        return false;
    using namespace flight;
    Air a{owner, *anim, *state};
    switch (phase) {
    case ReactionExecutionState::Enter:
        // If no start is free the reaction stays alive and waits, and Update asks again on each
        // frame.
        state->mInts[iGate] = TakeStart(*anim) ? kAirBegin : kAirWaiting;
        return state->mInts[iGate] == kAirBegin ? BeginStep(a, definition) : true;
    case ReactionExecutionState::Update:
        if (state->mInts[iGate] == kAirWaiting) {
            if (!TakeStart(*anim))
                return true;
            state->mInts[iGate] = kAirBegin;
        }
        if (state->mInts[iGate] == kAirBegin)
            return BeginStep(a, definition);
        return state->mInts[iGate] == kAirRunning ? UpdateStep(a) : true;
    case ReactionExecutionState::Exit:
        // Running behaviours may hold pointers into the scratch record, as the look does, so they
        // are stopped before the reaction lets go of it.
        anim->StopAllBehaviors();
        return false;
    }
    return false;
}

} // namespace Morvek
