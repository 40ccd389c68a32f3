// Sound cues hooked to game events: a cue hook holds one cue instance (its
// cue definition, the instance's handle, volume, play mode and flags),
// keeps the cue's catalog asset locked while it is bound and creates the
// instance on demand; the manager hands out a hundred general hooks in
// three culling categories, with a limiter of how many sounds start near
// the listener, and twenty priority hooks, addressed by handle, to the
// game's voices and ambience.
#pragma once

#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <span>

struct DefTonvelCue;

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
// Cues of this priority or above play wherever they are.
constexpr int kCueCullPriority = 70;

// Where culling measures from: the game installs its camera's eye (false
// without a camera); without it, or without a camera, the listener.
void SetCueHookEye(bool (*eye)(VintraMath::Vec4& out));

// Told of every cue a hook starts: its definition's name CRC and, for a
// placed cue, where (null otherwise). A developer's record of what played
// when; null (the default) tells no one.
using CueStartListener = void (*)(uint32_t cueDef, const VintraMath::Vec4* position);
void SetCueStartListener(CueStartListener listener);
// Tells the listener of a cue started outside the hooks (an effect's sound key).
void NotifyCueStarted(uint32_t cueDef, const VintraMath::Vec4* position);

// What a hook asks the game's audio manager of its definition, bound at
// start-up: whether it loops (through the cue sources it names, remembered
// in the definition) and the most channels its waves have. Unbound, a hook
// reads the loop from the definition itself and counts one channel.
struct CueHookServices {
    bool (*isCueDefLooping)(const DefTonvelCue* definition) = nullptr;
    uint32_t (*cueDefChannelCount)(const DefTonvelCue* definition) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
CueHookServices& GetCueHookServices();

// One cue instance. Every operation does nothing while the audio system is
// not running.
class CueHook {
public:
    CueHook() = default;
    virtual ~CueHook();                                       // lets the cue's asset go; the instance plays on
    CueHook(const CueHook&) = delete;
    CueHook& operator=(const CueHook&) = delete;

    virtual void Reset();                                     // no cue, state 1, flags off; the mode stays
    // Binds a cue definition and locks its catalog asset, when the catalog
    // holds one, until the hook is stopped, reset or bound again; the cue is
    // described to the audio system from its definition.
    virtual void SetCueDef(uint32_t cueCrc);
    virtual void CreateCue();                                 // creates the instance and applies the volume
    // Creates the instance when none is live and starts it at the position;
    // with cull, a cue beyond its range from the listener is dropped instead.
    virtual void Play(const VintraMath::Vec4* position, bool cull);
    // Starts at the silent fade volume and fades to the volume over the time.
    virtual void PlayWithFadeIn(const VintraMath::Vec4* position, float volume, float time, int a, int b);
    virtual void Stop(bool destroy);                          // lets the asset go; without destroy a live instance plays on by itself
    virtual void FadeOut(float time, int a, int b);           // a hook that does not play is cleared at once
    virtual bool IsPlaying() const;
    virtual void SetVolume(float v) { volume = v; }

    void Move(CueHook& source);                               // stops this hook and takes the source's cue; the source is cleared
    void DestroyCue(bool destroy);                            // forgets the instance; the name stays
    bool IsLive() const;                                      // the handle names a live instance
    bool IsFinished() const;                                  // live and not playing
    bool IsThreeD() const;                                    // from the live instance, else the definition
    bool IsBeyondMaxDistance(float distance) const;           // beyond the definition's range, or 30
    bool UsesStream() const;
    bool IsLooping() const;                                   // false without a definition
    uint32_t GetNumChannels() const;                          // 0 without a definition
    bool IsPinned() const { return pinnedCue != 0; }          // the cue's asset is locked by this hook
    float GetDuration() const;                                // 0 without a live instance
    void SetMode(uint32_t m) { mode = m; }
    void FinishSequenceOrStop();
    bool Preroll();                                           // makes the instance ready to start; false when none could be made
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

private:
    void PinDefinition();
    void ReleaseDefinition();

    uint32_t pinnedCue = 0;  // the catalog asset this hook keeps locked, by name CRC
};

class CueHookManager {
public:
    static constexpr uint32_t kHandleHooks = 20;
    static constexpr uint32_t kGeneralHooks = 100;
    static constexpr int kCategories = 3;
    static constexpr uint32_t kProtectionFrames = 10;
    // Culling-category parameters (SetGroupParameter).
    static constexpr int kDecayTime = 0;
    static constexpr int kLevelScale = 1;
    static constexpr int kReferenceDistance = 2;

    CueHookManager();
    virtual ~CueHookManager();

    // World unload: every hook is stopped and reset, and handles go stale.
    virtual void WorldUnLoad() { ResetAll(); }
    virtual void PostWorldUnLoad() {}
    virtual void DestroyCueHooks() { ResetAll(); }
    void ResetAll();
    void Update(float dt);                                    // the frame: stop countdowns, protection and levels run down

    // A general hook of a culling category (0 owns hooks 0-9, 1 hooks 10-19,
    // 2 hooks 20-99) bound to the cue: a hook of the category that holds the
    // same cue and has finished, or waits out a deferred stop, is reused
    // unless it was taken in the last ten frames; otherwise the first silent
    // hook, or else the least recently taken one that does not loop, is
    // stopped and bound. Null for a category outside 0 to 2 or audio off.
    CueHook* AcquireHook(int category, uint32_t cueCrc, bool* reused);
    CueHook* GeneralHook(uint32_t index);                     // null above 99
    // AcquireHook's cue, unless the definition (looked up when null) is of
    // a priority below 70, 3-D, loops, and the position, not the origin,
    // lies beyond its range from the camera's eye: then 0 with culled set.
    TonvelCueHandle AcquireHookCulled(int category, uint32_t cueCrc, bool* reused, bool* culled,
                                      const DefTonvelCue* definition, const VintraMath::Vec4& position);
    // Every general hook holding the cue: a looping one finishes or stops
    // after five more frames, any other at once; a cue no general hook
    // holds is finished or stopped directly.
    void FinishOrStopCue(TonvelCueHandle cue);
    static constexpr uint32_t kFinishCountdownFrames = 5;
    // The sound-density limiter: a sound at the distance from the listener
    // starts while the category's headroom (its reference distance less the
    // distance, at least 2) exceeds its level times its scale; an admitted
    // sound adds its weight to the level, which decays over the frames.
    bool Admit(int category, float distance, float weight);
    void SetGroupParameter(int category, int parameter, float value);  // ignored outside the ranges
    float GroupParameter(int category, int parameter) const;            // 0 outside the ranges
    float CategoryLevel(int category) const;                  // 0 outside 0 to 2

    // A priority hook, stopped and reset, as a handle (serial << 16 | index);
    // 0 when none can be had. A hook that neither plays nor waits to play is
    // taken first; otherwise the busy hook of the lowest priority below the
    // one asked for is taken over. Hook 0 is kept for priorities of at least
    // the streaming reserve.
    virtual uint32_t AllocateHandleHook(uint32_t priority);
    virtual CueHook* GetHook(uint32_t handle);                // null for 0, a bad index or a stale handle
    void ResetFirstHandleHookBelow(uint32_t priority);        // hook 0 only, when its priority is lower
    bool IsHandleHookCue(TonvelCueHandle cue) const;          // a handle hook holds the cue
    void SetStreamingReserve(uint32_t minimumPriority) { mReserve = minimumPriority; }
    uint32_t GetStreamingReserve() const { return mReserve; }

    // The audio system's operations on a cue instance's handle; invalid
    // handles are ignored.
    virtual bool CueIsValid(TonvelCueHandle cue);
    virtual bool CueIsPlaying(TonvelCueHandle cue);
    virtual void CueSet3DPosition(TonvelCueHandle cue, const VintraMath::Vec4& position);
    virtual void DestroyCue(TonvelCueHandle cue);

private:
    struct Category {
        uint32_t first;
        uint32_t count;
        float level;
        float decayTime;
        float levelScale;
        float referenceDistance;
    };

    CueHook mGeneral[kGeneralHooks];
    uint32_t mStamps[kGeneralHooks] = {};
    uint32_t mProtection[kGeneralHooks] = {};
    Category mCategories[kCategories] = {{0, 10, 0.0f, 0.5f, 0.3f, 40.0f},
                                         {10, 10, 0.0f, 1.0f, 0.2f, 40.0f},
                                         {20, 80, 0.0f, 0.5f, 0.3f, 40.0f}};
    uint32_t mUseCounter = 0;
    CueHook mHooks[kHandleHooks];
    uint16_t mSerials[kHandleHooks];
    uint32_t mPriorities[kHandleHooks] = {};
    uint32_t mReserve = 0;
};

extern CueHookManager* gpCueHookManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
