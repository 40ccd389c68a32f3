// The game's front to the audio system: audio components whose three cue
// hooks play an entity's positional cues, one-shot cues at positions and at
// the listener, the world's ambience, the stack of mixer presets, cues that
// follow entities starting and stopping, the pause of all sound while the
// game is paused and the user volume groups.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/TonvelPlayable.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

// An entity's sounds. Each cue argument is a cue name CRC; cue 0 means the
// default cue on hook 0. A hook's pending flag is its wish to play: the cue
// starts on the next Update, when it is in range.
class AudioComp {
public:
    static constexpr int kHooks = 3;
    static constexpr int kRecountFrames = 10;

    explicit AudioComp(RenID ren);
    ~AudioComp();  // stops the three hooks
    AudioComp(const AudioComp&) = delete;
    AudioComp& operator=(const AudioComp&) = delete;

    int FindOrAssignHook(uint32_t cue);                    // 0..2, or -1 when all three are busy
    void StartCue(uint32_t cue, bool restart, int value);
    void StopCue(uint32_t cue);
    void FadeOutCue(uint32_t cue, float time, int a, int b);
    void PlayWithFadeIn(uint32_t cue, float volume, float time, int a, int b);
    void SetCueVolume(float volume, uint32_t cue);
    void Pause(uint32_t cue);
    void SetMinDistance(float distance, uint32_t cue);
    void SetMaxDistance(float distance, uint32_t cue);
    float GetCueDuration(uint32_t cue);                    // 0 while audio is off; the largest float when unknown
    bool Is3D(uint32_t cue);
    void SetDefaultCue(uint32_t cue, int value);           // only a cue the catalog holds
    void SetCue(uint32_t cue, bool play);                  // the default cue, started when asked
    uint32_t GetDefaultCue() const { return hooks[0].cueDef; }
    CueHook* GetFirstHook() { return &hooks[0]; }
    void StopAll(bool recursive);                          // and the attached entities' sounds
    void Update3D();                                       // the owner moved
    void Update(bool paused);                              // once a frame

    RenID renID;
    CueHook hooks[kHooks];
    int values[kHooks] = {};
    int velocityCountdown = 0;
    int distanceCountdown = 0;
    bool enabled = true;
    uint32_t defaultCue = 0;
    int defaultValue = 0;
    float listenerDistance = 1000.0f;
    VintraMath::Vec4 lastPosition;

private:
    int FindHook(uint32_t cue) const;                      // the hook holding the cue, or -1
    CueHook* LiveHook(uint32_t cue);                       // the cue's hook with a live instance, or null
};

class AudioManager {
public:
    static constexpr int kRecentAmbience = 5;
    static constexpr int kRecentAmbienceFrames = 150;
    static constexpr int kPendingAmbience = 5;
    static constexpr int kPresetSlots = 16;
    static constexpr size_t kListenerQueue = 256;

    struct MovingRenSound {
        VintraMath::Vec4 lastPosition;
        float timer = 0.0f;
        RenID ren = kNoRen;
        uint32_t cue = 0;
        bool moving = false;
    };
    struct ListenerCue {
        uint32_t cue = 0;
        float volume = 0.0f;
        VintraMath::Vec4 position;
    };

    AudioManager();
    virtual ~AudioManager();
    static void BindEngineHooks();  // moves and attachments reach the components

    virtual void ThinkAll(float dt);
    virtual void InitPostWorldLoad();
    void ResetForUnload();

    // Components.
    virtual AudioComp* GetOrCreateAudioComp(RenID ren);      // null for a dead Ren
    AudioComp* FindAudioComp(RenID ren) const;
    void DestroyAudioComp(RenID ren);
    void DestroyAll();
    size_t CompCount() const { return mComps.size(); }

    // The actor loader's audio sources: the default cue, its distances and
    // the volumes that control them (an ordinary volume starts the source's
    // cue when something enters it and stops it when it leaves).
    virtual void SetCue(RenID ren, uint32_t cueCrc, bool play);
    virtual bool Is3D(RenID ren);
    virtual void Set3DMaxDistance(RenID ren, float distance);
    virtual void Set3DMinDistance(RenID ren, float distance);
    // The volume's enter and exit messages reach the plane manager, which
    // keeps the source (none: kNoRen) among the volume's.
    virtual void HookVolumeMixerPreset(RenID volume, RenID audio);
    void HookVolumePlane(RenID volume);                     // a plane volume without a source
    virtual void RegisterMixerPresetVolume(RenID volume);   // a volume naming mixer presets

    // Cues on entities.
    bool PlayCueOnRen(uint32_t cue, RenID ren, float volume, int value);
    virtual bool StopCueOnRen(uint32_t cue, RenID ren);     // false without a component
    virtual void FadeOutCueOnRen(RenID ren, uint32_t cue, float time, int a, int b);
    virtual void PlayWithFadeInOnRen(RenID ren, uint32_t cue, float volume, float time, int a, int b);
    void StopAllOnRen(RenID ren);
    void StopAllOnRenRecursive(RenID ren);
    void AddMovingRenSound(uint32_t cue, RenID ren);        // once per pair
    const std::vector<MovingRenSound>& MovingRenSounds() const { return mMoving; }

    // An entity whose attributes name its audio events gets a component, and
    // every cue its attributes name is preloaded.
    void RegisterAudioEvents(RenID ren);

    // One-shot cues.
    virtual bool PlayCueAtPosition(uint32_t cue, const VintraMath::Vec4& position, float volume);  // a streamed cue is refused
    bool PlayCueAtListener(uint32_t cue, float volume);     // queued for the frame's end; the 257th is dropped
    void FlushListenerQueue();
    // A general hook of the culling category (the key) plays the cue at the
    // position; a hook taken anew gets the volume, a reused one keeps its own.
    void PlayCueOnHook(int key, uint32_t cue, const VintraMath::Vec4& position, float volume);
    // Plays the cue on a hook of the category when the category's limiter
    // admits a sound at the position's distance from the camera, with the
    // value as its weight.
    bool PlayCueIfAudible(int key, uint32_t cue, const VintraMath::Vec4& position, int value);
    size_t ListenerQueueSize() const { return mListener.size(); }
    const std::vector<ListenerCue>& ListenerQueue() const { return mListener; }   // in the order queued
    // The collision system's sounds of a category with its weight: recorded
    // and played at the position with the weight as volume.
    struct OneShot {
        int category = 0;
        uint32_t cue = 0;
        VintraMath::Vec4 position;
        float weight = 0.0f;
    };
    virtual void PlayOneShotAtPosition(int category, uint32_t cue, const VintraMath::Vec4& position, float weight);
    static constexpr size_t kRecordedOneShots = 256;
    std::vector<OneShot> oneShots;                           // the latest requests, newest last

    // Cue assets.
    virtual uint32_t GetAudioCueCrc(const char* name) const;        // 0 for no name, audio off, or a missing or disabled cue
    // GetAudioCueCrc for an animation's sound event: a cue missing while
    // audio is on is reported on standard error, once for each name.
    uint32_t CueOfSoundEvent(const char* name);
    std::set<std::string> missingEventCues;
    virtual AssetCatalogItem* LookupAudioCue(uint32_t cue); // null while audio is off
    virtual float GetDurationFromWavName(uint32_t wave) const;      // seconds; 0 while audio is off or for an unknown wave
    // Whether the definition, or one its cue sources name, has a Loop node;
    // worked out once and kept in the definition. False while audio is off.
    static bool IsCueDefLooping(const DefTonvelCue* definition);
    // The most channels of the waves its samples and cue sources play, as
    // the loaded banks hold them; 1 while audio is off.
    static uint32_t GetCueDefChannelCount(const DefTonvelCue* definition);
    std::vector<uint32_t> lookedUpCues;

    // Mixer presets: a stack of 16 applied together.
    virtual void ActivateMixerPreset(uint32_t preset, float weight);
    void ActivateSilence();                                 // the "Silence" preset, and the music stops
    uint32_t PresetSlot(int slot) const { return mPresets[slot]; }

    // Ambience.
    void PlayAmbience(const char* name, bool keep);
    void StopAmbience();
    virtual bool IsAmbienceIdle();                          // nothing pending and neither hook in use
    uint32_t PendingAmbience(int slot) const { return mPending[slot].cue; }
    CueHook* AmbienceHook(int slot) const;                  // null when the slot holds none

    // Pause and the game's state.
    void SetGameState(int state);
    bool IsPaused() const { return mPaused; }
    bool IsPausedForGame() const { return mPaused && mGameState != 1 && mGameState != 5; }
    int GameState() const { return mGameState; }

    // The user volume groups in dB, applied every frame (0 dB until the
    // saved options give them).
    float sfxGain = 0.0f;
    float musicGain = 0.0f;
    float speechGain = 0.0f;

private:
    struct RecentRequest {
        uint32_t crc = 0;
        int frames = 0;
    };
    struct PendingCue {
        uint32_t cue = 0;
        bool fade = false;
    };

    void UpdateAmbience();
    void UpdateMovingRenSounds(float dt);
    void PauseAllCues();
    void ResumeAllCues();
    bool IsAmbienceCue(TonvelCueHandle cue) const;

    SortedCompPtrList<AudioComp> mComps;
    std::vector<MovingRenSound> mMoving;
    std::vector<ListenerCue> mListener;
    RecentRequest mRecent[kRecentAmbience];
    PendingCue mPending[kPendingAmbience];
    uint32_t mAmbienceHooks[2] = {};
    int mPresetCountdown = 0;
    int mGameState = 0;
    bool mPaused = false;
    uint32_t mPresets[kPresetSlots] = {};
    uint32_t mWorldCrc = 0;
};

extern AudioManager* gpAudioManager; // the process-wide manager; null until the engine creates it

// The audio library's select-value provider: the audio manager's provider
// function when one is installed (none is in this game), else -1, "no
// selection".
using AudioSelectProviderFn = int (*)(void* userData, Tonvel::SelectParameter* parameter, int32_t* value);
void SetAudioSelectProvider(AudioSelectProviderFn provider);
int AudioSelectValueProvider(void* userData, Tonvel::SelectParameter* parameter, int32_t* value);

} // namespace Morvek
