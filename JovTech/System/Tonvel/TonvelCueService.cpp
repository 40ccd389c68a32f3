/*
 * Moves a cue's fade volume from a start to a target level over time. Each OnUpdate adds the audio
 * clock's advance to the elapsed time, turns it into a share of the duration and looks that share
 * up in an envelope table built once for all fades. Stop and Pause only leave state behind for the
 * next OnUpdate to act on. At the end the target is set and the cue may be stopped or paused.
 */
#include "JovTech/System/Tonvel/TonvelCueService.h"

#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Tonvel {

namespace {

using Envelope = std::array<float, kEnvelopeEntries>;

// The straight pieces through (0, 0), (kneeT, kneeV) and (1, 1).
float FadeKneePieces(float t, float kneeT, float kneeV)
{
    if (t <= kneeT)
        return kneeV * (t / kneeT);
    // With the knee at (0.25, 0.125), t = 0.5 gives 0.125 + 0.875 * (0.25 / 0.75), about 0.417.
    return kneeV + (1.0f - kneeV) * ((t - kneeT) / (1.0f - kneeT));
}

float FadeEnvelopeValue(int32_t type, int32_t knee, float t)
{
    if (type == kEnvelopeLinear) {
        switch (knee) {
        case kKneeConcaveOne: return FadeKneePieces(t, 0.25f, 0.125f);
        case kKneeConvexOne: return FadeKneePieces(t, 0.25f, 0.875f);
        case kKneeConvexTwo:
        case kKneeConcaveTwo: return FadeKneePieces(t, 0.5f, 0.875f);
        case kKneeConvexThree:
        case kKneeConcaveThree: return FadeKneePieces(t, 0.75f, 0.875f);
        default: return t;
        }
    }
    if (type == kEnvelopeExponential) {
        switch (knee) {
        case kKneeConcaveOne: return t * t * t;
        case kKneeConvexOne: return std::pow(t, 1.0f / 3.0f);
        case kKneeConvexTwo:
        case kKneeConcaveTwo: return std::pow(t, 1.0f / 5.0f);
        case kKneeConvexThree:
        case kKneeConcaveThree: return std::pow(t, 1.0f / 9.0f);
        default: return t;
        }
    }
    return t;
}

float FadeClampDb(float db) { return std::clamp(db, kSilentDb, 0.0f); }

} // namespace

const float* EnvelopeTable(int32_t type, int32_t knee)
{
    // Filled on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const auto tables = [] {
        std::array<std::array<Envelope, 7>, 3> all{};
        for (int32_t ty = 0; ty < 3; ++ty)
            for (int32_t k = 0; k < 7; ++k)
                for (int i = 0; i < kEnvelopeEntries; ++i)
                    all[size_t(ty)][size_t(k)][size_t(i)] = FadeEnvelopeValue(ty, k, float(i) / kEnvelopeEntries);
        return all;
    }();
    // A type or knee outside the table takes the nearest row instead of reading past it.
    const int32_t ty = std::clamp(type, 0, 2);
    const int32_t k = std::clamp(knee, 0, 6);
    return tables[size_t(ty)][size_t(k)].data();
}

FadeService::FadeService(float startDb, float targetDb, float duration, int32_t afterFade, int32_t type, int32_t knee)
    : mType(type), mKnee(knee), mDuration(duration), mStart(startDb), mTarget(FadeClampDb(targetDb)), mAfterFade(afterFade)
{
}

void FadeService::Pause()
{
    mPaused = true;
    mLastTime = -1.0;   // the paused stretch does not count
}

bool FadeService::OnUpdate(Cue* cue)
{
    // A stopped fade is done at once: the volume stays where it was and the after-fade operation
    // is not carried out.
    if (mStopped)
        return true;
    if (mPaused)
        return false;
    const double now = AudioClockSeconds();
    // The first update, and the first after a pause, only takes the clock, so no time from before
    // it is counted.
    if (mLastTime < 0.0) {
        mLastTime = now;
        return false;
    }
    mElapsed += float(now - mLastTime);
    mLastTime = now;
    const float t = mDuration > 0.0f ? mElapsed / mDuration : 1.0f;
    if (t < 1.0f) {
        const float* table = EnvelopeTable(mType, mKnee);
        // t = 0.5 reads entry 64. The last entry stands for 127 / 128, so the exact target is set
        // only by the final step below.
        const int index = std::min(kEnvelopeEntries - 1, int(std::max(t * kEnvelopeEntries, 0.0f)));
        cue->SetFadeVolumeFromService(FadeClampDb(mStart + (mTarget - mStart) * table[index]));
        return false;
    }
    cue->SetFadeVolumeFromService(mTarget);
    if (mAfterFade == kFadeStop)
        cue->Stop();
    else if (mAfterFade == kFadePause)
        cue->Pause();
    return true;
}

} // namespace Tonvel
