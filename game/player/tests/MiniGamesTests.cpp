// The mini games frame by frame: what each game makes of presses and stick
// positions, when it ends, and what its widget is told.
#include "game/player/MiniGames.h"
#include "game/schemas/MiniGameSchema.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Morvek;

// At this step twenty frames make one second, which is how the frame counts below turn into time:
// 11 frames are 0.55 s, just past a time-out of 0.5. The counts go a frame beyond a limit because
// repeated addition of 0.05 in float need not land on it exactly.
constexpr float kStep = 0.05f;
// Radians in one degree: multiply to feed sin and cos, divide to read a game's radian angle back
// in degrees.
constexpr float kDegrees = 3.14159265f / 180.0f;

// The recording hooks capture nothing, so what they see goes to this namespace-wide log, in call
// order. It outlives each fixture, and tests index into it by position.
std::vector<std::string> gWidgetLog;

// The UI hooks are one shared object that every game calls. The fixture swaps in recorders for the
// length of a test and puts the former hooks back afterwards, so no test leaves its recorders
// behind for the next.
class MiniGamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the entries of an earlier test would shift the positions that front(),
        // back(), size() and [1] check here.
        gWidgetLog.clear();
        MiniGameUIHooks& ui = GetMiniGameUIHooks();
        // The copy has to be taken before the first hook is overwritten, or TearDown would restore
        // a recorder.
        saved = ui;
        // Writes "show", the widget's number, on or off, and the button. A mash started on
        // kPushButton gives "show 0 on 3".
        ui.show = [](MiniGameWidget widget, bool shown, int32_t button) {
            gWidgetLog.push_back("show " + std::to_string(int(widget)) + (shown ? " on " : " off ") + std::to_string(button));
        };
        ui.result = [](MiniGameWidget widget, bool won) {
            gWidgetLog.push_back("result " + std::to_string(int(widget)) + (won ? " win" : " lose"));
        };
        // Keeps the two window edges and adds nothing to the log, so drawing a meter does not move
        // the entries counted by position.
        ui.swingMeterWindow = [](int32_t, float, float open, float close) { window[0] = open, window[1] = close; };
        // With no marker hook the marker's movement leaves no entry either, so the entry after a
        // meter's "show" is its first press.
        ui.swingMeterMarker = nullptr;
        ui.swingMeterPress = [](bool hit, int32_t) { gWidgetLog.push_back(hit ? "hit" : "missed"); };
    }
    void TearDown() override { GetMiniGameUIHooks() = saved; }

    // Each button's value is a bit position in the mask, so it must stay below 32. The order in
    // the list is lost: {kJumpButton, kGlaiveButton} and its reverse make the same input.
    static MiniGameInput Buttons(std::initializer_list<int32_t> buttons)
    {
        MiniGameInput input;
        for (int32_t b : buttons)
            input.pressedButtons |= 1u << b;
        return input;
    }
    // Sets one stick and leaves the other, and the buttons, as a new input has them. Positive x is
    // right and positive y is up.
    static MiniGameInput Stick(int32_t stick, float x, float y)
    {
        MiniGameInput input;
        input.sticks[stick][0] = x;
        input.sticks[stick][1] = y;
        return input;
    }

    MiniGameUIHooks saved;
    // Static because the window hook captures nothing and has no fixture to write through. SetUp
    // does not clear it, so read it after a meter's Start in the same test.
    static inline float window[2] = {};
};

// A game that has not been started is in the same state as one that was lost, so kFailed also
// stands for "idle" in a set.
TEST_F(MiniGamesTest, ANewSetHoldsEveryGameEnded)
{
    MiniGameSet set;
    const MiniGameBase* games[] = {&set.mButtonMatch[0], &set.mButtonMatch[1], &set.mButtonMatch[2], &set.mSwingMeter,
                                   &set.mButtonMash,     &set.mStickSwipe,     &set.mStickRock,      &set.mStickStruggle};
    for (const MiniGameBase* game : games)
        EXPECT_EQ(game->GetState(), MiniGameBase::kFailed);
    set.Update(kStep, Buttons({kJumpButton}), MiniGameInput());   // ended games do not start again
    for (const MiniGameBase* game : games)
        EXPECT_EQ(game->GetState(), MiniGameBase::kFailed);
}

// The pressed buttons are judged from the lowest number to the highest and the last verdict
// stands. With fail on mismatch, glaive then dash ends failed, while jump then glaive ends
// succeeded.
TEST_F(MiniGamesTest, AButtonMatchTimesOutOnlyWithAPositiveTimeOutAndJudgesEveryButtonOfTheFrame)
{
    struct Case {
        const char* name;
        float timeOut;
        bool failOnMismatch;
        float idleSeconds;                        // before the frame with the presses
        std::initializer_list<int32_t> pressed;   // in the last frame
        int32_t state;
    } cases[] = {
        {"time-out 0 never times out", 0.0f, false, 30.0f, {}, MiniGameBase::kRunning},
        {"time-out 2, at 1.9 s still running", 2.0f, false, 1.9f, {}, MiniGameBase::kRunning},
        {"time-out 2, past 2 s failed", 2.0f, false, 2.1f, {}, MiniGameBase::kFailed},
        {"the wanted button wins", -1.0f, false, 0.0f, {kGlaiveButton}, MiniGameBase::kSucceeded},
        {"a wrong button alone is ignored", -1.0f, false, 0.0f, {kPushButton}, MiniGameBase::kRunning},
        {"a wrong button fails on mismatch", -1.0f, true, 0.0f, {kJumpButton}, MiniGameBase::kFailed},
        {"the wanted and a higher wrong button fail", -1.0f, true, 0.0f, {kGlaiveButton, kDashButton}, MiniGameBase::kFailed},
        {"a lower wrong button is overridden", -1.0f, true, 0.0f, {kJumpButton, kGlaiveButton}, MiniGameBase::kSucceeded},
    };
    for (const Case& c : cases) {
        MiniGameButtonMatch match;
        match.Init(kGlaiveButton, c.timeOut, c.failOnMismatch);
        // Plays the idle time in whole frames without input. For 2.1 s that is about 42 frames, so
        // a time-out of 2 has passed before the final frame.
        for (float t = 0.0f; t < c.idleSeconds; t += kStep)
            match.Update(kStep, MiniGameInput());
        // A frame with presses takes no time, so its result comes from the buttons alone and not
        // from the clock. A row without presses gets one more ordinary frame.
        match.Update(c.pressed.size() ? 0.0f : kStep, Buttons(c.pressed));
        EXPECT_EQ(match.GetState(), c.state) << c.name;
        if (c.state == MiniGameBase::kSucceeded) {
            EXPECT_EQ(match.GetScore(), 1.0f) << c.name;
        }
    }
}

// The rate is one over the time between presses. A press at 0.25 s gives 1 / 0.25 = 4 a second,
// and the level then changes by (rate x gain - loss) x step a frame.
TEST_F(MiniGamesTest, AMashFillsWithThePaceOfThePressesAndOnlyFallsOnceThePaceIsLost)
{
    MiniGameButtonMash mash;
    mash.Init(kPushButton, -1.0f, 0.0f, 1.0f, 0.1f, 1.0f, false, false);
    EXPECT_EQ(gWidgetLog, std::vector<std::string>{"show 0 on 3"});
    // A press after five frames (0.25 s): while that pace holds the fill
    // level grows by (4 x 1 - 0.1) x t a frame.
    for (int frame = 1; frame <= 5; ++frame)
        mash.Update(kStep, frame == 5 ? Buttons({kPushButton}) : MiniGameInput());
    // Each of these frames adds 3.9 x 0.05 = 0.195. Even if frame 5 adds as much, five frames make
    // 0.975, so the level stays below full and a cap cannot hide the growth.
    for (int frame = 6; frame <= 9; ++frame) {
        const float before = mash.mPct;
        mash.Update(kStep, MiniGameInput());
        EXPECT_NEAR(mash.mPct - before, (4.0f - 0.1f) * kStep, 1e-4f) << frame;
        EXPECT_NEAR(mash.mLastGain, 4.0f * kStep, 1e-4f) << frame;
    }
    EXPECT_EQ(mash.GetScore(), mash.mPct);
    // A pause longer than the last interval: the rate is gone.
    mash.Update(kStep, MiniGameInput());
    // Frame 10 is 0.25 s after the press, right on the limit, and frame 11 is 0.30 s after it.
    // Measuring from frame 12 on keeps the boundary, and its float rounding, out of the check.
    mash.Update(kStep, MiniGameInput());
    const float before = mash.mPct;
    mash.Update(kStep, MiniGameInput());
    // Only the loss is left: 0.1 x 0.05 = 0.005 down in a frame.
    EXPECT_NEAR(mash.mPct - before, -0.1f * kStep, 1e-5f);
    EXPECT_EQ(mash.mLastGain, 0.0f);
    EXPECT_EQ(mash.GetState(), MiniGameBase::kRunning);
}

// At a time-out the level is compared with the succeed level. An empty or a full mash ends early
// only if its flag asks for it; otherwise the level rests at the limit and the game runs on.
TEST_F(MiniGamesTest, AMashEndsAtItsTimeOutAtFullAndAtZeroWithItsResultOnTheWidget)
{
    struct Case {
        const char* name;
        float timeOut, startPct, gain, loss, succeedPct;
        bool failAtZero, succeedAtFull;
        int32_t state;
        const char* result;
    } cases[] = {
        {"time-out above the succeed level", 0.5f, 0.6f, 0.0f, 0.0f, 0.5f, false, false, MiniGameBase::kSucceeded, "result 0 win"},
        {"time-out below the succeed level", 0.5f, 0.4f, 0.0f, 0.0f, 0.5f, false, false, MiniGameBase::kFailed, "result 0 lose"},
        {"empty with fail at zero", -1.0f, 0.05f, 0.0f, 1.0f, 1.0f, true, false, MiniGameBase::kFailed, "result 0 lose"},
        {"empty without it keeps running", -1.0f, 0.05f, 0.0f, 1.0f, 1.0f, false, false, MiniGameBase::kRunning, nullptr},
    };
    for (const Case& c : cases) {
        gWidgetLog.clear();
        MiniGameButtonMash mash;
        mash.Init(kJumpButton, c.timeOut, c.startPct, c.gain, c.loss, c.succeedPct, c.failAtZero, c.succeedAtFull);
        // Twenty frames are one second, twice the time-out of 0.5. In the emptying rows a loss of
        // 1 a second takes 0.05 a frame, so the start level of 0.05 is gone after about one frame.
        for (int frame = 0; frame < 20; ++frame)
            mash.Update(kStep, MiniGameInput());
        EXPECT_EQ(mash.GetState(), c.state) << c.name;
        EXPECT_GE(mash.mPct, 0.0f) << c.name;
        if (c.result) {
            EXPECT_EQ(gWidgetLog.back(), c.result) << c.name;
        } else {
            // A game still running has logged nothing but the "show" from its Init.
            EXPECT_EQ(gWidgetLog.size(), 1u) << c.name;
        }
    }
    // Full with succeed at full: a press rhythm of one a frame at gain 1.
    MiniGameButtonMash mash;
    // A press in each frame is an interval of 0.05 s, a rate of 20, so one frame gains 20 x 1 x
    // 0.05 = 1.0. That overshoots from 0.9, and the exact 1.0 expected below shows the level is
    // capped.
    mash.Init(kJumpButton, -1.0f, 0.9f, 1.0f, 0.0f, 1.0f, false, true);
    for (int frame = 0; frame < 10 && mash.GetState() == MiniGameBase::kRunning; ++frame)
        mash.Update(kStep, Buttons({kJumpButton}));
    EXPECT_EQ(mash.GetState(), MiniGameBase::kSucceeded);
    EXPECT_EQ(mash.mPct, 1.0f);
    EXPECT_EQ(gWidgetLog.back(), "result 0 win");
}

// The drawn window is smaller than the one that is judged: length / 36 comes off each side. At
// length 2 that is 0.0556, so 0.5 to 1.5 is drawn as 0.556 to 1.444.
TEST_F(MiniGamesTest, TheSwingMeterDrawsItsWindowInsetByAThirtySixthOfItsLength)
{
    // In the narrow row the inset edges would cross, 0.5 + 0.028 = 0.528 against 0.52 - 0.028 =
    // 0.492, so the window is drawn uninset.
    struct Case {
        float length, open, close, shownOpen, shownClose;
    } cases[] = {
        {1.0f, 0.4f, 0.6f, 0.4f + 1.0f / 36.0f, 0.6f - 1.0f / 36.0f},   // 0.428 to 0.572
        {1.0f, 0.5f, 0.52f, 0.5f, 0.52f},                               // too narrow: the true window
        {2.0f, 0.5f, 1.5f, 0.5f + 2.0f / 36.0f, 1.5f - 2.0f / 36.0f},
    };
    for (const Case& c : cases) {
        MiniGameButtonSwingMeter meter;
        // After the window come the number of loops, rebound, fail on miss, succeed on hit, the
        // starting score, and what a hit and a miss add to it.
        meter.Start(kJumpButton, c.length, c.open, c.close, 1, false, false, true, 0.5f, 0.1f, -0.1f);
        EXPECT_NEAR(window[0], c.shownOpen, 1e-6f) << c.open;
        EXPECT_NEAR(window[1], c.shownClose, 1e-6f) << c.close;
    }
    EXPECT_NEAR(0.4f + 1.0f / 36.0f, 0.428f, 5e-4f);
}

// With fail on miss, a pass that is let go by costs nothing and does not end the game; that flag
// acts on a wrong press. Without it the lapse is charged as a miss, 0.5 - 0.2 = 0.3.
TEST_F(MiniGamesTest, ASwingMeterPassWithoutAPressIsAMissUnlessTheMeterFailsOnAMiss)
{
    for (const bool failOnMiss : {false, true}) {
        MiniGameButtonSwingMeter meter;
        meter.Start(kJumpButton, 1.0f, 0.4f, 0.6f, -1, false, failOnMiss, true, 0.5f, 0.1f, -0.2f);
        // 21 frames are 1.05 s: enough to end the first pass of 1 s, far from the end of a second.
        for (int frame = 0; frame < 21; ++frame)   // one pass and a frame
            meter.Update(kStep, MiniGameInput());
        EXPECT_EQ(meter.mLoopsDone, 1) << failOnMiss;
        EXPECT_NEAR(meter.mTargetScore, failOnMiss ? 0.5f : 0.3f, 1e-6f) << failOnMiss;
        EXPECT_EQ(meter.GetState(), MiniGameBase::kRunning) << failOnMiss;
    }
}

// Frame 10 puts the marker at 0.5, inside 0.4 to 0.6; frame 4 puts it at 0.2, before the window.
// The target moves by the hit or miss amount even when the press ends the game.
TEST_F(MiniGamesTest, ASwingMeterPressScoresAHitInsideTheWindowAndAMissOutside)
{
    struct Case {
        const char* name;
        int pressFrame;   // the marker is at 0.05 x frame
        bool failOnMiss, succeedOnHit;
        int32_t state;
        float target;
        const char* shown;
    } cases[] = {
        {"hit succeeds", 10, false, true, MiniGameBase::kSucceeded, 0.6f, "hit"},
        {"hit without succeed on hit", 10, false, false, MiniGameBase::kRunning, 0.6f, "hit"},
        {"early press misses", 4, false, true, MiniGameBase::kRunning, 0.4f, "missed"},
        {"early press fails on miss", 4, true, true, MiniGameBase::kFailed, 0.4f, "missed"},
    };
    for (const Case& c : cases) {
        gWidgetLog.clear();
        MiniGameButtonSwingMeter meter;
        meter.Start(kJumpButton, 1.0f, 0.4f, 0.6f, -1, false, c.failOnMiss, c.succeedOnHit, 0.5f, 0.1f, -0.1f);
        for (int frame = 1; frame <= c.pressFrame; ++frame)
            meter.Update(kStep, frame == c.pressFrame ? Buttons({kJumpButton}) : MiniGameInput());
        EXPECT_EQ(meter.GetState(), c.state) << c.name;
        EXPECT_NEAR(meter.mTargetScore, c.target, 1e-6f) << c.name;
        // An assertion that stops the test, since the next check would otherwise index past the
        // end of a short log.
        ASSERT_GE(gWidgetLog.size(), 2u) << c.name;
        EXPECT_EQ(gWidgetLog[1], c.shown) << c.name;
        // A second press in the same pass counts for nothing.
        const float target = meter.mTargetScore;
        // Ended games ignore input, so the state is forced back to running. What is left to stop
        // the second press from scoring is the limit of one press a pass.
        meter.mState = MiniGameBase::kRunning;
        meter.Update(kStep, Buttons({kJumpButton}));
        EXPECT_EQ(meter.mTargetScore, target) << c.name;
    }
}

// With rebound a pass is the way there and back, 2 s at length 1. Turning round at the far end
// does not count as a loop.
TEST_F(MiniGamesTest, ASwingMeterReboundsEndsAfterItsLoopsAndFollowsItsScore)
{
    MiniGameButtonSwingMeter meter;
    meter.Start(kJumpButton, 1.0f, 0.4f, 0.6f, 2, true, false, false, 0.5f, 0.1f, -0.1f);
    for (int frame = 0; frame < 22; ++frame)
        meter.Update(kStep, MiniGameInput());
    EXPECT_TRUE(meter.mReversing);
    // 22 frames are 1.10 s; the 0.10 beyond the end is folded back, 1.0 - 0.10 = 0.9, rather than
    // dropped.
    EXPECT_NEAR(meter.mMarkerTime, 0.9f, 1e-4f);
    EXPECT_EQ(meter.mLoopsDone, 0);
    // Back at the start the first pass ends; the second pass's end exhausts the loops.
    for (int frame = 0; frame < 90 && meter.GetState() == MiniGameBase::kRunning; ++frame)
        meter.Update(kStep, MiniGameInput());
    // Two passes of 2 s end after about 80 frames, well within the 22 already run plus 90. Running
    // out of loops fails the game.
    EXPECT_EQ(meter.GetState(), MiniGameBase::kFailed);
    EXPECT_EQ(meter.mLoopsDone, 2);
    EXPECT_EQ(meter.mMarkerTime, 0.0f);
    EXPECT_EQ(gWidgetLog.back(), "show 1 off 0");
    // The score follows a fifth of the way to its target each frame, and
    // a score at an end decides the game.
    MiniGameButtonSwingMeter low;
    low.Start(kJumpButton, 1.0f, 0.4f, 0.6f, -1, false, false, false, 0.02f, 0.1f, -0.1f);
    // Set by hand so that the score has somewhere to fall without a press: 0.02 + (0 - 0.02) / 5 =
    // 0.016 after one frame.
    low.mTargetScore = 0.0f;
    low.Update(kStep, MiniGameInput());
    EXPECT_NEAR(low.GetScore(), 0.016f, 1e-6f);
    for (int frame = 0; frame < 10; ++frame)
        low.Update(kStep, MiniGameInput());
    // Each frame leaves four fifths of the score, so it nears zero without reaching it: after
    // eleven frames about 0.0017 remains. The end is therefore taken within a tolerance, and not
    // by an exact comparison with zero.
    EXPECT_EQ(low.GetState(), MiniGameBase::kFailed);
}

// A rock starts on its negative side, so the first flip has to go to the positive one. It needs
// the rocking axis beyond the dead zone and the other axis within the clear zone in the same
// frame.
TEST_F(MiniGamesTest, ALeftRightRockFlipsOnlyWithTheCrossAxisInsideTheClearZone)
{
    struct Case {
        float x, y;
        bool flips;
    } cases[] = {
        {0.9f, 0.5f, false},   // outside the clear zone of 0.3
        {0.9f, 0.2f, true},
        {0.6f, 0.0f, false},   // inside the dead zone of 0.7
        {-0.9f, 0.0f, false},  // already on the negative side
    };
    for (const Case& c : cases) {
        MiniGameStickRock rock;
        rock.Init(kLeftStick, kLeftRightRock, -1.0f, 0.3f, 0.7f, 0.0f, 0.1f, 0.1f, 1.0f, false, false);
        rock.Update(kStep, Stick(kLeftStick, c.x, c.y));
        EXPECT_EQ(rock.mOnPositiveSide, c.flips) << c.x << ", " << c.y;
        // A flip is stamped with the game's own time, which is one step after the first update;
        // without a flip the stamp stays at 0.
        EXPECT_EQ(rock.mLastFlipTime, c.flips ? kStep : 0.0f) << c.x << ", " << c.y;
    }
    EXPECT_EQ(gWidgetLog.front(), "show 2 on 0");
}

// The rock fills by the same rule as the mash, with flips in place of presses: (0.5 x 5 - 0.1) x
// 0.01 = 0.024 a frame.
TEST_F(MiniGamesTest, RockingInRhythmAddsTheGainOverTheIntervalLessTheLoss)
{
    constexpr float kFine = 0.01f;
    for (const int32_t style : {kLeftRightRock, kUpDownRock}) {
        MiniGameStickRock rock;
        rock.Init(kRightStick, style, -1.0f, 0.3f, 0.7f, 0.0f, 0.5f, 0.1f, 1.0f, false, false);
        // Centred for 0.2 s, then a flip every twenty frames (0.2 s): rate 5.
        const auto at = [&](int frame) {
            if (frame < 20)
                return MiniGameInput();
            // Integer division gives each side twenty frames: 20 to 39 yield 1 and the positive
            // side, 40 to 59 yield 2 and the negative side.
            const float side = (frame / 20) % 2 == 1 ? 1.0f : -1.0f;
            // Up-down flips to its positive side with the stick down.
            return style == kLeftRightRock ? Stick(kRightStick, side, 0.0f) : Stick(kRightStick, 0.0f, -side);
        };
        // Runs through frame 40, the second flip, so that a full interval of 0.2 s between two
        // flips has set the rate before anything is measured.
        for (int frame = 0; frame <= 40; ++frame)
            rock.Update(kFine, at(frame));
        for (int frame = 41; frame <= 50; ++frame) {
            const float before = rock.mPct;
            rock.Update(kFine, at(frame));
            EXPECT_NEAR(rock.mPct - before, (0.5f * 5.0f - 0.1f) * kFine, 2e-4f) << style << " " << frame;
        }
        EXPECT_EQ(rock.GetScore(), rock.mPct);
    }
}

TEST_F(MiniGamesTest, ARockEndsAtItsTimeOutWithItsResult)
{
    MiniGameStickRock rock;
    rock.Init(kLeftStick, kUpDownRock, 0.5f, 0.3f, 0.7f, 0.6f, 0.1f, 0.0f, 0.5f, false, false);
    for (int frame = 0; frame < 11; ++frame)
        rock.Update(kStep, MiniGameInput());
    EXPECT_EQ(rock.GetState(), MiniGameBase::kSucceeded);
    EXPECT_EQ(gWidgetLog.back(), "result 2 win");
    // Suppressing the UI sends the widget an "off" even though the game has already ended.
    rock.SuppressUI(true);
    EXPECT_EQ(gWidgetLog.back(), "show 2 off 0");
}

// The stick is followed in small steps from start to end, and the order of the two angles sets the
// direction. In these rows 15 degrees ahead is followed and 25 is too far; 4 behind is followed
// and 10 is too far. Losing the stick starts the sweep again, or fails it on mismatch.
TEST_F(MiniGamesTest, AStickSwipeFollowsTheStickClockwiseAndStartsAgainWhenLetGo)
{
    // Sine goes to x and cosine to y, so 0 degrees is straight up, 90 is right and the angle grows
    // clockwise.
    const auto clock = [](float degrees) {
        return Stick(kLeftStick, std::sin(degrees * kDegrees), std::cos(degrees * kDegrees));
    };
    struct Case {
        const char* name;
        float start, end;
        bool failOnMismatch;
        std::vector<float> angles;   // the stick's clock angle each frame; NAN lets it go
        int32_t state;
        float current;               // degrees, for a running game
    } cases[] = {
        {"a 90-degree sweep passed clockwise", 0.0f, 90.0f, false, {0, 15, 30, 45, 60, 75, 90, 92}, MiniGameBase::kSucceeded, 0.0f},
        {"short of the end", 0.0f, 90.0f, false, {0, 15, 30, 45, 60, 75, 85}, MiniGameBase::kRunning, 85.0f},
        {"anticlockwise from 3 to 12", 90.0f, 0.0f, false, {90, 75, 60, 45, 30, 15, 0, -2}, MiniGameBase::kSucceeded, 0.0f},
        {"round past 6 o'clock", 150.0f, 240.0f, false, {150, 165, 180, 195, 210, 225, 241}, MiniGameBase::kSucceeded, 0.0f},
        {"let go: again from the start", 0.0f, 90.0f, false, {0, 15, 30, NAN}, MiniGameBase::kRunning, 0.0f},
        {"too far ahead starts again", 0.0f, 90.0f, false, {0, 15, 40}, MiniGameBase::kRunning, 0.0f},
        {"a little behind is followed", 0.0f, 90.0f, false, {0, 15, 30, 26}, MiniGameBase::kRunning, 26.0f},
        {"too far behind fails on mismatch", 0.0f, 90.0f, true, {0, 15, 30, 20}, MiniGameBase::kFailed, 0.0f},
    };
    for (const Case& c : cases) {
        MiniGameStickSwipe swipe;
        // Init takes degrees but the game keeps radians, hence the division by kDegrees where the
        // current angle is checked.
        swipe.Init(kLeftStick, -1.0f, c.start, c.end, c.failOnMismatch);
        for (const float angle : c.angles)
            swipe.Update(kStep, std::isnan(angle) ? Stick(kLeftStick, 0.1f, 0.1f) : clock(angle));
        EXPECT_EQ(swipe.GetState(), c.state) << c.name;
        // The angle is compared for running games only; the 0.0 in the other rows is filler.
        if (c.state == MiniGameBase::kRunning) {
            EXPECT_NEAR(swipe.mCurrentAngle / kDegrees, c.current, 1e-3f) << c.name;
        }
    }
    MiniGameStickSwipe timed;
    timed.Init(kLeftStick, 0.5f, 0.0f, 90.0f, false);
    // Holding the stick correctly at the start angle does not stop the clock: 0.55 s exceeds the
    // time-out of 0.5.
    for (int frame = 0; frame < 11; ++frame)
        timed.Update(kStep, clock(0.0f));
    EXPECT_EQ(timed.GetState(), MiniGameBase::kFailed);
}

// The struggle's clock advances a thousandth of the step it is given, so a time-out of 2.0 lasts
// 2000 updates of 1.0 and the next one fails.
TEST_F(MiniGamesTest, AStruggleTimesOutInThousandthsAndItsDefaultPipNeverMoves)
{
    MiniGameStickStruggle struggle;
    struggle.Init(kLeftStick, 2.0f, 5.0f, 2.0f, -1.0f, 0.2f, 1.0f, 5.0f, 1.0f, 0.01f, 0.001f);
    for (int second = 0; second < 2000; ++second) {
        struggle.Update(1.0f, second % 2 ? Stick(kLeftStick, 1.0f, 0.0f) : MiniGameInput());
        ASSERT_EQ(struggle.GetState(), MiniGameBase::kRunning) << second;
    }
    // Both the pushed and the idle updates above leave the pip at its starting place, so the tests
    // that need movement set mPip themselves after Init.
    EXPECT_EQ(struggle.mPip[0], 50.0f);
    EXPECT_EQ(struggle.mPip[2], -50.0f);
    struggle.Update(1.0f, MiniGameInput());
    EXPECT_EQ(struggle.GetState(), MiniGameBase::kFailed);
}

TEST_F(MiniGamesTest, AStrugglePipSteeredIntoTheZoneChargesTheGame)
{
    MiniGameStickStruggle struggle;
    struggle.Init(kLeftStick, -1.0f, 5.0f, 3.0f, 1.0f, 0.2f, 0.5f, 5.0f, 1.0f, 0.01f, 0.0f);
    struggle.mPip[0] = 3.0f, struggle.mPip[2] = -0.5f;
    // Left pushes the pip towards the centre along x; up would be -z.
    for (int frame = 0; frame < 4; ++frame)
        struggle.Update(kStep, Stick(kLeftStick, -1.0f, 0.0f));
    // A full push moves the pip by Init's seventh argument a frame, whatever the step: 3.0 - 4 x
    // 0.5 = 1.0.
    EXPECT_NEAR(struggle.mPip[0], 1.0f, 1e-5f);
    // At x 1.0 and z -0.5 the pip is still 1.118 from the centre, outside the zone, so nothing has
    // been charged yet.
    EXPECT_EQ(struggle.mAmount, 0.0f);
    for (int frame = 0; frame < 10 && struggle.GetState() == MiniGameBase::kRunning; ++frame)
        struggle.Update(kStep, Stick(kLeftStick, -1.0f, 0.0f));
    EXPECT_EQ(struggle.GetState(), MiniGameBase::kSucceeded);
    // Left alone a pip drifts outwards; at the centre's z it may not rise.
    MiniGameStickStruggle drift;
    drift.Init(kLeftStick, -1.0f, 5.0f, 2.0f, 1.0f, 0.2f, 0.5f, 5.0f, 1.0f, 0.5f, 0.0f);
    drift.mPip[0] = 2.0f, drift.mPip[2] = -2.0f;
    drift.Update(kStep, MiniGameInput());
    // The drift runs along the line from the centre through the pip and is 0.5 long in all. From
    // (2, -2) that line is diagonal, so each axis gets 0.5 / 1.414 = 0.354.
    EXPECT_NEAR(drift.mPip[0], 2.0f + 0.5f / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(drift.mPip[2], -2.0f - 0.5f / std::sqrt(2.0f), 1e-5f);
}

// One definition starts one game, whatever else it lists. A match goes before a swing meter and
// that before a mash; a swipe goes before a rock. An empty definition starts nothing and returns
// null.
TEST_F(MiniGamesTest, StartFromDefStartsTheFirstKindTheDefinitionLists)
{
    ButtonMatchMiniGameDef match{kDashButton, 3.0f, 1};
    ButtonSwingMeterMiniGameDef swing{kJumpButton, 1.0f, 0.75f, 0.85f, -1, 0, 0, 1, 0.5f, 0.1f, -0.1f};
    ButtonMashMiniGameDef mash{kPushButton, -1.0f, 0.0f, 0.1f, 0.1f, 1.0f, 0, 0};
    StickSwipeMiniGameDef swipe{kRightStick, -1.0f, 0.0f, 180.0f, 0};
    StickRockMiniGameDef rock{kLeftStick, kUpDownRock, -1.0f, 0.3f, 0.7f, 0.0f, 0.1f, 0.1f, 1.0f, 0, 0};
    MiniGameSet set;
    MiniGameDef def{};
    EXPECT_EQ(set.StartFromDef(def), nullptr);
    // The count and the pointer are set together: the count says that the kind is listed, the
    // pointer where its values are. The pointers refer to the locals above, which must outlive the
    // calls.
    def.mButtonMashCount = 1, def.tButtonMashGame = &mash;
    def.mButtonSwingMeterCount = 1, def.tButtonSwingMeterGame = &swing;
    EXPECT_EQ(set.StartFromDef(def), &set.mSwingMeter);
    EXPECT_EQ(set.mButtonMash.GetState(), MiniGameBase::kFailed);
    EXPECT_EQ(set.mSwingMeter.mCloseTime, 0.85f);
    def.mButtonMatchCount = 1, def.tButtonMatchGame = &match;
    // A leftover score, put there to show that starting a game resets it to 0.
    set.mButtonMatch[0].mScore = 0.7f;
    EXPECT_EQ(set.StartFromDef(def), &set.mButtonMatch[0]);
    EXPECT_EQ(set.mButtonMatch[0].mButton, kDashButton);
    EXPECT_EQ(set.mButtonMatch[0].GetScore(), 0.0f);
    // A fresh definition without button games, so that only the order of the two stick kinds
    // decides.
    MiniGameDef sticks{};
    sticks.mStickRockCount = 1, sticks.tStickRockGame = &rock;
    EXPECT_EQ(set.StartFromDef(sticks), &set.mStickRock);
    EXPECT_EQ(set.mStickRock.mStyle, kUpDownRock);
    sticks.mStickSwipeCount = 1, sticks.tStickSwipeGame = &swipe;
    EXPECT_EQ(set.StartFromDef(sticks), &set.mStickSwipe);
    EXPECT_NEAR(set.mStickSwipe.mEndAngle, 3.14159265f, 1e-5f);
}

TEST_F(MiniGamesTest, TheSetRunsEveryGameAndTheStruggleOnControllerZero)
{
    MiniGameSet set;
    set.SetOwner(7, 2);
    set.mButtonMatch[1].Init(kGripButton, -1.0f, false);
    set.mStickStruggle.Init(kLeftStick, -1.0f, 5.0f, 2.0f, 1.0f, 0.2f, 1.0f, 5.0f, 1.0f, 0.01f, 0.0f);
    set.mStickStruggle.mPip[0] = 3.0f, set.mStickStruggle.mPip[2] = -1.0f;
    // The buttons come in the first input and the stick in the second, so a pip moving from 3.0 to
    // 2.0 shows that the struggle reads the second one, while the match takes its press from the
    // first.
    set.Update(kStep, Buttons({kGripButton}), Stick(kLeftStick, -1.0f, 0.0f));
    EXPECT_EQ(set.mButtonMatch[1].GetState(), MiniGameBase::kSucceeded);
    EXPECT_EQ(set.mStickStruggle.mPip[0], 2.0f);
    EXPECT_EQ(set.mStickStruggle.mController, -1);
    // The owner's controller reaches games that were not started too, while the struggle keeps -1.
    EXPECT_EQ(set.mStickRock.mController, 2);
}

} // namespace
