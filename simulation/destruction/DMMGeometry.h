// Small three-component geometry the destruction queries share: a point
// type with its arithmetic, the slab test of a segment against a box, the
// closest point of a triangle and the corners of a world-space tet record.
// The fourth component of the engine's vectors is never read here.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Morvek::dmmgeo {

struct P3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

inline P3 Of(const float* v) { return {v[0], v[1], v[2]}; }
inline P3 Of(const VintraMath::Vec4& v) { return {v.x, v.y, v.z}; }
inline VintraMath::Vec4 ToVec4(const P3& p, float w) { return VintraMath::Vec4(p.x, p.y, p.z, w); }
inline P3 operator+(const P3& a, const P3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator-(const P3& a) { return {-a.x, -a.y, -a.z}; }
inline P3 operator*(const P3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 Cross(const P3& a, const P3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSq(const P3& a) { return Dot(a, a); }
// std::fmin and std::fmax to the bit (a NaN loses to the other value, equal
// values give the second), written out so that they inline: the library
// calls cost more than the box tests that use them.
inline float Smaller(float a, float b) { return b != b ? a : (a < b ? a : b); }
inline float Larger(float a, float b) { return b != b ? a : (a > b ? a : b); }
inline P3 Min(const P3& a, const P3& b) { return {Smaller(a.x, b.x), Smaller(a.y, b.y), Smaller(a.z, b.z)}; }
inline P3 Max(const P3& a, const P3& b) { return {Larger(a.x, b.x), Larger(a.y, b.y), Larger(a.z, b.z)}; }

// Four values of one axis, such as the x of a tet's four corners, taken
// together so that the box tests below can work on all four at once.
struct Axis4 {
#if defined(__SSE2__)
    __m128 v;
#else
    float v[4];
#endif
};

// Four values from v[0..3].
inline Axis4 LoadAxis4(const float* v)
{
#if defined(__SSE2__)
    return {_mm_loadu_ps(v)};
#else
    return {{v[0], v[1], v[2], v[3]}};
#endif
}

// x * mx + y * my + z * mz + w lane by lane, added in that order (the order
// of the scalar mapping of a point by a matrix column).
inline Axis4 MapAxis4(const Axis4& x, const Axis4& y, const Axis4& z, float mx, float my, float mz, float w)
{
#if defined(__SSE2__)
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x.v, _mm_set1_ps(mx)), _mm_mul_ps(y.v, _mm_set1_ps(my))),
                                  _mm_mul_ps(z.v, _mm_set1_ps(mz)));
    return {_mm_add_ps(sum, _mm_set1_ps(w))};
#else
    Axis4 out;
    for (int k = 0; k < 4; ++k)
        out.v[k] = x.v[k] * mx + y.v[k] * my + z.v[k] * mz + w;
    return out;
#endif
}

// v + d lane by lane.
inline Axis4 AddAxis4(const Axis4& v, float d)
{
#if defined(__SSE2__)
    return {_mm_add_ps(v.v, _mm_set1_ps(d))};
#else
    Axis4 out;
    for (int k = 0; k < 4; ++k)
        out.v[k] = v.v[k] + d;
    return out;
#endif
}

// The smallest and largest of the four as Smaller(Smaller(v0, v1),
// Smaller(v2, v3)) and its Larger counterpart give them, to the bit.
inline void Extent4(const Axis4& a, float& lo, float& hi)
{
#if defined(__SSE2__)
    // minps/maxps give the first operand where it is smaller/larger and else
    // the second; where the second is a NaN the first is kept instead.
    auto smaller = [](__m128 x, __m128 y) {
        const __m128 nan = _mm_cmpunord_ps(y, y);
        return _mm_or_ps(_mm_and_ps(nan, x), _mm_andnot_ps(nan, _mm_min_ps(x, y)));
    };
    auto larger = [](__m128 x, __m128 y) {
        const __m128 nan = _mm_cmpunord_ps(y, y);
        return _mm_or_ps(_mm_and_ps(nan, x), _mm_andnot_ps(nan, _mm_max_ps(x, y)));
    };
    const __m128 swapped = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 0, 1));   // v1 v0 v3 v2
    const __m128 pairLo = smaller(a.v, swapped), pairHi = larger(a.v, swapped);  // lanes 0 and 2 hold the pairs
    lo = _mm_cvtss_f32(smaller(pairLo, _mm_movehl_ps(pairLo, pairLo)));
    hi = _mm_cvtss_f32(larger(pairHi, _mm_movehl_ps(pairHi, pairHi)));
#else
    lo = Smaller(Smaller(a.v[0], a.v[1]), Smaller(a.v[2], a.v[3]));
    hi = Larger(Larger(a.v[0], a.v[1]), Larger(a.v[2], a.v[3]));
#endif
}

// Whether `from` lies below the smallest of `low` or above the largest of
// `high`, as Extent4's extents tell it (NaNs left out; four NaNs reject
// nothing): no value of `low` at or below it, or none of `high` at or above
// it. `low` and `high` hold NaNs in the same lanes; `from` is not a NaN.
inline bool OutsideAxis4(const Axis4& low, const Axis4& high, float from)
{
#if defined(__SSE2__)
    const __m128 f = _mm_set1_ps(from);
    if (_mm_movemask_ps(_mm_cmpord_ps(low.v, low.v)) == 0)
        return false;
    return _mm_movemask_ps(_mm_cmple_ps(low.v, f)) == 0 || _mm_movemask_ps(_mm_cmpge_ps(high.v, f)) == 0;
#else
    float lo, hi, unused;
    Extent4(low, lo, unused);
    Extent4(high, unused, hi);
    return from < lo || from > hi;
#endif
}

// The four corners of tet record `tet` of a world-space buffer (x of the
// corners, y of the corners, z of the corners, then strain).
inline void TetCorners(const float* worldTets, uint32_t tet, P3 out[4])
{
    const float* r = worldTets + size_t(tet) * 16;
    for (int k = 0; k < 4; ++k)
        out[k] = {r[k], r[4 + k], r[8 + k]};
}

// A segment made ready for many slab tests: its start, its length and, per
// axis, whether the direction barely moves along it (parallel) and else the
// reciprocal of the direction. `order` lists the axes from the one the
// segment moves least along: that axis rejects most boxes, so the tests
// below try it first (the order never changes a result, only how soon a
// miss is known).
struct SlabSegment {
    float from[3] = {};
    float inverse[3] = {};
    bool parallel[3] = {};
    int order[3] = {0, 1, 2};
    float length = 0.0f;
};

inline SlabSegment MakeSlabSegment(const P3& from, const P3& dir, float length)
{
    SlabSegment s;
    s.length = length;
    for (int a = 0; a < 3; ++a) {
        s.from[a] = from[a];
        s.parallel[a] = std::fabs(dir[a]) < FLT_EPSILON;
        s.inverse[a] = s.parallel[a] ? 0.0f : 1.0f / dir[a];
    }
    auto moves = [&](int a) { return s.parallel[a] ? -1.0f : std::fabs(dir[a]); };
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && moves(s.order[j]) < moves(s.order[j - 1]); --j)
            std::swap(s.order[j], s.order[j - 1]);
    return s;
}

// One axis of the slab test: narrows nearT..farT to where the segment is
// within lo..hi on axis a; false once the segment cannot enter the box.
// nearT only grows and farT only shrinks, so a miss found on one axis
// stands whatever the others say.
[[gnu::always_inline]] inline bool SlabAxis(const SlabSegment& s, int a, float lo, float hi, float& nearT, float& farT)
{
    if (s.parallel[a]) {
        if (s.from[a] < lo || s.from[a] > hi)
            return false;
        nearT = Larger(nearT, FLT_MIN);
    } else {
        const float r = s.inverse[a];
        const float t1 = (lo - s.from[a]) * r, t2 = (hi - s.from[a]) * r;
        nearT = Larger(nearT, Larger(0.0f, Smaller(t1, t2)));
        farT = Smaller(farT, Larger(t1, t2));
    }
    return nearT < farT;
}

// The entry distance of a slab test that passed: a parallel axis only lifts
// it to the smallest float, so a start inside the box keeps 0.
inline float SlabEntryDistance(float nearT) { return nearT <= FLT_MIN ? 0.0f : nearT; }

// Where the prepared segment enters the box: false when it does not. A
// parallel axis only rejects when the start lies outside the box on it. The
// entry distance is 0 when the start is inside.
inline bool SlabEntry(const SlabSegment& s, const P3& lo, const P3& hi, float& entry)
{
    float nearT = 0.0f, farT = s.length;
    for (const int a : s.order)
        if (!SlabAxis(s, a, lo[a], hi[a], nearT, farT))
            return false;
    entry = SlabEntryDistance(nearT);
    return true;
}

// The slab test against the box of tet record `tet` of a world-space buffer
// (see TetCorners), each axis's extent read only when the test reaches it.
[[gnu::always_inline]] inline bool TetSlabEntry(const SlabSegment& s, const float* worldTets, uint32_t tet,
                                                float& entry)
{
    const float* r = worldTets + size_t(tet) * 16;
    float nearT = 0.0f, farT = s.length;
    for (const int a : s.order) {
        const Axis4 v = LoadAxis4(r + 4 * a);
        if (s.parallel[a] && s.from[a] == s.from[a]) {
            // SlabAxis's parallel case without working out the extent.
            if (OutsideAxis4(v, v, s.from[a]))
                return false;
            nearT = Larger(nearT, FLT_MIN);
            if (!(nearT < farT))
                return false;
            continue;
        }
        float lo, hi;
        Extent4(v, lo, hi);
        if (!SlabAxis(s, a, lo, hi, nearT, farT))
            return false;
    }
    entry = SlabEntryDistance(nearT);
    return true;
}

// The point of triangle a, b, c nearest to p, by its vertex, edge and face regions.
inline P3 ClosestOnTriangle(const P3& p, const P3& a, const P3& b, const P3& c)
{
    const P3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const P3 bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const P3 cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = va + vb + vc;
    return a + ab * (vb / denom) + ac * (vc / denom);
}

// The point of the tet nearest to p (p itself inside or on it), over the
// faces whose plane separates p from the opposite corner, in the order given.
inline P3 ClosestOnTet(const P3& p, const P3 corners[4], const int faces[4][4])
{
    P3 best = p;
    float bestSq = FLT_MAX;
    for (int f = 0; f < 4; ++f) {
        const P3& a = corners[faces[f][0]];
        const P3& b = corners[faces[f][1]];
        const P3& c = corners[faces[f][2]];
        const P3& o = corners[faces[f][3]];
        const P3 n = Cross(b - a, c - a);
        if (Dot(p - a, n) * Dot(o - a, n) < 0.0f) {
            const P3 q = ClosestOnTriangle(p, a, b, c);
            const float d = LengthSq(q - p);
            if (d < bestSq) {
                bestSq = d;
                best = q;
            }
        }
    }
    return best;
}

} // namespace Morvek::dmmgeo
