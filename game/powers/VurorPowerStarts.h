// The start routines and timer callbacks of the grip and push powers: the
// grip's focus, lift, throw, impale, drop, push and choke, the AI's timed
// grip throws of objects and opponents, the push from the shoulder with its
// aim cone, the push steps of the blade-and-push combos, and the area damage
// start with the damage step other abilities share. They drive the grip
// through the user's VurorGripComp; RegisterVurorPowerStarts puts them in
// the ability function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstdint>
#include <span>

struct Ability;

namespace Morvek {

struct VurorGripThrowRequest;

// What the grip's starts reach of the player that is not on this side of the
// game: the grip focus level of its progression and its stick mini game.
// A hook left null answers 0 (no focus level; a mini game never succeeds).
struct VurorGripPlayerHooks {
    float (*focusLevel)(RenID player) = nullptr;
    void (*startFocusMiniGame)(RenID player, float focusTime) = nullptr;
    int (*miniGameState)(RenID player) = nullptr;   // 2: succeeded
    void (*endFocusMiniGame)(RenID player) = nullptr;
    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
VurorGripPlayerHooks& GetVurorGripPlayerHooks();

// The grip starts (user, ability, data) → the start succeeded.
bool AbilityGripFocusStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityGripLiftStart(RenID user, AbilityAssetKey ability, AbilityData* data, float extraDistance, bool allowGroup);
// With a direction the held Ren flies along it; without one along the grip's
// aimed direction, or the user's facing when nothing was aimed.
bool AbilityGripThrowStart(RenID user, AbilityAssetKey ability, AbilityData* data, const float* direction);
bool AbilityGripImpaleStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityGripDropStart(RenID user, AbilityAssetKey ability, AbilityData* data);
// Throws the held character down onto the floor below it: the grip's
// steering direction turns straight down and the character is told to slam
// (`In_DoGripSlam`, which its hold reaction follows) until that reaction
// takes it, or until the ability's time has run, and then lets go; a held
// thing without signals (a crate) is let go at once. False without anything
// held or without a free timer.
bool AbilityGripSlamStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityGripPushStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityGripChokeStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIGripThrowObjectsStart(RenID user, AbilityAssetKey ability, AbilityData* data);
bool AbilityAIGripThrowOpponentStart(RenID user, AbilityAssetKey ability, AbilityData* data);

// Their timer callbacks.
void AbilityGripFocusUpdate(RenID user, AbilityAssetKey ability, AbilityData* data);
void AbilityAIGripThrowObjectsUpdate(RenID user, AbilityAssetKey ability, AbilityData* data);
void AbilityAIGripThrowOpponentUpdate(RenID user, AbilityAssetKey ability, AbilityData* data);

// A throw ability's five throw values into a request (the flight's speed,
// longest time, guidance time and two carried values).
void ReadGripThrowParams(const Ability* definition, VurorGripThrowRequest& out);

// The pushes.
bool AbilityVurorPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool PushConeMissed(const VintraMath::Vec4& shoulder, const VintraMath::Vec4& target, const VintraMath::Vec4& forward,
                    const Ability* definition);
bool AbilityPushAtkABStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkBBStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkABBStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkABBCleanupStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushAtkABBAStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityPushInDirStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityDoDamageStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
// Damages the victim in the first word of the data's impulse by its damage scale.
bool AbilityApplyDamage(RenID owner, AbilityAssetKey ability, AbilityData* data);
void TendrilSpikeCrossUpdate(RenID caster, AbilityAssetKey ability, AbilityData* data);

// The glaive throw, whose timer slot belongs to the thrown weapon. What
// gives the weapon back to its thrower's hand and counts the accomplishment
// of a player's throw is not on this side of the game: its hooks (a null one
// does nothing).
struct GlaiveThrowHooks {
    bool (*release)(RenID thrower, RenID weapon) = nullptr;                      // takes the weapon from the hand
    void (*giveBack)(RenID thrower, RenID weapon, uint32_t handBone) = nullptr;   // bone 0: an AI's weapon attach
    void (*killAccomplishment)(RenID player, uint32_t event, int count) = nullptr;
    static std::span<const jov::ServiceSlot> Slots();
};
GlaiveThrowHooks& GetGlaiveThrowHooks();
// The slot's update (false only without a melee weapon component) and its end and interrupt.
bool AbilityGlaiveThrowUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data);
bool GlaiveThrowEnd(RenID weapon, AbilityAssetKey ability, AbilityData* data);
void GlaiveThrowSweepHits(RenID thrower, RenID weapon, AbilityAssetKey sweep, AbilityData* data);
void GlaiveThrowMoveBlade(VintraMath::Vec4* direction, RenID weapon, AbilityData* data, const Ability* definition,
                          float spinRate, float speed, float distance, float arcHeight, float arcFraction,
                          float sideOffset, float sideFraction, bool returning);
void GlaiveThrowFindTarget(RenID* out, RenID weapon, const VintraMath::Vec4* direction, float radius, int maxCount);

// The impale: the blade sticks into a bone of its victim, rides with it for
// the hold time, pulls it towards the thrower and flies home.
bool StartGlaiveThrowImpale(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data);
bool AbilityStartGlaiveThrowImpale(RenID thrower, AbilityAssetKey ability, AbilityData* data);     // the player's weapon
bool AbilityStartAIGlaiveThrowImpale(RenID thrower, AbilityAssetKey ability, AbilityData* data);   // the current slot's
bool AbilityGlaiveThrowImpaleUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data);
void ImpaleChooseBone(uint32_t* out, RenID victim, RenID weapon, const Ability* definition);
bool ImpaleGetBoneMatrix(RenID ren, VintraMath::Mat44* out, uint32_t bone);
bool ImpaleLeadByVelocity(RenID ren, uint32_t bone, const float* base, VintraMath::Mat44* inout);
bool ImpalePushRen(RenID ren, const VintraMath::Vec4* direction, uint32_t bone, float force);

// The projectile kinds the pushes launch (eProjectileType).
constexpr int kProjectileVurorPush = 2;
constexpr int kProjectileVurorGripPush = 3;
constexpr int kProjectileVurorPushBB = 5;

// Registers every start above in the ability function table.
void RegisterVurorPowerStarts();

} // namespace Morvek
