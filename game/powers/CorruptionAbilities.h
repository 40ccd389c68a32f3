// Corruption: a damage over time that spreads from victim to victim. A
// victim loses health every frame and wears a body effect; at an interval
// it passes the corruption on to the characters near it, each new victim
// with a shorter corruption than its source. It is cast by a charge whose
// pulses corrupt around the caster and a release that throws a corruption
// bolt, by an area that pulses around a point, and at a single target; all
// of them end in the same corruption timer. RegisterCorruptionAbilities puts
// the four starts in the function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of corruption (by name CRC).
constexpr uint32_t kCorruptionRadiusAttrib = 0x84B12DEA;         // float: spread radius, also the area pulse's
constexpr uint32_t kCorruptionDamageAttrib = 0x5E21C34F;         // float per second
constexpr uint32_t kCorruptionLossAttrib = 0x9E5D8D16;           // float: duration lost per generation, percent
constexpr uint32_t kCorruptionShortestAttrib = 0xBFF10D2E;       // float: shortest duration that still spreads
constexpr uint32_t kCorruptionIntervalAttrib = 0x22EA6256;       // float seconds: spreads and pulses
constexpr uint32_t kCorruptionRewardBonusAttrib = 0x1359D31A;    // float
constexpr uint32_t kCorruptionRangeAttrib = 0xDBD53889;          // float: the bolt's range
constexpr uint32_t kCorruptionPulseAbilityAttrib = 0x17264336;   // int: ability asset the charge pulses apply
constexpr uint32_t kCorruptionLargestRadiusAttrib = 0x62D1820B;  // float
constexpr uint32_t kCorruptionRadiusGrowthAttrib = 0x5125F950;   // float per second of charge
constexpr uint32_t kCorruptionBodyEffectAttrib = 0xDCCEE821;     // int: the character effect set on the bones
constexpr uint32_t kAbilityDurationAttrib = 0x26AE1494;          // float seconds
constexpr uint32_t kAbilitySpeedAttrib = 0x43583478;             // float units per second
constexpr uint32_t kChargeLevel1Attrib = 0x6A455D72;             // float seconds
constexpr uint32_t kChargeLevel2Attrib = 0xA1198ED7;
constexpr uint32_t kChargeLevel3Attrib = 0x278DFC79;

constexpr int kCorruptionStatImmune = 1;        // non-zero: never corrupted
constexpr int kCorruptionStatDamage = 10;       // percent of the damage taken
constexpr int kCorruptionStatPulseDuration = 11;   // percent of a pulse's duration
constexpr int kCorruptionChargeEvent = 163;     // the charge pulses only while the caster holds it
constexpr int kCorruptionRewardEvent = 165;     // a victim that dies meanwhile carries the reward bonus
constexpr int kCorruptionSpreadMax = 20;        // characters one spread looks at
constexpr int kCorruptionPulseMax = 100;        // characters one pulse looks at
constexpr uint16_t kCorruptionReactionKind = 30;

bool AbilityCorruptCharge(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityCorruptRelease(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityCorruptAreaEffect(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityCorruptSingleTarget(RenID owner, AbilityAssetKey ability, AbilityData* data);

// The corruption timer's callback (owner the caster, the data's target the
// victim); it is also the timer's stop callback, so a victim whose caster's
// abilities are stopped is clean again.
void CorruptionUpdate(RenID caster, AbilityAssetKey ability, AbilityData* data);
void CorruptionChargePulseUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void CorruptionAreaPulseUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

// Corrupts one character for the duration: false when it was passed over
// (no character component, already corrupted, the caster, immune, reached
// by the source timer's chain) or no timer slot was free.
bool CorruptCharacter(RenID caster, RenID victim, AbilityAssetKey ability, float duration, const AbilityData* data,
                      uint32_t sourceTimer);

void RegisterCorruptionAbilities();

} // namespace Morvek
