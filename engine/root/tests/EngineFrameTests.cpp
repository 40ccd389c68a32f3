// The frame's time step under a scripted clock: the fixed rate, stalls, the
// time modes, ticks that run backwards, and the game-state machine.
#include "engine/root/EngineFrame.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/tests/EngineTestSupport.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/destruction/DMMManager.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include "input/PlatformWrapperDX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Morvek;
using EngineTest::RecordingHooks;
using EngineTest::ScriptedClock;

namespace {

class EngineFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorvekResetEngineTime();
        ScriptedClock::Install();
        gpGameHooks = &hooks;
        engine = new MorvekEngine;
        gpMorvekEngine = engine;
        gEngineGameState = kGameStateWorld;
        gEngineTimeMode = kTimeRunning;
        RunFrameAt(1.0);   // the first frame only sets the time bases
        hooks.calls.clear();
        hooks.frameSteps.clear();
    }

    void TearDown() override
    {
        delete engine;
        gpMorvekEngine = nullptr;
        gpGameHooks = nullptr;
        ScriptedClock::Uninstall();
        MorvekResetEngineTime();
    }

    // Runs a frame at an absolute time; true when the frame ran past its time step.
    bool RunFrameAt(double seconds)
    {
        ScriptedClock::Set(seconds);
        const size_t before = hooks.frameSteps.size();
        MorvekEngineFrame(engine);
        return hooks.frameSteps.size() > before;
    }

    float LastStep() const { return hooks.frameSteps.empty() ? -1.0f : hooks.frameSteps.back(); }

    RecordingHooks hooks;
    MorvekEngine* engine = nullptr;
};

TEST_F(EngineFrameTest, FixedRateSkipsAnEarlyFrameAndStepsByExactlyOneThirtieth)
{
    EXPECT_FALSE(RunFrameAt(1.010));                  // 10 ms after the last frame: too early
    EXPECT_EQ(hooks.Count("PostFrame"), 0u);          // nothing else of the frame ran
    ASSERT_TRUE(RunFrameAt(1.0 + 1.0 / 30.0 + 1e-4)); // time gathered from the last frame that ran
    EXPECT_FLOAT_EQ(LastStep(), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(engine->fixedStep, 1.0f / 30.0f);
    ASSERT_TRUE(RunFrameAt(1.6));                     // half a second late
    EXPECT_FLOAT_EQ(LastStep(), 1.0f / 30.0f);
    EXPECT_EQ(hooks.Count("PostFrame"), 2u);
}

// The real step is what the wall clock measured; with the frame clock it is
// the fixed step however late the frame ran, and the real time adds it up.
TEST_F(EngineFrameTest, TheFrameClockGivesEachFrameTheFixedStepAsItsRealStep)
{
    for (const bool frameClock : {false, true}) {
        SCOPED_TRACE(frameClock ? "frame clock" : "wall clock");
        engine->frameClock = frameClock;
        gEngineRealTime = 0.0f;
        double t = ScriptedClock::now * 1e-6;
        float sum = 0.0f;
        for (const double late : {1.0 / 30.0 + 1e-4, 0.1, 0.25}) {
            t += late;
            ASSERT_TRUE(RunFrameAt(t));
            EXPECT_FLOAT_EQ(LastStep(), 1.0f / 30.0f);
            const float real = frameClock ? 1.0f / 30.0f : float(late);
            EXPECT_NEAR(gEngineRealFrameTime, real, 1e-5f) << "a frame " << late << " s after the last";
            sum += real;
        }
        EXPECT_NEAR(gEngineRealTime, sum, 1e-4f);
    }
}

// While time is held (a hit pause) the game step is 0 and the hold's length
// runs on the bounded step: the wall clock's, or with the frame clock the
// fixed step however soon or late the frame came, so a pause lasts as many
// frames on a busy machine as on an idle one.
TEST_F(EngineFrameTest, AHeldFramesBoundedStepIsTheFixedStepUnderTheFrameClock)
{
    for (const bool frameClock : {false, true}) {
        SCOPED_TRACE(frameClock ? "frame clock" : "wall clock");
        engine->frameClock = frameClock;
        gEngineTimeMode = kTimeHeld;
        double t = ScriptedClock::now * 1e-6;
        for (const double after : {0.002, 1.0 / 30.0 + 1e-4, 0.1}) {
            t += after;
            ASSERT_TRUE(RunFrameAt(t));
            EXPECT_EQ(LastStep(), 0.0f);
            const float real = frameClock ? 1.0f / 30.0f : float(after);
            EXPECT_NEAR(gEngineBoundedFrameTime, std::min(real, kBoundedStepLimit), 1e-5f) << "a frame " << after << " s after the last";
            EXPECT_NEAR(gEngineRealFrameTime, real, 1e-5f);
        }
        gEngineTimeMode = kTimeRunning;
    }
}

TEST_F(EngineFrameTest, MeasuredStepTurnsAStallIntoOneThirtiethAndAppliesTheTimeScale)
{
    engine->fixedFrameRate = 0.0f;
    struct Case {
        double gap;
        float scale;
        float step;
        float bounded;
    } const cases[] = {
        {0.3, 1.0f, 1.0f / 30.0f, 1.0f / 30.0f},
        {0.2, 1.0f, 0.2f, 1.0f / 15.0f},
        {0.05, 1.0f, 0.05f, 0.05f},
        {0.3, 0.5f, 1.0f / 60.0f, 1.0f / 60.0f},
        {0.1, 2.0f, 0.2f, 1.0f / 15.0f},
    };
    double t = 1.0;
    for (const Case& c : cases) {
        gEngineTimeScale = c.scale;
        t += c.gap;
        ASSERT_TRUE(RunFrameAt(t));
        EXPECT_NEAR(LastStep(), c.step, 1e-6f) << "gap " << c.gap << " scale " << c.scale;
        EXPECT_NEAR(gEngineBoundedFrameTime, c.bounded, 1e-6f) << "gap " << c.gap;
        EXPECT_NEAR(gEngineStepVector[3], c.step, 1e-6f);
        EXPECT_NEAR(gEngineInvStepVector[0], 1.0f / c.step, 1e-2f);
    }
}

TEST_F(EngineFrameTest, ThrottledModeGathersTimeUntilTheLimitIsPassed)
{
    gEngineTimeMode = kTimeThrottled;
    gEngineMinimumRate = 5.0f;   // limit 0.2 s with the fixed rate of 30
    double t = 1.0;
    for (int frame = 1; frame <= 6; ++frame) {
        t += 0.030;
        ASSERT_TRUE(RunFrameAt(t));
        EXPECT_EQ(LastStep(), 0.0f) << "frame " << frame;
        EXPECT_EQ(gEngineInvStepVector[0], 1.0f);
    }
    t += 0.030;  // 210 ms gathered
    ASSERT_TRUE(RunFrameAt(t));
    EXPECT_FLOAT_EQ(LastStep(), 1.0f / 30.0f);
    t += 0.030;  // gathering starts again
    ASSERT_TRUE(RunFrameAt(t));
    EXPECT_EQ(LastStep(), 0.0f);
}

TEST_F(EngineFrameTest, TicksThatRunBackwardsGiveAZeroStep)
{
    engine->fixedFrameRate = 0.0f;
    ASSERT_TRUE(RunFrameAt(1.5));
    ASSERT_TRUE(RunFrameAt(1.2));    // the counter went back
    EXPECT_EQ(LastStep(), 0.0f);
    EXPECT_GE(gEngineRealFrameTime, 0.0f);
    ASSERT_TRUE(RunFrameAt(1.6));    // measured from the last counter value, 1.5
    EXPECT_NEAR(LastStep(), 0.1f, 1e-5f);
}

TEST_F(EngineFrameTest, PausedHeldAndSingleStepModes)
{
    gEngineTimeMode = kTimePaused;
    ASSERT_TRUE(RunFrameAt(1.05));
    EXPECT_EQ(LastStep(), 0.0f);
    gEngineTimeMode = kTimeHeld;
    ASSERT_TRUE(RunFrameAt(1.10));
    EXPECT_EQ(LastStep(), 0.0f);

    gEngineTimeMode = kTimeSingleStep;
    gEngineTimeScale = 0.5f;
    engine->SetTimeScaleTarget(0.5f);   // the world update moves the scale towards the target
    ASSERT_TRUE(RunFrameAt(1.15));
    EXPECT_FLOAT_EQ(LastStep(), 0.5f / 30.0f);
    EXPECT_EQ(gEngineTimeMode, kTimePaused);   // one step, then paused
    ASSERT_TRUE(RunFrameAt(1.20));
    EXPECT_EQ(LastStep(), 0.0f);

    engine->fixedFrameRate = 0.0f;
    gEngineTimeMode = kTimeSingleStep;
    ASSERT_TRUE(RunFrameAt(1.25));
    EXPECT_FLOAT_EQ(LastStep(), 0.5f / 30.0f);
}

TEST_F(EngineFrameTest, GameAndRealTimeAddUpTheirSteps)
{
    engine->fixedFrameRate = 0.0f;
    gEngineTimeScale = 0.5f;
    engine->SetTimeScaleTarget(0.5f);
    ASSERT_TRUE(RunFrameAt(1.1));
    ASSERT_TRUE(RunFrameAt(1.2));
    EXPECT_NEAR(gEngineGameTime, 0.1f, 1e-5f);
    EXPECT_NEAR(gEngineRealTime, 0.2f, 1e-5f);
}

TEST_F(EngineFrameTest, AStoppedEngineRunsNoFrame)
{
    engine->running = false;
    EXPECT_FALSE(RunFrameAt(2.0));
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(EngineFrameTest, ResumeRequestsAndTheResumeFlag)
{
    engine->resumeRequest = 1;
    engine->resumeFlag = true;
    gEngineTimeMode = kTimePaused;
    ASSERT_TRUE(RunFrameAt(1.1));
    EXPECT_EQ(engine->resumeRequest, 0);     // 1 → 2 at the start, 2 → 0 at the end
    EXPECT_FALSE(engine->resumeFlag);
    EXPECT_EQ(gEngineTimeMode, kTimeRunning);
    EXPECT_GT(LastStep(), 0.0f);             // the frame that resumed already steps
}

TEST_F(EngineFrameTest, HudCountdownGivesTheFinalValueWhenItReachesZero)
{
    engine->SetHudCountdown(2);
    engine->hudAllowedAfterCountdown = true;
    ASSERT_TRUE(RunFrameAt(1.1));
    EXPECT_FALSE(engine->hudAllowed);
    ASSERT_TRUE(RunFrameAt(1.2));
    EXPECT_TRUE(engine->hudAllowed);
}

// A start from a save point holds cinematics back for its frames; the last of
// them lets them run again.
TEST_F(EngineFrameTest, APendingCountdownHoldsCinematicsBackForItsFrames)
{
    engine->SetPendingCountdown(3);
    EXPECT_FALSE(engine->cinematicsAllowed);
    ASSERT_TRUE(RunFrameAt(1.1));
    ASSERT_TRUE(RunFrameAt(1.2));
    EXPECT_FALSE(engine->cinematicsAllowed);
    EXPECT_EQ(engine->pendingCountdown, 1);
    ASSERT_TRUE(RunFrameAt(1.3));
    EXPECT_TRUE(engine->cinematicsAllowed);
    EXPECT_EQ(engine->pendingCountdown, 0);
    engine->SetPendingCountdown(0);
    EXPECT_TRUE(engine->cinematicsAllowed) << "no frames: nothing to wait for";
}

TEST_F(EngineFrameTest, ThePlatformsOwnOverlayPausesTheWorldUntilItCloses)
{
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.SetSystemUIOpen(true);
    ASSERT_TRUE(RunFrameAt(1.05));
    EXPECT_EQ(gEngineGameState, kGameStateSystemPause);
    EXPECT_EQ(gEngineTimeMode, kTimePaused);
    ASSERT_TRUE(RunFrameAt(1.10));
    EXPECT_EQ(LastStep(), 0.0f);                 // paused frames still run, with no step
    platform.SetSystemUIOpen(false);
    ASSERT_TRUE(RunFrameAt(1.15));
    EXPECT_EQ(gEngineGameState, kGameStateWorld);
    EXPECT_EQ(gEngineTimeMode, kTimeRunning);
}

TEST(GameStateTest, TransitionsFollowTheTable)
{
    struct Case {
        int from, to;
        bool allowed;
        int mode;
    } const cases[] = {
        {kGameStateStart, kGameStateLoading, true, kTimePaused},
        {kGameStateStart, kGameStateWorld, false, -1},
        {kGameStatePresentation, kGameStateLoading, true, kTimePaused},
        {kGameStateLoading, kGameStateWorld, true, kTimeRunning},
        {kGameStateLoading, kGameStatePresentation, true, kTimeRunning},
        {kGameStateLoading, kGameStatePreview, true, kTimeRunning},
        {kGameStateLoading, kGameStateSystemPause, false, -1},
        {kGameStateWorld, kGameStateLoading, true, kTimePaused},
        {kGameStateWorld, kGameStateSystemPause, true, kTimePaused},
        {kGameStateWorld, kGameStatePresentation, false, -1},
        {kGameStateSystemPause, kGameStateLoading, true, kTimePaused},
        {kGameStateSystemPause, kGameStateWorld, true, kTimeRunning},
        {kGameStatePreview, kGameStateLoading, true, kTimeRunning},
        {kGameStatePreview, kGameStateWorld, false, -1},
        {6, kGameStateLoading, false, -1},
        {kGameStateNone, kGameStateLoading, false, -1},
    };
    for (const Case& c : cases) {
        gEngineGameState = c.from;
        gEngineTimeMode = kTimeThrottled;
        EXPECT_EQ(MorvekSetGameState(c.to), c.allowed) << c.from << " -> " << c.to;
        EXPECT_EQ(gEngineGameState, c.allowed ? c.to : c.from);
        EXPECT_EQ(gEngineTimeMode, c.allowed ? c.mode : int(kTimeThrottled));
    }
    MorvekResetEngineTime();
}

} // namespace

namespace {

// The render submission latches the highlight list and the target instance
// that game code gave until then; what it gives later waits for the next
// frame's submission.
TEST_F(EngineFrameTest, TheRenderSubmissionLatchesTheHighlightsAndTheTarget)
{
    MorvekGfx gfx;
    struct Installed {   // the process-wide front object for the test's length, whatever ends it
        explicit Installed(MorvekGfx* front) { gpMorvekGfx = front; }
        ~Installed() { gpMorvekGfx = nullptr; }
    } installed(&gfx);
    ModelInstance highlighted, target;
    ASSERT_TRUE(gfx.AddModelInstance(&highlighted));
    gfx.targetInstance = &target;
    ASSERT_TRUE(RunFrameAt(2.0));
    ASSERT_EQ(gfx.GetLatchedHighlightCount(), 1);
    EXPECT_EQ(gfx.GetLatchedHighlight(0), &highlighted);
    EXPECT_EQ(gfx.latchedTargetInstance, &target);

    gfx.RemoveModelInstance(&highlighted);
    gfx.targetInstance = nullptr;
    EXPECT_EQ(gfx.GetLatchedHighlightCount(), 1) << "until the next submission";
    ASSERT_TRUE(RunFrameAt(3.0));
    EXPECT_EQ(gfx.GetLatchedHighlightCount(), 0);
    EXPECT_EQ(gfx.latchedTargetInstance, nullptr);
}

// The frame's render preparation updates the blades' lights before the
// light components: a lit blade whose look names a light has it after one
// frame, in the look's lit colour and radius.
TEST_F(EngineFrameTest, TheRenderPreparationLightsTheBladesBeforeTheLights)
{
    RegisterGlaiveDefSchema();
    RenInitTable(false);
    struct Managers {   // the frame's managers for the test's length, whatever ends it
        Managers()
        {
            gpLocationManager = new LocationManager;
            gpAttachmentManager = new AttachmentManager;
            gpAttacheeManager = new AttacheeManager;
            gpLightManager = new LightManager;
            gpMeleeWeaponManager = new MeleeWeaponManager;
        }
        ~Managers()
        {
            delete gpMeleeWeaponManager;
            gpMeleeWeaponManager = nullptr;
            RenDestroyAll(false);
            delete gpLightManager;
            gpLightManager = nullptr;
            delete gpAttacheeManager;
            gpAttacheeManager = nullptr;
            delete gpAttachmentManager;
            gpAttachmentManager = nullptr;
            delete gpLocationManager;
            gpLocationManager = nullptr;
            RenDisposeTable();
        }
    } managers;
    const RenID wielder = RenCreate("hero", 0)->renID;
    const RenID weapon = RenCreate("blade", 0)->renID;
    gpLocationManager->GetOrCreateLocationComp(weapon);
    AttachmentComp* attachments = gpAttachmentManager->GetOrCreateComp(weapon);
    const float at[3] = {0.0f, 0.5f, 0.0f};
    attachments->AddAttachPoint(NameCrc("locator2"), 0, at, nullptr, true);
    MeleeWeaponComp* blade = gpMeleeWeaponManager->CreateMeleeWeaponComp(weapon, true);
    blade->SetOwnerRen(wielder);
    auto* look = static_cast<EmberbrandDef*>(Def::DefinitionNewBlock(EmberbrandDefType(), true));
    ASSERT_NE(look, nullptr);
    look->mLightEnabledColor = {0.3f, 0.6f, 1.0f, 1.0f};
    look->mLightEnabledOuterRadius = 4.0f;
    blade->overrideLook = look;   // the blade owns it, as a colour gem's copy
    blade->SetRequired(true);
    ASSERT_TRUE(blade->lit);

    ASSERT_TRUE(RunFrameAt(2.0));
    ASSERT_NE(blade->light, 0u);
    const LightComp* light = gpLightManager->FindComp(blade->light);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->light->data.colour.y, 0.6f);
    EXPECT_FLOAT_EQ(light->light->range, 4.0f);
    EXPECT_EQ(attachments->FindAttachPoint(NameCrc("locator2"))->attached, blade->light);
}

} // namespace

namespace {

std::vector<std::string> gSubmitLog;

struct SubmitDestruction : DMMManager {
    void Submit() override { gSubmitLog.push_back("destruction"); }
};
struct SubmitCloth : ClothManager {
    void FinishFrame() override { gSubmitLog.push_back("cloth finish"); }
    void PrepareRender() override { gSubmitLog.push_back("cloth prepare"); }
    void Update() override { gSubmitLog.push_back("cloth update"); }
};
struct SubmitDisplays : DisplayManager {
    void SubmitAll() override { gSubmitLog.push_back("displays"); }
};

// The cloth takes last frame's results back, sets up and hands over its
// pieces and starts this frame's tasks once a frame, after the destruction
// submit and before the display components submit.
TEST_F(EngineFrameTest, TheClothFinishesPreparesAndStartsOnceAFrameBetweenDestructionAndDisplays)
{
    struct Installed {
        Installed()
        {
            gpDMMManager = new SubmitDestruction;
            gpClothManager = new SubmitCloth;
            gpDisplayManager = new SubmitDisplays;
        }
        ~Installed()
        {
            delete gpDisplayManager;
            gpDisplayManager = nullptr;
            delete gpClothManager;
            gpClothManager = nullptr;
            delete gpDMMManager;
            gpDMMManager = nullptr;
            gSubmitLog.clear();
        }
    } installed;
    const std::vector<std::string> frame = {"destruction", "cloth finish", "cloth prepare", "cloth update", "displays"};
    for (int i = 0; i < 2; ++i) {
        gSubmitLog.clear();
        ASSERT_TRUE(RunFrameAt(2.0 + i));
        EXPECT_EQ(gSubmitLog, frame) << "frame " << i;
    }
}

} // namespace
