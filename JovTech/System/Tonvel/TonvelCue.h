// Cue instances of the interactive audio system: a cue is created from its
// definition by name CRC, placed, played, faded, paused and stopped through
// its handle. Every operation takes the audio lock and ignores handles that
// name no live instance. Instances advance with the system's frame update: a
// fade reaches its target and applies its after-fade operation, a cue that is
// not looping stops at the end of its duration, and an automatically played
// cue is destroyed when it stops.
//
// What a cue definition says of its cue (3-D, distances, streaming, length)
// is held here per name CRC; a cue without a description is a 2-D cue of
// kDefaultCueSeconds.
#pragma once

#include <cstdint>
#include <functional>

namespace Morvek {

using TonvelCueHandle = uint32_t;  // 0 none

struct TonvelCueDesc {
    bool threeD = false;
    float minDistance = 1.0f;
    float maxDistance = 0.0f;   // 0: the definition gives none
    bool streamed = false;      // holds a streamed element, directly or through a referenced cue
    bool looping = false;
    float duration = 1.0f;      // seconds; 0 plays until stopped
    uint32_t channels = 1;      // the most channels of its waves
    int priority = 0;           // below 70 a positioned play is culled by range
};

constexpr float kDefaultCueSeconds = 1.0f;

// After-fade operations ("TonvelAfterFadeOperation").
constexpr int kTonvelAfterFadeKeepPlaying = 1;
constexpr int kTonvelAfterFadeStop = 2;
constexpr int kTonvelAfterFadePause = 3;
constexpr float kTonvelSilentDb = -50.0f;

void TonvelDescribeCue(uint32_t cueCrc, const TonvelCueDesc& desc);
bool TonvelFindCueDesc(uint32_t cueCrc, TonvelCueDesc* out);   // false (and the default) without a description
void TonvelForgetCueDescs();

// A live instance as the system holds it.
struct TonvelCueState {
    uint32_t cueCrc = 0;
    bool playing = false;
    bool paused = false;
    bool autoDestroy = false;
    bool destroyWhenLRU = false;
    float volume = 0.0f;            // dB
    float fadeVolume = 0.0f;        // dB
    float fadeTarget = 0.0f;
    float fadeLeft = 0.0f;          // seconds of the running fade, 0 for none
    int afterFade = 0;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 0.0f;
    float elapsed = 0.0f;           // seconds played
    uint32_t plays = 0;             // times play was asked
    TonvelCueDesc desc;
};

bool TonvelCueGetState(TonvelCueHandle cue, TonvelCueState* out);  // false for a handle of no live instance
// Calls back with every live instance; the walk holds the audio lock, so the
// callback must not call the cue operations.
void TonvelForEachCue(const std::function<void(TonvelCueHandle, const TonvelCueState&)>& callback);
uint32_t TonvelLiveCueCount();
void TonvelAdvanceCues(float dt);   // the frame update's part for the cues
void TonvelDestroyAllCues();

void TonvelDestroyCue(TonvelCueHandle cue);

// Mixer presets by name CRC with a weight, and the user gains of the named groups.
bool TonvelActivateMixerPreset(uint32_t presetCrc, float weight);  // false before start-up
uint32_t TonvelLastMixerPresetCrc();
void TonvelSetUserGain(const char* name, float gain);
float TonvelGetUserGain(const char* name);                        // 1 for a group never set

} // namespace Morvek

// The cue interface in the system's own spelling. Creation fails (0) before
// start-up and for cue 0.
Morvek::TonvelCueHandle TonvelCue_Create(uint32_t cueCrc);
bool TonvelCue_IsValid(Morvek::TonvelCueHandle cue);
bool TonvelCue_IsPlaying(Morvek::TonvelCueHandle cue, bool* playing);  // false for an invalid handle
void TonvelCue_Play(Morvek::TonvelCueHandle cue);
void TonvelCue_AutoPlay(Morvek::TonvelCueHandle cue);   // plays, and destroys the instance when it stops
void TonvelCue_Stop(Morvek::TonvelCueHandle cue);
void TonvelCue_Destroy(Morvek::TonvelCueHandle cue);
void TonvelCue_DestroyWhenLRU(Morvek::TonvelCueHandle cue);
void TonvelCue_FinishSequenceOrStop(Morvek::TonvelCueHandle cue);
void TonvelCue_SetVolume(Morvek::TonvelCueHandle cue, float db);
void TonvelCue_SetFadeVolume(Morvek::TonvelCueHandle cue, float db);
void TonvelCue_Fade(Morvek::TonvelCueHandle cue, float targetDb, float time, int afterFade);
void TonvelCue_Pause(Morvek::TonvelCueHandle cue, bool pause);
void TonvelCue_Set3DPosition(Morvek::TonvelCueHandle cue, float x, float y, float z);
void TonvelCue_Set3DPositionAndVelocity(Morvek::TonvelCueHandle cue, const float position[3], const float velocity[3]);
void TonvelCue_Set3DMinDistance(Morvek::TonvelCueHandle cue, float distance);
void TonvelCue_Set3DMaxDistance(Morvek::TonvelCueHandle cue, float distance);
bool TonvelCue_GetDuration(Morvek::TonvelCueHandle cue, float* seconds);
bool TonvelCue_Is3D(Morvek::TonvelCueHandle cue);
