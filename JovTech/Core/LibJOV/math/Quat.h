// VintraMath::Quat and the quaternion operations.
//
// Stored (x, y, z, w), vector part first; the identity is (0, 0, 0, 1).
// Hamilton's product; a unit quaternion q rotates v as q·v·q*, so a·b applies
// b first and then a. The matrix of q (QuatBasis) is the row-vector matrix of
// that rotation. Conversions from matrices return the sign whose chosen
// component is positive.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

namespace VintraMath {

struct alignas(16) Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    Quat() = default;
    Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Quat(V4 const& v) { V4Store(&x, v); }

    operator float*() { return &x; }
    operator float const*() const { return &x; }
    V4 ToV4() const { return V4Load(&x); }
    static Quat Identity() { return Quat(); }
};

V4 V4QuatMul(V4 const& a, V4 const& b);  // Hamilton product of two four-lane quaternions
V4 V4QuatConjugate(V4 const& q);         // (−x, −y, −z, w)
V4 V4Normalize4(V4 const& q);            // q / |q| over four lanes

void QuatMulQuat(float* out, float const* a, float const* b);  // a·b
void QuatMulQuat_UA(float* out, float const* a, float const* b);
void QuatConjugate(float* out, float const* q);
void QuatNormalize(float* out, float const* q);
void QuatBasis(float* row0, float* row1, float* row2, float const* q);  // rows of q's matrix, w lanes 0
void QuatBasis_UA(float* row0, float* row1, float* row2, float const* q);
void QuatToMat33(float* out, float const* q);
void QuatToMat44(float* out, float const* q);  // zero translation, (0, 0, 0, 1) fourth column
void QuatToMat44_UA(float* out, float const* q);
void QuatMulVec3(float* out, float const* q, float const* v);  // q·v·q*, x, y, z written
void QuatMulVec3_UA(float* out, float const* q, float const* v);
void QuatSlerp(float* out, float const* a, float const* b, float t);  // shorter arc; not normalised
void QuatSlerp_UA(float* out, float const* a, float const* b, float t);
void QuatLerpIdentity(float* out, float const* q, float t);  // towards the identity; not normalised
void AxisAngleToQuat(float* out, float const* axis, float angle);  // axis used as given
void AxisAngleToQuat_UA(float* out, float const* axis, float angle);
void QuatToAxisAngle(float const* q, float* axis, float* angle);  // angle in [−π, π)
void Mat44toQuat(float* out, float const* m);     // unit quaternion of the 3×3 part
void Mat33toQuat(float* out, float const* m);
void Mat33toQuat_UA(float* out, float const* m);  // the same choice, not normalised

// ---------------------------------------------------------------------------

inline V4 V4QuatConjugate(V4 const& q) { return V4Xor(q, MakeV4ConstBits(0x80000000u, 0x80000000u, 0x80000000u, 0)); }
inline V4 V4Normalize4(V4 const& q) { return V4Mul(q, V4Splat(RecipSqrt(V4Dot4(q, q)))); }

inline V4 V4QuatMul(V4 const& a, V4 const& b) {
    // Lane-wise form of the Hamilton product:
    //   aw·(bx, by, bz, bw) + ax·(bw, −bz, by, −bx) + ay·(bz, bw, −bx, −by) + az·(−by, bx, bw, −bz)
    V4 r = V4Mul(V4SplatW(a), b);
    r = V4MulAdd(V4SplatX(a), V4Xor(V4Swizzle<3, 2, 1, 0>(b), MakeV4ConstBits(0, 0x80000000u, 0, 0x80000000u)), r);
    r = V4MulAdd(V4SplatY(a), V4Xor(V4Swizzle<2, 3, 0, 1>(b), MakeV4ConstBits(0, 0, 0x80000000u, 0x80000000u)), r);
    return V4MulAdd(V4SplatZ(a), V4Xor(V4Swizzle<1, 0, 3, 2>(b), MakeV4ConstBits(0x80000000u, 0, 0, 0x80000000u)), r);
}

inline void QuatMulQuat_UA(float* out, float const* a, float const* b) {
    V4StoreUA(out, V4QuatMul(V4LoadUA(a), V4LoadUA(b)));
}
inline void QuatMulQuat(float* out, float const* a, float const* b) { V4Store(out, V4QuatMul(V4Load(a), V4Load(b))); }
inline void QuatConjugate(float* out, float const* q) { V4StoreUA(out, V4QuatConjugate(V4LoadUA(q))); }
inline void QuatNormalize(float* out, float const* q) { V4StoreUA(out, V4Normalize4(V4LoadUA(q))); }

inline void QuatBasis_UA(float* row0, float* row1, float* row2, float const* q) {
    float const x = q[0], y = q[1], z = q[2], w = q[3];
    V4StoreUA(row0, V4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f));
    V4StoreUA(row1, V4(2.0f * (x * y - z * w), 1.0f - 2.0f * (z * z + x * x), 2.0f * (y * z + x * w), 0.0f));
    V4StoreUA(row2, V4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f));
}
inline void QuatBasis(float* row0, float* row1, float* row2, float const* q) { QuatBasis_UA(row0, row1, row2, q); }
inline void QuatToMat33(float* out, float const* q) { QuatBasis_UA(out, out + 4, out + 8, q); }
inline void QuatToMat44_UA(float* out, float const* q) {
    QuatBasis_UA(out, out + 4, out + 8, q);
    V4StoreUA(out + 12, gVectorConstants.identity3);
}
inline void QuatToMat44(float* out, float const* q) { QuatToMat44_UA(out, q); }
inline void QuatMulVec3_UA(float* out, float const* q, float const* v) {
    Mat44 m;
    QuatBasis_UA(m.m[0], m.m[1], m.m[2], q);
    Mat33MulVec3(out, m, v);
}
inline void QuatMulVec3(float* out, float const* q, float const* v) { QuatMulVec3_UA(out, q, v); }

inline void AxisAngleToQuat_UA(float* out, float const* axis, float angle) {
    float s, c;
    SinCos(angle * 0.5f, &s, &c);
    V4StoreUA(out, V4(axis[0] * s, axis[1] * s, axis[2] * s, c));
}
inline void AxisAngleToQuat(float* out, float const* axis, float angle) { AxisAngleToQuat_UA(out, axis, angle); }

inline void QuatLerpIdentity(float* out, float const* q, float t) {
    float const s = q[3] < 0.0f ? -(1.0f - t) : 1.0f - t;
    V4StoreUA(out, V4Add(V4Mul(V4LoadUA(q), V4Splat(s)), V4(0.0f, 0.0f, 0.0f, t)));
}

}  // namespace VintraMath
