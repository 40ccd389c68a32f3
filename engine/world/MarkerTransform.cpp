/*
 * Builds marker matrices and combines a local transform with its parent's into a world position,
 * rotation and scale. Points are row vectors, so in a product the left matrix applies first;
 * ComposeMarkerTransform multiplies two matrices from BuildScaledTransform and takes the result
 * apart again.
 */
#include "engine/world/MarkerTransform.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

namespace {

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

// Each basis row is multiplied by its own axis scale, so a point is scaled in local space before
// it is rotated and moved.
Mat44 BuildScaledTransform(const Vec4& position, const Quat& rotation, const Vec4& scale)
{
    Mat44 m;
    VintraMath::QuatBasis_UA(m.m[0], m.m[1], m.m[2], rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            m.m[row][c] *= s[row];
        m.m[row][3] = 0.0f;
    }
    m.m[3][0] = position.x, m.m[3][1] = position.y, m.m[3][2] = position.z, m.m[3][3] = 1.0f;
    return m;
}

// With no rotations, a child at x 1 with scale 2, under a parent at x 10 with scale 3, ends at x
// 13 with scale 6.
MarkerTransform ComposeMarkerTransform(const MarkerTransform& local, const MarkerTransform& parent)
{
    const Mat44 child = BuildScaledTransform(local.position, local.rotation, local.scale);
    const Mat44 outer = BuildScaledTransform(parent.position, parent.rotation, parent.scale);
    Mat44 m;
    VintraMath::Mat44Mul_UA(m, child, outer);
    MarkerTransform world;
    world.position = Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 0.0f);
    float length[3];
    for (int row = 0; row < 3; ++row)
        length[row] = std::sqrt(Dot3(m.m[row], m.m[row]));
    world.scale = Vec4(length[0], length[1], length[2], 0.0f);
    // Row lengths carry no sign, so a mirror shows only in the determinant. With no rotations,
    // scale (1, -1, 1) becomes scale (-1, 1, 1) with a half turn about z.
    if (VintraMath::Mat33Det(m) < 0.0f) {
        for (int c = 0; c < 3; ++c)
            m.m[0][c] = -m.m[0][c];
        world.scale.x = -world.scale.x;
    }
    for (int row = 0; row < 3; ++row)
        if (length[row] > 0.0f)
            for (int c = 0; c < 3; ++c)
                m.m[row][c] /= length[row];
    // Uneven parent scale on a rotated child shears the axes, which no quaternion can hold, so
    // they are made square again, or replaced when nearly flat. Position and scale were taken
    // before this and stay.
    const bool orthogonal = std::fabs(Dot3(m.m[0], m.m[1])) < 0.03f && std::fabs(Dot3(m.m[0], m.m[2])) < 0.03f &&
                            std::fabs(Dot3(m.m[1], m.m[2])) < 0.03f;
    if (!orthogonal) {
        if (std::fabs(VintraMath::Mat33Det(m)) < 0.03f)
            m = Mat44();
        else
            VintraMath::Mat33OrthoNormalize_UA(m);
    }
    VintraMath::Mat33toQuat(world.rotation, m);
    return world;
}

// The vector's w is ignored here and in the radians version.
Quat QuatFromEulerDegrees(const DefSchemaVector& degrees)
{
    alignas(16) float angles[4] = {degrees.x, degrees.y, degrees.z, 0.0f};
    Quat q;
    VintraMath::EulerDegToQuat(q, angles);
    return q;
}

Quat QuatFromEulerRadians(const DefSchemaVector& radians)
{
    const float angles[4] = {radians.x, radians.y, radians.z, 0.0f};
    Quat q;
    VintraMath::EulerToQuat_UA(q, angles, VintraMath::kEulerXYZ);
    return q;
}

Vec4 ToVec4(const DefSchemaVector& v)
{
    return Vec4(v.x, v.y, v.z, v.w);
}

} // namespace Morvek
