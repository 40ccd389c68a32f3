/*
 * Derives rotations and frames from directions, measuring angles with atan2, which stays accurate
 * near 0 and π where an arc cosine loses precision. QuatFromTwoVectors and Mat44FromDirection
 * normalise their input and leave the work to the unit-length versions.
 */
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

namespace VintraMath {

float AngleBetweenUnitVectors(float const* a, float const* b) {
    float d[3], s[3];
    Vec3Sub(d, a, b);
    Vec3Add(s, a, b);
    // At angle θ the two lengths are 2·sin(θ/2) and 2·cos(θ/2); perpendicular vectors give √2 and
    // √2, so 2·π/4 = π/2.
    return 2.0f * std::atan2(Vec3Mag(d), Vec3Mag(s));
}

void QuatFromUnitVectors(float* out, float const* a, float const* b) {
    float axis[3];
    Vec3Cross(axis, a, b);
    float const magSqr = Vec3MagSqr(axis);
    // The squared length is sin² of the angle, near zero for parallel and for opposite vectors
    // alike; the sign of the dot product tells them apart.
    if (magSqr >= kEpsilon) {
        Vec3Scale(axis, axis, 1.0f / std::sqrt(magSqr));
    } else if (Vec3Dot(a, b) >= 0.0f) {
        V4StoreUA(out, gVectorConstants.quatIdentity);
        return;
    } else {
        Vec3Set(axis, 0.0f, 1.0f, 0.0f);  // opposite: any perpendicular axis turns a onto b
    }
    AxisAngleToQuat_UA(out, axis, AngleBetweenUnitVectors(a, b));
}

void QuatFromTwoVectors(Quat* out, float const* a, float const* b) {
    float na[3], nb[3];
    if (!Vec3NormalizeSafe(na, a) || !Vec3NormalizeSafe(nb, b)) {
        *out = Quat::Identity();
        return;
    }
    QuatFromUnitVectors(*out, na, nb);
}

void QuatTwistAboutAxis(float* out, float const* q, float const* axis) {
    // For q = (axis·sin h, cos h) the atan2 is π/2 − h, which leaves 2h; the identity gives π −
    // 2·(π/2) = 0.
    AxisAngleToQuat_UA(out, axis, kPi - 2.0f * std::atan2(q[3], Vec3Dot(q, axis)));
}

void QuatFromAxisAndVectors(float* out, float const* q, float const* axis) { QuatTwistAboutAxis(out, q, axis); }

float QuatAngle(float const* q) {
    float axis[3], angle;
    QuatToAxisAngle(q, axis, &angle);
    return angle;
}

void Mat44FromForward(Mat44* out, Vec4 const* forward) {
    Vec4 const f(forward->x, forward->y, forward->z, 0.0f);
    Vec4 side;
    // Up × f shrinks to nothing as f nears the vertical, so |f.y| above 0.99 takes the other side
    // vector.
    if (std::fabs(std::fabs(f.y) - 1.0f) >= 0.01f)
        side = Vec4(f.z, 0.0f, -f.x, 0.0f);  // world up × f
    else
        side = Vec4(f.y, -f.x, 0.0f, 0.0f);  // f × Z, for a nearly vertical f
    Vec4 row0, row1, row2;
    Vec3Normalize(row0, side);
    Vec3Cross(row1, f, row0);
    Vec3Normalize(row1, row1);
    Vec3Normalize(row2, f);
    *out = Mat44(row0.ToV4(), row1.ToV4(), row2.ToV4(), gVectorConstants.identity3);
}

void Mat44FromDirection(Mat44* out, Vec4 const* direction) {
    Vec4 n;
    Vec3Normalize(n, *direction);
    Mat44FromForward(out, &n);
}

}  // namespace VintraMath
