// Sound cues hooked to game events: a cue hook holds one cue instance (its
// cue definition, the instance's handle, volume, play mode and flags) and
// creates the instance on demand; the manager hands out twenty priority
// hooks, addressed by handle, to the game's voices and ambience.
#pragma once

#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

// Hook states.
constexpr uint32_t kCueHookEmpty = 1;          // no definition bound
constexpr uint32_t kCueHookBound = 2;          // definition bound, no instance
constexpr uint32_t kCueHookCreated = 3;
constexpr uint32_t kCueHookCreationFailed = 10;

// Play modes.
constexpr uint32_t kCueHookAutoPlay = 0;       // the instance destroys itself when it ends
constexpr uint32_t kCueHookRestartPlay = 1;    // stopped before each play
constexpr uint32_t kCueHookPlainPlay = 2;

// The distance beyond which a cue whose definition gives none is out of range.
constexpr float kCueDefaultMaxDistance = 30.0f;

// One cue instance. Every operation does nothing while the audio system is
// not running.
class CueHook {
public:
    virtual ~CueHook();

    virtual void Reset();                                     // no cue, state 1, flags off; the mode stays
    virtual void SetCueDef(uint32_t cueCrc);                  // binds a cue definition
    virtual void CreateCue();                                 // creates the instance and applies the volume
    // Creates the instance when none is live and starts it at the position;
    // with cull, a cue beyond its range from the listener is dropped instead.
    virtual void Play(const VintraMath::Vec4* position, bool cull);
    // Starts at the silent fade volume and fades to the volume over the time.
    virtual void PlayWithFadeIn(const VintraMath::Vec4* position, float volume, float time, int a, int b);
    virtual void Stop(bool destroy);                          // without destroy a live instance plays on by itself
    virtual void FadeOut(float time, int a, int b);           // a hook that does not play is cleared at once
    virtual bool IsPlaying() const;
    virtual void SetVolume(float v) { volume = v; }

    void DestroyCue(bool destroy);                            // forgets the instance; the name stays
    bool IsLive() const;                                      // the handle names a live instance
    bool IsFinished() const;                                  // live and not playing
    bool IsThreeD() const;                                    // from the live instance, else the definition
    bool IsBeyondMaxDistance(float distance) const;           // beyond the definition's range, or 30
    bool UsesStream() const;
    float GetDuration() const;                                // 0 without a live instance
    void SetMode(uint32_t m) { mode = m; }
    void FinishSequenceOrStop();
    void TickStopCountdown();                                 // finishes the cue when the countdown runs out

    uint32_t cueDef = 0;
    TonvelCueHandle cue = 0;
    float volume = 0.0f;
    uint32_t state = kCueHookEmpty;
    uint32_t flags = 0;
    uint32_t priority = 0;
    uint32_t mode = kCueHookAutoPlay;
    uint32_t stopCountdown = 0;
    bool pending = false;
    bool creationFailed = false;
    bool culled = false;
};

class CueHookManager {
public:
    static constexpr uint32_t kHandleHooks = 20;

    CueHookManager();
    virtual ~CueHookManager();

    // World unload: every hook is stopped and reset, and handles go stale.
    virtual void WorldUnLoad() { ResetAll(); }
    virtual void PostWorldUnLoad() {}
    virtual void DestroyCueHooks() { ResetAll(); }
    void ResetAll();
    void Update(float dt);                                    // the frame: stop countdowns run down

    // A priority hook, stopped and reset, as a handle (serial << 16 | index);
    // 0 when none can be had. A hook that neither plays nor waits to play is
    // taken first; otherwise the busy hook of the lowest priority below the
    // one asked for is taken over. Hook 0 is kept for priorities of at least
    // the streaming reserve.
    virtual uint32_t AcquireHook(uint32_t priority);
    virtual CueHook* GetHook(uint32_t handle);                // null for 0, a bad index or a stale handle
    void SetStreamingReserve(uint32_t minimumPriority) { mReserve = minimumPriority; }
    uint32_t GetStreamingReserve() const { return mReserve; }

    // The audio system's operations on a cue instance's handle; invalid
    // handles are ignored.
    virtual bool CueIsValid(TonvelCueHandle cue);
    virtual bool CueIsPlaying(TonvelCueHandle cue);
    virtual void CueSet3DPosition(TonvelCueHandle cue, const VintraMath::Vec4& position);
    virtual void DestroyCue(TonvelCueHandle cue);

private:
    CueHook mHooks[kHandleHooks];
    uint16_t mSerials[kHandleHooks];
    uint32_t mPriorities[kHandleHooks] = {};
    uint32_t mReserve = 0;
};

extern CueHookManager* gpCueHookManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
