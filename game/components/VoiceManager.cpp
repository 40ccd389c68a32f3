/*
 * Decides whether a character may speak a voice line for an event, plays the cue and tracks its
 * end. A request enters at PlayVoiceEvent, which tests the shared rules, then CanPlay for the
 * character's own spacing, then PlayEvent, which picks a cue and hands it to PlayVoiceCue. A lower
 * priority number is the more urgent one throughout. Update, run through ThinkAll, notices when a
 * line is over and stamps the times that later requests are measured against, so the spacing
 * depends on it being called regularly. It also drives idle lines and a looping sound chosen by
 * health.
 */
#include "game/components/VoiceManager.h"

#include "game/components/AudioManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenDraws.h"
#include "engine/entity/RenPresence.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

VoiceManager* gpVoiceManager = nullptr;

namespace {

constexpr float kAllyRadius = 50.0f;
constexpr int32_t kIdleRepeatFrames = 30;
constexpr float kContinuousFade = 3.0f;
constexpr float kHighHealth = 0.6f;
constexpr float kLowHealth = 0.5f;
// The health flags under which a character does not cry out at light or heavy damage.
constexpr uint32_t kDamageLineQuietFlags = 0x02 | 0x10 | 0x20;


// A missing hook manager counts as audio off, which lets PlayVoiceCue use the pointer freely after
// this test.
bool AudioOff() { return gEngineAudioOff || gpCueHookManager == nullptr; }

const GameComp* GameCompOf(RenID ren) { return gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr; }

// The first rule for the event wins; a null list gives null whatever its count.
const VoiceParamItemDef* FindRule(const VoiceParamItemDef* rules, uint32_t count, int event)
{
    for (uint32_t i = 0; rules && i < count; ++i)
        if (rules[i].mVoiceEvent == event)
            return &rules[i];
    return nullptr;
}

bool ValidEvent(int event) { return event >= 0 && event < kNumVoiceEvents; }

} // namespace

// VoiceComp

VoiceComp::VoiceComp(RenID ren) : owner(ren), draws(RenStreamSeed(ren, RenStreamKind::Voice))
{
    // The hook is reset before the early return below, so Update and the destructor find it in a
    // known state even for a character without a voice set.
    continuousHook.Reset();
    const uint32_t setKey = RenAttribGetAsset(ren, NameCrc("voice_def_asset"));
    if (setKey == 0)
        return;
    // The lock is a member because voiceSet points into the asset it holds. The two flags are
    // worked out once here, so Update need not search the items each frame.
    mVoiceSetLock.emplace(setKey, int(ASSET_TYPE_VOICE), &voiceSet, kAutoLockNone);
    hasIdle = FindItem(kVoiceEventIdle) != nullptr;
    hasContinuous = FindItem(kVoiceEventContinuous) != nullptr || FindItem(kVoiceEventContinuousLowHealth) != nullptr;
}

VoiceComp::~VoiceComp()
{
    if (currentCue != 0 && gpCueHookManager)
        gpCueHookManager->DestroyCue(currentCue);
    continuousHook.Stop(true);
}

const VoiceItemDef* VoiceComp::FindItem(int event) const
{
    if (!voiceSet || !voiceSet->mpVoiceItems)
        return nullptr;
    for (uint32_t i = 0; i < voiceSet->mpVoiceItemsCount; ++i)
        if (voiceSet->mpVoiceItems[i].mVoiceEvent == event)
            return &voiceSet->mpVoiceItems[i];
    return nullptr;
}

// Judges the gap since this character's last line ended, not a line still sounding, which
// PlayVoiceCue checks itself. With an interval of 2 and a line of priority 4 that ended at 10, a
// request at 11 is refused at priority 4 or above and passes as interrupting at 3; from 12 on
// either passes without interrupting.
bool VoiceComp::CanPlay(int priority, float interval, bool* interrupting) const
{
    *interrupting = false;
    if (anyEventTime + interval > Now()) {
        if (priority >= currentPriority)
            return false;
        *interrupting = true;
    }
    return true;
}

bool VoiceComp::PlayEvent(int event, int priority)
{
    // Death is exempt because its line may be asked for when the owner already counts as dead, a
    // state that silences the other events.
    if (event != kVoiceEventDeath) {
        if (gpGameManager && gpGameManager->IsRenDead(owner))
            return false;
        if (event == kVoiceEventDamageLight || event == kVoiceEventDamageHeavy) {
            const GameComp* game = GameCompOf(owner);
            if (game && (game->health.flags & kDamageLineQuietFlags) != 0)
                return false;
        }
    }
    const VoiceItemDef* item = FindItem(event);
    if (!item)
        return false;
    if (item->mToEnemyCueName == 0 && item->mToSelfCueName == 0 && item->mToAllyCueName == 0)
        return false;
    uint32_t candidates[3];
    int count = 0;
    if (item->mToEnemyCueName != 0)
        candidates[count++] = item->mToEnemyCueName;
    if (item->mToSelfCueName != 0)
        candidates[count++] = item->mToSelfCueName;
    // The ally cue becomes a candidate only with an ally in range to hear it; one result is enough
    // to know. An item with nothing but an ally cue therefore stays silent when the character is
    // alone.
    if (item->mToAllyCueName != 0 && gpCharacterManager) {
        CompsInRadius<CharacterComp> allies;
        const VintraMath::Vec4 at = RenGetPositionOrOrigin(owner);
        if (gpCharacterManager->GetCharactersOfRelationInRadius(at, owner, kAllyRadius, kRelationAllies, allies, 1) > 0)
            candidates[count++] = item->mToAllyCueName;
    }
    if (count == 0)
        return false;
    const VintraMath::RandomStreamScope ownDraws(&draws);
    // The small subtraction and the clamp keep the index in range at both ends. With two
    // candidates, a draw of 0 gives 0, 0.75 gives 1, and a draw of exactly 1 gives 1.999999, so 1
    // and not 2.
    const int pick = std::clamp(int(RandomDraw() * float(count) - 0.000001f), 0, count - 1);
    if (!PlayVoiceCue(candidates[pick], priority))
        return false;
    // Must follow PlayVoiceCue, which clears currentEvent on success.
    currentEvent = event;
    return true;
}

bool VoiceComp::PlayVoiceCue(uint32_t cue, int priority)
{
    // A line in progress yields only to a strictly more urgent one; equal priority is refused.
    if (AudioOff() || cue == 0 || (playing && priority >= currentPriority))
        return false;
    const uint32_t handle = gpCueHookManager->AllocateHandleHook(uint32_t(priority));
    CueHook* hook = handle ? gpCueHookManager->GetHook(handle) : nullptr;
    if (!hook)
        return false;  // a refused line leaves the line in progress and its priority alone
    currentPriority = priority;
    if (currentCue != 0 && gpCueHookManager->CueIsValid(currentCue))
        gpCueHookManager->DestroyCue(currentCue);
    currentCue = 0;
    hook->Stop(true);
    hook->Reset();
    hook->SetCueDef(cue);
    hook->CreateCue();
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(owner);
    hook->Play(&position, false);
    currentCue = hook->cue;
    // The line's end is judged in game time: the device plays in real time,
    // and a run faster or slower than real time would otherwise let the
    // wall clock decide which of a character's later lines are heard.
    const float length = hook->GetDuration();
    // A negative end time marks an unknown length, for which Update asks the device whether the
    // cue still sounds.
    lineEndTime = length > 0.0f ? Now() + length : -1.0f;
    playing = true;
    lastCue = cue;
    // No event is recorded for a cue played directly, so its end stamps anyEventTime but no entry
    // of eventTimes.
    currentEvent = kNumVoiceEvents;
    return true;
}

void VoiceComp::Update()
{
    // While the owner is out of the world the end of a line goes unnoticed; it is stamped at the
    // first update after the return.
    if (!RenIsInWorld(owner))
        return;
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(owner);
    if (currentCue != 0) {
        CueHookManager* cues = gpCueHookManager;
        const bool sounding = cues && cues->CueIsValid(currentCue) && cues->CueIsPlaying(currentCue);
        const bool ended = lineEndTime >= 0.0f ? Now() >= lineEndTime : !sounding;
        if (!ended) {
            if (sounding)
                cues->CueSet3DPosition(currentCue, position);
        } else {
            currentCue = 0;
            playing = false;
            // currentPriority is left as it was, since CanPlay compares against it during the gap
            // that starts here.
            anyEventTime = Now();
            if (ValidEvent(currentEvent))
                eventTimes[currentEvent] = Now();
        }
    } else {
        playing = false;
    }

    if (hasIdle) {
        if (idleCountdown == 0) {
            // The countdown restarts even when the line is refused, so a refusal waits for the
            // next turn: the attempt falls on one update, the next 30 count down, and the one
            // after tries again.
            idleCountdown = kIdleRepeatFrames;
            if (gpVoiceManager)
                gpVoiceManager->PlayVoiceEvent(owner, kVoiceEventIdle);
        } else {
            --idleCountdown;
        }
    }

    if (hasContinuous && !paused) {
        const GameComp* game = GameCompOf(owner);
        const float health = game ? game->health.GetFraction() : 1.0f;
        // The gap between the two limits stops the sound from flipping. Falling from 0.65 to 0.55
        // keeps the high-health loop, below 0.5 switches to the low one, and a recovery to 0.55
        // keeps that until health passes 0.6. The flags are set even if the set has no item for
        // the event, so the search is not repeated each frame.
        if (!highHealthOn && health > kHighHealth) {
            PlayContinuous(kVoiceEventContinuous);
            highHealthOn = true;
            lowHealthOn = false;
        } else if (!lowHealthOn && health < kLowHealth) {
            PlayContinuous(kVoiceEventContinuousLowHealth);
            highHealthOn = false;
            lowHealthOn = true;
        }
        if (continuousHook.IsPlaying() && gpCueHookManager)
            gpCueHookManager->CueSet3DPosition(continuousHook.cue, position);
    }
}

void VoiceComp::PlayContinuous(int event)
{
    // The old loop is faded out before the item lookup, so a missing item still ends it and leaves
    // silence.
    if (continuousHook.IsPlaying()) {
        continuousHook.FadeOut(kContinuousFade, 1, 3);
        continuousHook.Stop(false);
        continuousHook.Reset();
    }
    const VoiceItemDef* item = FindItem(event);
    if (!item)
        return;
    continuousHook.SetCueDef(item->mToSelfCueName);
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(owner);
    continuousHook.PlayWithFadeIn(&position, 0.0f, kContinuousFade, 1, 3);
}

void VoiceComp::SetPaused(bool pause)
{
    if (pause == paused || !hasContinuous)
        return;
    if (pause) {
        continuousHook.Stop(true);
        continuousHook.Reset();
        // Clearing both flags makes the first update after resuming choose a loop afresh; with
        // health between the limits, none starts until one is crossed. A spoken line in progress
        // is not affected.
        highHealthOn = false;
        lowHealthOn = false;
    }
    paused = pause;
}

// VoiceManager

VoiceManager::VoiceManager() : mParamsCrc(AssetCatalog::AssetNameCrc(kVoiceParamsAssetName, false)) {}

VoiceManager::~VoiceManager() { DestroyAll(); }

void VoiceManager::CreateVoiceComp(RenID ren)
{
    // An existing component is kept, with its timings and its line in progress.
    auto& slot = mComps[ren];
    if (!slot)
        slot = std::make_unique<VoiceComp>(ren);
}

void VoiceManager::InitVoiceComp(RenID ren)
{
    if (VoiceComp* comp = GetVoiceComp(ren))
        comp->Init();
}

VoiceComp* VoiceManager::GetVoiceComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void VoiceManager::DestroyVoiceComp(RenID ren) { mComps.erase(ren); }

void VoiceManager::DestroyAll()
{
    mComps.clear();
    // Stamps from an earlier session would hold back lines if the game clock started again from a
    // lower value.
    std::fill(std::begin(mEventTimes), std::end(mEventTimes), 0.0f);
}

void VoiceManager::PauseAll(bool pause)
{
    for (auto& [ren, comp] : mComps)
        comp->SetPaused(pause);
}

void VoiceManager::ThinkAll()
{
    // An update may play an idle line through the manager, but never adds or
    // removes a component.
    for (auto& [ren, comp] : mComps)
        comp->Update();
    // The decay is proportional: a frame time of 0.1 leaves 99% of the level.
    chatterLevel *= 1.0f - 0.1f * gEngineFrameTime;
}

int VoiceManager::GetVoiceEventIndex(const char* name)
{
    int32_t value = kNumVoiceEvents;
    // An unknown name gives kNumVoiceEvents, which PlayVoiceEvent rejects, so the result can be
    // passed on unchecked.
    if (!name || !Def::SymbolMapValueOfName(Def::FindSymbolMap("VoiceEventType"), name, &value) || !ValidEvent(value))
        return kNumVoiceEvents;
    return value;
}

bool VoiceManager::PlayVoiceEvent(RenID ren, int event)
{
    VoiceComp* comp = GetVoiceComp(ren);
    if (!comp || !ValidEvent(event))
        return false;
    const VoiceParams* params = nullptr;
    AutoLockDefAsset lock(mParamsCrc, int(ASSET_TYPE_VOICEPARAMS), &params, kAutoLockNone);
    const float now = Now();
    // The player, and events without a global rule, keep this value and skip the chatter and
    // ambience tests.
    int priority = kNumVoicePriorities;
    const bool player = gpPlayerManager && gpPlayerManager->GetPlayerComp(ren) != nullptr;
    if (!player && params) {
        if (const VoiceParamItemDef* rule = FindRule(params->mpGlobalIntervals, params->mpGlobalIntervalsCount, event)) {
            priority = rule->mVoicePriority;
            if (priority > 2) {
                if (gpAudioManager && !gpAudioManager->IsAmbienceIdle())
                    return false;
                const VintraMath::RandomStreamScope ownDraws(&comp->draws);
                const float r = RandomDraw();
                // The less urgent the line, the less chatter it tolerates: the limit is 60 at
                // priority 3 and 10 at 8. At priority 3 with a level of 70, a draw of 0.5 gives
                // 65.6 and is refused, while 0.9 gives about 24 and passes. A level at or below
                // the limit refuses nothing.
                if ((1.0f - r * r * r * r) * chatterLevel > float(9 - priority) * 10.0f)
                    return false;
            }
            if (mEventTimes[event] + rule->mVoiceInterval > now)
                return false;
        }
    }
    bool interrupting = false;
    if (!comp->CanPlay(priority, params ? params->mCharacterGlobalInterval : 0.0f, &interrupting))
        return false;
    // A line that outranks the character's last one also skips the gap kept between lines of all
    // characters.
    if (!interrupting) {
        const float latest = std::max(0.0f, *std::max_element(std::begin(mEventTimes), std::end(mEventTimes)));
        if (latest + (params ? params->mGlobalInterval : 0.0f) > now)
            return false;
    }
    if (params) {
        if (const VoiceParamItemDef* rule =
                FindRule(params->mpCharacterIntervals, params->mpCharacterIntervalsCount, event)) {
            // This interval runs from the end of the character's line, the global ones from its
            // start. For a line begun at 10 that lasts 3, an interval of 5 ends at 18 here but at
            // 15 in the global test.
            if (comp->eventTimes[event] + rule->mVoiceInterval > now)
                return false;
        }
    }
    if (!comp->PlayEvent(event, priority))
        return false;
    // Reached only when a cue was started, so refused requests neither raise the chatter nor delay
    // others.
    chatterLevel += kChatterIncrement;
    mEventTimes[event] = now;
    return true;
}

void BindVoiceServices()
{
    // The manager is looked up at each call, so binding may come before it exists; whether the
    // line played is not reported.
    GetQuorvaneServices().playVoice = [](RenID ren, int event) {
        if (gpVoiceManager)
            gpVoiceManager->PlayVoiceEvent(ren, event);
    };
}

} // namespace Morvek
