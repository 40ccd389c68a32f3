// The short start routines of the ability function table that mostly serve
// AIs: rank-ups and fixed answers, the resistance shield, ranged-weapon aim,
// recoil and continuous recoil, the projectile dodge, teleport, summon,
// daze, damage over time, mana drain, ground slam and the others; and the
// per-frame and interrupt callbacks they hand to the ability manager.
// RegisterAIAbilityStarts puts the starts in the table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of these starts (by name CRC).
constexpr uint32_t kResistanceShieldKind = 0x709E6A23;
constexpr uint32_t kRecoilBurstMinAttrib = 0x470D08A8;     // float seconds
constexpr uint32_t kRecoilBurstMaxAttrib = 0x60B66F99;
constexpr uint32_t kRecoilPauseMinAttrib = 0x2D0902B1;
constexpr uint32_t kRecoilPauseMaxAttrib = 0x6D467AC7;
constexpr uint32_t kRecoilShotRateAttrib = 0x1E712D0F;     // float shots per second
constexpr uint32_t kRecoilEndSignalAttrib = 0xF9F8817F;    // int in-signal at the burst's end
constexpr float kProjectileDodgeSeconds = 5.0f;
constexpr int kContinuousRecoilPause = 3;                  // the data's phase during the pause

// The starts of rank-ups and fixed answers, the shield, the AI's ranged weapons and the projectile dodge.
bool AbilityRankUp(RenID owner, AbilityAssetKey ability, AbilityData* data);   // true with a character component
bool AbilityResistanceShield(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAimRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityRecoilRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityContinuousRecoilRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityProjectileDodge(RenID owner, AbilityAssetKey ability, AbilityData* data);

// Bursts of recoil shots and cool-down pauses (timerA the burst, timerB the
// shots and the pause), until the owner stops firing or the burst is cut short.
void ContinuousRecoilUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void ContinuousRecoilInterrupt(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The projectile's path runs from the data's position along its direction;
// the owner dodges once its distance from the path falls below the data's
// first value (1 when that is not positive).
void ProjectileDodgeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterAIAbilityStarts();

} // namespace Morvek
