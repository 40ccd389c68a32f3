// The frame's overlays and the physics debug view: the physics manager draws
// the physics world through three callbacks that turn its points, lines and
// triangles into immediate draws of the renderer (engine/base/DebugDraw.h).
#pragma once

class MorvekEngine;

// Asks the physics manager to draw the physics world, seen from the active
// view's camera with the renderer's near and far planes and the engine's
// field of view, then flushes immediate drawing.
void MorvekDrawOverlays(MorvekEngine* engine);
