#include "JovTech/Core/LibJOV/math/Quat.h"

namespace VintraMath {

static V4 Slerp(V4 const& a, V4 const& b, float t) {
    float d = V4Dot4(a, b);
    float wa = 1.0f - t;
    float wb = t;
    if (d < 0.0f) {  // the shorter way: negate a's weight
        d = -d;
        wa = -wa;
    }
    if (d < 0.9999f) {
        float const theta = ArcCos(d);
        float const k = 1.0f / std::sqrt(1.0f - d * d);
        wa = std::sin(wa * theta) * k;
        wb = std::sin(t * theta) * k;
    }
    return V4MulAdd(b, V4Splat(wb), V4Mul(a, V4Splat(wa)));
}

void QuatSlerp(float* out, float const* a, float const* b, float t) { V4Store(out, Slerp(V4Load(a), V4Load(b), t)); }

void QuatSlerp_UA(float* out, float const* a, float const* b, float t) {
    V4StoreUA(out, Slerp(V4LoadUA(a), V4LoadUA(b), t));
}

void QuatToAxisAngle(float const* q, float* axis, float* angle) {
    float const w = q[3];
    if (w * w > 0.9999992f) {  // near the identity: no meaningful axis
        *angle = 0.0f;
        Vec3Set(axis, 0.0f, 1.0f, 0.0f);
        return;
    }
    float a = 2.0f * ArcCos(w);
    if (a >= kPi) a -= kTwoPi;
    *angle = a;
    float const s = std::sqrt(1.0f - w * w);
    Vec3Set(axis, q[0] / s, q[1] / s, q[2] / s);
}

// The quaternion of the rotation in the 3×3 part of m, from the candidate
// whose component is largest: X, Y, Z or W (trace), earlier ones winning ties.
// The candidate is not normalised, so a scaled matrix gives a scaled result.
void Mat33toQuat_UA(float* out, float const* m) {
    float const m00 = m[0], m01 = m[1], m02 = m[2];
    float const m10 = m[4], m11 = m[5], m12 = m[6];
    float const m20 = m[8], m21 = m[9], m22 = m[10];
    float const trace = m00 + m11 + m22;

    int pick = 0;  // 0 X, 1 Y, 2 Z, 3 W
    float best = m00;
    if (m00 < m11) {
        pick = 1;
        best = m11;
    }
    if (best < m22) {
        pick = 2;
        best = m22;
    }
    if (best < trace) pick = 3;

    float q[4];
    switch (pick) {
    case 0: {
        float const s = std::sqrt(m00 - m11 - m22 + 1.0f), f = 0.5f / s;
        q[0] = s * 0.5f; q[1] = (m01 + m10) * f; q[2] = (m02 + m20) * f; q[3] = (m12 - m21) * f;
        break;
    }
    case 1: {
        float const s = std::sqrt(m11 - m22 - m00 + 1.0f), f = 0.5f / s;
        q[0] = (m01 + m10) * f; q[1] = s * 0.5f; q[2] = (m12 + m21) * f; q[3] = (m20 - m02) * f;
        break;
    }
    case 2: {
        float const s = std::sqrt(m22 - m00 - m11 + 1.0f), f = 0.5f / s;
        q[0] = (m02 + m20) * f; q[1] = (m12 + m21) * f; q[2] = s * 0.5f; q[3] = (m01 - m10) * f;
        break;
    }
    default: {
        float const s = std::sqrt(trace + 1.0f), f = 0.5f / s;
        q[0] = (m12 - m21) * f; q[1] = (m20 - m02) * f; q[2] = (m01 - m10) * f; q[3] = s * 0.5f;
        break;
    }
    }
    V4StoreUA(out, V4LoadUA(q));
}

void Mat33toQuat(float* out, float const* m) {
    alignas(16) float q[4];
    Mat33toQuat_UA(q, m);
    V4StoreUA(out, V4Normalize4(V4Load(q)));
}

void Mat44toQuat(float* out, float const* m) { Mat33toQuat(out, m); }

}  // namespace VintraMath
