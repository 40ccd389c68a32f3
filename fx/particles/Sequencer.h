// The timed events of one effect on its own clock: object actions that
// start and stop buckets and emitters and start, stop or kill the effect,
// script keys whose text goes to the script delegate, and sound keys that
// play or stop a cue following the effect. Keys are grouped in tracks (one
// per bucket and emitter that has keys, one for the effect, one for script
// and sound keys); a track may loop. A SequencerIterator plays them: one
// track iterator per track, moved forward by the effect every frame.
// Main thread only.
#pragma once

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek::fx {

class Bucket;
class Effect;
class Emitter;

enum SequencerFuncType : int32_t {
    kSequencerNone = 0,          // does nothing (a sound key whose cue failed)
    kSequencerScript = 1,        // runs its text ("lua")
    kSequencerDelegate = 2,      // calls its delegate
    kSequencerObjectAction = 3,  // calls its delegate on a bucket, emitter or effect
    kSequencerSound = 4,         // plays or stops its cue
};

// A member function bound to its object; empty when unbound.
struct SequencerDelegate {
    void* object = nullptr;
    void (*call)(void* object) = nullptr;

    explicit operator bool() const { return call != nullptr; }
    void operator()() const { call(object); }
};

struct SequencerFunc {
    SequencerFuncType type = kSequencerNone;
    SequencerDelegate delegate;
    const char* scriptText = nullptr;   // one shared copy from the string cache
    void* object = nullptr;             // the bucket, emitter or effect of an object action
    FixedSizeString<16> objectType;     // "bucket", "emitter", "effect", "lua", "sound"
    FixedSizeString<16> funcName;       // the action name, or the sound's file name
    uint32_t cue = 0;                   // 0: none
    uint32_t soundKey = 0;              // NameCrc of the whole sound name
    bool play = false;                  // true plays the cue, false stops it
    bool stopWhenDone = false;          // stop and release the cue with the track
};

struct SequencerKey : SequencerFunc {
    float time = 0.0f;
};

// At equal times "stop" and "kill" keys come first; a NaN time sorts before nothing.
bool SequencerKeyCompare(const SequencerKey& a, const SequencerKey& b);

class SequencerTrack {
public:
    SequencerTrack() = default;
    ~SequencerTrack();   // stops and releases the cues of the sound keys that ask for it
    SequencerTrack(const SequencerTrack&) = delete;
    SequencerTrack& operator=(const SequencerTrack&) = delete;

    // Each call reserves, appends and sorts again. Action names "start" and
    // "stop" (buckets, emitters) and "kill" (effects) bind an action; any
    // other name makes a key that does nothing.
    void push_back(Bucket* bucket, const char* func, float time);
    void push_back(Emitter* emitter, const char* func, float time);
    void push_back(Effect* effect, const char* func, float time);
    void push_back(const char* text, float time);   // a script key
    void push_back(uint32_t cue, const char* soundName, bool play, bool stopWhenDone, float time);
    void reserve();   // room for expectedKeys
    void sort();
    void Stop() const;   // stops the valid cues of the sound keys that stop when done

    std::vector<SequencerKey> keys;
    float loopPoint = -1.0f;         // negative: no loop
    float loopPointVariance = 0.0f;
    int32_t expectedKeys = 0;

private:
    void Append(SequencerKey key);
};

struct Sequencer {
    void push_back(Bucket* bucket, const char* func, float time) { bucketTracks[bucket].push_back(bucket, func, time); }
    void push_back(Emitter* emitter, const char* func, float time) { emitterTracks[emitter].push_back(emitter, func, time); }
    size_t TrackCount() const { return emitterTracks.size() + bucketTracks.size() + 2; }

    // Declared so that destruction runs misc, effect, bucket, emitter tracks.
    std::map<Emitter*, SequencerTrack> emitterTracks;
    std::map<Bucket*, SequencerTrack> bucketTracks;
    SequencerTrack effectTrack;
    SequencerTrack miscTrack;   // script and sound keys
};

struct SequencerTrackIterator {
    void Init(SequencerTrack& track, float time);
    // generation: the owning iterator's restart count; firing stops when a key changes it.
    void Update(Effect* effect, float time, const uint32_t* generation = nullptr);
    bool AtEnd() const { return !playTrack || current >= playTrack->keys.size(); }

    const SequencerTrack* track = nullptr;
    size_t current = 0;                  // the next key to fire
    SequencerTrack* playTrack = nullptr;
    float lastTime = 0.0f;
    bool looping = false;
    float loopRandom = 0.0f;
};

class SequencerIterator {
public:
    // One track iterator per track: effect, emitters, buckets (by address), misc.
    void Init(Sequencer& sequencer, float time);
    void Update(Effect* effect, float time);
    void Stop();                // no key fires until the next Init
    bool HasKeysLeft() const;   // some track iterator is not at its end

    std::vector<SequencerTrackIterator> tracks;

private:
    uint32_t m_generation = 0;   // bumped by Init, so an update whose key restarted the effect ends there
};

// What the sound keys ask of the audio side. The defaults are the cue
// operations of the audio library and the game's cue hook manager (a cue
// is created through its hooks, so it is placed, culled and reported as
// every other cue); the pause query is bound at start-up (unbound: never
// paused). Start-up's check lists any slot left empty.
struct SequencerSoundServices {
    bool (*isPaused)() = nullptr;
    bool (*cueIsValid)(uint32_t cue) = nullptr;
    int (*cueIsPlaying)(uint32_t cue, bool* playing) = nullptr;   // 0 on success
    int (*cueGetIsLoop)(uint32_t cue, bool* loop) = nullptr;
    int (*cuePlay)(uint32_t cue) = nullptr;
    int (*cueSetPosition)(uint32_t cue, float x, float y, float z) = nullptr;
    void (*cueRelease)(uint32_t cue) = nullptr;
    void (*cueStop)(uint32_t cue) = nullptr;   // through the cue hooks
    // A cue of the definition at the position; 0 with culled set when out of hearing range.
    uint32_t (*cueCreate)(uint32_t cueCrc, bool* culled, const void* definition, float x, float y, float z) = nullptr;

    static std::span<const jov::ServiceSlot> Slots()
    {
        static const jov::ServiceSlot kSlots[] = {
            JOV_SERVICE_SLOT(SequencerSoundServices, isPaused),       JOV_SERVICE_SLOT(SequencerSoundServices, cueIsValid),
            JOV_SERVICE_SLOT(SequencerSoundServices, cueIsPlaying),   JOV_SERVICE_SLOT(SequencerSoundServices, cueGetIsLoop),
            JOV_SERVICE_SLOT(SequencerSoundServices, cuePlay),        JOV_SERVICE_SLOT(SequencerSoundServices, cueSetPosition),
            JOV_SERVICE_SLOT(SequencerSoundServices, cueRelease),     JOV_SERVICE_SLOT(SequencerSoundServices, cueStop),
            JOV_SERVICE_SLOT(SequencerSoundServices, cueCreate),
        };
        return kSlots;
    }
};
SequencerSoundServices& GetSequencerSoundServices();

// The script keys' delegate: the effect and the key's text. Empty at start.
using SequencerScriptDelegate = void (*)(Effect* effect, const char* text);
SequencerScriptDelegate& ScriptDelegate();

// The sound names reported missing or failing to play, each once.
const std::vector<uint32_t>& MissingSoundKeys();
const std::vector<uint32_t>& FailedSoundKeys();
void ForgetSoundReports();

} // namespace Morvek::fx
