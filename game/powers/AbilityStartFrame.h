// What every ability start shares beyond its own work: the controller
// rumble that follows each execution, and the vulnerable time some powers
// leave their user in afterwards.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of the frame (by name CRC).
constexpr uint32_t kAbilityRumbleStrengthAttrib = 0x96B91C96;   // float
constexpr uint32_t kAbilityRumbleDurationAttrib = 0x2AAC31C1;   // float, seconds
constexpr uint32_t kAIVulnerableEndedEvent = 0x18BB2CFC;        // brain event: the vulnerable time is over

// A player user's controller rumbles (motor 2) with the definition's
// strength for its duration; false for a strength of 0 or less or a user
// that is not a player.
bool PlayAbilityRumble(RenID owner, AbilityAssetKey ability);
// Sets the user vulnerable for the definition's "ability_vulnerable_time"
// and ends it when that timer does; a time of 1.1920929e-7 or less does
// nothing. True.
bool StartAbilityVulnerableTime(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The vulnerable time's timer callback: on its final call the user's
// vulnerable event is cleared and its brain told.
void RepulseSlamUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

// The rumble after every execution, in the execution's after hook.
void RegisterAbilityRumble();

} // namespace Morvek
