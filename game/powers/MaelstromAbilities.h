// The maelstrom, charged while the power is held, released as a projectile
// whose strength depends on how long it charged, standing where it lands as
// an area that fires lightning arcs at the enemies inside; and the boss's
// bombard charge, a bolt on a bombarded object that sets off a linked
// ability where the object strikes. RegisterMaelstromStarts puts the starts
// in the function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

namespace Morvek {

constexpr uint32_t kMaelstromChargeTimeAttrib = 0x278DFC79;   // of linked ability A
constexpr uint32_t kMaelstromFullChargeAttrib = 0xA1198ED7;
constexpr uint32_t kMaelstromSpeedAttrib = 0x43583478;
constexpr uint32_t kMaelstromRangeAttrib = 0xDBD53889;
constexpr uint32_t kMaelstromDurationAttrib = 0x26AE1494;
constexpr uint32_t kMaelstromIntervalAttrib = 0x22EA6256;
constexpr uint32_t kMaelstromMaxTargetsAttrib = 0x3A40A686;
constexpr uint32_t kMaelstromRadiusAttrib = 0x84B12DEA;
constexpr uint32_t kBombardDurationAttrib = 0xBFF10D2E;
constexpr uint32_t kBombardEndEffectAttrib = 0xDCCEE821;

bool AbilityMaelstromChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data);    // true
bool AbilityMaelstromReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data);   // true when it launched
bool AbilityMaelstromAreaEffectStart(RenID owner, AbilityAssetKey ability, AbilityData* data); // true
bool AbilityOverlordBombardChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data);

// The charge timer's update: the charge itself shows nothing here.
void AbilityMaelstromChargeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void AbilityMaelstromAreaUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void MaelstromVolley(RenID owner, RenID extra, AbilityAssetKey ability, AbilityData* data);
void AbilityBombardChargeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterMaelstromStarts();

} // namespace Morvek
