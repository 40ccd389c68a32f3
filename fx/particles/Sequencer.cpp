/*
 * Builds an effect's timed keys and fires them as its clock passes their times. The push_back
 * overloads fill in a key and hand it to Append, which keeps the track sorted; the iterators rely
 * on that order, holding just an index to the next key. A track update first refreshes its sound
 * keys, then wraps the time of a looping track, then sends the due keys through SeqFire to a
 * delegate, the script hook or the cue services. Iterators point into the Sequencer's tracks, so
 * it must outlive their use.
 */
#include "fx/particles/Sequencer.h"

#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/StringCache.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::fx {

namespace {

// Delegates carry an untyped pointer, so each wrapper must be paired with the type its cast names.
void SeqBucketStart(void* o) { static_cast<Bucket*>(o)->Trigger(); }
void SeqBucketStop(void* o) { static_cast<Bucket*>(o)->StopEmitters(); }
void SeqEmitterStart(void* o) { static_cast<Emitter*>(o)->Trigger(); }
void SeqEmitterStop(void* o) { static_cast<Emitter*>(o)->Stop(); }
void SeqEffectStart(void* o) { static_cast<Effect*>(o)->Trigger(); }
void SeqEffectStop(void* o) { static_cast<Effect*>(o)->Stop(); }
void SeqEffectKill(void* o) { static_cast<Effect*>(o)->Kill(); }

struct SeqAction {
    const char* name;
    void (*call)(void*);
};

// Binds the delegate only when func matches a name in the table. With a null or unknown name it
// stays empty, and SeqFire passes over the key, though it still takes its place in the track.
SequencerKey SeqObjectKey(void* object, const char* objectType, const char* func, float time, const SeqAction* actions,
                          size_t actionCount)
{
    SequencerKey key;
    key.type = kSequencerObjectAction;
    key.objectType.safeset(objectType);
    key.object = object;
    key.funcName.safeset(func);
    key.time = time;
    for (size_t i = 0; func && i < actionCount; ++i)
        if (std::strcmp(func, actions[i].name) == 0)
            key.delegate = SequencerDelegate{object, actions[i].call};
    return key;
}

bool SeqIsStopOrKill(const SequencerKey& k)
{
    return std::strcmp(k.funcName.c_str(), "stop") == 0 || std::strcmp(k.funcName.c_str(), "kill") == 0;
}

// The first key whose time is not below t; the first key when there is none.
size_t SeqFirstAtOrAfter(const std::vector<SequencerKey>& keys, float t)
{
    // With keys at 0, 1 and 2, t = 1.5 gives index 2 and t = 3 gives 0. An empty list also gives
    // 0, so callers test for that first.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!(keys[i].time < t))
            return i;
    return 0;
}

void SeqRemember(std::vector<uint32_t>& set, uint32_t key)
{
    if (std::find(set.begin(), set.end(), key) == set.end())
        set.push_back(key);
}

std::vector<uint32_t>& SeqMissing()
{
    static std::vector<uint32_t> keys;
    return keys;
}

std::vector<uint32_t>& SeqFailed()
{
    static std::vector<uint32_t> keys;
    return keys;
}

// Cue 0 and an unbound validity slot both count as invalid.
bool SeqCueValid(uint32_t cue)
{
    const SequencerSoundServices& s = GetSequencerSoundServices();
    return cue != 0 && s.cueIsValid && s.cueIsValid(cue);
}

void SeqStopCue(uint32_t cue)
{
    if (const auto stop = GetSequencerSoundServices().cueStop)
        stop(cue);
}

// Places the cue at the translation row of the effect's world matrix. An unbound slot gives -1,
// which the track update takes as a failure, like any other nonzero result.
int SeqSetPosition(uint32_t cue, const Effect* effect)
{
    const auto set = GetSequencerSoundServices().cueSetPosition;
    if (!set)
        return -1;
    return set(cue, effect->world.m[3][0], effect->world.m[3][1], effect->world.m[3][2]);
}

// Takes the key by reference because a failed play changes it for good.
void SeqFire(SequencerKey& key, Effect* effect)
{
    switch (key.type) {
    case kSequencerScript:
        if (key.scriptText && ScriptDelegate())
            ScriptDelegate()(effect, key.scriptText);
        break;
    case kSequencerDelegate:
    case kSequencerObjectAction:
        if (key.delegate)
            key.delegate();
        break;
    case kSequencerSound: {
        const SequencerSoundServices& s = GetSequencerSoundServices();
        if (key.cue == 0) {
            SeqRemember(SeqMissing(), key.soundKey);
            break;
        }
        if (!key.play) {
            SeqStopCue(key.cue);
            break;
        }
        if (!SeqCueValid(key.cue))
            break;
        if (s.isPaused && s.isPaused()) {
            SeqSetPosition(key.cue, effect);
            break;
        }
        // The position is set after a successful play (result 0), and the same point is passed on
        // to the start notification.
        if (s.cuePlay && s.cuePlay(key.cue) == 0) {
            SeqSetPosition(key.cue, effect);
            const VintraMath::Vec4 at(effect->world.m[3][0], effect->world.m[3][1], effect->world.m[3][2], 1.0f);
            NotifyCueStarted(key.soundKey, &at);
            break;
        }
        // A failed play, or an unbound play slot, is recorded once per sound name. The key then
        // turns into one that does nothing, so a looping track does not try it again.
        SeqRemember(SeqFailed(), key.soundKey);
        key.type = kSequencerNone;
        if (key.stopWhenDone) {
            if (s.cueRelease)
                s.cueRelease(key.cue);
            // Cleared after the release so that the track's destructor cannot release the same cue
            // twice.
            key.cue = 0;
        }
        break;
    }
    default:
        break;
    }
}

bool SeqDefaultIsValid(uint32_t cue) { return TonvelCue_IsValid(cue); }
int SeqDefaultIsPlaying(uint32_t cue, bool* playing) { return int(TonvelCue_IsPlaying(cue, playing)); }
int SeqDefaultGetIsLoop(uint32_t cue, bool* loop) { return int(TonvelCue_GetIsLoop(cue, loop)); }
int SeqDefaultPlay(uint32_t cue) { return int(TonvelCue_Play(cue)); }
int SeqDefaultSetPosition(uint32_t cue, float x, float y, float z) { return int(TonvelCue_Set3DPosition(cue, x, y, z)); }
void SeqDefaultRelease(uint32_t cue) { TonvelCue_Destroy(cue); }
void SeqDefaultStop(uint32_t cue)
{
    if (gpCueHookManager)
        gpCueHookManager->FinishOrStopCue(cue);
    else
        TonvelCue_FinishSequenceOrStop(cue);
}
// Without a hook manager no cue is made and culled is left as the caller set it.
uint32_t SeqDefaultCreate(uint32_t cueCrc, bool* culled, const void* definition, float x, float y, float z)
{
    if (!gpCueHookManager)
        return 0;
    bool reused = false;
    return gpCueHookManager->AcquireHookCulled(2, cueCrc, &reused, culled, static_cast<const DefTonvelCue*>(definition),
                                               VintraMath::Vec4(x, y, z, 1.0f));
}

} // namespace

SequencerSoundServices& GetSequencerSoundServices()
{
    // The values are positional and must follow the struct's field order; the first, isPaused,
    // starts unbound.
    static SequencerSoundServices services{nullptr,           SeqDefaultIsValid, SeqDefaultIsPlaying, SeqDefaultGetIsLoop,
                                           SeqDefaultPlay,    SeqDefaultSetPosition, SeqDefaultRelease, SeqDefaultStop,
                                           SeqDefaultCreate};
    return services;
}

SequencerScriptDelegate& ScriptDelegate()
{
    static SequencerScriptDelegate delegate = nullptr;
    return delegate;
}

const std::vector<uint32_t>& MissingSoundKeys() { return SeqMissing(); }
const std::vector<uint32_t>& FailedSoundKeys() { return SeqFailed(); }
void ForgetSoundReports()
{
    SeqMissing().clear();
    SeqFailed().clear();
}

// If a "stop" and a "start" both sit at 1.0, the stop fires first and the object ends up running;
// the other order would leave it stopped. Two stops compare as equal.
bool SequencerKeyCompare(const SequencerKey& a, const SequencerKey& b)
{
    if (a.time < b.time)
        return true;
    if (!(a.time == b.time))
        return false;
    return SeqIsStopOrKill(a) && !SeqIsStopOrKill(b);
}

SequencerTrack::~SequencerTrack()
{
    const SequencerSoundServices& s = GetSequencerSoundServices();
    for (SequencerKey& key : keys) {
        if (key.type != kSequencerSound)
            continue;
        // The stop needs a valid cue, but the release below also runs for a nonzero cue that has
        // gone stale.
        if (key.stopWhenDone && SeqCueValid(key.cue))
            SeqStopCue(key.cue);
        if (key.cue != 0 && key.stopWhenDone) {
            if (s.cueRelease)
                s.cueRelease(key.cue);
            key.cue = 0;
        }
    }
}

void SequencerTrack::reserve()
{
    // A negative expectedKeys counts as 0 here, and no capacity is below 0, so the unsigned cast
    // below never sees a negative number.
    if (keys.capacity() < size_t(std::max(expectedKeys, 0)))
        keys.reserve(size_t(expectedKeys));
}

// std::sort is not stable: keys that compare equal may end up in any order, whatever order they
// were added in.
void SequencerTrack::sort() { std::sort(keys.begin(), keys.end(), SequencerKeyCompare); }

// Appending may reallocate and reorder the keys, so references into them do not survive it, and an
// iterator's index may then mean another key.
void SequencerTrack::Append(SequencerKey key)
{
    reserve();
    keys.push_back(key);
    sort();
}

void SequencerTrack::push_back(Bucket* bucket, const char* func, float time)
{
    static const SeqAction actions[] = {{"start", SeqBucketStart}, {"stop", SeqBucketStop}};
    Append(SeqObjectKey(bucket, "bucket", func, time, actions, 2));
}

void SequencerTrack::push_back(Emitter* emitter, const char* func, float time)
{
    static const SeqAction actions[] = {{"start", SeqEmitterStart}, {"stop", SeqEmitterStop}};
    Append(SeqObjectKey(emitter, "emitter", func, time, actions, 2));
}

void SequencerTrack::push_back(Effect* effect, const char* func, float time)
{
    static const SeqAction actions[] = {{"start", SeqEffectStart}, {"stop", SeqEffectStop}, {"kill", SeqEffectKill}};
    Append(SeqObjectKey(effect, "effect", func, time, actions, 3));
}

// The key holds the cached copy, so the caller's buffer may go away, but the key must not be fired
// after StringCache::Release. Null text gives a key that SeqFire passes over.
void SequencerTrack::push_back(const char* text, float time)
{
    SequencerKey key;
    key.type = kSequencerScript;
    key.objectType.safeset("lua");
    key.scriptText = text ? StringCache::Filter(text) : nullptr;
    key.time = time;
    Append(key);
}

// For "amb/wind_01.wav" the function name is set from "wind_01", while soundKey hashes the whole
// string, so equal file names in different folders stay distinct.
void SequencerTrack::push_back(uint32_t cue, const char* soundName, bool play, bool stopWhenDone, float time)
{
    SequencerKey key;
    key.type = kSequencerSound;
    const char* name = soundName ? soundName : "";
    const char* file = name;
    for (const char* c = name; *c; ++c)
        if (*c == '\\' || *c == '/')
            file = c + 1;
    char part[65] = {};
    // Copies at most 64 characters into 65 zeroed bytes, so the text stays terminated.
    std::strncpy(part, file, 64);
    const size_t length = std::strlen(part);
    // Strips just a dot with three characters after it; the length test keeps the index from
    // wrapping below zero.
    if (length >= 4 && part[length - 4] == '.')
        part[length - 4] = '\0';
    key.funcName.safeset(part);
    key.soundKey = NameCrc(name);
    key.objectType.safeset("sound");
    key.cue = cue;
    key.play = play;
    key.stopWhenDone = stopWhenDone;
    key.time = time;
    // For a valid cue the loop flag replaces the caller's stopWhenDone: a looping cue does not end
    // by itself, so the track must stop it. The caller's value stands only when the cue is
    // invalid.
    if (SeqCueValid(cue)) {
        bool loop = false;
        if (const auto getLoop = GetSequencerSoundServices().cueGetIsLoop)
            getLoop(cue, &loop);
        key.stopWhenDone = loop;
    }
    Append(key);
}

// Keys and cue numbers are left as they are; releasing is the destructor's work.
void SequencerTrack::Stop() const
{
    for (const SequencerKey& key : keys)
        if (key.type == kSequencerSound && key.stopWhenDone && SeqCueValid(key.cue))
            SeqStopCue(key.cue);
}

void SequencerTrackIterator::Init(SequencerTrack& t, float time)
{
    track = playTrack = &t;
    current = t.keys.empty() ? 0 : SeqFirstAtOrAfter(t.keys, time);
    lastTime = time;
    // Set for every track; Update decides by the sign of the loop length whether it really wraps.
    looping = true;
    loopRandom = VintraMath::RandomRange(0.0f, 1.0f);
}

void SequencerTrackIterator::Update(Effect* effect, float t, const uint32_t* generation)
{
    // The count lives in the owning iterator, so it can still be read after a key's restart has
    // cleared the list holding this track iterator.
    const uint32_t started = generation ? *generation : 0;
    if (!playTrack)
        return;
    std::vector<SequencerKey>& keys = playTrack->keys;
    const SequencerSoundServices& s = GetSequencerSoundServices();
    // Visits every sound key, not just the due ones, so cues started earlier keep following the
    // effect.
    for (SequencerKey& key : keys) {
        if (key.type != kSequencerSound)
            continue;
        // A cue that went stale, or that cannot be moved, silences its key for good.
        if (key.cue == 0 || !SeqCueValid(key.cue)) {
            key.type = kSequencerNone;
            continue;
        }
        bool playing = false;
        // A cue that is valid but not playing is left alone, so its key can still fire later.
        if (!s.cueIsPlaying || s.cueIsPlaying(key.cue, &playing) != 0 || (playing && SeqSetPosition(key.cue, effect) != 0))
            key.type = kSequencerNone;
    }
    if (looping) {
        // A loop point of 2 with variance 1 and a random value of 0.5 gives 2.5, so t = 5.25
        // becomes 0.25. The defaults give -1, which means no wrapping.
        const float loopLength = playTrack->loopPoint + playTrack->loopPointVariance * loopRandom;
        if (!(loopLength < 0.0f)) {
            t = std::fmod(t, loopLength);
            // Wrapped time running backwards marks a new pass: after 2.4, a t of 0.25 starts again
            // from the first key. The new random length applies from the next update.
            if (lastTime > t) {
                current = keys.empty() ? 0 : SeqFirstAtOrAfter(keys, 0.0f);
                loopRandom = VintraMath::RandomRange(0.0f, 1.0f);
            }
            lastTime = t;
        }
    }
    while (current < keys.size() && t >= keys[current].time) {
        // The index moves on before the key fires, because its action may call Stop, which sets
        // the index to the end, or Init, which destroys this object.
        SequencerKey& key = keys[current++];
        SeqFire(key, effect);
        if (generation && *generation != started)
            return;   // the key restarted the effect: this iterator is gone
    }
}

void SequencerIterator::Init(Sequencer& sequencer, float time)
{
    ++m_generation;
    tracks.clear();
    tracks.reserve(sequencer.TrackCount() + 2);
    auto add = [&](SequencerTrack& track) {
        tracks.emplace_back();
        tracks.back().Init(track, time);
    };
    // The order of these calls is the order in which tracks fire within one frame. Tracks added to
    // the sequencer later are not played until the next Init.
    add(sequencer.effectTrack);
    for (auto& [emitter, track] : sequencer.emitterTracks)
        add(track);
    for (auto& [bucket, track] : sequencer.bucketTracks)
        add(track);
    add(sequencer.miscTrack);
}

void SequencerIterator::Update(Effect* effect, float time)
{
    const uint32_t generation = m_generation;
    // A key may restart the effect (Init here) or stop it: indices, not iterators.
    for (size_t i = 0; i < tracks.size() && generation == m_generation; ++i)
        tracks[i].Update(effect, time, &m_generation);
}

void SequencerIterator::Stop()
{
    for (SequencerTrackIterator& t : tracks) {
        if (t.playTrack)
            t.current = t.playTrack->keys.size();
        // Without this, the next wrap in Update would move the index back to the first key.
        t.looping = false;
        if (t.track)
            t.track->Stop();
    }
}

// A looping track that has fired its last key counts as ended until it wraps.
bool SequencerIterator::HasKeysLeft() const
{
    for (const SequencerTrackIterator& t : tracks)
        if (!t.AtEnd())
            return true;
    return false;
}

} // namespace Morvek::fx
