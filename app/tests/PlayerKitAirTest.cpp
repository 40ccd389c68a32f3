// The program itself on demo/, without a display: the player's combos in
// the air, read from the player trace and the red figure's reports in runs
// driven by an input script. A second click in the air strikes again there;
// Space in the air strike's window launches the figure up, and Space or Q in
// the launcher's window seizes it and slams it down or blasts it away; a
// locked-on air dash dives at the figure and strikes. In every one of them
// the arms play their clips, never the bind pose's hanging, and never spread
// out to the sides.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <initializer_list>

namespace {

using namespace DemoFrameTests;

using Reports = std::map<int, std::string>;

// The arms' directions of the run being checked.
ArmDirections gAirArms;

// A dash and a step bring the player within reach of the red figure, a jump
// at 90 takes it up, and a click at 98 strikes in the air.
#define QO_AIR_STRIKE_AT_THE_RED_FIGURE                                                                            \
    "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 key space down; 92 key space up; "          \
    "98 button down; 99 button up; "

// The first state within two frames of `press`, and each of the others
// straight from the one before it. Returns the first frame of each.
std::vector<int> ExpectChain(const std::vector<TraceLine>& t, int press, std::initializer_list<const char*> states)
{
    std::vector<int> starts;
    const char* previous = nullptr;
    for (const char* state : states) {
        const int at = FirstFrameIn(t, starts.empty() ? press : starts.back(), state);
        if (previous) {
            EXPECT_GT(at, 0) << state << " follows " << previous;
            if (at > 0) {
                EXPECT_EQ(t[size_t(at) - 1].state, NameCrc(previous)) << state << " straight from " << previous;
            }
        } else {
            EXPECT_TRUE(at == press + 1 || at == press + 2) << state << " within two frames of the press at " << press
                                                            << ", at " << at;
        }
        starts.push_back(at);
        previous = state;
    }
    return starts;
}

// In each of the states no arm spreads more than 37 degrees out to the side
// (the blade's arm, the right, is left out where `bladeFree`: the blows
// sweep it across), and each state's clip turns an arm more than 20 degrees
// off the hanging it has in the bind pose.
void ExpectArmsPlayTheirClips(const std::vector<TraceLine>& t, const ArmDirections& arms, std::initializer_list<const char*> states,
                              bool bladeFree)
{
    ASSERT_EQ(arms.size(), t.size()) << "the arms' directions at every frame";
    for (const char* state : states) {
        int seen = 0;
        float raised = -1.0f;
        for (size_t f = 1; f < t.size(); ++f) {
            if (t[f].state != NameCrc(state))
                continue;
            ++seen;
            raised = std::max({raised, arms[f][1], arms[f][4]});
            EXPECT_LT(std::fabs(arms[f][0]), 0.6f) << "the left arm spread out in " << state << " at frame " << f;
            if (!bladeFree) {
                EXPECT_LT(std::fabs(arms[f][3]), 0.6f) << "the right arm spread out in " << state << " at frame " << f;
            }
        }
        EXPECT_GT(seen, 0) << "the run plays " << state;
        EXPECT_GT(raised, -0.94f) << "the arms hang as in the bind pose all through " << state;
    }
}

// The height of the top of the figure's body while the behaviour kit
// drives it (NaN while its animation does).
float Top(const Reports& figure, int frame) { return ReportValue(figure.at(frame), "top part"); }

// The first frame from `from` on in which the figure's move set is in the
// named state, 0 when none.
int FigureFirstIn(const Reports& figure, int from, const char* state)
{
    return FirstFrameWhere(figure, from, [&](const std::string& r) { return ReportState(r) == NameCrc(state); });
}

// The highest the top of the figure's body goes over the frames.
float Highest(const Reports& figure, int from, int to)
{
    float most = -1.0f;
    for (int f = from; f <= to; ++f)
        if (const float top = Top(figure, f); !std::isnan(top))
            most = std::max(most, top);
    return most;
}

// The launcher, from the air strike (Space at 103): it takes 10 from the
// red figure and its blast 5 more, and throws the figure up, more than 0.8
// above where the top of its standing body was.
std::vector<int> ExpectTheLaunch(const std::vector<TraceLine>& t, const Reports& figure, const char* grapple,
                                 const char* finish, int press)
{
    const std::vector<int> at = ExpectChain(t, 98, {"JumpStrike", "JumpLauncher", grapple, finish});
    EXPECT_GT(at[1], 103) << "the launcher comes as the strike ends";
    EXPECT_LT(at[1], press) << "and before the press that seizes the figure";
    EXPECT_NEAR(Health(figure, at[1] - 1), 90.0f, 0.01f) << "the air strike's 10";
    EXPECT_NEAR(Health(figure, at[2] - 1), 75.0f, 0.01f) << "the launcher's 10 and its blast's 5";
    const int launched = FigureFirstIn(figure, at[1], "Launched");
    EXPECT_GT(launched, at[1]) << "the figure is thrown";
    EXPECT_LT(launched, at[1] + 6) << "by the launcher's blow";
    EXPECT_GT(Highest(figure, launched, launched + 15), 1.58f + 0.8f) << "up, above its standing height";
    for (const int f : at)
        EXPECT_GT(t[size_t(f)].y, 0.3f) << "the player in the air at frame " << f;
    return at;
}

std::vector<KitRun> AirRuns()
{
    return {
        // Jump_Glaive_Glaive: a second click in the air strike's window
        // strikes again as it ends, the player held up in the air for the
        // blow; each takes 10 from the red figure.
        {"ASecondClickInTheAirStrikesAgainThere",
         QO_AIR_STRIKE_AT_THE_RED_FIGURE "103 button down; 104 button up", 135,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             const ArmDirections& arms = gAirArms;
             const std::vector<int> at = ExpectChain(t, 98, {"JumpStrike", "JumpStrike2"});
             EXPECT_GT(t[size_t(at[1]) + 4].y, 0.3f) << "in the air as the second blow falls";
             EXPECT_NEAR(Health(figure, 97) - Health(figure, 130), 20.0f, 0.01f) << "each strike's 10";
             EXPECT_GT(FirstFrameIn(t, at[1], "JumpLand"), 0) << "and lands";
             ExpectArmsPlayTheirClips(t, arms, {"JumpStrike", "JumpStrike2"}, true);
         }},
        // Jump_Glaive_Launcher, then Launcher_GrappleAX: Space in the
        // launcher's window seizes the thrown figure (5) and slams it down:
        // from its height it is on the floor within 8 frames, where its own
        // fall from the launcher took twice as long.
        {"SpaceInTheAirStrikesWindowLaunchesAndSpaceAgainSlamsDown",
         QO_AIR_STRIKE_AT_THE_RED_FIGURE "103 key space down; 104 key space up; 112 key space down; 113 key space up", 165,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             const ArmDirections& arms = gAirArms;
             const std::vector<int> at = ExpectTheLaunch(t, figure, "LauncherGrappleAX", "GrappleSlam", 112);
             EXPECT_NEAR(Health(figure, at[3] + 1), 70.0f, 0.01f) << "the grapple's 5";
             const int seized = FigureFirstIn(figure, at[2], "Seized"), slammed = FigureFirstIn(figure, seized, "Slammed");
             ASSERT_GT(seized, 0) << "the figure is seized";
             ASSERT_GT(slammed, seized) << "and slammed down";
             EXPECT_GT(Top(figure, slammed), 2.0f) << "from high in the air: " << figure.at(slammed);
             EXPECT_LT(Top(figure, slammed + 8), 1.0f) << "to the floor: " << figure.at(slammed + 8);
             EXPECT_GT(FirstFrameIn(t, at[3], "JumpLand"), 0) << "and the player lands";
             ExpectArmsPlayTheirClips(t, arms, {"JumpLauncher", "GrappleSlam"}, true);
             ExpectArmsPlayTheirClips(t, arms, {"LauncherGrappleAX"}, false);
         }},
        // Launcher_GrappleBY: Q in the launcher's window seizes the figure
        // and blasts it away (10), throwing it up and out again.
        {"QInTheLaunchersWindowSeizesTheFigureAndBlastsItAway",
         QO_AIR_STRIKE_AT_THE_RED_FIGURE "103 key space down; 104 key space up; 112 key q down; 113 key q up", 150,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             const ArmDirections& arms = gAirArms;
             const std::vector<int> at = ExpectTheLaunch(t, figure, "LauncherGrappleBY", "GrappleExplode", 112);
             const int seized = FigureFirstIn(figure, at[2], "Seized"), thrown = FigureFirstIn(figure, seized, "Launched");
             ASSERT_GT(seized, 0) << "the figure is seized";
             ASSERT_GT(thrown, seized) << "and thrown again";
             EXPECT_NEAR(Health(figure, thrown), 60.0f, 0.01f) << "the grapple's 5 and the blast's 10";
             EXPECT_GT(Highest(figure, thrown, thrown + 10), Top(figure, thrown) + 0.3f) << "up by the blast";
             ExpectArmsPlayTheirClips(t, arms, {"LauncherGrappleBY", "GrappleExplode"}, false);
         }},
        // Jump_Dash_Aimed: locked on to the red figure, Shift in the air
        // dives at it, from more than 5 away to within 1.5 in three frames,
        // down to the floor, and strikes it (10); the level air dash never
        // plays.
        {"LockedOnShiftInTheAirDivesAtTheRedFigureAndStrikes",
         "40 key control down; 46 key space down; 48 key space up; 56 key shift down; 58 key shift up; 100 key control up", 95,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             const ArmDirections& arms = gAirArms;
             ExpectComboStarts(t, 56, "AirDashAimed");
             EXPECT_EQ(FirstFrameIn(t, 40, "AirDash"), 0) << "no level air dash";
             const int dive = FirstFrameIn(t, 56, "AirDashAimed");
             ASSERT_GT(dive, 0);
             float x = 0, y = 0, z = 0;
             ASSERT_TRUE(ReportPlace(figure.at(dive), &x, &y, &z));
             const auto apart = [&](int f) { return std::hypot(t[size_t(f)].x - x, t[size_t(f)].z - z); };
             EXPECT_GT(apart(dive), 5.0f) << "far from the figure as the dive starts";
             EXPECT_GT(t[size_t(dive)].y, 1.0f) << "high in the air";
             EXPECT_LT(apart(dive + 3), 1.5f) << "at the figure three frames later";
             EXPECT_LT(t[size_t(dive) + 3].y, 0.3f) << "down by it";
             EXPECT_NEAR(Health(figure, dive - 1) - Health(figure, 90), 10.0f, 0.01f) << "the dive's strike";
             ExpectArmsPlayTheirClips(t, arms, {"AirDashAimed"}, false);
         }},
    };
}

class PlayerKitAir : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitAir, DoesWhatTheKeysAsk)
{
    RunKitRow(AirRuns()[GetParam()], &gAirArms);
}

INSTANTIATE_TEST_SUITE_P(InTheAir, PlayerKitAir, testing::Range<size_t>(0, AirRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(AirRuns()[info.param].name); });

} // namespace
