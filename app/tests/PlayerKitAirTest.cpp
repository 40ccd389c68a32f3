// The program itself on demo/, without a display: the player's combos in
// the air, read from the player trace and the red figure's reports in runs
// driven by an input script (and a raider's, for the juggle at the annex's
// back). A second click in the air strikes again there;
// Space in the air strike's window launches the figure up, and Space or Q in
// the launcher's window seizes it and slams it down or blasts it away; on
// the ground Space or Q in a strike's window seizes the raider it made reel
// and slams or blasts it; a locked-on air dash dives at the figure and
// strikes. In every one of them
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

// The walk to the raiders at the annex's back; the west raider is within a
// strike's reach once W comes up at 255.
#define QO_TO_THE_RAIDERS QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "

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

// The launcher that starts at `launcher` throws the victim (the red figure
// or a raider) up by its blow, more than 0.8 above where the top of its
// standing body was.
void ExpectThrownUp(const Reports& victim, int launcher)
{
    const int launched = FigureFirstIn(victim, launcher, "Launched");
    EXPECT_GT(launched, launcher) << "the victim is thrown";
    EXPECT_LT(launched, launcher + 6) << "by the launcher's blow";
    EXPECT_GT(Highest(victim, launched, launched + 15), 1.58f + 0.8f) << "up, above its standing height";
}

// Seized from `from` on and then slammed: the top of its body from above
// `high` (on the slam's first frame the kit drives it) to below `low`
// within `frames`. From high in the air the slam takes 8 frames to the
// floor, where its own fall from the launcher took twice as long.
void ExpectSeizedAndSlammedDown(const Reports& victim, int from, float high = 2.0f, int frames = 8, float low = 1.0f)
{
    const int seized = FigureFirstIn(victim, from, "Seized"), slammed = FigureFirstIn(victim, seized, "Slammed");
    ASSERT_GT(seized, 0) << "the victim is seized";
    ASSERT_GT(slammed, seized) << "and slammed down";
    const int first = std::isnan(Top(victim, slammed)) ? slammed + 1 : slammed;
    EXPECT_GT(Top(victim, first), high) << "from high: " << victim.at(first);
    EXPECT_LT(Top(victim, slammed + frames), low) << "to the floor: " << victim.at(slammed + frames);
}

// The launcher, from the air strike (Space at 103): it takes 4 from the
// red figure and its blast 2 more, and throws the figure up, more than 0.8
// above where the top of its standing body was.
std::vector<int> ExpectTheLaunch(const std::vector<TraceLine>& t, const Reports& figure, const char* grapple,
                                 const char* finish, int press)
{
    const std::vector<int> at = ExpectChain(t, 98, {"JumpStrike", "JumpLauncher", grapple, finish});
    EXPECT_GT(at[1], 103) << "the launcher comes as the strike ends";
    EXPECT_LT(at[1], press) << "and before the press that seizes the figure";
    EXPECT_NEAR(Health(figure, at[1] - 1), 90.0f, 0.01f) << "the air strike's 10";
    EXPECT_NEAR(Health(figure, at[2] - 1), 84.0f, 0.01f) << "the launcher's 4 and its blast's 2";
    ExpectThrownUp(figure, at[1]);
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
        // launcher's window seizes the thrown figure (1) and slams it down.
        {"SpaceInTheAirStrikesWindowLaunchesAndSpaceAgainSlamsDown",
         QO_AIR_STRIKE_AT_THE_RED_FIGURE "103 key space down; 104 key space up; 112 key space down; 113 key space up", 165,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             const ArmDirections& arms = gAirArms;
             const std::vector<int> at = ExpectTheLaunch(t, figure, "LauncherGrappleAX", "GrappleSlam", 112);
             EXPECT_NEAR(Health(figure, at[3] + 1), 83.0f, 0.01f) << "the grapple's 1";
             ExpectSeizedAndSlammedDown(figure, at[2]);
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
             EXPECT_NEAR(Health(figure, thrown), 73.0f, 0.01f) << "the grapple's 1 and the blast's 10";
             EXPECT_GT(Highest(figure, thrown, thrown + 10), Top(figure, thrown) + 0.3f) << "up by the blast";
             ExpectArmsPlayTheirClips(t, arms, {"LauncherGrappleBY", "GrappleExplode"}, false);
         }},
        // The same juggle on the west raider at the annex's back: the
        // launcher and its blast (6 of its 18) throw it up alive, and Space
        // seizes it (1) and slams it down (its feet on the floor in 8 frames,
        // the top of its body a frame behind).
        {"OnARaiderTheLauncherThrowsItUpAndSpaceSlamsItDown",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 240 key W up; 245 key space down; 247 key space up; "
         "253 button down; 254 button up; 258 key space down; 259 key space up; 267 key space down; 268 key space up",
         300, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const Reports& raider = e.at("raider_west");
             const std::vector<int> at = ExpectChain(t, 253, {"JumpStrike", "JumpLauncher", "LauncherGrappleAX", "GrappleSlam"});
             EXPECT_NEAR(Health(raider, at[1] - 1) - Health(raider, at[2] - 1), 6.0f, 0.01f) << "the launcher's 4 and its blast's 2";
             EXPECT_NEAR(Health(raider, at[2] - 1) - Health(raider, at[3] + 1), 1.0f, 0.01f) << "the grapple's 1";
             EXPECT_GT(Health(raider, 300), 0.0f) << "and it lives";
             ExpectThrownUp(raider, at[1]);
             ExpectSeizedAndSlammedDown(raider, at[2], 2.0f, 9);
         }},
        // GrappleAX on the ground: a strike makes the west raider reel
        // (10 of its 18), ready to be seized, and Space in the strike's
        // window seizes it (1) and slams it down: from standing to lying on
        // the floor within 14 frames; it lives.
        {"AStrikeThenSpaceSeizesTheReelingRaiderAndSlamsItDown",
         QO_TO_THE_RAIDERS "258 button down; 259 button up; 262 key space down; 263 key space up", 300, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const Reports& raider = e.at("raider_west");
             const std::vector<int> at = ExpectChain(t, 258, {"Strike1", "GrappleAX", "GroundSlam"});
             EXPECT_EQ(FirstFrameIn(t, 258, "JumpTakeOff"), 0) << "Space seizes, it does not jump";
             EXPECT_NEAR(Health(raider, at[1]), 8.0f, 0.01f) << "the strike's 10";
             EXPECT_NEAR(Health(raider, at[2]), 7.0f, 0.01f) << "the grapple's 1";
             ExpectSeizedAndSlammedDown(raider, at[1], 1.4f, 14, 0.5f);
             EXPECT_NEAR(Health(raider, 300), 7.0f, 0.01f) << "and it lives";
         }},
        // GrappleBY on the ground: Q in the strike's window seizes the
        // reeling raider and blasts it: the blast's 10 kill it.
        {"AStrikeThenQSeizesTheReelingRaiderAndBlastsIt",
         QO_TO_THE_RAIDERS "258 button down; 259 button up; 262 key q down; 263 key q up", 290, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const Reports& raider = e.at("raider_west");
             const std::vector<int> at = ExpectChain(t, 258, {"Strike1", "GrappleBY", "GroundExplode"});
             EXPECT_EQ(FirstFrameIn(t, 258, "LightningCast"), 0) << "Q seizes, it throws no bolt";
             EXPECT_NEAR(Health(raider, at[2]), 7.0f, 0.01f) << "the strike's 10 and the grapple's 1";
             const int seized = FigureFirstIn(raider, at[1], "Seized"), dead = FigureFirstIn(raider, seized, "Dead");
             ASSERT_GT(seized, 0) << "the reeling raider is seized";
             EXPECT_GT(dead, seized) << "and the blast kills it";
             EXPECT_LE(Health(raider, 290), 0.0f);
         }},
        // Jump_Dash_Aimed: locked on to the red figure, Shift in the air
        // dives at it, from more than 5 away to within 1.5 in eight frames,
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
             EXPECT_LT(apart(dive + 8), 1.5f) << "at the figure eight frames later";
             EXPECT_LT(t[size_t(dive) + 8].y, 0.3f) << "down by it";
             EXPECT_NEAR(Health(figure, dive - 1) - Health(figure, 90), 10.0f, 0.01f) << "the dive's strike";
             ExpectArmsPlayTheirClips(t, arms, {"AirDashAimed"}, false);
         }},
        // The charged jump attack: locked on, R held and Shift in the air
        // dive straight down to the floor (the place on it unchanged, never
        // through it), and the landing's lightning blast takes 12 from the
        // red figure standing within 6 and throws it up and away; no aimed
        // dive.
        {"LockedOnRAndShiftInTheAirDiveStraightDownAndTheLandingsBlastThrowsTheFigure",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 key space down; 92 key space up; 96 key r down; 100 key shift down; "
         "102 key shift up; 115 key r up; 140 key control up",
         140,
         [](const std::vector<TraceLine>& t, const Reports& figure) {
             ExpectComboStarts(t, 100, "AirChargeDown");
             EXPECT_EQ(FirstFrameIn(t, 90, "AirDashAimed"), 0) << "no aimed dive";
             const int dive = FirstFrameIn(t, 100, "AirChargeDown");
             ASSERT_GT(dive, 0);
             EXPECT_GT(t[size_t(dive)].y, 1.0f) << "high in the air";
             EXPECT_LT(t[size_t(dive) + 3].y, 0.1f) << "on the floor three frames later";
             for (int f = dive; f <= dive + 20; ++f) {
                 EXPECT_GT(t[size_t(f)].y, -0.05f) << "never through the floor, at frame " << f;
                 EXPECT_LT(std::hypot(t[size_t(f)].x - t[size_t(dive)].x, t[size_t(f)].z - t[size_t(dive)].z), 0.05f)
                     << "straight down, at frame " << f;
             }
             EXPECT_NEAR(Health(figure, dive) - Health(figure, 135), 12.0f, 0.01f) << "the blast's 12";
             const int thrown = FigureFirstIn(figure, dive, "Launched");
             EXPECT_GT(thrown, dive + 3) << "the blast comes once the player is down";
             EXPECT_LT(thrown, dive + 12);
             EXPECT_GT(Highest(figure, thrown, thrown + 15), 1.58f + 0.4f) << "and throws the figure up";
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
