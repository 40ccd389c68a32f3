// The library's pitch and Doppler shift heard: a 440 Hz mono sample played
// through OpenAL Soft's wave-file output, captured and measured. Each case
// plays in a program of its own (this test program, run again for one
// hidden test), since OpenAL Soft reads its output settings once a process.
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelDsp.h"

#include "JovTech/System/Tonvel/tests/CueDefBuilder.h"
#include "JovTech/System/Tonvel/tests/ReverbSend.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "platform/audio/XAudio2.h"
#include "platform/win32/ShellSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kToneHz = 440.0;
constexpr float kSpeed = 34.029f;   // a tenth of the speed of sound

CueDef* gCaptureCue = nullptr;
bool CaptureLookup(uint32_t name, const void** definition, void** asset)
{
    *definition = name == 1 && gCaptureCue ? &gCaptureCue->def : nullptr;
    *asset = nullptr;
    return *definition != nullptr;
}
void CaptureRelease(void*) {}
bool CaptureBankPath(const char*, char*, char*) { return false; }
bool CaptureCacheCopy(const char*) { return false; }
const uint32_t kCaptureSettings[4] = {0, 0, 0, 1};

// The played cases: what the cue does and the frequency the capture hears.
struct CaptureCase {
    const char* what;
    int32_t cents;        // pitch adjust
    float velocityZ;      // the emitter's, in the game's coordinates; the listener is still at the origin
    bool threeD;
    double heardHz;
};
const CaptureCase kCaptureCases[] = {
    {"still emitter", 0, 0.0f, true, 440.0},
    {"emitter approaching at a tenth of the speed of sound", 0, -kSpeed, true, 440.0 * std::exp2(1.0 / 0.9 - 1.0)},
    {"emitter receding at a tenth of the speed of sound", 0, kSpeed, true, 440.0 * std::exp2(1.0 / 1.1 - 1.0)},
    {"2400 cents asked, the voice's largest ratio 2 played", 2400, 0.0f, false, 880.0},
};

// Plays the case named by QO_CAPTURE_CASE for 1.5 s, in a folder of its own
// (QO_CAPTURE_DIR) holding the bank; run only by the test below.
TEST(AudioCapture, DISABLED_PlaysOneCase)
{
    const char* index = std::getenv("QO_CAPTURE_CASE");
    const char* dir = std::getenv("QO_CAPTURE_DIR");
    ASSERT_TRUE(index && dir);
    const CaptureCase& c = kCaptureCases[std::atoi(index)];
    const std::string tone = AudioWrite::SineTone16(1, 44100, kToneHz, 1.0);   // 440 whole cycles: a seamless loop
    ASSERT_TRUE(AudioWrite::WriteBankFiles(std::string(dir) + "/LevelPacks", "capture.re.nv",
                                           AudioWrite::WriteBankPair({AudioWrite::PcmSample("tone", 1, 44100, 16, tone)})));
    CueDef cue;
    const int sample = cue.Sample("Waves/tone");
    const int pitched = c.cents ? cue.Pitch(c.cents, {sample}) : sample;
    cue.Node(Tonvel::kNodeLoop, 0, {pitched});
    cue.def.threeDFlag = c.threeD ? 1 : 0;
    cue.def.minDistance = 20.0f;   // full level at the 10 units it plays from
    cue.def.maxDistance = 100.0f;
    cue.def.mDoppler = 1.0f;
    cue.Finish();
    gCaptureCue = &cue;

    QEL::CoreInitialisedForTest core;
    TestMixerDefinitions mixer;
    ASSERT_EQ(Tonvel::kOk, Tonvel_Init(dir, "English", kCaptureSettings, mixer.Mixer(), mixer.Presets(), &CaptureLookup,
                                       &CaptureRelease, &CaptureBankPath, &CaptureCacheCopy, nullptr, nullptr, true, false));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("capture"));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Default"), 0.0f));
    const float origin[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    Morvek::TonvelUpdate(0.0f, origin, front, top);
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("capture", 1, false, &handle));
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Set3DPositionAndVelocity(handle, 0, 0, 10, 0, 0, c.velocityZ));
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(handle));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        Morvek::TonvelUpdate(0.02f, origin, front, top);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TonvelCue_Destroy(handle);
    Morvek::TonvelShutdown();
    gCaptureCue = nullptr;
}

TEST(AudioCapture, PitchAndDopplerShiftAreHeardInTheCapturedTone)
{
    const fs::path dir = fs::temp_directory_path() / ("qo-capture-" + std::to_string(getpid()));
    for (size_t i = 0; i < std::size(kCaptureCases); ++i) {
        const CaptureCase& c = kCaptureCases[i];
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path capture = dir / "capture.wav";
        ASSERT_EQ(0, AudioCapture::RunWithWaveOutput("AudioCapture.DISABLED_PlaysOneCase", capture.string(),
                                                     {"QO_CAPTURE_CASE=" + std::to_string(i), "QO_CAPTURE_DIR=" + dir.string()}));
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        EXPECT_EQ(44100u, heard.rate);
        // Half a second from 0.5 s in: past the start, before the end.
        EXPECT_GT(AudioCapture::Rms(heard, 0.5, 0.5), 0.01f);
        EXPECT_NEAR(c.heardHz, AudioCapture::Frequency(heard, 0.5, 0.5), c.heardHz * 0.01);
    }
    fs::remove_all(dir);
}

// Plays two tones at once, 200 Hz and 5 kHz, for 1.5 s through a source
// voice whose effect chain holds the library's low-pass, its coefficient
// (QO_LOWPASS) set after the buffer is submitted and before the voice
// starts, as the library's sounds do; run only by the test below.
TEST(AudioCapture, DISABLED_PlaysTwoTonesThroughTheLowPass)
{
    const char* coefficient = std::getenv("QO_LOWPASS");
    ASSERT_NE(coefficient, nullptr);
    IXAudio2* engine = nullptr;
    ASSERT_EQ(S_OK, XAudio2Create(&engine));
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(S_OK, engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr));
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(S_OK, engine->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr));
    IXAPO* lowPass = new Tonvel::DspLowPassXA2;
    XAUDIO2_EFFECT_DESCRIPTOR effect{lowPass, TRUE, 1};
    const XAUDIO2_EFFECT_CHAIN chain{1, &effect};
    ASSERT_EQ(S_OK, voice->SetEffectChain(&chain));
    lowPass->Release();
    std::vector<int16_t> samples(size_t(44100 * 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 44100.0;
        samples[i] = int16_t(32767.0 * (0.3 * std::sin(2.0 * M_PI * 200.0 * t) + 0.3 * std::sin(2.0 * M_PI * 5000.0 * t)));
    }
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = UINT32(samples.size() * 2);
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data());
    ASSERT_EQ(S_OK, voice->SubmitSourceBuffer(&buffer, nullptr));
    const float a = float(std::atof(coefficient));
    ASSERT_EQ(S_OK, voice->SetEffectParameters(0, &a, sizeof a, 0));
    ASSERT_EQ(S_OK, voice->SetVolume(1.0f, 0));
    ASSERT_EQ(S_OK, voice->Start(0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    voice->DestroyVoice();
    master->DestroyVoice();
    engine->Release();
}

// The one-pole low-pass y = a x + (1 - a) y runs on what the voice plays: at
// a = 0.1 the 5 kHz tone is heard at |a / (1 - (1 - a) e^-jw)| = 0.149 of
// its level and the 200 Hz tone at 0.965; at a = 1 both pass as they are.
TEST(AudioCapture, TheVoicesLowPassIsHeardInTheCapturedTones)
{
    const fs::path dir = fs::temp_directory_path() / ("qo-lowpass-" + std::to_string(getpid()));
    struct Case {
        const char* coefficient;
        double low, high;   // the tones' levels relative to those played
    } const cases[] = {{"1", 1.0, 1.0}, {"0.1", 0.965, 0.149}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coefficient);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path capture = dir / "capture.wav";
        ASSERT_EQ(0, AudioCapture::RunWithWaveOutput("AudioCapture.DISABLED_PlaysTwoTonesThroughTheLowPass", capture.string(),
                                                     {std::string("QO_LOWPASS=") + c.coefficient}));
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        ASSERT_EQ(44100u, heard.rate);
        const float low = AudioCapture::ToneLevel(heard, 0.4, 0.5, 200.0);
        const float high = AudioCapture::ToneLevel(heard, 0.4, 0.5, 5000.0);
        ASSERT_GT(low, 0.02f) << "the 200 Hz tone is not heard";
        // The output's own gain scales both tones alike: their ratio is the filter's.
        EXPECT_NEAR(high / low, c.high / c.low, 0.03) << "200 Hz at " << low << ", 5 kHz at " << high;
    }
    fs::remove_all(dir);
}

// Plays a 20 ms burst of 1 kHz at the start of a second of silence through
// a stereo leaf that reaches the master straight and through a send into a
// six-channel submix holding the library's reverb, the send's level
// QO_REVERB_SEND; run only by the test below.
TEST(AudioCapture, DISABLED_PlaysABurstIntoTheReverbSend)
{
    const char* send = std::getenv("QO_REVERB_SEND");
    ASSERT_NE(send, nullptr);
    IXAudio2* engine = nullptr;
    ASSERT_EQ(S_OK, XAudio2Create(&engine));
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(S_OK, engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr));
    XAUDIO2_VOICE_DETAILS details{};
    master->GetVoiceDetails(&details);
    TonvelTest::ReverbSend way;
    ASSERT_TRUE(TonvelTest::OpenReverbSend(engine, master, details.InputSampleRate, &way));
    IXAudio2SubmixVoice* const reverb = way.reverb;
    IXAudio2SubmixVoice* const sendVoice = way.send;
    const float level = float(std::atof(send));
    ASSERT_EQ(S_OK, sendVoice->SetOutputMatrix(reverb, 2, 6, &level, 0));
    XAUDIO2_SEND_DESCRIPTOR fromLeaf[2] = {{0, master}, {0, sendVoice}};
    const XAUDIO2_VOICE_SENDS leafSends{2, fromLeaf};
    IXAudio2SubmixVoice* leaf = nullptr;
    ASSERT_EQ(S_OK, engine->CreateSubmixVoice(&leaf, 2, details.InputSampleRate, 0, 3, &leafSends, nullptr));
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    XAUDIO2_SEND_DESCRIPTOR toLeaf{0, leaf};
    const XAUDIO2_VOICE_SENDS sourceSends{1, &toLeaf};
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(S_OK, engine->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, &sourceSends, nullptr));
    std::vector<int16_t> samples(44100, 0);
    for (size_t i = 0; i < 882; ++i)
        samples[i] = int16_t(16000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = UINT32(samples.size() * 2);
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data());
    ASSERT_EQ(S_OK, voice->SubmitSourceBuffer(&buffer, nullptr));
    const float one = 1.0f;
    ASSERT_EQ(S_OK, voice->SetOutputMatrix(leaf, 1, 2, &one, 0));
    ASSERT_EQ(S_OK, voice->Start(0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    voice->DestroyVoice();
    leaf->DestroyVoice();
    sendVoice->DestroyVoice();
    reverb->DestroyVoice();
    master->DestroyVoice();
    engine->Release();
}

// What a reverb submix gives back is heard: with the send open the burst
// rings on through the mesh's delay lines for the rest of the second, while
// with it shut the burst ends at 20 ms and silence follows. The burst
// itself is heard alike either way: the straight way does not pass the reverb.
TEST(AudioCapture, AReverbSubmixsEchoesOfABurstAreHeardOnlyWithItsSendOpen)
{
    const fs::path dir = fs::temp_directory_path() / ("qo-reverb-" + std::to_string(getpid()));
    float burst[2] = {0, 0}, tail[2] = {0, 0};
    const char* const levels[2] = {"0", "0.5"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(std::string("send at ") + levels[run]);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path capture = dir / "capture.wav";
        ASSERT_EQ(0, AudioCapture::RunWithWaveOutput("AudioCapture.DISABLED_PlaysABurstIntoTheReverbSend", capture.string(),
                                                     {std::string("QO_REVERB_SEND=") + levels[run]}));
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard));
        ASSERT_GT(heard.rate, 0u);
        // The capture starts with the device: find the burst's start.
        size_t start = 0;
        while (start < heard.first.size() && std::fabs(heard.first[start]) < 0.05f)
            ++start;
        ASSERT_LT(start, heard.first.size()) << "the burst is heard";
        const double at = double(start) / heard.rate;
        burst[run] = AudioCapture::Rms(heard, at, 0.015);
        tail[run] = std::max(AudioCapture::Rms(heard, at + 0.1, 0.5), AudioCapture::Rms(heard, at + 0.1, 0.5, true));
    }
    fs::remove_all(dir);
    EXPECT_LT(tail[0], 1e-4f) << "shut, nothing follows the burst";
    EXPECT_GT(tail[1], 0.01f * burst[1]) << "open, the reverb rings on";
    EXPECT_GT(tail[1], 20.0f * tail[0]);
    EXPECT_NEAR(burst[1], burst[0], 0.25f * burst[0]) << "the straight way is heard alike";
}

} // namespace
