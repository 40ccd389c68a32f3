// A leaf of the playable tree that plays one sample on a source voice: the
// whole sample submitted as one buffer, looped when asked, started after an
// optional random delay by the timer thread, and every frame given the cue's
// volume, pitch, low-pass and 3-D placement. Buffers come from a pool of
// 500; at most 100 source voices live at once. The silence source is the
// leaf that plays nothing for a time.
#pragma once

#include "JovTech/System/Tonvel/TonvelPlayable.h"
#include "JovTech/System/Tonvel/TonvelVoiceParameters.h"

#include "platform/audio/X3DAudio.h"
#include "platform/audio/XAudio2.h"

#include <cstdint>

namespace Tonvel {

class Cue;
class MixNode;
class SignalSource;

enum SoundBufferState : int32_t {
    kBufferWaiting = 2,    // for its delayed start
    kBufferStarting = 5,
    kBufferPlaying = 6,
    kBufferPaused = 7,
    kBufferIdle = 9,       // no voice
    kBufferFinished = 10,  // or failed
};

constexpr int kSoundBufferPoolSize = 500;
constexpr int kMaxSourceVoices = 100;
constexpr uint32_t kNoStartTime = 0xFFFFFFFFu;
constexpr float kSoundBufferMaxFrequencyRatio = 2.0f;

class SoundBuffer : public IPlayable {
public:
    SoundBuffer();
    ~SoundBuffer() override;   // recycles: the voice and the source go, the pool gets its place back
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    Result Preroll() override { return kOk; }
    Result Play(float startOffset) override;   // 0 even when the voice limit or the engine refuses (state 10)
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override;                 // playing or waiting for its start
    bool AtEnd() override;                     // idle or finished
    bool IsNearEnd() override { return AtEnd(); }
    Result Update() override;                  // the voice's parameters, or its release once the sample ended
    float GetDuration() override;              // the chosen delay plus the sample
    bool IsLoop() override { return mLoop; }
    float GetAmplitude(float time) override;   // the loudest channel's mean magnitude over 10 frames from there
    Result Set3DAttenuationCurve(float minDistance, float maxDistance) override;

    virtual void Recycle();
    // Keeps the cue, source (owned from here), loop flag and user value and
    // wires the sample: 76 for a stream placeholder, 66 without a mix node.
    virtual Result InitFromSignalSource(Cue* cue, SignalSource* source, MixNode* mixNode, bool loop, const void* user);
    virtual Result Resume();
    virtual Result StartSound();               // the timer thread's: submits, applies the parameters, starts
    virtual Result Set3DPosition(const float position[3]);   // (x, y, -z)
    virtual Result Set3DVelocity(const float velocity[3]);
    Result Set3DPositionAndVelocity(const float position[3], const float velocity[3]);

    // The pan node's six levels in dB (at or below -50 dB: 0).
    void SetOutputLevels(const float levelsDb[6]);
    void SetStartDelays(uint32_t minimumMs, uint32_t maximumMs);
    void AddGainOffset(float db) { mGainOffset += db; }
    void AddPitchOffset(int32_t cents) { mPitchOffset += cents; }
    void ApplyVoiceParameters();               // the cue's state into the voice

    uint32_t GetDueTick() const { return mStartTime; }   // when the timer thread starts it
    void SetDueTick(uint32_t tick) { mStartTime = tick; }
    int32_t GetState() const { return mState; }
    IXAudio2SourceVoice* GetVoice() const { return mVoice; }
    uint32_t GetChosenDelay() const { return mChosenDelay; }
    uint32_t GetMinDelay() const { return mMinDelay; }   // milliseconds
    uint32_t GetMaxDelay() const { return mMaxDelay; }
    MixNode* GetMixNode() const { return mMixNode; }
    float GetGainOffset() const { return mGainOffset; }
    int32_t GetPitchOffset() const { return mPitchOffset; }
    const float* GetOutputLevels() const { return mOutputLevels; }
    const float* GetMatrix() const { return mMatrix; }   // the last output matrix sent
    float GetCurveGain(float distance) const { return EvaluateAttenuationCurve(mCurvePoints, distance); }
    const X3DAUDIO_EMITTER& GetEmitter() const { return mEmitter; }
    Cue* GetCue() const { return mCue; }
    SignalSource* GetSource() const { return mSource; }

    static int LiveVoiceCount();               // source voices of every buffer
    static int LiveBufferCount();              // buffers taken from the pool

protected:
    Result WireResidentSound(MixNode* mixNode, const WAVEFORMATEX* format, const BYTE* data, uint32_t size, bool loop);
    void Reset3D();
    void ReleaseResources(bool flush);
    // With a maximum delay: a delay drawn from [minimum, maximum), state 2 and
    // the timer thread's start (73 when it refuses); else StartSound at once.
    Result ScheduleStart();
    bool AttachEffectChain();          // a low-pass and a compressor; false when the voice refuses them
    // A source voice of the buffer's format (filter on, ratio up to 2) with
    // one send to the output voice, counted among the live voices: false
    // at the voice limit, without an engine or when the engine refuses.
    bool CreateVoice(IXAudio2VoiceCallback* callback);
    void DestroyVoice();

    friend SoundBuffer* AllocateSoundBuffer();

    Cue* mCue = nullptr;
    const void* mUser = nullptr;
    SignalSource* mSource = nullptr;
    X3DAUDIO_EMITTER mEmitter{};
    X3DAUDIO_CONE mCone{};
    X3DAUDIO_DSP_SETTINGS mDsp{};
    float mDelayTimes[2] = {};
    XAUDIO2_BUFFER mBuffer{};
    BYTE mFormat[50] = {};
    float mOutputLevels[6] = {};
    float mMatrix[36] = {};
    X3DAUDIO_DISTANCE_CURVE mCurve{};
    X3DAUDIO_DISTANCE_CURVE_POINT mCurvePoints[kCurvePoints] = {};
    IXAudio2SourceVoice* mVoice = nullptr;
    IXAudio2Voice* mOutputVoice = nullptr;
    MixNode* mMixNode = nullptr;
    float mConeBlend = 0.0f;
    float mLowPass = 1.0f;
    uint32_t mMinDelay = 0, mMaxDelay = 0, mChosenDelay = 0;
    uint32_t mStartTime = kNoStartTime;
    int32_t mState = kBufferIdle;
    float mDuration = 0.0f;
    float mGainOffset = 0.0f;
    int32_t mPitchOffset = 0;
    uint32_t mSerial = 0;
    bool mPooled = false;
    bool mOutputLevelsSet = false;
    bool mLoop = false;
};

// A buffer from the pool, reset (state 9); null when all 500 are taken.
// Destroying it gives its place back.
SoundBuffer* AllocateSoundBuffer();

class SilenceSource : public IPlayable {
public:
    explicit SilenceSource(float seconds) : mDuration(seconds), mRemaining(seconds) {}
    Result Preroll() override { return kOk; }
    Result Play(float startOffset) override;
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override { return !mPaused && !AtEnd(); }
    bool AtEnd() override;                      // false unless running
    bool IsNearEnd() override { return mRemaining < 0.5f; }
    Result Update() override { return kOk; }
    float GetDuration() override { return mDuration; }
    bool IsLoop() override { return false; }
    float GetAmplitude(float) override { return 0.0f; }
    Result Set3DAttenuationCurve(float, float) override { return kOk; }
    virtual Result Resume();

private:
    float mDuration;
    float mRemaining;
    int64_t mStartTick = -1;   // milliseconds; -1 when not running
    bool mPaused = false;
};

} // namespace Tonvel
