/*
 * Tests the library's public entry points from start-up to shutdown: handles, error records, the
 * clock, the listener, fades, gains and pausing. The fixture supplies a fake engine, a small set
 * of cue definitions and mixer data, and Start passes them to Tonvel_Init. Lookups and releases
 * count locks on the definitions, so a cue that keeps its definition shows up as a nonzero count
 * at the end. The library's state is global, so TearDown shuts it down and puts the settings back
 * before the next test. A last test runs without the fake engine.
 */
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>

namespace {

// Cue definitions of the test's host: name 1 is a 2-D cue of two seconds of
// silence, name 2 a 3-D one looping it; others have none.
struct TestCueDefinitions {
    DefTonvelNode nodes[2] = {};
    int32_t loopInput = 0;
    DefTonvelNoSound silence = {};
    DefTonvelCue flat = {};
    DefTonvelCue looping = {};
    int locks = 0;

    TestCueDefinitions()
    {
        nodes[0].mNodeType = 0;   // NoSound
        nodes[1].mNodeType = 6;   // Loop
        nodes[1].mInputsCount = 1;
        // The struct points into itself here and in the cues below, so it must stay where it was
        // built; a copy would still refer to the first object's nodes.
        nodes[1].mInputs = &loopInput;
        silence.mDuration.mValue = 2.0f;
        flat.mNodes = nodes;
        flat.mNodesCount = 1;
        flat.mNoSounds = &silence;
        flat.mNoSoundsCount = 1;
        flat.playbackProbability = 255;   // always plays
        // Copied after flat is filled in, so both cues share the same nodes and silence. The node
        // count below is what adds the loop, whose input index 0 names the silence.
        looping = flat;
        looping.mNodesCount = 2;
        looping.threeDFlag = 1;
        looping.minDistance = 2.0f;
        looping.maxDistance = 20.0f;
        looping.mDoppler = 1.0f;
    }
};

// The lookup is a plain function with no context argument, so it reaches the running test's
// definitions through this pointer.
TestCueDefinitions* gDefinitions = nullptr;

bool TestLookup(uint32_t name, const void** definition, void** asset)
{
    *definition = name == 1 ? &gDefinitions->flat : name == 2 ? &gDefinitions->looping : nullptr;
    *asset = *definition ? gDefinitions : nullptr;
    // A found name takes one lock, which TestRelease gives back; an unknown name returns null
    // pointers and false and takes none.
    gDefinitions->locks += *definition ? 1 : 0;
    return *definition != nullptr;
}
void TestRelease(void* asset)
{
    if (asset)
        --static_cast<TestCueDefinitions*>(asset)->locks;
}
bool TestBankPath(const char*, char*, char*) { return false; }
// Counted in thousandths of a second: the tests pair 1500 ticks with an update of 1.5 seconds.
uint32_t gFrontTicks = 0;
uint32_t FrontTicks() { return gFrontTicks; }
bool TestCacheCopy(const char*) { return false; }

// The driver keeps this pointer rather than a copy, as the first test checks by address, so the
// array must outlive the library's run.
const uint32_t kSettings[4] = {0, 0, 0, 1};

class FrontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDefinitions = &definitions;
        Tonvel::ClearLastError();
    }
    // Shutdown comes first because it makes leftover cues release their definitions, which the
    // lock check then counts. The fake platform is a member and is still installed at this point,
    // as members are destroyed after TearDown.
    void TearDown() override
    {
        Morvek::TonvelShutdown();
        Tonvel::SetTickSource(nullptr);
        Tonvel::SetErrorPolicy(Tonvel::kPolicyContinue);
        Tonvel::ClearLastError();
        EXPECT_EQ(0, definitions.locks);   // every cue let its definition go
        gDefinitions = nullptr;
    }
    // The defaults give a start that succeeds; a test passes a null cacheCopy to see a missing
    // argument refused, or another language to see a second call ignored.
    Tonvel::Result Start(const char* language = "English", Tonvel::CacheCopy cacheCopy = &TestCacheCopy)
    {
        return Tonvel_Init("root", language, kSettings, mixer.Mixer(), mixer.Presets(), &TestLookup, &TestRelease,
                           &TestBankPath, cacheCopy, nullptr, nullptr, false, false);
    }
    static TonvelCueHandle Create(uint32_t name)
    {
        // Preset to a value that isn't zero, so a handle left unwritten isn't mistaken for the
        // zero of a failed creation.
        TonvelCueHandle handle = 0xDEAD;
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Create("test", name, false, &handle));
        return handle;
    }

    // Members are built in this order and destroyed in reverse, so the core outlives the fake
    // platform, and the platform outlives the definitions.
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    TestCueDefinitions definitions;
    TestMixerDefinitions mixer;
};

TEST_F(FrontTest, StartUpRefusesAMissingArgumentAndASecondCallKeepsTheFirstSetUp)
{
    EXPECT_EQ(Tonvel::kErrNullArgument, Start("English", nullptr));
    EXPECT_EQ(Tonvel::kErrNullArgument, Tonvel::GetLastErrorCode());
    EXPECT_STREQ("Tonvel_Init", Tonvel::GetLastErrorOperation());
    EXPECT_FALSE(Morvek::TonvelIsStarted());

    ASSERT_EQ(Tonvel::kOk, Start());   // the provider and the notification (10, 11) may be null
    const Tonvel::Driver* first = Tonvel::GetDriver();
    EXPECT_EQ(Tonvel::kOk, Start("German"));
    EXPECT_EQ(first, Tonvel::GetDriver());
    EXPECT_EQ(&TestLookup, Tonvel::GetDriver()->GetCallbacks().cueDefLookup);
    EXPECT_EQ(kSettings, Tonvel::GetDriver()->GetSettings());
}

TEST_F(FrontTest, AFailedStartUpLeavesNothingAndTheNextOneSucceeds)
{
    // A lone mono device makes engine creation fail part of the way through start-up; the checks
    // that follow look for a cue manager or timer thread left behind.
    platform.engine.deviceChannels = {1};
    EXPECT_EQ(Tonvel::kErrEngineCreation, Start());
    EXPECT_FALSE(Morvek::TonvelIsStarted());
    EXPECT_EQ(nullptr, Tonvel::GetCueManager());
    EXPECT_FALSE(Tonvel::GetTimerThread().IsRunning());

    platform.engine.deviceChannels = {2};
    EXPECT_EQ(Tonvel::kOk, Start());
    EXPECT_TRUE(Morvek::TonvelIsStarted());
    EXPECT_TRUE(Tonvel::GetTimerThread().IsRunning());
}

TEST_F(FrontTest, BeforeStartUpEveryOperationAnswersZeroAndTheClockStands)
{
    float before = 0.0f, after = 0.0f;
    Tonvel::GetAudioTime(&before);
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelUpdate(1.0f));
    Tonvel::GetAudioTime(&after);
    EXPECT_EQ(before, after);

    // Starts as a nonzero handle to prove that creation writes 0 even though it reports success.
    TonvelCueHandle handle = 0x10000;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    EXPECT_EQ(0u, handle);
    bool flag = true;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(0x10000, &flag));
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Is3D(0x10000, &flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Play(0x10000));
    // The three 9s would be out of range once the library runs; here the call returns before it
    // checks them.
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Fade(0x10000, 0.0f, 1.0f, 9, 9, 9));
    EXPECT_FALSE(TonvelCue_IsValid(0x10000));
    EXPECT_EQ(0, Tonvel_GetNumDiskChannelsAvailable());
    EXPECT_EQ(Tonvel::kOk, Tonvel::GetLastErrorCode());
}

TEST_F(FrontTest, TheUpdateAdvancesClockAndCuesAndKeepsTheListenerWithoutAllThreeVectors)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    const float at[3] = {1, 2, 3}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    Morvek::TonvelUpdate(0.0f, at, front, top);
    // The library's own listener has z negated, 3 becoming -3, while the front's getter returns
    // the position as the caller gave it.
    EXPECT_EQ(-3.0f, Tonvel::GetListener().Position.z);
    EXPECT_EQ(3.0f, Morvek::TonvelGetListener().position[2]);

    // The silence counts the library's ticks, which follow the updates here.
    gFrontTicks = 0;
    Tonvel::SetTickSource(&FrontTicks);
    const TonvelCueHandle cue = Create(1);
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(cue));
    float before = 0.0f, after = 0.0f;
    gFrontTicks = 1500;
    Tonvel::GetAudioTime(&before);
    const float elsewhere[3] = {9, 9, 9};
    // The front vector is missing, so the new position is dropped as a whole, yet the clock still
    // advances by 1.5 seconds.
    Morvek::TonvelUpdate(1.5f, elsewhere, nullptr, top);
    Tonvel::GetAudioTime(&after);
    EXPECT_FLOAT_EQ(1.5f, after - before);
    EXPECT_EQ(3.0f, Morvek::TonvelGetListener().position[2]);
    EXPECT_EQ(-3.0f, Tonvel::GetListener().Position.z);
    // The cue started at tick 0 and lasts 2000 ticks, so it still had 500 to go at 1500 and is
    // over at 2501. Its handle stays valid until it is destroyed.
    gFrontTicks = 2501;
    Morvek::TonvelUpdate(1.0f);   // the two seconds are over: finished
    bool playing = true;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(cue, &playing));
    EXPECT_FALSE(playing);
    EXPECT_TRUE(TonvelCue_IsValid(cue));
}

TEST_F(FrontTest, CuesNeedADefinitionAndTakeTheirSettingsFromIt)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    TonvelCueHandle handle = 0xDEAD;
    EXPECT_EQ(Tonvel::kErrCueDefNotFound, TonvelCue_Create("test", 7, false, &handle));
    EXPECT_EQ(0u, handle);
    EXPECT_STREQ("CreateCueDef", Tonvel::GetLastErrorOperation());
    EXPECT_EQ(0u, Morvek::TonvelLiveCueCount());

    const TonvelCueHandle hum = Create(2);
    bool threeD = false, loop = false;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Is3D(hum, &threeD));
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetIsLoop(hum, &loop));
    EXPECT_TRUE(threeD);
    EXPECT_FALSE(loop);   // a loop over silence: only sound buffers loop
    Morvek::TonvelCueState state;
    ASSERT_TRUE(Morvek::TonvelCueGetState(hum, &state));
    EXPECT_EQ(2.0f, state.minDistance);
    EXPECT_EQ(20.0f, state.maxDistance);
    // The live cue holds one lock on its definition; destroying it gives the lock back at once,
    // without waiting for an update.
    EXPECT_EQ(1, definitions.locks);

    TonvelCue_Destroy(hum);
    EXPECT_EQ(0, definitions.locks);
    EXPECT_EQ(Tonvel::kErrInvalidCue, TonvelCue_Play(hum));
    EXPECT_STREQ("TonvelCue_Play", Tonvel::GetLastErrorOperation());
    bool playing = true;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(hum, &playing));   // a stale handle is no error here
    EXPECT_FALSE(playing);
}

TEST_F(FrontTest, FadeArgumentsAreCheckedBeforeTheHandle)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    const struct {
        int afterFade, type, knee;
        // The first three rows each push one argument past its limit: 4, 3 and 7. The last row has
        // the highest accepted values, 3, 2 and 6, so the call gets as far as the handle and fails
        // there.
        Tonvel::Result expected;
    } kCases[] = {{4, 1, 3, Tonvel::kErrOutOfRange}, {1, 3, 3, Tonvel::kErrOutOfRange}, {1, 1, 7, Tonvel::kErrOutOfRange},
                  {3, 2, 6, Tonvel::kErrInvalidCue}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, TonvelCue_Fade(0x10000, -50.0f, 1.0f, c.afterFade, c.type, c.knee))
            << c.afterFade << " " << c.type << " " << c.knee;
}

TEST_F(FrontTest, UserGainsAreClampedAndDiskChannelsAreNotSupported)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    // Gains are held between -50 and 0: -80 is raised to -50, and 6 is lowered to 0.
    Morvek::TonvelSetUserGain("Music", -80.0f);
    EXPECT_EQ(-50.0f, Morvek::TonvelGetUserGain("Music"));
    Morvek::TonvelSetUserGain("Music", 6.0f);
    EXPECT_EQ(0.0f, Morvek::TonvelGetUserGain("Music"));
    EXPECT_EQ(Tonvel::kErrNotSupported, Tonvel_GetNumDiskChannelsAvailable());
    EXPECT_STREQ("Tonvel_GetNumDiskChannelsAvailable", Tonvel::GetLastErrorOperation());
}

TEST_F(FrontTest, TheErrorPolicyKeepsTheRecordOrThrows)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    Morvek::TonvelSetAssertOnError(Tonvel::kPolicyContinue);
    EXPECT_EQ(Tonvel::kErrInvalidCue, TonvelCue_Stop(0x10005));
    EXPECT_EQ(Tonvel::kErrInvalidCue, Tonvel::GetLastErrorCode());
    EXPECT_STREQ("TonvelCue_Stop", Tonvel::GetLastErrorOperation());

    Morvek::TonvelSetAssertOnError(Tonvel::kPolicyThrow);
    EXPECT_THROW(TonvelCue_Stop(0x10005), std::exception);
    // The policy goes back first, so that an error in the next update would be returned and not
    // thrown.
    Morvek::TonvelSetAssertOnError(Tonvel::kPolicyContinue);
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelUpdate(0.0f));   // the lock was left by the exception
}

TEST_F(FrontTest, PauseAndResumeStopAndStartTheEngine)
{
    ASSERT_EQ(Tonvel::kOk, Start());
    Morvek::TonvelPauseAll();
    EXPECT_FALSE(Morvek::TonvelIsEngineRunning());
    Morvek::TonvelResumeAll();
    EXPECT_TRUE(Morvek::TonvelIsEngineRunning());
    // The whole list is compared, so it also shows that start-up itself makes no StartEngine call
    // on the fake.
    EXPECT_EQ((std::vector<std::string>{"StopEngine", "StartEngine"}), platform.engine.calls);
}

} // namespace

// The real engine over OpenAL Soft's null output, started and shut down as
// the engine's runs do (AddressSanitizer tells of a voice left behind).
TEST(FrontOnOpenAL, StartsAndShutsDownThreeTimes)
{
    QEL::CoreInitialisedForTest core;
    TestCueDefinitions definitions;
    TestMixerDefinitions mixer;
    gDefinitions = &definitions;
    Tonvel::ClearLastError();
    // Repeated so that anything a shutdown leaves behind gets in the way of the next start. With
    // no FakeDriverPlatform here, the default platform makes the engine.
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(Tonvel::kOk, Tonvel_Init("root", "English", kSettings, mixer.Mixer(), mixer.Presets(), &TestLookup, &TestRelease,
                                           &TestBankPath, &TestCacheCopy, nullptr, nullptr, true, false))
            << run;
        ASSERT_NE(nullptr, Tonvel::GetDriver()->GetMasteringVoice());
        // The mixer's leaves have their submix voices; "Silence" holds them down.
        const Tonvel::SubmixLeaf* music = Tonvel::Mixer::Get().FindSubmixLeaf("Music");
        ASSERT_NE(nullptr, music);
        EXPECT_NE(nullptr, music->GetOwnVoice());
        EXPECT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Silence"), 0.0f));
        // The preset is activated with a fade time of zero, and this update brings the leaf to its
        // level before it is read.
        Morvek::TonvelUpdate(0.0f);
        EXPECT_EQ(-50.0f, music->GetLevel());
        // The reverb node's voice holds its processor; the send's route is set.
        ASSERT_NE(nullptr, Tonvel::Mixer::Get().FindNode("Hall"));
        EXPECT_NE(nullptr, Tonvel::Mixer::Get().FindNode("Hall")->GetOwnVoice());
        EXPECT_EQ(Tonvel::kOk, Tonvel::GetLastErrorCode());
        TonvelCueHandle cue = 0;
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Create("test", 2, false, &cue));
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Play(cue));
        Morvek::TonvelUpdate(0.1f);
        // The cue is still playing and was not destroyed, so shutdown itself has to release its
        // definition for the lock count to be 0.
        Morvek::TonvelShutdown();
        EXPECT_FALSE(Morvek::TonvelIsStarted());
        EXPECT_EQ(0, definitions.locks);
    }
    // The definitions are local to this test, so the pointer is cleared before they go out of
    // scope.
    gDefinitions = nullptr;
}
