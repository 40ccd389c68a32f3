// Timed boosts of the player character: the six power-ups (invincibility,
// damage increase, the health-drain aura, infinite energy, super lightning,
// super push), of which one runs at a time and whose highlight blinks ever
// faster toward its end, and the six encounter boosts (super lightning, push
// and grip ranks, rage, vampire attack, combat trance). Each undoes its change
// when its timer ends or is stopped; any owner but the player is refused.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

constexpr uint32_t kPowerUpColourAttrib = 0xBE0A2094;       // three floats: the highlight's colour
constexpr uint32_t kPowerUpCueAttrib = 0xE6643F4E;          // int: cue at the start
constexpr uint32_t kPowerUpDurationAttrib = 0x26AE1494;     // float seconds
constexpr uint32_t kPowerUpFactorAttrib = 0xC2E0DA48;       // float: damage increase, rage
constexpr uint32_t kDrainPerSecondAttrib = 0x1BEB3735;      // float: the aura's drain, the rage's own loss
constexpr uint32_t kDrainRadiusAttrib = 0x7A9BFDE9;         // float
constexpr uint32_t kDrainHealFractionAttrib = 0x5A38DAEC;   // float: share of the drained health healed
constexpr uint32_t kDrainLinkIntervalAttrib = 0x22EA6256;   // float seconds between the drain's linked abilities
constexpr uint32_t kSuperLightningAttrib = 0xAEC43099;      // float
constexpr uint32_t kSuperPushAttribs[2] = {0x286F44E4, 0x45B2BC47};
constexpr uint32_t kVampireFactorAttrib = 0xB2739B99;       // float
constexpr uint32_t kTrancePushAttrib = 0x60ADE8F6;          // float, percent
constexpr uint32_t kTranceRechargeAttrib = 0x2D3605B7;      // float, percent
constexpr uint32_t kTranceDamageAttrib = 0xD574A5C9;        // float, percent
constexpr uint32_t kTranceEffectAttrib = 0xDCCEE821;        // int effect
constexpr uint32_t kTranceAttachAttrib = 0xB9FD4CD6;        // string attach point
constexpr int kDrainEvent = 142, kSuperLightningEvent = 143, kSuperPushEvent = 144;
constexpr uint32_t kInfiniteEnergyMeterFlag = 0x2;

// The six power-ups (91 to 96).
bool StartPowerUp(RenID owner, AbilityAssetKey ability, AbilityData* data);
void PowerUpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool EndPowerUp(RenID owner, AbilityAssetKey ability);   // true; also the timer's stop
// The six encounter boosts (114 to 119).
bool StartEncounterBoost(RenID owner, AbilityAssetKey ability, AbilityData* data);
void EncounterBoostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterPowerUpAbilities();

} // namespace Morvek
