// The program itself on demo/, without a display: the hall's steps, a
// flight of three of 0.25 in its back right corner rising toward the right
// wall, climbed by the player (W held) one step at a time by its step-up;
// the places read from the player trace, the landing seen in the picture.
#include "app/tests/DemoFrameFixture.h"

namespace {

using namespace DemoFrameTests;

constexpr float kStepTop[] = {0.25f, 0.5f, 0.75f};   // each step's top
constexpr float kRiserX[] = {4.4f, 4.8f, 5.2f};      // each riser's face
constexpr float kStand = 0.01f;                      // a character rests this far above what it stands on

// The step a place at x, height y stands on: its index from 1, 0 for the floor.
int StepUnder(float x, float y)
{
    int step = 0;
    for (int i = 0; i < 3; ++i)
        if (x > kRiserX[i] && std::fabs(y - kStepTop[i] - kStand) < 0.05f)
            step = i + 1;
    return step;
}

// "steps" stands the player at the flight's foot, facing it, at a second:
// C brings the camera round behind it, and W held walks it up.
TEST_F(DemoFrame, ThePlayerClimbsTheHallsStepsOneStepAtATime)
{
    constexpr int kLast = 160;
    const fs::path picture = root / "steps.bmp", trace = root / "steps-trace.txt";
    const std::vector<std::string> settings = {"QO_DEMO_ONLY=steps", "QO_PLAYER_TRACE=" + trace.string(),
                                               "QO_INPUT_SCRIPT=40 key c down; 42 key c up; 70 key w down; 130 key w up"};
    ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT", settings))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    EXPECT_NEAR(t[65].x, 3.8f, 0.1f) << "at the flight's foot";
    EXPECT_NEAR(t[65].y, kStand, 0.02f);
    int reached = 0;
    for (int f = 65; f <= kLast; ++f) {
        const int step = StepUnder(t[size_t(f)].x, t[size_t(f)].y);
        EXPECT_LE(step, reached + 1) << "frame " << f << ": one step at a time";
        reached = std::max(reached, step);
    }
    EXPECT_EQ(reached, 3) << "the player reaches the landing";
    EXPECT_EQ(StepUnder(t[kLast].x, t[kLast].y), 3) << "and stands there";
}

} // namespace
