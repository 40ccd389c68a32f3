/*
 * Heals, gives energy, shields and buffs characters, and plays pickup, beam and camera effects,
 * each from a start that reads its numbers from the ability definition. A start applies its
 * immediate part at once and hands any lasting part to an ability timer, whose update callback
 * pays out a share per frame. For a heal or an energy gift that is stopped early, a stop callback
 * pays what is left, using the start time that OverTime wrote into the timer's data. In the
 * callbacks the owner is the Ren the timer was started on, which for buffs and delayed heal links
 * is not the one who used the ability. RegisterSupportAbilities ties the starts to their ability
 * functions and has to run before they can be found there.
 */
#include "game/powers/SupportAbilities.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

// Keeps an ability's definition locked for as long as the object lives, so the pointer must not be
// kept beyond it.
struct SupportDef {
    explicit SupportDef(const AbilityAssetKey& key) : lock(key, &def) {}
    // Must stay above the lock. Members are initialised in the order they are declared, and the
    // lock's constructor writes this pointer. Declared after the lock, it would be set back to
    // null.
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

AbilityManager* SupportTimers() { return AbilityManager::Get(); }
// Ren 0 and a missing manager both give null, so callers need only the one test.
GameComp* GameOf(RenID ren) { return gpGameManager && ren != 0 ? gpGameManager->FindGameComp(ren) : nullptr; }

// The Ren attached to the owner under the definition's attach point; 0 when there is none.
RenID AttachedAtPoint(RenID owner, const Ability* def)
{
    const char* point = def ? Def::AttribMapGetString(def->mAbilityAttribs, kSupportAttachPointAttrib) : nullptr;
    if (!point || !gpAttachmentManager)
        return 0;
    const AttachmentComp* attachments = gpAttachmentManager->FindComp(owner);
    return attachments ? attachments->FindAttachedRenByName(NameCrc(point)) : 0;
}

// Start and stop share one look-up of the attached Ren, made afresh on each call. Without an
// effect, an attachment or the effect manager nothing happens.
void PointEffect(RenID owner, const Ability* def, uint32_t effectAttrib, bool start)
{
    const uint32_t effect = uint32_t(Int(def, effectAttrib));
    const RenID at = effect != 0 ? AttachedAtPoint(owner, def) : 0;
    if (at == 0 || !gpVfxManager)
        return;
    if (start)
        gpVfxManager->StartEffectOnRen(effect, at);
    else
        gpVfxManager->StopEffectOnRen(effect, at);
}

// Health not yet lost: above 0, or not a number.
bool Alive(const GameComp* game) { return game && !(game->GetHealth() <= 0.0f); }

// The record is first filled from the ability, then its amount and type are overwritten, so the
// order matters: the amount may already carry bonuses that the definition does not know.
GameDamage HealRecord(RenID owner, const Ability* def, float amount)
{
    GameDamage heal;
    heal.InitFromAbility(owner, def);
    heal.amount = amount;
    heal.SetDamageType(kHealDamageType);
    return heal;
}

// A heal of the heal ability: raised by the healer's bonus (the data's
// target), then taken at the healed character's received-heal factor.
void ApplyHeal(RenID healed, RenID healer, const Ability* def, float amount)
{
    GameComp* game = GameOf(healed);
    if (!game)
        return;
    // The bonus is a share added on top and the factor multiplies the result. A heal of 100 with a
    // bonus of 0.2 becomes 120, and a received-heal factor of 0.5 makes it 60.
    if (const CharacterComp* bonus = FindCharacterComp(healer))
        amount += amount * bonus->healBonus;
    if (const CharacterComp* received = FindCharacterComp(healed))
        amount *= received->receivedHealFactor;
    game->AddHealth(HealRecord(healed, def, amount));
}

// Gives the amount as it is, without the healer's bonus or the received-heal factor that ApplyHeal
// uses.
void PlainHeal(RenID healed, RenID owner, const Ability* def, float amount)
{
    if (GameComp* game = GameOf(healed))
        game->AddHealth(HealRecord(owner, def, amount));
}

// The caller's data with its first phase timer over the over-time part:
// a stop callback reads from it how much of the part had passed (the
// stopped slot is no longer found by the manager's elapsed-time look-up).
AbilityData OverTime(const AbilityData* data, float seconds)
{
    AbilityData copy = data ? *data : AbilityData();
    // Holds the end time, then the start time. A part of 2 s begun at game time 10 stores 12 and
    // 10, and the stop callbacks subtract the 10 from the current time.
    copy.timerA = {gEngineGameTime + seconds, gEngineGameTime, -1.0f};
    return copy;
}

// An empty link is passed over quietly. Null data is replaced by a default record, so the linked
// ability is handed a record in either case.
void RunLinkedA(RenID on, const Ability* def, AbilityData* data)
{
    const AbilityAssetKey link = AbilityDefGetLinkedAbilityA(def);
    if (link.IsEmpty())
        return;
    AbilityData fresh;
    ExecuteAbilityWithEffect(on, link, data ? data : &fresh);
}

} // namespace

// ---- Experience ----

bool AbilityAwardXp(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The start shows the effect at the attach point. With an over-time value above 0 a timer runs
    // for that long, and AwardXpUpdate takes the effect down in its last call.
    if (!VurorPower::Live(owner))
        return false;
    const SupportDef d(ability);
    PointEffect(owner, d.def, kSupportXpEffectAttrib, true);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    if (overTime > 0.0f && SupportTimers())
        SupportTimers()->StartTimer(owner, ability, kNoFlagAttribute, AwardXpUpdate, AbilityAssetKey(), overTime, data,
                                nullptr);
    return true;
}

void AwardXpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Phase 2 is the timer's last call. The earlier calls have nothing to do, as the effect runs
    // by itself.
    if (data->phase != 2)
        return;
    const SupportDef d(ability);
    PointEffect(owner, d.def, kSupportXpEffectAttrib, false);
}

// ---- Heals ----

bool AbilityHeal(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!VurorPower::Live(owner) || !GameOf(owner))
        return false;
    const SupportDef d(ability);
    // The owner is the one healed. The data's target is the healer, and only its bonus is used.
    const RenID healer = data ? data->target : 0;
    ApplyHeal(owner, healer, d.def, Float(d.def, kSupportHealNowAttrib));
    PointEffect(owner, d.def, kSupportHealEffectAttrib, true);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    if (overTime > 0.0f) {
        // The stop callback needs the start time in the data, so the copy from OverTime is passed
        // and not the caller's record.
        const AbilityData copy = OverTime(data, overTime);
        if (SupportTimers())
            SupportTimers()->StartTimer(owner, ability, kNoFlagAttribute, HealUpdate, AbilityAssetKey(), overTime, &copy,
                                    HealStop);
        return true;
    }
    // An instant heal has no timer that could end the effect later, so a hook still running after
    // the start above is stopped here.
    const uint32_t effect = uint32_t(Int(d.def, kSupportHealEffectAttrib));
    if (const RenID at = effect != 0 ? AttachedAtPoint(owner, d.def) : 0)
        if (VfxComp* effects = FindVfxComp(at); effects && effects->IsHookRunning(effect))
            effects->StopHook(effect);
    return true;
}

// Spreads the over-time heal over the timer's frames. The drain gem uses the same callback, so a
// change here affects both.
void HealUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const SupportDef d(ability);
    if (data->phase == 2) {
        PointEffect(owner, d.def, kSupportHealEffectAttrib, false);
        return;
    }
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    // A negative phase heals nothing, and an over-time value of 0 is turned away before the
    // division below.
    if (data->phase < 0 || !(overTime > 0.0f))
        return;
    // Each frame pays its share of the total: a frame of 0.02 s in a 4 s heal of 100 gives 0.5,
    // before bonus and factor. The sum is thus the same at any frame rate.
    ApplyHeal(owner, data->target, d.def, gEngineFrameTime / overTime * Float(d.def, kSupportHealOverTimeAttrib));
}

// Pays out at once what the frames had not yet given when the timer was stopped. A heal of 100
// over 4 s stopped after 1 s gives the remaining 75.
void HealStop(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const SupportDef d(ability);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    // A character whose health has run out gets no rest of the heal, so a stop caused by death
    // does not bring health back.
    if (!Alive(GameOf(owner)) || !(overTime > 0.0f) || !SupportTimers())
        return;
    const float elapsed = gEngineGameTime - data->timerA.startTime;
    // Bounded to 0 and 1, so an elapsed time past the end gives nothing and a negative one no more
    // than the whole.
    const float left = std::clamp(1.0f - elapsed / overTime, 0.0f, 1.0f);
    ApplyHeal(owner, data->target, d.def, left * Float(d.def, kSupportHealOverTimeAttrib));
}

// ---- Pickups ----

bool AbilityPickup(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The owner takes the pickup and the data's target is the thing picked up, so both must be
    // live.
    if (!VurorPower::Live(owner) || !data || !VurorPower::Live(data->target))
        return false;
    const SupportDef d(ability);
    const uint32_t effect = uint32_t(Int(d.def, kSupportPickupEffectAttrib));
    // Without an effect there is nothing to wait for, and the linked ability runs at once. The
    // start still returns false here, so that result does not mean that nothing was given.
    if (effect == 0) {
        RunLinkedA(owner, d.def, data);
        return false;
    }
    const RenID holder = gpPlayerManager ? gpPlayerManager->GetFreeEffectRen1() : 0;
    VintraMath::Mat44 at = VintraMath::Mat44::Identity();
    const Vec4 from = VurorPower::Position(data->target);
    // Row 3 of the matrix holds the position, so the effect begins where the pickup lies, without
    // any turn.
    at.m[3][0] = from.x, at.m[3][1] = from.y, at.m[3][2] = from.z;
    fx::Effect* made = GetVisualEffectMgr()->Trigger(effect, at, nullptr, -1.0f);
    // When the effect cannot be made the start ends here, before any timer, and the linked ability
    // is not run.
    if (!made)
        return false;
    // Hashed once, on the first pass. It names the moving transform that ties the effect to the
    // owner while it plays.
    static const uint32_t kGatherPoint = NameCrc("playerGather");
    if (gpVfxManager)
        gpVfxManager->AddMovingExposedTransform(kGatherPoint, made, owner, 1.0f);
    // Written before the timer is started, because PickupEnd reads it to find the Ren whose
    // effects it must stop. It may be 0, which PickupEnd skips.
    data->effectRen = holder;
    AbilityManager* abilities = SupportTimers();
    if (!abilities || abilities->StartTimer(owner, ability, kNoFlagAttribute, PickupUpdate, AbilityAssetKey(),
                                            Float(d.def, kSupportOverTimeAttrib), data, PickupEnd) == 0)
        PickupEnd(owner, ability, data);   // what the pickup gives is not lost with a refused timer
    return true;
}

// The timer's last call leads to PickupEnd, which is also the timer's stop callback, so both ways
// of ending share one routine.
void PickupUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2)
        PickupEnd(owner, ability, data);
}

void PickupEnd(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The effects are stopped before the owner's health is tested, so they also end for an owner
    // who has died. Only the linked ability depends on that test.
    if (data->effectRen != 0 && RenIsValid(data->effectRen) && gpVfxManager)
        gpVfxManager->StopEffectsOnRen(data->effectRen);
    if (!Alive(GameOf(owner)))
        return;
    const SupportDef d(ability);
    RunLinkedA(owner, d.def, data);
}

// Heals the targets in range by a share of their own maximum health: 0.25 on a maximum of 200
// gives 50. The same attribute holds a plain amount in AbilityHeal.
bool AbilityHealPercentage(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const SupportDef d(ability);
    AbilityEffectTarget targets[kSupportAreaMax];
    const int count = AbilityGetEffectTargets(owner, owner, targets, kSupportAreaMax, ability);
    const float range = Float(d.def, kSupportRangeAttrib);
    const float share = Float(d.def, kSupportHealNowAttrib);
    const uint32_t effect = uint32_t(Int(d.def, kSupportHealEffectAttrib));
    const AbilityAssetKey link = AbilityDefGetLinkedAbilityA(d.def);
    const float delay = Float(d.def, 0x26AE1494);
    for (int i = 0; i < count; ++i) {
        const RenID ren = targets[i].ren;
        GameComp* game = VurorPower::Live(ren) ? GameOf(ren) : nullptr;
        // The range is exclusive: a target at exactly that distance is left out, as is one that is
        // not live or has no game component.
        if (!game || !(targets[i].distance < range))
            continue;
        PlainHeal(ren, owner, d.def, share * game->health.GetMax());
        if (const RenID at = effect != 0 ? AttachedAtPoint(ren, d.def) : 0)
            if (VfxComp* effects = FindVfxComp(at))
                effects->StartHook(effect);
        if (link.IsEmpty())
            continue;
        // With a delay, the timer sits on the healed Ren and HealFollowUpUpdate runs the link on
        // that Ren. Without one, the link is executed on the owner, once for each healed target.
        if (delay > 0.0f) {
            if (SupportTimers())
                SupportTimers()->StartTimer(ren, ability, kNoFlagAttribute, HealFollowUpUpdate, AbilityAssetKey(), delay,
                                        data, nullptr);
        } else {
            // Each execution gets its own copy, so what one changes in the record does not reach
            // the next target's.
            AbilityData fresh = data ? *data : AbilityData();
            ExecuteAbilityWithEffect(owner, link, &fresh);
        }
    }
    return true;
}

void HealFollowUpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Waits for the last call, which is when the delay has run.
    if (data->phase != 2)
        return;
    const SupportDef d(ability);
    RunLinkedA(owner, d.def, data);
}

// ---- Energy ----

bool AbilityAddVurorEnergy(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // An owner that is not live is treated like one without a character component, and the start
    // fails.
    CharacterComp* character = VurorPower::Live(owner) ? FindCharacterComp(owner) : nullptr;
    if (!character)
        return false;
    const SupportDef d(ability);
    // Zero and negative amounts are left out, so this ability cannot take energy away.
    if (const float now = Float(d.def, kSupportEnergyNowAttrib); now > 0.0f)
        character->AddEnergy(now);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    const AbilityData copy = OverTime(data, overTime);
    // A missing over-time part is no failure. The start has already given the immediate energy and
    // returns true.
    if (overTime > 0.0f && SupportTimers())
        SupportTimers()->StartTimer(owner, ability, kNoFlagAttribute, EnergyUpdate, AbilityAssetKey(), overTime, &copy,
                                EnergyStop);
    return true;
}

void EnergyUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    CharacterComp* character = FindCharacterComp(owner);
    const SupportDef d(ability);
    const float amount = Float(d.def, kSupportEnergyOverTimeAttrib);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    // The over-time value is tested before the division below, and the last call adds nothing.
    if (!character || !(amount > 0.0f) || data->phase == 2 || data->phase < 0 || !(overTime > 0.0f))
        return;
    // Pays by the frame's share of the whole time, as HealUpdate does: a frame of 0.02 s in 5 s of
    // 50 energy adds 0.2.
    character->AddEnergy(gEngineFrameTime / overTime * amount);
}

// Gives the energy still owed when the timer is stopped early. Of 50 over 5 s, a stop after 2 s
// leaves a share of 0.6, so 30 is added.
void EnergyStop(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    CharacterComp* character = FindCharacterComp(owner);
    const SupportDef d(ability);
    const float amount = Float(d.def, kSupportEnergyOverTimeAttrib);
    const float overTime = Float(d.def, kSupportOverTimeAttrib);
    if (!character || !(amount > 0.0f) || !(overTime > 0.0f))
        return;
    const float elapsed = gEngineGameTime - data->timerA.startTime;
    // Capped at the whole amount but not at zero. An elapsed time past the end gives a negative
    // rest, which the test below drops.
    const float left = std::min(1.0f - elapsed / overTime, 1.0f) * amount;
    if (left > 0.0f)
        character->AddEnergy(left);
}

// ---- Shield ----

bool AbilityShield(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    // Puts a timer with the owner flag on the owner for the ability's duration. The marking of
    // others is done by ShieldUpdate on that timer.
    const SupportDef d(ability);
    if (SupportTimers())
        SupportTimers()->StartTimer(owner, ability, kShieldOwnerFlag, ShieldUpdate, AbilityAssetKey(),
                                Float(d.def, 0x26AE1494), nullptr, nullptr);
    return true;
}

// Looks for its targets again on each call, so a Ren that comes into the area later is marked too.
void ShieldUpdate(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    AbilityManager* abilities = SupportTimers();
    if (!abilities)
        return;
    const SupportDef d(ability);
    AbilityEffectTarget targets[kSupportAreaMax];
    const int count = AbilityGetEffectTargets(owner, 0, targets, kSupportAreaMax, ability);
    const float duration = Float(d.def, 0x26AE1494);
    for (int i = 0; i < count; ++i) {
        // The owner's own mark, not the target's, is what stops the marking.
        if (RenAttribGetBoolean(owner, kShieldMarkFlag))
            break;
        // The mark is a timer without callbacks: it does nothing but hold its flag for the
        // duration.
        abilities->StartTimer(targets[i].ren, ability, kShieldMarkFlag, nullptr, AbilityAssetKey(), duration, nullptr,
                              nullptr);
    }
}

// ---- Text and camera shake ----

bool AbilityText(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    // Succeeds only when the owner is a player and the definition holds a text that is not empty.
    const SupportDef d(ability);
    const char* text = d.def ? Def::AttribMapGetString(d.def->mAbilityAttribs, kSupportTextAttrib) : nullptr;
    return gpPlayerManager && gpPlayerManager->GetPlayerComp(owner) && text && *text;
}

bool AbilityCameraShake(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    const SupportDef d(ability);
    const uint32_t shake = uint32_t(Int(d.def, kSupportShakeAttrib));
    // The shake comes from the owner's aim point, so the owner need not be a player.
    const Vec4 at = VurorPower::Aim(owner, 0);
    GameCamera* camera = GetActiveGameCamera();
    // Without a player manager or an active camera there is nothing to shake, which still counts
    // as success.
    if (!gpPlayerManager || !camera)
        return true;
    for (int index = 0; index < 4; ++index) {
        const RenID player = gpPlayerManager->GetPlayerRen(index);
        if (player != 0 && gpPlayerManager->GetPlayerComp(player))
            camera->TriggerShake(at, shake);
    }
    return true;
}

// ---- Buff ----

bool AbilityBuff(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Puts a timed shield on the characters around the owner. The timer lives on each buffed
    // character, and its callback adds and removes the shield.
    AbilityManager* abilities = SupportTimers();
    if (!abilities || !gpCharacterManager)
        return true;
    const SupportDef d(ability);
    const float duration = Float(d.def, kSupportBuffDurationAttrib);
    CompsInRadius<CharacterComp> found;
    const int count = gpCharacterManager->GetCharactersInRadius(VurorPower::Position(owner),
                                                                Float(d.def, kSupportBuffRadiusAttrib), found, kBuffMax);
    for (int i = 0; i < count; ++i) {
        const RenID ren = found.comps[i]->owner;
        // The owner does not buff itself, and characters with the immune flag are passed over.
        if (ren == owner || RenAttribGetBoolean(ren, kBuffImmuneFlag))
            continue;
        // A character that already has the buff only has its duration set again. Its timer goes
        // on, so BuffUpdate's first call does not come again and the shield is not refilled.
        if (abilities->SetTimerDuration(ren, ability, duration))
            continue;
        abilities->EndTimers(ren, ability);
        AbilityData copy = data ? *data : AbilityData();
        // The timer's owner is the buffed character, so the buffer is kept as the target.
        // BuffUpdate uses it to see whether the buffer is still there.
        copy.target = owner;
        abilities->StartTimer(ren, ability, kNoFlagAttribute, BuffUpdate, AbilityAssetKey(), duration, &copy, nullptr);
    }
    return true;
}

void BuffUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    GameQuorvaneComp* self = GetGameQuorvaneComp(owner);
    if (data->phase == 0) {
        if (self) {
            // Takes off shields until none of this ability is left, so a shield left from an
            // earlier buff does not add to the new one.
            while (self->RemoveShield(ability)) {
            }
            const SupportDef d(ability);
            self->AddShield(ability, Int(d.def, kSupportBuffShieldAttrib), false);
        }
        return;
    }
    // The last call removes the shield, so ending the timer is enough to end the whole buff.
    if (data->phase == 2) {
        if (self)
            while (self->RemoveShield(ability)) {
            }
        return;
    }
    // A buffer that is gone ends the buff, whether or not its components have gone yet.
    const GameQuorvaneComp* buffer = VurorPower::Live(data->target) ? GetGameQuorvaneComp(data->target) : nullptr;
    // The null tests come first, because the health reads after them use both pointers. The buff
    // also ends when the buffed character itself has no health left.
    if (!self || !buffer || buffer->GetHealth() <= 0.0f || self->GetHealth() <= 0.0f)
        if (AbilityManager* abilities = SupportTimers())
            abilities->EndTimers(owner, ability);
}

// ---- The drain gem ----

bool AbilityHealthDrainGem(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The data's target is the victim and the owner is the one healed. Both heals below come
    // before the weapon is looked up, so a later false does not mean that no health was given.
    if (!data || !VurorPower::Live(data->target) || !GameOf(owner))
        return false;
    const SupportDef d(ability);
    if (const float now = Float(d.def, kSupportHealNowAttrib); now > 0.0f)
        PlainHeal(owner, owner, d.def, now);
    if (const float overTime = Float(d.def, kSupportOverTimeAttrib); overTime > 0.0f && SupportTimers()) {
        const AbilityData copy = OverTime(data, overTime);
        // Shares HealUpdate with the heal but passes no stop callback, so a drain stopped early
        // does not pay out its rest.
        SupportTimers()->StartTimer(owner, ability, kNoFlagAttribute, HealUpdate, AbilityAssetKey(), overTime, &copy,
                                    nullptr);
    }
    RenID weapon = 0;
    // A player's weapon comes from the player record, anyone else's from the AI's current weapon
    // slot. An owner that is neither ends here.
    if (const PlayerDravn* player = GetPlayerDravn(owner)) {
        weapon = player->mMeleeWeapon ? player->mMeleeWeapon->weapon : 0;
    } else {
        const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
        if (!ai)
            return false;
        weapon = ai->weapons.GetMeleeWeapon(ai->weapons.currentSlot);
    }
    if (!VurorPower::Live(weapon))
        return false;
    const uint32_t beam = uint32_t(Int(d.def, kSupportDrainBeamAttrib));
    // The beam is only for show, so a definition without one is still a success.
    if (beam == 0 || !gpVfxManager)
        return true;
    const Vec4 blade = VurorPower::Position(weapon);
    // A hit location that was not set is replaced by a default one, so no stale position is read
    // from the data.
    const AbilityHitLocation hit = data->hitLocation.set ? data->hitLocation : AbilityHitLocation();
    const Vec4 gap = VurorPower::Minus(hit.position, blade);
    // Compares squared lengths and so needs no root. A hit within reach of the weapon places the
    // beam there, and a farther one leaves it at the weapon.
    const bool atHit = gap.x * gap.x + gap.y * gap.y + gap.z * gap.z <= kSupportDrainReach * kSupportDrainReach;
    const Vec4 at = atHit ? Vec4(hit.position.x, hit.position.y, hit.position.z, 1.0f) : blade;
    const RenID shown = gpVfxManager->SpawnEffectRen(beam);
    if (VfxComp* effects = shown ? FindVfxComp(shown) : nullptr) {
        // The hook is stopped, the Ren moved, and only then is the hook started. Started before
        // the move, the beam would begin where the Ren was spawned.
        effects->StopHook(beam);
        if (Ren* record = RenGetRecord(shown))
            RenRecordSetPosition(record, at);
        if (!effects->IsHookRunning(beam))
            effects->StartHook(beam);
    }
    return true;
}

// Only the starts are tied to ability functions. The update and stop callbacks are handed to the
// timers by the starts, so a new one needs no entry here.
void RegisterSupportAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_AWARD_XP, AbilityAwardXp);
    RegisterAbilityStart(ABILITYFUNC_HEAL, AbilityHeal);
    RegisterAbilityStart(ABILITYFUNC_ADD_VUROR_ENERGY, AbilityAddVurorEnergy);
    RegisterAbilityStart(ABILITYFUNC_PICKUP, AbilityPickup);
    RegisterAbilityStart(ABILITYFUNC_SHIELD, AbilityShield);
    RegisterAbilityStart(ABILITYFUNC_HEAL_PERCENTAGE, AbilityHealPercentage);
    RegisterAbilityStart(ABILITYFUNC_HEALTH_DRAIN_GEM, AbilityHealthDrainGem);
    RegisterAbilityStart(ABILITYFUNC_TEXT, AbilityText);
    RegisterAbilityStart(ABILITYFUNC_BUFF, AbilityBuff);
    RegisterAbilityStart(ABILITYFUNC_CAMERA_SHAKE, AbilityCameraShake);
}

} // namespace Morvek
