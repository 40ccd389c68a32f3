// The program itself on demo/, without a display: the hall's steps, a
// flight of three of 0.25 in its back right corner rising toward the right
// wall, climbed by a raider sent up them and by the player (W held), each
// one step at a time by its step-up; the places read from the raider's
// reports and the player trace.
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

// "steps" sends the raider from the hall's floor up the flight while the
// player stands in the hall's far left corner; at six and a half seconds the
// raider is back at its start and the player at the flight's foot, facing
// it: C brings the camera round behind the player, and W held walks it up.
TEST_F(DemoFrame, TheRaiderAndThePlayerClimbTheHallsStepsOneStepAtATime)
{
    constexpr int kRaiderUp = 190, kLast = 330;
    const fs::path picture = root / "steps.bmp", trace = root / "steps-trace.txt", entities = root / "steps-entities.txt";
    const std::vector<std::string> settings = {"QO_DEMO_ONLY=steps", "QO_PLAYER_TRACE=" + trace.string(),
                                               "QO_FRAME_SNAPSHOT_ENTITY=raider_west", "QO_ENTITY_TRACE=" + entities.string(),
                                               "QO_INPUT_SCRIPT=200 key c down; 202 key c up; 230 key w down; 290 key w up"};
    ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT", settings))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("raider_west")) << errors;

    // The raider: from the floor up each step in turn to the landing, and
    // standing there until it is taken away.
    const std::map<int, Place> raider = PlacesOf(e.at("raider_west"));
    int raiderReached = 0;
    for (const auto& [frame, place] : raider) {
        if (frame > kRaiderUp)
            break;
        const int step = StepUnder(place.x, place.y);
        EXPECT_LE(step, raiderReached + 1) << "frame " << frame << ": the raider climbs one step at a time";
        raiderReached = std::max(raiderReached, step);
    }
    EXPECT_EQ(raiderReached, 3) << "the raider reaches the landing";
    ASSERT_TRUE(raider.count(kRaiderUp));
    EXPECT_EQ(StepUnder(raider.at(kRaiderUp).x, raider.at(kRaiderUp).y), 3) << "and stands there";

    // The player: at the foot, then on each step in turn, and on the landing
    // once W is up.
    EXPECT_NEAR(t[225].x, 3.8f, 0.1f) << "at the flight's foot";
    EXPECT_NEAR(t[225].y, kStand, 0.02f);
    int reached = 0;
    for (int f = 225; f <= kLast; ++f) {
        const int step = StepUnder(t[size_t(f)].x, t[size_t(f)].y);
        EXPECT_LE(step, reached + 1) << "frame " << f << ": one step at a time";
        reached = std::max(reached, step);
    }
    EXPECT_EQ(reached, 3) << "the player reaches the landing";
    EXPECT_EQ(StepUnder(t[kLast].x, t[kLast].y), 3) << "and stands there";
}

} // namespace
