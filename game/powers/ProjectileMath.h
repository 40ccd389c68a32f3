// The few three-component vector steps the projectiles use (x, y, z; w kept 0).
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>

namespace Morvek::ProjectileMath {

using VintraMath::Vec4;

constexpr float kNormaliseEpsilon = 1.1920929e-7f;

inline Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
inline Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline Vec4 Scale(const Vec4& a, float s) { return Vec4(a.x * s, a.y * s, a.z * s, 0.0f); }
inline float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float LengthSq(const Vec4& a) { return Dot(a, a); }
inline Vec4 Point(const Vec4& a) { return Vec4(a.x, a.y, a.z, 1.0f); }

// The unit vector of a, or the fallback when a is too short to normalise.
inline Vec4 NormalisedOr(const Vec4& a, const Vec4& fallback)
{
    const float lengthSq = LengthSq(a);
    if (!(lengthSq >= kNormaliseEpsilon))
        return fallback;
    return Scale(a, 1.0f / std::sqrt(lengthSq));
}

// Angle in degrees between two unit vectors.
inline float AngleDegrees(const Vec4& a, const Vec4& b)
{
    float c = Dot(a, b);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c) * 57.295776f;
}

} // namespace Morvek::ProjectileMath
