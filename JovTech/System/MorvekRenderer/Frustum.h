// Frustum planes of a combined view-projection matrix. Clip space is
// −w ≤ x, y ≤ w and 0 ≤ z ≤ w; a point p is inside a plane (a, b, c, d)
// when a·p.x + b·p.y + c·p.z + d ≥ 0.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

namespace Morvek {

constexpr int kFrustumPlaneCount = 6;   // left, right, bottom, top, near, far

void ExtractFrustumPlanes(VintraMath::Mat44 const& m, VintraMath::Vec4* planes);  // normalised by |(a, b, c)|
void FrustumPlanesFromMatrices(VintraMath::Mat44 const& first, VintraMath::Mat44 const* second,
                               VintraMath::Vec4* planes);  // planes of second × first, or of first alone

} // namespace Morvek
