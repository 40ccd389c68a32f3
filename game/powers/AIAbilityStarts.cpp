/*
 * Starts the short abilities that mostly serve AIs and runs the two that last longer than a frame,
 * continuous recoil and the projectile dodge. RegisterAIAbilityStarts puts the starts in the
 * ability table, and each answers whether it succeeded. The two lasting ones hand an update to the
 * AbilityManager with StartTimer and keep their progress in the AbilityData they pass along. Both
 * updates take phase 2 as the end: they clean up and return without ending the timers again.
 * Whatever a start or update switches on, such as a held signal or a disabled brain, has to be
 * undone there.
 */
#include "game/powers/AIAbilityStarts.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/Vec3Ops.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenPresence.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

AbilityManager* StartsAbilities() { return AbilityManager::Get(); }

void StartsEndAll(RenID owner, AbilityAssetKey ability)
{
    if (AbilityManager* abilities = StartsAbilities())
        abilities->EndTimers(owner, ability);
}

void StartsSetSignal(RenID ren, int signal, bool on, int mode)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, mode);
}

// Gives null for an empty current slot or without a weapon manager, so callers must test the
// result.
RangedWeaponComp* StartsCurrentRangedWeapon(const AIComp& ai)
{
    const RenID weapon = ai.weapons.GetRangedWeapon(ai.weapons.currentSlot);
    return weapon != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(weapon) : nullptr;
}

// The brain's next think comes no earlier than the end.
void StartsHoldThinkUntil(AIComp& ai, float end)
{
    // Only ever moves the next think later; an end before the one already set changes nothing.
    if (ai.brain && end > ai.brain->thinkTimer.endTime)
        ai.brain->thinkTimer.endTime = end;
}

// Draws evenly between two attributes: with 1 and 3, a draw of 0.25 gives 1.5. Equal bounds give
// that value. An inverted or negative range gives false and leaves out untouched.
bool StartsDrawRange(const AIAbilityView& view, uint32_t minCrc, uint32_t maxCrc, float& out)
{
    const float lo = view.Float(minCrc), hi = view.Float(maxCrc);
    if (lo > hi || lo < 0.0f || hi < 0.0f)
        return false;
    out = lo + RandomDraw() * (hi - lo);
    return true;
}

} // namespace

bool AbilityRankUp(RenID owner, AbilityAssetKey, AbilityData*)
{
    return gpCharacterManager && gpCharacterManager->GetCharacterComp(owner) != nullptr;
}

bool AbilityResistanceShield(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    GameQuorvaneComp* game = GetGameQuorvaneComp(owner);
    if (!game)
        return false;
    game->AddShield(ability, int(kResistanceShieldKind), false);
    return true;
}

bool AbilityAimRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    AIComp* ai = FindAIComp(owner);
    if (!ai)
        return false;
    ai->weapons.AimRangedWeapons(ability);
    return true;
}

// Also fires each shot of ContinuousRecoilUpdate, so a change here reaches both abilities. Without
// data the shot has target 0.
bool AbilityRecoilRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AIComp* ai = FindAIComp(owner);
    if (!ai)
        return false;
    ai->weapons.FireRangedWeapons(ability, data ? data->secondaryTarget : 0);
    return true;
}

// Fires one shot at once, and without an AI component fails before any timer is started.
bool AbilityContinuousRecoilRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!AbilityRecoilRangedWeapon(owner, ability, data))
        return false;
    if (AbilityManager* abilities = StartsAbilities()) {
        // Ends timers left from an earlier start, so that two updates do not run for the same
        // ability.
        abilities->EndTimers(owner, ability);
        abilities->StartTimer(owner, ability, kNoFlagAttribute, ContinuousRecoilUpdate, AbilityAssetKey(), -1.0f, data,
                              ContinuousRecoilInterrupt);
    }
    return true;
}

// Succeeds even without an AI component, but then nothing is started. The brain and move set
// switched off here come back through ProjectileDodgeUpdate, at the dodge or in phase 2.
bool AbilityProjectileDodge(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (AIComp* ai = FindAIComp(owner)) {
        ai->SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
        if (AbilityManager* abilities = StartsAbilities())
            abilities->StartTimer(owner, ability, kNoFlagAttribute, ProjectileDodgeUpdate, AbilityAssetKey(),
                                  kProjectileDodgeSeconds, data, nullptr);
    }
    return true;
}

// Undoes what a burst or pause may have left on: the firing effect, and the cool-down signal,
// which is held until lowered.
void ContinuousRecoilInterrupt(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    if (AIComp* ai = FindAIComp(owner))
        if (RangedWeaponComp* weapon = StartsCurrentRangedWeapon(*ai))
            weapon->StopFiringEffect(ability);
    StartsSetSignal(owner, kIn_CoolDown, false, EventComp::kHeld);
}

// Phase 0 opens the burst, kContinuousRecoilPause waits out the cool-down, 2 cleans up, and any
// other phase is the running burst. The function does not leave phase 0 itself, so its caller must
// advance it. The data must not be null.
void ContinuousRecoilUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AIComp* ai = FindAIComp(owner);
    RangedWeaponComp* weapon = ai && ai->weapons.IsEntryInSlots(data->rank) ? StartsCurrentRangedWeapon(*ai) : nullptr;
    if (!weapon) {
        if (data->phase != 2)
            StartsEndAll(owner, ability);
        return;
    }
    // Shared by the early ends. The beam is left alone when the owner is no longer in the world.
    const auto stop = [&](bool endBeam) {
        if (endBeam)
            weapon->EndBeam();
        StartsEndAll(owner, ability);
        weapon->StopFiringEffect(ability);
        StartsSetSignal(owner, kIn_CoolDown, false, EventComp::kHeld);
    };
    if (data->phase == 2) {
        weapon->StopFiringEffect(ability);
        StartsSetSignal(owner, kIn_CoolDown, false, EventComp::kHeld);
        return;
    }
    if (!RenIsInWorld(owner)) {
        stop(false);
        return;
    }
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr;
    if (!game || game->GetHealth() <= 0.0f || !IsOutSignalRaised(owner, kOut_FiringRangedWeapon)) {
        stop(true);
        return;
    }
    const float now = Now();
    const AIAbilityView view(ability);
    // A timer with pausedAt at 0 or above is paused and cannot expire. A length of 0 expires in
    // the very frame it is set.
    const auto expired = [now](const AbilityGameTimer& t) { return now >= t.endTime && t.pausedAt < 0.0f; };
    const auto restart = [now](AbilityGameTimer& t, float length) {
        t.endTime = now + length, t.startTime = now, t.pausedAt = -1.0f;
    };
    if (data->phase == 0) {
        float burst = 0.0f;
        if (!StartsDrawRange(view, kRecoilBurstMinAttrib, kRecoilBurstMaxAttrib, burst)) {
            StartsEndAll(owner, ability);
            return;
        }
        restart(data->timerA, burst);
        StartsHoldThinkUntil(*ai, data->timerA.endTime);
        weapon->StartFiringEffect(ability);
        // The first shot comes in the first burst frame.
        restart(data->timerB, 0.0f);
        return;
    }
    if (data->phase == kContinuousRecoilPause) {
        // The end of the pause ends the ability; it does not lead into another burst.
        if (expired(data->timerB)) {
            StartsSetSignal(owner, kIn_CoolDown, false, EventComp::kHeld);
            StartsEndAll(owner, ability);
        }
        return;
    }
    const bool burstOver = expired(data->timerA);
    // Leaving the outer cone cuts the burst short. Both ways of ending send the end signal, where
    // 0 means none, but only a burst that ran its time earns a pause.
    if (burstOver || (ai->abilityCheckReasons & kAbilityOutsideOuterCone)) {
        if (const int signal = view.Int(kRecoilEndSignalAttrib)) {
            StartsSetSignal(owner, signal, true, EventComp::kOneFrame);
            if (ai->turretInUse != 0)
                StartsSetSignal(ai->turretInUse, signal, true, EventComp::kOneFrame);
        }
        if (burstOver) {
            float pause = 0.0f;
            if (!StartsDrawRange(view, kRecoilPauseMinAttrib, kRecoilPauseMaxAttrib, pause)) {
                StartsEndAll(owner, ability);
                return;
            }
            StartsSetSignal(owner, kIn_CoolDown, true, EventComp::kHeld);
            restart(data->timerB, pause);
            // Holds the brain's next think a second time, now to the end of the pause, as was done
            // for the burst.
            StartsHoldThinkUntil(*ai, data->timerB.endTime);
            data->phase = kContinuousRecoilPause;
        }
        weapon->EndBeam();
        // True only for a burst cut short, which ends here without a cool-down.
        if (data->phase != kContinuousRecoilPause) {
            StartsEndAll(owner, ability);
            return;
        }
        weapon->StopFiringEffect(ability);
        return;
    }
    const float rate = view.Float(kRecoilShotRateAttrib);
    // A rate of 5 gives a shot each 0.2 s; a rate of 0 or less fires none and keeps the division
    // from zero. The gap runs from now, so a late frame fires one shot and does not catch up.
    if (rate > 0.0f && expired(data->timerB)) {
        AbilityRecoilRangedWeapon(owner, ability, data);
        restart(data->timerB, 1.0f / rate);
    }
}

void ProjectileDodgeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AIComp* ai = FindAIComp(owner);
    if (data->phase == 2) {
        if (ai)
            ai->SetBrainDisabled(0);
        return;
    }
    const Vec4 at = RenGetPositionOrOrigin(owner);
    const Vec4 heading = Normalised(data->direction);
    const Vec4 offset = Sub3(at, data->position);
    // Removes the part of the offset that lies along the path, which needs the heading at unit
    // length. With the path from the origin along z and the owner at (0.6, 0, 5), (0.6, 0, 0)
    // remains: 0.6 away, a dodge for radius 1 but not for 0.5.
    const Vec4 across = AddScaled3(offset, heading, -Dot3(offset, heading));
    const float radius = data->values[0] > 0.0f ? data->values[0] : 1.0f;
    if (std::sqrt(Dot3(across, across)) / radius < 1.0f) {
        StartsSetSignal(owner, kIn_DodgeProjectile, true, EventComp::kOneFrame);
        if (ai)
            ai->SetBrainDisabled(0);
        StartsEndAll(owner, ability);
    }
}

void RegisterAIAbilityStarts()
{
    RegisterAbilityStart(ABILITYFUNC_CALL_REINFORCEMENTS, [](RenID, AbilityAssetKey, AbilityData*) { return true; });
    // Succeeds without conditions, unlike the rank-ups below, which need a character component.
    RegisterAbilityStart(ABILITYFUNC_VUROR_RANK_UP, [](RenID, AbilityAssetKey, AbilityData*) { return true; });
    // Never a success, so its success cost is never spent.
    RegisterAbilityStart(ABILITYFUNC_VUROR_STORM_RELEASE, [](RenID, AbilityAssetKey, AbilityData*) { return false; });
    for (const eAbilityFunc rankUp :
         {ABILITYFUNC_VUROR_LIGHTNING_RANK_UP, ABILITYFUNC_VUROR_PUSH_RANK_UP, ABILITYFUNC_VUROR_CORRUPT_RANK_UP,
          ABILITYFUNC_VUROR_REPULSE_RANK_UP, ABILITYFUNC_VUROR_STORM_RANK_UP, ABILITYFUNC_VUROR_GRIP_RANK_UP,
          ABILITYFUNC_GLAIVE_THROW_RANK_UP})
        RegisterAbilityStart(rankUp, AbilityRankUp);
    RegisterAbilityStart(ABILITYFUNC_RESISTANCE_SHIELD, AbilityResistanceShield);
    RegisterAbilityStart(ABILITYFUNC_AIM_RANGED_WEAPON, AbilityAimRangedWeapon);
    RegisterAbilityStart(ABILITYFUNC_RECOIL_RANGED_WEAPON, AbilityRecoilRangedWeapon);
    RegisterAbilityStart(ABILITYFUNC_CONTINUOUS_RECOIL_RANGED_WEAPON, AbilityContinuousRecoilRangedWeapon);
    RegisterAbilityStart(ABILITYFUNC_PROJECTILE_DODGE, AbilityProjectileDodge);
    // Adds the remaining starts, so a caller needs only this one function.
    RegisterTeleportSummonStarts();
}

} // namespace Morvek
