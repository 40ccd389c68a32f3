/*
 * Plays cues on entities, at positions and as ambience, and handles the pause fades and mixer
 * presets around them. An entity's AudioComp owns a fixed set of cue hooks; StartCue marks a hook
 * as pending, and the component's Update, run from ThinkAll, plays it or stops it when it is out
 * of range. ThinkAll drives each frame: pause changes first, then ambience, hooks, music, planes
 * and components, and outside a pause also presets and moving-entity sounds. InitPostWorldLoad and
 * ResetForUnload frame a level. The music, plane, hook and attachment managers are optional and
 * tested before use.
 */
#include "game/components/AudioManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameComp.h"
#include "engine/base/LevelName.h"
#include "game/camera/GameCamera.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/PlaneManager.h"
#include "game/components/SoundPlaneWorld.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace Morvek {

AudioManager* gpAudioManager = nullptr;

namespace {

// Gathers the cue handles a whole-library sweep visits.
void CollectCueHandle(void* user, uint32_t cue) { static_cast<std::vector<TonvelCueHandle>*>(user)->push_back(cue); }

// Moving-entity sounds: a cue stops 0.05 s after its entity came to rest and
// the entry goes after 10 s at rest.
constexpr float kStillMove = 0.000375f;
// Both limits are distances per update, not speeds. The gap between them stops flicker: a step of
// 0.0004 neither starts a resting entity's cue nor counts as rest for a moving one.
constexpr float kStartMove = 0.0005f;
constexpr float kStopAfter = 0.05f;
constexpr float kForgetAfter = 10.0f;
constexpr int kGameStatePausedMenu = 6;
// Ambience takes handle hooks at this priority; the first hook is kept for it while it streams.
constexpr uint32_t kAmbiencePriority = 100;
constexpr uint32_t kStreamingReserve = 100;
// The music's fades: a linear envelope without a knee.
constexpr int kMusicFadeLinear = 1;
constexpr int kMusicKneeNone = 3;

bool AudioOn() { return !gEngineAudioOff && TonvelIsStarted(); }

float Distance(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The active camera's eye; without an engine camera, where the audio system
// last heard from.
VintraMath::Vec4 CameraEye()
{
    if (const GameCamera* camera = Engine().ActiveCamera())
        return VintraMath::Vec4(camera->GetEye());
    const TonvelListener& listener = TonvelGetListener();
    return VintraMath::Vec4(listener.position[0], listener.position[1], listener.position[2], 1.0f);
}

uint32_t DefaultPresetCrc()
{
    static const uint32_t crc = NameCrc("Default");
    return crc;
}

uint32_t SilencePresetCrc()
{
    static const uint32_t crc = NameCrc("Silence");
    return crc;
}

// Cue 0 means no cue, and an item flagged as a failure counts as absent, although the catalog
// lists it.
bool CueAssetExists(uint32_t cue)
{
    const AssetCatalogItem* item = cue ? AssetCatalog::FindItem(cue, ASSET_TYPE_CUE) : nullptr;
    return item && !item->HasFlag(kAssetItemFailureAsset);
}

// The definition a cue source names, read in when the catalog has not yet
// and held while it is asked; null when the catalog has no such cue.
class CueSourceHold {
public:
    // The item stays null when the catalog has no such cue, so the destructor unlocks just what
    // was locked here.
    explicit CueSourceHold(const DefTonvelCueSource& source)
    {
        if (CueAssetExists(source.mCue))
            definition = AutoLockDefAsset::LockHeld<DefTonvelCue>(source.mCue, ASSET_TYPE_CUE, &item);
    }
    ~CueSourceHold()
    {
        if (item)
            AssetCatalog::UnlockAsset(item);
    }
    // A copy would unlock the same item a second time.
    CueSourceHold(const CueSourceHold&) = delete;
    CueSourceHold& operator=(const CueSourceHold&) = delete;

    const DefTonvelCue* definition = nullptr;

private:
    AssetCatalogItem* item = nullptr;
};

// A cue source naming its own cue, directly or round a cycle, ends at the
// depth of the tree.
bool CueDefLoopsBelow(const DefTonvelCue* definition, int32_t depth)
{
    if (!definition || depth > Tonvel::kMaxTreeDepth)
        return false;
    // An answer worked out before is reused, so the tree below is walked once per definition.
    if (definition->mbHasIsLoopBeenDetermined)
        return definition->mbIsLoop != 0;
    bool loop = false;
    for (uint32_t i = 0; i < definition->mNodesCount && definition->mNodes && !loop; ++i)
        loop = definition->mNodes[i].mNodeType == Tonvel::kNodeLoop;
    // The hold is a temporary that lives to the end of this statement, which keeps the source's
    // definition locked during the whole recursion.
    for (uint32_t i = 0; i < definition->mCueSourcesCount && definition->mCueSources && !loop; ++i)
        loop = CueDefLoopsBelow(CueSourceHold(definition->mCueSources[i]).definition, depth + 1);
    // The answer is the definition's own from now on: loaded definitions
    // are the catalog's writable copies.
    DefTonvelCue* cached = const_cast<DefTonvelCue*>(definition);
    cached->mbIsLoop = loop;
    cached->mbHasIsLoopBeenDetermined = true;
    return loop;
}

// Finds the widest sample in the tree, not a sum: a mono sample beside a nested cue with a stereo
// one gives 2. A tree without readable samples gives 0.
uint32_t CueDefChannelsBelow(const DefTonvelCue* definition, int32_t depth)
{
    if (!definition || depth > Tonvel::kMaxTreeDepth)
        return 0;
    uint32_t most = 0;
    for (uint32_t i = 0; i < definition->mNodesCount && definition->mNodes; ++i) {
        const DefTonvelNode& node = definition->mNodes[i];
        // mTypeIndex is an index into the samples here. It is signed, so the negative case is
        // ruled out before the cast.
        if (node.mNodeType != Tonvel::kNodeSample || node.mTypeIndex < 0 ||
            uint32_t(node.mTypeIndex) >= definition->mSamplesCount || !definition->mSamples)
            continue;
        const char* wave = definition->mSamples[node.mTypeIndex].mWav;
        uint32_t channels = 0;
        // The query returns 0 on success; a wave it does not know adds nothing.
        if (wave && wave[0] && TonvelCue_GetNumChannelsFromWavName(NameCrc(Tonvel::SampleBaseName(wave)), &channels) == 0)
            most = std::max(most, channels);
    }
    for (uint32_t i = 0; i < definition->mCueSourcesCount && definition->mCueSources; ++i)
        most = std::max(most, CueDefChannelsBelow(CueSourceHold(definition->mCueSources[i]).definition, depth + 1));
    return most;
}

// Stopping the instance alone is not enough: with pending or culled still set, the next Update
// would play the cue again.
void StopHook(CueHook& hook)
{
    hook.Stop(true);
    hook.pending = false;
    hook.culled = false;
}

} // namespace

// AudioComp

AudioComp::AudioComp(RenID ren) : renID(ren), lastPosition(RenGetPositionOrOrigin(ren))
{
    for (CueHook& hook : hooks) {
        hook.Reset();
        hook.SetMode(kCueHookPlainPlay);
    }
}

AudioComp::~AudioComp()
{
    for (CueHook& hook : hooks)
        hook.Stop(true);
}

// Cue 0 stands for the default cue and gives hook 0 even when that hook is empty. Callers that
// care test its cueDef themselves.
int AudioComp::FindHook(uint32_t cue) const
{
    if (cue == 0)
        return 0;
    for (int i = 0; i < kHooks; ++i)
        if (hooks[i].cueDef == cue)
            return i;
    return -1;
}

// Null also when the cue has a hook but no live instance, so the callers below can use the handle
// at once.
CueHook* AudioComp::LiveHook(uint32_t cue)
{
    const int i = FindHook(cue);
    return i >= 0 && hooks[i].IsLive() ? &hooks[i] : nullptr;
}

// A hook is free when it has no cue, or when its cue is neither playing, pending nor culled. The
// walk begins at hook 0, so an idle default cue can lose its hook to another; StopAll puts it
// back.
int AudioComp::FindOrAssignHook(uint32_t cue)
{
    const int found = FindHook(cue);
    if (found >= 0)
        return found;
    for (int i = 0; i < kHooks; ++i) {
        CueHook& hook = hooks[i];
        const bool busy = hook.cueDef != 0 && (hook.IsPlaying() || hook.pending || hook.culled);
        if (busy)
            continue;
        hook.Stop(true);
        hook.Reset();
        hook.SetCueDef(cue);
        return i;
    }
    return -1;
}

void AudioComp::StartCue(uint32_t cue, bool restart, int value)
{
    // Cue 0 asks for the default cue, and there is none yet.
    if (cue == 0 && hooks[0].cueDef == 0)
        return;
    const int i = FindOrAssignHook(cue);
    // With all hooks busy the request is dropped; a playing cue is not cut off for it.
    if (i < 0)
        return;
    CueHook& hook = hooks[i];
    // This is just a mark. The sound begins in the component's next unpaused Update, where its
    // range is checked first.
    hook.pending = true;
    values[i] = value;
    // A restart replaces the instance here and now, so the pending play begins from a new one.
    if (restart && AudioOn()) {
        hook.DestroyCue(true);
        hook.CreateCue();
    }
}

void AudioComp::StopCue(uint32_t cue)
{
    const int i = FindHook(cue);
    if (i >= 0)
        StopHook(hooks[i]);
}

// A playing cue fades to silence and then stops; one that is live but not playing has nothing to
// fade and stops at once.
void AudioComp::FadeOutCue(uint32_t cue, float time, int, int)
{
    const int i = FindHook(cue);
    if (i < 0)
        return;
    CueHook& hook = hooks[i];
    if (hook.IsPlaying())
        TonvelCue_Fade(hook.cue, kTonvelSilentDb, time, kTonvelAfterFadeStop, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    else if (hook.IsLive())
        hook.Stop(true);
    // A start still waiting is withdrawn too, or the next Update would bring the cue back.
    hook.pending = false;
}

void AudioComp::PlayWithFadeIn(uint32_t cue, float volume, float time, int a, int b)
{
    const int i = FindHook(cue);
    // Unlike StartCue, this assigns no hook: a cue that has none is ignored. For cue 0 there must
    // also be a default cue that is not playing yet.
    if (i < 0 || (cue == 0 && (hooks[0].cueDef == 0 || hooks[0].IsPlaying())))
        return;
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(renID);
    hooks[i].PlayWithFadeIn(&position, volume, time, a, b);
}

void AudioComp::SetCueVolume(float volume, uint32_t cue)
{
    const int i = FindHook(cue);
    if (i < 0)
        return;
    // The hook keeps the volume for an instance made later, and a live instance gets it directly
    // below.
    hooks[i].SetVolume(volume);
    if (hooks[i].IsLive())
        TonvelCue_SetVolume(hooks[i].cue, volume);
}

void AudioComp::Pause(uint32_t cue)
{
    if (CueHook* hook = LiveHook(cue))
        TonvelCue_Pause(hook->cue);
}

void AudioComp::SetMinDistance(float distance, uint32_t cue)
{
    if (CueHook* hook = LiveHook(cue))
        TonvelCue_Set3DMinDistance(hook->cue, distance);
}

void AudioComp::SetMaxDistance(float distance, uint32_t cue)
{
    if (CueHook* hook = LiveHook(cue))
        TonvelCue_Set3DMaxDistance(hook->cue, distance);
}

// A live cue is asked itself; otherwise an instance is made for the question and destroyed again.
// Without audio the answer is 0, and FLT_MAX when no instance can be made.
float AudioComp::GetCueDuration(uint32_t cue)
{
    if (!AudioOn())
        return 0.0f;
    if (CueHook* hook = LiveHook(cue))
        return hook->GetDuration();
    const int i = FindHook(cue);
    // For cue 0 this turns the request into the name of the cue on hook 0.
    const uint32_t name = i >= 0 ? hooks[i].cueDef : cue;
    TonvelCueHandle temporary = 0;
    if (TonvelCue_Create(nullptr, name, false, &temporary) != 0 || temporary == 0)
        return FLT_MAX;
    float seconds = FLT_MAX;
    TonvelCue_GetDuration(temporary, &seconds);
    TonvelCue_Destroy(temporary);
    return seconds;
}

bool AudioComp::Is3D(uint32_t cue)
{
    if (!AudioOn())
        return false;
    // A cue on a hook is answered by the hook, any other by its definition.
    const int i = FindHook(cue);
    if (i >= 0)
        return hooks[i].IsThreeD();
    const DefTonvelCue* definition = Tonvel::CueDefinitionOfName(cue);
    return definition && definition->threeDFlag != 0;
}

// An unknown cue, or audio being off, leaves the old default in place. Otherwise whatever hook 0
// held is stopped, even if it was another cue.
void AudioComp::SetDefaultCue(uint32_t cue, int value)
{
    if (!AudioOn() || !CueAssetExists(cue))
        return;
    StopHook(hooks[0]);
    hooks[0].Reset();
    hooks[0].SetCueDef(cue);
    values[0] = value;
    defaultCue = cue;
    defaultValue = value;
}

void AudioComp::SetCue(uint32_t cue, bool play)
{
    SetDefaultCue(cue, 0);
    // SetDefaultCue reports nothing, so the comparison shows whether the cue is the default now.
    // StartCue with 0 then means hook 0.
    if (play && defaultCue == cue && cue != 0)
        StartCue(0, false, 0);
}

void AudioComp::StopAll(bool recursive)
{
    for (CueHook& hook : hooks)
        StopHook(hook);
    // Hook 0 may have been given to another cue in the meantime, so the default cue and its value
    // are set up again, ready for a later start with cue 0.
    if (defaultCue != 0) {
        hooks[0].Reset();
        hooks[0].SetCueDef(defaultCue);
        values[0] = defaultValue;
    }
    if (!gpAttachmentManager)
        return;
    if (recursive) {
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(renID))
            attachments->StopAudioOnAttached();
        return;
    }
    // Without recursion at most 32 attached entities are reached. Just their hooks are stopped:
    // their default cue is not restored and their own StopAll does not run.
    RenID attached[32];
    const int count = gpAttachmentManager->AttachedRens(renID, attached, 32);
    for (int i = 0; i < count; ++i)
        if (gpAudioManager)
            if (AudioComp* comp = gpAudioManager->FindAudioComp(attached[i]))
                for (CueHook& hook : comp->hooks)
                    StopHook(hook);
}

// Runs through the location hook when the entity has moved. The velocity passed on is the step
// since the last call, not divided by time.
void AudioComp::Update3D()
{
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(renID);
    const float at[3] = {position.x, position.y, position.z};
    const float moved[3] = {position.x - lastPosition.x, position.y - lastPosition.y, position.z - lastPosition.z};
    for (CueHook& hook : hooks)
        if (hook.IsLive() && hook.IsThreeD())
            TonvelCue_Set3DPositionAndVelocity(hook.cue, at[0], at[1], at[2], moved[0], moved[1], moved[2]);
    lastPosition = position;
    // Arms the countdown after which Update sets the velocity back to zero, since no call comes
    // here when the entity merely stands still.
    velocityCountdown = kRecountFrames;
}

// Each hook is idle, playing, pending or culled. Playing cues are stopped out of range, pending
// ones start or are turned away, and culled ones wait to come back in range. Nothing is started
// during a pause.
void AudioComp::Update(bool paused)
{
    if (!AudioOn())
        return;
    bool measured = false;
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(renID);
    for (CueHook& hook : hooks) {
        hook.TickStopCountdown();
        const bool playing = hook.IsPlaying();
        if (!playing && !hook.pending && !hook.culled)
            continue;
        bool outOfRange = false;
        if (hook.IsThreeD()) {
            // The distance belongs to the entity, so several 3D hooks share one measurement and
            // the countdown drops once per update. In between, the range is judged by the last
            // distance measured.
            if (!measured) {
                measured = true;
                if (distanceCountdown == 0) {
                    listenerDistance = Distance(position, CameraEye());
                    distanceCountdown = kRecountFrames;
                } else {
                    --distanceCountdown;
                }
            }
            outOfRange = hook.IsBeyondMaxDistance(listenerDistance);
        }
        if (playing) {
            if (outOfRange) {
                // Asked before the stop, while the instance still exists.
                const bool streamed = hook.UsesStream();
                hook.Stop(true);
                hook.culled = streamed;  // a streamed cue resumes when it comes back in range
            } else if (velocityCountdown > 0 && --velocityCountdown == 0 && hook.IsThreeD()) {
                // The countdown since the last move has run out. Without this the cue would go on
                // carrying the velocity of that last step.
                const float at[3] = {position.x, position.y, position.z};
                const float still[3] = {0, 0, 0};
                TonvelCue_Set3DPositionAndVelocity(hook.cue, at[0], at[1], at[2], still[0], still[1], still[2]);
            }
        } else if (hook.pending) {
            // A cue that would start out of range is given up, unless it streams: then it is
            // culled and may start later. Dropping pending keeps a short sound from being heard
            // long after its event.
            if (outOfRange) {
                const bool streamed = hook.UsesStream();
                hook.Stop(true);
                hook.culled = streamed;
                hook.pending = false;
            } else if (!paused) {
                hook.Play(&position, false);
            }
        } else if (outOfRange) {
            hook.Stop(true);
        } else if (!paused) {
            // A culled cue is back in range. During a pause it keeps its mark and is tried again
            // afterwards.
            hook.Play(&position, false);
            hook.culled = false;
        }
    }
}

// AudioManager

AudioManager::AudioManager() = default;

AudioManager::~AudioManager() { DestroyAll(); }

// Lets the components, locations and attachments reach audio through plain callbacks. They look up
// gpAudioManager on each call and test it, so they can stay bound while there is no manager.
void AudioManager::BindEngineHooks()
{
    GetGameCompHooks().audioCue = [](const char* name) { return gpAudioManager ? gpAudioManager->CueOfSoundEvent(name) : 0u; };
    GetLocationHooks().moved[size_t(LocationMovedTarget::Audio)] = [](Ren* ren, const VintraMath::Mat44&,
                                                                      LocationComp*) {
        if (gpAudioManager)
            if (AudioComp* comp = gpAudioManager->FindAudioComp(ren->renID))
                comp->Update3D();
    };
    GetAttachmentServices().stopAudioOnRen = [](RenID ren) {
        if (gpAudioManager)
            gpAudioManager->StopAllOnRenRecursive(ren);
    };
}

AudioComp* AudioManager::FindAudioComp(RenID ren) const { return const_cast<AudioComp*>(mComps.find(ren)); }

// Returns null for an entity that has no record; otherwise the new component belongs to mComps and
// the record is flagged as having audio.
AudioComp* AudioManager::GetOrCreateAudioComp(RenID ren)
{
    if (AudioComp* comp = FindAudioComp(ren))
        return comp;
    Ren* record = RenGetRecord(ren);
    if (!record)
        return nullptr;
    AudioComp* comp = new AudioComp(ren);
    mComps.insert(comp);
    record->flags2 |= kRenHasAudio;
    return comp;
}

void AudioManager::DestroyAudioComp(RenID ren)
{
    AudioComp* comp = FindAudioComp(ren);
    if (!comp)
        return;
    // The sounds, those on attached entities included, are stopped while the component is still
    // registered; it is deleted only after it has left the list.
    comp->StopAll(true);
    mComps.erase(comp);
    delete comp;
    // An entry left here would make UpdateMovingRenSounds create a new component as soon as the
    // entity moved.
    mMoving.erase(std::remove_if(mMoving.begin(), mMoving.end(), [ren](const MovingRenSound& s) { return s.ren == ren; }),
                  mMoving.end());
}

void AudioManager::DestroyAll()
{
    for (AudioComp* comp : mComps)
        delete comp;
    mComps.clear();
    mMoving.clear();
}

void AudioManager::SetCue(RenID ren, uint32_t cueCrc, bool play)
{
    if (AudioComp* comp = FindAudioComp(ren))
        comp->SetCue(cueCrc, play);
}

// Cue 0 asks about hook 0, the default cue.
bool AudioManager::Is3D(RenID ren)
{
    AudioComp* comp = FindAudioComp(ren);
    return comp && comp->Is3D(0);
}

// This reaches hook 0 and only while its cue is live; a distance given before that is not kept.
void AudioManager::Set3DMaxDistance(RenID ren, float distance)
{
    if (AudioComp* comp = FindAudioComp(ren))
        comp->SetMaxDistance(distance, 0);
}

void AudioManager::Set3DMinDistance(RenID ren, float distance)
{
    if (AudioComp* comp = FindAudioComp(ren))
        comp->SetMinDistance(distance, 0);
}

namespace {

// Something entered or left a volume that controls audio sources: the plane
// manager starts or stops an ordinary volume's sources and crosses a plane.
bool OnSourceVolume(const GameMessage& message, RenID entity, RenID volume)
{
    if (!gpPlaneManager)
        return true;
    // One handler serves both messages registered in HookVolumeMixerPreset, so whatever is not an
    // enter is an exit.
    if (message.nameCrc == MsgNotifyEnterVolume::Type())
        gpPlaneManager->OnVolumeEnter(entity, volume);
    else
        gpPlaneManager->OnVolumeExit(entity, volume);
    return true;
}

} // namespace

// Makes a volume report entries and exits to the plane manager. With kNoRen as the audio entity
// the volume adds no source, which is how the two short forms below use it.
void AudioManager::HookVolumeMixerPreset(RenID volume, RenID audio)
{
    if (!gpPlaneManager || !RenGetRecord(volume))
        return;
    // The plane manager gets its world with the first volume hooked, before a source is added.
    if (!gpPlaneManager->World())
        gpPlaneManager->SetWorld(&GetSoundPlaneWorld());
    if (audio != kNoRen) {
        // A source whose cue is flagged to play is held back: its cue is the
        // music the plane manager starts.
        uint32_t flagged = 0;
        if (AudioComp* comp = FindAudioComp(audio)) {
            CueHook* first = comp->GetFirstHook();
            if (first->pending && first->cueDef != 0) {
                // The cue is handed over by name, and clearing pending keeps the component's own
                // Update from playing it as well. With nothing waiting, the plane manager gets 0.
                flagged = first->cueDef;
                first->pending = false;
            }
        }
        gpPlaneManager->AddSource(volume, audio, flagged);
    }
    if (MessageComp* messages = gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(volume) : nullptr) {
        messages->RegisterHandler(MsgNotifyEnterVolume::Type(), OnSourceVolume);
        messages->RegisterHandler(MsgNotifyExitVolume::Type(), OnSourceVolume);
    }
}

void AudioManager::HookVolumePlane(RenID volume) { HookVolumeMixerPreset(volume, kNoRen); }

void AudioManager::RegisterMixerPresetVolume(RenID volume) { HookVolumeMixerPreset(volume, kNoRen); }

// Returns true once the entity has a component; when all hooks are busy that is still the result,
// though nothing will play.
bool AudioManager::PlayCueOnRen(uint32_t cue, RenID ren, float volume, int value)
{
    if (!RenGetRecord(ren))
        return false;
    AudioComp* comp = GetOrCreateAudioComp(ren);
    if (!comp)
        return false;
    // The hook is assigned before the start so that the volume has a place to be kept and the cue
    // begins at it.
    if (comp->FindOrAssignHook(cue) >= 0)
        comp->SetCueVolume(volume, cue);
    comp->StartCue(cue, false, value);
    return true;
}

bool AudioManager::StopCueOnRen(uint32_t cue, RenID ren)
{
    AudioComp* comp = FindAudioComp(ren);
    if (!comp)
        return false;
    comp->StopCue(cue);
    return true;
}

void AudioManager::FadeOutCueOnRen(RenID ren, uint32_t cue, float time, int a, int b)
{
    if (AudioComp* comp = GetOrCreateAudioComp(ren))
        comp->FadeOutCue(cue, time, a, b);
}

void AudioManager::PlayWithFadeInOnRen(RenID ren, uint32_t cue, float volume, float time, int a, int b)
{
    if (AudioComp* comp = GetOrCreateAudioComp(ren))
        comp->PlayWithFadeIn(cue, volume, time, a, b);
}

void AudioManager::StopAllOnRen(RenID ren)
{
    if (AudioComp* comp = FindAudioComp(ren)) {
        comp->StopAll(false);
        return;
    }
    // An entity without audio of its own may still carry attached ones that sound, so the request
    // goes on to them.
    if (gpAttachmentManager)
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(ren))
            attachments->StopAudioOnAttached();
}

void AudioManager::StopAllOnRenRecursive(RenID ren)
{
    if (AudioComp* comp = FindAudioComp(ren)) {
        comp->StopAll(true);
        return;
    }
    if (gpAttachmentManager)
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(ren))
            attachments->StopAudioOnAttached();
}

void AudioManager::AddMovingRenSound(uint32_t cue, RenID ren)
{
    // One entry per pair of cue and entity; adding it again changes nothing.
    for (const MovingRenSound& s : mMoving)
        if (s.cue == cue && s.ren == ren)
            return;
    MovingRenSound s;
    // The present position is the baseline, so the first update measures a real step and not the
    // way from the origin.
    s.lastPosition = RenGetPositionOrOrigin(ren);
    s.ren = ren;
    s.cue = cue;
    mMoving.push_back(s);
}

bool AudioManager::PlayCueAtPosition(uint32_t cue, const VintraMath::Vec4& position, float volume)
{
    if (cue == 0 || !AudioOn())
        return false;
    CueHook temporary;
    temporary.Reset();
    temporary.SetCueDef(cue);
    temporary.CreateCue();
    // Streamed cues are refused here. An instance has to exist before that can be asked, so it is
    // created first and stopped again.
    if (temporary.IsLive() && temporary.UsesStream()) {
        temporary.Stop(true);
        return false;
    }
    temporary.SetVolume(volume);
    temporary.Play(&position, true);
    // The instance plays on by itself and is destroyed when it ends.
    return true;
}

// Loads ahead the cues that the entity's attributes name, so that they are ready when an event
// plays them. The entity must have a tag of the audio-event group, but then its whole map is
// walked.
void AudioManager::RegisterAudioEvents(RenID ren)
{
    static const uint32_t group = NameCrc("ATTRIB_GROUP_AUDIO_EVENT");
    Ren* record = RenGetRecord(ren);
    if (!record || !Def::AttribMapHasTagInGroup(record->attribs, group) || !GetOrCreateAudioComp(ren))
        return;
    const Def::AttribMap& attribs = record->attribs;
    for (int i = 0; i < attribs.mCount; ++i) {
        const uint32_t tag = Def::AttribMapTagAt(attribs, i);
        const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(tag);
        // The tag's definition tells whether its integer is a cue; values of other kinds must not
        // be looked up as one.
        if (!tagInfo || tagInfo->mAssetType != ASSET_TYPE_CUE)
            continue;
        if (const uint32_t cue = uint32_t(Def::AttribMapGetInt(attribs, tag)))
            AssetCatalog::PreloadAsset(cue, ASSET_TYPE_CUE);
    }
}

void AudioManager::PlayCueOnHook(int key, uint32_t cue, const VintraMath::Vec4& position, float volume)
{
    if (!gpCueHookManager)
        return;
    bool reused = false;
    CueHook* hook = gpCueHookManager->AcquireHook(key, cue, &reused);
    if (!hook)
        return;
    // A reused hook keeps the volume it has; the one passed in applies to a newly taken hook.
    if (!reused)
        hook->SetVolume(volume);
    hook->Play(&position, true);
}

bool AudioManager::PlayCueIfAudible(int key, uint32_t cue, const VintraMath::Vec4& position, int value)
{
    if (cue == 0 || !AudioOn() || !gpCueHookManager)
        return false;
    // The hook manager decides by key, distance to the camera and value whether the sound is worth
    // a hook.
    if (!gpCueHookManager->Admit(key, Distance(position, CameraEye()), float(value)))
        return false;
    // Volumes are in decibels, so 0 is the cue's normal level and not silence.
    PlayCueOnHook(key, cue, position, 0.0f);
    return true;
}

// Keeps the camera's eye as it is now; the cue plays from there when FlushListenerQueue runs, even
// if the camera has moved on. A cue that finds the queue full is dropped, and the result is still
// true.
bool AudioManager::PlayCueAtListener(uint32_t cue, float volume)
{
    if (mListener.size() < kListenerQueue)
        mListener.push_back(ListenerCue{cue, volume, CameraEye()});
    return true;
}

// ThinkAll does not do this, so queued cues wait until it is called.
void AudioManager::FlushListenerQueue()
{
    // Playing never queues, but the walk goes by index all the same.
    for (size_t i = 0; i < mListener.size(); ++i)
        PlayCueAtPosition(mListener[i].cue, mListener[i].position, mListener[i].volume);
    mListener.clear();
}

void AudioManager::PlayOneShotAtPosition(int category, uint32_t cue, const VintraMath::Vec4& position, float weight)
{
    if (oneShots.size() >= kRecordedOneShots)
        oneShots.erase(oneShots.begin());  // the latest are kept
    // The request is recorded before playing, so it is listed even when audio is off or the cue is
    // refused.
    oneShots.push_back(OneShot{category, cue, position, weight});
    PlayCueAtPosition(cue, position, weight);
}

// Gives a CRC only for a cue that the catalog holds and has not flagged as failed. Callers can
// therefore take 0 as nothing to play.
uint32_t AudioManager::GetAudioCueCrc(const char* name) const
{
    if (!name || !AudioOn())
        return 0;
    const uint32_t crc = AssetCatalog::AssetNameCrc(name, false);
    return CueAssetExists(crc) ? crc : 0;
}

uint32_t AudioManager::CueOfSoundEvent(const char* name)
{
    const uint32_t crc = GetAudioCueCrc(name);
    // The CRC is 0 with audio off too, so that case is excluded here. The insert succeeds once per
    // name, which limits the message to the first time.
    if (crc == 0 && name && name[0] && AudioOn() && missingEventCues.insert(name).second)
        std::fprintf(stderr, "audio: a sound event names the cue \"%s\", which no loaded bank holds enabled; it plays nothing\n",
                     name);
    return crc;
}

AssetCatalogItem* AudioManager::LookupAudioCue(uint32_t cue)
{
    // Noted before the tests below, so lookups of cue 0 or with audio off are listed too.
    lookedUpCues.push_back(cue);
    if (!AudioOn() || cue == 0)
        return nullptr;
    return AssetCatalog::FindItem(cue, ASSET_TYPE_CUE);
}

float AudioManager::GetDurationFromWavName(uint32_t wave) const
{
    float seconds = 0.0f;
    return AudioOn() && TonvelCue_GetDurationFromWavName(wave, &seconds) == 0 ? seconds : 0.0f;
}

bool AudioManager::IsCueDefLooping(const DefTonvelCue* definition)
{
    return AudioOn() && CueDefLoopsBelow(definition, 0);
}

// Without audio the count is 1, while a definition without readable samples gives 0 with audio on.
uint32_t AudioManager::GetCueDefChannelCount(const DefTonvelCue* definition)
{
    return AudioOn() ? CueDefChannelsBelow(definition, 0) : 1u;
}

// The presets form a stack whose end is the first slot holding 0; ThinkAll relies on that when it
// activates them in order.
void AudioManager::ActivateMixerPreset(uint32_t preset, float weight)
{
    int slot = 0;
    while (slot < kPresetSlots && mPresets[slot] != 0)
        ++slot;
    if (slot == kPresetSlots) {
        // The first half of the stack stays; the second half makes room at its end.
        std::copy(mPresets + 9, mPresets + kPresetSlots, mPresets + 8);
        // The copy overwrote slot 8 and moved the later ones down by one, so slots 0 to 7 are
        // untouched and the last is free for the new preset.
        slot = kPresetSlots - 1;
    }
    mPresets[slot] = preset;
    // While the countdown after a level load runs, the preset is just stacked. ThinkAll activates
    // the whole stack at its end, with weight 1 and not the one given here.
    if (mPresetCountdown == 0)
        TonvelActivateMixerPreset(preset, weight);
}

void AudioManager::ActivateSilence()
{
    ActivateMixerPreset(SilencePresetCrc(), 1.0f);
    if (gpMusicManager)
        gpMusicManager->StopAllMusic(kMusicFadeLinear, kMusicKneeNone, MusicManager::kShortestFade);
}

CueHook* AudioManager::AmbienceHook(int slot) const
{
    // A handle of 0 marks an empty slot.
    return mAmbienceHooks[slot] != 0 && gpCueHookManager ? gpCueHookManager->GetHook(mAmbienceHooks[slot]) : nullptr;
}

// Idle means that no cue waits for a slot and neither hook is playing or pending.
bool AudioManager::IsAmbienceIdle()
{
    for (const PendingCue& p : mPending)
        if (p.cue != 0)
            return false;
    for (int i = 0; i < 2; ++i)
        if (const CueHook* hook = AmbienceHook(i))
            if (hook->IsPlaying() || hook->pending)
                return false;
    return true;
}

// Queues an ambience cue and tries at once to give it one of the two slots. During a pause it
// stays queued, since UpdateAmbience does nothing then.
void AudioManager::PlayAmbience(const char* name, bool keep)
{
    if (!name)
        return;
    if (!mPaused && !keep) {
        const uint32_t crc = NameCrc(name);
        // The same name asked for again within kRecentAmbienceFrames is ignored, so a caller may
        // repeat its request each frame. With the table full, the request still plays but is not
        // remembered.
        for (const RecentRequest& r : mRecent)
            if (r.crc == crc)
                return;
        for (RecentRequest& r : mRecent)
            if (r.crc == 0) {
                r = RecentRequest{crc, kRecentAmbienceFrames};
                break;
            }
    }
    const uint32_t cue = GetAudioCueCrc(name);
    if (cue == 0)
        return;
    for (int i = 0; i < 2; ++i) {
        CueHook* hook = AmbienceHook(i);
        // The cue already sits on a hook, marked as pending. That hook is used, so the cue does
        // not take up the second slot as well.
        if (hook && hook->pending && hook->cueDef == cue) {
            hook->SetVolume(0.0f);
            if (!keep)
                hook->Play(nullptr, false);
            return;
        }
    }
    // With no empty entry left, the request is dropped.
    for (PendingCue& p : mPending)
        if (p.cue == 0) {
            p = PendingCue{cue, keep};
            break;
        }
    UpdateAmbience();
}

// Frees the slots of finished cues, hands waiting cues to free slots and then sets the streaming
// reserve. The order matters: a slot that ended this frame can be used again at once.
void AudioManager::UpdateAmbience()
{
    if (mPaused || !gpCueHookManager)
        return;
    for (uint32_t& handle : mAmbienceHooks) {
        CueHook* hook = handle ? gpCueHookManager->GetHook(handle) : nullptr;
        if (!hook || (!hook->IsPlaying() && !hook->pending))
            handle = 0;
    }
    bool any = false;
    bool streams = false;
    for (const PendingCue& p : mPending) {
        if (p.cue == 0)
            continue;
        any = true;
        streams = streams || CueDefUsesStream(Tonvel::CueDefinitionOfName(p.cue));
    }
    if (any) {
        for (PendingCue& p : mPending) {
            if (p.cue == 0)
                continue;
            uint32_t* slot = mAmbienceHooks[0] == 0 ? &mAmbienceHooks[0] : mAmbienceHooks[1] == 0 ? &mAmbienceHooks[1] : nullptr;
            if (!slot)
                break;
            const uint32_t handle = gpCueHookManager->AllocateHandleHook(kAmbiencePriority);
            CueHook* hook = handle ? gpCueHookManager->GetHook(handle) : nullptr;
            // Without a hook the cue stays in the queue and is tried again next frame.
            if (!hook)
                break;
            *slot = handle;
            hook->SetCueDef(p.cue);
            if (p.fade) {
                hook->Play(nullptr, false);
                // Pending stays set after the play, so the slot counts as taken even while the
                // hook is not playing, and a later PlayAmbience for the same cue finds it.
                hook->pending = true;
            } else {
                hook->SetVolume(0.0f);
                hook->Play(nullptr, false);
            }
            p = PendingCue{};
        }
        // The cues still waiting move to the front, in order.
        std::stable_partition(std::begin(mPending), std::end(mPending), [](const PendingCue& p) { return p.cue != 0; });
    }
    for (int i = 0; i < 2; ++i)
        if (const CueHook* hook = AmbienceHook(i)) {
            streams = streams || hook->UsesStream();
        }
    // The reserve stands as long as an ambience cue that streams is waiting or on a hook, and is
    // released with 0 otherwise.
    gpCueHookManager->SetStreamingReserve(streams ? kStreamingReserve : 0);
}

// Ends what is on the two hooks. Cues still waiting in the queue are kept and take the freed slots
// at the next UpdateAmbience.
void AudioManager::StopAmbience()
{
    for (uint32_t& handle : mAmbienceHooks) {
        if (CueHook* hook = handle && gpCueHookManager ? gpCueHookManager->GetHook(handle) : nullptr) {
            hook->Stop(true);
            hook->Reset();
        }
        handle = 0;
    }
}

void AudioManager::SetGameState(int state)
{
    // PauseAllCues reads the state when the pause begins, and ThinkAll sets it back to 0 on
    // leaving, so changes in between are ignored.
    if (!mPaused)
        mGameState = state;
}

bool AudioManager::IsAmbienceCue(TonvelCueHandle cue) const
{
    for (int i = 0; i < 2; ++i)
        if (const CueHook* hook = AmbienceHook(i))
            if (hook->cue == cue)
                return true;
    return false;
}

void AudioManager::PauseAllCues()
{
    std::vector<TonvelCueHandle> live;
    // The handles are gathered first and the fades set afterwards, so the library's cues are not
    // changed during its own walk.
    TonvelForEachCue(&live, &CollectCueHandle);
    const float time = mGameState == kGameStatePausedMenu ? 0.1f : 0.25f;
    const bool ambienceStays = mGameState == 1 || mGameState == 5;
    const bool musicStays = ambienceStays || mGameState == 4;
    for (TonvelCueHandle h : live) {
        if (ambienceStays && IsAmbienceCue(h))
            continue;
        if (musicStays && gpMusicManager && gpMusicManager->IsMusicCue(h))
            continue;
        TonvelCue_Fade(h, kTonvelSilentDb, time, kTonvelAfterFadePause, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    }
}

void AudioManager::ResumeAllCues()
{
    std::vector<TonvelCueHandle> paused;
    TonvelForEachPausedCue(&paused, &CollectCueHandle);
    for (TonvelCueHandle h : paused) {
        // The cue has to run again before it can fade up. Ambience and music return almost at
        // once, in 0.01 s.
        TonvelCue_Play(h);
        const bool quick = IsAmbienceCue(h) || (gpMusicManager && gpMusicManager->IsMusicCue(h));
        TonvelCue_Fade(h, 0.0f, quick ? 0.01f : 0.25f, kTonvelAfterFadeKeepPlaying, Tonvel::kEnvelopeLinear,
                       Tonvel::kKneeNone);
    }
}

void AudioManager::InitPostWorldLoad()
{
    const uint32_t world = NameCrc(MorvekGetCurrentLevelName());
    // Loading the same level again keeps its stacked presets; a different level starts over with
    // the default one alone.
    if (world != mWorldCrc) {
        mWorldCrc = world;
        std::fill(std::begin(mPresets), std::end(mPresets), 0u);
        mPresets[0] = DefaultPresetCrc();
    }
    // The stack is activated in the second unpaused ThinkAll from here: the countdown goes from 2
    // to 1, then to 0.
    mPresetCountdown = 2;
    // The world is in: the music's transitions may play.
    if (gpMusicManager)
        gpMusicManager->SetSuspended(false);
}

void AudioManager::ResetForUnload()
{
    std::fill(std::begin(mRecent), std::end(mRecent), RecentRequest{});
    std::fill(std::begin(mPending), std::end(mPending), PendingCue{});
    mAmbienceHooks[0] = mAmbienceHooks[1] = 0;
    // Cancels an activation still counting down. The stack and the level's CRC are kept, so
    // loading the same level again finds its presets.
    mPresetCountdown = 0;
    if (gpMusicManager)
        gpMusicManager->Reset();
    if (gpPlaneManager)
        gpPlaneManager->Reset();
    TonvelActivateMixerPreset(DefaultPresetCrc(), 0.0f);
}

// mPaused remembers the state of the last frame, so the fades run once on entering and once on
// leaving a pause. A pause is entered only with audio on, but left in either case.
void AudioManager::ThinkAll(float dt)
{
    const bool worldPaused = gEngineTimeMode == kTimePaused;
    if (worldPaused && AudioOn()) {
        if (!mPaused) {
            mPaused = true;
            PauseAllCues();
        }
    } else if (mPaused && !worldPaused) {
        mPaused = false;
        ResumeAllCues();
        mGameState = 0;
    }

    // Ambience comes before the hook manager's update, so a hook taken here is already updated in
    // this frame.
    UpdateAmbience();
    if (gpCueHookManager)
        gpCueHookManager->Update(dt);
    if (gpMusicManager) {
        // The music manager must know about the pause before its own update.
        gpMusicManager->gamePaused = IsPausedForGame();
        gpMusicManager->Update(dt);
    }
    if (gpPlaneManager)
        gpPlaneManager->Think();

    // A component's update never adds or removes one.
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->Update(mPaused);

    // What follows stands still during a pause: the preset countdown, the memory of recent
    // ambience requests and the timers of moving entities.
    if (mPaused)
        return;

    if (mPresetCountdown > 0 && --mPresetCountdown == 0)
        for (int i = 0; i < kPresetSlots && mPresets[i] != 0; ++i)
            TonvelActivateMixerPreset(mPresets[i], 1.0f);

    for (RecentRequest& r : mRecent)
        if (r.crc != 0 && --r.frames <= 0)
            r = RecentRequest{};

    // The gains are sent each unpaused frame, so writing the fields is enough to change them.
    TonvelSetUserGain("Master_SFX", sfxGain);
    TonvelSetUserGain("Music", musicGain);
    TonvelSetUserGain("Speech", speechGain);

    UpdateMovingRenSounds(dt);
}

// Starts a cue when its entity begins to move and stops it after a short rest. An entry is removed
// when its entity leaves the world or has rested for long.
void AudioManager::UpdateMovingRenSounds(float dt)
{
    for (size_t i = 0; i < mMoving.size();) {
        MovingRenSound& s = mMoving[i];
        if (!RenIsInWorld(s.ren)) {
            // The last entry takes this place and the index stays, so that the moved entry is
            // handled next. The order of the list has no meaning.
            s = mMoving.back();
            mMoving.pop_back();
            continue;
        }
        const VintraMath::Vec4 position = RenGetPositionOrOrigin(s.ren);
        const float moved = Distance(position, s.lastPosition);
        s.lastPosition = position;
        AudioComp* comp = FindAudioComp(s.ren);
        if (s.moving) {
            // With dt at 0.02 s the timer reads 0.02, 0.04, then 0.06 over three still updates,
            // and the third passes 0.05 and stops the cue.
            if (moved < kStillMove) {
                s.timer += dt;
                if (s.timer > kStopAfter) {
                    if (comp)
                        comp->StopCue(s.cue);
                    s.moving = false;
                }
            }
        } else if (moved > kStartMove) {
            // The component is created at the first real movement, so an entity that stays at rest
            // does not get one from here.
            if (AudioComp* started = comp ? comp : GetOrCreateAudioComp(s.ren))
                started->StartCue(s.cue, false, 0);
            s.moving = true;
            s.timer = 0.0f;
        } else {
            // The timer runs on from the value at which the cue stopped; a new start sets it back
            // to 0.
            s.timer += dt;
            if (s.timer > kForgetAfter) {
                if (comp)
                    comp->StopCue(s.cue);
                s = mMoving.back();
                mMoving.pop_back();
                continue;
            }
        }
        ++i;
    }
}

namespace {

AudioSelectProviderFn gAudioSelectProvider = nullptr;

} // namespace

// Passing null removes the provider again.
void SetAudioSelectProvider(AudioSelectProviderFn provider) { gAudioSelectProvider = provider; }

int AudioSelectValueProvider(void* userData, Tonvel::SelectParameter* parameter, int32_t* value)
{
    // Without a provider the answer is -1 and value is left as it was.
    return gAudioSelectProvider ? gAudioSelectProvider(userData, parameter, value) : -1;
}

} // namespace Morvek
