// What the reactions ask about a character's simulated body: lying on its
// back, falling along its spine, the ground below, the time until it hits
// something. Each reads the parts of the body the character's physical
// behaviour holds and casts probe rays; none changes the body.
#pragma once

#include "engine/entity/Ren.h"

namespace Morvek {

bool IsLayingOnBack(RenID owner);
bool ReactionBalanceIsLayingOnBack(RenID owner);
// time (and distance) start at the largest float; false below 1 unit/s or without a hit.
bool ReactionAirborneTimeUntilImpact(RenID owner, float* time, float* distance, float* speed);
bool ReactionIsFallingAlongSpine(RenID owner);
bool IsSupportClose(RenID owner);
bool ReactionBalanceIsSupportedSlanted(RenID owner);
// distance starts at the largest float; false without ground within 2.1 below the spine.
bool GetHeightFromGround(RenID owner, float* distance, float normal[3]);

} // namespace Morvek
