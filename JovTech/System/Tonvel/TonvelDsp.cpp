#include "JovTech/System/Tonvel/TonvelDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace Tonvel {

namespace {

constexpr float kDspDbToLn = 0.115129255f;   // 10^(x / 20) as exp(x * kDspDbToLn)
constexpr float kDspLnToDb = 8.685889f;      // 20 log10(x) as ln(x) * kDspLnToDb
constexpr UINT32 kDspFlags = 0x3F;        // channels, rate, bits and buffer count match; in place required
constexpr UINT32 kReverbFlags = 0x16;     // rate and bits match; in place supported

bool MaskHas(uint32_t mask, uint32_t count) { return count >= 1 && count <= 32 && (mask & (1u << (count - 1))) != 0; }

// The block both ducking processors start with.
constexpr float kDuckingDefaults[8] = {-6.0f, 2.0f, 0.005f, 0.12f, 0.1f, 0.0f, 0.0f, 0.0f};
constexpr float kMeterDefaults[8] = {-25.0f, 0.75f, 0.1f, 1.0f, 0.1f, 12.0f, 0.0f, 0.0f};

// A processor that leaves its samples alone still fills a separate output.
void PassSamplesOn(const float* in, float* out, UINT32 frames, uint32_t channels)
{
    if (out && out != in)
        std::memmove(out, in, sizeof(float) * frames * channels);
}

} // namespace

DspBasicXA2::DspBasicXA2() : mProperties()
{
    std::wcsncpy(mProperties.FriendlyName, L"TonvelDSP", XAPO_MAX_CHARACTERS - 1);
    std::wcsncpy(mProperties.CopyrightInfo, L"Audio effect processor of the Tonvel audio library",
                 XAPO_MAX_CHARACTERS - 1);
    mProperties.MajorVersion = 1;
    mProperties.MinorVersion = 0;
    mProperties.Flags = kDspFlags;
    mProperties.MinInputBufferCount = mProperties.MaxInputBufferCount = 1;
    mProperties.MinOutputBufferCount = mProperties.MaxOutputBufferCount = 1;
}

HRESULT DspBasicXA2::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IXAPO || interfaceId == IID_IUnknown) {
        *object = static_cast<IXAPO*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DspBasicXA2::AddRef() { return ULONG(++mReferences); }

ULONG DspBasicXA2::Release()
{
    const int32_t left = --mReferences;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT DspBasicXA2::GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES** properties)
{
    if (!properties)
        return E_POINTER;
    auto* copy = static_cast<XAPO_REGISTRATION_PROPERTIES*>(CoTaskMemAlloc(sizeof(XAPO_REGISTRATION_PROPERTIES)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, &mProperties, sizeof mProperties);
    *properties = copy;
    return S_OK;
}

HRESULT DspBasicXA2::CheckFormat(const WAVEFORMATEX* requested, WAVEFORMATEX** supported, uint32_t channelMask,
                                 uint32_t sampleSizeMask) const
{
    if (!requested)
        return E_POINTER;
    const bool channelsFit = MaskHas(channelMask, requested->nChannels);
    const bool bitsFit = MaskHas(sampleSizeMask, requested->wBitsPerSample / 8u);
    if (channelsFit && bitsFit)
        return S_OK;
    if (!supported)
        return XAPO_E_FORMAT_UNSUPPORTED;
    auto* suggestion = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    if (!suggestion)
        return E_OUTOFMEMORY;
    *suggestion = *requested;
    if (!channelsFit)
        for (const uint32_t channels : {6u, 4u, 2u, 1u})
            if (MaskHas(channelMask, channels)) {
                suggestion->nChannels = WORD(channels);
                break;
            }
    if (!bitsFit)
        suggestion->wBitsPerSample = MaskHas(sampleSizeMask, 4) ? 32 : MaskHas(sampleSizeMask, 2) ? 16 : suggestion->wBitsPerSample;
    *supported = suggestion;
    return XAPO_E_FORMAT_UNSUPPORTED;
}

HRESULT DspBasicXA2::IsInputFormatSupported(const WAVEFORMATEX*, const WAVEFORMATEX* requested, WAVEFORMATEX** supported)
{
    return CheckFormat(requested, supported, mInputChannelMask, mInputSampleSizeMask);
}

HRESULT DspBasicXA2::IsOutputFormatSupported(const WAVEFORMATEX*, const WAVEFORMATEX* requested, WAVEFORMATEX** supported)
{
    return CheckFormat(requested, supported, mOutputChannelMask, mOutputSampleSizeMask);
}

HRESULT DspBasicXA2::LockForProcess(UINT32 inputCount, const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* inputs,
                                    UINT32 outputCount, const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS* outputs)
{
    if (inputCount > 0 && inputs && inputs[0].pFormat) {
        mSampleRate = float(inputs[0].pFormat->nSamplesPerSec);
        mBytesPerSample = uint16_t(inputs[0].pFormat->wBitsPerSample / 8);
        mInputChannels = inputs[0].pFormat->nChannels;
    }
    if (outputCount > 0 && outputs && outputs[0].pFormat)
        mOutputChannels = outputs[0].pFormat->nChannels;
    mLocked = true;
    return S_OK;
}

template <class Step>
void DspBasicXA2::ProcessValid(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                               XAPO_PROCESS_BUFFER_PARAMETERS* outputs, Step step)
{
    if (inputCount < 1 || !inputs)
        return;
    XAPO_PROCESS_BUFFER_PARAMETERS* out = outputCount > 0 ? outputs : nullptr;
    if (inputs[0].BufferFlags == XAPO_BUFFER_VALID && inputs[0].pBuffer)
        step(static_cast<const float*>(inputs[0].pBuffer), out && out->pBuffer ? static_cast<float*>(out->pBuffer) : nullptr,
             inputs[0].ValidFrameCount);
    if (out) {
        out->ValidFrameCount = inputs[0].ValidFrameCount;
        out->BufferFlags = inputs[0].BufferFlags;
    }
}

HRESULT DspXA2::QueryInterface(REFIID interfaceId, void** object)
{
    if (object && interfaceId == IID_IXAPOParameters) {
        *object = static_cast<IXAPOParameters*>(this);
        AddRef();
        return S_OK;
    }
    return DspBasicXA2::QueryInterface(interfaceId, object);
}

void DspXA2::SetParameters(const void* parameters, UINT32 byteSize)
{
    if (parameters && byteSize == mBlockSize)
        std::memcpy(mBlock, parameters, byteSize);
}

void DspXA2::GetParameters(void* parameters, UINT32 byteSize)
{
    if (parameters && byteSize == mBlockSize)
        std::memcpy(parameters, mBlock, byteSize);
}

DspLowPassXA2::DspLowPassXA2() : DspXA2(4)
{
    mInputChannelMask = mOutputChannelMask = kAnyChannels;
}

void DspLowPassXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                            XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        if (mBytesPerSample != 4 || !out)
            return;
        const float a = mBlock[0];
        const uint32_t channels = std::min<uint32_t>(mInputChannels, 6);
        for (UINT32 f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c) {
                mLast[c] = a * in[f * mInputChannels + c] + (1.0f - a) * mLast[c];
                out[f * mInputChannels + c] = mLast[c];
            }
    });
}

CompressorXA2::CompressorXA2() : DspXA2(32, kMeterDefaults) { mInputChannelMask = mOutputChannelMask = kAnyChannels; }

void CompressorXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                            XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        const uint32_t channels = std::min<uint32_t>(mInputChannels, 6);
        float sums[6] = {};
        for (UINT32 f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c)
                sums[c] += in[f * mInputChannels + c] * in[f * mInputChannels + c];
        const float largest = *std::max_element(sums, sums + std::max<uint32_t>(channels, 1));
        mBlock[7] = frames > 0 ? std::log(std::sqrt(largest / float(frames))) * kDspLnToDb : -INFINITY;
        PassSamplesOn(in, out, frames, mInputChannels);
    });
}

DuckingCalcXA2::DuckingCalcXA2() : DspXA2(32, kDuckingDefaults) { mInputChannelMask = mOutputChannelMask = kAnyChannels; }

void DuckingCalcXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                             XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        const float T = mBlock[kDuckThreshold], S = mBlock[kDuckVolumeScale];
        const float F = float(frames), R = mSampleRate;
        float D = mBlock[kDuckAmount];
        const float E = std::max(0.0f, mBlock[kDuckInputLevel] - T) * S;
        if (E > D) {
            mHoldRemaining = mBlock[kDuckHold];
            D += std::min(E - D, -T * S * F / (R * mBlock[kDuckAttack]));
        } else if (mHoldRemaining > 0.0f) {
            mHoldRemaining -= F / R;
        } else {
            D -= std::min(D - E, -T * S * F / (R * mBlock[kDuckRelease]));
        }
        mBlock[kDuckAmount] = D;
        PassSamplesOn(in, out, frames, mInputChannels);
    });
}

DuckingApplyXA2::DuckingApplyXA2() : DspXA2(32, kDuckingDefaults) { mInputChannelMask = mOutputChannelMask = kAnyChannels; }

void DuckingApplyXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                              XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        if (!out)
            return;
        const float gain = std::exp((mBlock[kDuckBoost] - mBlock[kDuckAmount]) * kDspDbToLn);
        const size_t samples = size_t(frames) * mOutputChannels;
        for (size_t i = 0; i < samples; ++i)
            out[i] = in[i] * gain;
    });
}

namespace {

// The junction beside j through port k (up, right, down, left), wrapping.
int Neighbour(int j, int k)
{
    const int r = j / 3, c = j % 3;
    switch (k) {
    case 0: return ((r + 2) % 3) * 3 + c;
    case 1: return r * 3 + (c + 1) % 3;
    case 2: return ((r + 1) % 3) * 3 + c;
    default: return r * 3 + (c + 2) % 3;
    }
}

int32_t JoinLength(int a, int b)
{
    static const struct {
        int a, b;
        int32_t length;
    } kJoins[18] = {
        {0, 2, 73},    {0, 1, 347},   {1, 2, 1307}, {3, 5, 1619}, {3, 4, 271},  {4, 5, 577},
        {6, 8, 157},   {6, 7, 823},   {7, 8, 1879}, {0, 6, 1511}, {0, 3, 1237}, {3, 6, 743},
        {1, 7, 1009},  {1, 4, 1051},  {4, 7, 499},  {2, 8, 191},  {2, 5, 1597}, {5, 8, 1051},
    };
    for (const auto& j : kJoins)
        if ((j.a == a && j.b == b) || (j.a == b && j.b == a))
            return j.length;
    return 1;
}

constexpr float kJunctionDamping = 0.4f;
constexpr float kJunctionFeedback = 0.95f;

} // namespace

ReverbXA2::ReverbXA2() : DspXA2(4)
{
    mInputChannelMask = kAnyChannels;
    mOutputChannelMask = kSixChannels;
    mProperties.Flags = kReverbFlags;
    // Line j * 4 + k leaves junction j through port k.
    for (int j = 0; j < kJunctions; ++j)
        for (int k = 0; k < 4; ++k) {
            Line& line = mLines[j * 4 + k];
            std::fill(line.samples, line.samples + kLineSamples, 0.0f);
            line.length = JoinLength(j, Neighbour(j, k));
            line.position = 0;
            mIncoming[j][k] = int16_t(Neighbour(j, k) * 4 + (k + 2) % 4);
        }
}

void ReverbXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                        XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        if (!out)
            return;
        const uint32_t inCh = mInputChannels, outCh = mOutputChannels;
        for (UINT32 f = 0; f < frames; ++f) {
            const float* x = in + size_t(f) * inCh;
            float p[kJunctions][4];
            float sum[kJunctions];
            for (int j = 0; j < kJunctions; ++j) {
                float total = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    const Line& incoming = mLines[mIncoming[j][k]];
                    p[j][k] = incoming.samples[incoming.position];
                    total += p[j][k];
                }
                sum[j] = 0.5f * total;
            }
            float mono = 0.0f;
            switch (inCh) {
            case 6: mono = (x[0] + x[1] + x[2] + x[4] + x[5]) * 0.45f; break;
            case 4: mono = (x[0] + x[1] + x[2] + x[3]) * 0.5f; break;
            case 2: mono = (x[0] + x[1]) * 0.707f; break;
            case 1: mono = x[0]; break;
            default: break;
            }
            for (int k = 0; k < 4; ++k)
                p[4][k] += mono * 0.5f;
            for (int j = 0; j < kJunctions; ++j)
                for (int k = 0; k < 4; ++k) {
                    float& s = mFilter[j][k];
                    s = kJunctionDamping * s + (1.0f - kJunctionDamping) * (sum[j] - p[j][k]);
                    Line& outgoing = mLines[j * 4 + k];
                    outgoing.samples[outgoing.position] = kJunctionFeedback * s;
                    if (++outgoing.position == outgoing.length)
                        outgoing.position = 0;
                }
            float* y = out + size_t(f) * outCh;
            switch (outCh) {
            case 6: y[0] = sum[0]; y[1] = sum[2]; y[2] = 0.0f; y[3] = 0.0f; y[4] = sum[6]; y[5] = sum[8]; break;
            case 4: y[0] = sum[0]; y[1] = sum[2]; y[2] = sum[6]; y[3] = sum[8]; break;
            case 2: y[0] = sum[0] + sum[6]; y[1] = sum[2] + sum[8]; break;
            case 1: y[0] = sum[0] + sum[2] + sum[6] + sum[8]; break;
            default: break;
            }
        }
    });
}

} // namespace Tonvel
