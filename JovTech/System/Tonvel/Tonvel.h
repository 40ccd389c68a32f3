// The interactive audio system's entry points: start-up with the data root,
// language, mixer and presets; the audio engine's start and stop when the
// application's activity changes; the per-frame update; banks; shut-down.
#pragma once

#include <cstdint>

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
