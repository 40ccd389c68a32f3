#pragma once
// The portal visibility walk: from the camera's sector, through every open
// portal that faces away from the camera and projects onto the part of the
// screen still open, into the sector behind it with the screen rectangle
// narrowed to the portal. Every sector reached is handed to a visitor; the
// standard one stamps it visible under the current visit stamp.

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

namespace Morvek {

struct Camera;

// Once per view, after the caller advanced the visit stamp: stamps the
// global, reference and forced-visible sectors and everything seen from the
// camera's sector (none: only those three kinds), and rebuilds the visible mask.
void UpdateVisibleSectors(const SectorCameraBlock& camera, Sector* cameraSector);
void UpdateVisibleSectors(const Camera& camera, Sector* cameraSector);  // a view's camera record

// Projects a polygon to normalised screen coordinates (x, y of each output
// point), clipped at the eye plane; returns the number of points, at most
// twice the corner count. out must have room for that many.
int ProjectPortalToScreen(const Sector* sector, const VintraMath::Mat44& view, const VintraMath::Mat44& projection,
                          const VintraMath::Vec4* corners, int cornerCount, VintraMath::Vec4* out);

} // namespace Morvek
