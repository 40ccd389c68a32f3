// The effect processors run offline through their XAPO calls: format
// checks, parameter blocks, and what Process does to sine and impulse
// buffers, without allocating.

#include "JovTech/System/Tonvel/TonvelDsp.h"

#include "JovTech/System/Tonvel/tests/AllocationCount.h"
#include "JovTech/System/Tonvel/tests/ReverbSend.h"

#include "platform/audio/XAudio2.h"
#include "platform/audio/XAudio2Voice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;

WAVEFORMATEX Format(WORD channels, WORD bits = 32)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = 3;   // IEEE float
    f.nChannels = channels;
    f.nSamplesPerSec = DWORD(kRate);
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// A processor locked for a format, its buffers processed in place.
template <class P>
struct Locked {
    explicit Locked(WORD inChannels, WORD outChannels = 0)
    {
        const WAVEFORMATEX in = Format(inChannels), out = Format(outChannels ? outChannels : inChannels);
        const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS i = {&in, 4096}, o = {&out, 4096};
        dsp->LockForProcess(1, &i, 1, &o);
    }
    ~Locked() { dsp->Release(); }
    // Runs one pass over the input into out (the same buffer when out is null).
    UINT32 Run(std::vector<float>& in, UINT32 frames, std::vector<float>* out = nullptr,
               XAPO_BUFFER_FLAGS flag = XAPO_BUFFER_VALID)
    {
        XAPO_PROCESS_BUFFER_PARAMETERS ip = {in.data(), flag, frames};
        XAPO_PROCESS_BUFFER_PARAMETERS op = {out ? out->data() : in.data(), XAPO_BUFFER_SILENT, 0};
        dsp->Process(1, &ip, 1, &op, TRUE);
        return op.ValidFrameCount;
    }
    P* dsp = new P;
};

std::vector<float> Sine(float hz, UINT32 frames, WORD channels)
{
    std::vector<float> s(size_t(frames) * channels);
    for (UINT32 f = 0; f < frames; ++f)
        for (WORD c = 0; c < channels; ++c)
            s[f * channels + c] = std::sin(2.0f * float(M_PI) * hz * float(f) / kRate);
    return s;
}

float Rms(const std::vector<float>& s, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return float(std::sqrt(sum / double(s.size() - from)));
}

template <class P>
std::unique_ptr<P, void (*)(P*)> Make()
{
    return {new P, [](P* p) { p->Release(); }};
}

TEST(EffectProcessors, FormatChecksTakeStereoFloatAndSuggestWhatTheyTake)
{
    const std::vector<IXAPO*> all = {new Tonvel::DspLowPassXA2, new Tonvel::CompressorXA2, new Tonvel::DuckingCalcXA2,
                                     new Tonvel::DuckingApplyXA2, new Tonvel::ReverbXA2};
    const WAVEFORMATEX any = Format(2);
    for (IXAPO* dsp : all) {
        const struct {
            WAVEFORMATEX request;
            HRESULT result;
            WORD channels, bits;   // suggested
        } rows[] = {
            {Format(2), S_OK, 0, 0},
            {Format(2, 16), XAPO_E_FORMAT_UNSUPPORTED, 2, 32},
            {Format(3), XAPO_E_FORMAT_UNSUPPORTED, 6, 32},
        };
        for (const auto& r : rows) {
            WAVEFORMATEX* suggestion = nullptr;
            EXPECT_EQ(r.result, dsp->IsInputFormatSupported(&any, &r.request, &suggestion));
            if (r.result == S_OK) {
                EXPECT_EQ(nullptr, suggestion);
                continue;
            }
            ASSERT_NE(nullptr, suggestion);
            EXPECT_EQ(r.channels, suggestion->nChannels);
            EXPECT_EQ(r.bits, suggestion->wBitsPerSample);
            CoTaskMemFree(suggestion);
            EXPECT_EQ(r.result, dsp->IsInputFormatSupported(&any, &r.request, nullptr));   // no place for one
        }
        void* parameters = nullptr;
        EXPECT_EQ(S_OK, dsp->QueryInterface(IID_IXAPOParameters, &parameters));
        static_cast<IXAPOParameters*>(parameters)->Release();
        EXPECT_EQ(E_NOINTERFACE, dsp->QueryInterface(IID_IXAudio2, &parameters));
        EXPECT_EQ(nullptr, parameters);
        XAPO_REGISTRATION_PROPERTIES* properties = nullptr;
        ASSERT_EQ(S_OK, dsp->GetRegistrationProperties(&properties));
        EXPECT_STREQ(L"TonvelDSP", properties->FriendlyName);
        CoTaskMemFree(properties);
        EXPECT_EQ(0u, dsp->Release());
    }
    // The reverb gives six channels only.
    auto reverb = Make<Tonvel::ReverbXA2>();
    WAVEFORMATEX* suggestion = nullptr;
    const WAVEFORMATEX stereo = Format(2), six = Format(6);
    EXPECT_EQ(XAPO_E_FORMAT_UNSUPPORTED, reverb->IsOutputFormatSupported(&stereo, &stereo, &suggestion));
    ASSERT_NE(nullptr, suggestion);
    EXPECT_EQ(6, suggestion->nChannels);
    CoTaskMemFree(suggestion);
    EXPECT_EQ(S_OK, reverb->IsOutputFormatSupported(&stereo, &six, nullptr));
}

TEST(EffectProcessors, TheLowPassIsSilentAtZeroAndCutsAFiveKilohertzSine)
{
    Locked<Tonvel::DspLowPassXA2> lowPass(2);
    std::vector<float> tone = Sine(5000.0f, 4096, 2);
    lowPass.Run(tone, 4096);
    EXPECT_EQ(0.0f, Rms(tone, 0));   // coefficient 0 holds the first output: silence

    // y = a x + (1 - a) y: at a = 0.05 the gain at 5 kHz is a / |1 - (1 - a) e^-jw|, about -22.7 dB.
    const float a = 0.05f;
    static_cast<IXAPOParameters*>(lowPass.dsp)->SetParameters(&a, sizeof a);
    tone = Sine(5000.0f, 4096, 2);
    const float before = Rms(tone, 1024);
    lowPass.Run(tone, 4096);
    EXPECT_LT(20.0f * std::log10(Rms(tone, 1024) / before), -20.0f);

    // Set to 1 it passes the input through.
    const float one = 1.0f;
    static_cast<IXAPOParameters*>(lowPass.dsp)->SetParameters(&one, sizeof one);
    tone = Sine(5000.0f, 64, 2);
    const std::vector<float> original = tone;
    lowPass.Run(tone, 64);
    EXPECT_EQ(original, tone);
}

TEST(EffectProcessors, TheDuckingCalculationAttacksHoldsAndReleases)
{
    // 10 dB above a threshold of -6 dB with scale 2: towards 20 dB, at most
    // 12 dB per attack time; passes of one attack time (0.005 s).
    Locked<Tonvel::DuckingCalcXA2> calc(2);
    float block[8];
    auto* parameters = static_cast<IXAPOParameters*>(calc.dsp);
    parameters->GetParameters(block, sizeof block);
    EXPECT_EQ(-6.0f, block[Tonvel::kDuckThreshold]);
    block[Tonvel::kDuckInputLevel] = 4.0f;
    parameters->SetParameters(block, sizeof block);
    const UINT32 attackFrames = UINT32(kRate * 0.005f);
    std::vector<float> buffer(size_t(attackFrames) * 2 * 20, 0.25f);
    const std::vector<float> untouched = buffer;
    auto duck = [&] {
        parameters->GetParameters(block, sizeof block);
        return block[Tonvel::kDuckAmount];
    };
    EXPECT_EQ(attackFrames, calc.Run(buffer, attackFrames));
    EXPECT_NEAR(12.0f, duck(), 0.05f);   // 220 frames of the 220.5 an attack time holds
    calc.Run(buffer, attackFrames);
    EXPECT_FLOAT_EQ(20.0f, duck());
    EXPECT_EQ(untouched, buffer);   // samples pass unchanged

    // The level falls below the threshold: held for 0.1 s, then released
    // at 12 dB per release time (0.12 s).
    block[Tonvel::kDuckInputLevel] = -50.0f;
    parameters->SetParameters(block, sizeof block);
    const UINT32 holdFrames = UINT32(kRate * 0.05f);
    calc.Run(buffer, holdFrames);
    calc.Run(buffer, holdFrames);
    EXPECT_FLOAT_EQ(20.0f, duck());
    const UINT32 releaseFrames = UINT32(kRate * 0.12f);
    buffer.resize(size_t(releaseFrames) * 2);
    calc.Run(buffer, releaseFrames);
    EXPECT_NEAR(8.0f, duck(), 0.05f);
    calc.Run(buffer, releaseFrames);
    EXPECT_FLOAT_EQ(0.0f, duck());

    // A block of another size changes nothing.
    float shorter[7] = {1, 1, 1, 1, 1, 1, 1};
    parameters->SetParameters(shorter, sizeof shorter);
    EXPECT_FLOAT_EQ(0.0f, duck());
    EXPECT_EQ(-50.0f, block[Tonvel::kDuckInputLevel]);
}

TEST(EffectProcessors, TheDuckingApplicationScalesByBoostLessDuckAndTheMeterMeasures)
{
    Locked<Tonvel::DuckingApplyXA2> apply(2);
    float block[8] = {-6.0f, 2.0f, 0.005f, 0.12f, 0.1f, 6.0f, 26.0f, 0.0f};   // boost 6, duck 26: -20 dB
    static_cast<IXAPOParameters*>(apply.dsp)->SetParameters(block, sizeof block);
    std::vector<float> buffer(64, 1.0f);
    apply.Run(buffer, 32);
    EXPECT_NEAR(0.1f, buffer[63], 1e-5f);

    // A buffer that is not valid passes untouched.
    std::vector<float> silent(64, 1.0f);
    apply.Run(silent, 32, nullptr, XAPO_BUFFER_SILENT);
    EXPECT_EQ(1.0f, silent[0]);

    Locked<Tonvel::CompressorXA2> meter(2);
    std::vector<float> tone = Sine(1000.0f, 4410, 2);
    meter.Run(tone, 4410);
    float words[8];
    static_cast<IXAPOParameters*>(meter.dsp)->GetParameters(words, sizeof words);
    EXPECT_NEAR(-3.01f, words[7], 0.02f);   // a full-scale sine's RMS
    std::vector<float> quiet(64, 0.0f);
    meter.Run(quiet, 32);
    static_cast<IXAPOParameters*>(meter.dsp)->GetParameters(words, sizeof words);
    EXPECT_TRUE(std::isinf(words[7]) && words[7] < 0.0f);
}

TEST(EffectProcessors, TheReverbAnswersAnImpulseFromItsCornersAfterTheShortestPath)
{
    Locked<Tonvel::ReverbXA2> reverb(2, 6);
    const UINT32 frames = 8192;
    std::vector<float> in(size_t(frames) * 2, 0.0f), out(size_t(frames) * 6, 0.0f);
    in[0] = in[1] = 1.0f;
    reverb.Run(in, frames, &out);
    // The impulse enters the centre junction; nothing reaches a corner
    // before two delay lines have passed it on (the shortest is 271 + 347).
    int first = -1;
    for (UINT32 f = 0; f < frames && first < 0; ++f)
        for (int c : {0, 1, 4, 5})
            if (out[f * 6 + c] != 0.0f)
                first = int(f);
    EXPECT_GT(first, 100);
    EXPECT_LT(first, 4000);
    for (UINT32 f = 0; f < frames; ++f) {
        EXPECT_EQ(0.0f, out[f * 6 + 2]);
        EXPECT_EQ(0.0f, out[f * 6 + 3]);
    }
    // A damped mesh: the tail stays bounded.
    for (const float s : out)
        EXPECT_LT(std::fabs(s), 2.0f);
}

// FNV-1a over the bits of the samples.
uint64_t SampleBits(const std::vector<float>& samples)
{
    uint64_t hash = 1469598103934665603ull;
    for (const float s : samples) {
        uint32_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The mesh's answer does not depend on how its input is cut into passes:
// 6,000 frames in one pass and in passes of every awkward length (a frame,
// a few, one short of the shortest line, the line, one past it, hundreds)
// give the same samples to the bit, in place on six channels as the chain
// runs it and from two channels into six. Those samples are the ones the
// mesh gave when it ran a frame at a time through every line (the checksum
// of their bits, recorded then): a faster mesh must sound the same.
TEST(EffectProcessors, TheReverbGivesTheSameSamplesHoweverItsInputIsCutIntoPasses)
{
    struct Case {
        const char* what;
        WORD inChannels;
        bool inPlace;
        uint64_t bits;
    };
    const Case cases[] = {
        {"two channels into six", 2, false, 17507674217402802299ull},
        {"six channels in place", 6, true, 8471026588029955017ull},
    };
    constexpr UINT32 kFrames = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> input = Sine(440.0f, kFrames, c.inChannels);
        for (WORD ch = 0; ch < c.inChannels; ++ch)
            input[ch] = 1.0f;   // an impulse over the sine's first frame
        const auto run = [&](const std::vector<UINT32>& passes) {
            Locked<Tonvel::ReverbXA2> reverb(c.inChannels, 6);
            std::vector<float> heard;
            UINT32 done = 0;
            for (size_t i = 0; done < kFrames; ++i) {
                const UINT32 n = std::min(passes[i % passes.size()], kFrames - done);
                std::vector<float> in(input.begin() + ptrdiff_t(done) * c.inChannels,
                                      input.begin() + ptrdiff_t(done + n) * c.inChannels);
                in.resize(size_t(n) * 6, 0.0f);
                std::vector<float> out(size_t(n) * 6, 0.0f);
                reverb.Run(in, n, c.inPlace ? nullptr : &out);
                const std::vector<float>& got = c.inPlace ? in : out;
                heard.insert(heard.end(), got.begin(), got.begin() + ptrdiff_t(n) * 6);
                done += n;
            }
            return heard;
        };
        const std::vector<float> whole = run({kFrames});
        EXPECT_EQ(c.bits, SampleBits(whole));
        for (const std::vector<UINT32>& passes :
             std::vector<std::vector<UINT32>>{{1}, {3, 5}, {72, 73, 74}, {63, 64, 65}, {1000, 7}}) {
            SCOPED_TRACE(::testing::PrintToString(passes));
            const std::vector<float> cut = run(passes);
            ASSERT_EQ(whole.size(), cut.size());
            size_t differ = 0;
            while (differ < whole.size() && std::memcmp(&whole[differ], &cut[differ], sizeof(float)) == 0)
                ++differ;
            EXPECT_EQ(whole.size(), differ) << "the first sample that differs";
        }
    }
}

TEST(EffectProcessors, ProcessingAllocatesNothing)
{
    Locked<Tonvel::ReverbXA2> reverb(2, 6);
    Locked<Tonvel::DspLowPassXA2> lowPass(2);
    Locked<Tonvel::CompressorXA2> meter(2);
    Locked<Tonvel::DuckingCalcXA2> calc(2);
    Locked<Tonvel::DuckingApplyXA2> apply(2);
    std::vector<float> in = Sine(440.0f, 1024, 2), out(1024 * 6);
    TonvelTest::StartCountingAllocations();
    reverb.Run(in, 1024, &out);
    lowPass.Run(in, 1024);
    meter.Run(in, 1024);
    calc.Run(in, 1024);
    apply.Run(in, 1024);
    EXPECT_EQ(0, TonvelTest::StopCountingAllocations());
}

// The processors on the platform's voices, as the sound buffers and the mix
// tree hand them over: a chain is taken whole or not at all. A source voice
// of one or two channels takes the low-pass and the meter, a submix the
// ducking pair; the reverb gives out six channels only, so a mono submix
// refuses it and keeps no chain, while a submix of six channels (what the
// mix tree makes for a node with a reverb) takes it.
TEST(EffectProcessors, AVoiceTakesAChainWholeOnlyWhenEveryProcessorTakesItsChannels)
{
    IXAudio2* engine = nullptr;
    ASSERT_EQ(S_OK, XAudio2Create(&engine));
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(S_OK, engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr));
    enum Kind { kLowPassAndMeter, kDucking, kReverb, kMeterThenReverb };
    struct Case {
        const char* what;
        bool source;
        UINT32 channels;
        Kind chain;
        UINT32 outputChannels;   // every descriptor's
        HRESULT answer;
    } const cases[] = {
        {"a mono source voice, low-pass and meter", true, 1, kLowPassAndMeter, 1, S_OK},
        {"a stereo source voice, low-pass and meter", true, 2, kLowPassAndMeter, 2, S_OK},
        {"a stereo submix, ducking calculation and application", false, 2, kDucking, 2, S_OK},
        {"a mono submix, the reverb giving out one channel", false, 1, kReverb, 1, XAPO_E_FORMAT_UNSUPPORTED},
        {"a mono submix, the reverb giving out six into a mono voice", false, 1, kReverb, 6, XAUDIO2_E_INVALID_CALL},
        {"a six-channel submix, the meter then the reverb", false, 6, kMeterThenReverb, 6, S_OK},
        {"a stereo source voice, low-pass and meter asked for one channel", true, 2, kLowPassAndMeter, 1,
         XAUDIO2_E_INVALID_CALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXAudio2Voice* voice = nullptr;
        IXAudio2SourceVoice* source = nullptr;
        IXAudio2SubmixVoice* submix = nullptr;
        const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, WORD(c.channels), 44100, 44100 * 2 * c.channels, WORD(2 * c.channels), 16, 0};
        if (c.source) {
            ASSERT_EQ(S_OK, engine->CreateSourceVoice(&source, &pcm, 0, 2.0f, nullptr, nullptr, nullptr));
            voice = source;
        } else {
            ASSERT_EQ(S_OK, engine->CreateSubmixVoice(&submix, c.channels, 44100, 0, 0, nullptr, nullptr));
            voice = submix;
        }
        std::vector<IXAPO*> processors;
        switch (c.chain) {
        case kLowPassAndMeter: processors = {new Tonvel::DspLowPassXA2, new Tonvel::CompressorXA2}; break;
        case kDucking: processors = {new Tonvel::DuckingCalcXA2, new Tonvel::DuckingApplyXA2}; break;
        case kReverb: processors = {new Tonvel::ReverbXA2}; break;
        case kMeterThenReverb: processors = {new Tonvel::CompressorXA2, new Tonvel::ReverbXA2}; break;
        }
        std::vector<XAUDIO2_EFFECT_DESCRIPTOR> descriptors;
        for (IXAPO* processor : processors)
            descriptors.push_back({processor, TRUE, c.outputChannels});
        const XAUDIO2_EFFECT_CHAIN chain{UINT32(descriptors.size()), descriptors.data()};
        EXPECT_EQ(c.answer, voice->SetEffectChain(&chain));
        // The voice holds a reference of each processor of a chain it took, none of a refused one.
        for (IXAPO* processor : processors) {
            processor->AddRef();
            EXPECT_EQ(c.answer == S_OK, processor->Release() > 1u) << "references beside the creator's";
        }
        if (c.answer == S_OK) {
            const float coefficient = 0.5f;
            EXPECT_EQ(S_OK, voice->SetEffectParameters(0, &coefficient, sizeof coefficient, 0)) << "the chain is the voice's";
        } else {
            EXPECT_EQ(XAUDIO2_E_INVALID_CALL, voice->SetEffectParameters(0, nullptr, 0, 0)) << "the voice has no chain";
            // Made with the chain, the voice is not made at all.
            IXAudio2SubmixVoice* refused = nullptr;
            if (!c.source) {
                EXPECT_EQ(c.answer, engine->CreateSubmixVoice(&refused, c.channels, 44100, 0, 0, nullptr, &chain));
                EXPECT_EQ(nullptr, refused);
            }
        }
        for (IXAPO* processor : processors)
            processor->Release();
        voice->DestroyVoice();
    }
    master->DestroyVoice();
    engine->Release();
}

// A source voice's sound meets the first running chain along its sends: a
// reverb submix reached through a send is found at the level set on the
// sends after the source's own (1 where none was set), beside a straight
// way; a chain on the leaf itself leaves no straight way.
TEST(EffectProcessors, ASourcesSoundMeetsTheFirstRunningChainAlongItsSends)
{
    IXAudio2* engine = nullptr;
    ASSERT_EQ(S_OK, XAudio2Create(&engine));
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(S_OK, engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr));
    enum Way { kStraight, kSendSet, kSendNeverSet, kChainOnTheLeaf };
    struct Case {
        const char* what;
        Way way;
        bool meets;        // a chain: the reverb's, or the leaf's own
        float level;
        bool dryWay;
    } const cases[] = {
        {"a leaf straight to the master", kStraight, false, 0.0f, true},
        {"a leaf to the master and through a send at 0.25 into the reverb", kSendSet, true, 0.25f, true},
        {"a leaf only through a send never given a level", kSendNeverSet, true, 1.0f, false},
        {"a leaf with the ducking pair of its own", kChainOnTheLeaf, true, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TonvelTest::ReverbSend way;
        ASSERT_TRUE(TonvelTest::OpenReverbSend(engine, master, 44100, &way));
        IXAudio2SubmixVoice* const reverb = way.reverb;
        IXAudio2SubmixVoice* const send = way.send;
        if (c.way == kSendSet) {
            const float quarter = 0.25f;
            ASSERT_EQ(S_OK, send->SetOutputMatrix(reverb, 2, 6, &quarter, 0));
        }
        std::vector<XAUDIO2_SEND_DESCRIPTOR> leafSends;
        if (c.way != kSendNeverSet)
            leafSends.push_back({0, master});
        if (c.way == kSendSet || c.way == kSendNeverSet)
            leafSends.push_back({0, send});
        const XAUDIO2_VOICE_SENDS leafList{UINT32(leafSends.size()), leafSends.data()};
        IXAudio2SubmixVoice* leaf = nullptr;
        ASSERT_EQ(S_OK, engine->CreateSubmixVoice(&leaf, 2, 44100, 0, 3, &leafList, nullptr));
        if (c.way == kChainOnTheLeaf) {
            IXAPO* calc = new Tonvel::DuckingCalcXA2;
            IXAPO* apply = new Tonvel::DuckingApplyXA2;
            XAUDIO2_EFFECT_DESCRIPTOR pair[2] = {{calc, TRUE, 2}, {apply, TRUE, 2}};
            const XAUDIO2_EFFECT_CHAIN duck{2, pair};
            ASSERT_EQ(S_OK, leaf->SetEffectChain(&duck));
            calc->Release();
            apply->Release();
        }
        const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
        XAUDIO2_SEND_DESCRIPTOR toLeaf{0, leaf};
        const XAUDIO2_VOICE_SENDS sourceSends{1, &toLeaf};
        IXAudio2SourceVoice* source = nullptr;
        ASSERT_EQ(S_OK, engine->CreateSourceVoice(&source, &pcm, 0, 2.0f, nullptr, &sourceSends, nullptr));
        const float half = 0.5f;   // the source's own send: its gain, not the way's
        ASSERT_EQ(S_OK, source->SetOutputMatrix(leaf, 1, 2, &half, 0));
        const IXAudio2Voice_Mac::ChainRoute route = IXAudio2Voice_Mac::FromInterface(source)->FindChainRoute();
        IXAudio2Voice* const expected = c.way == kChainOnTheLeaf ? static_cast<IXAudio2Voice*>(leaf) : reverb;
        EXPECT_EQ(c.meets ? IXAudio2Voice_Mac::FromInterface(expected) : nullptr, route.voice);
        if (c.meets) {
            EXPECT_FLOAT_EQ(c.level, route.level);
        }
        EXPECT_EQ(c.dryWay, route.dryWay);
        source->DestroyVoice();
        leaf->DestroyVoice();
        send->DestroyVoice();
        reverb->DestroyVoice();
    }
    master->DestroyVoice();
    engine->Release();
}

} // namespace
