// The abilities that give rather than attack: experience effects, heals at
// once and over time, vazid energy, shields that mark the Rens around their
// owner, pickups whose effect travels to their owner, heals by a share of the maximum health, shown text, resistance
// buffs on the characters around and camera shakes for every player. The
// timed ones hand what is left of their gift over when their owner's
// abilities are stopped. RegisterSupportAbilities puts the starts in the
// function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of the support abilities (by name CRC).
constexpr uint32_t kSupportOverTimeAttrib = 0xBFF10D2E;        // float seconds of the over-time part
constexpr uint32_t kSupportAttachPointAttrib = 0xB9FD4CD6;     // string
constexpr uint32_t kSupportXpEffectAttrib = 0xFC63E1B0;        // int
constexpr uint32_t kSupportEnergyNowAttrib = 0xF2E83524;       // float
constexpr uint32_t kSupportEnergyOverTimeAttrib = 0x697CE8D5;  // float
constexpr uint32_t kSupportEnergyEffectAttrib = 0x4DC70A73;    // int
constexpr uint32_t kSupportHealNowAttrib = 0xAC1B4075;         // float: health at once; the share of the maximum (87)
constexpr uint32_t kSupportHealOverTimeAttrib = 0xE7CC1D2A;    // float
constexpr uint32_t kSupportHealEffectAttrib = 0x2A741E30;      // int
constexpr uint32_t kSupportRangeAttrib = 0x0D8944C2;           // float
constexpr uint32_t kSupportBuffRadiusAttrib = 0xEE79AE1C;      // float
constexpr uint32_t kSupportBuffDurationAttrib = 0x542B6963;    // float seconds
constexpr uint32_t kSupportBuffShieldAttrib = 0x154C7807;      // the buff's resistance-shield level
constexpr uint32_t kSupportShakeAttrib = 0xD187F404;           // int camera-shake asset
constexpr uint32_t kSupportTextAttrib = 0x62151BA5;            // string
constexpr uint32_t kSupportDrainBeamAttrib = 0xDCCEE821;       // int: the drain gem's beam effect
constexpr uint32_t kSupportPickupEffectAttrib = 0xBA41F883;    // int: the effect that travels to the owner
constexpr float kSupportDrainReach = 1.5f;                     // a hit this near the blade draws the beam there
// Ren booleans: a shield's owner while it runs, each Ren it marks, and a character the buffs never reach.
constexpr uint32_t kShieldOwnerFlag = 0xF661DA7B;
constexpr uint32_t kShieldMarkFlag = 0xD57E55B1;
constexpr uint32_t kBuffImmuneFlag = 0x7FBAC3F4;
constexpr uint16_t kHealDamageType = 17;
constexpr int kSupportAreaMax = 124;
constexpr int kBuffMax = 20;

bool AbilityAwardXp(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityHeal(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAddVurorEnergy(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityShield(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityHealPercentage(RenID owner, AbilityAssetKey ability, AbilityData* data);
// A pickup: its effect rises at the data's target and travels to the owner's
// "playerGather" point; linked ability A runs on the owner at the end (at
// once, answering false, when there is no effect to send).
bool AbilityPickup(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The drain gem: the owner heals at once and over time, and a beam effect
// stands at the hit (when it lies by the blade) or at the owner's blade.
bool AbilityHealthDrainGem(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityText(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityBuff(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityCameraShake(RenID owner, AbilityAssetKey ability, AbilityData* data);

void AwardXpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void HealUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void HealStop(RenID owner, AbilityAssetKey ability, AbilityData* data);   // the heal that is left
void EnergyUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void EnergyStop(RenID owner, AbilityAssetKey ability, AbilityData* data);   // the energy that is left
void ShieldUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void PickupUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void PickupEnd(RenID owner, AbilityAssetKey ability, AbilityData* data);   // also its stop callback
void HealFollowUpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void BuffUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterSupportAbilities();

} // namespace Morvek
