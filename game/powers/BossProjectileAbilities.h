// The boss's projectile powers: the spore dust from its shoulder, the tendril
// spike, the collected debris cannon and its firing. The charged ones hold a
// timer for their charge time and fire at its end, but only while the boss
// keeps the definition's wind-up signal up; dropping it ends the charge at
// once and fires nothing. RegisterBossProjectileAbilities puts the starts in
// the function table (the spike cross's is the push powers').
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

constexpr uint32_t kBossChargeTimeAttrib = 0x26AE1494;   // float seconds: the charge timer's length
constexpr uint32_t kBossShotSpeedAttrib = 0x43583478;    // float units per second
constexpr uint32_t kBossShotLifetimeAttrib = 0xEAA0ED2C; // float seconds
constexpr uint32_t kBossAttachPointAttrib = 0xA34832C5;  // string: the attached Ren the shot leaves from
constexpr float kBossPullBack = 1.25f;                   // aimed shots start this far behind their start point

bool AbilitySporeDust(RenID boss, AbilityAssetKey ability, AbilityData* data);
// The start of the tendril spike and of the debris cannon's collection.
bool AbilityBossChargeStart(RenID boss, AbilityAssetKey ability, AbilityData* data);
// Per frame of a charge: the charge test; at the final call (phase 2) the
// shot unless the charge ended early. Also the start of the cannon's firing:
// with phase 2 it fires at once, otherwise it only tests the charge.
bool DebrisCannonUpdate(RenID boss, AbilityAssetKey ability, AbilityData* data);
void TendrilSpikeUpdate(RenID boss, AbilityAssetKey ability, AbilityData* data);

void RegisterBossProjectileAbilities();

} // namespace Morvek
