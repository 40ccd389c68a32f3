// The audio library's front: start-up with the host's values and callbacks,
// the per-frame update with the 3-D listener, the engine's pause and resume,
// whole-library cue sweeps, the debugging switches and the shut-down. Every
// operation takes the interface lock; before start-up each does nothing and
// answers 0.
#pragma once

#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tonvel {

class BankManager;
class CueManager;

bool IsInitialised();
Driver* GetDriver();                 // the library state; null when not initialised
CueManager* GetCueManager();         // null when not initialised
BankManager* GetBankManager();       // null when not initialised

// Hands the listener to the driver (the step is not used).
void UpdateListener(float step, const float position[3], const float front[3], const float top[3]);

} // namespace Tonvel

// Start-up: data root, language, settings block, mixer and presets
// definitions, the host's six callbacks (the select-value provider and the
// cue notification may be null), engine-callback registration and
// collect-only mode. A second call while started answers 0 and changes
// nothing; a failed one leaves nothing behind.
Tonvel::Result Tonvel_Init(const char* dataRoot, const char* language, const void* settings, const void* mixer,
                           const void* presets, Tonvel::CueDefLookup cueDefLookup, Tonvel::HostAssetRelease assetRelease,
                           Tonvel::BankPathLookup bankPathLookup, Tonvel::CacheCopy cacheCopy,
                           Tonvel::SelectValueProvider selectValueProvider, Tonvel::CueNotify cueNotify,
                           bool registerEngineCallbacks, bool collectOnly);
Tonvel::Result Tonvel_GetNumDiskChannelsAvailable();   // not supported: 3 once started

namespace Morvek {

Tonvel::Result TonvelShutdown(bool unloadBanks = false);   // safe when the library was never started
// The frame's update: the clock, the listener when all three vectors are
// given (the last one stays otherwise), and every live cue.
Tonvel::Result TonvelUpdate(float step, const float* position = nullptr, const float* front = nullptr,
                            const float* top = nullptr);
void TonvelResumeAll();                                  // the application became active
void TonvelPauseAll();                                   // the application became inactive

Tonvel::Result TonvelDestroyAllCues();                   // every live cue, and the LRU queue emptied
Tonvel::Result TonvelStopAllCues();
Tonvel::Result TonvelResumeAllCues();                    // the last non-zero code of the paused cues played again
using TonvelCueCallback = void (*)(void* user, uint32_t cue);
void TonvelForEachCue(void* user, TonvelCueCallback callback);         // every playing cue
void TonvelForEachPausedCue(void* user, TonvelCueCallback callback);   // paused, or fading towards a pause

// A mixer preset by its name CRC, reached over the fade time in seconds:
// 84 for a name no preset has. A user gain of a mix node, clamped to
// -50..0 dB: 67 for no node of the name (names compare in letter case).
Tonvel::Result TonvelActivateMixerPreset(uint32_t presetCrc, float fadeTime);
Tonvel::Result TonvelSetUserGain(const char* name, float gainDb);

void TonvelSetStreamingDisabled(bool disabled);
void TonvelSetVerbosity(int level);                      // stored only; takes no lock
void TonvelSetAssertOnError(int policy);                 // takes no lock
void TonvelCueTrap(const char* cueName);                 // null clears the trap
bool TonvelLooseWaveFilesEnabled();                      // false

// The game's copy of the listener as the last update left it (its own
// coordinates: z not negated).
struct TonvelListener {
    float position[3] = {0, 0, 0};
    float forward[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
};
const TonvelListener& TonvelGetListener();

// The sound banks of a level, a presentation or the credits, by name: 60
// when none is found. Unloading destroys every cue, then every bank.
Tonvel::Result TonvelLoadBanks(const char* name);
Tonvel::Result TonvelUnloadBanks();
// The loaded banks in load order, each as its name, kind and language
// suffix ("abc.st.ge").
std::vector<std::string> TonvelLoadedBanks();

bool TonvelIsStarted();
bool TonvelIsEngineRunning();                            // between a resume and a pause

} // namespace Morvek
