/*
 * Steers a mover by keeping its path pointed at a goal, or by writing a facing direction to
 * output. Steer replans when the behaviour's timer has run out, advances the path and passes the
 * current point to AvoidOthers; GetSteeringOffset and GetMaxSpeed then turn the path and the
 * avoidance mode into a direction and a speed limit. The steering path, the last search result and
 * the request live in the MobilityComp, so behaviours on one mover share them and one that plans
 * overwrites what another left. Reset clears the timer, so the next Steer can plan without
 * waiting.
 */
#include "game/locomotion/SteeringBehaviors.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/LocalAvoidance.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kPassDistance = 0.5f;          // every behaviour updates its path with it
constexpr float kPathHeight = 1.8f;
// The times below go to RestartTimer, in seconds. A retry time replaces the normal wait after a
// failed search: following a path then waits longer, 1.0 instead of 0.5, while wandering tries
// again sooner.
constexpr float kFollowRepathTime = 0.5f;
constexpr float kFollowRetryTime = 1.0f;
constexpr int kIdleFramesBeforeStuck = 5;
constexpr float kNearGoalRejectSq = 4.0f;      // a kind-3 path ending within 2.0 of its start counts as not found
constexpr float kShortPathSq = 0.64f;          // an evade or orbit path ending within 0.8 is no path
constexpr float kEvadeWalkDistance = 4.0f;
constexpr float kOrbitRepathTime = 0.4f;
constexpr float kOrbitReach = 10.0f;
constexpr float kWanderTetherRepathTime = 5.0f;
constexpr float kWanderTetherRetryTime = 2.5f;
constexpr float kWanderRetryTime = 0.5f;
constexpr float kWanderFreeRadius = 15.0f;     // without a centre: targets on this circle about the mover
constexpr float kLadderTurnCosine = 0.9396926f; // cos 20°

// The attributes are read from the owner at each replan, so a changed value counts from the next
// plan on.
const uint32_t kEvadeRepathTimeAttrib = NameCrc("ai_evade_repath_time");
const uint32_t kWanderMinUpdateAttrib = NameCrc("ai_wander_min_update");
const uint32_t kWanderMaxUpdateAttrib = NameCrc("ai_wander_max_update");
const uint32_t kEvadeFailedEvent = NameCrc("EvadeFailed");

// Zero stands for no Ren and is turned away before the lookup. Evade and orbit ask whether their
// target is in the world; the other behaviours only ask for a record.
bool RenAlive(RenID ren) { return ren != 0 && RenGetRecord(ren) != nullptr; }
bool RenAliveInWorld(RenID ren) { return ren != 0 && RenIsInWorld(ren); }

Vec4 CursorPosition(const SteeringCursor& cursor)
{
    return Vec4(cursor.position.x, cursor.position.y, cursor.position.z, 0.0f);
}

// Leaves the result as one that no search has answered yet: finished is false as well as found.
// Orbit's speed limit depends on the difference, since it stops the mover only for a finished
// search without a path.
void ClearPathResult(PathResult& result)
{
    result.finished = result.found = false;
    result.points.clear();
}

// One search of the shared path finder; with none, nothing is found.
void FindPath(PathResult& result, const PathRequest& request)
{
    if (gpPathFinder != nullptr) {
        gpPathFinder->FindPath(result, request);
        return;
    }
    // Without a path finder the result must still read as an answered search, finished but not
    // found, so that callers take their ordinary failure branch.
    ClearPathResult(result);
    result.finished = true;
}

} // namespace

// Unit direction in the ground plane, height ignored: from (1, 5, 1) to (4, 0, 5) the differences
// are 3 and 4, the length 5, and out becomes (0.6, 0, 0.8). When the points share x and z it
// returns false and leaves out untouched, which the facing behaviours use to keep their last
// direction.
bool HorizontalDirection(const Vec4& from, const Vec4& to, Vec4& out)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float lengthSq = dx * dx + dz * dz;
    // Written as a negated comparison so that a NaN length is refused too, along with zero, before
    // the division.
    if (!(lengthSq > 0.0f))
        return false;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    out = Vec4(dx * inverse, 0.0f, dz * inverse, 0.0f);
    return true;
}

// ---------------------------------------------------------------------------
// The base.

SteeringBehaviorBase::SteeringBehaviorBase(RenID ownerRen, MobilityComp* owner, const char* displayName)
    : name(displayName), mobility(owner), owner(ownerRen)
{
    timer.Start(0.0f, gEngineGameTime);
}

SteeringBehaviorBase::~SteeringBehaviorBase() = default;

bool SteeringBehaviorBase::TimerExpired() const { return timer.IsDone(gEngineGameTime); }
void SteeringBehaviorBase::RestartTimer(float seconds) { timer.Start(seconds, gEngineGameTime); }

// Overrides that also clear state of their own call this first. It does not touch the shared
// steering path, so a behaviour that needs that path emptied has to do it itself.
void SteeringBehaviorBase::Reset(const MobilityRequest&, SteeringCursor&, bool)
{
    RestartTimer(0.0f);
    output = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void SteeringBehaviorBase::DebugDraw(const Vec4& position, const Vec4& colour)
{
    mobility->steeringPath.DebugDraw(colour);
    const float at[4] = {position.x, position.y, position.z, 1.0f};
    DrawWorldText("SteeringBehavior", name, at, 0);
    const char* mode = mobility->avoidMode == kAvoidSidestep  ? "avoiding"
                       : mobility->avoidMode == kAvoidBlocked ? "avoid wait"
                                                              : "avoid none";
    const float above[4] = {position.x, position.y + 0.2f, position.z, 1.0f};
    DrawWorldText("SteeringBehavior", mode, above, 0);
}

// The limit follows the avoidance mode: with a requested speed of 3, sidestepping allows 1.5 and
// being blocked allows 0. Overrides multiply this value or replace it with 0 when there is no path
// to walk.
float SteeringBehaviorBase::GetMaxSpeed()
{
    const float speed = mobility->request.params.speed;
    switch (mobility->avoidMode) {
    case kAvoidSidestep: return speed * 0.5f;
    case kAvoidBlocked: return 0.0f;
    default: return speed;
    }
}

MobilityRequest& SteeringBehaviorBase::GetRequest() const { return mobility->request; }

// Vector from the owner to the point it should head for. An avoidance target wins over the path
// while avoidance is active; with neither, the zero vector means there is nowhere to go.
Vec4 SteeringBehaviorBase::GetSteeringOffset() const
{
    const Vec4 at = RenGetPositionOrOrigin(owner);
    if (mobility->avoidMode != kAvoidNone)
        return Sub3(mobility->avoidTarget, at);
    if (!mobility->steeringPath.IsEmpty())
        return Sub3(mobility->steeringPath.currentPoint, at);
    return Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Follow path (and move to cover).

SteeringBehaviorFollowPath::SteeringBehaviorFollowPath(RenID o, MobilityComp* m, const char* n)
    : SteeringBehaviorBase(o, m, n)
{
    // The result belongs to the mover and may still hold points from another behaviour's search.
    ClearPathResult(m->followPath);
}

void SteeringBehaviorFollowPath::Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving)
{
    SteeringBehaviorBase::Reset(request, cursor, wasMoving);
    mobility->ResetDestinationIndex();
    ClearPathResult(mobility->followPath);
    idleFrames = 0;
    metWithinTolerance = false;
}

void SteeringBehaviorFollowPath::SetPosition(const Vec4& p)
{
    goalPosition = Vec4(p.x, p.y, p.z, 0.0f);
    hasGoal = true;
    metWithinTolerance = false;
}

// Returns false only when a search found nothing; Steer then waits the longer retry time. A goal
// tolerance above epsilon switches the request from reaching the point to getting near it, and
// also turns on the early exit and the rejection of short paths below.
bool SteeringBehaviorFollowPath::Repath(SteeringCursor& cursor)
{
    const int32_t mask = mobility->GetPathFlags();
    SteeringPath& path = mobility->steeringPath;
    const bool near = goalTolerance > kSteeringEpsilon;
    // A mover already within the tolerance of its goal has nothing to walk.
    // The search would hand back a path ending beside it, which counts as
    // not found, and the mover would report itself stuck where it stands.
    if (near && VintraMath::Vec3DistSqr(goalPosition, cursor.position) <= goalTolerance * goalTolerance) {
        metWithinTolerance = true;
        mobility->ResetDestinationIndex();
        path.Reset();
        return true;
    }
    // A path that still serves this goal and these flags is kept and merely updated, which saves a
    // search on most half-second ticks of a steady goal.
    if (!path.CanReusePath(cursor, goalPosition, mask, 0.2f)) {
        mobility->ResetDestinationIndex();
        const PathRequest request(owner, near ? kPathNearPosition : kPathToPosition, CursorPosition(cursor),
                                  goalPosition, kNoNavCompHandle, kNoNavCompHandle, cursor.radius, kPathHeight,
                                  500.0f, near ? goalTolerance : 0.0f, mask);
        PathResult& result = mobility->followPath;
        FindPath(result, request);
        // The front point is the path's far end here. A near search that ends 1.5 from the mover
        // gives 2.25, below 4.0, and is turned into a failure; found and points are both cleared
        // so that the shared result does not contradict itself.
        if (near && (result.points.empty() ||
                     VintraMath::Vec3DistSqr(result.points.front().position, cursor.position) < kNearGoalRejectSq)) {
            result.found = false;
            result.points.clear();
        }
        if (!result.found) {
            mobility->EndStuckWait(goalPosition);
            return false;
        }
        path.SetPoints(result.points, goalPosition);
    }
    path.Update(cursor, kPassDistance);
    return true;
}

// Plans on the timer but advances the path on each call. A failed plan returns before the path is
// touched, and so does a goal met within tolerance, whose path Repath has just emptied.
void SteeringBehaviorFollowPath::Steer(SteeringCursor& cursor, float)
{
    if (TimerExpired()) {
        RestartTimer(kFollowRepathTime);
        if (!Repath(cursor)) {
            RestartTimer(kFollowRetryTime);
            return;
        }
    }
    if (metWithinTolerance)
        return;
    SteeringPath& path = mobility->steeringPath;
    path.Update(cursor, kPassDistance);
    mobility->AvoidOthers(cursor, path.currentPoint, path.GetToComp());

    const auto* locomotion = static_cast<const ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(owner));
    // Only an unbroken run of idle calls counts as stuck: the fifth in a row ends the wait, and
    // one call with movement sets the count back to zero. A mover without this locomotion object
    // is never counted as idle.
    if (locomotion != nullptr && locomotion->IsIdle()) {
        if (++idleFrames >= kIdleFramesBeforeStuck)
            mobility->EndStuckWait(goalPosition);
    } else {
        idleFrames = 0;
    }
}

bool SteeringBehaviorFollowPath::HasWork()
{
    // Without a goal the request keeps going; a goal anywhere, the origin
    // included, is reached within the arrive radius (heights counting a tenth).
    if (!hasGoal)
        return true;
    if (metWithinTolerance)
        return false;
    const Vec4 at = RenGetPositionOrOrigin(owner);
    // Scaling the height keeps a goal on slightly different ground reachable: 5 units of height
    // count as 0.5, which an arrive radius of 1 still accepts when x and z match.
    const float dx = goalPosition.x - at.x, dy = 0.1f * (goalPosition.y - at.y), dz = goalPosition.z - at.z;
    const float arrive = mobility->request.params.arriveRadius;
    return dx * dx + dy * dy + dz * dz > arrive * arrive;
}

// Slows the mover as it strays from its path. Deviations are squared, and up to 0.05 costs
// nothing. With a base limit of 4, a corner deviation of 0.25 gives 0.8 and a leg deviation of
// 0.55 gives 0.5, so the result is 1.6. The lower clamps keep a badly strayed mover creeping back
// instead of stopping.
float SteeringBehaviorFollowPath::GetMaxSpeed()
{
    const SteeringPath& path = mobility->steeringPath;
    if (path.finished)
        return 0.0f;
    return SteeringBehaviorBase::GetMaxSpeed() * std::clamp(1.05f - path.cornerDeviationSq, 0.2f, 1.0f) *
           std::clamp(1.05f - path.legDeviationSq, 0.1f, 1.0f);
}

// The steering path is the mover's, shared by every path-following slot:
// the mover moves it once (MobilityComp::TranslateSteering).
void SteeringBehaviorFollowPath::Translate(const Vec4& d) { goalPosition = AddScaled3(goalPosition, d, 1.0f); }

SteeringBehaviorMoveToCover::SteeringBehaviorMoveToCover(RenID o, MobilityComp* m)
    : SteeringBehaviorFollowPath(o, m, "Move To Cover")
{
}

void SteeringBehaviorMoveToCover::OnStop()
{
    if (mobility->aiComp != nullptr)
        mobility->aiComp->NotifyCoverMoveEnded(true);
}

// ---------------------------------------------------------------------------
// Chase, arrive, move to position, flee position.

SteeringBehaviorChase::SteeringBehaviorChase(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Chase") {}

// Heads straight for the target without a path search. Steer does not restart the timer, so once
// that has run out the goal is moved to the target's present position on each call.
void SteeringBehaviorChase::Steer(SteeringCursor& cursor, float)
{
    if (!TimerExpired())
        return;
    if (!RenAlive(target)) {
        mobility->steeringPath.Reset();
        return;
    }
    const Vec4 at = RenGetPositionOrOrigin(target);
    mobility->ResetDestinationIndex();
    mobility->steeringPath.SetGoal(at);
    mobility->AvoidOthers(cursor, at, nullptr);
}

// A vanished target ends the work just as arrival does; without that test the distance would be
// measured to a position that is no longer the target's.
bool SteeringBehaviorChase::HasWork()
{
    if (!RenAlive(target))
        return false;
    const float arrive = mobility->request.params.arriveRadius;
    return VintraMath::Vec3DistSqr(RenGetPositionOrOrigin(owner), RenGetPositionOrOrigin(target)) > arrive * arrive;
}

SteeringBehaviorArrive::SteeringBehaviorArrive(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Arrive") {}

void SteeringBehaviorArrive::Steer(SteeringCursor& cursor, float)
{
    if (!TimerExpired())
        return;
    mobility->ResetDestinationIndex();
    if (!RenAlive(target)) {
        mobility->steeringPath.Reset();
        return;
    }
    const Vec4 at = RenGetPositionOrOrigin(target);
    mobility->steeringPath.SetGoal(at);
    mobility->AvoidOthers(cursor, at, nullptr);
}

SteeringBehaviorMoveToPosition::SteeringBehaviorMoveToPosition(RenID o, MobilityComp* m)
    : SteeringBehaviorBase(o, m, "Move To Position")
{
}

void SteeringBehaviorMoveToPosition::Steer(SteeringCursor& cursor, float)
{
    if (!TimerExpired())
        return;
    mobility->ResetDestinationIndex();
    mobility->steeringPath.SetGoal(position);
    mobility->AvoidOthers(cursor, position, nullptr);
}

bool SteeringBehaviorMoveToPosition::HasWork()
{
    const float arrive = mobility->request.params.arriveRadius;
    return VintraMath::Vec3DistSqr(RenGetPositionOrOrigin(owner), position) > arrive * arrive;
}

// Slows down with the square of the distance. With a slow-down distance of 4, a mover 2 away has a
// ratio of 4 / 16 = 0.25, so a speed of 6 drops to 1.5, or to minSpeed if that is higher. A
// distance of zero or less turns the slow-down off and also guards the division.
float SteeringBehaviorMoveToPosition::GetMaxSpeed()
{
    const MobilityRequestParams& params = mobility->request.params;
    if (!(params.slowDownDistance > 0.0f))
        return SteeringBehaviorBase::GetMaxSpeed();
    const float slowDownSq = params.slowDownDistance * params.slowDownDistance;
    const float ratio = VintraMath::Vec3DistSqr(RenGetPositionOrOrigin(owner), position) / slowDownSq;
    return std::max(params.minSpeed, params.speed * std::min(ratio, 1.0f));
}

SteeringBehaviorFleePosition::SteeringBehaviorFleePosition(RenID o, MobilityComp* m)
    : SteeringBehaviorBase(o, m, "Flee Position")
{
}

void SteeringBehaviorFleePosition::Steer(SteeringCursor& cursor, float)
{
    if (!TimerExpired())
        return;
    mobility->ResetDestinationIndex();
    const Vec4 c = CursorPosition(cursor);
    // The goal is the mover's position mirrored away from the feared point: at x = 3, fleeing x =
    // 1, it lies at x = 5. It moves on with the mover, so the goal is not reached while this keeps
    // running. Exactly on the feared point the goal is the mover's own position.
    mobility->steeringPath.SetGoal(AddScaled3(c, Sub3(c, position), 1.0f));
}

// ---------------------------------------------------------------------------
// Evade.

SteeringBehaviorEvade::SteeringBehaviorEvade(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Evade")
{
    ClearPathResult(m->followPath);
}

void SteeringBehaviorEvade::Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving)
{
    SteeringBehaviorBase::Reset(request, cursor, wasMoving);
    active = true;
    ClearPathResult(mobility->followPath);
}

// Naming the same threat again must not refresh threatPosition: NeedsRepath compares the threat's
// movement with the position the last plan was made against.
void SteeringBehaviorEvade::SetTarget(RenID threat)
{
    if (threat == threatRen)
        return;
    threatRen = threat;
    threatPosition = RenGetPositionOrOrigin(threat);
}

// Once the timer has run out, a new plan is needed when the mover is within 1.5 of the path's end,
// or when the threat has left the line from the mover to where it stood at the last plan.
bool SteeringBehaviorEvade::NeedsRepath() const
{
    if (!TimerExpired())
        return false;
    const Vec4 at = RenGetPositionOrOrigin(owner);
    if (VintraMath::Vec3DistSqr(at, mobility->steeringPath.GetFinalPoint()) < 2.25f)
        return true;
    const Vec4 a = Sub3(threatPosition, at);
    const Vec4 b = Sub3(RenGetPositionOrOrigin(threatRen), at);
    const float lengthSq = Dot3(a, a);
    if (!(lengthSq > 0.0f))
        return true;   // fled from where it stands: no line to keep to
    // t places the threat's present position along that line. With the mover at the origin, the
    // old position at (4, 0, 0) and the threat now at (3, 0, 0.5), t is 12 / 16 = 0.75 and the
    // nearest line point is (3, 0, 0). The squared offset of 0.25 keeps the path; a sideways
    // offset of 1.0 would replace it. A negative t means the threat is now on the other side of
    // the mover.
    const float t = Dot3(a, b) / lengthSq;
    if (t < 0.0f)
        return true;
    const Vec4 onLine = AddScaled3(at, a, t);
    const Vec4 threat = RenGetPositionOrOrigin(threatRen);
    const float dx = threat.x - onLine.x, dz = threat.z - onLine.z;
    return dx * dx + dz * dz >= 1.0f;
}

// The old path is dropped before anything can fail, so every early return leaves the mover without
// a path instead of on one planned against an outdated threat.
void SteeringBehaviorEvade::Repath(SteeringCursor& cursor)
{
    mobility->steeringPath.Reset();
    mobility->ResetDestinationIndex();
    if (!RenAliveInWorld(threatRen)) {
        active = false;
        return;
    }
    RestartTimer(RenAttribGetFloat(owner, kEvadeRepathTimeAttrib));
    const int32_t mask = mobility->GetPathFlags();
    threatPosition = RenGetPositionOrOrigin(threatRen);
    // A mover that cannot fly flees on its own level, so the threat is moved to the mover's height
    // before the search. NeedsRepath later measures against this adjusted position, and its last
    // test therefore looks at x and z only.
    if ((mask & kFly) == 0)
        threatPosition.y = cursor.position.y;
    const PathRequest request(owner, kPathAwayFromPosition, CursorPosition(cursor), threatPosition, kNoNavCompHandle,
                              kNoNavCompHandle, cursor.radius, kPathHeight, kEvadeWalkDistance, 0.0f, mask | kJump);
    PathResult& result = mobility->followPath;
    FindPath(result, request);
    if (!result.found)
        mobility->EndStuckWait(CursorPosition(cursor));
    if (result.points.empty())
        return;
    if (VintraMath::Vec3DistSqr(result.points.front().position, cursor.position) < kShortPathSq) {
        // A path ending within 0.8 brings no distance from the threat, so the owner's brain is
        // told that evading failed and the points are removed.
        if (gpAIManager != nullptr)
            gpAIManager->HandleBrainEvent(owner, kEvadeFailedEvent);
        result.points.clear();
        return;
    }
    mobility->steeringPath.SetPoints(result.points, threatPosition);
}

void SteeringBehaviorEvade::Steer(SteeringCursor& cursor, float)
{
    if (!RenAliveInWorld(threatRen)) {
        active = false;
        return;
    }
    if (NeedsRepath())
        Repath(cursor);
    SteeringPath& path = mobility->steeringPath;
    path.Update(cursor, kPassDistance);
    mobility->AvoidOthers(cursor, path.currentPoint, path.GetToComp());
}

float SteeringBehaviorEvade::GetMaxSpeed()
{
    return mobility->steeringPath.finished ? 0.0f : SteeringBehaviorBase::GetMaxSpeed();
}

// ---------------------------------------------------------------------------
// Orbit.

SteeringBehaviorOrbitRen::SteeringBehaviorOrbitRen(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Orbit Ren")
{
}

void SteeringBehaviorOrbitRen::Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving)
{
    SteeringBehaviorBase::Reset(request, cursor, wasMoving);
    active = true;
}

// Direction at right angles to the line to the target, in the ground plane. It is not normalised:
// a target 2 away along x gives (0, 0, 2), or (0, 0, -2) in reverse, and Repath scales that by 10
// to place its point 20 to the side.
Vec4 SteeringBehaviorOrbitRen::Tangent(const Vec4& c) const
{
    const Vec4 d = Sub3(RenGetPositionOrOrigin(target), c);
    const Vec4 w(-d.z, 0.0f, d.x, 0.0f);
    return reverse ? Vec4(-w.x, 0.0f, -w.z, 0.0f) : w;
}

void SteeringBehaviorOrbitRen::Repath(SteeringCursor& cursor)
{
    mobility->steeringPath.Reset();
    mobility->ResetDestinationIndex();
    if (!RenAliveInWorld(target)) {
        active = false;
        return;
    }
    // The short interval makes the circle: each plan runs along a straight tangent, and replanning
    // every 0.4 seconds bends the way round the target.
    RestartTimer(kOrbitRepathTime);
    const Vec4 c = CursorPosition(cursor);
    const Vec4 toward = AddScaled3(c, Tangent(c), kOrbitReach);
    const PathRequest request(owner, kPathTowardPosition, c, toward, kNoNavCompHandle, kNoNavCompHandle, cursor.radius,
                              kPathHeight, kOrbitReach, 0.0f, mobility->GetPathFlags());
    PathResult& result = mobility->followPath;
    FindPath(result, request);
    if (!result.found)
        mobility->EndStuckWait(toward);
    if (result.points.empty())
        return;
    if (VintraMath::Vec3DistSqr(result.points.front().position, c) < kShortPathSq) {
        result.points.clear();
        return;
    }
    mobility->steeringPath.SetPoints(result.points, toward);
}

void SteeringBehaviorOrbitRen::Steer(SteeringCursor& cursor, float)
{
    if (!RenAliveInWorld(target)) {
        active = false;
        return;
    }
    if (TimerExpired())
        Repath(cursor);
    // Repath leaves no points when the search fails or ends too close, and then there is nothing
    // to advance or avoid along until the timer allows another try.
    if (mobility->followPath.points.empty()) {
        mobility->ResetDestinationIndex();
        return;
    }
    SteeringPath& path = mobility->steeringPath;
    path.Update(cursor, kPassDistance);
    mobility->AvoidOthers(cursor, path.currentPoint, path.GetToComp());
}

float SteeringBehaviorOrbitRen::GetMaxSpeed()
{
    const PathResult& result = mobility->followPath;
    if (result.finished && (!result.found || result.points.empty()))
        return 0.0f;
    return SteeringBehaviorBase::GetMaxSpeed();
}

// ---------------------------------------------------------------------------
// Wander.

SteeringBehaviorWander::SteeringBehaviorWander(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Wander") {}

// Without a living centre the target lies on a circle of radius 15 about the mover. With one, it
// lies near the ring of wanderRadius about the centre, on the side where the mover already is, so
// the way does not cut across the middle.
Vec4 SteeringBehaviorWander::ChooseTarget(const Vec4& p) const
{
    if (!RenAlive(centreRen)) {
        const float a = VintraMath::kPi * VintraMath::RandomFloatSigned();
        return Vec4(p.x + kWanderFreeRadius * std::cos(a), p.y, p.z + kWanderFreeRadius * std::sin(a), 0.0f);
    }
    const Vec4 centre = RenGetPositionOrOrigin(centreRen);
    const Vec4 d = Sub3(p, centre);
    const float length = std::sqrt(Dot3(d, d));
    const float base = std::atan2(d.z, d.x);
    using VintraMath::kHalfPi;
    // The angle narrows with distance: a radiusRange of 3 at a length of 6 gives a spread of 0.5
    // radians to either side. The clamp holds it to a quarter turn, which is also used at the
    // centre itself, where the division has no meaning.
    const float spread = length > 0.0f ? std::clamp(radiusRange / length, -kHalfPi, kHalfPi) : kHalfPi;
    const float u1 = VintraMath::RandomFloatSigned();
    const float u2 = VintraMath::RandomFloatSigned();
    const float a = base + spread * u1;
    const float e = wanderRadius + radiusRange * u2;
    return Vec4(centre.x + e * std::cos(a), centre.y, centre.z + e * std::sin(a), 0.0f);
}

// A tethered mover outside the outer radius goes back first; otherwise a random target is chosen.
// False comes from a failed search back to the tether and makes Steer skip the rest of its step.
bool SteeringBehaviorWander::Replan(SteeringCursor& cursor)
{
    PathResult& result = mobility->followPath;
    ClearPathResult(result);
    mobility->steeringPath.Reset();
    mobility->ResetDestinationIndex();
    const Vec4 p = CursorPosition(cursor);
    const int32_t mask = mobility->GetPathFlags() | kJump;

    const AIComp* ai = mobility->aiComp;
    if (ai != nullptr && RenAlive(ai->tether.ren)) {
        const Vec4 tether = RenGetPositionOrOrigin(ai->tether.ren);
        const float distanceSq = VintraMath::Vec3DistSqr(tether, p);
        // Leaving is tested against the outer radius but the return aims within the inner one, so
        // a mover that has just come back is not sent back again at its first step outward.
        if (distanceSq > ai->tether.outerRadius * ai->tether.outerRadius) {
            const PathRequest request(owner, kPathNearPosition, p, tether, kNoNavCompHandle, kNoNavCompHandle,
                                      cursor.radius, kPathHeight, 2.0f * std::sqrt(distanceSq), ai->tether.innerRadius,
                                      mask);
            RestartTimer(kWanderTetherRepathTime);
            FindPath(result, request);
            if (!result.found) {
                RestartTimer(kWanderTetherRetryTime);
                mobility->EndStuckWait(tether);
                return false;
            }
            mobility->steeringPath.SetPoints(result.points, tether);
            return true;
        }
    }

    const Vec4 target = ChooseTarget(p);
    const float least = RenAttribGetFloat(owner, kWanderMinUpdateAttrib);
    const float most = RenAttribGetFloat(owner, kWanderMaxUpdateAttrib);
    // A random wait between the two attributes keeps wanderers out of step: with 2 and 6 and a
    // random value of 0.25 the next plan is due in 3 seconds.
    RestartTimer(least + VintraMath::RandomFloat() * (most - least));
    const PathRequest request(owner, kPathTowardPosition, p, target, kNoNavCompHandle, kNoNavCompHandle, cursor.radius,
                              kPathHeight, std::sqrt(VintraMath::Vec3DistSqr(target, p)), 0.0f, mask);
    FindPath(result, request);
    if (!result.found) {
        RestartTimer(kWanderRetryTime);
        mobility->EndStuckWait(target);
    }
    mobility->steeringPath.SetPoints(result.points, target);
    return true;
}

void SteeringBehaviorWander::Steer(SteeringCursor& cursor, float)
{
    // A finished path triggers a new plan even when the timer is still running, so the mover does
    // not stand at its target for the rest of the wait.
    if ((TimerExpired() || mobility->steeringPath.finished) && !Replan(cursor))
        return;
    SteeringPath& path = mobility->steeringPath;
    path.Update(cursor, kPassDistance);
    mobility->AvoidOthers(cursor, path.currentPoint, path.GetToComp());
}

// ---------------------------------------------------------------------------
// Facing.

SteeringBehaviorFaceRen::SteeringBehaviorFaceRen(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Face Ren") {}

void SteeringBehaviorFaceRen::Steer(SteeringCursor&, float)
{
    if (!TimerExpired())
        return;
    // A missing Ren clears the direction, unlike the case of a missing direction below, where the
    // old one is kept.
    if (!RenAlive(target) || !RenAlive(owner)) {
        output = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Straight above, below or at the owner there is no direction: the last one stays.
    HorizontalDirection(RenGetPositionOrOrigin(owner), RenGetPositionOrOrigin(target), output);
}

SteeringBehaviorFacePosition::SteeringBehaviorFacePosition(RenID o, MobilityComp* m)
    : SteeringBehaviorBase(o, m, "Face Position")
{
}

void SteeringBehaviorFacePosition::Steer(SteeringCursor&, float)
{
    if (!TimerExpired())
        return;
    if (!RenAlive(owner)) {
        output = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    HorizontalDirection(RenGetPositionOrOrigin(owner), position, output);
}

SteeringBehaviorFaceDirectionOfTravel::SteeringBehaviorFaceDirectionOfTravel(RenID o, MobilityComp* m)
    : SteeringBehaviorBase(o, m, "Face DOT")
{
}

// Faces along the cursor's forward vector and decides whether the body must turn before it may
// walk; GetMaxSpeed holds the mover at 0 while turnInPlace is set. The flag is cleared first so
// that a return for slight movement does not leave the mover stopped.
void SteeringBehaviorFaceDirectionOfTravel::Steer(SteeringCursor& cursor, float)
{
    if (!TimerExpired())
        return;
    turnInPlace = false;
    output = Vec4(cursor.forward.x, 0.0f, cursor.forward.z, 0.0f);
    // Compares squares: a horizontal length of 0.3 or less is too weak to take a heading from, so
    // no turn is demanded.
    if (!(Dot3(output, output) > 0.09f))
        return;
    output = Normalised(output);
    // Row 2 of the matrix serves as the body's forward axis; a mover without a location is taken
    // to face along +z.
    Vec4 heading(0.0f, 0.0f, 1.0f, 0.0f);
    if (const LocationComp* location = RenGetMatrix(owner))
        heading = Normalised(Vec4(location->matrix.m[2][0], 0.0f, location->matrix.m[2][2], 0.0f));
    facingCosine = Dot3(output, heading);
    // Beyond the limit, not at it: the default limit of half a turn never
    // stops the mover, even for a body facing exactly away from its way.
    turnInPlace = facingCosine < std::cos(mobility->request.params.facingAngleLimit);
    // On a ladder the limit is tighter: a way 30 degrees off the heading has a cosine of about
    // 0.866, below 0.9397, so the mover turns first even where the request's own limit would let
    // it walk.
    if (!turnInPlace && mobility->terrain.IsOnLadder())
        turnInPlace = facingCosine <= kLadderTurnCosine;
}

float SteeringBehaviorFaceDirectionOfTravel::GetMaxSpeed()
{
    return turnInPlace ? 0.0f : SteeringBehaviorBase::GetMaxSpeed();
}

SteeringBehaviorFaceDirection::SteeringBehaviorFaceDirection(RenID o, MobilityComp* m)
    : SteeringBehaviorBase(o, m, "Face Direction")
{
}

// Does not call the base, which would zero output; the direction already held there survives a
// reset.
void SteeringBehaviorFaceDirection::Reset(const MobilityRequest&, SteeringCursor&, bool) { RestartTimer(0.0f); }

} // namespace Morvek
