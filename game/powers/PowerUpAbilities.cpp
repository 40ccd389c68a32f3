/*
 * Gives the player character timed boosts in two families that share one pattern: check the owner,
 * make the change, start a timer, and undo the change if the timer is refused. Power-ups keep the
 * running timer's serial and their values in the player's powerUps block, so a new one can end the
 * old one first, and PowerUpUpdate drives the blinking highlight and the drain from those values.
 * Encounter boosts keep no serial, so several can overlap; ApplyBoost makes and undoes them from
 * the ability definition. In both families update phase 2 is the last call and undoes the change.
 */
#include "game/powers/PowerUpAbilities.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

constexpr int kDrainReactionKind = 18;
// These two kinds go into SetDamageType: 18 on health taken from enemies or from a raging owner,
// 17 on health given back by the drain.
constexpr int kHealReactionKind = 17;
// Both the room offered to the radius query and the bound of the loop over its results, so the two
// stay in step.
constexpr int kMaxDrained = 100;

// Holds the ability definition for the length of a scope. The order of the members matters: def is
// set to null before lock is built with its address; declared the other way round, the null would
// be written after the lock's constructor had run. A def that is still null yields
// ABILITYFUNC_NONE, which falls to the default case of the switches below.
struct BoostDef {
    explicit BoostDef(const AbilityAssetKey& key) : lock(key, &def) {}
    int Func() const { return def ? int(def->mExecution.funcAbility) : ABILITYFUNC_NONE; }
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

// Needs highlightColour to be stored beforehand, since the colour is read back from the player's
// values each time the highlight is shown. The blink calls this again and again with changing
// values of shown.
void ShowPowerUpHighlight(PlayerDravn& player, bool shown)
{
    PlayerDravn::PowerUpValues& v = player.powerUps;
    v.highlightShown = shown;
    if (shown) {
        player.mTargeting.SetHighlightColour(v.highlightColour.x, v.highlightColour.y, v.highlightColour.z,
                                             v.highlightColour.w);
        player.mTargeting.HighlightOwner();
    } else {
        player.mTargeting.ClearHighlight();
    }
}

void SetInvincible(RenID ren, bool on)
{
    // Touches the one bit and keeps the other status bits; the cast brings the int result of the
    // bit operations back to the byte.
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(ren))
        game->statusBits = uint8_t(on ? game->statusBits | kGameStatusInvincible : game->statusBits & ~kGameStatusInvincible);
}

void SetBoostEvent(RenID ren, int event, bool on)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(event, on, EventComp::kHeld);
}

// A drain's or the rage's hurt: attacker the owner, no hit reaction of its own.
GameDamage DrainRecord(RenID owner, const Ability* def, float amount, int kind)
{
    GameDamage damage;
    damage.InitFromAbility(owner, def);
    damage.amount = amount;
    damage.SetDamageType(uint16_t(kind));
    // Only the low 16 bits of the attribute fit here: 0x00012345 is stored as 0x2345.
    damage.extraValue[3] = uint16_t(uint32_t(Int(def, kAbilityDamageWordAttrib)) & 0xFFFF);
    return damage;
}

// One frame of the aura. Each enemy in the radius loses drainPerSecond times the frame time, and
// the owner is healed by a fraction of the sum. With 10 per second, a 0.05 s frame and three
// enemies, each record carries 0.5, the total is 1.5, and a fraction of 0.5 heals 0.75.
void DrainAround(RenID owner, const Ability* def, AbilityData* data, const PlayerDravn& player)
{
    const PlayerDravn::PowerUpValues& v = player.powerUps;
    CompsInRadius<CharacterComp> enemies;
    const int found = gpCharacterManager ? gpCharacterManager->GetCharactersOfRelationInRadius(
                                               VurorPower::Position(owner), owner, v.drainRadius, kRelationEnemies,
                                               enemies, kMaxDrained)
                                         : 0;
    const GameDamage damage = DrainRecord(owner, def, v.drainPerSecond * gEngineFrameTime, kDrainReactionKind);
    AbilityAssetKey link;
    const AbilityGameTimer& gap = data->timerA;
    // The link key stays empty except on frames where timerA has run out and is not paused. On
    // such a frame every enemy drained gets the linked ability, and the next round is due one
    // interval from now: at 10.0 with an interval of 2, that is 12.0.
    if (gEngineGameTime >= gap.endTime && gap.pausedAt < 0.0f) {
        link = AbilityDefGetLinkedAbilityA(def);
        const float interval = Float(def, kDrainLinkIntervalAttrib);
        data->timerA = {gEngineGameTime + interval, gEngineGameTime, -1.0f};
    }
    float total = 0.0f;
    // The second bound keeps the index within the requested maximum whatever count the query
    // returns.
    for (int i = 0; i < found && i < kMaxDrained; ++i) {
        const RenID enemy = enemies.comps[i] ? enemies.comps[i]->owner : 0;
        GameComp* game = gpGameManager ? gpGameManager->FindGameComp(enemy) : nullptr;
        if (!game)
            continue;
        game->TakeDamage(damage, true);
        // Adds the amount asked for in the record, not a figure returned by TakeDamage.
        total += damage.amount;
        if (!link.IsEmpty()) {
            // A new data block for each enemy gives the linked ability its own target and leaves
            // the aura's timers in data alone.
            AbilityData fresh;
            fresh.target = enemy;
            ExecuteAbilityWithEffect(owner, link, &fresh);
        }
    }
    // Runs after the loop because the heal depends on the whole total; with nobody in range the
    // record carries 0.
    if (GameComp* own = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr) {
        GameDamage heal = DrainRecord(owner, def, total * v.drainHealFraction, kHealReactionKind);
        own->AddHealth(heal);
    }
}

// The encounter boost's change, made (on) or undone.
void ApplyBoost(RenID owner, const BoostDef& d, bool on)
{
    // Undoing looks both components up again rather than relying on pointers from the start, so an
    // owner that has lost either one is left alone.
    CharacterComp* character = FindCharacterComp(owner);
    PlayerDravn* player = GetPlayerDravn(owner);
    if (!character || !player)
        return;
    PlayerDravn::PowerUpValues& v = player->powerUps;
    const int step = on ? 1 : -1;
    // Moves a rank one step up or down and holds it between 0 and top. A lightning rank of 2 goes
    // to 3 while the boost runs and back to 2 afterwards.
    auto rank = [&](int power, int top) {
        character->SetPowerRank(power, std::clamp(character->GetPowerRank(power) + step, 0, top));
    };
    const char* attach = d.def ? Def::AttribMapGetString(d.def->mAbilityAttribs, kTranceAttachAttrib) : nullptr;
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    switch (d.Func()) {
    case ABILITYFUNC_MPENC_SUPER_LIGHTNING: rank(kRankLightning, 4); break;
    case ABILITYFUNC_MPENC_SUPER_PUSH: rank(kRankPush, 4); break;
    case ABILITYFUNC_MPENC_SUPER_GRIP: rank(kRankGrip, 6); break;
    // 1.0 is the resting value of the factors here; undoing writes it outright instead of dividing
    // the boost back out, so a second undo does no harm.
    case ABILITYFUNC_MPENC_DRAVN_RAGE: v.rageFactor = on ? Float(d.def, kPowerUpFactorAttrib) : 1.0f; break;
    case ABILITYFUNC_MPENC_VAMPIRE_ATTACK:
        v.vampireOn = on;
        v.vampireFactor = on ? Float(d.def, kVampireFactorAttrib) : 1.0f;
        break;
    case ABILITYFUNC_MPENC_ORSEK_COMBAT_TRANCE: {
        const uint32_t effect = uint32_t(Int(d.def, kTranceEffectAttrib));
        // The attached object is looked up by the hash of its name both when the effect starts and
        // when it stops, as nothing about it is stored in between.
        const RenID at = attachments && attach && *attach ? attachments->FindAttachedRenByName(NameCrc(attach)) : 0;
        if (attachments && effect != 0 && gpVfxManager) {
            if (on)
                gpVfxManager->StartEffectOnRen(effect, at);
            else
                gpVfxManager->StopEffectOnRen(effect, at);
        }
        // The attributes are percentages: 50 becomes a factor of 0.5, while undoing goes straight
        // to 1.0.
        v.trancePushResistance = on ? Float(d.def, kTrancePushAttrib) * 0.01f : 1.0f;
        v.tranceEnergyRecharge = on ? Float(d.def, kTranceRechargeAttrib) * 0.01f : 1.0f;
        v.tranceDamageTaken = on ? Float(d.def, kTranceDamageAttrib) * 0.01f : 1.0f;
        break;
    }
    default: break;
    }
}

// Adapts EndPowerUp to the signature of a timer's stop, which passes data and takes no result.
void EndPowerUpStop(RenID owner, AbilityAssetKey ability, AbilityData*) { EndPowerUp(owner, ability); }

void EncounterBoostStop(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    const BoostDef d(ability);
    ApplyBoost(owner, d, false);
}

} // namespace

// Refuses before touching anything when the player or the ability manager is missing. From there
// on the change is made first and the timer started last, so a refused timer has to be followed by
// EndPowerUp.
bool StartPowerUp(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    PlayerDravn* player = GetPlayerDravn(owner);
    AbilityManager* abilities = AbilityManager::Get();
    if (!player || !abilities)
        return false;
    // A timerSerial other than 0 means a power-up is running. It has to be ended before the new
    // values are written, or its undo would wipe them.
    PlayerDravn::PowerUpValues& v = player->powerUps;
    // One power-up at a time: the running one ends first and undoes its change.
    if (v.timerSerial != 0)
        abilities->EndTimerBySerial(v.timerSerial);
    const BoostDef d(ability);
    // Without a definition or a colour attribute the highlight is opaque black. The colour must be
    // stored before the next call shows it.
    const float* colour = d.def ? static_cast<const float*>(Def::AttribMapGetDef(d.def->mAbilityAttribs, Def::DT_VEC3,
                                                                                kPowerUpColourAttrib))
                                : nullptr;
    v.highlightColour = colour ? Vec4(colour[0], colour[1], colour[2], 1.0f) : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    ShowPowerUpHighlight(*player, true);
    CharacterComp* character = FindCharacterComp(owner);
    switch (d.Func()) {
    case ABILITYFUNC_INVINCIBILITY: SetInvincible(owner, true); break;
    case ABILITYFUNC_DAMAGEINCREASE: v.damageIncrease = Float(d.def, kPowerUpFactorAttrib); break;
    case ABILITYFUNC_HEALTH_DRAIN_LUMICUBE:
        // The drain's numbers are copied to the player here, and DrainAround reads them from there
        // each frame instead of going back to the definition.
        v.drainPerSecond = Float(d.def, kDrainPerSecondAttrib);
        v.drainRadius = Float(d.def, kDrainRadiusAttrib);
        v.drainHealFraction = Float(d.def, kDrainHealFractionAttrib);
        SetBoostEvent(owner, kDrainEvent, true);
        break;
    case ABILITYFUNC_INFINITEENERGY:
        if (character) {
            // The flag marks the meter as infinite, and the refill brings it up at the start; the
            // end clears the flag and leaves the energy as it is.
            character->energy.flags |= kInfiniteEnergyMeterFlag;
            character->energy.Refill();
        }
        break;
    case ABILITYFUNC_SUPER_LIGHTNING:
        if (character)
            character->superLightningFactor = Float(d.def, kSuperLightningAttrib);
        SetBoostEvent(owner, kSuperLightningEvent, true);
        break;
    case ABILITYFUNC_SUPER_PUSH:
        SetBoostEvent(owner, kSuperPushEvent, true);
        if (character)
            for (int i = 0; i < 2; ++i)
                character->superPushFactors[i] = Float(d.def, kSuperPushAttribs[i]);
        break;
    default: break;
    }
    if (const uint32_t cue = uint32_t(Int(d.def, kPowerUpCueAttrib)); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, VurorPower::Position(owner), 1.0f);
    // The serial is kept so that the next power-up can end this one. EndPowerUpStop covers a timer
    // that is stopped early, phase 2 of PowerUpUpdate one that runs out.
    v.timerSerial = abilities->StartTimer(owner, ability, kNoFlagAttribute, PowerUpUpdate, AbilityAssetKey(),
                                          Float(d.def, kPowerUpDurationAttrib), data, EndPowerUpStop);
    if (v.timerSerial != 0)
        return true;
    // Refused: nothing would ever undo it.
    EndPowerUp(owner, ability);
    return false;
}

void PowerUpUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const BoostDef d(ability);
    PlayerDravn* player = GetPlayerDravn(owner);
    // chargeTime serves as the elapsed time, advanced by one frame on each update, and r is what
    // remains of the duration.
    const float t = data->chargeTime, r = Float(d.def, kPowerUpDurationAttrib) - t;
    if (player && r <= 5.0f) {
        // The highlight is off while the sine is above 0.5, a third of each cycle. A cycle lasts
        // about 1.26 s between 5 and 3 seconds left, 0.42 s down to 1 second, and 0.21 s in the
        // last second.
        const float s = r > 3.0f ? std::sin(5.0f * t) : r > 1.0f ? std::sin(15.0f * t) : std::sin(30.0f * t);
        ShowPowerUpHighlight(*player, !(s > 0.5f));
    }
    data->chargeTime = t + gEngineFrameTime;
    // Checked before the drain, so the last update takes no health.
    if (data->phase == 2) {
        EndPowerUp(owner, ability);
        return;
    }
    if (player && d.Func() == ABILITYFUNC_HEALTH_DRAIN_LUMICUBE)
        DrainAround(owner, d.def, data, *player);
}

// Writes resting values rather than reversing steps, so it can run more than once for the same
// power-up. It answers true even when the player is gone and there is nothing to undo.
bool EndPowerUp(RenID owner, AbilityAssetKey ability)
{
    PlayerDravn* player = GetPlayerDravn(owner);
    if (!player)
        return true;
    PlayerDravn::PowerUpValues& v = player->powerUps;
    // Cleared so that the next start does not try to end a timer that is already over.
    v.timerSerial = 0;
    ShowPowerUpHighlight(*player, false);
    CharacterComp* character = FindCharacterComp(owner);
    const BoostDef d(ability);
    switch (d.Func()) {
    case ABILITYFUNC_INVINCIBILITY: SetInvincible(owner, false); break;
    case ABILITYFUNC_DAMAGEINCREASE: v.damageIncrease = 1.0f; break;
    case ABILITYFUNC_HEALTH_DRAIN_LUMICUBE:
        v.drainHealFraction = 0.0f;
        SetBoostEvent(owner, kDrainEvent, false);
        break;
    case ABILITYFUNC_INFINITEENERGY:
        if (character)
            character->energy.flags &= ~kInfiniteEnergyMeterFlag;
        break;
    case ABILITYFUNC_SUPER_LIGHTNING:
        if (character)
            character->superLightningFactor = 1.0f;
        SetBoostEvent(owner, kSuperLightningEvent, false);
        break;
    case ABILITYFUNC_SUPER_PUSH:
        if (character)
            character->superPushFactors[0] = character->superPushFactors[1] = 1.0f;
        // The push also changed other characters, listed by RenID in superPushed. Those that no
        // longer exist are skipped, and emptying the list keeps a later end from resetting the
        // same ones again.
        for (int i = 0; i < v.superPushedCount; ++i)
            if (CharacterComp* touched = FindCharacterComp(v.superPushed[i]))
                touched->pushTakenFactor = 1.0f;
        v.superPushedCount = 0;
        SetBoostEvent(owner, kSuperPushEvent, false);
        break;
    default: break;
    }
    return true;
}

bool StartEncounterBoost(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* abilities = AbilityManager::Get();
    // Everything ApplyBoost needs is checked before the change, so a refusal here leaves nothing
    // to undo.
    if (!FindCharacterComp(owner) || !GetPlayerDravn(owner) || !abilities)
        return false;
    const BoostDef d(ability);
    ApplyBoost(owner, d, true);
    // Stopped with the player's abilities it is undone as well, and a refused timer undoes it at once.
    if (abilities->StartTimer(owner, ability, kNoFlagAttribute, EncounterBoostUpdate, AbilityAssetKey(),
                              Float(d.def, kPowerUpDurationAttrib), data, EncounterBoostStop) != 0)
        return true;
    ApplyBoost(owner, d, false);
    return false;
}

void EncounterBoostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!FindCharacterComp(owner) || !GetPlayerDravn(owner))
        return;
    const BoostDef d(ability);
    if (data->phase == 2) {
        ApplyBoost(owner, d, false);
        return;
    }
    // The rage is the one boost with work on each frame; the others just hold their change until
    // the end.
    if (d.Func() != ABILITYFUNC_MPENC_DRAVN_RAGE)
        return;
    // The owner pays for the rage with its own health: at 10 per second a 0.05 s frame costs 0.5.
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr)
        game->TakeDamage(DrainRecord(owner, d.def, Float(d.def, kDrainPerSecondAttrib) * gEngineFrameTime,
                                     kDrainReactionKind),
                         true);
}

void RegisterPowerUpAbilities()
{
    // Each function listed needs a case in both StartPowerUp and EndPowerUp; without one it would
    // run its highlight and timer and change nothing else.
    for (const eAbilityFunc f : {ABILITYFUNC_INVINCIBILITY, ABILITYFUNC_DAMAGEINCREASE, ABILITYFUNC_HEALTH_DRAIN_LUMICUBE,
                                 ABILITYFUNC_INFINITEENERGY, ABILITYFUNC_SUPER_LIGHTNING, ABILITYFUNC_SUPER_PUSH})
        RegisterAbilityStart(f, StartPowerUp);
    // These go through ApplyBoost, where a single case handles both making and undoing.
    for (const eAbilityFunc f :
         {ABILITYFUNC_MPENC_SUPER_LIGHTNING, ABILITYFUNC_MPENC_SUPER_PUSH, ABILITYFUNC_MPENC_SUPER_GRIP,
          ABILITYFUNC_MPENC_DRAVN_RAGE, ABILITYFUNC_MPENC_VAMPIRE_ATTACK, ABILITYFUNC_MPENC_ORSEK_COMBAT_TRANCE})
        RegisterAbilityStart(f, StartEncounterBoost);
}

} // namespace Morvek
