// The cue interface: a cue is created from its definition by name CRC,
// played, faded, paused, placed and stopped through its handle. Every
// operation takes the interface lock; before start-up each does nothing and
// answers 0 (queries answer false); a handle of no live cue answers 41.
#pragma once

#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelCueService.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include <cstdint>
#include <functional>

namespace Tonvel {

// A cue's build from its definition (the host's lookup pins it): its
// submix ("Default", then "Sfx", when the definition names none the mixer
// has), its select parameters, its playable tree from the last node, its
// 3-D distances; a definition with autoPlayFlag plays at once.
Result InitFromCueDef(Cue& cue, uint32_t cueNameCrc, bool resolveNow);

} // namespace Tonvel

namespace Morvek {

using ::TonvelCueHandle;

// After-fade operations ("TonvelAfterFadeOperation").
constexpr int kTonvelAfterFadeKeepPlaying = Tonvel::kFadeKeepPlaying;
constexpr int kTonvelAfterFadeStop = Tonvel::kFadeStop;
constexpr int kTonvelAfterFadePause = Tonvel::kFadePause;
constexpr float kTonvelSilentDb = Tonvel::kSilentDb;

// Read-only views of live cues for tests and debugging displays.
struct TonvelCueState {
    uint32_t cueCrc = 0;
    bool playing = false;
    bool paused = false;
    bool threeD = false;
    bool autoDestroy = false;
    bool destroyWhenLRU = false;
    float volume = 0.0f;        // dB
    float fadeVolume = 0.0f;    // dB
    bool fading = false;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};
bool TonvelCueGetState(TonvelCueHandle cue, TonvelCueState* out);   // false for a handle of no live cue
uint32_t TonvelLiveCueCount();
// Every live cue in slot order; the walk holds the lock, so the callback
// must not change cues.
void TonvelForEachLiveCue(const std::function<void(TonvelCueHandle, const TonvelCueState&)>& callback);

// The mixer's last activated preset and its fade (0 before any), and the
// user gain a leaf of the name holds (0 dB for no such leaf).
uint32_t TonvelLastMixerPresetCrc();
float TonvelLastMixerPresetFade();
float TonvelGetUserGain(const char* name);

} // namespace Morvek

Tonvel::Result TonvelCue_Create(const char* label, uint32_t cueNameCrc, bool resolveNow, TonvelCueHandle* outHandle);
void TonvelCue_Destroy(TonvelCueHandle cue);                     // an invalid handle is ignored
bool TonvelCue_IsValid(TonvelCueHandle cue);
Tonvel::Result TonvelCue_IsPlaying(TonvelCueHandle cue, bool* playing);   // a stale handle writes false and answers 0
Tonvel::Result TonvelCue_Play(TonvelCueHandle cue);              // also resumes a paused cue
Tonvel::Result TonvelCue_AutoPlay(const char* label, TonvelCueHandle cue);  // freed once stopped or finished
Tonvel::Result TonvelCue_Stop(TonvelCueHandle cue);
Tonvel::Result TonvelCue_Pause(TonvelCueHandle cue);
Tonvel::Result TonvelCue_FinishSequenceOrStop(TonvelCueHandle cue);
Tonvel::Result TonvelCue_PrerollAllStreams(TonvelCueHandle cue);
Tonvel::Result TonvelCue_DestroyWhenLRU(TonvelCueHandle cue);
Tonvel::Result TonvelCue_SetVolume(TonvelCueHandle cue, float db);
Tonvel::Result TonvelCue_SetFadeVolume(TonvelCueHandle cue, float db);
Tonvel::Result TonvelCue_Fade(TonvelCueHandle cue, float targetDb, float duration, int afterFade, int envelopeType,
                              int envelopeKnee);
Tonvel::Result TonvelCue_Set3DPosition(TonvelCueHandle cue, float x, float y, float z);
Tonvel::Result TonvelCue_Set3DVelocity(TonvelCueHandle cue, float x, float y, float z);
Tonvel::Result TonvelCue_Set3DPositionAndVelocity(TonvelCueHandle cue, float px, float py, float pz, float vx, float vy,
                                                  float vz);
Tonvel::Result TonvelCue_Set3DMinDistance(TonvelCueHandle cue, float distance);
Tonvel::Result TonvelCue_Set3DMaxDistance(TonvelCueHandle cue, float distance);
Tonvel::Result TonvelCue_Is3D(TonvelCueHandle cue, bool* threeD);
Tonvel::Result TonvelCue_GetIsLoop(TonvelCueHandle cue, bool* loop);
Tonvel::Result TonvelCue_GetDuration(TonvelCueHandle cue, float* seconds);
