// The two ability functions that put an AI character into jet flight and
// back on its feet (ABILITYFUNC_START_FLYING, ABILITYFUNC_STOP_FLYING). Both
// are instantaneous and answer true; a step whose component the Ren lacks
// (AI component, event component, locomotion, chore manager) is skipped.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

namespace Morvek {

// The flying flag, the brain's start event, the start chore, the "Jetpack"
// locomotion context and both step-height signals raised.
bool AbilityStartFlying(RenID ren, AbilityAssetKey ability, AbilityData* data);
// The flag and the brain's stop event, "CombatRanged" with a ranged weapon
// else "Combat", the stop chore, and both step-height signals lowered.
bool AbilityStopFlying(RenID ren);
void RegisterFlyingAbilities();   // both in the ability function table

} // namespace Morvek
