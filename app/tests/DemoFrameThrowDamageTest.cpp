// The program itself on demo/, without drawing: bodies thrown hard into the
// rooms' walls and floors are hurt by what they strike, as far as their
// kind's table says (Plenk/Assets/BodyDamage): the player flung by the
// gripper loses 20 once, the green figure the room's grip throws at the
// hall's wall loses 2 of its 5 and gets up.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// Whether the effects report (QO_FRAME_SNAPSHOT_EFFECTS) names a hit spark
// started at a place the test accepts.
bool SparkStartedWhere(const std::string& errors, const std::function<bool(float x, float y, float z)>& where)
{
    const std::string line = "snapshot: effect started Shared/Effects/hit_spark.vfx at ";
    for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1)) {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(errors.c_str() + at + line.size(), "%f %f %f", &x, &y, &z) == 3 && where(x, y, z))
            return true;
    }
    return false;
}

// The first frame from `from` on whose player trace line is in the state; 0 when none up to `last`.
int FirstInState(const std::vector<TraceLine>& t, int from, int last, const char* state)
{
    for (int f = from; f <= last; ++f)
        if (t[size_t(f)].state == NameCrc(state))
            return f;
    return 0;
}

// The gripper (QO_DEMO_ONLY=gripper) grips the player who walks into the
// annex, holds it up and throws it sideways: its body flies across the
// annex and strikes its wall and floor at some 20 m/s. The player
// takes nothing while it is gripped and held; the smash takes 20 of its
// health at once, the cap of its table however many of its bones strike,
// and nothing more of note just after (what the cap drains back, 5 a
// second, while the body still strikes and slides); the hit sparks fly on
// the wall where it strikes; it gets up.
TEST_F(DemoFrame, ThePlayerTheGripperThrowsLosesTwentyWhenItsBodyStrikesTheWall)
{
    constexpr int kLast = 370;
    const fs::path trace = root / "flung-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "flung.bmp", root / "flung.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_DEMO_ONLY=gripper", "QO_PLAYER_TRACE=" + trace.string(), "QO_FRAME_SNAPSHOT_EFFECTS=1",
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 200 key W up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const int gripped = FirstInState(t, 1, kLast, "Gripped");
    ASSERT_GT(gripped, 0) << "the gripper grips the player";
    const int thrown = FirstInState(t, gripped, kLast, "Thrown");
    ASSERT_GT(thrown, 0) << "and throws it";
    const int up = FirstInState(t, thrown, kLast, "GetUp");
    ASSERT_GT(up, 0) << "it gets up";
    for (int f = 1; f <= thrown; ++f)
        ASSERT_EQ(t[size_t(f)].health, 100.0f) << "nothing taken before the throw, frame " << f;
    int struck = 0;
    for (int f = thrown; f <= up && !struck; ++f)
        if (t[size_t(f)].health < 100.0f)
            struck = f;
    ASSERT_GT(struck, 0) << "the smash takes health";
    EXPECT_LT(struck, thrown + 20) << "as the flung body strikes, within two thirds of a second";
    EXPECT_NEAR(t[size_t(struck)].health, 80.0f, 0.01f) << "the table's cap at once";
    // A third of a second after it, while the body still strikes and slides
    // (the annex's raiders may cleave it later, where it lands).
    EXPECT_GE(t[size_t(struck + 10)].health, 80.0f - 5.0f / 3.0f - 0.01f) << "after it, at most what the cap drains";
    // On one of the annex's walls (x -4 or 4, z 12): no blade strikes there.
    EXPECT_TRUE(SparkStartedWhere(errors, [](float x, float, float z) {
        return std::fabs(std::fabs(x) - 4.0f) < 0.05f || std::fabs(z - 12.0f) < 0.05f;
    })) << "the sparks where the body strikes the wall: " << errors;
}

// The room's script has the player's grip lift the green figure in the
// hall at 12 s and throw it at the mark on the hall's left wall at 15 s: it
// strikes the wall at about 15.4 s (world frame 461) and loses 2 of its 5,
// its kind's cap, the hit sparks flying on the wall; it lives, lies still
// and gets up ("Stand") on the floor.
TEST_F(DemoFrame, TheFigureThrownAtTheHallsWallLosesTwoOfItsFiveAndGetsUp)
{
    constexpr int kLast = 661;
    const fs::path entities = root / "bruised-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "bruised.bmp", root / "bruised.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_FRAME_SNAPSHOT_ENTITY=gripped_figure", "QO_ENTITY_TRACE=" + entities.string(),
                                    "QO_FRAME_SNAPSHOT_EFFECTS=1"}))
        << "the program saved no frame";
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("gripped_figure")) << errors;
    const std::map<int, std::string>& figure = e.at("gripped_figure");
    const int thrown = FirstFrameWhere(figure, 1, [](const std::string& r) { return ReportState(r) == NameCrc("Thrown"); });
    ASSERT_GT(thrown, 0) << "the grip throws it";
    const int hurt = FirstFrameWhere(figure, 1, [](const std::string& r) { return ReportValue(r, "health") < 5.0f; });
    ASSERT_GT(hurt, thrown) << "the wall hurts it once it is thrown";
    EXPECT_LT(hurt, thrown + 45) << "as it strikes the wall";
    EXPECT_NEAR(ReportValue(figure.at(hurt), "health"), 3.0f, 0.01f) << figure.at(hurt);
    const int stands = FirstFrameWhere(figure, hurt, [](const std::string& r) { return ReportState(r) == NameCrc("Stand"); });
    ASSERT_GT(stands, hurt) << "it gets up";
    EXPECT_GT(ReportValue(figure.at(stands), "health"), 2.5f) << "the cap held: " << figure.at(stands);
    // On the hall's left wall (x -6), beside the mark it is thrown at.
    EXPECT_TRUE(SparkStartedWhere(errors, [](float x, float, float z) { return std::fabs(x + 6.0f) < 0.05f && std::fabs(z + 4.2f) < 2.0f; }))
        << "the sparks where it strikes the wall: " << errors;
}

} // namespace
