// The powers of a character's melee weapon: the weapon throw (the player's
// and an AI's), which takes the weapon from the hand and hands it to the
// thrown weapon's timer, and the damage step of a blade hit: the damage
// record from the hit, the victim's notice, and the hit's feedback (the
// no-damage effect and cue, disintegration, hit effects and a physical push
// on a body a behaviour drives). RegisterBladeAbilities puts the three
// starts in the function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes (by name CRC).
constexpr uint32_t kBladeThrownCueAttrib = 0xF6BB4CE3;       // int: the loop the thrown weapon plays
constexpr uint32_t kBladeDisintegrateAttrib = 0xFA4DB975;    // int effect
constexpr uint32_t kBladeNoDamageEffectAttrib = 0x5FC3C703;  // int effect
constexpr uint32_t kBladeNoDamageCueAttrib = 0xBE352052;     // int cue on a victim that is not the player
constexpr uint32_t kBladeNoDamageCueOtherAttrib = 0x849A5882;   // int cue otherwise
constexpr uint32_t kBladeNoHitEffectsAttrib = 0x460F65DD;    // bool
constexpr uint32_t kBladeReactionKindAttrib = 0xE9171736;    // value: 19 never pushes
constexpr uint32_t kBladeHitCueAttrib = 0x4A5AEFA4;          // int
// Ren attributes: the attacker's hit effects by severity class 1 to 3, the
// victim's own hit effect, its refusal of pushes and its push strength.
constexpr uint32_t kBladeSeverityEffectAttribs[3] = {0xE0EBAF74, 0x5B25A99B, 0xF1C089DC};
constexpr uint32_t kBladeVictimEffectAttrib = 0x90159F9D;
constexpr uint32_t kBladeNoPushAttrib = 0x1AEE102B;
constexpr uint32_t kBladePushStrengthAttrib = 0x8A7BBEA8;
constexpr int kBladeHitEvent = 150;           // on the attacker after every blade hit
constexpr int kBladeThrowingEvent = 412;      // cleared on a thrower
constexpr int kBladeDeflectStatus = 67;       // the victim deflects: no no-damage feedback
constexpr uint16_t kBladeNoPushKind = 19;
// The damage record's extra float that carries the attack's travel distance (attribute 0xC4995205).
constexpr int kBladeTravelDistanceSlot = 3;

// The class of a reaction kind that picks the attacker's hit effect: 1 to 3, 0 none, 4 any other.
int BladeSeverityClass(int reactionKind);

// The throw shared by the player and the AIs: false without a weapon or
// when it cannot be taken from the hand; a timer the manager refuses gives
// the weapon back at once and answers false.
bool StartGlaiveThrow(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data);
bool AbilityGlaiveThrow(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIGlaiveThrow(RenID owner, AbilityAssetKey ability, AbilityData* data);
// Owner the attacker, the data's target the victim and its hit location the hit.
bool AbilityEmberbrandDamage(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterBladeAbilities();

} // namespace Morvek
