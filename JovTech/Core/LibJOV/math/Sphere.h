// VintraMath::Sphere: the centre in x, y, z and the radius in the fourth float.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

struct alignas(16) Sphere {
    Vec4 center;  // w holds the radius

    Sphere() = default;
    Sphere(float x, float y, float z, float radius) : center(x, y, z, radius) {}

    Vec4 const& GetCenter() const { return center; }
    float GetRadius() const { return center.w; }
    // The ray from origin along the unit direction: true with the distance of
    // the first hit in (0, maximum), or with 0 when the origin is inside.
    bool Intersects(float& distance, Vec4 const& origin, Vec4 const& direction, float maximum) const;
};

}  // namespace VintraMath
