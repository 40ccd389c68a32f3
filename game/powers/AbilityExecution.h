// The one entry that starts an ability: it pins the definition, spends its
// vazid cost, does the player's bookkeeping and dispatches on the
// definition's ability function to a start routine. The start routines are
// registered in one table as their powers arrive; a function nobody has
// registered answers false. CanExecuteAbility answers beforehand whether a
// Ren may use an ability on a target now, as a mask of reasons.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "game/powers/AbilityFunc.h"

#include <cstdint>

struct Ability;

namespace Morvek {

class AIComp;

// (user, ability, the caller's data) → the start succeeded.
using AbilityStartRoutine = bool (*)(RenID user, AbilityAssetKey ability, AbilityData* data);
// Runs after every dispatch, whatever the start routine answered.
using AbilityAfterExecution = void (*)(RenID user, AbilityAssetKey ability, AbilityData* data);

// Reasons of CanExecuteAbility (on entry the ones the caller cares about).
constexpr uint32_t kAbilityOutOfRange = 0x1;
constexpr uint32_t kAbilityInvalidTarget = 0x2;
constexpr uint32_t kAbilityBusy = 0x4;
constexpr uint32_t kAbilityNeedsLineOfSight = 0x8;
constexpr uint32_t kAbilityMissing = 0x20;
constexpr uint32_t kAbilityOutsideOuterCone = 0x200;
constexpr uint32_t kAbilityOutsideInnerCone = 0x400;
constexpr uint32_t kAbilityTooClose = 0x800;
constexpr uint32_t kAbilityNoEnergy = 0x1000;
constexpr uint32_t kAbilityPitchTooSteep = 0x2000;
constexpr uint32_t kAbilityMustBeFlying = 0x4000;
constexpr uint32_t kAbilityMustNotBeFlying = 0x8000;
constexpr uint32_t kAbilityNoBlade = 0x10000;
constexpr uint32_t kAbilityOutOfReach = 0x20000;
constexpr uint32_t kAbilityBehaviorRefused = 0x80000000;

// Usage flags of an ability's checks (eAbilityFlags).
constexpr int32_t ABILITYFLAG_REQUIRES_LOS = 1;
constexpr int32_t ABILITYFLAG_TURNS_TO_TARGET = 2;
constexpr int32_t ABILITYFLAG_REQUIRES_FLYING = 8;
constexpr int32_t ABILITYFLAG_REQUIRES_NOT_FLYING = 16;
constexpr int32_t ABILITYFLAG_REQUIRES_RIDER = 32;
constexpr int32_t ABILITYFLAG_REQUIRES_NO_RIDER = 64;

// Ability attributes of the execution and its checks (by name CRC).
constexpr uint32_t kAbilitySuccessCostAttrib = 0xF4789C23;   // float: needed before, spent after a success
constexpr uint32_t kAbilityWitnessedAttrib = 0xD8DDABCF;     // bool: a player's use is seen by the AI
constexpr uint32_t kAbilityHoldTargetAttrib = 0x90CFBFF0;    // int: hold value given to an AI target
constexpr uint32_t kAbilityNeedsBladeAttrib = 0x80525346;    // bool
constexpr uint32_t kAbilitySkipLyingTestAttrib = 0x0513DB94; // bool
constexpr uint32_t kAbilityTargetLyingAttrib = 0xD837DF09;   // bool: the target must lie on the ground
constexpr uint32_t kAbilityCloseIsInvalidAttrib = 0x150C12B3;   // bool

// What the range check found; valid once filled.
struct AbilityRangeInfo {
    float userPosition[3] = {};
    float targetPosition[3] = {};
    float distance = 0.0f;   // horizontal
    float angle = 0.0f;      // horizontal, signed, radians
    float pitch = 0.0f;      // radians
    bool valid = false;
};

bool ExecuteAbility(RenID user, AbilityAssetKey ability, AbilityData* data);
// Plays the definition's start effect on the user (or at its position), then executes.
bool ExecuteAbilityWithEffect(RenID user, AbilityAssetKey ability, AbilityData* data);
// The ability's hit on the data's target, as the attacker's: the ability runs
// on that target, its position the target's own moved by the offset. False
// without a live target or definition.
bool ApplyAbilityHit(RenID attacker, const VintraMath::Vec4& offset, AbilityAssetKey ability, AbilityData& data);
// True when no reason in the incoming mask was found; the mask comes back
// with every reason found. The context goes to the AI's behaviour test.
bool CanExecuteAbility(RenID user, RenID target, AbilityAssetKey ability, uint32_t* reasons, bool lineOfSightKnown,
                       AbilityRangeInfo* range, void* context);
// The range and angle part; nothing without a target, definition or out record.
void AbilityCheckRangeAndAngle(RenID user, RenID target, const AIComp* ai, const Ability* definition,
                               uint32_t* reasons, AbilityRangeInfo* out);

// The function table. A function whose row shares another's start routine
// (as ABILITYFUNC_RANGED_WEAPON_AT_AOE_OBJECT shares ABILITYFUNC_RANGED_WEAPON's)
// is registered through the owner of that routine; rows without a start
// routine refuse registration (false).
bool RegisterAbilityStart(eAbilityFunc func, AbilityStartRoutine start);
AbilityStartRoutine GetAbilityStart(int32_t func);   // the routine a value runs; null for none
bool AbilityFuncHasStartRoutine(int32_t func);       // the value's row names one, registered or not
void SetAbilityAfterExecution(AbilityAfterExecution hook);   // null: nothing after a dispatch
void ResetAbilityStarts();                           // every row back to unregistered, no hook

// Binds the execution, the damage helper, the social filter and the
// projectile owner into the components' and move sets' service slots.
void BindAbilityServices();

} // namespace Morvek
