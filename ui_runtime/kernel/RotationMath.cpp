/*
 * Converts between quaternions, Euler angles, axis-angle pairs and 3 x 3 matrices. AxesOf decodes
 * an order code into axis indices that both Euler conversions share, so they must apply the same
 * parity and frame steps. Formulas that read a matrix are written for column vectors and go
 * through Column, which transposes the stored row-vector form. The conversions that yield a
 * quaternion end in Normalize.
 */
#include "ui_runtime/kernel/RotationMath.h"

#include <cmath>

namespace Kivra {
namespace {

// The axes of an order code: i the inner axis, j and k the next two.
struct SEulerAxes {
    int i, j, k;
    bool oddParity, repeated, rotatingFrame;
};

// Order 12 is binary 01100: static frame, no repetition, odd parity, i = 1 (Y). Then j = kNext[2]
// = 0 (X) and k = kNext[1] = 2 (Z). Even parity would swap j and k.
SEulerAxes AxesOf(uint32_t order)
{
    // The two axis bits can hold 3; the fourth entry maps that to X and keeps the index in range.
    static constexpr int kSafe[4] = {0, 1, 2, 0};
    static constexpr int kNext[4] = {1, 2, 0, 1};
    SEulerAxes a;
    a.rotatingFrame = order & 1;
    a.repeated = (order >> 1) & 1;
    a.oddParity = (order >> 2) & 1;
    a.i = kSafe[(order >> 3) & 3];
    a.j = kNext[a.i + (a.oddParity ? 1 : 0)];
    a.k = kNext[a.i + 1 - (a.oddParity ? 1 : 0)];
    return a;
}

// The conversions below are written for column vectors (v' = C v); the
// runtime's row-vector matrix is its transpose.
float Column(const SMatrix3& rowForm, int r, int c) { return rowForm.m[c][r]; }

} // namespace

SQuaternion QuaternionIdentity() { return SQuaternion{}; }

void Normalize(SQuaternion& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSquared < 1e-6f) {
        q = QuaternionIdentity();
        return;
    }
    // A quaternion already close to unit length is left untouched, which avoids needless rounding.
    if (std::fabs(lengthSquared - 1.0f) > 1e-6f) {
        const float length = std::sqrt(lengthSquared);
        q.x /= length;
        q.y /= length;
        q.z /= length;
        q.w /= length;
    }
}

SMatrix3 QuaternionToMatrix(const SQuaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    SMatrix3 m;
    // Written directly in row form. A quarter turn about Z has z = w = 0.7071, so zz = wz = 0.5
    // and row 0 becomes (0, 1, 0): X turns into Y.
    m.m[0][0] = 1 - 2 * (yy + zz);
    m.m[0][1] = 2 * (xy + wz);
    m.m[0][2] = 2 * (xz - wy);
    m.m[1][0] = 2 * (xy - wz);
    m.m[1][1] = 1 - 2 * (xx + zz);
    m.m[1][2] = 2 * (yz + wx);
    m.m[2][0] = 2 * (xz + wy);
    m.m[2][1] = 2 * (yz - wx);
    m.m[2][2] = 1 - 2 * (xx + yy);
    return m;
}

SQuaternion MatrixToQuaternion(const SMatrix3& rowForm)
{
    auto c = [&rowForm](int r, int col) { return Column(rowForm, r, col); };
    SQuaternion q;
    const float trace = c(0, 0) + c(1, 1) + c(2, 2);
    // For a rotation matrix, trace + 1 equals 4w², so s is 2w. The identity has trace 3, s = 2 and
    // w = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (c(2, 1) - c(1, 2)) * f;
        q.y = (c(0, 2) - c(2, 0)) * f;
        q.z = (c(1, 0) - c(0, 1)) * f;
    } else {
        // Here w is small or zero and a poor divisor, so the largest diagonal entry picks the
        // largest of x, y and z instead. A half turn about X has diagonal (1, -1, -1): i = 0, s =
        // 2 and x = 1.
        int i = 0;
        if (c(1, 1) > c(0, 0))
            i = 1;
        if (c(2, 2) > c(i, i))
            i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const float s = std::sqrt(c(i, i) - (c(j, j) + c(k, k)) + 1.0f);
        float v[3];
        v[i] = s * 0.5f;
        // If s is 0, all four parts become 0 and Normalize returns the identity.
        const float f = s != 0 ? 0.5f / s : 0.0f;
        v[j] = (c(j, i) + c(i, j)) * f;
        v[k] = (c(k, i) + c(i, k)) * f;
        q.w = (c(k, j) - c(j, k)) * f;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    Normalize(q);
    return q;
}

SQuaternion EulerToQuaternion(const SEulerRotation& euler)
{
    const SEulerAxes a = AxesOf(euler.order);
    float ex = euler.first, ey = euler.second, ez = euler.third;
    // Turns about rotating axes equal the same turns about static axes in reverse order, so the
    // outer angles trade places.
    if (a.rotatingFrame) {
        const float t = ex;
        ex = ez;
        ez = t;
    }
    // Odd parity is computed as the mirrored even case: the middle angle is negated here and the j
    // part below. With order 12 and only second = pi/2, the two cancel and x = w = 0.7071.
    if (a.oddParity)
        ey = -ey;
    const double ti = ex * 0.5, tj = ey * 0.5, th = ez * 0.5;
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double v[3], w;
    // With repetition the third turn is about axis i again, which needs its own product formulas.
    if (a.repeated) {
        v[a.i] = cj * (cs + sc);
        v[a.j] = sj * (cc + ss);
        v[a.k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        v[a.i] = cj * sc - sj * cs;
        v[a.j] = cj * ss + sj * cc;
        v[a.k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (a.oddParity)
        v[a.j] = -v[a.j];
    SQuaternion q{float(v[0]), float(v[1]), float(v[2]), float(w)};
    Normalize(q);
    return q;
}

SEulerRotation MatrixToEuler(const SMatrix3& rowForm, uint32_t order)
{
    auto c = [&rowForm](int r, int col) { return double(Column(rowForm, r, col)); };
    const SEulerAxes a = AxesOf(order);
    constexpr double kSingular = 0.0001;
    double ex, ey, ez;
    if (a.repeated) {
        const double sy = std::sqrt(c(a.i, a.j) * c(a.i, a.j) + c(a.i, a.k) * c(a.i, a.k));
        if (sy > kSingular) {
            ex = std::atan2(c(a.i, a.j), c(a.i, a.k));
            ey = std::atan2(sy, c(a.i, a.i));
            ez = std::atan2(c(a.j, a.i), -c(a.k, a.i));
        } else {
            ex = std::atan2(-c(a.j, a.k), c(a.j, a.j));
            ey = std::atan2(sy, c(a.i, a.i));
            ez = 0;
        }
    } else {
        const double cy = std::sqrt(c(a.i, a.i) * c(a.i, a.i) + c(a.j, a.i) * c(a.j, a.i));
        if (cy > kSingular) {
            ex = std::atan2(c(a.k, a.j), c(a.k, a.k));
            ey = std::atan2(-c(a.k, a.i), cy);
            ez = std::atan2(c(a.j, a.i), c(a.i, a.i));
        } else {
            ex = std::atan2(-c(a.j, a.k), c(a.j, a.j));
            ey = std::atan2(-c(a.k, a.i), cy);
            ez = 0;
        }
    }
    // Undoes the steps of EulerToQuaternion in reverse: parity first, then the frame swap. In a
    // rotating frame the zeroed angle of a singular case therefore ends up in first.
    if (a.oddParity) {
        ex = -ex;
        ey = -ey;
        ez = -ez;
    }
    if (a.rotatingFrame) {
        const double t = ex;
        ex = ez;
        ez = t;
    }
    return SEulerRotation{float(ex), float(ey), float(ez), order};
}

SQuaternion AxisAngleToQuaternion(const SAxisAngle& axisAngle)
{
    // The axis must have unit length, because Normalize scales all four parts: axis (0, 0, 2) with
    // pi/2 would turn by about 127 degrees.
    const float s = std::sin(axisAngle.angle * 0.5f);
    SQuaternion q{axisAngle.axis[0] * s, axisAngle.axis[1] * s, axisAngle.axis[2] * s, std::cos(axisAngle.angle * 0.5f)};
    Normalize(q);
    return q;
}

SEulerRotation EulerFromAngles(float x, float y, float z) { return SEulerRotation{x, y, z, kElementRotationOrder}; }

SEulerRotation EulerFromDirection(float x, float y, float z)
{
    // Only the direction counts, not its length: (0, 0, 5) gives zero angles and (1, 0, 0) gives
    // second = pi/2.
    return SEulerRotation{-std::atan2(y, std::sqrt(x * x + z * z)), std::atan2(x, z), 0.0f, kElementRotationOrder};
}

SMatrix3 Multiply(const SMatrix3& a, const SMatrix3& b)
{
    SMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

} // namespace Kivra
