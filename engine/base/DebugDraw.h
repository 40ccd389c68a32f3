// Debug points, lines and triangles drawn with the renderer's immediate
// draws: the physics debug view's callbacks, and any system's debug shapes.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

// Each opens an immediate draw with the translucent debug colour material and
// the identity draw matrix, writes the corners in the colour (each lane
// clamped to 0 … 1) and closes it. The result is the draw's handle, 0 when
// the draw could not begin.
uint32_t MorvekDebugDrawPoint(const VintraMath::Vec4& p, const VintraMath::Vec4& colour);
uint32_t MorvekDebugDrawLine(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& colour);
uint32_t MorvekDebugDrawTriangle(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                                 const VintraMath::Vec4& colour);
