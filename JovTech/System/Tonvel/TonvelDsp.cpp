/*
 * Audio effect processors that XAudio2 runs inside its voices: a low-pass filter, a level meter, a
 * pair that computes and applies ducking, and a mesh reverb. The base class answers format
 * queries, and LockForProcess stores the rate and channel counts that Process later relies on, so
 * it has to come first. Each Process goes through ProcessValid, which runs the effect's own step
 * on valid buffers and passes the frame count and flags on. Settings arrive, and measured values
 * leave, through one parameter block per processor.
 */
#include "JovTech/System/Tonvel/TonvelDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include <xmmintrin.h>

namespace Tonvel {

namespace {

// ln(10) / 20, so -6 dB becomes exp(-0.69), a gain of about 0.5.
constexpr float kDspDbToLn = 0.115129255f;   // 10^(x / 20) as exp(x * kDspDbToLn)
constexpr float kDspLnToDb = 8.685889f;      // 20 log10(x) as ln(x) * kDspLnToDb
constexpr UINT32 kDspFlags = 0x3F;        // channels, rate, bits and buffer count match; in place required
constexpr UINT32 kReverbFlags = 0x16;     // rate and bits match; in place supported

// Bit n - 1 stands for the count n: a mask of 0x22 accepts 2 and 6. The range test keeps the shift
// within 32 bits and makes 0 fail.
bool MaskHas(uint32_t mask, uint32_t count) { return count >= 1 && count <= 32 && (mask & (1u << (count - 1))) != 0; }

// The block both ducking processors start with.
constexpr float kDuckingDefaults[8] = {-6.0f, 2.0f, 0.005f, 0.12f, 0.1f, 0.0f, 0.0f, 0.0f};
constexpr float kMeterDefaults[8] = {-25.0f, 0.75f, 0.1f, 1.0f, 0.1f, 12.0f, 0.0f, 0.0f};

// A processor that leaves its samples alone still fills a separate output.
void PassSamplesOn(const float* in, float* out, UINT32 frames, uint32_t channels)
{
    // Processing in place needs no copy, and a missing output is skipped; memmove allows the two
    // buffers to overlap.
    if (out && out != in)
        std::memmove(out, in, sizeof(float) * frames * channels);
}

} // namespace

DspBasicXA2::DspBasicXA2() : mProperties()
{
    // mProperties starts zeroed and at most one character less than the field is copied, so both
    // strings stay terminated.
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
        // The caller receives its own reference and has to release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DspBasicXA2::AddRef() { return ULONG(++mReferences); }

ULONG DspBasicXA2::Release()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const int32_t left = --mReferences;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT DspBasicXA2::GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES** properties)
{
    if (!properties)
        return E_POINTER;
    // The copy comes from the COM allocator because the caller frees it with CoTaskMemFree.
    auto* copy = static_cast<XAPO_REGISTRATION_PROPERTIES*>(CoTaskMemAlloc(sizeof(XAPO_REGISTRATION_PROPERTIES)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, &mProperties, sizeof mProperties);
    *properties = copy;
    return S_OK;
}

// Accepts a format when both its channel count and its sample size are in the masks; 32 bits are
// tested as 4 bytes. Otherwise it returns the unsupported code and, if the caller gave a place for
// it, a suggestion allocated with CoTaskMemAlloc that the caller frees. The suggestion starts as a
// copy of the request and changes the channels to the largest of 6, 4, 2 and 1 that the mask
// allows, and the bits to 32 before 16.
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
    // Process gets no format of its own, so what it needs is copied here. A side without a buffer
    // or format keeps its earlier values.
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

// Runs the step only when the first input buffer is marked valid; a silent one skips it, so filter
// memories, hold times and delay lines stand still meanwhile. The step gets a null output when
// there is no output buffer and has to allow for that. The output then takes over the input's
// frame count and flags, so silence stays marked as silence.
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
    // Other interfaces, and a null object pointer, are left to the base class.
    return DspBasicXA2::QueryInterface(interfaceId, object);
}

void DspXA2::SetParameters(const void* parameters, UINT32 byteSize)
{
    // A block of any other size is ignored as a whole, so the settings are never partly replaced.
    if (parameters && byteSize == mBlockSize)
        std::memcpy(mBlock, parameters, byteSize);
}

void DspXA2::GetParameters(void* parameters, UINT32 byteSize)
{
    // Returns the live block, including what Process wrote into it, such as the meter's level or
    // the ducking amount.
    if (parameters && byteSize == mBlockSize)
        std::memcpy(parameters, mBlock, byteSize);
}

DspLowPassXA2::DspLowPassXA2() : DspXA2(4)
{
    mInputChannelMask = mOutputChannelMask = kAnyChannels;
}

// One-pole filter with the block's single float as coefficient a: each output is a times the input
// plus 1 - a times the channel's previous output. With a = 0.25 and a constant input of 1 the
// outputs run 0.25, 0.4375, 0.578. mLast carries over between calls, so buffers join without a
// step. The output is indexed by the input's channel count, which holds because the flags require
// both counts to match.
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

// Measures only; the samples pass through unchanged. The squares are summed per channel, and the
// loudest channel's RMS goes in decibels into slot 7 of the block, where GetParameters can read
// it. A channel held at 0.5 has a mean square of 0.25 and reads about -6.02 dB.
void CompressorXA2::Process(UINT32 inputCount, const XAPO_PROCESS_BUFFER_PARAMETERS* inputs, UINT32 outputCount,
                            XAPO_PROCESS_BUFFER_PARAMETERS* outputs, BOOL)
{
    ProcessValid(inputCount, inputs, outputCount, outputs, [this](const float* in, float* out, UINT32 frames) {
        const uint32_t channels = std::min<uint32_t>(mInputChannels, 6);
        float sums[6] = {};
        for (UINT32 f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c)
                sums[c] += in[f * mInputChannels + c] * in[f * mInputChannels + c];
        // With no channels the range still holds one element, so max_element has something to
        // point at.
        const float largest = *std::max_element(sums, sums + std::max<uint32_t>(channels, 1));
        // An empty buffer reads as minus infinity instead of dividing by zero; all-zero samples
        // give the same through the logarithm.
        mBlock[7] = frames > 0 ? std::log(std::sqrt(largest / float(frames))) * kDspLnToDb : -INFINITY;
        PassSamplesOn(in, out, frames, mInputChannels);
    });
}

DuckingCalcXA2::DuckingCalcXA2() : DspXA2(32, kDuckingDefaults) { mInputChannelMask = mOutputChannelMask = kAnyChannels; }

// Moves the ducking amount D towards E, the decibels by which the input level exceeds the
// threshold, times the scale. The samples are only passed on; the result is left in the block for
// GetParameters. The ramps rely on a threshold below 0 dB, since their step is proportional to -T.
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
            // -T * S is the amount for a level of 0 dB, and the attack time is how long D takes to
            // cover all of it. With T = -6, S = 2, an attack of 0.1 s and 480 frames at 48000 Hz,
            // a pass adds 12 * 480 / 4800 = 1.2 dB. The min makes D land on E without
            // overshooting.
            D += std::min(E - D, -T * S * F / (R * mBlock[kDuckAttack]));
        } else if (mHoldRemaining > 0.0f) {
            // The release waits until the hold, set anew by each rising pass, has run out; F / R
            // is the buffer's length in seconds.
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
        // One gain serves the whole buffer: a boost of 0 and an amount of 6 give about 0.5. The
        // amount comes from this processor's own block, so what DuckingCalcXA2 computes has to be
        // handed over through SetParameters.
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
    // Junctions are numbered row by row in a 3 by 3 grid. Adding 2 modulo 3 steps back by one
    // without going negative, so junction 0 has 6 above it and 2 to its left.
    const int r = j / 3, c = j % 3;
    switch (k) {
    case 0: return ((r + 2) % 3) * 3 + c;
    case 1: return r * 3 + (c + 1) % 3;
    case 2: return ((r + 1) % 3) * 3 + c;
    default: return r * 3 + (c + 2) % 3;
    }
}

struct Join {
    int a, b;
    int32_t length;
};
// Each join is listed once but serves two delay lines, one per direction, so 18 joins make the 36
// lines. Lengths are in samples; the line buffers have to hold the longest, 1879, and the
// shortest, 73, limits the block size.
constexpr Join kJoins[18] = {
    {0, 2, 73},    {0, 1, 347},   {1, 2, 1307}, {3, 5, 1619}, {3, 4, 271},  {4, 5, 577},
    {6, 8, 157},   {6, 7, 823},   {7, 8, 1879}, {0, 6, 1511}, {0, 3, 1237}, {3, 6, 743},
    {1, 7, 1009},  {1, 4, 1051},  {4, 7, 499},  {2, 8, 191},  {2, 5, 1597}, {5, 8, 1051},
};

constexpr int32_t ShortestJoin()
{
    int32_t shortest = kJoins[0].length;
    for (const Join& j : kJoins)
        shortest = j.length < shortest ? j.length : shortest;
    return shortest;
}
// A block reads its lines before it writes them (ReverbXA2::RunBlock).
static_assert(ReverbXA2::kBlockFrames <= ShortestJoin(), "a block is no longer than the shortest line");

int32_t JoinLength(int a, int b)
{
    for (const Join& j : kJoins)
        if ((j.a == a && j.b == b) || (j.a == b && j.b == a))
            return j.length;
    // The table holds every pair of neighbours; a line shorter than a block
    // would let the block run past its end.
    return ShortestJoin();
}

// Each port's filter keeps 0.4 of its old value and takes 0.6 of the new one, so high frequencies
// die away faster. The feedback stays below 1 so that the sound circling in the mesh decays.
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
        for (UINT32 done = 0; done < frames;) {
            // Splits the buffer into blocks RunBlock can take; the last one may be shorter. Input
            // and output advance by their own channel counts, which may differ here.
            const UINT32 n = std::min<UINT32>(kBlockFrames, frames - done);
            RunBlock(in + size_t(done) * mInputChannels, out + size_t(done) * mOutputChannels, n);
            done += n;
        }
    });
}

// A block of frames no longer than the shortest line: what each frame of it
// reads from a line was written before the block began, so the block reads
// its stretch of every line first, runs the junctions on what it read, and
// writes the lines last. A junction's four ports are the four lanes of a
// vector, taken four frames at a time; every lane takes the steps a frame
// at a time through the mesh would, in the same order, so the samples come
// out the same to the bit.
void ReverbXA2::RunBlock(const float* in, float* out, UINT32 frames)
{
    // The frames that fit before the line's end; the rest continue at its start. With length 73,
    // position 60 and 32 frames, 13 come first and 19 follow.
    const auto stretch = [frames](const Line& line) { return std::min<UINT32>(frames, UINT32(line.length - line.position)); };
    for (int j = 0; j < kJunctions; ++j)
        for (int k = 0; k < 4; ++k) {
            const Line& line = mLines[mIncoming[j][k]];
            const UINT32 first = stretch(line);
            // The samples at the write position are the oldest, written a full line length ago,
            // which is what makes the delay equal to the length.
            std::memcpy(mArriving[j * 4 + k], line.samples + line.position, sizeof(float) * first);
            std::memcpy(mArriving[j * 4 + k] + first, line.samples, sizeof(float) * (frames - first));
        }
    // The block's input is read before any of its output is written: the
    // chain processes in place.
    const uint32_t inCh = mInputChannels, outCh = mOutputChannels;
    for (UINT32 f = 0; f < frames; ++f) {
        const float* x = in + size_t(f) * inCh;
        float mono = 0.0f;
        switch (inCh) {
        // x[3], the low-frequency channel in the usual six-channel order, is left out. A channel
        // count not listed here feeds silence into the mesh.
        case 6: mono = (x[0] + x[1] + x[2] + x[4] + x[5]) * 0.45f; break;
        case 4: mono = (x[0] + x[1] + x[2] + x[3]) * 0.5f; break;
        case 2: mono = (x[0] + x[1]) * 0.707f; break;
        case 1: mono = x[0]; break;
        default: break;
        }
        mCentreInput[f] = mono * 0.5f;
    }
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), damping = _mm_set1_ps(kJunctionDamping),
                 passing = _mm_set1_ps(1.0f - kJunctionDamping), feedback = _mm_set1_ps(kJunctionFeedback);
    // Each junction sends out of every port half the sum of all four arrivals minus that port's
    // own arrival. An arrival of 1 on one port alone leaves as -0.5 there and 0.5 on the other
    // three, which keeps the energy equal; only the filter and the feedback take some away.
    for (int j = 0; j < kJunctions; ++j) {
        const float* a0 = mArriving[j * 4];
        const float* a1 = mArriving[j * 4 + 1];
        const float* a2 = mArriving[j * 4 + 2];
        const float* a3 = mArriving[j * 4 + 3];
        float* l0 = mLeaving[j * 4];
        float* l1 = mLeaving[j * 4 + 1];
        float* l2 = mLeaving[j * 4 + 2];
        float* l3 = mLeaving[j * 4 + 3];
        __m128 filter = _mm_loadu_ps(mFilter[j]);
        // Takes one frame's four ports. The filter keeps its value before the feedback factor,
        // which applies only to what leaves: from rest, 0.5 becomes 0.3 in the filter and 0.285 on
        // the line.
        const auto step = [&](__m128 ports) {
            filter = _mm_add_ps(_mm_mul_ps(damping, filter), _mm_mul_ps(passing, ports));
            return _mm_mul_ps(feedback, filter);
        };
        UINT32 f = 0;
        for (; f + 4 <= frames; f += 4) {
            // Each vector one port's four frames: the half sums of the four
            // frames, then what each port passes on (the centre junction
            // takes the input on every port after its sum was taken).
            __m128 p0 = _mm_loadu_ps(a0 + f), p1 = _mm_loadu_ps(a1 + f), p2 = _mm_loadu_ps(a2 + f), p3 = _mm_loadu_ps(a3 + f);
            // The additions follow the order of the single-frame loop below, because
            // floating-point sums depend on it.
            const __m128 sum = _mm_mul_ps(half, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(zero, p0), p1), p2), p3));
            _mm_storeu_ps(mSums[j] + f, sum);
            if (j == kCentre) {
                const __m128 input = _mm_loadu_ps(mCentreInput + f);
                p0 = _mm_add_ps(p0, input);
                p1 = _mm_add_ps(p1, input);
                p2 = _mm_add_ps(p2, input);
                p3 = _mm_add_ps(p3, input);
            }
            __m128 d0 = _mm_sub_ps(sum, p0), d1 = _mm_sub_ps(sum, p1), d2 = _mm_sub_ps(sum, p2), d3 = _mm_sub_ps(sum, p3);
            // Frame by frame through the ports' filters, then back to one
            // port a vector.
            _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
            // The four frames go through in time order, since each step reads the filter value the
            // one before it left.
            d0 = step(d0);
            d1 = step(d1);
            d2 = step(d2);
            d3 = step(d3);
            _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
            _mm_storeu_ps(l0 + f, d0);
            _mm_storeu_ps(l1 + f, d1);
            _mm_storeu_ps(l2 + f, d2);
            _mm_storeu_ps(l3 + f, d3);
        }
        // Takes the up to three frames left over when the block is not a multiple of four.
        for (; f < frames; ++f) {
            const float sum = 0.5f * ((((0.0f + a0[f]) + a1[f]) + a2[f]) + a3[f]);
            mSums[j][f] = sum;
            __m128 ports = _mm_setr_ps(a0[f], a1[f], a2[f], a3[f]);
            if (j == kCentre)
                ports = _mm_add_ps(ports, _mm_set1_ps(mCentreInput[f]));
            alignas(16) float leaving[4];
            _mm_store_ps(leaving, step(_mm_sub_ps(_mm_set1_ps(sum), ports)));
            l0[f] = leaving[0];
            l1[f] = leaving[1];
            l2[f] = leaving[2];
            l3[f] = leaving[3];
        }
        // Kept for the next block, so the filters run on without a break.
        _mm_storeu_ps(mFilter[j], filter);
    }
    for (int l = 0; l < kLines; ++l) {
        Line& line = mLines[l];
        const UINT32 first = stretch(line);
        std::memcpy(line.samples + line.position, mLeaving[l], sizeof(float) * first);
        std::memcpy(line.samples, mLeaving[l] + first, sizeof(float) * (frames - first));
        // After a wrap the position is the count written at the start: 19 in the example above.
        // Ending exactly at the line's end, as 41 + 32 = 73 does, is turned into 0 below, so the
        // position stays less than the length.
        line.position = first == frames ? line.position + int32_t(frames) : int32_t(frames - first);
        if (line.position == line.length)
            line.position = 0;
    }
    // The output is taken from the sums at the four corner junctions and replaces what the buffer
    // held; the direct signal is not mixed in. Six channels leave the third and fourth silent, and
    // stereo adds the corners of each side, 0 with 6 and 2 with 8.
    const float* s0 = mSums[0];
    const float* s2 = mSums[2];
    const float* s6 = mSums[6];
    const float* s8 = mSums[8];
    for (UINT32 f = 0; f < frames; ++f) {
        float* y = out + size_t(f) * outCh;
        switch (outCh) {
        case 6: y[0] = s0[f]; y[1] = s2[f]; y[2] = 0.0f; y[3] = 0.0f; y[4] = s6[f]; y[5] = s8[f]; break;
        case 4: y[0] = s0[f]; y[1] = s2[f]; y[2] = s6[f]; y[3] = s8[f]; break;
        case 2: y[0] = s0[f] + s6[f]; y[1] = s2[f] + s8[f]; break;
        case 1: y[0] = s0[f] + s2[f] + s6[f] + s8[f]; break;
        default: break;
        }
    }
}

} // namespace Tonvel
