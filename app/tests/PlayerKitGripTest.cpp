// The program itself on demo/, without a display: what the keys do while the
// right mouse button holds the red figure in the grip, read from the player
// trace and the red figure's reports in runs driven by an input script. Left
// Shift chokes it until the release, R drops it where it hangs, Q charges it
// with lightning that blows up once it lies still after the throw, the left
// button pulls it onto the blade, Space smashes it, E hurls it (a raider
// here), and a second press of the right button
// during the throw lifts again.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

struct GripRun {
    const char* name;     // the test's name
    const char* script;   // the input script
    int last;             // the run's last frame
    std::function<void(const std::vector<TraceLine>&, const std::map<int, std::string>&)> check;   // with the red figure's reports
    const char* held = "target";   // the entity whose reports the check reads
};

// The right button lifts the red figure ahead of the player at frame 60; it
// hangs in the grip from about frame 80.
#define QO_GRIP_THE_RED_FIGURE "60 button right down; "

float FigureHealth(const std::map<int, std::string>& figure, int frame) { return ReportValue(figure.at(frame), "health"); }

// The figure stays lifted in the grip from `from` to `release`, and the
// throw comes within two frames after the release.
void ExpectHeldUntil(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure, int from, int release)
{
    for (int f = from; f <= release; ++f)
        ASSERT_EQ(ReportState(figure.at(f)), NameCrc("Lifted")) << "held at frame " << f << ": " << figure.at(f);
    const int thrown = FirstFrameIn(t, release, "GripThrow");
    EXPECT_TRUE(thrown == release + 1 || thrown == release + 2) << "thrown at " << thrown << " for the release at " << release;
}

std::vector<GripRun> GripRuns()
{
    return {
        // Shift chokes the held figure: 15 energy at once, then 8 to 12 of
        // its health a second while the grip holds it, until the release
        // throws it.
        {"LeftShiftChokesTheHeldFigureUntilTheRelease", QO_GRIP_THE_RED_FIGURE "90 key shift down; 91 key shift up; 150 button right up",
         170,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 90, "GripChoke");
             EXPECT_NEAR(t[89].energy - t[100].energy, 15.0f, 0.01f) << "the choke's cost";
             EXPECT_NEAR(FigureHealth(figure, 89), 100.0f, 0.01f) << "unhurt before the choke";
             // The lift settles into the choke some frames after the press.
             const int hurt = FirstFrameWhere(figure, 90, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(hurt, 0) << "the choke hurts";
             EXPECT_LT(hurt, 125) << "soon after the press";
             for (int f = hurt + 1; f <= 150; ++f)
                 EXPECT_LT(FigureHealth(figure, f), FigureHealth(figure, f - 1)) << "choked on at frame " << f;
             const float seconds = float(150 - hurt) / 30.0f, lost = FigureHealth(figure, hurt) - FigureHealth(figure, 150);
             EXPECT_GE(lost, 8.0f * seconds - 0.5f);
             EXPECT_LE(lost, 12.0f * seconds + 0.5f);
             ExpectHeldUntil(t, figure, 80, 150);
             EXPECT_NEAR(FigureHealth(figure, 170), FigureHealth(figure, 156), 0.01f) << "the choke ends with the throw";
         }},
        // R lets the held figure fall straight down where it hangs: no
        // throw, nothing spent, and it is knocked down on the floor below.
        {"RDropsTheHeldFigureWhereItHangs", QO_GRIP_THE_RED_FIGURE "100 key r down; 101 key r up; 130 button right up", 150,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripDrop");
             EXPECT_EQ(FirstFrameIn(t, 60, "GripThrow"), 0) << "no throw";
             EXPECT_NEAR(t[99].energy, t[140].energy, 0.01f) << "a drop costs nothing";
             float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
             ASSERT_TRUE(ReportPlace(figure.at(100), &x0, &y0, &z0) && ReportPlace(figure.at(140), &x1, &y1, &z1));
             EXPECT_GT(y0, 1.5f) << "up in the grip at the press: " << figure.at(100);
             EXPECT_LT(y1, 0.05f) << "on the floor: " << figure.at(140);
             EXPECT_LT(std::hypot(x1 - x0, z1 - z0), 0.5f) << "straight below: " << figure.at(100) << " to " << figure.at(140);
             EXPECT_EQ(ReportState(figure.at(105)), NameCrc("Knockdown")) << "let go of: " << figure.at(105);
             const int back = FirstFrameIn(t, 101, "Move");
             EXPECT_GT(back, 101);
             EXPECT_LT(back, 125) << "the player's hand is free again";
         }},
        // Q charges the held figure (25 energy); it is unhurt while held and
        // thrown, and blows up once it lies still on the floor, taking the
        // blast's 30.
        {"QChargesTheHeldFigureWhichBlowsUpWhereItLands", QO_GRIP_THE_RED_FIGURE "100 key q down; 101 key q up; 140 button right up",
         220,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripCharge");
             EXPECT_EQ(FirstFrameIn(t, 100, "LightningCast"), 0) << "no bolt while the grip holds";
             EXPECT_NEAR(t[99].energy - t[110].energy, 25.0f, 0.01f) << "the charge's cost";
             ExpectHeldUntil(t, figure, 80, 140);
             const int blast = FirstFrameWhere(figure, 100, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(blast, 0) << "the blast";
             EXPECT_NEAR(FigureHealth(figure, blast), 70.0f, 0.01f) << "the blast takes 30 at once";
             float x = 0, y = 1, z = 0;
             ASSERT_TRUE(ReportPlace(figure.at(blast), &x, &y, &z));
             EXPECT_LT(y, 0.05f) << "only once it is down: " << figure.at(blast);
             EXPECT_GT(blast, FirstFrameWhere(figure, 141, [](const std::string& r) {
                 float px = 0, py = 1, pz = 0;
                 return ReportPlace(r, &px, &py, &pz) && py < 0.05f;
             })) << "after it landed";
             EXPECT_NEAR(FigureHealth(figure, 220), 70.0f, 0.01f) << "one blast";
         }},
        // The left mouse button pulls the held figure onto the blade: it
        // flies from where it hangs to the point 1.75 ahead of the player
        // (1.3 up, a little to its left), and once it has stayed close the
        // player's blow there takes 40 of its health, once; the grip lets go
        // and it falls.
        {"TheLeftButtonPullsTheHeldFigureOntoTheBlade", QO_GRIP_THE_RED_FIGURE "100 button down; 101 button up; 250 button right up", 260,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripImpale");
             const int strike = FirstFrameIn(t, 100, "GripImpaleStrike");
             ASSERT_GT(strike, 0) << "the blow";
             EXPECT_EQ(t[size_t(strike) - 1].state, NameCrc("GripImpale")) << "straight from the pull";
             EXPECT_GT(strike, 100 + 50) << "the figure stays close to the blade for 1.8 s first";
             EXPECT_NEAR(FigureHealth(figure, strike - 1), 100.0f, 0.01f) << "the pull itself does no harm";
             const TraceLine& p = t[size_t(strike)];
             float x = 0, y = 0, z = 0;
             ASSERT_TRUE(ReportPlace(figure.at(strike), &x, &y, &z));
             EXPECT_LT(std::hypot(x - (p.x + 1.75f * p.fx), z - (p.z + 1.75f * p.fz)), 1.0f)
                 << "pulled to the blade's point ahead of the player at " << p.x << " " << p.z << ": " << figure.at(strike);
             EXPECT_NEAR(FigureHealth(figure, strike + 20), 60.0f, 0.01f) << "the blow takes 40";
             EXPECT_NEAR(FigureHealth(figure, 260), 60.0f, 0.01f) << "once";
             EXPECT_EQ(ReportState(figure.at(strike + 5)), NameCrc("Knockdown")) << "let go: " << figure.at(strike + 5);
             EXPECT_EQ(FirstFrameIn(t, 100, "GripThrow"), 0) << "nothing left to throw";
         }},
        // Space smashes the held figure: the overhead slam's blow takes 25
        // of its health (20 energy) and the grip lets it fall as it strikes.
        {"SpaceSmashesTheHeldFigure", QO_GRIP_THE_RED_FIGURE "100 key space down; 101 key space up; 150 button right up", 160,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripSmash");
             EXPECT_EQ(FirstFrameIn(t, 100, "JumpTakeOff"), 0) << "no jump while the grip holds";
             EXPECT_NEAR(t[99].energy - t[115].energy, 20.0f, 0.01f) << "the smash's cost";
             const int blow = FirstFrameWhere(figure, 100, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(blow, 0) << "the blow";
             EXPECT_LT(blow, 100 + 12) << "as the slam comes down";
             EXPECT_NEAR(FigureHealth(figure, blow), 75.0f, 0.01f) << "25 at once";
             EXPECT_NEAR(FigureHealth(figure, 160), 75.0f, 0.01f) << "once";
             float x = 0, y = 0, z = 0;
             ASSERT_TRUE(ReportPlace(figure.at(blow - 1), &x, &y, &z));
             EXPECT_GT(y, 1.5f) << "struck up in the grip: " << figure.at(blow - 1);
             EXPECT_EQ(ReportState(figure.at(blow + 3)), NameCrc("Knockdown")) << "and let fall: " << figure.at(blow + 3);
             ASSERT_TRUE(ReportPlace(figure.at(140), &x, &y, &z));
             EXPECT_LT(y, 0.05f) << "to the floor: " << figure.at(140);
             EXPECT_EQ(FirstFrameIn(t, 100, "GripThrow"), 0) << "nothing left to throw";
         }},
        // E hurls the held raider (20 energy): a push wave thrown from it
        // away from the player takes 15 from what it meets, the raider
        // first, and the raider is flung after it, landing farther off.
        // The walk of the fight brings the player up to the raiders.
        {"EHurlsTheHeldRaiderAwayAfterItsWave",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 252 button right down; 290 key e down; "
         "291 key e up; 340 button right up",
         350,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& raider) {
             ExpectComboStarts(t, 290, "GripHurl");
             EXPECT_EQ(FirstFrameIn(t, 290, "Push"), 0) << "no push of the player's own";
             EXPECT_NEAR(t[289].energy - t[300].energy, 20.0f, 0.01f) << "the hurl's cost";
             const int hit = FirstFrameWhere(raider, 290, [](const std::string& r) { return ReportValue(r, "health") < 17.99f; });
             ASSERT_GT(hit, 0) << "the wave strikes it";
             EXPECT_LT(hit, 300);
             EXPECT_NEAR(FigureHealth(raider, hit), 3.0f, 0.01f) << "15 of its 18";
             const int thrown = FirstFrameWhere(raider, 290, [](const std::string& r) { return ReportState(r) == NameCrc("Thrown"); });
             ASSERT_GT(thrown, 0) << "flung";
             EXPECT_LT(thrown, 310) << "after its wave";
             const auto away = [&](int f) {
                 float x = 0, y = 0, z = 0;
                 EXPECT_TRUE(ReportPlace(raider.at(f), &x, &y, &z));
                 return std::hypot(x - t[size_t(f)].x, z - t[size_t(f)].z);
             };
             EXPECT_GT(away(340) - away(289), 3.0f) << "farther from the player: " << raider.at(289) << " to " << raider.at(340);
             EXPECT_EQ(FirstFrameIn(t, 290, "GripThrow"), 0) << "no throw of the player's own";
         },
         "raider_west"},
        // The room's own grip throws the crate at the back wall at 6 s (frame
        // 181); caught after it, the red figure stays in the player's grip
        // while the crate flies and lands (its flight ends at about 8.1 s,
        // frame 244) and until the release.
        {"AGripAfterTheRoomsCrateThrowHoldsUntilTheRelease", "190 button right down; 300 button right up", 320,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectHeldUntil(t, figure, 210, 300);
             for (int f = 200; f <= 300; ++f)
                 ASSERT_EQ(t[size_t(f)].state, NameCrc("GripHeld")) << "the player holds on at frame " << f;
         }},
        // Let go and pressed again during the throw, the right button lifts
        // straight after the throw: the thrown figure is caught again.
        {"TheRightButtonAgainDuringTheThrowGripsAgain", QO_GRIP_THE_RED_FIGURE "100 button right up; 103 button right down; 160 button right up",
         170,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int thrown = FirstFrameIn(t, 100, "GripThrow"), again = FirstFrameIn(t, thrown, "GripLift");
             ASSERT_GT(thrown, 0);
             ASSERT_GT(again, 0) << "the second grip";
             EXPECT_EQ(t[size_t(again) - 1].state, NameCrc("GripThrow")) << "straight from the throw";
             const int held = FirstFrameIn(t, again, "GripHeld");
             ASSERT_GT(held, 0) << "and holds";
             EXPECT_EQ(ReportState(figure.at(held + 10)), NameCrc("Lifted")) << "the figure caught again: " << figure.at(held + 10);
             EXPECT_EQ(FirstFrameIn(t, again, "Move"), FirstFrameIn(t, 160, "Move")) << "held until the second release";
         }},
    };
}

class GripFrame : public DemoFrame {
protected:
    // Runs the row's script and its checks on the reports of the entity it follows.
    void RunGripRow(const GripRun& run)
    {
        const fs::path snapshot = root / "grip.bmp", trace = root / "grip-trace.txt", entities = root / "grip-entities.txt";
        ASSERT_TRUE(RunUntilSnapshot(snapshot, run.last, "QO_FRAME_SNAPSHOT",
                                     {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(), std::string("QO_INPUT_SCRIPT=") + run.script,
                                      std::string("QO_FRAME_SNAPSHOT_ENTITY=") + run.held, "QO_ENTITY_TRACE=" + entities.string()}))
            << "the program saved no frame";
        EXPECT_EQ(errors.find("QO_INPUT_SCRIPT"), std::string::npos) << errors;
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(run.last)) << "a trace line for each frame";
        const EntityTrace reports = ReadEntityTrace(entities);
        ASSERT_TRUE(reports.count(run.held)) << "the reports of " << run.held;
        run.check(t, reports.at(run.held));
    }
};

class PlayerKitGrip : public GripFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitGrip, DoesWhatTheKeysAsk) { RunGripRow(GripRuns()[GetParam()]); }

// The demo's rank profile keeps AltChoke locked. Opened (its lock byte, the
// 61st, cleared), Q while the grip holds chokes instead of charging, and Q
// anywhere else casts nothing: the controller raises the choke's lightning
// signal in place of the bolt's press.
TEST_F(GripFrame, WithAltChokeOpenQChokesTheHeldFigureAndCastsNoBolt)
{
    const fs::path profile = fs::path("Plenk") / "Ranks" / "player.rankprofile.xml";
    const std::string text = DemoFileReplacing(profile, "<E>0</E><E>1</E><E>0</E><E>0</E><E>0</E></mLock>",
                                               "<E>0</E><E>0</E><E>0</E><E>0</E><E>0</E></mLock>");
    ASSERT_FALSE(text.empty()) << "AltChoke's lock where the test expects it";
    appProgram = ProgramWithDataFiles(root / "altchoke", {{profile, text}}, {"trainingroom_kestrines"});
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    RunGripRow({"altchoke", "30 key q down; 31 key q up; " QO_GRIP_THE_RED_FIGURE "100 key q down; 101 key q up; 150 button right up", 160,
                [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
                    EXPECT_EQ(FirstFrameIn(t, 30, "LightningCast"), 0) << "no bolt";
                    ExpectComboStarts(t, 100, "GripChoke");
                    EXPECT_EQ(FirstFrameIn(t, 100, "GripCharge"), 0) << "no charge";
                    EXPECT_NEAR(t[99].energy - t[110].energy, 15.0f, 0.01f) << "the choke's cost";
                    EXPECT_LT(FigureHealth(figure, 150), FigureHealth(figure, 110) - 2.0f) << "choked";
                }});
}

INSTANTIATE_TEST_SUITE_P(WhileHeld, PlayerKitGrip, testing::Range<size_t>(0, GripRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(GripRuns()[info.param].name); });

} // namespace
