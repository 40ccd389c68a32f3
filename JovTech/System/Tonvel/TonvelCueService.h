// Services a cue carries beside its tree: at most one, a fade that moves the
// cue's fade volume along an envelope and may stop or pause it at the end.
#pragma once

#include <cstdint>

namespace Tonvel {

class Cue;

// "TonvelAfterFadeOperation", "TonvelEnvelopeType", "TonvelEnvelopeKnee".
enum AfterFadeOperation : int32_t { kFadeKeepPlaying = 1, kFadeStop = 2, kFadePause = 3 };
enum EnvelopeType : int32_t { kEnvelopeNone = 0, kEnvelopeLinear = 1, kEnvelopeExponential = 2 };
enum EnvelopeKnee : int32_t {
    kKneeConvexThree = 0,
    kKneeConvexTwo = 1,
    kKneeConvexOne = 2,
    kKneeNone = 3,
    kKneeConcaveOne = 4,
    kKneeConcaveTwo = 5,
    kKneeConcaveThree = 6,
};

constexpr float kSilentDb = -50.0f;    // the level that counts as silent
constexpr int kEnvelopeEntries = 128;

// The envelope of a type and knee: entry i for t = i / 128, rising from 0 to 1.
const float* EnvelopeTable(int32_t type, int32_t knee);

class CueService {
public:
    virtual ~CueService() = default;
    virtual void Play() {}
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual bool OnUpdate(Cue* cue) = 0;   // true when the service is done
    virtual int32_t GetType() const = 0;
};

class FadeService : public CueService {
public:
    FadeService(float startDb, float targetDb, float duration, int32_t afterFade, int32_t type, int32_t knee);
    void Stop() override { mStopped = true; }
    void Pause() override;
    void Resume() override { mPaused = false; }
    bool OnUpdate(Cue* cue) override;
    int32_t GetType() const override { return 0; }
    int32_t GetAfterFadeOperation() const { return mAfterFade; }

private:
    int32_t mType;
    int32_t mKnee;
    float mDuration;
    float mElapsed = 0.0f;
    float mStart;
    float mTarget;
    int32_t mAfterFade;
    bool mStopped = false;
    bool mPaused = false;
    double mLastTime = -1.0;               // audio clock at the last update; negative: not taken yet
};

} // namespace Tonvel
