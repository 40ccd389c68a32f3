// Start-up options: their defaults, the window's place, and an entry that
// cannot bring the platform up.
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineMain.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace Morvek;

namespace {

TEST(EngineStartupOptions, DefaultsAreTheDocumentedOnes)
{
    const EngineStartupOptions options;
    EXPECT_EQ(options.windowWidth, 1024);
    EXPECT_EQ(options.windowX, 100);
    EXPECT_EQ(options.frameRate, 30);
    EXPECT_TRUE(options.wideScreen);
    EXPECT_EQ(options.renderLevel, -1);
    EXPECT_EQ(options.bloomScaleMode, 2);
    EXPECT_EQ(options.inputModeB, 2);
    EXPECT_FLOAT_EQ(options.stickThreshold, 0.35f);
    EXPECT_FLOAT_EQ(options.idleTimeLimit, 300.0f);
    EXPECT_EQ(options.playerCount, 1);
    EXPECT_EQ(options.rendererScratch, 2097152);
    EXPECT_EQ(options.renderOverride[3], -1.0f);
    EXPECT_EQ(options.DestructionMode(), 0);
}

TEST(EngineStartupOptions, DestructionModeFollowsItsTwoSwitches)
{
    EngineStartupOptions options;
    options.destructionModeA = true;
    EXPECT_EQ(options.DestructionMode(), 2);
    options.destructionModeB = true;
    EXPECT_EQ(options.DestructionMode(), 1);
}

TEST(EngineStartupOptions, WindowIsCentredOnlyWhenBothCoordinatesAreMinusOne)
{
    struct Case {
        int windowX, windowY, width;
        bool wide;
        int screenW, screenH;
        int x, y;
    } const cases[] = {
        {-1, -1, 1024, true, 1920, 1080, 448, 252},    // 1024 x 576 on 1920 x 1080
        {-1, -1, 1024, false, 1600, 1200, 288, 216},   // 1024 x 768, 4:3
        {-1, -1, 1024, true, 3840, 1080, 448, 252},    // a double-wide desktop counts as half its width
        {-1, 100, 1024, true, 1920, 1080, -1, 100},    // one coordinate alone does not centre
        {100, 100, 1024, true, 1920, 1080, 100, 100},
    };
    for (const Case& c : cases) {
        EngineStartupOptions options;
        options.windowX = c.windowX;
        options.windowY = c.windowY;
        options.windowWidth = c.width;
        options.wideScreen = c.wide;
        int x = 0, y = 0;
        MorvekPlaceWindow(options, c.screenW, c.screenH, &x, &y);
        EXPECT_EQ(x, c.x) << c.screenW << " x " << c.screenH;
        EXPECT_EQ(y, c.y) << c.screenW << " x " << c.screenH;
    }
}

TEST(EngineEntry, WithoutTheApplicationBundleThePlatformIsNotReadyAndTheEntryReturnsZero)
{
    EngineTest::RecordingHooks hooks;
    static EngineTest::RecordingHooks* made = nullptr;
    made = &hooks;
    SetGameHooksFactory([]() -> GameSpecificHooks* { return made; });
    EXPECT_EQ(GameEntry(nullptr, 0), 0);
    EXPECT_TRUE(hooks.calls.empty());    // nothing else ran
    SetGameHooksFactory(nullptr);
}

} // namespace
