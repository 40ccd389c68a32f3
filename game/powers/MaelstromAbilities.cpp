/*
 * Times a charge, fires one of two projectiles by how long it ran, keeps up an area that throws
 * arcs at nearby enemies, and runs a bombardment charge that waits for its target to collide.
 * Charge and release share no data: the release reads the elapsed time of the timers the charge
 * started, so it must read them before ending them. The area and the bombardment run on timer
 * updates that keep their state in the AbilityData and act on its phase, 0 for the area's first
 * call and 2 for the final one of both. The bombardment learns of the impact through a collision
 * listener placed on the target's physics.
 */
#include "game/powers/MaelstromAbilities.h"

#include "game/ai/AIBehaviorStorm.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerHelpers.h"

#include "engine/entity/CompsInRadius.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "physics/PhysicsComp.h"

#include <algorithm>
#include <string>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using namespace VurorPower;

constexpr int kAreaFinalCall = 2;

// The charge's length and the release's full-charge threshold both go through this scale, so a
// character's faster or slower charge moves the two together.
float ScaledChargeTime(RenID owner, float value)
{
    const CharacterComp* character = FindCharacterComp(owner);
    return character ? character->ScaleChargeTime(value) : value;
}

// The area's start and its volleys must scale the duration alike, because a volley subtracts the
// timer's elapsed time from it.
float ScaledPower(RenID owner, int which, float value)
{
    const CharacterComp* character = FindCharacterComp(owner);
    return character ? character->ApplyPowerMultiplier(which, value) : value;
}

Vec4 AimPointOf(RenID ren, RenID viewer) { return Aim(ren, viewer); }

} // namespace

// The charge has nothing to do while it runs; its timer exists so that the release can read its
// elapsed time.
void AbilityMaelstromChargeUpdate(RenID, AbilityAssetKey, AbilityData*) {}

bool AbilityMaelstromChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = AbilityManager::Get();
    if (!manager)
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey marker = AbilityDefGetLinkedAbilityA(def);
    const Ability* markerDef = nullptr;
    const AutoLockAbilityKeyDef markerLock(marker, &markerDef);
    // A marker left from an earlier charge would be read by the release as extra charge time, so
    // it goes first.
    manager->EndTimers(owner, marker);
    // The marker has no callback and a length of -1, so it doesn't run out with the charge and
    // goes on measuring until it is ended.
    const uint32_t markerTimer =
        manager->StartTimer(owner, marker, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
    if (markerTimer == 0)
        return false;   // the timer table is full: no charge runs
    // The charge time comes from the marker's definition, not from that of the ability being
    // started.
    const float duration = ScaledChargeTime(owner, Float(markerDef, kMaelstromChargeTimeAttrib));
    if (manager->StartTimer(owner, ability, kNoFlagAttribute, AbilityMaelstromChargeUpdate, AbilityAssetKey(), duration,
                            data, nullptr) == 0) {
        manager->EndTimerBySerial(markerTimer);   // no marker of a charge that never started
        return false;
    }
    return true;
}

bool AbilityMaelstromReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = AbilityManager::Get();
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // The charge is timed under its own key, which is the release's only
    // when one ability both charges and releases. Where the charge and the
    // release are two abilities the release's key has no timer, and its
    // full charge could never be chosen; the charge is then measured by the
    // timer the release ends first, its linked F: the charge's marker,
    // started with the charge.
    const AbilityAssetKey marker = AbilityDefGetLinkedAbilityF(def);
    const float own = manager ? manager->GetTimerElapsed(owner, ability) : -1.0f;
    const float marked = manager && !marker.IsEmpty() ? manager->GetTimerElapsed(owner, marker) : -1.0f;
    if (manager)
        manager->EndTimers(owner, marker);
    // A negative elapsed time means no such timer. The release's own timer wins if there is one,
    // even at 0: own -1 and marked 1.5 give 1.5. With neither, the charge counts as 0.
    const float elapsed = std::max(own >= 0.0f ? own : marked, 0.0f);
    const float full = ScaledChargeTime(owner, Float(def, kMaelstromFullChargeAttrib));
    // Reaching the full time exactly already counts as full: with a threshold of 1.2, a charge of
    // 1.1 picks linked E and one of 1.2 picks linked G.
    const AbilityAssetKey chosen = elapsed < full ? AbilityDefGetLinkedAbilityE(def) : AbilityDefGetLinkedAbilityG(def);
    // Ended before the checks that can still fail, so a release that launches nothing uses up the
    // charge as well.
    if (manager)
        manager->EndTimers(owner, ability);
    const Ability* chosenDef = nullptr;
    const AutoLockAbilityKeyDef chosenLock(chosen, &chosenDef);
    const float speed = Float(chosenDef, kMaelstromSpeedAttrib);
    // A projectile with no speed would never leave, and its lifetime would divide by zero.
    if (!(speed > 0.0f) || !gpProjectileManager)
        return false;
    const RenID target = data ? data->target : 0;
    const Vec4 start = AimPointOf(owner, owner);
    // Without a live target the projectile goes straight ahead of the owner.
    const Vec4 direction = Live(target) ? Minus(AimPointOf(target, owner), start) : Forward(owner);
    // The lifetime is the range over the speed, so the projectile dies at its range: 30 at a speed
    // of 15 gives 2 seconds.
    const RenID launched = gpProjectileManager->Launch(PROJECTILE_TYPE_MAELSTROM, start, direction, speed,
                                                       Float(chosenDef, kMaelstromRangeAttrib) / speed, owner, target,
                                                       chosen, 0);
    if (launched == 0)
        return false;
    // The chosen ability runs only once its projectile exists; a failed launch returns before it.
    ExecuteAbilityWithEffect(owner, chosen, data);
    return true;
}

bool AbilityMaelstromAreaEffectStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float duration = ScaledPower(owner, kMaelstromDuration, Float(def, kMaelstromDurationAttrib));
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, ability, kNoFlagAttribute, AbilityMaelstromAreaUpdate, AbilityAssetKey(), duration,
                            data, nullptr);
    return true;
}

void AbilityMaelstromAreaUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return;
    if (data->phase == 0) {
        if (const CharacterComp* character = FindCharacterComp(owner)) {
            // With no effect Ren free this is 0 and the area simply goes without its visual; the
            // volleys below don't depend on it.
            data->effectRen = gpPlayerManager ? gpPlayerManager->GetFreeEffectRen2() : 0;
            if (data->effectRen != 0) {
                // The Ren is moved to the area's centre before the hook starts, so the effect
                // begins in the right place.
                RenRecordSetPosition(RenGetRecord(data->effectRen), data->position);
                const Ability* def = nullptr;
                const AutoLockAbilityKeyDef lock(ability, &def);
                const std::string name = "ability_maelstrom_aoe_vfx_Rank_";
                const uint32_t effect = uint32_t(AbilityGetRankTag(def, name.c_str(), character->GetMaelstromRank()));
                if (VfxComp* vfx = FindVfxComp(data->effectRen); vfx && effect != 0)
                    vfx->StartHook(effect);
            }
        }
    }
    if (data->phase == kAreaFinalCall) {
        if (VfxComp* vfx = FindVfxComp(data->effectRen); vfx && vfx->FindActiveHook())
            vfx->StopAll();
        return;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // Running total since the last volley. It is set back to zero and not reduced by the interval,
    // so each gap is rounded up to a whole frame.
    data->chargeTime += gEngineFrameTime;
    if (data->chargeTime > Float(def, kMaelstromIntervalAttrib)) {
        data->chargeTime = 0.0f;
        MaelstromVolley(owner, 0, ability, data);
    }
}

void MaelstromVolley(RenID owner, RenID extra, AbilityAssetKey ability, AbilityData* data)
{
    if (!data || !gpCharacterManager || !gpProjectileManager)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // Kept within what the result buffer can hold. A negative number in the definition becomes 0
    // and ends the volley below.
    const int most = std::clamp(Int(def, kMaelstromMaxTargetsAttrib), 0, kCompsInRadiusMax);
    float radius = Float(def, kMaelstromRadiusAttrib);
    float duration = Float(def, kMaelstromDurationAttrib);
    const float speed = Float(def, kMaelstromSpeedAttrib), interval = Float(def, kMaelstromIntervalAttrib);
    AbilityManager* manager = AbilityManager::Get();
    // A timer that isn't found answers a negative time; taken as it is, that would lengthen the
    // arcs' life past the area's duration.
    const float elapsed = manager ? std::max(manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)), 0.0f) : 0.0f;
    if (FindCharacterComp(owner)) {
        duration = ScaledPower(owner, kMaelstromDuration, duration);
        radius = ScaledPower(owner, kMaelstromArea, radius);
    }
    // An arc lives until the next volley, and never past the end of the area.
    const float lifetime = std::min(interval, duration - elapsed);
    if (most <= 0 || !(lifetime > 0.0f))
        return;
    CompsInRadius<CharacterComp> found;
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(data->position, owner, radius, kRelationEnemies,
                                                                      found, most);
    for (int i = 0; i < n; ++i) {
        const RenID ren = found.comps[i]->owner;
        // Characters without an event component get no arc, though they still count towards the
        // maximum the query returned.
        if (!gpEventManager || !gpEventManager->GetEventComp(ren))
            continue;
        // Arcs start from the area's centre, not from the owner, who may have moved away since.
        const Vec4 towards = Minus(AimPointOf(ren, owner), data->position);
        gpProjectileManager->Launch(PROJECTILE_TYPE_LIGHTNING_ARC, data->position, towards, speed, lifetime, owner, ren,
                                    ability, extra);
    }
}

bool AbilityOverlordBombardChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float duration = Float(def, kBombardDurationAttrib);
    const RenID target = data ? data->target : 0;
    PhysicsComp* physics = Live(target) ? PhysicsOf(target) : nullptr;
    // The listener goes only on a target with physics bodies that isn't a character and whose slot
    // is free. Other targets still get the lightning and the timer, but no impact.
    if (physics && !physics->bodies.empty() && !physics->HasCharacter() && !physics->gripLightningListener) {
        OverlordBombardmentCollisionListener* listener = AIBehaviorOverlordBombardment::GetCollisionListener(owner, target);
        // The slot is written only after the physics has accepted the listener. A refusal ends the
        // start before any lightning or timer exists.
        if (!listener || !physics->AddCollisionListener(listener))
            return false;
        physics->gripLightningListener = listener;
    }
    if (!AbilityVurorLightningStart(owner, ability, data))
        return false;
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, ability, kNoFlagAttribute, AbilityBombardChargeUpdate, AbilityAssetKey(), duration, data,
                            nullptr);
    return true;
}

void AbilityBombardChargeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return;
    PhysicsComp* physics = Live(data->target) ? PhysicsOf(data->target) : nullptr;
    // The listener slot may hold another power's listener: only the bombardment's counts.
    auto* listener = physics ? dynamic_cast<OverlordBombardmentCollisionListener*>(physics->gripLightningListener) : nullptr;
    if (data->phase == kAreaFinalCall) {
        if (listener)
            listener->Leave();
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(ability, &def);
        if (const uint32_t effect = uint32_t(Int(def, kBombardEndEffectAttrib)); effect != 0 && gpVfxManager)
            gpVfxManager->StopEffectOnRen(effect, data->target);
        return;
    }
    // Without a listener or a collision the charge just runs until its timer ends.
    if (!listener || !listener->collided)
        return;
    // The impact gets fresh data with only the target and the contact point, so the charge's phase
    // and timer serial don't leak into the ability it sets off.
    AbilityData impact;
    impact.target = data->target;
    impact.position = listener->contactPoint;
    {
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(ability, &def);
        ExecuteAbilityWithEffect(owner, AbilityDefGetLinkedAbilityA(def), &impact);
    }
    // Ending the charge here keeps it to one impact, as the collided flag isn't cleared in this
    // update. The final call then lets go of the listener and stops the end effect.
    if (AbilityManager* manager = AbilityManager::Get())
        manager->EndTimerBySerial(uint32_t(data->timerSerial));
}

void RegisterMaelstromStarts()
{
    RegisterAbilityStart(ABILITYFUNC_MAELSTROM_CHARGE, AbilityMaelstromChargeStart);
    RegisterAbilityStart(ABILITYFUNC_MAELSTROM_RELEASE, AbilityMaelstromReleaseStart);
    RegisterAbilityStart(ABILITYFUNC_MAELSTROM_AREA_EFFECT, AbilityMaelstromAreaEffectStart);
    RegisterAbilityStart(ABILITYFUNC_OVERLORD_BOMBARD_CHARGE, AbilityOverlordBombardChargeStart);
}

} // namespace Morvek
