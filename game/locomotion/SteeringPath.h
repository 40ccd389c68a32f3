// Morvek::SteeringPath: the points a mover walks through, goal first, with
// the plane whose crossing passes the next point and the rounding of corners;
// and Morvek::StartFlying, which puts a flight-capable AI into the air.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/math/Plane.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

namespace Morvek {

class SteeringCursor;

class SteeringPath {
public:
    explicit SteeringPath(RenID owner);

    void Reset();  // empty and finished, at the Ren's position
    void SetGoal(const VintraMath::Vec4& point);  // a one-point path from the Ren's position
    // A found path (goal end first) from the Ren's position; a flight node ahead starts the Ren flying.
    void SetPoints(const jov::vectorAligned<PathPoint>& path, const VintraMath::Vec4& pathGoal);
    void Update(const SteeringCursor& cursor, float passDistance);  // passes points, rounds corners, starts jumps
    // Whether the stored points still serve a new goal: goal drift, leg deviation, node validity and mask.
    bool CanReusePath(const SteeringCursor& cursor, const VintraMath::Vec4& newGoal, int32_t mask, float margin) const;
    bool IsPlainPoint(size_t index) const;  // no node, or a node without kJump
    NavComp* GetToComp() const;             // the node of the next point; null when empty
    VintraMath::Vec4 GetFinalPoint() const; // the goal end, or currentPoint when empty
    void Translate(const VintraMath::Vec4& offset);  // every stored point
    void DebugDraw(const VintraMath::Vec4& colour) const;

    bool IsEmpty() const { return points.empty(); }
    // Signed distance from the pass plane: positive on the side the mover comes from.
    float PassPlaneDistance(const VintraMath::Vec4& p) const;

    VintraMath::Vec4 currentPoint;  // where the mover heads: the next point, slid toward the one after near corners
    VintraMath::Vec4 goal;
    VintraMath::Vec4 fromPoint;     // where the current leg began
    VintraMath::Plane passPlane;
    jov::vectorAligned<PathPoint> points;  // goal first: the next point is the last element
    RenID ownerRen;
    float radius = 0.49f;
    float legDeviationSq = 0.0f;    // cursor's squared horizontal distance from the current leg
    float cornerDeviationSq = 0.0f; // how sharply the path turns within 2.5 of the next point
    bool finished = true;

private:
    void UpdatePassPlane(const VintraMath::Vec4& from);
    float CornerDeviation(float reach, const VintraMath::Vec4& c) const;
    bool IsFlightNode(size_t index) const;  // kFly, or the point lies more than 0.2 above the node's floor
};

// Puts a flight-capable AI that is not yet flying into the air: its flying
// flag, and where it has the AI locomotion and a chore manager, the start
// chore, the "Jetpack" locomotion context and its flight flags.
void StartFlying(RenID ren);

} // namespace Morvek
