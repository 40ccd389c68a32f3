/*
 * Walks a mover along points stored goal first, so that passing a point is a pop from the back.
 * SetGoal or SetPoints begins a leg; Update then measures how far the cursor strays from it,
 * decides whether the next point is passed and moves currentPoint, the point to steer at.
 * CanReusePath answers from the leg deviation and radius that the last Update stored. Jump and
 * flight nodes met on the way are handed to the owner's AI component.
 */
#include "game/locomotion/SteeringPath.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/SteeringCursor.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kPassPlaneOffset = 0.1f;    // the plane stands this far before the point
constexpr float kPassRadiusSq = 0.04f;      // within 0.2 (heights counting a tenth) passes too
constexpr float kCornerReach = 2.5f;
constexpr float kFlightRise = 0.2f;         // a point this far above its node's floor is reached by flying
constexpr size_t kReuseCheckedPoints = 10;

Vec4 RenPositionOr(RenID ren, const Vec4& fallback)
{
    const Vec4* p = RenGetPosition(ren);
    return p ? Vec4(p->x, p->y, p->z, 0.0f) : fallback;
}

float HorizontalDistanceSq(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Squared horizontal distance from p to the segment a → b (clamped to its ends).
float HorizontalSegmentDistanceSq(const Vec4& p, const Vec4& a, const Vec4& b)
{
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float lengthSq = abx * abx + abz * abz;
    // A leg of no length has no direction to project on, so the distance is then taken to its
    // start.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + abx * t), dz = p.z - (a.z + abz * t);
    return dx * dx + dz * dz;
}

AIComp* AICompOf(RenID ren) { return gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

} // namespace

SteeringPath::SteeringPath(RenID owner) : ownerRen(owner) { Reset(); }

void SteeringPath::Reset()
{
    legDeviationSq = cornerDeviationSq = 0.0f;
    points.clear();
    finished = true;
    passPlane = VintraMath::Plane();
    currentPoint = fromPoint = RenPositionOr(ownerRen, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    goal = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void SteeringPath::SetGoal(const Vec4& point)
{
    points.clear();
    PathPoint p;
    p.position = Vec4(point.x, point.y, point.z, 0.0f);
    points.push_back(p);
    fromPoint = RenPositionOr(ownerRen, fromPoint);
    goal = currentPoint = p.position;
    finished = false;
    // The plane is built from points.back(), so the point must be stored first.
    UpdatePassPlane(fromPoint);
}

void SteeringPath::SetPoints(const jov::vectorAligned<PathPoint>& path, const Vec4& pathGoal)
{
    goal = Vec4(pathGoal.x, pathGoal.y, pathGoal.z, 0.0f);
    fromPoint = RenPositionOr(ownerRen, fromPoint);
    // A caller may pass this path's own points to keep them under a new goal; copying is then
    // skipped.
    if (&path != &points)
        points = path;
    finished = false;
    // With no points the plane and currentPoint keep their old values, and the next Update resets
    // the path to finished.
    if (points.empty())
        return;
    currentPoint = points.back().position;
    UpdatePassPlane(fromPoint);
    if (IsFlightNode(points.size() - 1))
        StartFlying(ownerRen);
}

float SteeringPath::PassPlaneDistance(const Vec4& p) const
{
    return passPlane.a * p.x + passPlane.b * p.y + passPlane.c * p.z + passPlane.d;
}

void SteeringPath::UpdatePassPlane(const Vec4& from)
{
    if (points.empty())
        return;
    const Vec4& n = points.back().position;
    Vec4 d = Sub3(from, n);
    // The normal points back at the mover. From (5, 0, 0) to a point at the origin it is (1, 0, 0)
    // and the plane stands at x = 0.1, so the mover begins at distance 4.9 and passes below zero.
    // A mover exactly on the point gets an arbitrary normal, since a zero vector has no direction.
    d = Dot3(d, d) > 0.0f ? Normalised(d) : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    passPlane = VintraMath::Plane(d, AddScaled3(n, d, kPassPlaneOffset));
}

float SteeringPath::CornerDeviation(float reach, const Vec4& c) const
{
    if (points.size() < 2)
        return 0.0f;
    const Vec4& n = points[points.size() - 1].position;
    const Vec4& after = points[points.size() - 2].position;
    const float toNext = std::sqrt(HorizontalDistanceSq(c, n));
    if (toNext > reach)
        return 0.0f;
    // The part of the reach left beyond the next point is laid along the leg after it. At 1 unit
    // from a flat right-angle corner the probe lies 1.5 along the new leg, giving 1.5 squared,
    // 2.25; a straight path gives 0.
    const Vec4 probe = AddScaled3(n, Normalised(Sub3(after, n)), reach - toNext);
    // Distance of the probe from the line through n and c: projected in 3-D, measured over x and z.
    const Vec4 line = Sub3(c, n);
    const float lengthSq = Dot3(line, line);
    const float t = lengthSq > 0.0f ? Dot3(Sub3(probe, n), line) / lengthSq : 0.0f;
    return HorizontalDistanceSq(probe, AddScaled3(n, line, t));
}

void SteeringPath::Update(const SteeringCursor& cursor, float passDistance)
{
    radius = cursor.radius;
    const float pd = passDistance > 0.1f ? std::min(passDistance, 2.0f) : 0.1f;
    const Vec4 c(cursor.position.x, cursor.position.y, cursor.position.z, 0.0f);
    if (points.empty()) {
        Reset();
        return;
    }
    const Vec4 n = points.back().position;
    // Both deviations are measured before any point is popped, so they describe the leg just
    // walked.
    legDeviationSq = HorizontalSegmentDistanceSq(c, fromPoint, n);
    cornerDeviationSq = CornerDeviation(kCornerReach, c);
    currentPoint = n;

    const float s = PassPlaneDistance(c);
    const float ex = n.x - c.x, ey = kPassPlaneOffset * (n.y - c.y), ez = n.z - c.z;
    // Being in front of the plane is not enough to go on: a mover close to the point passes as
    // well. One that is 0.1 off in x and 1 unit too low gives 0.01 + 0.01 = 0.02, under 0.04, and
    // passes.
    if (s >= 0.0f && ex * ex + ey * ey + ez * ez >= kPassRadiusSq) {
        if (s >= pd || points.size() < 2)
            return;
        Vec4 a = Sub3(points[points.size() - 2].position, n);
        const float length = std::sqrt(Dot3(a, a));
        if (length > pd)
            a = Vec4(a.x * pd / length, a.y * pd / length, a.z * pd / length, 0.0f);
        // A turn sharper than a right angle is not rounded; a right angle is.
        if (Dot3(a, Sub3(n, c)) < 0.0f)
            return;
        // The slide grows from nothing at distance pd to the full offset at the plane. With pd =
        // 2, s = 1 and a next leg longer than 2, the mover heads for a spot 1 unit along that leg.
        currentPoint = AddScaled3(n, a, 1.0f - s / pd);
        return;
    }

    // Passed: the point goes, and a jump node after it goes with it.
    auto PassNext = [&] {
        // The new leg begins where the mover stands, not at the passed point, so a wide pass does
        // not count as deviation.
        fromPoint = c;
        points.pop_back();
        if (!points.empty())
            return false;
        currentPoint = c;
        finished = true;
        return true;
    };
    if (PassNext())
        return;
    const NavComp* mNode = points.back().node;
    // Read before a jump node can be popped, so it describes the node just reached and not the
    // landing point behind it.
    const bool flight = IsFlightNode(points.size() - 1);
    // The point after the jump node is the landing point. A jump node that ends the path has none,
    // so the path finishes without a jump.
    if (mNode != nullptr && (mNode->flags & kJump) != 0) {
        if (PassNext())
            return;
        if (AIComp* ai = AICompOf(ownerRen)) {
            if (cursor.mobility != nullptr)
                cursor.mobility->ResetDestinationIndex();
            ai->StartJumpTo(points.back().position, 1, 0);
            // Both ends of the leg are now the landing point, so leg deviation becomes the
            // horizontal distance to it.
            fromPoint = points.back().position;
        }
    }
    if (flight)
        StartFlying(ownerRen);
    currentPoint = points.back().position;
    UpdatePassPlane(c);
}

bool SteeringPath::CanReusePath(const SteeringCursor& cursor, const Vec4& newGoal, int32_t mask, float margin) const
{
    if (points.empty())
        return false;
    const Vec4 toGoal = Sub3(cursor.position, newGoal);
    // Far goals may move more before a new path is needed. With the goal 13 units away a move of 8
    // keeps the path; at 12 units or nearer a move above 1 drops it.
    const float drift = Dot3(toGoal, toGoal) > 144.0f ? 10.0f : 1.0f;
    const Vec4 moved = Sub3(goal, newGoal);
    if (Dot3(moved, moved) > drift * drift)
        return false;
    if (legDeviationSq > (margin + radius) * (margin + radius))
        return false;
    const size_t checked = std::min(points.size(), kReuseCheckedPoints);
    for (size_t i = 0; i < checked; ++i) {
        const PathPoint& p = points[points.size() - 1 - i];
        if (p.node == nullptr)
            continue;
        // The handle must resolve before the flags are read through the stored pointer, which
        // alone cannot tell whether the node still exists.
        if (gpNavManager == nullptr || gpNavManager->GetNavCompFromHandle(p.handle) == nullptr)
            return false;
        if ((p.node->flags & mask) != 0)
            return false;
    }
    return true;
}

bool SteeringPath::IsPlainPoint(size_t index) const
{
    if (index >= points.size())
        return true;
    const NavComp* node = points[index].node;
    return node == nullptr || (node->flags & kJump) == 0;
}

NavComp* SteeringPath::GetToComp() const { return points.empty() ? nullptr : points.back().node; }

Vec4 SteeringPath::GetFinalPoint() const { return points.empty() ? currentPoint : points.front().position; }

void SteeringPath::Translate(const Vec4& offset)
{
    for (PathPoint& p : points)
        p.position = AddScaled3(p.position, offset, 1.0f);
}

bool SteeringPath::IsFlightNode(size_t index) const
{
    if (index >= points.size() || points[index].node == nullptr)
        return false;
    const NavComp& node = *points[index].node;
    return (node.flags & kFly) != 0 || points[index].position.y > node.Floor() + kFlightRise;
}

void SteeringPath::DebugDraw(const Vec4& colour) const
{
    if (points.empty())
        return;
    VintraMath::Mat44 at;
    Vec4 from = currentPoint;
    // Runs from the next point back to the goal; testing before the decrement keeps the unsigned
    // index from wrapping.
    for (size_t i = points.size(); i-- > 0;) {
        const Vec4& p = points[i].position;
        DrawDebugLine("Steering Path", from, p, colour, colour);
        VintraMath::Mat44SetTranslation(at, Vec4(p.x, p.y, p.z, 1.0f));
        DrawDebugCircleTransformed("Steering Path", radius, colour, colour, true, &at);
        from = p;
    }
    VintraMath::Mat44SetTranslation(at, Vec4(currentPoint.x, currentPoint.y, currentPoint.z, 1.0f));
    DrawDebugCircleTransformed("Steering Path Target", 0.1f, colour, colour, true, &at);
}

void StartFlying(RenID ren)
{
    AIComp* ai = AICompOf(ren);
    // Paths may call this at one flight node after another; once the flag is set, later calls end
    // here and do not restart the chore.
    if (ai == nullptr || !ai->mayFly || ai->IsFlying())
        return;
    // Set before the action and chore checks, so an AI lacking either still flies, only without
    // the start chore, context and event flags.
    ai->SetIsFlying(true);
    ActionBase* action = GetActionDirectLocomotionAI(ren);
    ChoreManager* chores = AnimationManager::GetChoreManager(ren);
    if (action == nullptr || chores == nullptr)
        return;
    const uint32_t chore = NameCrc("CHORE_START_FLYING");
    if (const Animation::Block* block = chores->FindBlock(chore, NameCrc("StartFlying")))
        chores->PlayBlock(block, nullptr, false);
    else
        chores->PlayChore(chore, nullptr, false);
    static_cast<ActionDirectLocomotionBase*>(action)->ChangeLocomotionContext(NameCrc("Jetpack"));
    if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr)
        events->mobilityFlags |= kEventFlying | kEventFlightStarted;
}

} // namespace Morvek
