// The program itself on demo/, without a display and without drawing (none
// of these runs reads a picture): how the player and the raiders answer a
// blow, read by move-set state from the player trace and the entity trace.
// A light blow makes the player flinch (a raider's cleave) and a raider reel
// back (the player's strike), a knock-down blow (the red figure's strike) throws the player to
// the floor and it gets up, and a blow that meets the player's guard is
// parried and takes nothing.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

// The first frame from `from` on whose player state is `state`, 0 when none is.
int FirstPlayerFrameIn(const std::vector<TraceLine>& t, size_t from, uint32_t state)
{
    for (size_t f = from; f < t.size(); ++f)
        if (t[f].state == state)
            return int(f);
    return 0;
}

// How many frames from `at` on the player stays in the state it is in at `at`.
int FramesHeld(const std::vector<TraceLine>& t, size_t at)
{
    size_t f = at;
    while (f < t.size() && t[f].state == t[at].state)
        ++f;
    return int(f - at);
}

// The raiders' cleaves on a player who walks up to them: every cleave that
// takes health from it moving makes the player flinch on that frame or the
// next, for the flinch's chore (about 13 frames standing), and it moves again
// after it. The room script's grip, which once took the player at 11.5 s in
// the middle of this fight, grips only a player still in the hall: no frame
// of the fight is in "Grip" (a light blow on a held grip would leave it
// alone).
// Fighting back, the player's first strike (frame 304) takes 10 from both
// raiders and each reels back from it ("Recoil"), the east one out of its
// cleave. Before, the player stayed in "Move" through every blow and a
// raider kept cleaving.
TEST_F(DemoFrame, ALightBlowMakesThePlayerFlinchAndTheRaiderItStrikesReel)
{
    const std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "
                                                        "300 button down; 301 button up";
    const fs::path trace = root / "flinch-trace.txt", entities = root / "flinch-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "flinch.bmp", root / "flinch.bmp", "400", "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + script,
                                    "QO_FRAME_SNAPSHOT_ENTITY=raider_west,raider_east", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 400u);
    int blows = 0, held = 0;
    for (size_t f = 2; f + 1 < t.size(); ++f) {
        if (!(t[f].health < t[f - 1].health))
            continue;
        if (t[f - 1].state == NameCrc("Move")) {
            ++blows;
            const bool flinching = t[f].state == NameCrc("Flinch") || t[f + 1].state == NameCrc("Flinch");
            EXPECT_TRUE(flinching) << "the blow at frame " << f << " makes the player flinch";
        } else if (t[f - 1].state == NameCrc("Grip")) {
            ++held;
            EXPECT_EQ(t[f + 1].state, NameCrc("Grip")) << "a light blow leaves a held grip alone: frame " << f;
        }
    }
    EXPECT_GE(blows, 1) << "a raider's cleave took health from the player moving";
    EXPECT_EQ(held, 0) << "no blow lands on the player held in the room script's grip";
    for (size_t f = 256; f < t.size(); ++f)
        EXPECT_NE(t[f].state, NameCrc("Grip")) << "the room script's grip stays out of the fight: frame " << f;
    const int flinch = FirstPlayerFrameIn(t, 200, NameCrc("Flinch"));
    ASSERT_GT(flinch, 0);
    const int lasts = FramesHeld(t, size_t(flinch));
    EXPECT_GE(lasts, 10) << "the flinch plays out";
    EXPECT_EQ(t[size_t(flinch + lasts)].state, NameCrc("Move")) << "and the player moves again";

    const EntityTrace e = ReadEntityTrace(entities);
    for (const char* name : {"raider_west", "raider_east"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(e.count(name)) << errors;
        const std::map<int, std::string>& r = e.at(name);
        const int struck = FirstFrameWhere(r, 290, [](const std::string& l) { return ReportValue(l, "health") == 8.0f; });
        ASSERT_GT(struck, 0) << "the strike took 10";
        const int reels = FirstFrameWhere(r, struck, [](const std::string& l) { return ReportState(l) == NameCrc("Recoil"); });
        ASSERT_GT(reels, 0) << "the raider reels back";
        EXPECT_LE(reels, struck + 1) << r.at(reels);
    }
}

// The red figure's strike (the run that names "strike", 2.5 s, about frame
// 76) is a knock-down blow of 15: unblocked, the player goes down under the
// behaviour kit ("Knockdown", its body lying on the floor), a click while it
// lies starts nothing, and once it lies still it gets up ("GetUp") and moves
// again, standing on the floor. Held, the guard (R) meets it: the player
// parries it ("BlockHit"), keeps its health and stands guard again.
TEST_F(DemoFrame, AKnockDownBlowThrowsThePlayerDownAndABlockedOneIsParried)
{
    struct Run {
        const char* name;
        const char* script;
        bool blocks;
    } runs[] = {
        {"unblocked", "110 button down; 111 button up", false},
        {"blocked", "40 key R down; 120 key R up", true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path trace = root / "knock-trace.txt", entities = root / "knock-entities.txt";
        fs::remove(trace);
        fs::remove(entities);
        fs::remove(root / "knock.bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(root / "knock.bmp", root / "knock.bmp", "240", "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=1", "QO_DEMO_ONLY=strike", "QO_PLAYER_TRACE=" + trace.string(),
                                        std::string("QO_INPUT_SCRIPT=") + run.script, "QO_FRAME_SNAPSHOT_ENTITY=Player",
                                        "QO_ENTITY_TRACE=" + entities.string()}))
            << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), 240u);
        if (run.blocks) {
            const int parry = FirstPlayerFrameIn(t, 41, NameCrc("BlockHit"));
            ASSERT_GT(parry, 0) << "the guard parries the strike";
            EXPECT_EQ(t[size_t(parry - 1)].state, NameCrc("Block")) << "from the guard";
            const int held = FramesHeld(t, size_t(parry));
            EXPECT_EQ(t[size_t(parry + held)].state, NameCrc("Block")) << "and stands guard again while R is held";
            for (size_t f = 1; f < t.size(); ++f)
                EXPECT_EQ(t[f].health, 100.0f) << "a blocked blow takes nothing: frame " << f;
            continue;
        }
        const int down = FirstPlayerFrameIn(t, 1, NameCrc("Knockdown"));
        ASSERT_GT(down, 0) << "knocked down";
        EXPECT_EQ(t[size_t(down)].health, 85.0f) << "by the strike's 15";
        const int up = FirstPlayerFrameIn(t, size_t(down), NameCrc("GetUp"));
        ASSERT_GT(up, 110) << "still down when the click comes";
        for (int f = down; f < up; ++f)
            EXPECT_EQ(t[size_t(f)].state, NameCrc("Knockdown")) << "nothing starts while it lies: frame " << f;
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count("Player")) << errors;
        const std::map<int, std::string>& player = e.at("Player");
        EXPECT_GT(FirstFrameWhere(player, down, ReportsLyingOnTheFloor), 0) << "its body lies on the floor";
        const int moves = FirstPlayerFrameIn(t, size_t(up), NameCrc("Move"));
        ASSERT_GT(moves, up) << "up and moving again";
        ASSERT_TRUE(player.count(moves));
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(player.at(moves), &x, &y, &z)) << player.at(moves);
        ExpectStandingOnTheFloor(y, player.at(moves));
    }
}

} // namespace
