/*
 * Holds the shape of a targeting look and answers whether a point lies in it. Build turns
 * half-angles in degrees into cosines (60 gives 0.5), and SetFrame makes a look's axes from its
 * direction. Contains relies on both, and hands the caller's frame, not the member, to
 * IsInTargetingPyramid.
 */
#include "game/player/TargetingPyramid.h"

#include "game/powers/TargetScoring.h"

#include <cmath>

namespace Morvek {

namespace {

// out must not be a or b: its first components are written before the last ones are computed.
void PyramidCross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

void TargetingPyramid::Build(float horizontalDegrees, float verticalDegrees, float far, float near)
{
    horizontalAngle = horizontalDegrees;
    verticalAngle = verticalDegrees;
    cosHorizontal = std::cos(horizontalDegrees * 0.017453292f);
    cosVertical = std::cos(verticalDegrees * 0.017453292f);
    maxRange = far;
    minRange = near;
    scale = 31.0f;
}

void TargetingPyramid::SetFrame(Frame& out, const float direction[3])
{
    float forward[3];
    if (!VintraMath::Vec3NormalizeSafe(forward, direction))
        forward[2] = 1.0f;
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    const float worldZ[3] = {0.0f, 0.0f, 1.0f};
    float right[3], up[3];
    PyramidCross(right, worldUp, forward);
    // A direction of (0, 1, 0) is parallel to worldUp, so the first cross product is zero; world z
    // then gives right (-1, 0, 0) and up (0, 0, 1).
    if (!VintraMath::Vec3NormalizeSafe(right, right)) {
        PyramidCross(right, worldZ, forward);
        VintraMath::Vec3NormalizeSafe(right, right);
    }
    PyramidCross(up, forward, right);
    out.right = VintraMath::Vec4(right[0], right[1], right[2], 0.0f);
    out.up = VintraMath::Vec4(up[0], up[1], up[2], 0.0f);
    out.forward = VintraMath::Vec4(forward[0], forward[1], forward[2], 0.0f);
}

bool TargetingPyramid::Contains(const float origin[3], const float direction[3], const float point[3], float radius,
                                const Frame& f) const
{
    float unit[3];
    if (!VintraMath::Vec3NormalizeSafe(unit, direction))
        return false;
    const VintraMath::Vec4 o(origin[0], origin[1], origin[2], 1.0f), d(unit[0], unit[1], unit[2], 0.0f),
        p(point[0], point[1], point[2], 1.0f);
    return IsInTargetingPyramid(*this, o, d, p, nullptr, radius, &f);
}

} // namespace Morvek
