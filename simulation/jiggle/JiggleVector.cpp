/*
 * Supplies the approximate reciprocals, the matrix-to-quaternion conversion and the angular
 * velocity used by the jiggle code. The estimates come from SSE instructions where these are
 * available and from exact arithmetic otherwise, so results can differ in the low bits between
 * builds. The refined versions add one correction step to an estimate, while Mat33toQuatFast uses
 * the raw one.
 */
#include "simulation/jiggle/JiggleVector.h"

#include <cmath>

#if VINTRAMATH_SSE
#include <xmmintrin.h>
#endif

namespace Morvek {

using VintraMath::V4;

#if VINTRAMATH_SSE
V4 ReciprocalEstimate(V4 const& x) { V4 r; r.m = _mm_rcp_ps(x.m); return r; }
V4 ReciprocalSqrtEstimate(V4 const& x) { V4 r; r.m = _mm_rsqrt_ps(x.m); return r; }
float ReciprocalSqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
#else
// Without the instructions the estimates are exact; they stay within the
// error bound the callers allow.
V4 ReciprocalEstimate(V4 const& x) { return VintraMath::V4Div(VintraMath::V4Splat(1.0f), x); }
V4 ReciprocalSqrtEstimate(V4 const& x) { return VintraMath::V4RecipSqrt(x); }
float ReciprocalSqrtEstimate(float x) { return 1.0f / std::sqrt(x); }
#endif

V4 RefinedReciprocal(V4 const& x)
{
    using namespace VintraMath;
    // The step roughly squares the relative error: for x = 4 and an estimate of 0.24 it gives 0.24
    // + 0.24 · 0.04 = 0.2496. A zero lane becomes NaN, from zero times infinity.
    const V4 r0 = ReciprocalEstimate(x);
    return V4Add(r0, V4Mul(r0, V4Sub(V4Splat(1.0f), V4Mul(x, r0))));
}

float RefinedReciprocalSqrt(float x)
{
    // With x = 4 and e = 0.49 the result is about 0.4997. Zero gives NaN, so callers must rule it
    // out beforehand.
    const float e = ReciprocalSqrtEstimate(x);
    return e + 0.5f * (e - x * e * e * e);
}

V4 Mat33toQuatFast(V4 const& row0, V4 const& row1, V4 const& row2)
{
    const float m00 = row0[0], m01 = row0[1], m02 = row0[2];
    const float m10 = row1[0], m11 = row1[1], m12 = row1[2];
    const float m20 = row2[0], m21 = row2[1], m22 = row2[2];
    const float tr = m00 + m11 + m22;
    const float a = m00 < m11 ? m11 : m00;
    const float c = a < m22 ? m22 : a;

    enum { kTrace, kX, kY, kZ } which;
    float s;
    // The largest of the trace and the three diagonal elements decides which component is computed
    // first. For a rotation, s is four times that component's square and at least 1, which keeps
    // the root away from zero.
    if (c < tr) {
        which = kTrace;
        s = tr + 1.0f;
    } else if (a < m22) {
        which = kZ;
        s = (m22 - m00) - (m11 - 1.0f);
    } else if (m00 < m11) {
        which = kY;
        s = (m11 - m22) - (m00 - 1.0f);
    } else {
        which = kX;
        s = (m00 - m11) - (m22 - 1.0f);
    }
    // lead is √s / 2, the chosen component, and k is 1 / (4 · lead), which scales the off-diagonal
    // sums and differences into the others. A quarter turn about z with m01 = 1, m10 = -1 takes
    // kZ: s = 2, and z and w are both about 0.707.
    const float e = ReciprocalSqrtEstimate(s);
    const float k = 0.5f * e;
    const float lead = 0.5f * (s * e);
    switch (which) {
    case kTrace: return V4((m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, lead);
    case kX: return V4(lead, (m10 + m01) * k, (m20 + m02) * k, (m12 - m21) * k);
    case kY: return V4((m10 + m01) * k, lead, (m21 + m12) * k, (m20 - m02) * k);
    case kZ: break;
    }
    return V4((m20 + m02) * k, (m21 + m12) * k, lead, (m01 - m10) * k);
}

VintraMath::Quat Mat33toQuatFast(float const* rows)
{
    return VintraMath::Quat(Mat33toQuatFast(VintraMath::V4LoadUA(rows), VintraMath::V4LoadUA(rows + 4),
                                            VintraMath::V4LoadUA(rows + 8)));
}

V4 QuatDeltaToAngularVelocity(V4 const& q, V4 const& qPrev, V4 const& invH)
{
    using namespace VintraMath;
    const V4 dv = V4Mul(invH, V4Sub(q, qPrev));
    const float dx = dv[0], dy = dv[1], dz = dv[2], dw = dv[3];
    // The conjugate of q. With q = (0.1, 0, 0, 1), qPrev = (0, 0, 0, 1) and invH = 30, dx is 3 and
    // the x result is 6.
    const float cx = -q[0], cy = -q[1], cz = -q[2], cw = q[3];
    return V4(2.0f * (dw * cx + dx * cw + dy * cz - dz * cy), 2.0f * (dw * cy - dx * cz + dy * cw + dz * cx),
              2.0f * (dw * cz + dx * cy - dy * cx + dz * cw), 2.0f * (dw * cw - dx * cx - dy * cy - dz * cz));
}

} // namespace Morvek
