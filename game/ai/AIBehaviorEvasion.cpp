/*
 * Moves a character out of the way or nearer its target by sidestep, dash or jump. The dodges work
 * out a destination in Activate, sort its direction into one of four sectors and raise that
 * sector's signal; the line and point dodge walks instead when it has no signal. Chore-finished
 * events then step an animated dodge through its phases, while Think drives the timed dash. The
 * jumps are requested from Think, and Validate keeps them alive while the owner is jumping.
 * Closing jumps also share one list of recent take-off places, which limits how many start close
 * together.
 */
#include "game/ai/AIBehaviorEvasion.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/powers/AbilityRef.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kEpsilon = FLT_EPSILON;
// An owner nearer the line than this across the floor stands on it: the
// offset from a foot worked out in floats is rounding, a few millionths
// pointing anywhere, even along the line.
constexpr float kOnTheLine = 0.001f;
// A path point still counts as straight ahead while its bearing is within 15 degrees of the dash
// direction.
constexpr float kDashPathCosine = 0.9659258f;   // cos 15°
constexpr float kDashSkipDistance = 1.0f;
constexpr int32_t kDashPathOption = 0x10;

const uint32_t kBrainBlockedByAnimation = NameCrc("BrainGetBlockedByAnimation");
const uint32_t kBehaviorBlockedByAnimation = NameCrc("BehaviorGetBlockedByAnimation");
const uint32_t kBehaviorBlockedByVurizize = NameCrc("BehaviorGetBlockedByVurizize");
const uint32_t kJumpAwayDistanceAttrib = NameCrc("Orsek_Jump_AvoidDist");

// SignalOfSector picks from the values by position, so this order and its switch must change
// together. Sector numbers are not indices: sector 1 reads entry 0 and sector 4 reads entry 2.
const uint32_t kSignalAttribs[4] = {kDodgeForwardSignalAttrib, kDodgeBackwardSignalAttrib,
                                    kDodgePositiveSideSignalAttrib, kDodgeNegativeSideSignalAttrib};

Vec4 OwnerPosition(RenID owner) { return RenGetPositionOrOrigin(owner); }

// Row r of the Ren's world matrix (0 side, 1 up, 2 forward); zero without a location.
Vec4 MatrixRow(RenID ren, int r)
{
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return Vec4(0, 0, 0, 0);
    const float* m = location->matrix.m[r];
    return Vec4(m[0], m[1], m[2], 0.0f);
}

// +1 or -1, each with probability one half.
float RandomSide()
{
    const float r = RandomDraw();
    return int(2.0f * r - 0.000001f) == 0 ? 1.0f : -1.0f;
}

void ReadDirectionSignals(const AIComp* ai, int (&signals)[4])
{
    const AIAbilityView view(ai ? ai->currentAbility : AbilityAssetKey());
    for (int i = 0; i < 4; ++i)
        signals[i] = view.Int(kSignalAttribs[i]);
}

// The sector's signal in the stored order (forward, backward, positive side, negative side).
int SignalOfSector(const int (&signals)[4], int sector)
{
    switch (sector) {
    case 1: return signals[0];
    case 3: return signals[3];
    case 4: return signals[2];
    default: return signals[1];
    }
}

bool OwnerIsJumping(RenID owner)
{
    ActionAIJump* jump = GetAIJump(owner);
    return jump && jump->IsJumping();
}

// Both jump behaviours call this on each Think after their jump has been requested, so a request
// made meanwhile does not stay with the brain.
void ClearRequestedAbility(AIComp* ai)
{
    if (ai && ai->brain)
        ai->brain->requestedAbility = AbilityAssetKey();
}

// A dodge ends when an animation or a power blocks it or no path is found.
bool EndsADodge(uint32_t eventCrc)
{
    return eventCrc == kBrainBlockedByAnimation || eventCrc == kBehaviorBlockedByAnimation ||
           eventCrc == kBehaviorBlockedByVurizize || eventCrc == kAIFailToFindPathEvent;
}

} // namespace

// Divides the floor around the owner into quarters: 1 ahead, 2 behind, 3 negative side, 4 positive
// side. Here d must have unit length, as the dot products are compared with cos 45°. A direction
// 30° off forward has a side share of 0.5, below 0.707, and a forward share of 0.866, so it is
// sector 1. Sector 2 takes whatever is left, including a steep direction or an owner without a
// location, whose rows are zero.
int AIDirectionSector(const Vec4& d, RenID owner)
{
    static const float c = std::cos(0.7853982f);
    const Vec4 side = MatrixRow(owner, 0), forward = MatrixRow(owner, 2);
    const float s = Dot3(d, side);
    if (s >= c)
        return 4;
    if (s <= -c)
        return 3;
    return Dot3(d, forward) >= c ? 1 : 2;
}

// On success destination is a point of the path and d is turned toward it. On failure d is
// unchanged and destination holds the plain straight-line end, so a caller can still use both.
bool AIDashDestination(Vec4& d, RenID owner, float distance, Vec4& destination)
{
    const Vec4 at = OwnerPosition(owner);
    destination = AddScaled3(at, d, distance);
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility || !gpPathFinder)
        return false;
    const SteeringCursor& cursor = mobility->GetSteeringCursor();
    const PathRequest request(owner, kPathTowardPosition, cursor.position, destination, kNoNavCompHandle,
                              kNoNavCompHandle, cursor.radius, 1.8f, distance, 0.0f,
                              mobility->GetPathFlags() | kDashPathOption);
    PathResult result;
    gpPathFinder->FindPath(result, request);
    if (!result.found || result.points.empty())
        return false;
    // The points run from the goal (first) to the start (last): walk out from
    // the owner and keep the last point still ahead along the direction.
    const int count = int(result.points.size());
    int chosen = 0;
    bool firstExamined = true;
    for (int i = count - 1; i >= 0; --i) {
        const Vec4& p = result.points[size_t(i)].position;
        const Vec4 offset = Sub3(p, at);
        const float length = std::sqrt(Dot3(offset, offset));
        // Points this close, such as the path's start under the owner, give no useful bearing, and
        // a zero length would break the division below.
        if (length < kDashSkipDistance)
            continue;
        if (Dot3(offset, d) / length < kDashPathCosine) {
            // Indices fall as the walk goes outward, so the point before the bend is i + 1: with
            // points 4 to 0, a bend at 2 picks point 3. If the first point measured is already off
            // the direction, there is none to fall back on and the goal, index 0, is taken.
            chosen = firstExamined || i + 1 >= count ? 0 : i + 1;
            break;
        }
        firstExamined = false;
    }
    const Vec4& p = result.points[size_t(chosen)].position;
    destination = Vec4(p.x, p.y, p.z, 1.0f);
    const Vec4 toward = Sub3(destination, at);
    const float lengthSq = Dot3(toward, toward);
    // A chosen point exactly at the owner has no direction, so a fixed one stands in to keep d at
    // unit length.
    d = lengthSq > 0.0f ? Normalised(toward) : Vec4(1, 0, 0, 0);
    return true;
}

// ---- Dodge ----

AIBehaviorDodge::AIBehaviorDodge(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    dashEndTime = Now();
}

void AIBehaviorDodge::ReadSignals()
{
    ReadDirectionSignals(aiComp, signals);
    noDirectionSignals = true;
    for (const int s : signals)
        if (s != 0)
            noDirectionSignals = false;
    const AIAbilityView view(aiComp->currentAbility);
    dashMode = view.Bool(kDodgeDashModeAttrib);
}

// Takes its destination from the first source that applies: a dodge order held by the controller,
// then an animated dodge that was cut off, then a line running forward from the target. The
// signals must be read first, because StartMove decides by them whether to walk or animate.
void AIBehaviorDodge::Activate()
{
    AIBehaviorBase::Activate();
    ReadSignals();
    dashState = 0;
    const AIBehaviorData* order = controller ? &controller->currentData : nullptr;
    if (order && order->kind == kBehaviorDataDodge) {
        lineStart = order->points[0];
        clearance = order->values[0];
        if (order->isLine) {
            lineEnd = order->points[1];
            LineDodge();
        } else {
            PointDodge();
        }
    } else if (resumePending) {
        // The saved offset is applied from where the owner stands now, so a resumed dodge keeps
        // its direction and length rather than heading for the old spot.
        StartMove(AddScaled3(OwnerPosition(owner), destinationOffset, 1.0f));
        resumePending = false;
    } else {
        const RenID target = aiComp->target;
        if (target == 0 || !RenIsValid(target)) {
            // With no animation started, this flag makes Validate return false. The return also
            // skips the invulnerability below.
            ended = true;
            return;
        }
        lineStart = OwnerPosition(target);
        lineEnd = AddScaled3(lineStart, MatrixRow(target, 2), kDodgeLineLength);
        const AIAbilityView view(aiComp->currentAbility);
        const float hi = view.Float(kDodgeMaxDistanceAttrib), lo = view.Float(kDodgeMinDistanceAttrib);
        // Draws a clearance between the two limits: with 2 and 6, a draw of 0.25 gives 3.
        clearance = lo + RandomDraw() * (hi - lo);
        LineDodge();
    }
    static const uint32_t kReason = NameCrc("AIDodgeBehavior Activate");
    aiComp->SetInvulnerable(kAIInvulnerableDodge, true, kReason);
}

// Moves the owner out to the clearance from the line, on the side where it already stands, or on a
// random side when it stands on the line. With a line from (0,0,0) to (0,0,10), an owner at
// (1,0,4) and a clearance of 3, the nearest line point is (0,0,4), the offset (1,0,0) is stretched
// to 3 and the destination is (3,0,4).
void AIBehaviorDodge::LineDodge()
{
    const Vec4 a = lineStart, b = lineEnd, p = OwnerPosition(owner);
    const float c = clearance;
    const Vec4 ab = Sub3(b, a);
    const float length = std::sqrt(Dot3(ab, ab));
    if (length < kEpsilon) {
        ended = true;
        return;
    }
    const Vec4 u = AddScaled3(Vec4(0, 0, 0, 0), ab, 1.0f / length);
    // A vertical line has no sideways direction across the floor: n below would come out as zero.
    if (std::fabs(u.y + 1.0f) < kEpsilon || std::fabs(u.y - 1.0f) < kEpsilon) {
        ended = true;
        return;
    }
    const Vec4 n(u.z, 0.0f, -u.x, 0.0f);
    const Vec4 w = Sub3(p, a);
    const float wLength = std::sqrt(Dot3(w, w));
    Vec4 to;
    // Beside the line or past its end, the owner steps the clearance out
    // across the floor, at its own height: along an offset that also rises
    // or falls it would come up short by the height left behind, and from a
    // point a hair above or below the line it would not move at all.
    const auto ownHeight = [&](Vec4 v) { return Vec4(v.x, p.y, v.z, 1.0f); };
    const auto across = [](Vec4 v) { return Vec4(v.x, 0.0f, v.z, 0.0f); };
    const auto sideStep = [&](Vec4 from, Vec4 out) { to = AddScaled3(from, out, 1.0f); };
    // An owner at the very start has no offset to normalise, so a random side is taken before the
    // division.
    if (wLength < kEpsilon) {
        sideStep(a, AddScaled3(Vec4(0, 0, 0, 0), n, RandomSide() * c));
    } else {
        const Vec4 wUnit = AddScaled3(Vec4(0, 0, 0, 0), w, 1.0f / wLength);
        // Cosine of the angle at the line's start between the line and the owner: below zero the
        // owner is behind the start, near 1 it is straight along the line.
        const float k = Dot3(u, wUnit);
        if (k < kEpsilon) {
            if (c < length) {
                ended = true;
                return;
            }
            to = ownHeight(AddScaled3(a, wUnit, c));
        } else if (std::fabs(k - 1.0f) < kEpsilon) {
            sideStep(p, AddScaled3(Vec4(0, 0, 0, 0), n, RandomSide() * c));
        } else {
            const float t = Dot3(w, u);
            // Nearest point of the segment: the projection, or the far end once the owner is past
            // it. No clamp at the start is needed, as k is positive here and so is t.
            const Vec4 anchor = t <= length ? AddScaled3(a, u, t) : b;
            const Vec4 e = Sub3(p, anchor);
            const float eLength = std::sqrt(Dot3(e, e));
            // The owner is already farther out than the clearance, so there is nothing to step
            // away from.
            if (eLength > c) {
                ended = true;
                return;
            }
            const Vec4 side = across(e);
            const float sideLength = std::sqrt(Dot3(side, side));
            const bool offLine = t <= length ? sideLength > kOnTheLine : sideLength >= kOnTheLine;
            if (offLine)
                sideStep(ownHeight(anchor), AddScaled3(Vec4(0, 0, 0, 0), side, c / sideLength));
            else
                sideStep(t <= length ? p : b, AddScaled3(Vec4(0, 0, 0, 0), n, RandomSide() * c));
        }
    }
    to.w = 1.0f;
    StartMove(to);
}

// Heads toward the point itself, with the clearance as the longest step: a point 10 away with a
// clearance of 4 gives a spot 4 along the way. A point at the owner's own position takes the first
// case, which avoids dividing by zero.
void AIBehaviorDodge::PointDodge()
{
    const Vec4 q = lineStart, p = OwnerPosition(owner);
    const Vec4 offset = Sub3(q, p);
    const float distSq = Dot3(offset, offset);
    Vec4 to = distSq <= clearance * clearance ? q : AddScaled3(p, offset, clearance / std::sqrt(distSq));
    to.w = 1.0f;
    StartMove(to);
}

// Chooses between walking and animating. The walk is used when no signal is set at all, when a
// dash has no speed, or when the sector of this direction has no signal; only the last lines start
// an animation.
void AIBehaviorDodge::StartMove(const Vec4& to)
{
    destination = to;
    const Vec4 p = OwnerPosition(owner);
    destinationOffset = Sub3(to, p);
    if (noDirectionSignals) {
        MoveTo(to, 0.0f, false);
        return;
    }
    const float distance = std::sqrt(Dot3(destinationOffset, destinationOffset));
    if (distance < kEpsilon) {
        // Already there: nothing to dodge, and no direction to dash along.
        ended = true;
        return;
    }
    const Vec4 d = AddScaled3(Vec4(0, 0, 0, 0), destinationOffset, 1.0f / distance);
    if (dashMode) {
        const float speed = AIAbilityView(aiComp->currentAbility).Float(kDodgeDashSpeedAttrib);
        if (speed > 0.0f) {
            // The length is turned into a time, as the dash is ended by the clock and not by
            // arrival: 6 units at a speed of 12 last 0.5 seconds. The velocity leaves height out.
            dashSeconds = distance / speed;
            dashEndTime = Now() + dashSeconds;
            dashVelocity = Vec4(speed * d.x, 0.0f, speed * d.z, 0.0f);
        } else {
            // Without a speed there is no dash: the dodge walks there.
            dashMode = false;
            MoveTo(to, 0.0f, false);
            return;
        }
    }
    const int signal = SignalOfSector(signals, AIDirectionSector(d, owner));
    if (signal == 0) {
        MoveTo(to, 0.0f, false);
        return;
    }
    // From here Validate goes by the animation's progress instead of the distance to the
    // destination.
    animationStarted = true;
    SetSignalIds(signal, 0);
    SetMoveSetFlag(true);
}

bool AIBehaviorDodge::HandleEvent(uint32_t eventCrc)
{
    if (EndsADodge(eventCrc)) {
        ended = true;
        return true;
    }
    if (eventCrc == kAIForceBlockFinishedEvent)
        return true;
    // A dash goes through three states: 0 wind-up, 1 moving, 2 over. The event moves it only from
    // 0 to 1; one arriving in state 1 is swallowed without effect, because Think ends that state
    // by time. A dodge without a dash is finished by its first event.
    if (eventCrc == kAIChoreFinishedEvent) {
        if (!animationStarted)
            return true;
        if (dashMode && dashState == 0) {
            // The dash runs its full length from the end of the wind-up.
            dashState = 1;
            dashEndTime = Now() + dashSeconds;
        } else if (!dashMode || dashState == 2) {
            animationFinished = true;
            SetMoveSetFlag(false);
        }
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

// Pushes the owner along only in state 1, then on expiry lowers the move set flag and raises the
// stop event for one frame.
void AIBehaviorDodge::Think()
{
    if (!dashMode || dashState != 1)
        return;
    if (Now() >= dashEndTime) {
        dashState = 2;
        SetMoveSetFlag(false);
        if (EventComp* events = EventsOf(owner))
            events->SetEvent(kIn_StopMoveDash, true, EventComp::kOneFrame);
        return;
    }
    if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr)
        character->motion.AddTranslation(dashVelocity);
}

// A walking dodge holds while the owner moves and is still outside the arrival radius, compared in
// squares to spare a root. An animated one holds until its chore finishes, and a dash until its
// time is up.
bool AIBehaviorDodge::Validate()
{
    if (!animationStarted) {
        const MobilityComp* mobility = FindMobilityComp(owner);
        return mobility && mobility->IsMoving() && !ended &&
               DistanceSq3(OwnerPosition(owner), destination) > arrivalRadius * arrivalRadius;
    }
    if (dashMode && dashState == 2)
        return false;
    return !animationFinished;
}

void AIBehaviorDodge::Deactivate()
{
    // This must come before the flags are cleared below. Only an animated dodge without a dash
    // that was cut short is resumed at the next Activate.
    resumePending = animationStarted && !dashMode && !animationFinished;
    static const uint32_t kReason = NameCrc("AIDodgeBehavior Deactivate");
    aiComp->SetInvulnerable(kAIInvulnerableDodge, false, kReason);
    animationStarted = animationFinished = ended = false;
    for (int& s : signals)
        s = 0;
    noDirectionSignals = true;
    AIBehaviorBase::Deactivate();
}

// ---- MeleeDodge ----

void AIBehaviorMeleeDodge::Activate()
{
    AIBehaviorBase::Activate();
    ReadDirectionSignals(aiComp, signals);
    state = 0;
    const RenID target = aiComp->target;
    if (target == 0 || !RenIsValid(target)) {
        ended = true;
        return;
    }
    const Vec4 away = Sub3(OwnerPosition(owner), OwnerPosition(target));
    // An owner on top of its target has no direction away from it, so a fixed one is used.
    dodgeDirection = Dot3(away, away) < kEpsilon ? Vec4(-1, 0, 0, 0) : Normalised(away);
    float distance = 0.0f;
    {
        const AIAbilityView view(aiComp->currentAbility);
        // The distance limits come from the ability linked to the current one, not from the
        // current ability itself.
        const AbilityAssetKey linked = view.def ? AbilityDefGetLinkedAbilityA(view.def) : AbilityAssetKey();
        const AIAbilityView linkedView(linked);
        const float hi = linkedView.Float(kDodgeMaxDistanceAttrib), lo = linkedView.Float(kDodgeMinDistanceAttrib);
        distance = lo + RandomDraw() * (hi - lo);
    }
    // The result can be ignored, since a failed search leaves the straight-line destination in
    // place. The call may turn dodgeDirection, so the sector must be worked out after it for the
    // animation to match the real path.
    AIDashDestination(dodgeDirection, owner, distance, dashDestination);
    const int signal = SignalOfSector(signals, AIDirectionSector(dodgeDirection, owner));
    SetSignalIds(signal, 0);
    animationStarted = true;
    SetMoveSetFlag(true);
    static const uint32_t kReason = NameCrc("AIBehaviorMeleeDodge Activate");
    aiComp->SetInvulnerable(kAIInvulnerableDodge, true, kReason);
}

bool AIBehaviorMeleeDodge::HandleEvent(uint32_t eventCrc)
{
    if (EndsADodge(eventCrc)) {
        ended = true;
        return true;
    }
    if (eventCrc == kAIForceBlockFinishedEvent)
        return true;
    // The first finished chore moves state 0 to 1 and lowers the move set flag; the second moves
    // it to 2, where Validate lets the dodge end.
    if (eventCrc == kAIChoreFinishedEvent) {
        if (!animationStarted)
            return true;
        if (state == 0) {
            state = 1;
            SetMoveSetFlag(false);
        } else if (state == 1) {
            state = 2;
        } else {
            animationFinished = true;
            SetMoveSetFlag(false);
        }
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorMeleeDodge::Validate()
{
    if (ended)
        return false;
    if (!animationStarted)
        return true;
    return state != 2 && !animationFinished;
}

bool AIBehaviorMeleeDodge::GetDashDest(Vec4& out)
{
    out = dashDestination;
    return true;
}

void AIBehaviorMeleeDodge::Deactivate()
{
    static const uint32_t kReason = NameCrc("AIBehaviorMeleeDodge Deactivate");
    aiComp->SetInvulnerable(kAIInvulnerableDodge, false, kReason);
    animationStarted = animationFinished = ended = false;
    for (int& s : signals)
        s = 0;
    AIBehaviorBase::Deactivate();
}

// ---- JumpAway ----

bool AIBehaviorJumpAway::Validate() { return !jumpRequested || OwnerIsJumping(owner); }

// Asks for the jump once, on the first call; later calls only clear the brain's requested ability.
void AIBehaviorJumpAway::Think()
{
    if (jumpRequested) {
        ClearRequestedAbility(aiComp);
        return;
    }
    const float distance = RenAttribGetFloat(owner, kJumpAwayDistanceAttrib);
    Vec4 spot;
    if (aiComp->FindJumpAwayPosition(distance, spot))
        aiComp->StartJumpTo(spot, 1, 1);
    // Set even when no spot was found: Validate then sees an owner that is not jumping and ends
    // the behaviour, instead of searching again on every Think.
    jumpRequested = true;
}

// ---- JumpCloser ----

AIBehaviorJumpCloser::Blockers& AIBehaviorJumpCloser::SharedBlockers()
{
    static Blockers* blockers = new Blockers;   // kept for the whole run
    return *blockers;
}

// Does more than check: in state 0 it decides whether this owner may jump, records its place as a
// blocker and moves to state 1. Think does nothing before that, so a Validate must come first.
// State 2 lasts as long as the jump.
bool AIBehaviorJumpCloser::Validate()
{
    if (state == 1)
        return true;
    if (state == 2)
        return OwnerIsJumping(owner);
    if (state != 0)
        return false;
    Blockers& blockers = SharedBlockers();
    const float now = Now();
    for (size_t i = 0; i < blockers.size();) {
        if (blockers[i].expiry < now) {
            // The last entry fills the gap, as order does not matter here. The index stays put so
            // that the moved entry is checked too.
            blockers[i] = blockers.back();
            blockers.pop_back();
        } else {
            ++i;
        }
    }
    const Vec4 at = OwnerPosition(owner);
    const AIAbilityView view(aiComp->currentAbility);
    if (!blockers.empty()) {
        int around = 0;
        for (const JumpBlocker& b : blockers)
            if (b.radius * b.radius > DistanceSq3(at, b.position))
                ++around;
        // With a limit of 1, one live blocker reaching this spot still allows the jump and two
        // refuse it. A refusal leaves the state at 0 and records nothing.
        if (around > 0 && around > view.Int(kJumpCloserBlockerLimitAttrib))
            return false;
    }
    if (int(blockers.size()) > kJumpCloserMaxBlockers) {
        size_t earliest = 0;
        for (size_t i = 1; i < blockers.size(); ++i)
            if (blockers[i].expiry < blockers[earliest].expiry)
                earliest = i;
        // A crowded list gives up the blocker closest to expiring, which had the least time left
        // to hold others back.
        blockers.erase(blockers.begin() + std::ptrdiff_t(earliest));
    }
    JumpBlocker added;
    added.position = at;
    added.radius = view.Float(kJumpCloserBlockerRadiusAttrib);
    added.expiry = now + view.Float(kJumpCloserBlockerSecondsAttrib);
    blockers.push_back(added);
    state = 1;
    return true;
}

void AIBehaviorJumpCloser::Think()
{
    if (state == 2) {
        ClearRequestedAbility(aiComp);
        return;
    }
    if (state != 1)
        return;
    float distance = 0.0f;
    {
        const AIAbilityView view(aiComp->currentAbility);
        // Varies the distance around the base: a base of 8, a spread of 2 and a draw of -0.5 give
        // 7.
        distance = view.Float(kJumpCloserBaseAttrib) +
                   view.Float(kJumpCloserSpreadAttrib) * VintraMath::RandomFloatSigned();
    }
    Vec4 spot;
    if (aiComp->FindJumpCloserPosition(distance, spot)) {
        // The walking path is dropped only once a landing spot is known, and before the jump
        // begins.
        if (MobilityComp* mobility = FindMobilityComp(owner))
            mobility->ResetPath(false);
        aiComp->StartJumpTo(spot, 1, 0);
    }
    // Reached with or without a landing spot, so a failed search ends the behaviour at the next
    // Validate.
    state = 2;
}

} // namespace Morvek
