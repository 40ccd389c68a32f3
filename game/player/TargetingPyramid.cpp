#include "game/player/TargetingPyramid.h"

#include <cmath>

namespace Morvek {

namespace {

void Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

void TargetingPyramid::SetFrame(Frame& out, const float direction[3])
{
    float forward[3];
    if (!VintraMath::Vec3NormalizeSafe(forward, direction))
        forward[2] = 1.0f;
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    const float worldZ[3] = {0.0f, 0.0f, 1.0f};
    float right[3], up[3];
    Cross(right, worldUp, forward);
    if (!VintraMath::Vec3NormalizeSafe(right, right)) {
        Cross(right, worldZ, forward);
        VintraMath::Vec3NormalizeSafe(right, right);
    }
    Cross(up, forward, right);
    out.right = VintraMath::Vec4(right[0], right[1], right[2], 0.0f);
    out.up = VintraMath::Vec4(up[0], up[1], up[2], 0.0f);
    out.forward = VintraMath::Vec4(forward[0], forward[1], forward[2], 0.0f);
}

bool TargetingPyramid::Contains(const float origin[3], const float direction[3], const float point[3], float radius,
                                const Frame& f) const
{
    float v[3];
    VintraMath::Vec3Sub(v, point, origin);
    float unit[3];
    if (!VintraMath::Vec3NormalizeSafe(unit, direction))
        return false;
    const float along = Dot(v, unit);
    if (!(along > 0.0f) || along > maxRange + radius || along < minRange)
        return false;
    const float x = Dot(v, &f.right.x), y = Dot(v, &f.up.x), z = Dot(v, &f.forward.x);
    const float horizontal = std::sqrt(x * x + z * z);
    const float vertical = std::sqrt(y * y + z * z);
    const float cosH = horizontal > 0.0f ? z / horizontal : 1.0f;
    const float cosV = vertical > 0.0f ? z / vertical : 1.0f;
    return !(cosH < cosHorizontal) && !(cosV < cosVertical);
}

} // namespace Morvek
