#include "JovTech/System/Tonvel/MusicManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>

namespace Morvek {

MusicManager* gpMusicManager = nullptr;

MusicManager::MusicManager()
{
    for (int i = 0; i < kSlots; ++i) {
        mSlots[i].SetMode(kCueHookPlainPlay);
        mFading[i].SetMode(kCueHookPlainPlay);
    }
}

MusicManager::~MusicManager() { Reset(); }

CueHook* MusicManager::Slot(int slot) { return slot >= 0 && slot < kSlots ? &mSlots[slot] : nullptr; }

void MusicManager::PlayMusic(int slot, uint32_t cueCrc, int envelopeType, int knee, float volume, float fadeTime)
{
    CueHook* hook = Slot(slot);
    if (!hook || !TonvelIsStarted() || (hook->cueDef == cueCrc && hook->IsPlaying()))
        return;
    hook->Stop(true);
    hook->Reset();
    hook->SetCueDef(cueCrc);
    // The credits tracks live in the front end's banks.
    static const uint32_t goodCredits = NameCrc("mxGEN_rkGoodCredits_lp");
    static const uint32_t evilCredits = NameCrc("mxGEN_rkEvilCredits_lp");
    if (cueCrc == goodCredits || cueCrc == evilCredits)
        TonvelLoadBanks("qv_credits");
    hook->PlayWithFadeIn(nullptr, volume, std::max(fadeTime, kShortestFade), envelopeType, knee);
    if (!hook->IsPlaying())
        hook->pending = true;
}

void MusicManager::StopMusic(int slot, int envelopeType, int knee, float fadeTime)
{
    CueHook* hook = Slot(slot);
    if (!hook)
        return;
    if (hook->IsPlaying()) {
        mFading[slot].Move(*hook);
        mFading[slot].FadeOut(std::max(fadeTime, kShortestFade), envelopeType, knee);
        return;
    }
    hook->Stop(true);
    hook->Reset();
}

void MusicManager::StopAllMusic(int envelopeType, int knee, float fadeTime)
{
    for (int i = 0; i < kSlots; ++i)
        StopMusic(i, envelopeType, knee, fadeTime);
}

bool MusicManager::IsMusicCue(TonvelCueHandle cue) const
{
    if (cue == 0)
        return false;
    for (int i = 0; i < kSlots; ++i)
        if (mSlots[i].cue == cue || mFading[i].cue == cue)
            return true;
    return false;
}

void MusicManager::Reset()
{
    for (int i = 0; i < kSlots; ++i)
        for (CueHook* hook : {&mSlots[i], &mFading[i]}) {
            hook->Stop(true);
            hook->Reset();
        }
}

} // namespace Morvek
