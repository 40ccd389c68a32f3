#pragma once
// Three-component arithmetic on the math library's vectors (w ignored) that
// the game's components and movement code share.

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>

namespace Morvek {

inline float Dot3(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline VintraMath::Vec4 Sub3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return VintraMath::Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

// a + b·s; a's w kept.
inline VintraMath::Vec4 AddScaled3(const VintraMath::Vec4& a, const VintraMath::Vec4& b, float s)
{
    return VintraMath::Vec4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w);
}

inline float DistanceSq3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline float Distance3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Unit length, w 0; a zero vector comes back unchanged.
inline VintraMath::Vec4 Normalised(const VintraMath::Vec4& v)
{
    const float lengthSquared = Dot3(v, v);
    if (lengthSquared <= 0.0f)
        return v;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return VintraMath::Vec4(v.x * inverse, v.y * inverse, v.z * inverse, 0.0f);
}

} // namespace Morvek
