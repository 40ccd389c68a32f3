// Barycentric weights of a point in a tetrahedron.
#pragma once

#include "JovTech/Core/LibJOV/math/V4.h"

namespace VintraMath {

// weights = (wA, wB, wC, wD), summing to 1, with point = wA·A + wB·B + wC·C +
// wD·D; the point is inside when all four are ≥ 0. A flat tetrahedron gives
// meaningless weights.
void TetraBarycentric(V4* weights, V4 const& point, V4 const& a, V4 const& b, V4 const& c, V4 const& d);

}  // namespace VintraMath
