/*
 * Runs abilities by looking up a start routine in a table indexed by ability function, and tests
 * beforehand whether a use would be allowed. Control passes from ApplyAbilityHit to
 * ExecuteAbilityWithEffect to ExecuteAbility, and callers may enter at any of the three.
 * ExecuteAbility charges the energy, informs the player's systems, runs the routine and then calls
 * the optional hook. The table and the hook are shared by the whole process, so a row has to be
 * registered before the first execution that needs it. CanExecuteAbility spends no energy and
 * starts nothing; its range and angle reasons come from AbilityCheckRangeAndAngle.
 */
#include "game/powers/AbilityExecution.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/QVCameraController.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

// What each row of the table runs: its own start routine, the routine of
// another row, or none. The rows of later powers stay unregistered (and so
// answer false) until their code registers them.
enum class ExecutionRow : uint8_t { kOwn, kNone, kShared };

struct ExecutionRowInfo {
    ExecutionRow kind;
    int16_t sharesWith;   // for kShared
};

// Functions whose rows run nothing. RegisterAbilityStart refuses them and GetAbilityStart gives
// null, so a dispatch on one answers false, although ExecuteAbility has charged the cost and done
// the bookkeeping by then and still calls the hook.
constexpr bool IsNoneExecutionRow(int v)
{
    switch (v) {
    case ABILITYFUNC_NONE:
    case ABILITYFUNC_FIST_MELEE_ATTACK:
    case ABILITYFUNC_MELEE_DODGE_DEFENSE:
    case ABILITYFUNC_MELEE_SIDESTEP_DEFENSE:
    case ABILITYFUNC_MELEE_COUNTER_DEFENSE:
    case ABILITYFUNC_MELEE_BREAKFREE_1_DEFENSE:
    case ABILITYFUNC_MELEE_BREAKFREE_2_DEFENSE:
    case ABILITYFUNC_MELEE_KAMINAZI_CHARGE:
    case ABILITYFUNC_HOLDING:
    case ABILITYFUNC_THROW_SPEAR:
    case ABILITYFUNC_PUSH_ATK_BD:
    case ABILITYFUNC_VUROR_LIGHTNING_FIRE_CHANNEL_UPDATE:
    case ABILITYFUNC_VUROR_LIGHTNING_CHARGE:
    case ABILITYFUNC_VUROR_LIGHTNING_CHARGE_DAMAGE:
    case ABILITYFUNC_VUROR_LIGHTNING_RELEASE:
    case ABILITYFUNC_VUROR_LIGHTNING_SKY_BOLT:
    case ABILITYFUNC_VUROR_LIGHTNING_CC:
    case ABIILTYFUNC_VUROR_LIGHTNING_CC_SPHEREZAP:
    case ABILITYFUNC_VUROR_LIGHTNING_CC_NOVA:
    case ABILITYFUNC_MAELSTROM_AREA_EFFECT_LIGHTNING:
    case ABILITYFUNC_ACQUIRE_WEAPON:
        return true;
    default:
        return false;
    }
}

// Gives the function whose routine a row borrows, or -1 when it borrows none. No owner named here
// is itself a case, so one lookup resolves every row; a new entry must keep that, because
// GetAbilityStart does not follow chains. ABILITYFUNC_SUPER_PUSH, for one, gives
// ABILITYFUNC_INVINCIBILITY.
constexpr int SharedStartOwner(int v)
{
    switch (v) {
    case ABILITYFUNC_RANGED_WEAPON_AT_AOE_OBJECT: return ABILITYFUNC_RANGED_WEAPON;
    case ABILITYFUNC_PLAYER_VUROR_PUSH: return ABILITYFUNC_VUROR_PUSH;
    case ABILITYFUNC_VUROR_REPULSE_CHARGE: return ABILITYFUNC_VUROR_REPULSE;
    case ABILITYFUNC_DAMAGEINCREASE:
    case ABILITYFUNC_HEALTH_DRAIN_LUMICUBE:
    case ABILITYFUNC_INFINITEENERGY:
    case ABILITYFUNC_SUPER_LIGHTNING:
    case ABILITYFUNC_SUPER_PUSH: return ABILITYFUNC_INVINCIBILITY;
    case ABILITYFUNC_MAELSTROM_RANK_UP:
    case ABILITYFUNC_LIGHTNING_SHIELD_RANK_UP: return ABILITYFUNC_GLAIVE_THROW_RANK_UP;
    case ABILITYFUNC_MPENC_SUPER_PUSH:
    case ABILITYFUNC_MPENC_SUPER_GRIP:
    case ABILITYFUNC_MPENC_DRAVN_RAGE:
    case ABILITYFUNC_MPENC_VAMPIRE_ATTACK:
    case ABILITYFUNC_MPENC_ORSEK_COMBAT_TRANCE: return ABILITYFUNC_MPENC_SUPER_LIGHTNING;
    default: return -1;
    }
}

// Indexed by ability function. Borrowing rows, rows that run nothing and the combined push and
// shock row stay null, since RegisterAbilityStart refuses them.
AbilityStartRoutine gStarts[ABILITYFUNC_COUNT] = {};
AbilityAfterExecution gAfterExecution = nullptr;

bool ValidAbilityFunc(int32_t v) { return v >= 0 && v < ABILITYFUNC_COUNT; }

// Value 162 runs the starts of 26 and 113, both of them.
bool RunAbilityStart(int32_t func, RenID user, AbilityAssetKey ability, AbilityData* data)
{
    if (func == ABILITYFUNC_VUROR_PUSH_ELECTRIC_DAMAGE) {
        const AbilityStartRoutine push = GetAbilityStart(ABILITYFUNC_VUROR_PUSH_DAMAGE);
        const AbilityStartRoutine shock = GetAbilityStart(ABILITYFUNC_ELECTRIC_SHOCK);
        // Both results are stored before they are combined, because joining the two calls directly
        // with || would skip the shock whenever the push succeeded. One success is enough for
        // true.
        const bool first = push && push(user, ability, data);
        const bool second = shock && shock(user, ability, data);
        return first || second;
    }
    const AbilityStartRoutine start = GetAbilityStart(func);
    return start && start(user, ability, data);
}

EventComp* ExecutionEvents(RenID ren) { return gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr; }

// Reads an outgoing signal of the Ren's move set layer 0. A missing manager, component or layer
// reads as a signal that is not set.
bool ExecutionOut(RenID ren, int signal)
{
    const EventComp* events = ExecutionEvents(ren);
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->outSignals, signal);
}

bool ExecutionIn(RenID ren, int signal)
{
    const EventComp* events = ExecutionEvents(ren);
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->inSignals, signal);
}

// Turns a zero Ren away itself, so callers may pass an empty target and get null.
AIComp* ExecutionAI(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }

// Step 4 of an execution: what every ability a player starts tells the player's side.
void PlayerAbilityBookkeeping(RenID user, AbilityAssetKey ability, const Ability* def, const AbilityData* data)
{
    // Any user but the player ends here. For the player this runs before the start routine, so a
    // use is recorded and offered for a combo award even when the routine then answers false.
    PlayerDravn* player = GetPlayerDravn(user);
    if (!player)
        return;
    const RenID target = data ? data->target : 0;
    player->RecordAbilityUse(ability, target);
    player->mVurorPointCollector.AwardCombo(ability, target);
    if (QVCameraController* controller = Engine().CameraController())
        controller->EventCameraOnAbility(ability, target, player);
    const Def::AttribMap& attribs = def->mAbilityAttribs;
    if (Def::AttribMapGetBool(attribs, kAbilityWitnessedAttrib) && gpAIManager) {
        const VintraMath::Vec4* at = RenGetPosition(user);
        gpAIManager->BroadcastPerceptionEvent(user, at ? *at : VintraMath::Vec4(0, 0, 0, 1),
                                              kPerceptionWitnessVurorPowerUsage);
    }
    // A hold needs a target, a positive value and an AI on that target. Position and value are
    // written before the signal is raised, so whoever reacts to the signal finds the record
    // filled.
    const int32_t hold = Def::AttribMapGetInt(attribs, kAbilityHoldTargetAttrib);
    if (target != 0 && hold > 0)
        if (AIComp* ai = ExecutionAI(target)) {
            const VintraMath::Vec4* at = RenGetPosition(target);
            ai->throwRecordPosition = at ? *at : VintraMath::Vec4(0, 0, 0, 1);
            ai->throwRecordValue = hold;
            if (EventComp* events = ExecutionEvents(target))
                if (MoveSetStateMachine* main = events->Layer(0))
                    WriteSignal(main->outSignals, kOut_RecordThrown, true);
        }
}

} // namespace

// A null routine is accepted and leaves the row unregistered; a second registration replaces the
// first. The combined push and shock function is refused because RunAbilityStart builds it from
// two other rows and never reads its own.
bool RegisterAbilityStart(eAbilityFunc func, AbilityStartRoutine start)
{
    if (!ValidAbilityFunc(func) || IsNoneExecutionRow(func) || SharedStartOwner(func) >= 0 || func == ABILITYFUNC_VUROR_PUSH_ELECTRIC_DAMAGE)
        return false;
    gStarts[func] = start;
    return true;
}

// Null stands for a value out of range, a row that runs nothing or a routine not registered yet,
// so callers must test the result before calling it.
AbilityStartRoutine GetAbilityStart(int32_t func)
{
    if (!ValidAbilityFunc(func) || IsNoneExecutionRow(func))
        return nullptr;
    const int owner = SharedStartOwner(func);
    return gStarts[owner >= 0 ? owner : func];
}

// Judges the kind of row and not the table: the combined push and shock function answers true here
// although GetAbilityStart gives null for it.
bool AbilityFuncHasStartRoutine(int32_t func) { return ValidAbilityFunc(func) && !IsNoneExecutionRow(func); }

void SetAbilityAfterExecution(AbilityAfterExecution hook) { gAfterExecution = hook; }

void ResetAbilityStarts()
{
    std::fill(std::begin(gStarts), std::end(gStarts), nullptr);
    gAfterExecution = nullptr;
}

bool ExecuteAbility(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    // The lock lives until the function returns, which keeps def valid through the start routine
    // and the hook.
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return false;
    const Def::AttribMap& attribs = def->mAbilityAttribs;
    float cost = Def::AttribMapGetFloat(attribs, kAbilityVurorCostAttrib);
    // Scaling has to come before the spending, so that the user's power and talent multipliers
    // change what is really charged.
    AbilityScaleCost(user, def, &cost);
    if (!AbilitySpendVurorEnergy(user, cost, Def::AttribMapGetBool(attribs, kAbilityRefuseCostAttrib)))
        return false;
    float successCost = Def::AttribMapGetFloat(attribs, kAbilitySuccessCostAttrib);
    AbilityScaleCost(user, def, &successCost);
    // Tested after the first cost was charged, so it judges the energy that is left. A user
    // without a CharacterComp passes.
    if (const CharacterComp* character = FindCharacterComp(user); character && !character->CanAffordEnergy(successCost))
        return false;
    PlayerAbilityBookkeeping(user, ability, def, data);
    const bool started = RunAbilityStart(def->mExecution.funcAbility, user, ability, data);
    // A start that answers false costs nothing more than the first charge.
    if (started && successCost > 0.0f)
        AbilitySpendVurorEnergy(user, successCost, true);
    // The hook gets the same data pointer as the start routine, so it sees whatever the routine
    // wrote there.
    if (gAfterExecution)
        gAfterExecution(user, ability, data);
    return started;
}

// Overwrites the position in the caller's data, but only once the target has been found. A target
// at (10, 0, 5) with an offset of (0, 1.5, 0) gives (10, 1.5, 5); w is always 1, whatever the
// offset's w holds.
bool ApplyAbilityHit(RenID attacker, const VintraMath::Vec4& offset, AbilityAssetKey ability, AbilityData& data)
{
    const VintraMath::Vec4* at = RenIsValid(data.target) ? RenGetPosition(data.target) : nullptr;
    if (!at)
        return false;
    data.position = VintraMath::Vec4(at->x + offset.x, at->y + offset.y, at->z + offset.z, 1.0f);
    return ExecuteAbilityWithEffect(attacker, ability, &data);
}

// The effect is started before ExecuteAbility looks at the cost, so it does not depend on the
// ability starting. An effect key of 0 means there is none to play.
bool ExecuteAbilityWithEffect(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return false;
    const uint32_t effect = def->mExecution.keyVisualFX;
    if (effect != 0 && gpVfxManager) {
        if (def->mExecution.triggerFXOnRen) {
            gpVfxManager->StartEffectOnRen(effect, user);
        } else {
            const VintraMath::Vec4* at = RenGetPosition(user);
            gpVfxManager->TriggerAtPosition(effect, at ? *at : VintraMath::Vec4(0, 0, 0, 1));
        }
    }
    return ExecuteAbility(user, ability, data);
}

// Adds its reasons to the mask without clearing it, so the caller must pass one that is already
// initialised. When an input or a position is missing it returns with both the mask and the out
// record untouched, which leaves valid as the caller set it.
void AbilityCheckRangeAndAngle(RenID user, RenID target, const AIComp* ai, const Ability* definition,
                               uint32_t* reasons, AbilityRangeInfo* out)
{
    if (target == 0 || !definition || !out || !reasons)
        return;
    // An AI may name another Ren as its body; position and facing are then taken from that one
    // instead of the user.
    const RenID measured = ai && ai->abilityAnswers.bodyRen != 0 ? ai->abilityAnswers.bodyRen : user;
    const LocationComp* userLocation = RenGetMatrix(measured);
    const VintraMath::Vec4* targetAt = RenGetPosition(target);
    if (!userLocation || !targetAt)
        return;
    const AbilityInitiateCheckDef& check = definition->mInitiateCheck;
    const Def::AttribMap& attribs = definition->mAbilityAttribs;
    const VintraMath::Vec4& userAt = userLocation->Position();
    VintraMath::Vec4 point = *targetAt;
    // For a blade ability the target's aim point may replace its position; if none is found in
    // range, the position stands.
    if (const AIComp* targetAI = ExecutionAI(target);
        targetAI && targetAI->abilityAnswers.aimPointFlag && Def::AttribMapGetBool(attribs, kAbilityNeedsBladeAttrib)) {
        VintraMath::Vec4 aim;
        if (RenGetAimPositionInRange(RenGetRecord(target), RenGetRecord(user), aim, 2.0f, nullptr))
            point = aim;
    }
    float delta[3] = {point.x - userAt.x, point.y - userAt.y, point.z - userAt.z};
    // Distance is horizontal: a delta of (3, 7, 4) gives 5. The height difference counts only
    // towards the pitch.
    float distance = std::sqrt(delta[0] * delta[0] + delta[2] * delta[2]);
    float direction[3] = {0.0f, 0.0f, 0.0f};
    const float* fwd = userLocation->matrix.m[2];
    const float forward[3] = {fwd[0], 0.0f, fwd[2]};
    if (distance > 0.0f) {
        direction[0] = delta[0] / distance;
        direction[2] = delta[2] / distance;
    }
    // The AI can aim at a different Ren than the target passed in. Distance, angle and pitch are
    // then measured to that one, while the reported target position stays that of the original
    // target.
    if (ai && ai->abilityAnswers.aimsAtAbilityTarget) {
        const VintraMath::Vec4* other = RenGetPosition(ai->abilityAnswers.abilityTarget);
        if (!other) {
            *reasons |= kAbilityInvalidTarget;
        } else {
            delta[0] = other->x - userAt.x, delta[1] = other->y - userAt.y, delta[2] = other->z - userAt.z;
            distance = std::sqrt(delta[0] * delta[0] + delta[2] * delta[2]);
            // Standing almost on the spot leaves no usable direction, and dividing by the distance
            // could divide by zero. Using the forward vector makes the user count as facing the
            // target.
            if (distance * distance < VintraMath::kEpsilon) {
                direction[0] = forward[0], direction[1] = 0.0f, direction[2] = forward[2];
            } else {
                direction[0] = delta[0] / distance, direction[1] = 0.0f, direction[2] = delta[2] / distance;
            }
        }
    }
    const float angle = VintraMath::Vec3SignedAngleXZ(direction, forward);
    const float pitch = VintraMath::Vec3PitchDeg(delta);
    // The maximum is exclusive and the minimum inclusive: with limits 2 and 10, a distance of 2
    // passes and 10 is out of range.
    if (distance >= check.fMaxRange)
        *reasons |= kAbilityOutOfRange;
    if (distance < check.fMinRange) {
        *reasons |= kAbilityTooClose;
        if (Def::AttribMapGetBool(attribs, kAbilityCloseIsInvalidAttrib))
            *reasons |= kAbilityInvalidTarget;
    }
    constexpr float kDegToRad = 0.017453292f;
    // Each side takes the narrower of the common limit and its own, with left as the negative
    // side. A common limit of 60, left 30 and right 90 allow -30 to 60 degrees, about -0.524 to
    // 1.047 radians.
    const float innerLower = std::max(-check.fMaxAngle, -check.fMaxAngleLeft) * kDegToRad;
    const float innerUpper = std::min(check.fMaxAngle, check.fMaxAngleRight) * kDegToRad;
    if (angle < innerLower || angle > innerUpper)
        *reasons |= kAbilityOutsideInnerCone;
    // A negative outer limit means none is set and the inner bound serves; 0 is a real limit that
    // closes that side.
    float outerUpper = check.fMaxAngleRightOuter >= 0.0f ? check.fMaxAngleRightOuter * kDegToRad : innerUpper;
    float outerLower = check.fMaxAngleLeftOuter >= 0.0f ? -check.fMaxAngleLeftOuter * kDegToRad : innerLower;
    if (ai && ai->abilityAnswers.ambushing) {
        // While ambushing, the definition's outer cone gives way to 45 degrees on either side,
        // written in radians.
        outerLower = -0.7853982f;
        outerUpper = 0.7853982f;
    }
    if (angle < outerLower || angle > outerUpper)
        *reasons |= kAbilityOutsideOuterCone;
    // Pitch is still in degrees here, like its limit, and becomes radians only when it is stored
    // below.
    if (std::fabs(pitch) > check.fMaxPitchDiff)
        *reasons |= kAbilityPitchTooSteep;
    out->userPosition[0] = userAt.x, out->userPosition[1] = userAt.y, out->userPosition[2] = userAt.z;
    out->targetPosition[0] = point.x, out->targetPosition[1] = point.y, out->targetPosition[2] = point.z;
    out->distance = distance;
    out->angle = angle;
    out->pitch = pitch * kDegToRad;
    out->valid = true;
}

// The mask is read first as the reasons the caller cares about and then reused for the reasons
// found. Range, angle, busy, rider, flying and behaviour are tested only for a user with an
// AIComp.
bool CanExecuteAbility(RenID user, RenID target, AbilityAssetKey ability, uint32_t* reasons, bool lineOfSightKnown,
                       AbilityRangeInfo* range, void* context)
{
    uint32_t scratch = 0;
    // Without a mask the caller cares about no reason, so only the early exits below can answer
    // false.
    uint32_t& mask = reasons ? *reasons : scratch;
    if (ability == AbilityAssetKey()) {
        mask |= kAbilityMissing;
        return false;
    }
    if (target != 0 && !RenIsValid(target)) {
        mask |= kAbilityInvalidTarget;
        return false;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // A definition with neither a name nor a function counts as an empty entry.
    if (!def || (def->strName == nullptr && def->mExecution.funcAbility == ABILITYFUNC_NONE)) {
        mask |= kAbilityMissing;
        return false;
    }
    // The caller's reasons are saved before the mask is cleared; the behaviour test and the final
    // answer both need them.
    const uint32_t wanted = mask;
    mask = 0;
    const Def::AttribMap& attribs = def->mAbilityAttribs;
    const bool needsBlade = Def::AttribMapGetBool(attribs, kAbilityNeedsBladeAttrib);
    if (const CharacterComp* character = FindCharacterComp(user);
        character && !character->CanAffordEnergy(Def::AttribMapGetFloat(attribs, kAbilityVurorCostAttrib)))
        mask |= kAbilityNoEnergy;
    if (!AbilityTargetAllowed(user, target, ability, def->mInitiateCheck.socialFlags))
        mask |= kAbilityInvalidTarget;
    if (const PlayerDravn* player = target != 0 ? GetPlayerDravn(target) : nullptr) {
        // A player its controller shields or one in a finishing move may not
        // be attacked now: no target. Through a payoff shot the AI waits.
        if (!player->MayBeAttacked() || player->IsExecutingFinishingMove())
            mask |= kAbilityInvalidTarget;
        else if (!player->CanStartAbilities())
            mask |= kAbilityBusy;
        if (needsBlade && !player->IsAllowedAttacker(user))
            mask |= kAbilityInvalidTarget;
    }
    AIComp* ai = ExecutionAI(user);
    AbilityRangeInfo localRange;
    if (ai) {
        // The local record stands in when the caller wants no range details, because the check
        // does nothing without one.
        AbilityCheckRangeAndAngle(user, target, ai, def, &mask, range ? range : &localRange);
        if (ai->abilityAnswers.busy)
            mask |= kAbilityBusy;
        if (ExecutionOut(user, kOut_MultiAnimationAttack))
            mask |= kAbilityBusy;
    }
    if (!Def::AttribMapGetBool(attribs, kAbilitySkipLyingTestAttrib)) {
        const AnimationComp* anim = gpAnimationManager && target != 0 ? gpAnimationManager->GetAnimationComp(target) : nullptr;
        const bool lying = anim && anim->IsLyingDown();
        // The target's posture must match the attribute both ways: a lying target is refused
        // unless the ability asks for one. No target counts as not lying, so an ability that asks
        // for a lying target is refused without one.
        if (lying != Def::AttribMapGetBool(attribs, kAbilityTargetLyingAttrib))
            mask |= kAbilityInvalidTarget;
    }
    const int32_t usage = def->mInitiateCheck.usageFlags;
    if (ai) {
        if ((usage & ABILITYFLAG_REQUIRES_RIDER) && !ai->abilityAnswers.hasRider)
            mask |= kAbilityInvalidTarget;
        if ((usage & ABILITYFLAG_REQUIRES_NO_RIDER) && ai->abilityAnswers.hasRider)
            mask |= kAbilityInvalidTarget;
    }
    // No line of sight is traced here; the caller says whether it is known.
    if ((usage & ABILITYFLAG_REQUIRES_LOS) && !lineOfSightKnown)
        mask |= kAbilityNeedsLineOfSight;
    if (ai) {
        if ((usage & ABILITYFLAG_REQUIRES_FLYING) && !ai->IsFlying())
            mask |= kAbilityMustBeFlying;
        if ((usage & ABILITYFLAG_REQUIRES_NOT_FLYING) && ai->IsFlying())
            mask |= kAbilityMustNotBeFlying;
        // The brain's test: the ability's behaviour could start for it, with the caller's behaviour data.
        if (wanted & kAbilityBehaviorRefused) {
            // Run only when the caller asked for this reason. The answer is also kept on the
            // AIComp, and only 1 passes. The context is cast unchecked, so anything it points to
            // must be an AIBehaviorData.
            ai->abilityAnswers.behaviorTest = ai->behaviors.CanActivateAbility(
                def->mBrain.behavior, ability, static_cast<AIBehaviorData*>(context));
            if (ai->abilityAnswers.behaviorTest != 1)
                mask |= kAbilityBehaviorRefused;
        }
    }
    bool reachTest = true;
    if (needsBlade) {
        if (ai && !ExecutionIn(user, kIn_EmberbrandAvailable))
            mask |= kAbilityNoBlade;
    } else if (def->mInitiateCheck.fMaxRange < 2.0f) {
        // Short abilities without a blade skip the reach test; blade abilities take it whatever
        // their range.
        reachTest = false;
    }
    if (reachTest && target != 0) {
        const VintraMath::Vec4* from = RenGetPosition(user);
        const VintraMath::Vec4* to = RenGetPosition(target);
        if (from && to) {
            const float dx = to->x - from->x, dz = to->z - from->z;
            const float maxRange = def->mInitiateCheck.fMaxRange;
            // Squares are compared to save the root: 6 and 9 apart give 117, beyond a range of 10
            // with its 100. For an AI the perception must agree that the target is out of reach;
            // for other users the distance decides alone.
            if (dx * dx + dz * dz > maxRange * maxRange &&
                (!ai || ai->perception.IsTargetOutOfReach(user, target, gEngineGameTime)))
                mask |= kAbilityOutOfReach;
        }
    }
    // Unasked reasons are reported but do not refuse. If the caller asked for 0x5 and 0x400 was
    // found, the answer is true and the mask holds 0x400; had 0x4 been found, it would be false.
    return (mask & wanted) == 0;
}

} // namespace Morvek
