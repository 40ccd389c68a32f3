/*
 * Keeps a queue of straight lines and rounded corners for a character to follow and works out,
 * frame by frame, the point and heading to move to. AddDestination grows the queue at the back,
 * while AdvanceAlongPath, RestartFrontPoint and GetCurveSteer work on the front point.
 * AdvanceAlongPath stores progress and a reached flag there, and PopReachedPoint uses that flag to
 * drop the point, so the advance comes first and the pop after it. An empty queue is a normal
 * state, answered with kUnsetPoint or zero.
 */
#include "game/locomotion/LocomotionPathFinder.h"

#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kReachedDistance = 0.1f;
constexpr float kArrivalBlendDistance = 2.0f;
constexpr float kSteerRampFraction = 0.3f;
constexpr float kFullSteerTurn = 1.3089969f;   // 75 degrees

bool SamePosition(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// The signed turn in the XZ plane between the leg into the corner and the leg out of it; height
// plays no part.
float PlanarTurn(const Vec4& from, const Vec4& corner, const Vec4& to)
{
    return VintraMath::SignedAngle2D(corner.x - from.x, corner.z - from.z, to.x - corner.x, to.z - corner.z);
}

} // namespace

bool IsUnsetPoint(const Vec4& p)
{
    return p.x == kUnsetPoint.x && p.y == kUnsetPoint.y && p.z == kUnsetPoint.z && p.w == kUnsetPoint.w;
}

Vec4 LocomotionPathFinder::EvalLine(const Vec4& a, const Vec4& b, float t)
{
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vec4 LocomotionPathFinder::EvalCurve(const Vec4& p0, const Vec4& p1, const Vec4& p2, float t)
{
    // Quadratic Bezier weights, which sum to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so the
    // curve bends toward p1 without having to pass through it.
    const float a = (1.0f - t) * (1.0f - t), b = 2.0f * t * (1.0f - t), c = t * t;
    return Vec4{a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, a * p0.z + b * p1.z + c * p2.z,
                a * p0.w + b * p1.w + c * p2.w};
}

float LocomotionPathFinder::GetCurveLength(const Vec4& p0, const Vec4& p1, const Vec4& p2)
{
    float length = 0.0f;
    Vec4 previous = p0;
    // Adds up five straight chords, so the result is an approximation that comes out slightly
    // short on a bent curve.
    for (int i = 1; i <= 5; ++i) {
        const Vec4 next = EvalCurve(p0, p1, p2, float(i) * 0.2f);
        length += VintraMath::Vec3Dist(previous, next);
        previous = next;
    }
    return length;
}

float LocomotionPathFinder::GetLineHeading(const Vec4& a, const Vec4& b)
{
    return VintraMath::WrapAnglePi(VintraMath::HeadingFromXZ(b.x - a.x, b.z - a.z));
}

float LocomotionPathFinder::GetCurveHeading(const Vec4& p0, const Vec4& p1, const Vec4& p2, float t)
{
    // These weights are the derivative of the curve, so the heading follows the tangent: at t = 0
    // it points from p0 to p1, at t = 1 from p1 to p2.
    const float a = 2.0f * t - 2.0f, b = 2.0f - 4.0f * t, c = 2.0f * t;
    return VintraMath::WrapAnglePi(VintraMath::HeadingFromXZ(a * p0.x + b * p1.x + c * p2.x, a * p0.z + b * p1.z + c * p2.z));
}

Vec4 LocomotionPathFinder::OwnerPosition() const { return RenGetPositionOrOrigin(owner); }

// Extends the path to dest, rounding the corner where the old end was. pos becomes a start only
// when the queue is empty; otherwise the path goes on from the last corner.
void LocomotionPathFinder::AddDestination(const Vec4& pos, const Vec4& dest, float fraction, float heading)
{
    if (IsUnsetPoint(dest) || SamePosition(dest, pos))
        return;
    if (actionPoints.empty()) {
        auto line = std::make_unique<ActionPoint>();
        line->start = pos;
        line->corner = dest;
        line->length = VintraMath::Vec3Dist(pos, dest);
        line->arrivalHeading = heading;
        actionPoints.push_back(std::move(line));
        return;
    }
    // Both branches push a line last and removals happen at the front, so the back of the queue is
    // a line and its corner is the path's end.
    ActionPoint& last = *actionPoints.back();
    const Vec4 e = last.corner;
    // Besides dropping a repeated destination, this keeps a zero u out of the division below.
    if (SamePosition(dest, e))
        return;
    const float u = VintraMath::Vec3Dist(e, dest);
    const float b = last.length;
    // The shorter leg limits the cut. With a last line of 10, a new leg of 4 and a fraction of
    // 0.75, the cut is 1: the line shrinks to 9 and the curve ends a quarter of the way along the
    // new leg. A fraction of 1 leaves the corner sharp.
    const float cut = std::min(u, b) * (1.0f - fraction);
    // A last line of no length has no point before its corner to cut at.
    const Vec4 c0 = b > 0.0f ? EvalLine(last.start, last.corner, (b - cut) / b) : last.corner;
    const Vec4 c2 = EvalLine(e, dest, cut / u);
    last.corner = c0;
    last.length = VintraMath::Vec3Dist(last.start, c0);
    last.arrivalHeading = heading;

    auto curve = std::make_unique<ActionPoint>();
    curve->start = c0;
    curve->corner = e;
    curve->curveEnd = c2;
    curve->isCurve = 1;
    curve->turnAngle = PlanarTurn(c0, e, c2);
    curve->arrivalHeading = heading;
    curve->length = GetCurveLength(c0, e, c2);
    actionPoints.push_back(std::move(curve));

    auto line = std::make_unique<ActionPoint>();
    line->start = c2;
    line->corner = dest;
    line->arrivalHeading = heading;
    line->length = VintraMath::Vec3Dist(c2, dest);
    actionPoints.push_back(std::move(line));
}

// Moves progress on by one frame's travel and returns the point there, with its heading in the out
// parameter. A peek gives the same answer but puts progress back.
Vec4 LocomotionPathFinder::AdvanceAlongPath(float speed, float& heading, bool peek, bool flatten)
{
    heading = 0.0f;
    if (actionPoints.empty())
        return kUnsetPoint;
    ActionPoint& p = *actionPoints.front();
    const Vec4 pos = OwnerPosition();
    Vec4 p0 = p.start, p1 = p.corner, p2 = p.curveEnd;
    float len = p.length;
    // Puts the whole segment at the character's height, so distances become horizontal. The stored
    // length is left alone.
    if (flatten) {
        p0.y = p1.y = p2.y = pos.y;
        len = p.isCurve ? GetCurveLength(p0, p1, p2) : VintraMath::Vec3Dist(p0, p1);
    }
    // A line's progress is always measured from the character.
    if (!p.isCurve)
        p.progress = VintraMath::Vec3Dist(pos, p0);
    const float prev = p.progress;
    // Progress stops at the end of the segment: at 0.95 of a length of 1, with speed 3 and a frame
    // of 0.02 s, it becomes 1.0 and not 1.01.
    p.progress = std::min(std::max(prev + gEngineFrameTime * speed, 0.0f), len);
    float t = len != 0.0f ? p.progress / len : 0.0f;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;

    Vec4 point;
    if (p.isCurve) {
        point = EvalCurve(p0, p1, p2, t);
        heading = GetCurveHeading(p0, p1, p2, t);
    } else {
        point = EvalLine(p0, p1, t);
        heading = GetLineHeading(p0, p1);
    }
    const float remaining = len - p.progress;
    if (actionPoints.size() == 1) {
        // Over the last two units the heading turns toward the arrival heading.
        const float w = remaining > kArrivalBlendDistance ? 0.0f : 1.0f - remaining / kArrivalBlendDistance;
        heading = VintraMath::LerpAngle(heading, p.arrivalHeading, w);
    }
    if (peek)
        p.progress = prev;
    // Clamped progress divided by an equal length is exactly 1, so the equality test holds. A peek
    // writes false here, so one made between an advance and PopReachedPoint clears the flag.
    p.reached = remaining < kArrivalBlendDistance && !peek && t == 1.0f;
    return point;
}

void LocomotionPathFinder::RestartFrontPoint(const Vec4& pos, bool dropCurve)
{
    if (actionPoints.empty())
        return;
    // The point after a curve is the line leaving it, which then starts from pos instead of the
    // curve's end.
    if (dropCurve && actionPoints.front()->isCurve) {
        actionPoints.erase(actionPoints.begin());
        if (actionPoints.empty())
            return;
    }
    ActionPoint& p = *actionPoints.front();
    p.start = pos;
    // Length and turn angle derive from the start point, so they are worked out again for
    // AdvanceAlongPath and GetCurveSteer.
    if (p.isCurve) {
        p.turnAngle = PlanarTurn(p.start, p.corner, p.curveEnd);
        p.length = GetCurveLength(p.start, p.corner, p.curveEnd);
    } else {
        p.length = VintraMath::Vec3Dist(p.start, p.corner);
    }
}

void LocomotionPathFinder::PopReachedPoint()
{
    if (actionPoints.empty())
        return;
    const ActionPoint& p = *actionPoints.front();
    // The distance test includes height, whereas a flattened advance can set reached while the
    // heights still differ. At most one point goes per call.
    if (VintraMath::Vec3Dist(OwnerPosition(), p.End()) < kReachedDistance || p.reached)
        PopFront();
}

void LocomotionPathFinder::PopFront()
{
    if (!actionPoints.empty())
        actionPoints.erase(actionPoints.begin());
}

void LocomotionPathFinder::Clear() { actionPoints.clear(); }

Vec4 LocomotionPathFinder::GetFrontEnd() const { return actionPoints.empty() ? kUnsetPoint : actionPoints.front()->End(); }

float LocomotionPathFinder::GetFrontTurnAngle() const { return actionPoints.empty() ? 0.0f : actionPoints.front()->turnAngle; }

float LocomotionPathFinder::GetCurveSteer() const
{
    if (actionPoints.empty() || !actionPoints.front()->isCurve)
        return 0.0f;
    const ActionPoint& p = *actionPoints.front();
    // A curve of no length is already behind the character.
    const float f = p.length > 0.0f ? p.progress / p.length : 1.0f;
    // The steer ramps up over the first 30 percent of the curve, holds, and ramps down over the
    // last 30 percent, so it starts and ends at zero.
    float w;
    if (f < kSteerRampFraction)
        w = f / kSteerRampFraction;
    else if (f < 1.0f - kSteerRampFraction)
        w = 1.0f;
    else
        w = 1.0f - (f - (1.0f - kSteerRampFraction)) / kSteerRampFraction;
    // Turns of 75 degrees or more get the full steer of pi. A 45 degree turn gives k = 0.6, so at
    // 15 percent of the curve, where w is 0.5, the result is about 0.94.
    const float k = std::clamp(std::fabs(p.turnAngle) / kFullSteerTurn, 0.0f, 1.0f);
    return (p.turnAngle >= 0.0f ? 1.0f : -1.0f) * k * VintraMath::kPi * w;
}

} // namespace Morvek
