/*
 * Drives the sound driver through set-up, listener updates and teardown against a fake platform
 * that records what the engine was asked to do, then opens it once on the real engine. The
 * listener, the last error and the timer thread are reached through free functions and outlive a
 * single driver, so each test stops the thread before its driver is destroyed.
 */
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"

#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order: the driver goes first, while the settings, the fake
// platform and the core still exist.
class DriverTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        driver.StopTimerThread();
        // The last error is shared state, so a failure provoked by one test must not be seen by
        // the next.
        Tonvel::ClearLastError();
    }
    Tonvel::Result Init() { return driver.Init(&settings, nullptr, Tonvel::HostCallbacks(), true, false); }

    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    const uint32_t settings[4] = {0, 0, 0, 1};
    Tonvel::Driver driver;
};

TEST_F(DriverTest, AMonoOnlyMachineFailsWithThirteenAndReleasesTheEngine)
{
    // The list has one entry per device, giving its channel count; here no device has two, so Init
    // has nothing to choose.
    platform.engine.deviceChannels = {1};
    EXPECT_EQ(Tonvel::kErrEngineCreation, Init());
    EXPECT_EQ(Tonvel::kErrEngineCreation, Tonvel::GetLastErrorCode());
    EXPECT_STREQ("Initialize", Tonvel::GetLastErrorOperation());
    EXPECT_EQ(0, platform.engine.references);
    EXPECT_EQ(nullptr, driver.GetEngine());
}

TEST_F(DriverTest, TheFirstStereoDeviceGetsTheMasterVoiceAndTheListenerDefaults)
{
    // Device 0 is mono and is passed over; device 1 is the first with two channels, hence
    // masteringDevice 1 below.
    platform.engine.deviceChannels = {1, 2};
    ASSERT_EQ(Tonvel::kOk, Init());
    EXPECT_EQ(1, platform.engine.masteringDevice);
    EXPECT_EQ((std::vector<std::string>{"Master"}), platform.voiceNames);
    EXPECT_EQ(&platform.engine.master, static_cast<IXAudio2Voice*>(driver.GetMasteringVoice()));
    EXPECT_NE(nullptr, platform.engine.registered);
    EXPECT_EQ(Tonvel::kListenerSpeakerMask, platform.x3dMask);
    // Pins the constant itself: 3 is the front left and front right speaker bits, 1 + 2.
    EXPECT_EQ(3u, platform.x3dMask);
    EXPECT_FLOAT_EQ(340.29f, platform.x3dSpeed);
    // Compares addresses: the driver hands back the caller's array, so that array must outlive it.
    EXPECT_EQ(settings, driver.GetSettings());
    EXPECT_TRUE(Tonvel::GetTimerThread().IsRunning());

    const X3DAUDIO_LISTENER& listener = Tonvel::GetListener();
    // The default position follows the same sign rule as SetListener: game z 10 is stored as -10.
    EXPECT_EQ(-10.0f, listener.Position.z);
    EXPECT_EQ(1.0f, listener.OrientFront.z);
    EXPECT_EQ(10.0f, Tonvel::GetListenerGamePosition()[2]);
}

TEST_F(DriverTest, TheListenerIsStoredWithZNegatedAndKeptAsTheGameGaveIt)
{
    ASSERT_EQ(Tonvel::kOk, Init());
    // Each z but the top vector's is non-zero, so a missed negation shows: 3 becomes -3, 4 becomes
    // -4 and 1 becomes -1.
    const float position[3] = {1, 2, 3}, velocity[3] = {0, 0, 4}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    EXPECT_EQ(Tonvel::kOk, driver.SetListener(position, velocity, front, top));
    const X3DAUDIO_LISTENER& listener = Tonvel::GetListener();
    EXPECT_EQ(1.0f, listener.Position.x);
    EXPECT_EQ(2.0f, listener.Position.y);
    EXPECT_EQ(-3.0f, listener.Position.z);
    EXPECT_EQ(-4.0f, listener.Velocity.z);
    EXPECT_EQ(-1.0f, listener.OrientFront.z);
    EXPECT_EQ(3.0f, Tonvel::GetListenerGamePosition()[2]);
}

TEST_F(DriverTest, StartAndStopPassToTheEngineUnchangedAndTheTeardownUndoesTheSetUp)
{
    {
        // A driver in an inner scope, so its destructor has run before the expectations below look
        // at the engine.
        Tonvel::Driver local;
        ASSERT_EQ(Tonvel::kOk, local.Init(nullptr, nullptr, Tonvel::HostCallbacks(), true, false));
        local.StopEngine();
        local.StopEngine();
        local.StartEngine();
        local.StartEngine();
        local.StopTimerThread();
    }
    // The test makes the first four calls, repeats included; the fifth, a StopEngine, comes from
    // the driver's own teardown.
    EXPECT_EQ((std::vector<std::string>{"StopEngine", "StopEngine", "StartEngine", "StartEngine", "StopEngine"}),
              platform.engine.calls);
    EXPECT_TRUE(platform.engine.master.destroyed);
    EXPECT_EQ(nullptr, platform.engine.registered);
    EXPECT_EQ(0, platform.engine.references);
}

// The real engine over OpenAL Soft's null output.
TEST(DriverOnOpenAL, OpensTheDefaultDeviceWithAMasterVoice)
{
    QEL::CoreInitialisedForTest core;
    Tonvel::Driver driver;
    ASSERT_EQ(Tonvel::kOk, driver.Init(nullptr, nullptr, Tonvel::HostCallbacks(), false, false));
    ASSERT_NE(nullptr, driver.GetMasteringVoice());
    XAUDIO2_VOICE_DETAILS details = {};
    driver.GetMasteringVoice()->GetVoiceDetails(&details);
    EXPECT_EQ(2u, details.InputChannels);
    EXPECT_EQ(44100u, details.InputSampleRate);
    EXPECT_EQ(S_OK, driver.StartEngine());
    // There is no fixture here to stop the thread, so the test does it before the driver goes out
    // of scope.
    driver.StopTimerThread();
}

} // namespace
