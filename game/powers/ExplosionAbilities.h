// Powers that launch or explode once: the storm charge (a marker for its
// release and a timer that outlasts the third charge level), the spherical
// explosion (a burst of push bolts in every direction), the direct explosion
// of a Ren, the fireball thrown from a hand and the grip combo's window.
// RegisterExplosionAbilities puts the five starts in the function table.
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
constexpr uint32_t kGripComboWindowAttrib = 0xBFF10D2E;   // float seconds the combo stays open
constexpr uint32_t kGripComboEndEffectAttrib = 0xF387C7D8; // int: effect at the victim when the combo ends
constexpr float kExplosionRadiusMax = 100.0f;
constexpr int kPlayerMirroredFlagEvent = 9;               // the player flag mirrored here: no lower ring
constexpr int kGripComboVictimEvent = 191;                // raised on the victim while the combo runs
constexpr int kGripComboRenewStatus = 47;                 // the victim's status flag that restarts the window

bool AbilityStormCharge(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilitySphericalExplosion(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityDoExplosion(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityFireball(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The grip combo holds its gripped victim while the window lasts (each time
// the victim raises status 47 the slot's hold starts over) and ends in the
// grip-held lightning explosion.
bool AbilityGripCombo(RenID owner, AbilityAssetKey ability, AbilityData* data);
void GripComboUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterExplosionAbilities();

} // namespace Morvek
