// VintraMath::BoundingBox: an axis-aligned box, min then max. Empty while min
// lies above max; a new box is empty.
#pragma once

#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace VintraMath {

struct alignas(16) BoundingBox {
    Vec4 min{kLargest, kLargest, kLargest, kLargest};
    Vec4 max{-kLargest, -kLargest, -kLargest, -kLargest};

    BoundingBox() = default;
    BoundingBox(Vec4 const& lo, Vec4 const& hi) : min(lo), max(hi) {}

    bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void AddPointSelf(float const* p);  // grows the box over x, y, z of p
};

inline void BoundingBox::AddPointSelf(float const* p) {
    min = Vec4(V4Min(min.ToV4(), V4(p[0], p[1], p[2], min.w)));
    max = Vec4(V4Max(max.ToV4(), V4(p[0], p[1], p[2], max.w)));
}

}  // namespace VintraMath
