// The pushes that act on one victim's body and the powers built on them:
// the push routine that turns a push ability into the force, direction and
// body part of one push; the grip push hit, the forward push attack, the
// AI's dash and its picked-up and thrown objects; the area push damage, the
// triple push and the dash push; repulse, the repulse slam and the charged
// vazid wave. RegisterPushPowers puts their starts in the ability table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

// Ability attributes of the push routine (by name CRC).
namespace PushAttrib {
constexpr uint32_t kKind = 0x85695ACA;              // value: 3 push, 6 repulse
constexpr uint32_t kForceMin = 0x4121D7A1;
constexpr uint32_t kForceMax = 0x7D2CE8F8;          // also the push damage's push strength
constexpr uint32_t kFullChargeTime = 0xD2D39A62;
constexpr uint32_t kTiltMin = 0x2D5ABB4A, kTiltMax = 0x11578413;   // degrees
constexpr uint32_t kHoldTime = 0x553E2AFA;
constexpr uint32_t kRedirect = 0x2F28FA2B;          // bool: push toward another Ren
constexpr uint32_t kRedirectLength = 0x5CF8A478;
constexpr uint32_t kRedirectHalfAngle = 0x94379089; // degrees
constexpr uint32_t kSecondCurve = 0x69794E08;       // bool
// Falloff sets: start fractions, end values and middle keys of the two curves.
struct FalloffTags {
    uint32_t start1, start2, end1, end2, midX1, midY1, midX2, midY2;
};
constexpr FalloffTags kObjectFalloff = {0x32B74E12, 0xA5ADA557, 0x35A3BC40, 0xFD91714B,
                                        0x8A37BA5B, 0x2C40B1EF, 0xBC8E26BA, 0x1AF92D0E};
constexpr FalloffTags kCharacterFalloff = {0xAF6A8535, 0xA88E33B6, 0x97DD3903, 0x1EAFA307,
                                           0x467EBFD4, 0xC1D87497, 0xB0F53555, 0x3753FE16};
constexpr uint32_t kHitEffect = 0x4D1162EB;         // int effect at the victim's aim point
constexpr uint32_t kAttackPitch = 0x00102CAD;       // degrees
constexpr uint32_t kDashSpeed = 0x57453275;
constexpr uint32_t kObjectAsset = 0xB671D5D8;       // int actor asset picked up
constexpr uint32_t kObjectPoolSize = 0x1B7A9E46;    // value
constexpr uint32_t kThrowSpeed = 0xFB2827B7;
constexpr uint32_t kThrowSpin = 0x33824E08;
constexpr uint32_t kProjectileSpeed = 0x43583478;
constexpr uint32_t kDuration = 0x26AE1494;
constexpr uint32_t kCue = 0xE6643F4E;
// Push damage and the dash push.
constexpr uint32_t kPushBodies = 0x9B7753B0;        // bool
constexpr uint32_t kKillEffect = 0xFA4DB975;        // int
constexpr uint32_t kDashRadius = 0x84B12DEA;
constexpr uint32_t kDashOffset[3] = {0x4E6062EF, 0x82CA6271, 0x0C456592};
constexpr uint32_t kDashImpact = 0xA58E2E9D;
constexpr uint32_t kDashConeAngle = 0x16C1656B;     // degrees
constexpr uint32_t kDashDistance = 0xDBD53889;      // the player's dash record
} // namespace PushAttrib

// Ren attributes the push routine reads (by name CRC).
constexpr uint32_t kRenChargeBonusAttrib = 0x7D042EBA;     // on the pusher
constexpr uint32_t kRenPlayerPushScaleAttrib = 0x95329863; // on a player victim
constexpr uint32_t kRenPushScaleAttrib = 0x1D1AD719;       // on any other victim
constexpr uint32_t kRenPushMassFactorAttrib = 0x0E543D26;  // negative: the player's push-by-mass curve
constexpr uint32_t kRenPushBoneAttrib = 0x9EFA23D0;        // string: where an AI of mobility type 0 is pushed

constexpr int kPushVictimEvent = 200;   // raised on every Ren the push damage handles
constexpr int kDashPushEndEvent = 201;  // the dash push ran its time

// Pushes the data's target once by the push ability: true when a push was
// applied. A vanished victim ends the pusher's timers of the ability.
bool PushAbilityTarget(RenID owner, AbilityAssetKey ability, AbilityData* data);

// The starts (owner, ability, data) → the start succeeded.
bool AbilityGripPushHitStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkAABStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorDashStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPickUpObjectStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityThrowObjectStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorPushDamageStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkAAABStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityDashPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The dash push's sweep, each frame of its untimed slot.
void AbilityDashPushUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

// Repulse and the vazid wave.
bool AbilityRepulseChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityRepulseReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIRepulseStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIRepulseSlamStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorWaveChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorWaveReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIChargedPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The launch the player's release and the AI's repulse share; true.
bool LaunchRepulse(RenID owner, AbilityAssetKey release, AbilityAssetKey level, AbilityData* data);
// Their per-frame callbacks.
void RepulseChargeLevelsUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void ChargeCompleteUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
void AIChargedPushUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);

void RegisterPushPowers();

} // namespace Morvek
