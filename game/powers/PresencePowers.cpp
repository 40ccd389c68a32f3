#include "game/powers/PresencePowers.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorPowerHelpers.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/Ren.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"

#include <algorithm>

namespace Morvek {

namespace {

using VurorPower::Float;
using VurorPower::Int;

struct PresenceDef {
    explicit PresenceDef(const AbilityAssetKey& key) : lock(key, &def) {}
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

AbilityManager* PresenceTimers() { return AbilityManager::Get(); }

void EndOwn(const AbilityData* data)
{
    if (AbilityManager* abilities = PresenceTimers())
        abilities->EndTimerBySerial(uint32_t(data->timerSerial));
}

void SetAlpha(RenID owner, AbilityData* data, float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    data->values[0] = alpha;
    RenSetAlphaFade(owner, alpha, true);
}

void StartPhase(AbilityGameTimer& timer, float length)
{
    timer = {gEngineGameTime + length, gEngineGameTime, -1.0f};
}

bool Expired(const AbilityGameTimer& timer) { return gEngineGameTime >= timer.endTime && timer.pausedAt < 0.0f; }

void SetEvent(RenID ren, int event, bool on)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(event, on, 0);
}

// Weapons held back while the fade has the owner out of sight; counted by
// the event component, so the fade remembers whether it holds one.
void SuppressWeapons(RenID owner, AbilityData* data, bool on)
{
    if (data->flags[1] == on)
        return;
    if (EventComp* events = EventsOf(owner)) {
        events->SetWeaponSuppressed(on);
        data->flags[1] = on;
    }
}

void SetStatus(RenID ren, uint8_t bit, bool on)
{
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(ren))
        game->statusBits = uint8_t(on ? game->statusBits | bit : game->statusBits & ~bit);
}

} // namespace

// ---- Fade in from spawn ----

bool AbilityFadeInFromSpawn(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    RenSetAlphaFade(owner, 0.0f, true);
    AbilityManager* abilities = PresenceTimers();
    if (abilities &&
        abilities->StartTimer(owner, ability, kNoFlagAttribute, FadeInUpdate, AbilityAssetKey(), -1.0f, data, nullptr))
        return true;
    RenSetAlphaFade(owner, 1.0f, true);
    return false;
}

void FadeInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2) {
        SetAlpha(owner, data, 1.0f);
        return;
    }
    if (data->phase == 0) {
        const PresenceDef d(ability);
        StartPhase(data->timerB, Float(d.def, kFadeInTimeAttrib));
    }
    if (Expired(data->timerB)) {
        SetAlpha(owner, data, 1.0f);
        EndOwn(data);
        return;
    }
    const AbilityGameTimer& t = data->timerB;
    SetAlpha(owner, data, (gEngineGameTime - t.startTime) / (t.endTime - t.startTime));
}

// ---- Fade out and in ----

bool AbilityFadeOutAndIn(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* abilities = PresenceTimers();
    return abilities && abilities->StartTimer(owner, ability, kNoFlagAttribute, FadeOutAndInUpdate, AbilityAssetKey(),
                                              -1.0f, data, FadeOutAndInInterrupt) != 0;
}

void FadeOutAndInInterrupt(RenID owner, AbilityAssetKey, AbilityData* data)
{
    SuppressWeapons(owner, data, false);
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    if (!EventsOf(owner) || !(gpSocialManager && gpSocialManager->GetSocialComp(owner)) || !ai)
        return;
    SetAlpha(owner, data, 1.0f);
    SetEvent(owner, kFadingEvent, false);
    RenSetVisible(owner, true, true);
    if (ai->vurorBlocking)
        ai->SetVurorBlockingEnabled(true);
}

void FadeOutAndInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2) {
        FadeOutAndInInterrupt(owner, ability, data);
        return;
    }
    const PresenceDef d(ability);
    const float out = Float(d.def, kFadeOutTimeAttrib), in = Float(d.def, kFadeInTimeAttrib);
    if (data->phase == 0) {
        data->phase = kFadeOutPhase;
        StartPhase(data->timerB, out);
        SuppressWeapons(owner, data, true);
        SetEvent(owner, kFadingEvent, true);
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr; ai && ai->vurorBlocking)
            ai->SetVurorBlockingEnabled(false);
    }
    const float elapsed = gEngineGameTime - data->timerB.startTime;
    float alpha = data->values[0];
    switch (data->phase) {
    case kFadeOutPhase:
        alpha = out > 0.0f ? (out - elapsed) / out : 0.0f;
        if (Expired(data->timerB)) {
            RenSetVisible(owner, false, true);
            data->phase = kFadeHiddenPhase;
            StartPhase(data->timerB, Float(d.def, kFadeHiddenTimeAttrib));
            alpha = 0.0f;
        }
        break;
    case kFadeHiddenPhase:
        alpha = 0.0f;
        if (Expired(data->timerB)) {
            RenSetVisible(owner, true, true);
            data->phase = kFadeInPhase;
            StartPhase(data->timerB, in);
            SuppressWeapons(owner, data, false);
        }
        break;
    case kFadeInPhase:
        alpha = in > 0.0f ? 1.0f - (in - elapsed) / in : 1.0f;
        if (Expired(data->timerB)) {
            SetAlpha(owner, data, alpha);
            EndOwn(data);
            return;
        }
        break;
    default: break;
    }
    SetAlpha(owner, data, alpha);
}

// ---- The vazid ghost ----

bool AbilityVurorGhost(RenID owner, AbilityAssetKey, AbilityData*)
{
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->vurorGhostReady = true;
    return true;
}

bool AbilityVurorGhostActivate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PlayerDravn* player = GetPlayerDravn(owner);
    AbilityManager* abilities = PresenceTimers();
    // A ghost that runs already is not started again: the flag stays up until it ends.
    if (!player || !player->vurorGhostReady || !abilities || abilities->FindTimer(owner, ability, true))
        return true;
    const PresenceDef d(ability);
    const uint32_t effect = uint32_t(Int(d.def, kGhostEffectAttrib));
    VfxComp* effects = effect != 0 && gpVfxManager ? gpVfxManager->GetOrCreateComp(owner) : nullptr;
    if (effects)
        effects->StartHook(effect);
    if (abilities->StartTimer(owner, ability, kNoFlagAttribute, VurorGhostUpdate, AbilityAssetKey(),
                              Float(d.def, kGhostDurationAttrib), data, nullptr))
        return true;
    if (effects)
        effects->StopHook(effect);
    return false;
}

void VurorGhostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    SetStatus(owner, kUntouchableStatus, true);
    if (data->phase != 2)
        return;
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->vurorGhostReady = false;
    SetStatus(owner, kUntouchableStatus, false);
    const PresenceDef d(ability);
    if (const uint32_t effect = uint32_t(Int(d.def, kGhostEffectAttrib)))
        if (VfxComp* effects = FindVfxComp(owner))
            effects->StopHook(effect);
}

// ---- Sound ----

bool AbilityPlaySfx(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PresenceDef d(ability);
    const uint32_t cue = uint32_t(Int(d.def, kSoundCueAttrib));
    if (cue == 0)
        return false;
    if (AudioComp* audio = gpAudioManager ? gpAudioManager->GetOrCreateAudioComp(owner) : nullptr)
        audio->StartCue(cue, false, 0);
    const float stop = Float(d.def, kSoundStopTimeAttrib);
    if (!(stop > 0.0f))
        return true;
    AbilityManager* abilities = PresenceTimers();
    if (abilities &&
        abilities->StartTimer(owner, ability, kNoFlagAttribute, PlaySfxUpdate, AbilityAssetKey(), stop, data, nullptr))
        return true;
    // Nothing would stop it when its time is up: it stops now.
    if (gpAudioManager)
        gpAudioManager->StopCueOnRen(cue, owner);
    return false;
}

void PlaySfxUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const bool live = VurorPower::Live(owner);
    if (data->phase != 2) {
        if (!live)
            EndOwn(data);
        return;
    }
    const PresenceDef d(ability);
    if (live && gpAudioManager)
        gpAudioManager->StopCueOnRen(uint32_t(Int(d.def, kSoundCueAttrib)), owner);
}

void RegisterPresencePowers()
{
    RegisterAbilityStart(ABILITYFUNC_FADE_IN_FROM_SPAWN, AbilityFadeInFromSpawn);
    RegisterAbilityStart(ABILITYFUNC_FADEOUTANDIN, AbilityFadeOutAndIn);
    RegisterAbilityStart(ABILITYFUNC_VURORGHOST, AbilityVurorGhost);
    RegisterAbilityStart(ABILITYFUNC_VURORGHOST_ACTIVATE, AbilityVurorGhostActivate);
    RegisterAbilityStart(ABILITYFUNC_PLAY_SFX, AbilityPlaySfx);
}

} // namespace Morvek
