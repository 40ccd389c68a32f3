// The program itself on demo/, without drawing: the crate the gripper
// throws at the player hurts the player as it strikes, by the crate's own
// speed table at the speed it struck at, once.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// The gripper (QO_DEMO_ONLY=gripper) throws the loose crate at the player,
// who walks through the doorway and stands: the crate strikes it at some
// 20 m/s and takes 20 of its health at once, the largest damage of the
// crate's own table (its marker's), and the player staggers. The crate
// drops by the player's feet and lies there, touching it, until the
// gripper reaches for the player: it takes nothing more.
TEST_F(DemoFrame, TheGrippersThrownCrateStrikesThePlayerForTwentyOnceAndNothingMoreAsItLiesBy)
{
    constexpr int kLast = 240;
    const fs::path trace = root / "crate-trace.txt", entities = root / "crate-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "crate.bmp", root / "crate.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_DEMO_ONLY=gripper", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 175 key W up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=gripper,crate_loose", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("gripper") && e.count("crate_loose")) << errors;
    const std::map<int, std::string>& gripper = e.at("gripper");
    const std::map<int, Place> crate = PlacesOf(e.at("crate_loose"));
    const auto apart = [&](int f) { return std::hypot(crate.at(f).x - t[size_t(f)].x, crate.at(f).z - t[size_t(f)].z); };

    const int thrown = FirstFrameWhere(gripper, 1, [](const std::string& l) { return ReportState(l) == NameCrc("Throw"); });
    ASSERT_GT(thrown, 0) << "the gripper throws the crate";
    int struck = 0;
    for (int f = 1; f <= kLast && !struck; ++f)
        if (t[size_t(f)].health < 100.0f)
            struck = f;
    ASSERT_GT(struck, thrown) << "the crate takes health once it is thrown";
    ASSERT_TRUE(crate.count(struck));
    EXPECT_LT(apart(struck), 1.0f) << "as it reaches the player";
    EXPECT_GT(crate.at(struck - 1).y, 0.5f) << "in flight";
    EXPECT_NEAR(t[size_t(struck)].health, 80.0f, 0.01f) << "the crate's table: 20 past 8 m/s";
    bool staggered = false;
    for (int f = struck; f <= struck + 2; ++f)
        staggered = staggered || t[size_t(f)].state == NameCrc("Stagger");
    EXPECT_TRUE(staggered) << "the blow staggers the player";

    const int reach = FirstFrameWhere(gripper, struck, [](const std::string& l) { return ReportState(l) == NameCrc("GripOpponent"); });
    const int until = reach > 0 ? reach : kLast;
    int lying = 0;
    for (int f = struck; f <= until; ++f) {
        ASSERT_NEAR(t[size_t(f)].health, 80.0f, 0.01f) << "nothing more at frame " << f;
        if (crate.count(f) && crate.at(f).y < 0.3f && apart(f) < 0.8f)
            ++lying;
    }
    EXPECT_GE(lying, 10) << "the crate lies by the player's feet meanwhile, a third of a second or more";
}

} // namespace
