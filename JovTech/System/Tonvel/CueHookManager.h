// Sound cues hooked to game events: a cue hook holds one cue instance (its
// cue definition, the instance's handle, volume and flags), and the manager
// hands out priority hooks to the game's voices and one-shots.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

using TonvelCueHandle = uint32_t;  // 0 none

// One cue instance. Until the audio library keeps cue instances no instance
// is ever created: the hook keeps its bookkeeping and never plays.
class CueHook {
public:
    virtual ~CueHook();

    virtual void Reset();                                     // no cue, state word 1, flags off
    virtual void SetCueDef(uint32_t cueCrc);                  // binds a cue definition
    virtual void CreateCue();                                 // creates the instance and applies the volume
    virtual void Play(const VintraMath::Vec4* position, bool cull);
    // Starts at the silent fade volume and fades to the volume over the time.
    virtual void PlayWithFadeIn(const VintraMath::Vec4* position, float volume, float time, int a, int b);
    virtual void Stop(bool destroy);                          // without destroy a live instance plays on by itself
    virtual void FadeOut(float time, int a, int b);           // a hook that does not play is stopped at once
    virtual bool IsPlaying() const;
    virtual void SetVolume(float v) { volume = v; }

    uint32_t cueDef = 0;
    TonvelCueHandle cue = 0;
    float volume = 0.0f;
    uint32_t state = 1;
    uint32_t flags = 0;
    uint32_t priority = 0;
};

class CueHookManager {
public:
    CueHookManager();
    virtual ~CueHookManager();

    // World unload: the hooks' two unload steps, then every hook goes.
    virtual void WorldUnLoad() {}
    virtual void PostWorldUnLoad() {}
    virtual void DestroyCueHooks() {}

    // A priority hook, stopped and reset, as a handle (serial << 16 | index);
    // 0 when none can be had.
    virtual uint32_t AcquireHook(uint32_t priority);
    virtual CueHook* GetHook(uint32_t handle);                // null for a stale handle

    // The audio library's operations on a cue instance's handle; invalid
    // handles are ignored.
    virtual bool CueIsValid(TonvelCueHandle cue);
    virtual bool CueIsPlaying(TonvelCueHandle cue);
    virtual void CueSet3DPosition(TonvelCueHandle cue, const VintraMath::Vec4& position);
    virtual void DestroyCue(TonvelCueHandle cue);
};

extern CueHookManager* gpCueHookManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
