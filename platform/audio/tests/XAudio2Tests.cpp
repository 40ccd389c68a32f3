/*
 * Covers engine creation, device details and submix voices, then the routing from source voices to
 * OpenAL gains. The class tests create engines themselves, through COM and through XAudio2Create;
 * the others use the engine and master voice of the shared fixture. Voice names are passed ahead
 * of creation and used up by the next voice, which is how a voice gets its category. That category
 * matters again in the last test, where the name of the destination decides whether a send level
 * sets a source's gain.
 */
#include "AudioTestSupport.h"

#include "platform/audio/XAudio2Engine.h"
#include "platform/audio/XAudio2Voice.h"

#include <cstdlib>
#include <cwchar>

namespace {

// Follows the reference count: creation gives 1, the successful query makes it 2, the refused one
// adds nothing, and the two releases return 1 and then 0.
TEST(XAudio2Class, CoCreateInstanceMakesAnEngineThatReleaseDestroys)
{
    // Has to come before CoCreateInstance, which finds a class by its registered ID.
    QEL::RegisterXAudio2Class();
    for (const CLSID* classId : {&QEL::kClsidXAudio2, &QEL::kClsidXAudio2Debug}) {
        void* object = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(*classId, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object));
        auto* engine = static_cast<IXAudio2*>(object);
        void* again = nullptr;
        ASSERT_EQ(S_OK, engine->QueryInterface(IID_IXAudio2, &again));
        // Asking for the same interface must return the same pointer, as COM requires for object
        // identity.
        EXPECT_EQ(object, again);
        EXPECT_EQ(E_NOINTERFACE, engine->QueryInterface(IID_IXAPOParameters, &again));
        EXPECT_EQ(1u, engine->Release());
        EXPECT_EQ(0u, engine->Release());
    }
}

TEST(XAudio2Class, InitializeWithoutAnAudioDeviceFails)
{
    // A fresh process whose OpenAL Soft knows no output driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Assertions made in the child would not reach the parent, so both conditions are folded into
    // the exit code: 0 when creation fails and the pointer is still null. The changed environment
    // stays in the child too.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            IXAudio2* engine = nullptr;
            const HRESULT result = XAudio2Create(&engine);
            std::exit(FAILED(result) && engine == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

using EngineTest = AudioEngineTest;

TEST_F(EngineTest, DeviceDetailsDescribeTheOpenAlDevice)
{
    UINT32 count = 0;
    EXPECT_EQ(S_OK, engine_->GetDeviceCount(&count));
    EXPECT_EQ(1u, count);
    XAUDIO2_DEVICE_DETAILS details;
    ASSERT_EQ(S_OK, engine_->GetDeviceDetails(0, &details));
    // Two names of 256 wide characters at 4 bytes make 2048; the role adds 4 and the extensible
    // format 40. A change in packing or character width would break this sum.
    EXPECT_EQ(2092u, sizeof details);
    EXPECT_GT(std::wcslen(details.DeviceID), 0u);
    EXPECT_EQ(0, std::wcscmp(details.DeviceID, details.DisplayName));
    EXPECT_EQ(GlobalDefaultDevice, details.Role);
    const WAVEFORMATEXTENSIBLE& f = details.OutputFormat;
    EXPECT_EQ(WAVE_FORMAT_EXTENSIBLE, f.Format.wFormatTag);
    EXPECT_EQ(2, f.Format.nChannels);
    EXPECT_EQ(44100u, f.Format.nSamplesPerSec);
    // 44100 frames x 2 channels x 2 bytes.
    EXPECT_EQ(176400u, f.Format.nAvgBytesPerSec);
    // The part of the extensible format after the basic header: 2 + 4 + 16 bytes.
    EXPECT_EQ(22, f.Format.cbSize);
    // Front left is 1 and front right is 2, which together make a stereo mask.
    EXPECT_EQ(3u, f.dwChannelMask);
}

TEST_F(EngineTest, VoiceCategoriesComeFromTheNameSetJustBefore)
{
    struct Case {
        const char* name;
        // The lookup is case-sensitive, as "music" gets 0 where "Music" gets 3. An unknown or null
        // name also gives 0.
        uint32_t category;
    } cases[] = {{"Music", 3}, {"music", 0}, {"Master", 1}, {"SendPlayerToReverb", 32}, {"UI", 17}, {nullptr, 0}};
    for (const Case& c : cases) {
        QEL::SetNextVoiceName(c.name);
        IXAudio2SubmixVoice* voice = nullptr;
        ASSERT_EQ(S_OK, engine_->CreateSubmixVoice(&voice, 2, 44100, 0, 0, nullptr, nullptr));
        EXPECT_EQ(c.category, IXAudio2Voice_Mac::FromInterface(voice)->Category()) << (c.name ? c.name : "null");
        IXAudio2SubmixVoice* next = nullptr;
        // No name is set for this one. If the earlier name were kept, it would repeat that
        // category, for example 3 after "Music".
        engine_->CreateSubmixVoice(&next, 2, 44100, 0, 0, nullptr, nullptr);
        EXPECT_EQ(0u, IXAudio2Voice_Mac::FromInterface(next)->Category()) << "the name is used once";
        next->DestroyVoice();
        voice->DestroyVoice();
    }
}

TEST_F(EngineTest, FilterParametersNeedTheFilterFlagAndAKnownType)
{
    IXAudio2SubmixVoice* plain = nullptr;
    IXAudio2SubmixVoice* filtered = nullptr;
    engine_->CreateSubmixVoice(&plain, 2, 44100, 0, 0, nullptr, nullptr);
    engine_->CreateSubmixVoice(&filtered, 2, 44100, XAUDIO2_VOICE_USEFILTER, 0, nullptr, nullptr);
    const XAUDIO2_FILTER_PARAMETERS highPass{HighPassFilter, 0.25f, 2.0f};
    // The parameters are valid, so the refusal can come just from the missing filter flag.
    EXPECT_EQ(XAUDIO2_E_INVALID_CALL, plain->SetFilterParameters(&highPass, 0));
    // The four filter types are numbered 0 to 3, so 4 is the first value outside them.
    const XAUDIO2_FILTER_PARAMETERS badType{XAUDIO2_FILTER_TYPE(4), 1.0f, 1.0f};
    EXPECT_EQ(XAUDIO2_E_INVALID_CALL, filtered->SetFilterParameters(&badType, 0));
    const XAUDIO2_FILTER_PARAMETERS set{HighPassFilter, 0.25f, 2.0f};
    EXPECT_EQ(S_OK, filtered->SetFilterParameters(&set, 0));
    // The type is an input here: it selects which record is read into the other two fields. They
    // start at 0 so that the stored 0.25 and 2 can be told apart.
    XAUDIO2_FILTER_PARAMETERS got{HighPassFilter, 0, 0};
    filtered->GetFilterParameters(&got);
    EXPECT_EQ(0.25f, got.Frequency);
    EXPECT_EQ(2.0f, got.OneOverQ);
    XAUDIO2_FILTER_PARAMETERS untouched{LowPassFilter, 0, 0};
    filtered->GetFilterParameters(&untouched);
    EXPECT_EQ(1.0f, untouched.Frequency) << "each type keeps its own record, {type, 1, 1} at first";
    plain->DestroyVoice();
    filtered->DestroyVoice();
}

// An effect that counts its references and the parameters it was given.
struct FakeEffect : IXAPOParameters {
    // Starts at 1 for the test's own hold. Release does not delete at 0, because the effects are
    // locals of the test.
    int references = 1;
    int parameterCalls = 0;
    UINT32 lastSize = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!(id == IID_IXAPOParameters))
            return E_NOINTERFACE;
        *object = static_cast<IXAPOParameters*>(this);
        // A successful query hands out a new reference, which the caller has to release.
        ++references;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    void SetParameters(const void*, UINT32 size) override
    {
        ++parameterCalls;
        lastSize = size;
    }
    void GetParameters(void*, UINT32) override {}
};

TEST_F(EngineTest, EffectChainsHoldTheirEffectsAndPassParameters)
{
    FakeEffect first, second;
    // The third entry has no effect object, so index 2 is a valid position with nothing to receive
    // parameters, while index 3 is past the end. The two get different errors below.
    XAUDIO2_EFFECT_DESCRIPTOR descriptors[] = {{&first, TRUE, 2}, {&second, TRUE, 2}, {nullptr, FALSE, 2}};
    const XAUDIO2_EFFECT_CHAIN chain{3, descriptors};
    IXAudio2SubmixVoice* voice = nullptr;
    ASSERT_EQ(S_OK, engine_->CreateSubmixVoice(&voice, 2, 44100, 0, 0, nullptr, &chain));
    // One reference is the test's own and the other is held by the chain.
    EXPECT_EQ(2, first.references);
    EXPECT_EQ(2, second.references);
    const float parameters[4] = {};
    // The voice has to query the effect for its parameter interface, which briefly raises the
    // count to 3.
    EXPECT_EQ(S_OK, voice->SetEffectParameters(1, parameters, sizeof parameters, 0));
    EXPECT_EQ(1, second.parameterCalls);
    EXPECT_EQ(sizeof parameters, second.lastSize);
    EXPECT_EQ(2, second.references) << "the parameter interface is released again";
    EXPECT_EQ(E_NOTIMPL, voice->SetEffectParameters(2, parameters, sizeof parameters, 0));
    EXPECT_EQ(XAUDIO2_E_INVALID_CALL, voice->SetEffectParameters(3, parameters, sizeof parameters, 0));
    // A null chain removes the present one and gives up its references, leaving the test's own.
    EXPECT_EQ(S_OK, voice->SetEffectChain(nullptr));
    EXPECT_EQ(1, first.references);
    EXPECT_EQ(1, second.references);
    // Puts the chain back, so that destroying the voice has references to release.
    voice->SetEffectChain(&chain);
    voice->DestroyVoice();
    EXPECT_EQ(1, first.references) << "destroying the voice releases its chain";
}

TEST_F(EngineTest, SendLevelsBecomeSourceGains)
{
    // A name serves one voice, so it is set immediately before each creation.
    QEL::SetNextVoiceName("Music");
    IXAudio2SubmixVoice* music = nullptr;
    engine_->CreateSubmixVoice(&music, 2, 44100, 0, 0, nullptr, nullptr);
    QEL::SetNextVoiceName("SendUIToReverb");
    IXAudio2SubmixVoice* reverbSend = nullptr;
    engine_->CreateSubmixVoice(&reverbSend, 2, 44100, 0, 0, nullptr, nullptr);
    XAUDIO2_SEND_DESCRIPTOR toMaster{0, master_};
    const XAUDIO2_VOICE_SENDS musicSends{1, &toMaster};
    music->SetOutputVoices(&musicSends);

    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* a = nullptr;
    IXAudio2SourceVoice* b = nullptr;
    XAUDIO2_SEND_DESCRIPTOR sends[] = {{0, music}, {0, reverbSend}};
    // Both sources get the same two destinations, which lets the steps show that a level set on
    // one leaves the other alone.
    const XAUDIO2_VOICE_SENDS sourceSends{2, sends};
    engine_->CreateSourceVoice(&a, &format, 0, 2.0f, nullptr, &sourceSends, nullptr);
    engine_->CreateSourceVoice(&b, &format, 0, 2.0f, nullptr, &sourceSends, nullptr);
    EXPECT_EQ(0.0f, Gain(a)) << "a new voice is silent";

    struct Step {
        IXAudio2Voice* from;
        IXAudio2Voice* to;
        float level;
        // Gains expected after the step. They carry over from row to row, so b keeps 0.75 once its
        // own step has set it.
        float gainA, gainB;
    };
    const Step steps[] = {
        {a, music, 0.5f, 0.5f, 0.0f},       // a's own send: only a changes
        {a, reverbSend, 0.25f, 0.5f, 0.0f}, // sends to reverb never set the gain
        {b, music, 0.75f, 0.5f, 0.75f},
        {a, master_, 0.1f, 0.5f, 0.75f},    // a does not send there: nothing happens
    };
    for (const Step& s : steps) {
        const float level = s.level;
        EXPECT_EQ(S_OK, s.from->SetOutputMatrix(s.to, 1, 2, &level, 0));
        EXPECT_FLOAT_EQ(s.gainA, Gain(a)) << "level " << level;
        EXPECT_FLOAT_EQ(s.gainB, Gain(b)) << "level " << level;
    }
    // The volume goes to the same OpenAL gain as the send level and replaces it instead of
    // multiplying: a reads 0.9, not 0.45.
    a->SetVolume(0.9f, 0);
    b->SetVolume(0.9f, 0);
    EXPECT_FLOAT_EQ(0.9f, Gain(a));
    const float masterLevel = 0.8f;
    // Setting the level from music to master puts each source back to its own send level, dropping
    // the 0.9. The 0.8 itself is not multiplied in, as a returns to 0.5 and not 0.4.
    music->SetOutputMatrix(master_, 2, 2, &masterLevel, 0);
    EXPECT_FLOAT_EQ(0.5f, Gain(a)) << "a send level change upstream re-applies every source's own send";
    EXPECT_FLOAT_EQ(0.75f, Gain(b));

    // The sources go before the submix voices they send to, so that no voice is left with a
    // destroyed destination.
    a->DestroyVoice();
    b->DestroyVoice();
    music->DestroyVoice();
    reverbSend->DestroyVoice();
}

} // namespace
