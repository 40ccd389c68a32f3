// Whether an entity is in the world, and where it stands for code that
// needs a point even for an entity without a location.
#pragma once

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

namespace Morvek {

inline bool RenIsInWorld(RenID h)
{
    const Ren* ren = RenGetRecord(h);
    return ren && (ren->flags & kRenFlagInWorld) != 0;
}

inline VintraMath::Vec4 RenGetPositionOrOrigin(RenID h)  // (0, 0, 0, 1) for a stale handle or no location
{
    const VintraMath::Vec4* p = RenGetPosition(h);
    return p ? *p : VintraMath::Vec4(0, 0, 0, 1);
}

} // namespace Morvek
