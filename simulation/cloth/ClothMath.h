// Small four-lane helpers shared by the cloth stages: lane-wise arithmetic,
// three-lane dot and cross products, and p × M in the row-vector convention.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>

namespace Morvek {

using ClothVec = VintraMath::Vec4;

inline ClothVec ClothAdd(const ClothVec& a, const ClothVec& b) { return ClothVec(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline ClothVec ClothSub(const ClothVec& a, const ClothVec& b) { return ClothVec(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline ClothVec ClothScale(const ClothVec& a, float s) { return ClothVec(a.x * s, a.y * s, a.z * s, a.w * s); }
inline ClothVec ClothMulLanes(const ClothVec& a, const ClothVec& b) { return ClothVec(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float ClothDot3(const ClothVec& a, const ClothVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float ClothLength3(const ClothVec& a) { return std::sqrt(ClothDot3(a, a)); }
inline ClothVec ClothCross(const ClothVec& a, const ClothVec& b)
{
    return ClothVec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline ClothVec ClothZero() { return ClothVec(0.0f, 0.0f, 0.0f, 0.0f); }
inline bool ClothFinite3(const ClothVec& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// p × M for a point (x·row0 + y·row1 + z·row2 + row3); the fourth lane of the result is p's.
inline ClothVec ClothTransformPoint(const ClothVec& p, const VintraMath::Mat44& m)
{
    ClothVec out;
    float* o = &out.x;
    for (int c = 0; c < 3; ++c)
        o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    out.w = p.w;
    return out;
}

// The same without row 3; the fourth lane is 0.
inline ClothVec ClothTransformDirection(const ClothVec& d, const VintraMath::Mat44& m)
{
    ClothVec out;
    float* o = &out.x;
    for (int c = 0; c < 3; ++c)
        o[c] = d.x * m.m[0][c] + d.y * m.m[1][c] + d.z * m.m[2][c];
    out.w = 0.0f;
    return out;
}

inline VintraMath::Mat44 ClothMul(const VintraMath::Mat44& a, const VintraMath::Mat44& b)
{
    VintraMath::Mat44 out;
    VintraMath::Mat44Mul(&out.m[0][0], &a.m[0][0], &b.m[0][0]);
    return out;
}

inline VintraMath::Mat44 ClothInvert(const VintraMath::Mat44& m)
{
    VintraMath::Mat44 out;
    VintraMath::Mat44InvertOrtho(out, m);
    return out;
}

} // namespace Morvek
