// Small engine services: the rumble gate, the audio listener's place, the
// top-level window, the cameras' tracked entities and the sign-out.
#include "engine/root/EngineServices.h"
#include "engine/root/EngineTime.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"

#include "input/MorvekInput.h"
#include "platform/win32/WindowMac.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RumbleRecorder : public MorvekInput {
public:
    struct Call {
        int motor;
        float intensity, duration;
        int controller;
    };
    std::vector<Call> calls;
    uint32_t Rumble(int motor, float intensity, float duration, int controller) override
    {
        calls.push_back({motor, intensity, duration, controller});
        return 0;
    }
};

class EngineServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedState = gEngineGameState;
        engine = std::make_unique<MorvekEngine>();
    }
    void TearDown() override
    {
        engine->input = nullptr;
        engine.reset();
        gEngineGameState = savedState;
    }
    int savedState = 0;
    std::unique_ptr<MorvekEngine> engine;
};

TEST_F(EngineServices, VibrationReachesTheInputOnlyWhileTheWorldRuns)
{
    RumbleRecorder input;
    engine->input = &input;
    struct Case {
        int state;
        uint32_t result;
        size_t calls;
    } const cases[] = {
        {Morvek::kGameStateStart, 2, 0},        {Morvek::kGameStateLoading, 2, 0},
        {Morvek::kGameStatePresentation, 2, 0}, {Morvek::kGameStateSystemPause, 2, 0},
        {Morvek::kGameStatePreview, 2, 0},      {Morvek::kGameStateWorld, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        input.calls.clear();
        gEngineGameState = c.state;
        EXPECT_EQ(engine->SetControllerVibration(1, 2, 0.5f, 0.25f), c.result);
        ASSERT_EQ(input.calls.size(), c.calls);
    }
    const RumbleRecorder::Call& call = input.calls[0];
    EXPECT_EQ(call.controller, 1);
    EXPECT_EQ(call.motor, 2);
    EXPECT_FLOAT_EQ(call.intensity, 0.5f);
    EXPECT_FLOAT_EQ(call.duration, 0.25f);

    engine->input = nullptr;   // no input object: refused, not a crash
    EXPECT_EQ(engine->SetControllerVibration(0, 0, 1.0f, 1.0f), 2u);
}

TEST(EngineListener, PositionMovesFromThePlayerToTheEyeOverTwentyUnits)
{
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    const float near[3] = {5.0f, 0.0f, 0.0f}, far[3] = {0.0f, 40.0f, 0.0f}, same[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        const float* player;
        bool firstPerson;
        float expected[3];
    } const cases[] = {
        {"five units: a quarter of the way to the camera", near, false, {3.75f, 0.0f, 0.0f}},
        {"beyond twenty units: the eye", far, false, {0.0f, 0.0f, 0.0f}},
        {"player at the eye", same, false, {0.0f, 0.0f, 0.0f}},
        {"no player: the eye", nullptr, false, {0.0f, 0.0f, 0.0f}},
        {"camera at the player's eyes: the eye", near, true, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float out[3] = {-1.0f, -1.0f, -1.0f};
        MorvekListenerPosition(c.player, eye, c.firstPerson, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]);
    }
    const float offsetEye[3] = {10.0f, 10.0f, 10.0f}, player[3] = {10.0f, 10.0f, 20.0f};
    float out[3];
    MorvekListenerPosition(player, offsetEye, false, out);   // ten units: half way
    EXPECT_FLOAT_EQ(out[2], 15.0f);
}

TEST(EngineWindow, TopLevelWindowFollowsTheParents)
{
    HWND_Mac top, middle, child;
    middle.parent = &top;
    child.parent = &middle;
    EXPECT_EQ(MorvekTopLevelWindow(nullptr), nullptr);
    EXPECT_EQ(MorvekTopLevelWindow(&top), &top);
    EXPECT_EQ(MorvekTopLevelWindow(&child), &top);

    HWND_Mac a, b;   // a broken chain that loops ends instead of hanging
    a.parent = &b;
    b.parent = &a;
    const HWND_Mac* end = MorvekTopLevelWindow(&a);
    EXPECT_TRUE(end == &a || end == &b);
}

TEST_F(EngineServices, CameraTrackedEntitiesAreKeptOnce)
{
    EXPECT_FALSE(engine->IsCameraTrackedRen(0x10005));
    engine->AddCameraTrackedRen(0x10005);
    engine->AddCameraTrackedRen(0x10005);
    engine->AddCameraTrackedRen(0x20007);
    EXPECT_TRUE(engine->IsCameraTrackedRen(0x10005));
    EXPECT_TRUE(engine->IsCameraTrackedRen(0x20007));
    EXPECT_EQ(engine->cameraTrackedRens.size(), 2u);
}

TEST_F(EngineServices, SignOutLoadsItsScreenOnlyWhenPending)
{
    MorvekSetCurrentLevelName("TrainingRoom");
    MorvekHandleSignOut(engine.get());   // a changed user without a pending sign-out
    EXPECT_TRUE(engine->signOutSeen);
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "TrainingRoom");
    EXPECT_EQ(engine->transitionKind, -1);

    engine->signOutPending = true;
    MorvekHandleSignOut(engine.get());
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "OSD_signout.xni");
    EXPECT_EQ(engine->transitionKind, 1);
    EXPECT_FALSE(engine->signOutPending);
    MorvekSetCurrentLevelName("");
}

TEST_F(EngineServices, ClearingTheMovieQueueEmptiesIt)
{
    engine->movieCount = 3;
    engine->ClearMovieQueue();
    EXPECT_EQ(engine->movieCount, 0);
}

} // namespace
