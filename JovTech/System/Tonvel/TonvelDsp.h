// The audio library's own effect processors in XAPO form, for voices'
// effect chains: a one-pole low-pass and a level meter (the compressor) for
// source voices, and the ducking calculation, the ducking application and a
// reverb for the submix voices of the mix routing tree. Samples are
// interleaved 32-bit floats of at most six channels; nothing is allocated
// while processing.
#pragma once

#include "platform/audio/XAPO.h"

#include <atomic>
#include <cstdint>

namespace Tonvel {

class DspBasicXA2 : public IXAPO {
public:
    DspBasicXA2();
    virtual ~DspBasicXA2() = default;
    DspBasicXA2(const DspBasicXA2&) = delete;
    DspBasicXA2& operator=(const DspBasicXA2&) = delete;

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;   // IXAPO and IUnknown
    ULONG AddRef() override;
    ULONG Release() override;                                            // deletes at 0
    HRESULT GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES** properties) override;   // a CoTaskMemAlloc copy
    HRESULT IsInputFormatSupported(const WAVEFORMATEX* outputFormat, const WAVEFORMATEX* requested,
                                   WAVEFORMATEX** supported) override;
    HRESULT IsOutputFormatSupported(const WAVEFORMATEX* inputFormat, const WAVEFORMATEX* requested,
                                    WAVEFORMATEX** supported) override;
    HRESULT Initialize(const void*, UINT32) override { return S_OK; }
    void Reset() override {}
    HRESULT LockForProcess(UINT32 inputCount, const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                           const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* outputs) override;
    void UnlockForProcess() override { mLocked = false; }
    UINT32 CalcInputFrames(UINT32 frames) override { return frames; }
    UINT32 CalcOutputFrames(UINT32 frames) override { return frames; }

    bool IsLocked() const { return mLocked; }
    uint16_t GetInputChannels() const { return mInputChannels; }
    uint16_t GetOutputChannels() const { return mOutputChannels; }

protected:
    static constexpr uint32_t kAnyChannels = 43;   // one, two, four and six channels
    static constexpr uint32_t kSixChannels = 32;
    static constexpr uint32_t kFloatSamples = 8;   // 4-byte samples

    HRESULT CheckFormat(const WAVEFORMATEX* requested, WAVEFORMATEX** supported, uint32_t channelMask,
                        uint32_t sampleSizeMask) const;
    // Runs the step when the input is valid, then passes its frame count and flag on.
    template <class Step>
    void ProcessValid(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                      XAPO_PROCESS_BUFFER_PARAMETERS* outputs, Step step);

    bool mLocked = false;
    float mSampleRate = 0.0f;
    uint16_t mBytesPerSample = 0;
    uint16_t mInputChannels = 0;
    uint16_t mOutputChannels = 0;
    uint32_t mInputChannelMask = 1;
    uint32_t mInputSampleSizeMask = kFloatSamples;
    uint32_t mOutputChannelMask = 1;
    uint32_t mOutputSampleSizeMask = kFloatSamples;
    XAPO_REGISTRATION_PROPERTIES mProperties;
    std::atomic<int32_t> mReferences{1};
};

// A processor with a parameter block of its own, reached through
// IXAPOParameters: a block of another size is ignored.
class DspXA2 : public DspBasicXA2, public IXAPOParameters {
public:
    HRESULT QueryInterface(REFIID interfaceId, void** object) override;   // also IXAPOParameters
    ULONG AddRef() override { return DspBasicXA2::AddRef(); }
    ULONG Release() override { return DspBasicXA2::Release(); }
    void SetParameters(const void* parameters, UINT32 byteSize) override;
    void GetParameters(void* parameters, UINT32 byteSize) override;

    const float* GetBlock() const { return mBlock; }
    UINT32 GetBlockSize() const { return mBlockSize; }

protected:
    explicit DspXA2(UINT32 blockSize, const float* defaults = nullptr) : mBlockSize(blockSize)
    {
        for (UINT32 i = 0; defaults && i < blockSize / sizeof(float); ++i)
            mBlock[i] = defaults[i];
    }
    UINT32 mBlockSize;
    float mBlock[8] = {};
};

class DspLowPassXA2 final : public DspXA2 {
public:
    DspLowPassXA2();
    void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                 XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) override;

private:
    float mLast[6] = {};
};

// A meter: word 7 of its block is the last pass's level in dB.
class CompressorXA2 final : public DspXA2 {
public:
    CompressorXA2();
    void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                 XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) override;
};

// The block both ducking processors share the layout of.
enum DuckingWord : int {
    kDuckThreshold = 0,   // dB
    kDuckVolumeScale = 1,
    kDuckAttack = 2,      // seconds
    kDuckRelease = 3,
    kDuckHold = 4,
    kDuckBoost = 5,       // dB
    kDuckAmount = 6,      // dB
    kDuckInputLevel = 7,  // dB
};

class DuckingCalcXA2 final : public DspXA2 {
public:
    DuckingCalcXA2();
    void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                 XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) override;
    float GetHoldRemaining() const { return mHoldRemaining; }

private:
    float mHoldRemaining = 0.0f;
};

class DuckingApplyXA2 final : public DspXA2 {
public:
    DuckingApplyXA2();
    void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                 XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) override;
};

// A mesh of nine four-port junctions on a wrapping 3 x 3 grid joined by
// delay lines; six channels out.
class ReverbXA2 final : public DspXA2 {
public:
    ReverbXA2();
    void Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                 XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL isEnabled) override;

    static constexpr int kJunctions = 9;
    static constexpr int kLines = 36;
    static constexpr int kLineSamples = 2048;
    static constexpr int kBlockFrames = 64;   // frames run between reading and writing the lines

private:
    void RunBlock(const float* in, float* out, UINT32 frames);

    struct Line {
        float samples[kLineSamples];
        int32_t length;
        int32_t position;
    };
    Line mLines[kLines];
    int16_t mIncoming[kJunctions][4];   // the line that arrives at each port
    float mFilter[kJunctions][4] = {};
    // A block's samples, line by line: what arrives at each junction's
    // ports and leaves them (junction by junction, port by port), each
    // junction's half sum, and the input the centre junction takes.
    static constexpr int kCentre = 4;
    float mArriving[kLines][kBlockFrames];
    float mLeaving[kLines][kBlockFrames];
    float mSums[kJunctions][kBlockFrames];
    float mCentreInput[kBlockFrames];
};

} // namespace Tonvel
