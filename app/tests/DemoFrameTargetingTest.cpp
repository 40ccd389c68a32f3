// The program itself on demo/, without a display: the player's targets as
// the player trace gives them (the actor of the ranged target after
// "ranged"), who goes for the red figure and when the grip's choke starts to
// hurt it, in runs driven by an input script.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace {

using namespace DemoFrameTests;

// The actor of each frame's ranged target ("none" without one), by world
// frame (index 0 unused).
std::vector<std::string> RangedTargets(const fs::path& trace)
{
    std::vector<std::string> ranged(1);
    for (const std::string& line : Lines(trace)) {
        const size_t at = line.find(" ranged ");
        ranged.push_back(at == std::string::npos ? "" : line.substr(at + 8));
    }
    return ranged;
}

// How far, in degrees, the red figure stands off the player's facing, seen
// from above.
float FigureOffFacing(const TraceLine& p)
{
    const float toFigure = std::atan2(kRedFigureZ - p.z, kRedFigureX - p.x), facing = std::atan2(p.fz, p.fx);
    float off = std::fabs(toFigure - facing) * 57.29578f;
    return std::min(off, 360.0f - off);
}

constexpr const char* kFigureActor = "Plenk/Actors/target.actor.xml";

// One run through the program: its input script, its last frame and the
// checks of its player trace, of each frame's ranged target and of the red
// figure's and the soldier's reports.
struct TargetRun {
    const char* name;
    const char* script;
    int last;
    std::function<void(const std::vector<TraceLine>&, const std::vector<std::string>&, const EntityTrace&)> check;
};

// The first frame from `from` on whose ranged target is `actor`; 0 when none.
int FirstTargeting(const std::vector<std::string>& ranged, int from, const std::string& actor)
{
    for (size_t f = size_t(from); f < ranged.size(); ++f)
        if (ranged[f] == actor)
            return int(f);
    return 0;
}

std::vector<TargetRun> TargetRuns()
{
    return {
        // The walk up to the red figure turns it off the player's facing:
        // past the inner pyramid's 30 degrees (about frame 69) it stands in
        // the outer one only, and stays there once the player stops. Such a
        // soft target is kept for the ranged time-out, 1.5 s of game time,
        // and then dropped; the targeting step runs once a frame, so its
        // timer counts the seconds as they pass (run twice a frame, it
        // dropped the figure after 0.77 s).
        {"ASoftTargetInTheOuterPyramidOnlyIsDroppedAfterItsTimeOut", QO_TO_THE_RED_FIGURE, 150,
         [](const std::vector<TraceLine>& t, const std::vector<std::string>& ranged, const EntityTrace&) {
             int outside = 0;
             for (int f = 40; f < 150 && !outside; ++f)
                 if (FigureOffFacing(t[f]) > 30.0f)
                     outside = f;
             ASSERT_GT(outside, 0) << "the walk turns the figure off the facing";
             EXPECT_LT(FigureOffFacing(t[149]), 45.0f) << "it stays in the outer pyramid";
             EXPECT_EQ(ranged[outside], kFigureActor) << "the figure is the ranged target as it leaves the inner pyramid";
             const int dropped = FirstTargeting(ranged, outside, "none");
             ASSERT_GT(dropped, 0) << "the figure is dropped";
             EXPECT_NEAR(float(dropped - outside) / 30.0f, 1.5f, 0.2f)
                 << "dropped at frame " << dropped << ", " << outside << " the first off the inner pyramid";
         }},
        // The red figure is the player's enemy, so at blade's reach it is the
        // melee target: the strike turns the player to it and keeps it the
        // target, and Q after the strike's window bolts it.
        {"AStrikeAtBladesReachTurnsThePlayerToTheFigureAndTheBoltAfterItFindsIt",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 130 key q down; 131 key q up", 160,
         [](const std::vector<TraceLine>& t, const std::vector<std::string>& ranged, const EntityTrace& reports) {
             const std::map<int, std::string>& figure = reports.at("target");
             EXPECT_LT(FigureOffFacing(t[100]), 5.0f) << "the strike faces the figure";
             EXPECT_EQ(FirstTargeting(ranged, 90, "none"), 0) << "the figure stays the target";
             EXPECT_NEAR(Health(figure, 89) - Health(figure, 120), 10.0f, 0.01f) << "the strike";
             EXPECT_NEAR(Health(figure, 120) - Health(figure, 160), 20.0f, 0.01f) << "the bolt";
             EXPECT_NEAR(t[129].energy - t[145].energy, 25.0f, 0.01f) << "the bolt's cost";
         }},
        // Left Control pressed once the soft target has been dropped locks
        // on the nearest enemy in reach: the red figure, which the player
        // turns to and holds.
        {"TheLockAfterTheSoftTargetIsDroppedTakesTheFigureInReach", QO_TO_THE_RED_FIGURE "130 key control down", 170,
         [](const std::vector<TraceLine>& t, const std::vector<std::string>& ranged, const EntityTrace&) {
             EXPECT_EQ(ranged[129], "none") << "dropped before the lock";
             const int locked = FirstTargeting(ranged, 130, kFigureActor);
             EXPECT_TRUE(locked >= 130 && locked <= 132) << "locked at " << locked;
             EXPECT_EQ(FirstTargeting(ranged, locked, "none"), 0) << "the lock holds it";
             EXPECT_LT(FigureOffFacing(t[150]), 5.0f) << "the player faces it";
         }},
        // No one but the player goes for the red figure: the soldier, the
        // player's ally, walks past it to the dummy in the annex, and the
        // figure stands unhurt.
        {"LeftAloneTheFigureIsNoOnesMarkButThePlayers", "", 450,
         [](const std::vector<TraceLine>&, const std::vector<std::string>&, const EntityTrace& reports) {
             const std::map<int, std::string>& figure = reports.at("target");
             const std::map<int, std::string>& soldier = reports.at("walker");
             EXPECT_NEAR(Health(figure, 450), 100.0f, 0.01f) << figure.at(450);
             float nearest = 1e9f;
             for (const auto& [frame, report] : soldier) {
                 float x = 0, y = 0, z = 0;
                 if (frame <= 450 && ReportPlace(report, &x, &y, &z))
                     nearest = std::min(nearest, std::hypot(x - kRedFigureX, z - kRedFigureZ));
             }
             EXPECT_GT(nearest, 1.5f) << "the soldier keeps off the figure";
         }},
        // The soldier's grip takes the hall's loose crate and throws it at
        // the dummy in the annex, driving it along the floor toward its
        // mark until its flight ends (from about 6.5 s, frame 197): while a
        // grip carries it the crate is no mark for the player's aim, which
        // stays on the red figure ahead of it.
        {"TheCrateTheSoldiersGripCarriesIsNeverTheAimsTarget", "", 240,
         [](const std::vector<TraceLine>&, const std::vector<std::string>& ranged, const EntityTrace& reports) {
             const std::map<int, std::string>& crate = reports.at("crate_loose");
             const std::string soldiers = "in the grip of 0xD17E478A";   // the soldier's ("walker") name CRC
             int carried = 0;
             for (int f = 150; f <= 240; ++f) {
                 if (crate.at(f).find(soldiers) == std::string::npos)
                     continue;
                 ++carried;
                 EXPECT_EQ(ranged[size_t(f)], kFigureActor) << "the aim at frame " << f << ", the crate " << crate.at(f);
             }
             EXPECT_GT(carried, 10) << "the soldier's grip carries the crate for a while";
         }},
        // Left Shift chokes what the grip holds, but a character's lift runs
        // its longest time (1.5 s) before the grip holds it still, and only
        // then does the choke take its breath: pressed during the lift, the
        // choke hurts from the lift's end; pressed after it, at once.
        {"AChokePressedDuringTheLiftHurtsFromTheLiftsEnd", "60 button right down; 90 key shift down; 91 key shift up; 150 button right up",
         160,
         [](const std::vector<TraceLine>&, const std::vector<std::string>&, const EntityTrace& reports) {
             const std::map<int, std::string>& figure = reports.at("target");
             const uint32_t standing = ReportState(figure.at(59));
             const int gripped = FirstFrameWhere(figure, 60, [&](const std::string& r) { return ReportState(r) != standing; });
             const int hurt = FirstFrameWhere(figure, 60, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(gripped, 60) << "the grip takes the figure";
             ASSERT_GT(hurt, 90) << "the choke hurts it";
             EXPECT_NEAR(float(hurt - gripped) / 30.0f, 1.5f, 0.1f) << "gripped at " << gripped << ", hurt at " << hurt;
         }},
        {"AChokePressedOnceTheGripHoldsHurtsAtOnce", "60 button right down; 120 key shift down; 121 key shift up; 150 button right up",
         160,
         [](const std::vector<TraceLine>& t, const std::vector<std::string>&, const EntityTrace& reports) {
             ExpectComboStarts(t, 120, "GripChoke");
             const int hurt = FirstFrameWhere(reports.at("target"), 60, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             EXPECT_GT(hurt, 120);
             EXPECT_LE(hurt, 126) << "within the choke's cue of the press";
         }},
    };
}

class TargetingFrame : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(TargetingFrame, FollowsTheTargetsOfTheRoom)
{
    const std::vector<TargetRun> runs = TargetRuns();
    const TargetRun& run = runs[GetParam()];
    const fs::path snapshot = root / "targets.bmp", trace = root / "targets-trace.txt", entities = root / "targets-entities.txt";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, run.last, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(), std::string("QO_INPUT_SCRIPT=") + run.script,
                                  "QO_FRAME_SNAPSHOT_ENTITY=target,walker,crate_loose", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    const std::vector<std::string> ranged = RangedTargets(trace);
    ASSERT_GT(t.size(), size_t(run.last)) << "a trace line for each frame";
    ASSERT_EQ(ranged.size(), t.size());
    const EntityTrace reports = ReadEntityTrace(entities);
    ASSERT_TRUE(reports.count("target") && reports.count("walker")) << "the red figure's and the soldier's reports";
    run.check(t, ranged, reports);
}

INSTANTIATE_TEST_SUITE_P(EachRun, TargetingFrame, testing::Range<size_t>(0, TargetRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(TargetRuns()[info.param].name); });

// A sound event whose cue no bank holds plays nothing and says so once: with
// the raiders' cleave swinging a cue that is not there (in a copy of the
// data), both raiders cleave at the player again and again, and standard
// error names the missing cue on one line.
TEST_F(DemoFrame, ASoundEventsMissingCueIsNamedOnceAndPlaysNothing)
{
    const fs::path chores = fs::path("Shared") / "Anims" / "raider.choreset.xml";
    const std::string text = DemoFileReplacing(chores, "Data=\"Shared/Sounds/blade_swing.cue.xml\" Timing=\"Fixed\" AnimID=\"Shared/Anims/Cleave",
                                               "Data=\"Shared/Sounds/no_such_swing.cue.xml\" Timing=\"Fixed\" AnimID=\"Shared/Anims/Cleave");
    ASSERT_FALSE(text.empty()) << "the cleave's swing where the test expects it";
    appProgram = ProgramWithDataFiles(root / "missingcue", {{chores, text}}, {"trainingroom_kestrines"});
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    const fs::path entities = root / "cue-entities.txt";
    ASSERT_TRUE(RunUntilSnapshot(root / "cue.bmp", 360, "QO_FRAME_SNAPSHOT",
                                 {std::string("QO_INPUT_SCRIPT=") + QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up",
                                  "CUES=1", "QO_FRAME_SNAPSHOT_ENTITY=raider_west,raider_east", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    // Cleaves that reach the swing's frame (12 of the clip).
    int swings = 0;
    for (const auto& [name, reports] : ReadEntityTrace(entities)) {
        int held = 0;
        for (const auto& [frame, report] : reports) {
            held = ReportState(report) == NameCrc("Cleave") ? held + 1 : 0;
            swings += held == 13 ? 1 : 0;
        }
    }
    EXPECT_GE(swings, 2) << "the raiders cleave";
    const std::string named = "the cue \"Shared/Sounds/no_such_swing.cue.xml\"";
    const size_t first = errors.find(named);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(named, first + 1), std::string::npos) << "named once: " << errors;
    EXPECT_EQ(errors.find("cue Shared/Sounds/no_such_swing.cue.xml started"), std::string::npos) << "it plays nothing";
}

} // namespace
