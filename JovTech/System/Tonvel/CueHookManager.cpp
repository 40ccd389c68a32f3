#include "JovTech/System/Tonvel/CueHookManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include <algorithm>

namespace Morvek {

CueHookManager* gpCueHookManager = nullptr;

namespace {

bool AudioOn() { return TonvelIsStarted(); }

TonvelCueDesc DescOf(const CueHook& hook)
{
    TonvelCueDesc desc;
    TonvelFindCueDesc(hook.cueDef, &desc);
    return desc;
}

float ListenerDistanceSqr(const VintraMath::Vec4& position)
{
    const TonvelListener& listener = TonvelGetListener();
    const float dx = position.x - listener.position[0];
    const float dy = position.y - listener.position[1];
    const float dz = position.z - listener.position[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// CueHook

CueHook::~CueHook() = default;

void CueHook::Reset()
{
    cueDef = 0;
    cue = 0;
    volume = 0.0f;
    state = kCueHookEmpty;
    flags = 0;
    stopCountdown = 0;
    pending = false;
    creationFailed = false;
    culled = false;
}

void CueHook::SetCueDef(uint32_t cueCrc)
{
    cueDef = cueCrc;
    if (cue == 0)
        state = cueCrc != 0 ? kCueHookBound : kCueHookEmpty;
}

void CueHook::CreateCue()
{
    if (!AudioOn() || creationFailed)
        return;
    cue = TonvelCue_Create(cueDef);
    if (cue == 0) {
        creationFailed = true;
        state = kCueHookCreationFailed;
        return;
    }
    state = kCueHookCreated;
    TonvelCue_SetVolume(cue, volume);
    if (mode == kCueHookRestartPlay)
        TonvelCue_DestroyWhenLRU(cue);
}

void CueHook::Play(const VintraMath::Vec4* position, bool cull)
{
    if (!AudioOn())
        return;
    if (creationFailed) {
        pending = false;
        return;
    }
    if (cull && position) {
        const TonvelCueDesc desc = DescOf(*this);
        const float range = desc.maxDistance > 0.0f ? desc.maxDistance : kCueDefaultMaxDistance;
        if (ListenerDistanceSqr(*position) > range * range) {
            Stop(true);
            Reset();
            return;
        }
    }
    if (!IsLive())
        CreateCue();
    if (IsLive()) {
        TonvelCue_SetVolume(cue, volume);
        TonvelCue_SetFadeVolume(cue, 0.0f);
        if (position)
            TonvelCue_Set3DPosition(cue, position->x, position->y, position->z);
        switch (mode) {
        case kCueHookRestartPlay: TonvelCue_Stop(cue); TonvelCue_Play(cue); break;
        case kCueHookPlainPlay: TonvelCue_Play(cue); break;
        default: TonvelCue_AutoPlay(cue); break;
        }
    }
    pending = false;
}

void CueHook::PlayWithFadeIn(const VintraMath::Vec4* position, float v, float time, int, int)
{
    if (!AudioOn())
        return;
    if (!IsLive())
        CreateCue();
    Play(position, true);
    if (!IsLive())
        return;
    TonvelCue_SetFadeVolume(cue, kTonvelSilentDb);
    volume = v;
    TonvelCue_SetVolume(cue, v);
    TonvelCue_Fade(cue, 0.0f, time, kTonvelAfterFadeKeepPlaying);
}

void CueHook::Stop(bool destroy) { DestroyCue(destroy); }

void CueHook::DestroyCue(bool destroy)
{
    if (cue != 0 && destroy && AudioOn() && TonvelCue_IsValid(cue))
        TonvelCue_Destroy(cue);
    cue = 0;
    state = cueDef != 0 ? kCueHookBound : kCueHookEmpty;
}

void CueHook::FadeOut(float time, int, int)
{
    if (IsPlaying()) {
        TonvelCue_Fade(cue, kTonvelSilentDb, time, kTonvelAfterFadeStop);
        return;
    }
    Stop(true);
    Reset();
}

bool CueHook::IsLive() const { return cue != 0 && TonvelCue_IsValid(cue); }

bool CueHook::IsPlaying() const
{
    bool playing = false;
    return cue != 0 && TonvelCue_IsPlaying(cue, &playing) && playing;
}

bool CueHook::IsFinished() const
{
    bool playing = false;
    return cue != 0 && TonvelCue_IsPlaying(cue, &playing) && !playing;
}

bool CueHook::IsThreeD() const
{
    TonvelCueState live;
    if (cue != 0 && TonvelCueGetState(cue, &live))
        return live.desc.threeD;
    return DescOf(*this).threeD;
}

bool CueHook::IsBeyondMaxDistance(float distance) const
{
    TonvelCueState live;
    float range = 0.0f;
    if (cue != 0 && TonvelCueGetState(cue, &live))
        range = live.maxDistance;
    else if (cueDef != 0)
        range = DescOf(*this).maxDistance;
    return distance > (range > 0.0f ? range : kCueDefaultMaxDistance);
}

bool CueHook::UsesStream() const { return DescOf(*this).streamed; }

float CueHook::GetDuration() const
{
    float seconds = 0.0f;
    return cue != 0 && TonvelCue_GetDuration(cue, &seconds) ? seconds : 0.0f;
}

void CueHook::FinishSequenceOrStop()
{
    if (IsLive())
        TonvelCue_FinishSequenceOrStop(cue);
}

void CueHook::TickStopCountdown()
{
    if (stopCountdown == 0)
        return;
    if (--stopCountdown == 0)
        FinishSequenceOrStop();
}

// CueHookManager

CueHookManager::CueHookManager() { std::fill(std::begin(mSerials), std::end(mSerials), uint16_t(1)); }

CueHookManager::~CueHookManager()
{
    for (CueHook& hook : mHooks)
        hook.Stop(true);
}

void CueHookManager::ResetAll()
{
    for (uint32_t i = 0; i < kHandleHooks; ++i) {
        mHooks[i].Stop(true);
        mHooks[i].Reset();
        mHooks[i].priority = 0;
        mPriorities[i] = 0;
        mSerials[i] = 1;
    }
}

void CueHookManager::Update(float)
{
    for (CueHook& hook : mHooks)
        hook.TickStopCountdown();
}

uint32_t CueHookManager::AcquireHook(uint32_t priority)
{
    if (!AudioOn())
        return 0;
    int pick = -1;
    int lowest = -1;
    for (uint32_t i = 0; i < kHandleHooks; ++i) {
        if (i == 0 && priority < mReserve)
            continue;
        const CueHook& hook = mHooks[i];
        if (!hook.IsPlaying() && !hook.pending) {
            pick = int(i);
            break;
        }
        if (mPriorities[i] < priority && (lowest < 0 || mPriorities[i] < mPriorities[lowest]))
            lowest = int(i);
    }
    if (pick < 0)
        pick = lowest;
    if (pick < 0)
        return 0;
    CueHook& hook = mHooks[pick];
    mPriorities[pick] = priority;
    hook.Stop(true);
    hook.Reset();
    hook.priority = priority;
    mSerials[pick] = mSerials[pick] == 0xFFFF ? 1 : uint16_t(mSerials[pick] + 1);
    return uint32_t(mSerials[pick]) << 16 | uint32_t(pick);
}

CueHook* CueHookManager::GetHook(uint32_t handle)
{
    const uint32_t index = handle & 0xFFFF;
    if (handle == 0 || index >= kHandleHooks || mSerials[index] != (handle >> 16))
        return nullptr;
    return &mHooks[index];
}

bool CueHookManager::CueIsValid(TonvelCueHandle cue) { return cue != 0 && TonvelCue_IsValid(cue); }

bool CueHookManager::CueIsPlaying(TonvelCueHandle cue)
{
    bool playing = false;
    return cue != 0 && TonvelCue_IsPlaying(cue, &playing) && playing;
}

void CueHookManager::CueSet3DPosition(TonvelCueHandle cue, const VintraMath::Vec4& position)
{
    TonvelCue_Set3DPosition(cue, position.x, position.y, position.z);
}

void CueHookManager::DestroyCue(TonvelCueHandle cue) { TonvelDestroyCue(cue); }

} // namespace Morvek
