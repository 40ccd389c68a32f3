#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

using Morvek::TonvelCueDesc;
using Morvek::TonvelCueHandle;
using Morvek::TonvelCueState;

struct CueTable {
    std::mutex lock;  // the audio lock: the game thread and the system's own update share the table
    std::map<TonvelCueHandle, TonvelCueState> live;
    std::unordered_map<uint32_t, TonvelCueDesc> descs;
    std::map<std::string, float> gains;
    TonvelCueHandle next = 1;
    uint32_t lastPreset = 0;
};

CueTable& Table()
{
    static CueTable table;
    return table;
}

// The live instance of a handle, or null; the caller holds the lock.
TonvelCueState* Find(CueTable& t, TonvelCueHandle cue)
{
    const auto it = t.live.find(cue);
    return it == t.live.end() ? nullptr : &it->second;
}

template <typename F>
void WithCue(TonvelCueHandle cue, F&& f)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (TonvelCueState* s = Find(t, cue))
        f(*s);
}

void StopLocked(CueTable& t, TonvelCueHandle cue, TonvelCueState& s)
{
    s.playing = false;
    s.paused = false;
    s.fadeLeft = 0.0f;
    if (s.autoDestroy)
        t.live.erase(cue);
}

} // namespace

namespace Morvek {

void TonvelDescribeCue(uint32_t cueCrc, const TonvelCueDesc& desc)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.descs[cueCrc] = desc;
}

bool TonvelFindCueDesc(uint32_t cueCrc, TonvelCueDesc* out)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.descs.find(cueCrc);
    if (out)
        *out = it == t.descs.end() ? TonvelCueDesc() : it->second;
    return it != t.descs.end();
}

void TonvelForgetCueDescs()
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.descs.clear();
}

bool TonvelCueGetState(TonvelCueHandle cue, TonvelCueState* out)
{
    bool found = false;
    WithCue(cue, [&](TonvelCueState& s) {
        found = true;
        if (out)
            *out = s;
    });
    return found;
}

void TonvelForEachCue(const std::function<void(TonvelCueHandle, const TonvelCueState&)>& callback)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto& [handle, state] : t.live)
        callback(handle, state);
}

uint32_t TonvelLiveCueCount()
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return uint32_t(t.live.size());
}

void TonvelAdvanceCues(float dt)
{
    if (dt <= 0.0f)
        return;
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto it = t.live.begin(); it != t.live.end();) {
        const TonvelCueHandle handle = it->first;
        TonvelCueState& s = it->second;
        ++it;  // stopping an automatic cue erases it
        if (!s.playing || s.paused)
            continue;
        if (s.fadeLeft > 0.0f) {
            const float step = std::min(dt, s.fadeLeft);
            s.fadeVolume += (s.fadeTarget - s.fadeVolume) * (step / s.fadeLeft);
            s.fadeLeft -= step;
            if (s.fadeLeft <= 0.0f) {
                s.fadeVolume = s.fadeTarget;
                s.fadeLeft = 0.0f;
                if (s.afterFade == kTonvelAfterFadeStop) {
                    StopLocked(t, handle, s);
                    continue;
                }
                if (s.afterFade == kTonvelAfterFadePause) {
                    s.paused = true;
                    continue;
                }
            }
        }
        s.elapsed += dt;
        if (!s.desc.looping && s.desc.duration > 0.0f && s.elapsed >= s.desc.duration)
            StopLocked(t, handle, s);
    }
}

void TonvelDestroyAllCues()
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.clear();
    t.gains.clear();
    t.lastPreset = 0;
}

void TonvelDestroyCue(TonvelCueHandle cue)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.erase(cue);
}

bool TonvelActivateMixerPreset(uint32_t presetCrc, float)
{
    if (!TonvelIsStarted())
        return false;
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.lastPreset = presetCrc;
    return true;
}

uint32_t TonvelLastMixerPresetCrc()
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.lastPreset;
}

void TonvelSetUserGain(const char* name, float gain)
{
    if (!name)
        return;
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.gains[name] = gain;
}

float TonvelGetUserGain(const char* name)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = name ? t.gains.find(name) : t.gains.end();
    return it == t.gains.end() ? 1.0f : it->second;
}

} // namespace Morvek

using namespace Morvek;

TonvelCueHandle TonvelCue_Create(uint32_t cueCrc)
{
    if (cueCrc == 0 || !TonvelIsStarted())
        return 0;
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    TonvelCueState s;
    s.cueCrc = cueCrc;
    const auto it = t.descs.find(cueCrc);
    if (it != t.descs.end())
        s.desc = it->second;
    s.minDistance = s.desc.minDistance;
    s.maxDistance = s.desc.maxDistance;
    TonvelCueHandle handle = t.next++;
    if (handle == 0)
        handle = t.next++;
    t.live.emplace(handle, s);
    return handle;
}

bool TonvelCue_IsValid(TonvelCueHandle cue) { return TonvelCueGetState(cue, nullptr); }

bool TonvelCue_IsPlaying(TonvelCueHandle cue, bool* playing)
{
    bool valid = false;
    WithCue(cue, [&](TonvelCueState& s) {
        valid = true;
        if (playing)
            *playing = s.playing;
    });
    if (!valid && playing)
        *playing = false;
    return valid;
}

void TonvelCue_Play(TonvelCueHandle cue)
{
    WithCue(cue, [](TonvelCueState& s) {
        s.playing = true;
        s.paused = false;
        s.elapsed = 0.0f;
        ++s.plays;
    });
}

void TonvelCue_AutoPlay(TonvelCueHandle cue)
{
    WithCue(cue, [](TonvelCueState& s) { s.autoDestroy = true; });
    TonvelCue_Play(cue);
}

void TonvelCue_Stop(TonvelCueHandle cue)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (TonvelCueState* s = Find(t, cue))
        StopLocked(t, cue, *s);
}

void TonvelCue_Destroy(TonvelCueHandle cue) { TonvelDestroyCue(cue); }

void TonvelCue_DestroyWhenLRU(TonvelCueHandle cue)
{
    WithCue(cue, [](TonvelCueState& s) { s.destroyWhenLRU = true; });
}

// Without sequences, finishing the sequence ends the cue as stopping does.
void TonvelCue_FinishSequenceOrStop(TonvelCueHandle cue) { TonvelCue_Stop(cue); }

void TonvelCue_SetVolume(TonvelCueHandle cue, float db)
{
    WithCue(cue, [db](TonvelCueState& s) { s.volume = db; });
}

void TonvelCue_SetFadeVolume(TonvelCueHandle cue, float db)
{
    WithCue(cue, [db](TonvelCueState& s) {
        s.fadeVolume = db;
        s.fadeLeft = 0.0f;
    });
}

void TonvelCue_Fade(TonvelCueHandle cue, float targetDb, float time, int afterFade)
{
    CueTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    TonvelCueState* s = Find(t, cue);
    if (!s)
        return;
    s->fadeTarget = targetDb;
    s->afterFade = afterFade;
    s->fadeLeft = std::max(time, 0.0f);
    if (s->fadeLeft > 0.0f)
        return;
    // A fade of no time lands at once.
    s->fadeVolume = targetDb;
    if (afterFade == kTonvelAfterFadeStop)
        StopLocked(t, cue, *s);
    else if (afterFade == kTonvelAfterFadePause)
        s->paused = true;
}

void TonvelCue_Pause(TonvelCueHandle cue, bool pause)
{
    WithCue(cue, [pause](TonvelCueState& s) { s.paused = pause; });
}

void TonvelCue_Set3DPosition(TonvelCueHandle cue, float x, float y, float z)
{
    WithCue(cue, [=](TonvelCueState& s) {
        s.position[0] = x;
        s.position[1] = y;
        s.position[2] = z;
    });
}

void TonvelCue_Set3DPositionAndVelocity(TonvelCueHandle cue, const float position[3], const float velocity[3])
{
    WithCue(cue, [=](TonvelCueState& s) {
        std::copy(position, position + 3, s.position);
        std::copy(velocity, velocity + 3, s.velocity);
    });
}

void TonvelCue_Set3DMinDistance(TonvelCueHandle cue, float distance)
{
    WithCue(cue, [distance](TonvelCueState& s) { s.minDistance = distance; });
}

void TonvelCue_Set3DMaxDistance(TonvelCueHandle cue, float distance)
{
    WithCue(cue, [distance](TonvelCueState& s) { s.maxDistance = distance; });
}

bool TonvelCue_GetDuration(TonvelCueHandle cue, float* seconds)
{
    bool valid = false;
    WithCue(cue, [&](TonvelCueState& s) {
        valid = true;
        if (seconds)
            *seconds = s.desc.duration;
    });
    return valid;
}

bool TonvelCue_Is3D(TonvelCueHandle cue)
{
    bool threeD = false;
    WithCue(cue, [&](TonvelCueState& s) { threeD = s.desc.threeD; });
    return threeD;
}
