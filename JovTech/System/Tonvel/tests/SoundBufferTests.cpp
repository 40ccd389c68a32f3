/*
 * Checks sound buffers against a fake XAudio2 engine: when they take, start and release voices,
 * what they submit, and which volume, pitch and placement reach the voice. The fixture brings the
 * sound library up on a clock the tests move by hand, and its helper makes buffers from PCM
 * samples held in memory. A test then plays a buffer, reads the fake voice's record, and steps
 * time or ends the sample itself, since nothing is really played. Further tests cover the
 * attenuation curve, the volume and pitch rules and the silence source without the fixture.
 */
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"
#include "JovTech/System/Tonvel/TonvelTimerThread.h"
#include "JovTech/System/Tonvel/TonvelVoiceParameters.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "platform/win32/ShellSupport.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

bool NoDefinition(uint32_t, const void**, void**) { return false; }
void NoAssetRelease(void*) {}
bool NoPath(const char*, char*, char*) { return false; }
bool NoCopy(const char*) { return false; }
const uint32_t kBufferSettings[4] = {0, 0, 0, 1};

// The timer thread reads the clock while the test moves it.
std::atomic<uint32_t> gNow{1000};
// Read through an atomic because the timer thread may call it while a test is changing the time.
uint32_t TestTicks() { return gNow.load(); }

// A PCM sample in memory with its format, for buffers to play.
struct TestSample {
    TestSample(uint16_t channels, uint16_t bits, uint32_t rate, std::string samples) : bytes(std::move(samples))
    {
        // The header function takes the rate before the bits, the reverse of this constructor's
        // order; swapping them would still compile.
        const std::string header = AudioWrite::PcmFormatHeader(channels, rate, bits);
        std::memcpy(&format, header.data(), sizeof format);
    }
    // The wave is opened on a pointer into this sample's bytes, so the tests keep the sample alive
    // longer than any buffer made from it. The result is a raw pointer that the tests pass
    // straight to InitFromSignalSource without keeping it.
    Tonvel::SignalSource* Source() const
    {
        auto* wave = new Tonvel::CWaveFile;
        wave->OpenFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()), &format, 1);
        return wave;
    }
    std::string bytes;
    WAVEFORMATEX format{};
};

class SoundBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 1000;
        // The clock is replaced before the library starts, so that nothing started by the init
        // runs on real time.
        Tonvel::SetTickSource(&TestTicks);
        platform.engine.makeSourceVoices = true;
        ASSERT_EQ(Tonvel::kOk, Tonvel_Init("root", "English", kBufferSettings, mixer.Mixer(), mixer.Presets(), &NoDefinition,
                                           &NoAssetRelease, &NoPath, &NoCopy, nullptr, nullptr, false, false));
        // The leaf belongs to the mixer built by Tonvel_Init, so it can be looked up only after
        // that succeeds.
        leaf = Tonvel::Mixer::Get().FindSubmixLeaf("Sfx");
        ASSERT_NE(nullptr, leaf);
        // Cleared last, so that an error code a test reads comes from the test and not from the
        // start-up.
        Tonvel::ClearLastError();
    }
    // Buffers are locals of the test bodies, so they are gone before this runs. The real clock
    // comes back only after the shutdown, when the library has finished with the test's one.
    void TearDown() override
    {
        Morvek::TonvelShutdown();
        Tonvel::SetTickSource(nullptr);
        Tonvel::ClearLastError();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    // A null buffer is therefore reported but not fatal here, and the check below keeps it from
    // being dereferenced. Without a cue of its own the buffer gets the fixture's.
    std::unique_ptr<Tonvel::SoundBuffer> Buffer(const TestSample& sample, bool loop = false, Tonvel::Cue* on = nullptr)
    {
        std::unique_ptr<Tonvel::SoundBuffer> b(Tonvel::AllocateSoundBuffer());
        EXPECT_NE(nullptr, b);
        if (b) {
            EXPECT_EQ(Tonvel::kOk, b->InitFromSignalSource(on ? on : &cue, sample.Source(), leaf, loop, nullptr));
        }
        return b;
    }
    // The cast holds because the fake engine makes the voices. A buffer without a voice gives
    // null, which callers check before use.
    FakeSourceVoice* VoiceOf(const Tonvel::SoundBuffer& b) { return static_cast<FakeSourceVoice*>(b.GetVoice()); }

    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    TestMixerDefinitions mixer;
    Tonvel::MixNode* leaf = nullptr;
    Tonvel::Cue cue;
    TestSample second{1, 16, 8000, std::string(16000, '\0')};   // one second of mono 16-bit
};

// A buffer plays its whole sample as one buffer on a voice of at most twice
// the pitch, with a low-pass and a compressor; it releases the voice when the
// sample ends and can play again.
TEST_F(SoundBufferTest, PlaySubmitsTheWholeSampleAndTheEndReleasesTheVoice)
{
    const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second, true);
    EXPECT_EQ(Tonvel::kBufferIdle, b->GetState());
    EXPECT_TRUE(b->AtEnd());
    ASSERT_EQ(Tonvel::kOk, b->Play(0.0f));
    EXPECT_EQ(Tonvel::kBufferPlaying, b->GetState());
    FakeSourceVoice* voice = VoiceOf(*b);
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(2.0f, voice->maxRatio);
    ASSERT_EQ(1u, voice->buffers.size());
    EXPECT_EQ(16000u, voice->buffers[0].AudioBytes);
    EXPECT_EQ(XAUDIO2_LOOP_INFINITE, voice->buffers[0].LoopCount);
    EXPECT_EQ(XAUDIO2_END_OF_STREAM, voice->buffers[0].Flags);
    EXPECT_EQ(2u, voice->effects.size());
    EXPECT_EQ(1, voice->starts);
    EXPECT_EQ(1, Tonvel::SoundBuffer::LiveVoiceCount());
    EXPECT_TRUE(b->IsPlaying());

    voice->queued = 0;   // the sample ended
    // The end is found by polling: the voice has nothing queued, and the buffer learns of it only
    // at this update.
    b->Update();
    EXPECT_EQ(Tonvel::kBufferIdle, b->GetState());
    // Reads the voice through the pointer taken earlier, which relies on the fake keeping its
    // record after the voice is destroyed.
    EXPECT_TRUE(voice->destroyed);
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    ASSERT_EQ(Tonvel::kOk, b->Play(0.0f));
    EXPECT_EQ(Tonvel::kBufferPlaying, b->GetState());
    b->Stop();
    EXPECT_EQ(Tonvel::kBufferIdle, b->GetState());
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
}

TEST_F(SoundBufferTest, TheHundredAndFirstVoiceIsRefusedAndTheCountNeverDrifts)
{
    std::vector<std::unique_ptr<Tonvel::SoundBuffer>> buffers;
    for (int i = 0; i < Tonvel::kMaxSourceVoices + 1; ++i) {
        buffers.push_back(Buffer(second));
        // Play reports success even for the buffer past the limit. The refusal shows only in its
        // finished state and its missing voice.
        EXPECT_EQ(Tonvel::kOk, buffers.back()->Play(0.0f));
    }
    EXPECT_EQ(Tonvel::kMaxSourceVoices, Tonvel::SoundBuffer::LiveVoiceCount());
    EXPECT_EQ(Tonvel::kBufferFinished, buffers.back()->GetState());
    EXPECT_EQ(nullptr, buffers.back()->GetVoice());
    // Each round frees two voices, one by Stop and one by destruction, and three buffers ask for
    // one. In round 0 buffers 0 and 50 give theirs up, 100 (refused before) and the new 101 take
    // them, and 102 is refused; round 1 then starts by playing 102. A count that missed either way
    // of release would show up as a wrong refusal.
    for (int round = 0; round < 5; ++round) {
        buffers[size_t(round)]->Stop();          // stopped: its voice goes
        buffers[size_t(round) + 50].reset();     // destroyed
        EXPECT_EQ(Tonvel::kOk, buffers.back()->Play(0.0f));
        EXPECT_EQ(Tonvel::kBufferPlaying, buffers.back()->GetState()) << round;
        buffers.push_back(Buffer(second));
        buffers.back()->Play(0.0f);
        EXPECT_EQ(Tonvel::kBufferPlaying, buffers.back()->GetState()) << round;
        EXPECT_EQ(Tonvel::kMaxSourceVoices, Tonvel::SoundBuffer::LiveVoiceCount()) << round;
        buffers.push_back(Buffer(second));
        buffers.back()->Play(0.0f);
        EXPECT_EQ(Tonvel::kBufferFinished, buffers.back()->GetState()) << round;
    }
    buffers.clear();
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    // Compares with the engine's own tally, so a voice leaked while the buffers' counter reads
    // zero would still be seen.
    EXPECT_EQ(0u, platform.engine.LiveSources());

    // The pool holds 500 buffers.
    std::vector<std::unique_ptr<Tonvel::SoundBuffer>> all;
    // Needs an empty pool, which the clear above provides. These buffers are never initialised, so
    // they use up pool places but no voices.
    for (int i = 0; i < Tonvel::kSoundBufferPoolSize; ++i)
        all.emplace_back(Tonvel::AllocateSoundBuffer());
    EXPECT_NE(nullptr, all.back());
    EXPECT_EQ(nullptr, Tonvel::AllocateSoundBuffer());
    // Destroying one buffer must give its place back before the next allocation, which is why the
    // two steps are separate.
    all.pop_back();
    all.emplace_back(Tonvel::AllocateSoundBuffer());
    EXPECT_NE(nullptr, all.back());
}

// A delay between 0.2 and 0.5 s starts the sample that long after Play; a
// pause in the wait keeps the rest of it for the resume.
TEST_F(SoundBufferTest, ADelayedStartWaitsItsDelayAndAPauseKeepsTheRest)
{
    // The delay is picked anew at each Play, so several trials test the range; the upper bound is
    // exclusive, 499 at most for 500. The clock stands still here, so no trial's start comes due
    // before its buffer is destroyed.
    for (int trial = 0; trial < 20; ++trial) {
        const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second);
        b->SetStartDelays(200, 500);
        ASSERT_EQ(Tonvel::kOk, b->Play(0.0f));
        EXPECT_GE(b->GetChosenDelay(), 200u);
        EXPECT_LE(b->GetChosenDelay(), 499u);
        EXPECT_EQ(Tonvel::kBufferWaiting, b->GetState());
        EXPECT_TRUE(b->IsPlaying());
        EXPECT_EQ(gNow + b->GetChosenDelay(), b->GetDueTick());
    }
    const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second);
    // Equal bounds leave no choice, so the delay is exactly 500 and the ticks below can be worked
    // out.
    b->SetStartDelays(500, 500);
    ASSERT_EQ(Tonvel::kOk, b->Play(0.0f));
    EXPECT_FLOAT_EQ(1.5f, b->GetDuration());   // 500 ms and one second of sample
    FakeSourceVoice* voice = VoiceOf(*b);
    ASSERT_NE(nullptr, voice);
    EXPECT_TRUE(voice->buffers.empty());
    // Played at 1000, the start is due at 1500. Pausing at 1100 leaves 400, and the resume at 6100
    // moves the due tick to 6500.
    gNow += 100;
    b->Pause();
    EXPECT_EQ(Tonvel::kBufferPaused, b->GetState());
    gNow += 5000;
    // The old due tick of 1500 is long past by now, so an entry that survived the pause would
    // submit the sample here.
    Tonvel::GetTimerThread().FireDueEntries(gNow);
    EXPECT_TRUE(voice->buffers.empty());
    ASSERT_EQ(Tonvel::kOk, b->Resume());
    EXPECT_EQ(Tonvel::kBufferWaiting, b->GetState());
    EXPECT_EQ(gNow + 400, b->GetDueTick());
    // The time is passed in while the clock stays at 6100. Moving gNow instead would let the timer
    // thread fire the entry on its own, before the test has checked the tick just short of it.
    Tonvel::GetTimerThread().FireDueEntries(gNow + 399);
    EXPECT_EQ(Tonvel::kBufferWaiting, b->GetState());
    Tonvel::GetTimerThread().FireDueEntries(gNow + 400);
    EXPECT_EQ(Tonvel::kBufferPlaying, b->GetState());
    EXPECT_EQ(1u, voice->buffers.size());

    // Paused on the tick it was played, the whole delay is left: the resume
    // waits all of it and then submits the sample, rather than starting a
    // voice with nothing queued.
    const std::unique_ptr<Tonvel::SoundBuffer> early = Buffer(second);
    early->SetStartDelays(300, 300);
    ASSERT_EQ(Tonvel::kOk, early->Play(0.0f));
    early->Pause();
    ASSERT_EQ(Tonvel::kOk, early->Resume());
    EXPECT_EQ(Tonvel::kBufferWaiting, early->GetState());
    EXPECT_EQ(gNow + 300, early->GetDueTick());
    FakeSourceVoice* earlyVoice = VoiceOf(*early);
    ASSERT_NE(nullptr, earlyVoice);
    EXPECT_TRUE(earlyVoice->buffers.empty());
    Tonvel::GetTimerThread().FireDueEntries(gNow + 300);
    EXPECT_EQ(Tonvel::kBufferPlaying, early->GetState());
    EXPECT_EQ(1u, earlyVoice->buffers.size());
}

// A delayed start the timer thread cannot take never comes: the buffer ends
// at once with the failure reported, rather than waiting for ever.
TEST_F(SoundBufferTest, ADelayedStartTheTimerThreadRefusesEndsTheBuffer)
{
    // Stopped before Play, so that the delayed start has nowhere to be queued.
    Tonvel::GetTimerThread().Stop();
    const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second);
    b->SetStartDelays(200, 300);
    EXPECT_EQ(Tonvel::kErrVoiceStart, b->Play(0.0f));
    EXPECT_EQ(Tonvel::kBufferFinished, b->GetState());
    EXPECT_TRUE(b->AtEnd());
    // A waiting buffer already holds a voice, so the failed start must not leave one counted.
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    EXPECT_EQ(Tonvel::kErrVoiceStart, Tonvel::GetLastErrorCode());
}

TEST_F(SoundBufferTest, AStreamPlaceholderAndAMissingMixNodeAreRefused)
{
    std::unique_ptr<Tonvel::SoundBuffer> b(Tonvel::AllocateSoundBuffer());
    // The source is valid here, so the missing mix node alone causes the refusal.
    EXPECT_EQ(Tonvel::kErrNoMixNode, b->InitFromSignalSource(&cue, second.Source(), nullptr, false, nullptr));
    b.reset(Tonvel::AllocateSoundBuffer());
    // A source with no file opened that still reports a seek table size of 1; the buffer must turn
    // it down instead of submitting it.
    struct Placeholder final : Tonvel::ADPCMFile {
        Placeholder() : ADPCMFile(0) {}
        DWORD GetSeekTableSize() override { return 1; }
    };
    EXPECT_EQ(Tonvel::kErrSubmit, b->InitFromSignalSource(&cue, new Placeholder, leaf, false, nullptr));
}

// Levels of a pan node: -50 dB or below is silence, else the amplitude.
TEST_F(SoundBufferTest, PanLevelsAtOrBelowMinusFiftyDecibelsAreSilent)
{
    const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second);
    // The amplitude is 10 to the power of dB / 20, so -20 gives 0.1. The formula would still give
    // about 0.003 at -50, but the cut-off includes that value and the result must be 0, while
    // -49.9 keeps its small level.
    const float db[6] = {-50.0f, -80.0f, 0.0f, -6.0f, -49.9f, -20.0f};
    b->SetOutputLevels(db);
    const float expected[6] = {0.0f, 0.0f, 1.0f, 0.501187f, 0.003206f, 0.1f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], b->GetOutputLevels()[i], 1e-5f) << i;
}

TEST_F(SoundBufferTest, TheAmplitudeIsTheLoudestChannelsMeanMagnitudeAndNothingPastTheEnd)
{
    // Stereo 8-bit at 100 frames a second: the left channel at 64, the right at -128.
    std::string frames;
    for (int i = 0; i < 100; ++i)
        frames += std::string{char(64), char(-128)};
    const TestSample stereo(2, 8, 100, frames);
    const std::unique_ptr<Tonvel::SoundBuffer> once = Buffer(stereo);
    const std::unique_ptr<Tonvel::SoundBuffer> looping = Buffer(stereo, true);
    // Samples count as signed: the right channel's magnitude is 128 / 128 = 1 and the left's 64 /
    // 128 = 0.5. The louder channel is taken, not the average of the two.
    EXPECT_FLOAT_EQ(1.0f, once->GetAmplitude(0.0f));
    // At 100 frames a second the window is ten frames and starts at frame 95, the fraction of 95.5
    // being dropped. Frames 95 to 99 hold data, and the sum is still divided by ten: 5 / 10 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, once->GetAmplitude(0.955f));   // five of the ten frames lie past the data
    EXPECT_EQ(0.0f, once->GetAmplitude(1.5f));
    // Frame 150 wraps to frame 50 in a looping buffer, where the one played once has nothing left.
    EXPECT_FLOAT_EQ(1.0f, looping->GetAmplitude(1.5f));
    // 200 bytes are 100 frames, one second, so 0.5 s lies inside the data and the zero comes from
    // the silence itself.
    const TestSample quiet(1, 16, 100, std::string(200, '\0'));
    EXPECT_EQ(0.0f, Buffer(quiet)->GetAmplitude(0.5f));
}

TEST(AttenuationCurve, IsFlatForEqualDistancesAndFallsAsMinimumOverDistance)
{
    X3DAUDIO_DISTANCE_CURVE_POINT flat[Tonvel::kCurvePoints];
    // With no span to fall over, the gain stays full even beyond the maximum distance.
    Tonvel::BuildAttenuationCurve(5.0f, 5.0f, flat);
    for (const float d : {0.0f, 1.0f, 4.0f, 5.0f, 50.0f})
        EXPECT_EQ(1.0f, Tonvel::EvaluateAttenuationCurve(flat, d)) << d;

    X3DAUDIO_DISTANCE_CURVE_POINT curve[Tonvel::kCurvePoints];
    Tonvel::BuildAttenuationCurve(1.0f, 100.0f, curve);
    const struct {
        float distance, gain, tolerance;
    } rows[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {80.0f, 0.13f, 0.01f}, {100.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f}};
    // A tolerance of zero demands the exact value: full gain up to the minimum distance, and
    // nothing from the maximum on.
    for (const auto& r : rows)
        EXPECT_NEAR(r.gain, Tonvel::EvaluateAttenuationCurve(curve, r.distance), r.tolerance) << r.distance;
    for (int i = 1; i < Tonvel::kCurvePoints; ++i)
        EXPECT_LE(curve[i].DSPSetting, curve[i - 1].DSPSetting) << i;   // never louder further away
}

TEST(VoiceParameterRules, VolumeIsCappedAtFullAndPitchAtTwoOctaves)
{
    // The silence test looks at the first level alone: the sum here is -40 dB, which would be
    // audible, yet the offset cannot lift a level of -50.
    EXPECT_EQ(0.0f, Tonvel::VoiceVolume(-50.0f, 10.0f));
    EXPECT_EQ(0.0f, Tonvel::VoiceVolume(-70.0f, 0.0f));
    // The sum of +3 dB is cut to full volume; below that the levels simply add, as -3 and -3 give
    // -6 dB, or 0.5012.
    EXPECT_FLOAT_EQ(1.0f, Tonvel::VoiceVolume(-3.0f, 6.0f));
    EXPECT_NEAR(0.5012f, Tonvel::VoiceVolume(-3.0f, -3.0f), 1e-4f);
    // The second argument counts octaves: two give a ratio of 4, and five would give 32 but are
    // capped at 4.
    EXPECT_FLOAT_EQ(4.0f, Tonvel::VoiceFrequencyRatio(1.0f, 2400.0f / 1200.0f));
    EXPECT_FLOAT_EQ(4.0f, Tonvel::VoiceFrequencyRatio(1.0f, 5.0f));
    // The first argument is not a plain factor: its excess over 1 acts as octaves, so 1 / 0.9
    // gives 2 to the power of 0.111, or 1.0801.
    EXPECT_NEAR(1.0801f, Tonvel::VoiceFrequencyRatio(1.0f / 0.9f, 0.0f), 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, Tonvel::VoiceFrequencyRatio(1.0f, 0.0f));
}

// What the voice receives: the volume as the first matrix element of a mono
// 3-D sample, the pitch offset as a ratio the voice may limit, a cue at -50 dB silent.
TEST_F(SoundBufferTest, TheVoiceGetsTheCuesVolumePitchAndPlacement)
{
    // Declared before the buffer so that it outlives it, and changed later while the buffer plays.
    Tonvel::Cue threeD;
    threeD.Set3D(true);
    threeD.Set3DDistances(1.0f, 100.0f);
    const std::unique_ptr<Tonvel::SoundBuffer> b = Buffer(second, false, &threeD);
    const float origin[3] = {0.0f, 0.0f, 0.0f}, front[3] = {0.0f, 0.0f, 1.0f}, top[3] = {0.0f, 1.0f, 0.0f};
    Tonvel::UpdateListener(0.0f, origin, front, top);
    const float at[3] = {0.0f, 0.0f, -80.0f};   // 80 units from the listener
    b->Set3DPosition(at);
    // The z coordinate changes sign on its way into the emitter; the distance is 80 either way.
    EXPECT_EQ(80.0f, b->GetEmitter().Position.z);
    b->AddGainOffset(-6.0f);
    b->AddPitchOffset(2400);
    // Offsets and position were set before there was a voice, so Play itself has to apply them.
    ASSERT_EQ(Tonvel::kOk, b->Play(0.0f));
    FakeSourceVoice* voice = VoiceOf(*b);
    ASSERT_NE(nullptr, voice);
    ASSERT_FALSE(voice->matrix.empty());
    const float expected = std::pow(10.0f, -6.0f / 20.0f) * b->GetCurveGain(80.0f);
    EXPECT_NEAR(expected, voice->matrix[0], 1e-4f);
    // The check above takes its gain from the buffer's own curve and would pass with a wrong one.
    // This one fixes the value independently, at about 0.065.
    EXPECT_NEAR(0.13f * 0.501f, voice->matrix[0], 0.01f);
    EXPECT_FLOAT_EQ(4.0f, voice->ratio);   // asked for; the voice keeps it within its largest ratio
    EXPECT_FLOAT_EQ(1.0f, voice->filter.Frequency);

    threeD.SetVolume(-50.0f);
    // Changing the cue does not by itself update a playing voice in this test; this call reads the
    // cue's new volume and passes it on.
    b->ApplyVoiceParameters();
    EXPECT_EQ(0.0f, voice->matrix[0]);
}

TEST(SilenceSource, LastsItsDurationFromTheOffsetAndItsRemainingTimeAgainAfterAPause)
{
    gNow = 0;
    Tonvel::SetTickSource(&TestTicks);
    Tonvel::SilenceSource silence(2.0f);
    EXPECT_FALSE(silence.AtEnd());
    ASSERT_EQ(Tonvel::kOk, silence.Play(0.5f));
    // Starting 0.5 s into 2 s leaves 1500 ms. The end comes only after that time has been passed,
    // so 1500 is still inside and 1501 is not.
    gNow = 1500;
    EXPECT_FALSE(silence.AtEnd());
    gNow = 1501;
    EXPECT_TRUE(silence.AtEnd());
    EXPECT_FALSE(silence.IsPlaying());
    silence.Stop();
    silence.Play(0.0f);
    gNow = 2501;
    silence.Pause();
    EXPECT_FALSE(silence.IsPlaying());
    EXPECT_FALSE(silence.AtEnd());
    gNow = 10000;
    silence.Play(0.0f);   // resumes
    gNow = 11999;
    EXPECT_FALSE(silence.AtEnd());
    gNow = 12001;
    EXPECT_TRUE(silence.AtEnd());
    EXPECT_EQ(2.0f, silence.GetDuration());
    EXPECT_EQ(0.0f, silence.GetAmplitude(0.1f));
    EXPECT_FALSE(silence.IsLoop());
    // No fixture cleans up here, so the test restores the clock itself, after the last call that
    // reads the time.
    Tonvel::SetTickSource(nullptr);
}

} // namespace
