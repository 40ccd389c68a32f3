// Powers that launch or explode once: the storm charge (a marker for its
// release and a timer that outlasts the third charge level), the spherical
// explosion (a burst of push bolts in every direction), the direct explosion
// of a Ren, and the fireball thrown from a hand. RegisterExplosionAbilities
// puts the four starts in the function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of these powers (by name CRC).
constexpr uint32_t kBurstAbilityAttrib = 0x406EA9E8;      // int: the ability the burst's bolts carry
constexpr uint32_t kExplosionForceAttrib = 0x230D3255;    // float, above 0
constexpr uint32_t kExplosionRadiusAttrib = 0x0D8944C2;   // float, above 0 and at most 100
constexpr uint32_t kExplosionEffectAttrib = 0xDB3FEF13;   // string: the explosion's event effect
constexpr uint32_t kExplosionModeAttrib = 0xE93F0F28;     // value: only 1 explodes
constexpr uint32_t kExplosionFlagAttrib = 0x6A0DBC11;     // bool: only characters whose gate is set
constexpr uint32_t kFireballHeightAttrib = 0x82CA6271;    // float added to the aim point
constexpr float kExplosionRadiusMax = 100.0f;
constexpr int kPlayerMirroredFlagEvent = 9;               // the player flag mirrored here: no lower ring

bool AbilityStormCharge(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilitySphericalExplosion(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityDoExplosion(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityFireball(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterExplosionAbilities();

} // namespace Morvek
