// The frame's overlays and the physics debug view: the physics manager draws
// the physics world through three callbacks that turn its points, lines and
// triangles into immediate draws of the renderer.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekEngine;

// Each opens an immediate draw with the translucent debug colour material and
// the identity draw matrix, writes the corners in the colour (each lane
// clamped to 0 … 1) and closes it. The result is the draw's handle, 0 when
// the draw could not begin.
uint32_t MorvekDebugDrawPoint(const VintraMath::Vec4& p, const VintraMath::Vec4& colour);
uint32_t MorvekDebugDrawLine(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& colour);
uint32_t MorvekDebugDrawTriangle(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                                 const VintraMath::Vec4& colour);

// Asks the physics manager to draw the physics world, seen from the active
// view's camera with the renderer's near and far planes and the engine's
// field of view, then flushes immediate drawing.
void MorvekDrawOverlays(MorvekEngine* engine);
