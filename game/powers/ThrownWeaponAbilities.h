// A melee weapon thrown from the hand: it flies at its target on a weaving
// path (three units across its line, two waves a second), spinning and
// tilting, lifted and curved at the start of each leg, strikes the target
// with the definition's hit ability, turns back on arrival or after three
// seconds and is caught again at the wielder's hand. Its own timer (owner the
// weapon) flies it; the catch puts it back in the hand. The player throws its
// current weapon, an AI both of its melee weapons, which weave on opposite
// sides and turn back together.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

constexpr uint32_t kThrowPowerTypeAttrib = 0x85695ACA;   // value: 2, the thrower's throw-speed factor applies
constexpr uint32_t kThrowSpeedAttrib = 0x43583478;       // float units per second
constexpr uint32_t kThrowSpinAttrib = 0x654D5246;        // float radians per second about the world up axis
constexpr uint32_t kThrowCatchTimeAttrib = 0x71172EF7;   // float seconds the catch lasts
constexpr uint32_t kThrowTiltSwitchAttrib = 0x0FB6BE59;  // float: fraction of the leg where the tilt turns
constexpr uint32_t kThrowTiltAttrib = 0xFE243858;        // float degrees
constexpr uint32_t kThrowLiftAttrib = 0x74A50495;        // float
constexpr uint32_t kThrowLiftFadeAttrib = 0xE0C89491;    // float: fraction of the leg
constexpr uint32_t kThrowCurveAttrib = 0x49FE8DBF;       // float
constexpr uint32_t kThrowCurveFadeAttrib = 0xF1E9D36A;   // float: fraction of the leg
constexpr uint32_t kThrowHeightLimitAttrib = 0x038C28CE; // float: how far from the target point's height it follows
constexpr uint32_t kThrowCatchPointAttrib = 0xBA2AD578;  // VEC3 in the thrower's frame
constexpr uint32_t kThrowCatchNearAttrib = 0x0E75DAAA;   // float: within it the catch starts
constexpr uint32_t kThrowCatchStopAttrib = 0xA64B644F;   // float: within min of both it stops moving
constexpr uint32_t kThrowLoopCueAttrib = 0xF6BB4CE3;     // int: played at the throw, looped while thrown
constexpr uint32_t kThrowHitCueAttrib = 0xF7F0DE4A;      // int: played when the hit ability started
constexpr uint32_t kThrowCatchCueAttrib = 0xA3FD1947;    // int: played where it is caught
constexpr int kThrowCatchEvent = 32;                     // raised on the wielder as the catch begins
constexpr float kThrowTurnBackTime = 3.0f, kThrowLongestFlight = 10.0f, kThrowArrival = 1.0f;
constexpr float kThrowWeaveAmplitude = 3.0f;
constexpr int kThrowBackPhase = 4;

// The flight timer's serial; 0 for weapon 0 or when the manager refused
// the timer (the weapon is back in the hand then); -1 when the wielder
// would not let go of it.
int ThrowMeleeWeapon(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data);
bool AbilityThrowMeleeWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data);     // the player's
bool AbilityAIThrowMeleeWeapons(RenID owner, AbilityAssetKey ability, AbilityData* data);  // an AI's two
void ThrownWeaponUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data);
void ThrownWeaponCatch(RenID weapon, AbilityAssetKey ability, AbilityData* data);

void RegisterThrownWeaponAbilities();

} // namespace Morvek
