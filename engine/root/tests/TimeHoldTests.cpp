// Time holds and slow motion over the engine's time mode and time scale.
#include "engine/base/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/root/MorvekEngine.h"

#include "game/player/PlayerManager.h"

#include <gtest/gtest.h>

using namespace Morvek;

namespace {

// Drives time holds and slow motion one simulated frame at a time and checks the engine's time
// mode, game time and time scale target. The fixture creates the engine and player manager globals
// before the effects manager and deletes them in reverse order. Frame stands in for the main loop:
// it sets the bounded step, adds to game time if the mode is running, then calls Update, so a mode
// change made in Update first shows in the next frame's game time.
class TimeHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorvekResetEngineTime();
        gpMorvekEngine = new MorvekEngine;
        gpPlayerManager = new PlayerManager;
        effects = new FullScreenEffectsMgr;
    }
    void TearDown() override
    {
        delete effects;
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        MorvekResetEngineTime();
    }
    // One frame: the bounded step always runs; game time only while running.
    void Frame(float step)
    {
        gEngineBoundedFrameTime = step;
        if (gEngineTimeMode == kTimeRunning)
            gEngineGameTime += step;
        effects->Update(step);
    }
    FullScreenEffectsMgr* effects = nullptr;
};

TEST_F(TimeHoldTest, HoldRunsOnTheBoundedStepAndRestoresTheSavedMode)
{
    // The first Frame still adds 0.05 to game time, because the hold takes over the mode in
    // Update, after that addition. The second adds nothing, so game time stays at 0.05.
    effects->StartTimeHold({1, 0.1f});
    Frame(0.05f);
    EXPECT_EQ(gEngineTimeMode, kTimeHeld);
    effects->StartTimeHold({2, 5.0f});  // ignored while one runs
    EXPECT_EQ(effects->hold.kind, 1);
    Frame(0.05f);
    EXPECT_EQ(gEngineGameTime, 0.05f) << "game time stands still while held";
    Frame(0.05f);
    EXPECT_EQ(gEngineTimeMode, kTimeRunning);
    effects->StartTimeHold({2, 0.05f});  // after the end: starts at once
    EXPECT_EQ(effects->hold.kind, 2);
    EXPECT_TRUE(effects->IsHolding());
}

TEST_F(TimeHoldTest, PauseRequestedDuringAHoldSurvivesIt)
{
    effects->StartTimeHold({1, 0.05f});
    Frame(0.05f);
    // The pause arrives while the hold has the mode, so the end of the hold must not write the
    // saved running mode over it.
    gEngineTimeMode = kTimePaused;
    Frame(0.05f);
    EXPECT_EQ(gEngineTimeMode, kTimePaused);
}

TEST_F(TimeHoldTest, HoldIsRefusedWhileThePlayersBlockIt)
{
    gpPlayerManager->blocking = true;
    effects->StartTimeHold({1, 1.0f});
    EXPECT_FALSE(effects->IsHolding());
    gpPlayerManager->blocking = false;
    // A player count of 2 refuses the hold by itself, with the blocking flag already cleared.
    gpPlayerManager->mPlayerCount = 2;
    effects->StartTimeHold({1, 1.0f});
    EXPECT_FALSE(effects->IsHolding());
}

TEST_F(TimeHoldTest, SlowMotionByTwoForOneSecondEndsAfterHalfASecondOfGameTime)
{
    effects->StartSlowMotion(2.0f, 1.0f);
    EXPECT_EQ(gpMorvekEngine->timeScaleTarget, 0.5f);
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    EXPECT_TRUE(effects->IsSlowMotionRunning());
    EXPECT_EQ(gpMorvekEngine->timeScaleTarget, 0.5f);
    // Four frames give 0.4, still under 0.5; this one brings 0.525, past the end with room for
    // float rounding.
    Frame(0.125f);
    EXPECT_FALSE(effects->IsSlowMotionRunning());
    EXPECT_EQ(gpMorvekEngine->timeScaleTarget, 1.0f);
}

TEST_F(TimeHoldTest, ResetEndsBothEffects)
{
    effects->StartSlowMotion(4.0f, 10.0f);
    effects->StartTimeHold({1, 3.0f});
    effects->Reset();
    EXPECT_FALSE(effects->IsHolding());
    EXPECT_EQ(gpMorvekEngine->timeScaleTarget, 1.0f);
    Frame(0.1f);
    EXPECT_EQ(gEngineTimeMode, kTimeRunning);
}

} // namespace
