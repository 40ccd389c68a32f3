// Playables for the audio library's tests: a leaf that plays for a number of
// frames (0: until stopped) and records what was asked of it, and a sound
// buffer leaf that records when it was started.
#pragma once

#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include <atomic>
#include <string>
#include <vector>

// Plays for a set count of Update calls and writes its lifecycle calls to a log that several
// playables can share, so a test can compare their order by id. Play loads the frame count, Update
// runs it down and sets the end flag, and Pause keeps what is left for the next Play. The log
// belongs to the test and must outlive the playable, whose destructor still writes to it; a null
// log turns the notes off.
class FakePlayable : public Tonvel::SoundBuffer {
public:
    FakePlayable(int id, std::vector<std::string>* log, int frames = 1, float duration = 1.0f)
        : mId(id), mLog(log), mFrames(frames), mDuration(duration) {}
    ~FakePlayable() override { Note("destroy"); }

    Tonvel::Result Preroll() override
    {
        Note("preroll");
        return Tonvel::kOk;
    }
    Tonvel::Result Play(float) override
    {
        Note("play");
        ++plays;
        // A refused Play is still counted and logged, but leaves the playing state and the frames
        // left as they were.
        if (failPlay)
            return failPlay;
        mPlaying = true;
        mAtEnd = false;
        // A Play after Pause goes on with the frames left; one after Stop begins again with the
        // full count.
        if (!mPaused)
            mLeft = mFrames;
        mPaused = false;
        return Tonvel::kOk;
    }
    void Stop() override
    {
        mPlaying = false;
        mPaused = false;
        Note("stop");
    }
    void Pause() override
    {
        mPlaying = false;
        mPaused = true;
        Note("pause");
    }
    bool IsPlaying() override { return mPlaying; }
    bool AtEnd() override { return mAtEnd; }
    bool IsNearEnd() override { return mLeft <= 1; }
    Tonvel::Result Update() override
    {
        // With mFrames 2, Play sets mLeft to 2, the first Update makes it 1 and the second 0,
        // which ends it. With mFrames 0 the countdown is skipped.
        if (mPlaying && mFrames > 0 && --mLeft <= 0) {
            mPlaying = false;
            mAtEnd = true;
        }
        return Tonvel::kOk;
    }
    float GetDuration() override { return mDuration; }
    bool IsLoop() override { return false; }
    float GetAmplitude(float) override { return 1.0f; }
    Tonvel::Result Set3DAttenuationCurve(float minDistance, float maxDistance) override
    {
        curve[0] = minDistance;
        curve[1] = maxDistance;
        return Tonvel::kOk;
    }
    Tonvel::Result StartSound() override
    {
        ++starts;
        Note("start");
        return Tonvel::kOk;
    }
    Tonvel::Result Set3DPosition(const float p[3]) override
    {
        position[0] = p[0], position[1] = p[1], position[2] = p[2];
        return Tonvel::kOk;
    }
    Tonvel::Result Set3DVelocity(const float v[3]) override
    {
        velocity[0] = v[0], velocity[1] = v[1], velocity[2] = v[2];
        return Tonvel::kOk;
    }

    int plays = 0;
    std::atomic<int> starts{0};
    Tonvel::Result failPlay = Tonvel::kOk;
    float curve[2] = {0, 0};
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};

private:
    void Note(const char* what)
    {
        if (mLog)
            mLog->push_back(std::to_string(mId) + " " + what);
    }

    int mId;
    std::vector<std::string>* mLog;
    int mFrames;
    float mDuration;
    int mLeft = 0;
    bool mPlaying = false;
    bool mPaused = false;
    bool mAtEnd = false;
};
