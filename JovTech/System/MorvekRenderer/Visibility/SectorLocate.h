#pragma once
// Which sector a point is in, and into which sector a move leads. A point is
// located through the sector volume map when the level has one, otherwise
// through the nearest portal; a move from a known sector follows the portals
// the moving point crosses.

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "engine/entity/Ren.h"

namespace Morvek {

class Portal;
class Sector;
class View;

// The first portal of the pair whose centre is nearest (ties: the lower index); -1 and 0 with no portals.
int FindNearestPortal(const VintraMath::Vec4& point, float* outDistanceSqr);
Portal* FindNearestPortalRecord(const VintraMath::Vec4& point, float* outDistanceSqr);
// The sector at a point, or null; never a sector that is not an area.
Sector* FindSectorAtPoint(const VintraMath::Vec4& point, float radius);
// The sector at a world matrix's position; null for no matrix or no sector there.
Sector* FindSectorAtMatrix(const VintraMath::Mat44* matrix);
// Moves the entity between member lists when its sector changes; null with no sectors at all. A move that
// finds no sector leaves the entity where it is.
Sector* MoveEntityForPosition(RenID ren, Sector* current, const VintraMath::Vec4& oldPos,
                              const VintraMath::Vec4& newPos);
// The sector holding the view camera's eye, searched in all sectors (null in
// none); it becomes the view's current and visibility sector.
Sector* LocateViewSector(View& view);
// The sector at the point and the neighbours whose portals lie within radius; 0 while sectors are disabled.
int GatherSectorsAroundPoint(const VintraMath::Vec4& point, float radius, Sector** out, int capacity);

} // namespace Morvek
