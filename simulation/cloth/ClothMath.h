// Small four-lane helpers shared by the cloth stages: lane-wise arithmetic,
// three-lane dot and cross products, and p × M in the row-vector convention.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>
#include <xmmintrin.h>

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

// p × M for a point (x·row0 + y·row1 + z·row2 + row3, summed in that order,
// the three lanes at once); the fourth lane of the result is p's.
inline ClothVec ClothTransformPoint(const ClothVec& p, const VintraMath::Mat44& m)
{
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_loadu_ps(m.m[0])),
                                                      _mm_mul_ps(_mm_set1_ps(p.y), _mm_loadu_ps(m.m[1]))),
                                           _mm_mul_ps(_mm_set1_ps(p.z), _mm_loadu_ps(m.m[2]))),
                                _mm_loadu_ps(m.m[3]));
    ClothVec out;
    _mm_storeu_ps(&out.x, r);
    out.w = p.w;
    return out;
}

// The same without row 3; the fourth lane is 0.
inline ClothVec ClothTransformDirection(const ClothVec& d, const VintraMath::Mat44& m)
{
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(d.x), _mm_loadu_ps(m.m[0])),
                                           _mm_mul_ps(_mm_set1_ps(d.y), _mm_loadu_ps(m.m[1]))),
                                _mm_mul_ps(_mm_set1_ps(d.z), _mm_loadu_ps(m.m[2])));
    ClothVec out;
    _mm_storeu_ps(&out.x, r);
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
