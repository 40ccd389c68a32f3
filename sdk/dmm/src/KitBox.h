// Boxes of node positions, for the kit's own sources.
#pragma once

#include "DMMTypes.h"

#include <cfloat>
#include <cmath>

namespace Pixelux::kit {

// The empty box is inverted, so the first point passed to GrowBox sets both corners, and with no
// points min stays above max.
inline void EmptyBox(Vector* min, Vector* max)
{
    *min = Vector{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    *max = Vector{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
}

inline void GrowBox(Vector* min, Vector* max, const Vector& p)
{
    min->x = std::fmin(min->x, p.x);
    min->y = std::fmin(min->y, p.y);
    min->z = std::fmin(min->z, p.z);
    max->x = std::fmax(max->x, p.x);
    max->y = std::fmax(max->y, p.y);
    max->z = std::fmax(max->z, p.z);
}

}  // namespace Pixelux::kit
