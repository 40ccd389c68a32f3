#pragma once
// The short list of path segments an AI character's locomotion follows: the
// destinations its mover hands out one after another become straight lines
// joined by quadratic corner curves, so the character runs through a
// waypoint instead of stopping to turn there. The moving states advance
// along the front segment by speed × frame time and steer at the point
// reached; segments are dropped when reached or when the character stalls.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <memory>
#include <vector>

namespace Morvek {

// The point that stands for no point (all four components -10000).
inline const VintraMath::Vec4 kUnsetPoint{-10000.0f, -10000.0f, -10000.0f, -10000.0f};
bool IsUnsetPoint(const VintraMath::Vec4& p);   // all four components equal kUnsetPoint's

class LocomotionPathFinder {
public:
    struct ActionPoint {
        VintraMath::Vec4 start;
        VintraMath::Vec4 corner;     // a line's end; a curve's control point
        VintraMath::Vec4 curveEnd;   // a curve's end
        int isCurve = 0;
        float progress = 0.0f;       // distance travelled along the segment
        float length = -1.0f;
        float turnAngle = 0.0f;      // a curve's signed turn in the XZ plane
        float arrivalHeading = 0.0f;
        bool reached = false;        // a non-peeking advance reached the end

        const VintraMath::Vec4& End() const { return isCurve ? curveEnd : corner; }
    };

    explicit LocomotionPathFinder(RenID owner) : owner(owner) {}
    ~LocomotionPathFinder() { Clear(); }
    LocomotionPathFinder(const LocomotionPathFinder&) = delete;
    LocomotionPathFinder& operator=(const LocomotionPathFinder&) = delete;

    // Appends a destination: a line from pos, or a corner curve and a line
    // after the last line. Unset, repeated and zero-length destinations add nothing.
    void AddDestination(const VintraMath::Vec4& pos, const VintraMath::Vec4& dest, float fraction, float heading);
    // The point to steer at after the front's progress moved by speed ×
    // frame time, and the heading to face there; kUnsetPoint when empty.
    // peek leaves the progress as it was; flatten lays the segment at the owner's height.
    VintraMath::Vec4 AdvanceAlongPath(float speed, float& heading, bool peek, bool flatten);
    void RestartFrontPoint(const VintraMath::Vec4& pos, bool dropCurve);   // the front starts at pos
    void PopReachedPoint();   // the front goes when within 0.1 of its end or reached
    void PopFront();
    void Clear();

    bool IsEmpty() const { return actionPoints.empty(); }
    size_t Count() const { return actionPoints.size(); }
    const ActionPoint& At(size_t i) const { return *actionPoints[i]; }
    VintraMath::Vec4 GetFrontEnd() const;   // kUnsetPoint when empty
    float GetFrontTurnAngle() const;        // 0 when empty or for a line
    float GetCurveSteer() const;            // the moving animation's angle while on a curve

    // Segment mathematics.
    static VintraMath::Vec4 EvalLine(const VintraMath::Vec4& a, const VintraMath::Vec4& b, float t);
    static VintraMath::Vec4 EvalCurve(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2, float t);
    static float GetCurveLength(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2);   // 5 chords
    static float GetLineHeading(const VintraMath::Vec4& a, const VintraMath::Vec4& b);
    static float GetCurveHeading(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2, float t);

private:
    VintraMath::Vec4 OwnerPosition() const;

    RenID owner;
    std::vector<std::unique_ptr<ActionPoint>> actionPoints;   // the front first
};

} // namespace Morvek
