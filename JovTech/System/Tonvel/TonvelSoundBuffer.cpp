/*
 * Plays one sample on an XAudio2 source voice and times the leaf that plays silence.
 * InitFromSignalSource copies the format and describes the sample bytes in an XAUDIO2_BUFFER; Play
 * then makes the voice and either starts it at once or queues the buffer on the timer thread,
 * which later calls StartSound. Update pushes the cue's current volume, pitch and matrix into a
 * playing voice and releases the voice once its queue is empty. Playback control is driven by
 * mState and mStartTime, which the game and timer threads share, so the methods that drive
 * playback hold the audio lock. The voice must go before the signal source, because it reads the
 * source's memory directly.
 */
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"

#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelDsp.h"
#include "JovTech/System/Tonvel/TonvelMixNode.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"
#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Tonvel {

namespace {

// Raised in CreateVoice and lowered in DestroyVoice, so each voice must be made and dropped
// through that pair for the limit to hold.
std::atomic<int> gLiveVoices{0};
std::atomic<int> gLiveBuffers{0};
uint32_t gNextSerial = 0;

// Downmix rows for stereo outputs, columns in 5.1 order.
constexpr float kDownmix[2][6] = {{1.0f, 0.0f, 0.707f, 0.0f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.707f, 0.0f, 0.0f, 0.8f}};
// Gains from a mono source to the first four outputs: equal power (0.707) to left and right,
// nothing to the rest.
constexpr float kMonoTable[4] = {0.707f, 0.707f, 0.0f, 0.0f};

} // namespace

int SoundBuffer::LiveVoiceCount() { return gLiveVoices.load(); }
int SoundBuffer::LiveBufferCount() { return gLiveBuffers.load(); }

SoundBuffer* AllocateSoundBuffer()
{
    // The pool is a count, not a store of objects: each buffer is a fresh allocation, and the
    // place is given back by the destructor of a buffer marked mPooled. A buffer constructed
    // directly is not counted.
    if (gLiveBuffers.load() >= kSoundBufferPoolSize)
        return nullptr;
    auto* buffer = new SoundBuffer;
    buffer->mPooled = true;
    buffer->mSerial = ++gNextSerial;
    ++gLiveBuffers;
    return buffer;
}

SoundBuffer::SoundBuffer()
{
    // These pointers lead into the object itself, which is one reason it cannot be copied.
    mDsp.pMatrixCoefficients = mOutputLevels;
    mDsp.pDelayTimes = mDelayTimes;
    mDsp.SrcChannelCount = 1;
    mDsp.DstChannelCount = 2;
}

SoundBuffer::~SoundBuffer()
{
    // A virtual call from a destructor runs this class's own Recycle, not an override in a derived
    // class.
    Recycle();
    if (mPooled)
        --gLiveBuffers;
}

void SoundBuffer::Recycle()
{
    AudioLock lock;
    // The voice is destroyed before the source is deleted: the submitted buffer points at the
    // source's sample bytes, and the engine may read them until the voice is gone.
    ReleaseResources(false);
    mCue = nullptr;
    mMixNode = nullptr;
    delete mSource;
    mSource = nullptr;
}

Result SoundBuffer::InitFromSignalSource(Cue* cue, SignalSource* source, MixNode* mixNode, bool loop, const void* user)
{
    mCue = cue;
    mUser = user;
    mLoop = loop;
    // Ownership passes here, ahead of the checks, so after a failed return the source still
    // belongs to this buffer and Recycle deletes it.
    mSource = source;
    if (!source)
        return kErrNoSignalSource;
    mDuration = source->GetSignalDuration();
    // A non-zero seek table size marks a placeholder, whose data pointer is null; there is nothing
    // resident to submit.
    if (source->GetSeekTableSize() != 0) {
        ReportError(kErrSubmit, "InitFromSignalSource");
        return kErrSubmit;
    }
    return WireResidentSound(mixNode, source->GetPlatformFormatData(), source->GetSignalData(), source->GetSignalSize(), loop);
}

Result SoundBuffer::WireResidentSound(MixNode* mixNode, const WAVEFORMATEX* format, const BYTE* data, uint32_t size, bool loop)
{
    if (!mixNode) {
        ReportError(kErrNoMixNode, "WireResidentSound");
        return kErrNoMixNode;
    }
    mMixNode = mixNode;
    // Comes after mMixNode and mCue are set, since Reset3D takes the output voice from the one and
    // the distances from the other.
    Reset3D();
    std::memset(mFormat, 0, sizeof mFormat);
    if (format)
        // An ADPCM format carries its coefficients after the 18 bytes, but only as many bytes as it says it
        // has: a damaged entry with a short extra block is copied no further than it reaches.
        std::memcpy(mFormat, format,
                    format->wFormatTag == WAVE_FORMAT_ADPCM ? std::min<size_t>(50, 18 + size_t(format->cbSize)) : 18);
    mBuffer = XAUDIO2_BUFFER{};
    // The bytes are borrowed, not copied, whereas the format above is copied into the buffer.
    mBuffer.pAudioData = data;
    mBuffer.AudioBytes = size;
    // No loop region is set, so an infinite count repeats the whole sample.
    mBuffer.LoopCount = loop ? XAUDIO2_LOOP_INFINITE : 0;
    mBuffer.Flags = XAUDIO2_END_OF_STREAM;
    return kOk;
}

void SoundBuffer::Reset3D()
{
    mEmitter = X3DAUDIO_EMITTER{};
    // Both cone angles are 0, so a listener off the axis gets the outer values, which are 1: the
    // emitter has no direction of its own.
    mCone = X3DAUDIO_CONE{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    mEmitter.pCone = &mCone;
    mEmitter.OrientFront = {0.0f, 0.0f, 1.0f};
    mEmitter.OrientTop = {0.0f, 1.0f, 0.0f};
    mEmitter.ChannelCount = 1;
    mCurve.pPoints = mCurvePoints;
    mCurve.PointCount = kCurvePoints;
    mEmitter.pVolumeCurve = &mCurve;
    mEmitter.pLFECurve = &mCurve;
    mEmitter.DopplerScaler = 1.0f;
    const float minimum = mCue ? mCue->GetMinDistance() : Cue::kDefaultMinDistance;
    const float maximum = mCue ? mCue->GetMaxDistance() : Cue::kDefaultMaxDistance;
    Set3DAttenuationCurve(minimum, maximum);
    ReleaseResources(false);
    // Must follow ReleaseResources, which clears mOutputVoice.
    mOutputVoice = mMixNode ? mMixNode->GetVoice() : nullptr;
}

Result SoundBuffer::Set3DAttenuationCurve(float minDistance, float maxDistance)
{
    // The emitter's curve already points at mCurvePoints, so refilling the array is enough; the
    // next ApplyVoiceParameters uses it.
    BuildAttenuationCurve(minDistance, maxDistance, mCurvePoints);
    mEmitter.CurveDistanceScaler = maxDistance;
    return kOk;
}

Result SoundBuffer::Set3DPosition(const float position[3])
{
    // Z changes sign between the game's axes and X3DAudio's: (1, 2, 3) becomes (1, 2, -3).
    // Velocity must be flipped the same way, or the Doppler shift would follow the wrong
    // direction.
    mEmitter.Position = {position[0], position[1], -position[2]};
    return kOk;
}

Result SoundBuffer::Set3DVelocity(const float velocity[3])
{
    mEmitter.Velocity = {velocity[0], velocity[1], -velocity[2]};
    return kOk;
}

Result SoundBuffer::Set3DPositionAndVelocity(const float position[3], const float velocity[3])
{
    Set3DPosition(position);
    return Set3DVelocity(velocity);
}

void SoundBuffer::SetOutputLevels(const float levelsDb[6])
{
    for (int i = 0; i < 6; ++i)
        mOutputLevels[i] = PanLevelAmplitude(levelsDb[i]);
    // From here on ApplyVoiceParameters uses these levels and skips the 3-D branch, even for a 3-D
    // cue.
    mOutputLevelsSet = true;
}

void SoundBuffer::SetStartDelays(uint32_t minimumMs, uint32_t maximumMs)
{
    // Read at the next start. A maximum of 0 means no delay, whatever the minimum is.
    mMinDelay = minimumMs;
    mMaxDelay = maximumMs;
}

// Uses the delay drawn by the latest start: 250 ms before a 1.5 s sample gives 1.75.
float SoundBuffer::GetDuration() { return float(mChosenDelay) / 1000.0f + mDuration; }

bool SoundBuffer::IsPlaying()
{
    AudioLock lock;
    return mState == kBufferPlaying || mState == kBufferWaiting;
}

bool SoundBuffer::AtEnd()
{
    AudioLock lock;
    // A paused buffer is neither playing nor at its end.
    return mState == kBufferIdle || mState == kBufferFinished;
}

Result SoundBuffer::Play(float)
{
    // Resume and StartSound take this lock again on the same thread, so it has to be re-entrant.
    // Holding it throughout also keeps the timer thread's StartSound out until the outcome here is
    // settled.
    AudioLock lock;
    if (mState == kBufferPaused)
        return Resume();
    if (mState == kBufferPlaying || mState == kBufferWaiting)
        return kOk;
    if (!mVoice && !CreateVoice(nullptr)) {
        mState = kBufferFinished;
        return kOk;
    }
    const bool chained = AttachEffectChain();

    const Result result = ScheduleStart();
    // A refused effect chain is undone only now, after the start was scheduled; DestroyVoice also
    // takes a waiting buffer off the timer's list. The result can still be kOk in that case, with
    // the state telling that nothing plays.
    if (result != kOk || !chained) {
        DestroyVoice();
        mState = kBufferFinished;
        return result;
    }
    return kOk;
}

Result SoundBuffer::ScheduleStart()
{
    Result result = kOk;
    if (mMaxDelay != 0) {
        mChosenDelay = mMinDelay;
        // The maximum is exclusive: 200 and 500 give 200 + r % 300, so 200 to 499. A maximum not
        // above the minimum gives exactly the minimum, and the test also avoids a modulo by zero.
        if (mMaxDelay > mMinDelay)
            mChosenDelay += RandomBits() % (mMaxDelay - mMinDelay);
        // The due tick and state are set before Add, because the timer thread works from the due
        // tick.
        mStartTime = Ticks() + mChosenDelay;
        mState = kBufferWaiting;
        // A start the timer thread refuses would never come: the buffer
        // does not wait for it, and the failure is reported.
        if (!GetTimerThread().Add(this)) {
            // Cleared so that DestroyVoice does not try to remove a buffer the timer did not take.
            // Play then turns the error into the finished state.
            mStartTime = kNoStartTime;
            result = kErrVoiceStart;
            ReportError(result, "Play");
        }
    } else {
        mChosenDelay = 0;
        result = StartSound();
    }
    return result;
}

bool SoundBuffer::AttachEffectChain()
{
    // A low-pass and a compressor on every voice; the voice keeps them.
    XAUDIO2_VOICE_DETAILS details{};
    mVoice->GetVoiceDetails(&details);
    IXAPO* lowPass = new (std::nothrow) DspLowPassXA2;
    IXAPO* compressor = new (std::nothrow) CompressorXA2;
    bool chained = false;
    if (lowPass && compressor) {
        // The order matters: ApplyVoiceParameters addresses the low-pass as effect 0. Neither
        // effect changes the channel count.
        XAUDIO2_EFFECT_DESCRIPTOR chain[2] = {{lowPass, TRUE, details.InputChannels}, {compressor, TRUE, details.InputChannels}};
        const XAUDIO2_EFFECT_CHAIN effects = {2, chain};
        chained = SUCCEEDED(mVoice->SetEffectChain(&effects));
    }
    // Drops the reference held from creation. A voice that accepted the chain holds its own;
    // otherwise this frees the effect, also when only one of the two could be allocated.
    if (lowPass)
        lowPass->Release();
    if (compressor)
        compressor->Release();

    return chained;
}

bool SoundBuffer::CreateVoice(IXAudio2VoiceCallback* callback)
{
    Driver* driver = GetDriver();
    IXAudio2* engine = driver ? driver->GetEngine() : nullptr;
    if (gLiveVoices.load() >= kMaxSourceVoices || !engine)
        return false;
    // ReleaseResources forgot the output voice, so a buffer played again fetches it from the mix
    // node here.
    if (!mOutputVoice && mMixNode)
        mOutputVoice = mMixNode->GetVoice();
    XAUDIO2_SEND_DESCRIPTOR send = {0, mOutputVoice};
    // An empty send list means the voice outputs nowhere; passing a null list instead would route
    // it to the mastering voice.
    const XAUDIO2_VOICE_SENDS sends = {mOutputVoice ? 1u : 0u, mOutputVoice ? &send : nullptr};
    IXAudio2SourceVoice* voice = nullptr;
    if (FAILED(engine->CreateSourceVoice(&voice, reinterpret_cast<const WAVEFORMATEX*>(mFormat), XAUDIO2_VOICE_USEFILTER,
                                         kSoundBufferMaxFrequencyRatio, callback, &sends, nullptr)) ||
        !voice)
        return false;
    mVoice = voice;
    ++gLiveVoices;
    return true;
}

Result SoundBuffer::StartSound()
{
    AudioLock lock;
    // The buffer no longer waits, so a later DestroyVoice must not look for it in the timer's
    // list.
    mStartTime = kNoStartTime;
    if (!mVoice)
        return kOk;
    const HRESULT submitted = mVoice->SubmitSourceBuffer(&mBuffer);
    if (submitted == E_OUTOFMEMORY) {
        ReportError(kErrSubmitOutOfMemory, "StartSound");
        return kErrSubmitOutOfMemory;
    }
    if (FAILED(submitted)) {
        ReportError(kErrSubmit, "StartSound");
        return kErrSubmit;
    }
    // An undelayed first start arrives here idle, a state in which ApplyVoiceParameters does
    // nothing. Moving on first lets volume, filter and matrix reach the voice before it starts.
    mState = kBufferStarting;
    ApplyVoiceParameters();
    if (FAILED(mVoice->Start(0, CurrentOperationSet()))) {
        mState = kBufferFinished;
        ReportError(kErrVoiceStart, "StartSound");
        return kErrVoiceStart;
    }
    mState = kBufferPlaying;
    return kOk;
}

void SoundBuffer::Pause()
{
    AudioLock lock;
    if (!mVoice) {
        mState = kBufferIdle;
        return;
    }
    if (mState == kBufferWaiting) {
        // Out of the timer's list before the due tick becomes the rest of the
        // delay, which the timer would otherwise read as long past.
        GetTimerThread().Remove(this);
        const uint32_t now = Ticks();
        // While paused, mStartTime holds a length and not a tick: due at 10500 and paused at 10200
        // leaves 300, which Resume adds to the tick of that moment. An overdue start leaves 0.
        mStartTime = mStartTime > now ? mStartTime - now : 0;   // the rest of the delay
    } else if (mState == kBufferPlaying && FAILED(mVoice->Stop(0, CurrentOperationSet()))) {
        ReportError(kErrVoiceStop, "Pause");
        mState = kBufferFinished;
    }
    if (mState != kBufferFinished)
        mState = kBufferPaused;
}

Result SoundBuffer::Resume()
{
    AudioLock lock;
    if (!mVoice) {
        mState = kBufferIdle;
        return kOk;
    }
    if (mStartTime != kNoStartTime) {
        // Paused while it waited (the whole delay may be left): it waits for the rest.
        mStartTime = Ticks() + mStartTime;
        mState = kBufferWaiting;
        if (!GetTimerThread().Add(this)) {
            mStartTime = kNoStartTime;
            mState = kBufferFinished;
            ReportError(kErrVoiceStart, "Resume");
            return kErrVoiceStart;
        }
        return kOk;
    }
    mStartTime = kNoStartTime;
    mState = kBufferPlaying;
    // Pause stopped the voice without flushing it, so the queued buffer keeps its position and the
    // sound goes on from there.
    if (FAILED(mVoice->Start(0, CurrentOperationSet()))) {
        mState = kBufferFinished;
        ReportError(kErrVoiceStart, "Resume");
        return kErrVoiceStart;
    }
    return kOk;
}

void SoundBuffer::Stop()
{
    AudioLock lock;
    // Waiting, paused and idle buffers have no running voice to stop. A running one is stopped
    // first because a flush leaves the buffer being played in the queue.
    if (mVoice && mState != kBufferWaiting && mState != kBufferPaused && mState != kBufferIdle &&
        FAILED(mVoice->Stop(0, CurrentOperationSet())))
        ReportError(kErrVoiceStop, "Stop");
    ReleaseResources(true);
}

void SoundBuffer::DestroyVoice()
{
    // Leaves the timer's list before the voice goes, so that no start stays pending for a buffer
    // without one.
    if (mStartTime != kNoStartTime) {
        GetTimerThread().Remove(this);
        mStartTime = kNoStartTime;
    }
    if (mVoice) {
        // Returns once the engine has finished with the voice; after that the sample memory may be
        // freed.
        mVoice->DestroyVoice();
        mVoice = nullptr;
        --gLiveVoices;
    }
}

void SoundBuffer::ReleaseResources(bool flush)
{
    if (mVoice && flush && FAILED(mVoice->FlushSourceBuffers()))
        ReportError(kErrVoiceStop, "ReleaseResources");
    DestroyVoice();
    mOutputVoice = nullptr;
    mState = kBufferIdle;
}

Result SoundBuffer::Update()
{
    AudioLock lock;
    if (mState != kBufferPlaying || !mVoice)
        return kOk;
    XAUDIO2_VOICE_STATE state{};
    mVoice->GetState(&state);
    // A looped buffer stays queued, so only a sample that has played out falls to 0 and lets the
    // buffer go idle.
    if (state.BuffersQueued > 0)
        ApplyVoiceParameters();
    else
        ReleaseResources(false);   // the sample has ended
    return kOk;
}

void SoundBuffer::ApplyVoiceParameters()
{
    if (!mVoice || mState == kBufferIdle)
        return;
    const uint32_t set = CurrentOperationSet();
    // The cue's gain, low-pass and spatial factors stay 1 in this library.
    constexpr float kGainFactor = 1.0f, kLowPassFactor = 1.0f, kSpatialFactor = 1.0f;
    float volume = VoiceVolume(mCue ? mCue->GetTotalVolume() : 0.0f, mGainOffset) * kGainFactor * kSpatialFactor;

    // Maps the squared factor to 0.1 to 1.0. With the factors at 1 it gives 1.0, the highest
    // filter frequency XAudio2 accepts, which is fully open.
    mLowPass = (kLowPassFactor * kSpatialFactor) * (kLowPassFactor * kSpatialFactor) * 0.9f + 0.1f;
    const XAUDIO2_FILTER_PARAMETERS filter = {LowPassFilter, mLowPass, 1.0f};
    mVoice->SetFilterParameters(&filter, set);
    mVoice->SetEffectParameters(0, &mLowPass, sizeof mLowPass, set);

    // The offset is in cents, 1200 to the octave: 600 gives 0.5.
    const float octaves = float(mPitchOffset) / 1200.0f;
    XAUDIO2_VOICE_DETAILS outputDetails{};
    if (mOutputVoice)
        mOutputVoice->GetVoiceDetails(&outputDetails);
    // Two outputs are assumed when there is no output voice. The clamps to 6 keep s * d within the
    // 36 elements of mMatrix.
    const uint32_t d = std::clamp<uint32_t>(outputDetails.InputChannels ? outputDetails.InputChannels : 2, 1, 6);
    const uint32_t s = std::clamp<uint32_t>(reinterpret_cast<const WAVEFORMATEX*>(mFormat)->nChannels, 1, 6);
    std::fill(mMatrix, mMatrix + 36, 0.0f);

    if (!mOutputLevelsSet && mCue && mCue->Is3D()) {
        QEL::SetX3DAudioTargetVoice(mVoice);
        const X3DAUDIO_LISTENER& listener = GetListener();
        const float dx = mEmitter.Position.x - listener.Position.x, dy = mEmitter.Position.y - listener.Position.y,
                    dz = mEmitter.Position.z - listener.Position.z;
        volume *= EvaluateAttenuationCurve(mCurvePoints, std::sqrt(dx * dx + dy * dy + dz * dz));
        mEmitter.ChannelCount = s;
        mDsp.SrcChannelCount = s;
        mDsp.DstChannelCount = d;
        // X3DAudio writes s * d coefficients, while mOutputLevels has room for six, so a local
        // array stands in for the call. The pointer is put back right after, as the array dies
        // with this block.
        float coefficients[36] = {};
        mDsp.pMatrixCoefficients = coefficients;
        X3DAudioCalculate(GetX3DAudioInstance(), &listener, &mEmitter,
                          X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_LPF_DIRECT | X3DAUDIO_CALCULATE_LPF_REVERB |
                              X3DAUDIO_CALCULATE_REVERB | X3DAUDIO_CALCULATE_DOPPLER,
                          &mDsp);
        mDsp.pMatrixCoefficients = mOutputLevels;
        if (s >= 2 && d >= 2) {
            mConeBlend = 1.0f - kSpatialFactor;
            PanMultichannelSource(listener, mEmitter, mConeBlend, s, d, volume, mMatrix);
        } else {
            for (uint32_t i = 0; i < d; ++i)
                mMatrix[i] = std::clamp(volume * coefficients[i], 0.0f, 1.0f);
            // Index 3 is the low-frequency channel in 5.1 order; a positioned source sends nothing
            // to it.
            if (d > 3)
                mMatrix[3] = 0.0f;
        }
        mVoice->SetFrequencyRatio(VoiceFrequencyRatio(mDsp.DopplerFactor, octaves), set);
    } else {
        mVoice->SetFrequencyRatio(VoiceFrequencyRatio(1.0f, octaves), set);
        if (mOutputLevelsSet && s == 1 && d == 2) {
            // Folds the six levels into two outputs. With right and centre at 0.5 and the others
            // 0, row 1 sums to 0.5 + 0.5 * 0.707 = 0.8535; a sum above 1 is capped before the
            // volume is applied.
            for (int k = 0; k < 2; ++k) {
                float sum = 0.0f;
                for (int j = 0; j < 6; ++j)
                    sum += mOutputLevels[j] * kDownmix[k][j];
                mMatrix[k] = std::min(1.0f, sum) * volume;
            }
        } else if (mOutputLevelsSet && s == 1) {
            mMatrix[0] = volume;
        } else if (mOutputLevelsSet && d == 2) {
            for (int k = 0; k < 2; ++k)
                for (uint32_t j = 0; j < s; ++j)
                    mMatrix[k * s + j] = mOutputLevels[j] * kDownmix[k][j];
        } else if (mOutputLevelsSet) {
            for (uint32_t i = 0; i < s; ++i)
                mMatrix[i] = std::min(1.0f, mOutputLevels[i] * kDownmix[0][i] * 0.707f + mOutputLevels[i] * kDownmix[1][i] * 0.707f);
        } else {
            for (uint32_t i = 0; i < s * d; ++i) {
                // XAudio2 orders the matrix as output * s + input, so i / s is the output and i %
                // s the input. For six channels into two, i = 8 is output 1, input 2: centre into
                // right at 0.707. Other layouts pass each channel straight to the output of the
                // same index.
                const float table = s == 1 ? (i < 4 ? kMonoTable[i] : 0.0f)
                                  : d == 2 ? kDownmix[i / s][i % s]
                                           : (i / s == i % s ? 1.0f : 0.0f);
                mMatrix[i] = volume * table;
            }
        }
    }
    // The voice takes the first element as its send's gain and places
    // itself in 3-D on its own.
    mMatrix[0] = volume;
    if (mOutputVoice)
        mVoice->SetOutputMatrix(mOutputVoice, s, d, mMatrix, set);
}

float SoundBuffer::GetAmplitude(float time)
{
    AudioLock lock;
    if (!mSource || mDuration <= 0.0f)
        return 0.0f;
    if (time > mDuration) {
        if (!mLoop)
            return 0.0f;
        // A loop wraps the time: 5.5 s into a 2 s sample reads at 1.5 s. The duration was checked
        // above 0 earlier.
        time = std::fmod(time, mDuration);
    }
    const WAVEFORMATEX* format = mSource->GetPlatformFormatData();
    const BYTE* data = mSource->GetSignalData();
    // Only 8 and 16 bit samples can be read directly; ADPCM data, with 4 bits a sample, gives 0.
    if (!format || !data || format->nChannels == 0 || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
        return 0.0f;
    const uint32_t channels = format->nChannels, bytes = format->wBitsPerSample / 8, frameBytes = channels * bytes;
    const uint64_t size = mSource->GetSignalSize();
    // Half a second at 48000 Hz is frame 24000, which for 16-bit stereo lies at byte 96000.
    const uint64_t first = uint64_t(double(format->nSamplesPerSec) * time);
    float loudest = 0.0f;
    for (uint32_t c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (uint64_t f = first; f < first + 10; ++f) {
            const uint64_t at = f * frameBytes + uint64_t(c) * bytes;
            if (at + bytes > size)
                continue;   // past the data: 0
            if (bytes == 1)
                sum += std::fabs(float(int8_t(data[at]))) * 2.0f / 256.0f;
            else
                sum += std::fabs(float(int16_t(uint16_t(data[at] | data[at + 1] << 8)))) * 2.0f / 65536.0f;
        }
        // Always divided by 10, so frames past the end count as silence and the value sinks near
        // the end of the data.
        loudest = std::max(loudest, sum / 10.0f);
    }
    return loudest;
}

Result SilenceSource::Play(float startOffset)
{
    // A paused silence goes on instead of starting over, and the offset is then ignored.
    if (mPaused)
        return Resume();
    mStartTick = int64_t(Ticks());
    // 3 s with an offset of 1 leaves 2; an offset past the end leaves 0.
    mRemaining = std::max(0.0f, mDuration - startOffset);
    mPaused = false;
    return kOk;
}

void SilenceSource::Stop()
{
    mStartTick = -1;
    mPaused = false;
    mRemaining = mDuration;
}

void SilenceSource::Pause()
{
    mStartTick = -1;
    mPaused = true;
}

Result SilenceSource::Resume()
{
    // With nothing left to wait for, it stays paused.
    if (mRemaining > 0.0f) {
        mPaused = false;
        mStartTick = int64_t(Ticks());
    }
    return kOk;
}

bool SilenceSource::AtEnd()
{
    if (mStartTick < 0)
        return false;
    // The 32-bit subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms. The start is kept in 64 bits so that -1 cannot be mistaken for a tick.
    return float(uint32_t(Ticks() - uint32_t(mStartTick))) / 1000.0f > mRemaining;
}

} // namespace Tonvel
