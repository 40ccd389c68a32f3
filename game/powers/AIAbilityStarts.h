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
constexpr uint32_t kAbilityRangeMinAttrib = 0xBFF10D2E;    // float: the daze's and the damage's least duration
constexpr uint32_t kAbilityRangeMaxAttrib = 0x83FC3277;
constexpr uint32_t kDamageOverTimeEffectAttrib = 0xDCCEE821;   // int effect while the damage runs
constexpr uint32_t kDamageOverTimePointAttrib = 0xB9FD4CD6;    // string attach point of that effect
constexpr uint32_t kUIShowTextAttrib = 0xDCCCBBE7;         // string
constexpr uint32_t kUIShowCueAttrib = 0xE6643F4E;          // int audio cue
constexpr uint32_t kGroundSlamRadiusAttrib = 0x62D1820B;
constexpr uint32_t kGroundSlamMinAttrib = 0x4121D7A1, kGroundSlamMaxAttrib = 0x7D2CE8F8;
constexpr uint32_t kGroundSlamValueAttrib = 0x553E2AFA;
constexpr uint32_t kTeleportDistanceAttrib = 0x4FA87DE0;
constexpr uint32_t kSummonSpawnDefAttrib = 0x1BD4A45C;     // a spawn definition
constexpr uint32_t kSummonAtTargetAttrib = 0x43FB43E8;     // bool
constexpr uint32_t kSummonAheadAttrib = 0x7D4FADCC;        // bool: this far towards the target
constexpr uint32_t kSummonAheadDistanceAttrib = 0x5A1A7274;
constexpr uint32_t kDrainRateAttrib = 0x5E21C34F;          // float per second
constexpr uint32_t kDrainEffectAttrib = 0xBA41F883;        // int effect at each drained target
constexpr uint32_t kVurorLockKindAttrib = 0x7453F59E;      // string: the kind of lock asked for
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

// Teleport, summon, daze, damage over time, the shown text, ground slam,
// mana drain (each call one frame's worth; always false) and the ranged weapon.
bool AbilityTeleport(RenID caster, AbilityAssetKey ability, AbilityData* data);   // false after 8 tries
bool AbilitySummon(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorPowerDaze(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityDoDamageOverTime(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityUIShow(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityGroundSlam(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityDrainMana(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The vazid lock asked of the target (a refused one a medium block of a
// blocking caster), the block counter's deflection onto the attacker it
// countered last, and the jump attack's charged landing blast.
bool AbilityVurorLockStart(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityBlockCounterDeflect(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityJumpAtkChargeDown(RenID caster, AbilityAssetKey ability, AbilityData* data);
void DazeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void DamageOverTimeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The dash's per-frame step (the data's direction added to the motion) and the stop at its end.
void VurorDashUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterTeleportSummonStarts();
void RegisterAIAbilityStarts();   // every start of this header

} // namespace Morvek
