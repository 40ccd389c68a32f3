#include "JovTech/System/Tonvel/CueHookManager.h"

namespace Morvek {

CueHookManager* gpCueHookManager = nullptr;

CueHook::~CueHook() = default;

void CueHook::Reset()
{
    cueDef = 0;
    cue = 0;
    state = 1;
    flags = 0;
}

void CueHook::SetCueDef(uint32_t cueCrc) { cueDef = cueCrc; }
void CueHook::CreateCue() {}
void CueHook::Play(const VintraMath::Vec4*, bool) {}
void CueHook::PlayWithFadeIn(const VintraMath::Vec4*, float v, float, int, int) { volume = v; }

void CueHook::Stop(bool)
{
    cueDef = 0;
    cue = 0;
}

void CueHook::FadeOut(float, int, int)
{
    if (!IsPlaying())
        Reset();
}

bool CueHook::IsPlaying() const { return false; }

CueHookManager::CueHookManager() = default;
CueHookManager::~CueHookManager() = default;

// The audio library keeps no cue instances yet: no hook can be had and no
// handle is live.
uint32_t CueHookManager::AcquireHook(uint32_t) { return 0; }
CueHook* CueHookManager::GetHook(uint32_t) { return nullptr; }
bool CueHookManager::CueIsValid(TonvelCueHandle) { return false; }
bool CueHookManager::CueIsPlaying(TonvelCueHandle) { return false; }
void CueHookManager::CueSet3DPosition(TonvelCueHandle, const VintraMath::Vec4&) {}
void CueHookManager::DestroyCue(TonvelCueHandle) {}

} // namespace Morvek
