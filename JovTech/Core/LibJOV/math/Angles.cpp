/*
 * Converts between angles, directions, quaternions and matrices. The Euler routines share one
 * decoding of the order word into axis indices, so a single set of formulas serves the different
 * axis sequences. Going back from a quaternion, other orders are relabelled to fit the X, Y, Z
 * case or, with a repeated axis, solved from half sums and half differences. The degree variants
 * convert units and pass the work on to the radian ones.
 */
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cmath>

namespace VintraMath {

float Vec3Angle(float const* a, float const* b) {
    return ArcCos(Vec3Dot(a, b) * (1.0f / std::sqrt(Vec3MagSqr(a) * Vec3MagSqr(b))));
}

float SignedAngle2D(float x1, float y1, float x2, float y2) {
    float const len1Sqr = x1 * x1 + y1 * y1;
    float const len2Sqr = x2 * x2 + y2 * y2;
    // Written as negated comparisons so that a NaN length also returns 0.
    if (!(len1Sqr >= 1e-10f) || !(len2Sqr >= 1e-10f)) return 0.0f;
    float const k1 = RecipSqrt(len1Sqr), k2 = RecipSqrt(len2Sqr);
    x1 *= k1;
    y1 *= k1;
    x2 *= k2;
    y2 *= k2;
    // The arguments are the sine and cosine of the turn: (0, 1) against (1, 0) gives atan2(1, 0),
    // which is +π/2.
    return std::atan2(y1 * x2 - x1 * y2, x1 * x2 + y1 * y2);
}

float Vec3SignedAngleXZ(float const* a, float const* b) { return SignedAngle2D(a[0], a[2], b[0], b[2]); }

float WrapAnglePi(float x) {
    if (x == -kPi) return x;
    float r;
    // trunc rounds towards zero, so each sign needs its own shift. For x = 4, s is 7.1416, one
    // turn is removed, and the result is 0.8584 − π = −2.2832.
    if (x >= 0.0f) {
        float const s = x + kPi;
        r = s - std::trunc(s / kTwoPi) * kTwoPi - kPi;
    } else {
        float const s = x - kPi;
        r = s - std::trunc(s / kTwoPi) * kTwoPi + kPi;
    }
    // An odd multiple of −π lands on +π through the negative branch; the
    // range is half-open, so it belongs at −π.
    if (r >= kPi) r -= kTwoPi;
    return r;
}

// For x = 0.1 and reference 6.2 the difference is −6.1, so one turn is added and 6.3832 is
// returned.
float UnwrapAngleNear(float x, float reference) {
    float const d = x - reference;
    if (!std::isfinite(d)) return x;  // no whole number of turns brings it near
    // Far away, one turn may be below the rounding step of x: reduce in
    // double first so that the loops below always end.
    if (std::fabs(d) > 64.0f * kPi) x = float(double(reference) + std::remainder(double(d), 2.0 * double(kPi)));
    while (x - reference > kPi) x -= kTwoPi;
    while (x - reference < -kPi) x += kTwoPi;
    return x;
}

float LerpAngle(float a, float b, float t) {
    // A single correction is enough only while a and b lie within ±π. From 3 to −3 the difference
    // −6 becomes 0.2832; at t = 1 the sum 3.2832 is then wrapped back to −3.
    float d = b - a;
    if (d + kPi < 0.0f)
        d += kTwoPi;
    else if (d - kPi >= 0.0f)
        d -= kTwoPi;
    float r = a + d * t;
    if (r + kPi < 0.0f)
        r += kTwoPi;
    else if (r - kPi >= 0.0f)
        r -= kTwoPi;
    return r;
}

float HeadingFromXZ(float x, float z) {
    float const h = std::atan2(-z, x);
    // atan2 can return +π, which is folded onto −π to keep the range half-open.
    return h >= kPi ? -kPi : h;
}

float FloatMod(float a, float b) { return a - std::trunc(a / b) * b; }

namespace {

// Indices into a quaternion's x, y, z: i is the first axis, j the middle one and k the remaining
// one. They are always a permutation of 0, 1, 2, even when the last rotation repeats i.
struct EulerAxes {
    int i, j, k;
    bool odd, repeated;
};

EulerAxes DecodeOrder(Euler_Order order) {
    EulerAxes e;
    // Order 0x101 gives i = 0, j = 1, k = 2; clearing bit 8 makes it odd and swaps j and k.
    e.i = (order & 0x2000) ? 2 : int((order >> 12) & 1);
    e.odd = (order & 0x100) == 0;
    e.repeated = (order & 0x10) != 0;
    e.j = e.odd ? (e.i + 2) % 3 : (e.i + 1) % 3;
    e.k = e.odd ? (e.i + 1) % 3 : (e.i + 2) % 3;
    return e;
}

}  // namespace

void EulerToQuat_UA(float* out, float const* angles, Euler_Order order) {
    EulerAxes const e = DecodeOrder(order);
    // An odd order is handled as the mirror image of an even one: the middle angle is negated here
    // and the middle component is negated back at the end.
    float const y = e.odd ? -angles[1] : angles[1];
    alignas(16) float sc1[4];
    SinCos2(sc1, angles[0] * 0.5f, y * 0.5f);
    float sh, ch;
    SinCos(angles[2] * 0.5f, &sh, &ch);
    // SinCos2 leaves sine and cosine interleaved, first angle then second.
    float const si = sc1[0], ci = sc1[1], sj = sc1[2], cj = sc1[3];
    float const cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    float q[4];
    if (e.repeated) {
        q[e.i] = cj * (cs + sc);
        q[e.j] = sj * (cc + ss);
        q[e.k] = sj * (cs - sc);
        q[3] = cj * (cc - ss);
    } else {
        // With order 0x101 and angles (π/2, 0, 0), sc and cc are both 0.7071, which gives (0.7071,
        // 0, 0, 0.7071).
        q[e.i] = cj * sc - sj * cs;
        q[e.j] = cj * ss + sj * cc;
        q[e.k] = cj * cs - sj * sc;
        q[3] = cj * cc + sj * ss;
    }
    if (e.odd) q[e.j] = -q[e.j];
    V4StoreUA(out, V4LoadUA(q));
}

void EulerDegToQuat(float* out, float const* degrees) {
    float const radians[3] = {degrees[0] * kDegToRad, degrees[1] * kDegToRad, degrees[2] * kDegToRad};
    EulerToQuat_UA(out, radians, kEulerXYZ);
}

void QuatToEuler_UA(float* out, float const* q) {
    alignas(16) float n[4];
    V4Store(n, V4Normalize4(V4LoadUA(q)));
    float const x = n[0], y = n[1], z = n[2], w = n[3];
    float const sinY = -2.0f * (x * z - w * y);
    out[2] = std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
    // Rounding can push the sine just past ±1, outside the domain of the arcsine, hence the clamp.
    out[1] = ArcSin(sinY < -1.0f ? -1.0f : (sinY > 1.0f ? 1.0f : sinY));
    out[0] = std::atan2(2.0f * (w * x + y * z), w * w - x * x - y * y + z * z);
}

void QuatToEulerDeg(float* out, float const* q) {
    QuatToEuler_UA(out, q);
    Vec3Scale(out, out, kRadToDeg);
}

// The inverse of EulerToQuat_UA for every order: the axes are relabelled so
// that the first is X (an odd order also mirrors the middle axis), which
// turns a non-repeated order into 0x101.
void QuatToEulerOrder_UA(float* out, float const* q, Euler_Order order) {
    EulerAxes const e = DecodeOrder(order);
    alignas(16) float n[4];
    V4Store(n, V4Normalize4(V4LoadUA(q)));
    float const relabelled[4] = {n[e.i], e.odd ? -n[e.j] : n[e.j], n[e.k], n[3]};
    float angles[3];
    if (e.repeated) {
        float const qi = relabelled[0], qj = relabelled[1], qk = relabelled[2], w = relabelled[3];
        // By the repeated-axis formulas in EulerToQuat_UA, qi and w share the factor cj, and qj
        // and qk share sj. Each factor cancels in its atan2, leaving the half sum and the half
        // difference of the outer angles.
        float const p = std::atan2(qi, w);   // (x + z)/2
        float const m = std::atan2(qk, qj);  // (z − x)/2
        angles[0] = p - m;
        // Both roots are non-negative, so the middle angle comes out in [0, π].
        angles[1] = 2.0f * std::atan2(std::sqrt(qj * qj + qk * qk), std::sqrt(qi * qi + w * w));
        angles[2] = p + m;
    } else {
        QuatToEuler_UA(angles, relabelled);
    }
    Vec3Set(out, angles[0], e.odd ? -angles[1] : angles[1], angles[2]);
}

void V4SinCos(V4& sine, V4& cosine, V4 const& angles) {
    VectorConstants const& k = gVectorConstants;
    // Works in turns, offset by a half, so that removing the floor leaves [0, 1). For 3π/2, 0.75 +
    // 0.5 = 1.25 becomes 0.25, which maps back to −π/2.
    V4 r = V4MulAdd(angles, k.invTwoPi, k.half);
    r = V4Sub(r, V4Floor(r));
    r = V4Sub(V4Mul(r, k.twoPi), k.pi);
    V4 const r2 = V4Mul(r, r);
    V4 s = k.sinCoef[5];
    V4 c = k.cosCoef[5];
    // Horner's scheme in r², from the highest coefficient down, for both series at once.
    for (int i = 4; i >= 0; --i) {
        s = V4MulAdd(s, r2, k.sinCoef[i]);
        c = V4MulAdd(c, r2, k.cosCoef[i]);
    }
    sine = V4MulAdd(V4Mul(s, r2), r, r);     // r + r³·(…)
    cosine = V4MulAdd(c, r2, k.one);         // 1 + r²·(…)
}

void EulerToMat(float* out, float x, float y, float z) {
    V4 s4, c4;
    V4SinCos(s4, c4, V4(x, y, z, 0.0f));
    alignas(16) float s[4], c[4];
    V4Store(s, s4);
    V4Store(c, c4);
    float const sa = s[0], ca = c[0], sb = s[1], cb = c[1], sc = s[2], cc = c[2];
    // The first three groups of four floats are the images of the X, Y and Z axes: z = 90° alone
    // turns the first into (0, 1, 0).
    V4StoreUA(out, V4(cb * cc, cb * sc, -sb, 0.0f));
    V4StoreUA(out + 4, V4(sa * sb * cc - ca * sc, sa * sb * sc + ca * cc, sa * cb, 0.0f));
    V4StoreUA(out + 8, V4(ca * sb * cc + sa * sc, ca * sb * sc - sa * cc, ca * cb, 0.0f));
    V4StoreUA(out + 12, gVectorConstants.identity3);
}

void EulerDegToMat(float* out, float x, float y, float z) {
    EulerToMat(out, x * kDegToRad, y * kDegToRad, z * kDegToRad);
}

float Vec3PitchDeg(float const* v) {
    float const magSqr = Vec3MagSqr(v);
    if (magSqr < kEpsilon) return 0.0f;
    return ArcSin(v[1] / std::sqrt(magSqr)) * kRadToDeg;
}

float Vec3HeadingDeg(float const* v) {
    float const k = RecipSqrt(v[0] * v[0] + v[2] * v[2]);
    float const nx = v[0] * k, nz = v[2] * k;
    // The arcsine covers half a turn only, so h is the unsigned angle from +Z in [0, π] and the
    // sign of x picks the side. (−1, 0, 0) gives +90.
    float const h = kHalfPi - ArcSin(nz);
    return nx >= 0.0f ? -h * kRadToDeg : h * kRadToDeg;
}

void DirFromAnglesDeg(float* out, float heading, float pitch) {
    float sh, ch, sp, cp;
    SinCos(heading * kDegToRad, &sh, &ch);
    SinCos(pitch * kDegToRad, &sp, &cp);
    // The cosine of the pitch shortens the horizontal part, so the result has unit length; heading
    // 90 with pitch 0 gives (−1, 0, 0).
    Vec3Set(out, -sh * cp, sp, ch * cp);
}

}  // namespace VintraMath
