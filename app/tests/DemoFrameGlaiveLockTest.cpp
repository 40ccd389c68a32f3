// The program itself on demo/, without a display: the glaive lock with the
// red figure, read from the player trace and the figure's reports in runs
// driven by an input script. In the room's variant QO_DEMO_ONLY=glaivelock
// the figure is the player's foe and holds its blade up from a second on;
// the dash and step bring the player before it and the click at 90 locks
// the two blades. Mashed, the blade wins the lock's bouts and its slash
// through knocks the figure down; a strike during the lock's cool-down then
// clashes in a mini lock. Left alone, the figure wins and knocks the player
// down. In QO_DEMO_ONLY=gripescape a grappler lifts the player, who breaks
// its grip by mashing Space, or hangs until the grappler lets go.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace DemoFrameTests;

bool FigureIn(const std::map<int, std::string>& figure, int frame, const char* state)
{
    return figure.count(frame) && ReportState(figure.at(frame)) == NameCrc(state);
}

// The last frame of the run of `state` that starts at `from`.
int LastFrameIn(const std::vector<TraceLine>& t, int from, const char* state)
{
    int f = from;
    while (f + 1 < int(t.size()) && t[size_t(f + 1)].state == NameCrc(state))
        ++f;
    return f;
}

float Apart(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure, int frame)
{
    float x = 0, y = 0, z = 0;
    if (!ReportPlace(figure.at(frame), &x, &y, &z))
        return NAN;
    return std::hypot(x - t[size_t(frame)].x, z - t[size_t(frame)].z);
}

// The click at 90 locks the two within two frames, on the same frame; the
// figure stands at the lock's distance (0.7 each side) while neither takes
// health, seen through the glaive-lock camera (mode 20); the lock is
// decided after at least its three bouts (1.5 s) and at most its 5 s.
// Gives the lock's last frame.
int ExpectTheLock(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure)
{
    const int locked = FirstFrameIn(t, 90, "GlaiveLock");
    EXPECT_TRUE(locked == 91 || locked == 92) << "the strike locks the blades within two frames of the click, at " << locked;
    if (locked == 0)
        return 0;
    EXPECT_EQ(t[size_t(locked - 1)].state, NameCrc("Strike1")) << "out of the strike";
    EXPECT_TRUE(FigureIn(figure, locked, "GlaiveLock")) << "the figure locked with it: " << figure.at(locked);
    const int end = LastFrameIn(t, locked, "GlaiveLock");
    EXPECT_GE(end - locked, 44) << "three bouts at least";
    EXPECT_LE(end - locked, 151) << "at most the lock's 5 s";
    for (int f = locked + 2; f <= end; ++f) {
        EXPECT_NEAR(Apart(t, figure, f), 1.4f, 0.05f) << "at the lock's distance at frame " << f;
        EXPECT_NEAR(Health(figure, f), 100.0f, 0.01f) << "the figure's health at frame " << f;
        EXPECT_NEAR(t[size_t(f)].health, 100.0f, 0.01f) << "the player's health at frame " << f;
        EXPECT_EQ(t[size_t(f)].mode, 20) << "the glaive-lock camera at frame " << f;
    }
    return end;
}

// As the lock ends the winner slashes through and the loser reels, then
// falls under the blow's 20, the winner untouched. Gives the loser's fall.
int ExpectTheLoserFalls(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure, int end, bool playerWins)
{
    const char* player = playerWins ? "GlaiveLockWon" : "GlaiveLockLost";
    const char* other = playerWins ? "GlaiveLockLost" : "GlaiveLockWon";
    EXPECT_EQ(t[size_t(end + 1)].state, NameCrc(player)) << "the player in " << player;
    EXPECT_TRUE(FigureIn(figure, end + 1, other)) << "the figure in " << other << ": " << figure.at(end + 1);
    const int falls = playerWins ? FirstFrameWhere(figure, end + 1, [](const std::string& r) { return ReportState(r) == NameCrc("Knockdown"); })
                                 : FirstFrameIn(t, end + 1, "Knockdown");
    EXPECT_GT(falls, 0) << "the loser falls";
    if (falls == 0)
        return 0;
    EXPECT_LE(falls, end + 10);
    EXPECT_NEAR(playerWins ? Health(figure, falls) : t[size_t(falls)].health, 80.0f, 0.01f) << "the blow's 20";
    EXPECT_NEAR(playerWins ? t[size_t(falls)].health : Health(figure, falls), 100.0f, 0.01f) << "the winner untouched";
    return falls;
}

// Mashed, the player wins: its slash through, the figure's reel back and
// fall under the blow's 20; the player walks again, untouched. A strike
// while the lock's cool-down runs clashes in a mini lock, both sides on the
// same frame, neither hurt by it, and the player walks again after it.
void ExpectTheLockWonAndAMiniLock(const std::vector<TraceLine>& t, const EntityTrace& reports)
{
    const std::map<int, std::string>& figure = reports.at("target");
    const int end = ExpectTheLock(t, figure);
    ASSERT_GT(end, 0);
    ExpectTheLoserFalls(t, figure, end, true);
    const int walks = FirstFrameIn(t, end + 1, "Move");
    EXPECT_TRUE(walks > end && walks <= end + 15) << "the player walks again, at " << walks;
    EXPECT_NEAR(t[size_t(walks)].health, 100.0f, 0.01f) << "untouched";

    const int mini = FirstFrameIn(t, walks, "MiniLock");
    ASSERT_GT(mini, 0) << "a strike in the cool-down clashes";
    EXPECT_EQ(t[size_t(mini - 1)].state, NameCrc("Strike1")) << "out of a strike";
    EXPECT_TRUE(FigureIn(figure, mini, "MiniLock")) << "the figure clashes with it: " << figure.at(mini);
    EXPECT_EQ(FirstFrameIn(t, walks, "GlaiveLock"), 0) << "no full lock in the cool-down";
    const int after = FirstFrameIn(t, mini, "Move");
    EXPECT_TRUE(after > mini && after <= mini + 30) << "one pass of the press, then the player walks, at " << after;
    EXPECT_NEAR(Health(figure, after), Health(figure, mini - 1), 0.01f) << "the clash takes none of the figure's health";
    EXPECT_NEAR(t[size_t(after)].health, 100.0f, 0.01f) << "nor the player's";
}

// Left alone, the figure wins: the player reels and falls under its 20,
// the figure untouched, and the player gets up and walks again.
void ExpectTheLockLost(const std::vector<TraceLine>& t, const EntityTrace& reports)
{
    const std::map<int, std::string>& figure = reports.at("target");
    const int end = ExpectTheLock(t, figure);
    ASSERT_GT(end, 0);
    const int falls = ExpectTheLoserFalls(t, figure, end, false);
    ASSERT_GT(falls, 0);
    const int up = FirstFrameIn(t, falls, "GetUp");
    ASSERT_GT(up, 0) << "the player gets up";
    EXPECT_GT(FirstFrameIn(t, up, "Move"), up) << "and walks again";
}

// QO_DEMO_ONLY=gripescape: the grappler lifts the player at a second and a
// half (frame 45) and lets it fall at 7 seconds (frame 210). Mashed, Space
// fills the escape's bar and the player breaks free, falling on to its
// feet long before the drop; left alone it hangs until the drop, lies
// knocked down and gets up.
void ExpectTheGripEscape(const std::vector<TraceLine>& t, bool mashed)
{
    const int held = FirstFrameIn(t, 40, "Gripped");
    EXPECT_TRUE(held >= 45 && held <= 50) << "gripped as the lift starts, at " << held;
    ASSERT_GT(held, 0);
    const int end = LastFrameIn(t, held, "Gripped");
    float top = 0.0f;
    for (int f = held; f <= end; ++f)
        top = std::max(top, t[size_t(f)].y);
    EXPECT_GT(top, 1.5f) << "lifted off the floor";
    if (mashed) {
        EXPECT_LT(end, 150) << "the mash frees it well before the drop";
        EXPECT_EQ(t[size_t(end + 1)].state, NameCrc("AirFall")) << "broken free, it falls";
        const int lands = FirstFrameIn(t, end + 1, "JumpLand");
        ASSERT_GT(lands, 0) << "on to its feet";
        EXPECT_EQ(FirstFrameIn(t, end + 1, "Knockdown"), 0) << "not knocked down";
        EXPECT_GT(FirstFrameIn(t, lands, "Move"), lands) << "and walks again";
    } else {
        EXPECT_GE(end, 205) << "held until the grappler lets go";
        EXPECT_EQ(t[size_t(end + 1)].state, NameCrc("Knockdown")) << "dropped, it falls down";
        const int up = FirstFrameIn(t, end + 1, "GetUp");
        ASSERT_GT(up, 0) << "and gets up";
        EXPECT_GT(FirstFrameIn(t, up, "Move"), up);
    }
    EXPECT_NEAR(t[size_t(end + 1)].health, 100.0f, 0.01f) << "the grip takes no health";
}

std::string MashSpace(int from, int to)
{
    std::string script;
    for (int f = from; f <= to; f += 6)
        script += std::to_string(f) + " key space down; " + std::to_string(f + 1) + " key space up; ";
    return script;
}

std::string MashTheBlade(int from, int to)
{
    std::string script;
    for (int f = from; f <= to; f += 4)
        script += std::to_string(f) + " button down; " + std::to_string(f + 1) + " button up; ";
    return script;
}

std::vector<KitRun> LockRuns()
{
    // Mashed through the lock; the click at 230 comes once the figure has
    // got up and holds its blade up again, inside the lock's 8 s cool-down.
    static const std::string mashed =
        QO_TO_THE_RED_FIGURE "90 button down; 91 button up; " + MashTheBlade(96, 140) + "230 button down; 231 button up";
    static const std::string escape = MashSpace(70, 106);
    return {
        {"MashingTheBladeWinsTheLockAndAStrikeInItsCoolDownClashesInAMiniLock", mashed.c_str(), 270, nullptr,
         ExpectTheLockWonAndAMiniLock, "glaivelock", "target"},
        {"LeftAloneTheLockIsLostAndThePlayerFalls", QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 260, nullptr,
         ExpectTheLockLost, "glaivelock", "target"},
        // After the lost lock the figure stands with its blade up, unhurt:
        // nothing strikes it (the soldier back from the hall's corner walks
        // past it to the annex: it is not the soldier's foe).
        {"AfterTheLostLockTheFigureStandsUnhurt", QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 450, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             const std::map<int, std::string>& figure = reports.at("target");
             ASSERT_GT(FirstFrameIn(t, 90, "GlaiveLockLost"), 0) << "the lock is lost";
             for (int f = 90; f <= 450; ++f)
                 ASSERT_NEAR(Health(figure, f), 100.0f, 0.01f) << "the figure's health at frame " << f;
             float nearest = 1e9f;
             for (const auto& [frame, report] : reports.at("walker")) {
                 float x = 0, y = 0, z = 0, fx = 0, fy = 0, fz = 0;
                 if (frame <= 450 && ReportPlace(report, &x, &y, &z) && ReportPlace(figure.at(frame), &fx, &fy, &fz))
                     nearest = std::min(nearest, std::hypot(x - fx, z - fz));
             }
             EXPECT_GT(nearest, 1.5f) << "the soldier keeps off the figure";
         },
         "glaivelock", "target,walker"},
        {"SpaceMashedBreaksTheGrapplersGripAndThePlayerLandsOnItsFeet", escape.c_str(), 200, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace&) { ExpectTheGripEscape(t, true); }, "gripescape",
         "target,grappler"},
        {"LeftAloneTheGripHoldsUntilTheGrapplerLetsGo", "", 300, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace&) { ExpectTheGripEscape(t, false); }, "gripescape",
         "target,grappler"},
    };
}

class GlaiveLock : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(GlaiveLock, DecidesTheDuel)
{
    ArmDirections arms;
    RunKitRow(LockRuns()[GetParam()], &arms);
}

INSTANTIATE_TEST_SUITE_P(EachGlaiveLock, GlaiveLock, testing::Range<size_t>(0, LockRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(LockRuns()[info.param].name); });

} // namespace
