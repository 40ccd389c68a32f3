// VintraMath::Frustum: six planes whose normals point inwards (a point inside
// gives a non-negative value with every plane), in the order near, left,
// right, bottom, top, far.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Plane.h"

namespace VintraMath {

struct alignas(16) Frustum {
    enum PlaneIndex { kNear = 0, kLeft, kRight, kBottom, kTop, kFar, kPlaneCount };
    Plane planes[kPlaneCount];

    void SetFromMatrix(Mat44 const& viewProjection);  // planes of v·m with clip −w ≤ x, y, z ≤ w
    Plane GetPlane(unsigned i) const;                 // (1, 0, 0, 0) for i above 5
};

}  // namespace VintraMath
