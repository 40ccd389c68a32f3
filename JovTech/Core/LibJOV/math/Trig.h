// Scalar trigonometry of the math library: the platform's single-precision
// sine, cosine and arc tangent, and the library's own polynomial arc sine.
#pragma once

#include <cmath>

#include "JovTech/Core/LibJOV/math/VectorConstants.h"

namespace VintraMath {

float Sine(float angle);
float Cosine(float angle);
float Sqrt(float x);
float RecipSqrt(float x);                          // 1/√x, correctly rounded square root then division
void SinCos(float angle, float* sine, float* cosine);
void SinCos2(float* out, float a, float b);        // out = (sin a, cos a, sin b, cos b)
float ArcSin(float x);                             // polynomial; ±π/2 at and beyond ±1
float ArcCos(float x);                             // π/2 − ArcSin(x)
float ArcTangent2(float y, float x);
float DegToRad(float degrees);                     // degrees·0.017453292

// ---------------------------------------------------------------------------

inline float Sine(float angle) { return std::sin(angle); }
inline float Cosine(float angle) { return std::cos(angle); }
inline float Sqrt(float x) { return std::sqrt(x); }
inline float RecipSqrt(float x) { return 1.0f / std::sqrt(x); }
inline void SinCos(float angle, float* sine, float* cosine) {
    *sine = std::sin(angle);
    *cosine = std::cos(angle);
}
inline void SinCos2(float* out, float a, float b) {
    out[0] = std::sin(a);
    out[1] = std::cos(a);
    out[2] = std::sin(b);
    out[3] = std::cos(b);
}

// asin(x)/x ≈ P(x²) on |x| < √½; beyond that the complementary form
// π/2 − r·P(r²), r = √(1 − x²), keeps the polynomial on the same range.
inline float ArcSinPoly(float u) {
    return 1.0000356f + u * (0.16535926f + u * (0.08819452f + u * (-0.0074306084f + u * 0.11011542f)));
}
inline float ArcSin(float x) {
    if (x >= 1.0f) return kHalfPi;
    if (x <= -1.0f) return -kHalfPi;
    if (std::fabs(x) < 0.70710677f) return x * ArcSinPoly(x * x);
    float const r = std::sqrt(1.0f - x * x);
    float const a = r * ArcSinPoly(r * r);
    return x > 0.0f ? kHalfPi - a : -kHalfPi + a;
}
inline float ArcCos(float x) { return kHalfPi - ArcSin(x); }
inline float ArcTangent2(float y, float x) { return std::atan2(y, x); }
inline float DegToRad(float degrees) { return degrees * kDegToRad; }

}  // namespace VintraMath
