// Start-up options: their defaults, the window's place, and an entry that
// cannot bring the platform up.
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineMain.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/tests/EngineTestSupport.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include <unistd.h>

using namespace Morvek;

namespace {

// Checks start-up options in stages: the values an untouched option set holds, the results derived
// from it (destruction mode and window position), and what MorvekApplyStartupOptions then writes
// into the engine, the renderer and the texture clamp set. One further test runs GameEntry itself
// and expects it to return before any hook is called. Much of this passes through global pointers
// and a hooks factory, so a test that points one of them at a local object sets it back before
// that object dies.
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
    // -1 lies outside [0, 1], so an untouched entry asks for no override.
    EXPECT_EQ(options.renderOverride[3], -1.0f);
    EXPECT_EQ(options.DestructionMode(), 0);
}

TEST(EngineStartupOptions, DestructionModeFollowsItsTwoSwitches)
{
    EngineStartupOptions options;
    options.destructionModeA = true;
    EXPECT_EQ(options.DestructionMode(), 2);
    // The switches do not add up like bits: A alone gives 2, and B on top of it gives 1, not 3.
    options.destructionModeB = true;
    EXPECT_EQ(options.DestructionMode(), 1);
}

TEST(EngineStartupOptions, WindowIsCentredOnlyWhenBothCoordinatesAreMinusOne)
{
    // The last pair, x and y, is the expected position. The height comes from the width and the
    // aspect: 1024 wide gives 1024 * 9 / 16 = 576, so on 1920 x 1080 the margins are (1920 - 1024)
    // / 2 = 448 and (1080 - 576) / 2 = 252.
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
        // No case expects 0, so a call that left the outputs unwritten would fail in every row.
        int x = 0, y = 0;
        MorvekPlaceWindow(options, c.screenW, c.screenH, &x, &y);
        EXPECT_EQ(x, c.x) << c.screenW << " x " << c.screenH;
        EXPECT_EQ(y, c.y) << c.screenW << " x " << c.screenH;
    }
}

TEST(EngineEntry, WithoutTheApplicationBundleThePlatformIsNotReadyAndTheEntryReturnsZero)
{
    EngineTest::RecordingHooks hooks;
    // Static storage lets the lambda below name this pointer without capturing it; a lambda with a
    // capture would not convert to a plain function pointer.
    static EngineTest::RecordingHooks* made = nullptr;
    made = &hooks;
    SetGameHooksFactory([]() -> GameSpecificHooks* { return made; });
    EXPECT_EQ(GameEntry(nullptr, 0), 0);
    EXPECT_TRUE(hooks.calls.empty());    // nothing else ran
    // The factory hands out the address of a local, so it is withdrawn before hooks goes out of
    // scope.
    SetGameHooksFactory(nullptr);
}

} // namespace

namespace {

class ApplyOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the engine is built, so the pointer is already valid while the constructor
        // runs.
        gpMorvekGfx = &gfx;
        engine = new MorvekEngine;
    }
    void TearDown() override
    {
        // Reverse of SetUp: the engine goes first, while gpMorvekGfx still points at a live
        // object.
        delete engine;
        gpMorvekGfx = nullptr;
        MorvekResetEngineTime();
        // For a test that wrote no list this merely fails, and the result is ignored.
        std::remove(clampFile.c_str());
    }

    MorvekGfx gfx;
    MorvekEngine* engine = nullptr;
    // One file per test process: ctest runs the tests of this fixture side by side,
    // and each one's tear-down removes its own list.
    std::string clampFile = ::testing::TempDir() + "clamp-list-" + std::to_string(getpid()) + ".txt";
};

TEST_F(ApplyOptionsTest, RendererSettingsFollowTheOptions)
{
    EngineStartupOptions options;
    options.frameRate = 60;
    options.renderLevel = 12;
    options.renderOverride[0] = 0.5f;
    options.renderOverride[3] = 0.25f;
    options.bloomScaleMode = 1;
    options.levelArgument = "arena";
    options.idleTimeLimit = 42.0f;
    options.noAudio = true;
    MorvekApplyStartupOptions(engine, options);
    EXPECT_FLOAT_EQ(engine->fixedFrameRate, 60.0f);
    EXPECT_EQ(gfx.renderLevel, 8);                 // clamped
    EXPECT_FLOAT_EQ(gfx.overrideSet[3], 0.25f);
    EXPECT_FLOAT_EQ(gfx.scaleValue, 2.0f);
    EXPECT_EQ(engine->currentLevelArgument, "arena");
    EXPECT_FLOAT_EQ(engine->idleTimeLimit, 42.0f);
    EXPECT_TRUE(gEngineAudioOff);

    // A second, untouched object, so values left in gfx by the first call cannot satisfy the
    // checks below.
    MorvekGfx fresh;
    gpMorvekGfx = &fresh;
    options.renderLevel = -1;                       // negative: the renderer keeps its level
    options.renderOverride[0] = 1.5f;               // outside [0, 1]: no override set
    options.bloomScaleMode = 3;
    MorvekApplyStartupOptions(engine, options);
    EXPECT_EQ(fresh.renderLevel, 0);
    EXPECT_FLOAT_EQ(fresh.overrideSet[0], -1.0f);
    EXPECT_FLOAT_EQ(fresh.scaleValue, 0.0f);
    // fresh ends with this body, but TearDown still deletes the engine afterwards and needs a live
    // object behind the pointer.
    gpMorvekGfx = &gfx;
}

TEST_F(ApplyOptionsTest, PostEffectsOffClearsEveryPassSwitchAndEffect)
{
    EngineStartupOptions options;
    // The only option changed from its default here.
    options.postEffectsEnabled = false;
    MorvekApplyStartupOptions(engine, options);
    EXPECT_FALSE(gfx.passSwitchA);
    EXPECT_FALSE(gfx.passSwitchB);
    EXPECT_FALSE(gfx.passSwitchC);
    EXPECT_FLOAT_EQ(gfx.scaleValue, 0.0f);
    EXPECT_FLOAT_EQ(gfx.effectValues[0], 0.0f);
}

TEST_F(ApplyOptionsTest, TheShadowSwitchNeedsThePostEffectsToo)
{
    MorvekRenderer* const saved = gpMorvekRenderer;
    MorvekRenderer renderer;
    gpMorvekRenderer = &renderer;
    // The third column is the expected result: shadows come on only when both switches are set.
    const struct {
        bool shadows, postEffects, enabled;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        EngineStartupOptions options;
        options.shadowsEnabled = c.shadows;
        options.postEffectsEnabled = c.postEffects;
        // Starts from the opposite of the expected value, so a call that never wrote the flag
        // would fail.
        renderer.GetFrameContext().shadows.enabled = !c.enabled;
        MorvekApplyStartupOptions(engine, options);
        EXPECT_EQ(renderer.GetFrameContext().shadows.enabled, c.enabled) << c.shadows << c.postEffects;
    }
    EXPECT_FALSE(EngineStartupOptions().shadowsEnabled);   // off unless a start-up asks for them
    gpMorvekRenderer = saved;
}

TEST_F(ApplyOptionsTest, TheTextureClampListIsReadOneNamePerLine)
{
    // Binary mode keeps the bytes as written, so the list really mixes both line endings on every
    // platform.
    FILE* file = std::fopen(clampFile.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Four lines, three names: the carriage return after sky_dome must not become part of the
    // name, and the blank line must not add an empty one.
    std::fputs("sky_dome\r\nwater_01\n\nrock\n", file);
    std::fclose(file);
    EngineStartupOptions options;
    options.textureClampFile = clampFile;
    MorvekApplyStartupOptions(engine, options);
    EXPECT_EQ(engine->textureClampSet, (std::set<std::string>{"sky_dome", "water_01", "rock"}));

    options.textureClampFile = clampFile + ".missing";   // a missing list adds nothing
    // A new engine is needed because the first already holds three names, which would hide whether
    // the missing file added anything.
    MorvekEngine other;
    MorvekApplyStartupOptions(&other, options);
    EXPECT_TRUE(other.textureClampSet.empty());
}

} // namespace
