// The interactive audio system's entry points: start-up with the data root,
// language, mixer and presets; the audio engine's start and stop when the
// application's activity changes; the per-frame update; banks; shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

// What the audio system asks of the engine for its assets.
struct TonvelCallbacks {
    uint32_t (*findCue)(const char* name) = nullptr;
    void (*lockCount)(int delta) = nullptr;
    const char* (*findPackFile)(const char* name) = nullptr;
    bool (*copyToCache)(const char* path) = nullptr;
};

bool TonvelActivateMixerPreset(const char* name);   // false before start-up
void TonvelSetVerbosity(int level);
void TonvelUpdate(float dt);
// The frame's update with where the listener hears from: its position and
// its orientation as forward and up vectors.
void TonvelUpdate(float dt, const float position[3], const float forward[3], const float up[3]);

struct TonvelListener {
    float position[3] = {0, 0, 0};
    float forward[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
};
const TonvelListener& TonvelGetListener();           // as the last update left it

// The sound banks of a level or pack, by name. Loading a name already loaded
// keeps one; false before start-up or for no name. Unloading drops them all.
bool TonvelLoadBanks(const char* name);
void TonvelUnloadBanks();
const std::vector<std::string>& TonvelLoadedBanks();
void TonvelStartEngine();                            // the application became active
void TonvelStopEngine();                             // the application became inactive
bool TonvelIsStarted();
bool TonvelIsEngineRunning();
const char* TonvelGetMixerPreset();                  // "" before a preset is activated
void TonvelShutdown();                               // safe when the system was never started

} // namespace Morvek

// (root, language, configuration, mixer data and size, preset data and size, callbacks, flags) → true once started.
bool Tonvel_Init(const char* root, const char* language, int configuration, const void* mixer, uint32_t mixerSize,
                 const void* presets, uint32_t presetsSize, const Morvek::TonvelCallbacks* callbacks, uint32_t flags);
