// How far an AI can go in a straight line: the farthest point along a
// direction, within a distance, that the world's solid geometry leaves open.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// From start along the direction (flattened to the ground plane) at most
// distance far; a wall on the way stops the point half a unit short of it,
// never behind the start. The Ren itself is no obstacle. Without a
// collision world the whole distance is open.
VintraMath::Vec4 AIComputeReachablePoint(const VintraMath::Vec4& direction, const VintraMath::Vec4& start, RenID ren,
                                         float distance);

} // namespace Morvek
