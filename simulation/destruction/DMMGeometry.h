// Small three-component geometry the destruction queries share: a point
// type with its arithmetic, the slab test of a segment against a box, the
// closest point of a triangle and the corners of a world-space tet record.
// The fourth component of the engine's vectors is never read here.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <cmath>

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
inline P3 Min(const P3& a, const P3& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
inline P3 Max(const P3& a, const P3& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

// The four corners of tet record `tet` of a world-space buffer (x of the
// corners, y of the corners, z of the corners, then strain).
inline void TetCorners(const float* worldTets, uint32_t tet, P3 out[4])
{
    const float* r = worldTets + size_t(tet) * 16;
    for (int k = 0; k < 4; ++k)
        out[k] = {r[k], r[4 + k], r[8 + k]};
}

// Where the segment from..to (length `length`, unit direction `dir`) enters
// the box: false when it does not. An axis the direction barely moves along
// is parallel and only rejects when `from` lies outside the box on it. The
// entry distance is 0 when `from` is inside.
inline bool SlabEntry(const P3& from, const P3& dir, float length, const P3& lo, const P3& hi, float& entry)
{
    float nearT = 0.0f, farT = length;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(dir[a]) < FLT_EPSILON) {
            if (from[a] < lo[a] || from[a] > hi[a])
                return false;
            nearT = std::fmax(nearT, FLT_MIN);
            continue;
        }
        const float r = 1.0f / dir[a];
        const float t1 = (lo[a] - from[a]) * r, t2 = (hi[a] - from[a]) * r;
        nearT = std::fmax(nearT, std::fmax(0.0f, std::fmin(t1, t2)));
        farT = std::fmin(farT, std::fmax(t1, t2));
    }
    if (!(nearT < farT))
        return false;
    // A parallel axis only lifts the entry to the smallest float; keep 0 for
    // a start inside the box.
    entry = nearT <= FLT_MIN ? 0.0f : nearT;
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
