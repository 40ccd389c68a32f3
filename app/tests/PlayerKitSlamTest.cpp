// The program itself on demo/, without a display: the grip's smash, from the
// keys. Space while the right mouse button holds the red figure slams it down
// onto the floor below it, far faster than it would fall if let go, the
// smash's blow taking its health as the slam begins; it lies knocked down
// and gets up. And the guard's lightning counter: a bolter's bolt that gets
// past the player's deflection meets the guard itself, and a guard raised
// just before it lands throws the counter bolt back. Read in the player
// trace and the figure's and the bolter's reports by the states' names.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace {

using namespace DemoFrameTests;

ArmDirections gSlamArms;

constexpr float kSlamGravity = 9.81f, kSlamFrameRate = 30.0f;

float SlamHeight(const std::map<int, std::string>& figure, int frame)
{
    float x = 0, y = 0, z = 0;
    EXPECT_TRUE(ReportPlace(figure.at(frame), &x, &y, &z)) << figure.at(frame);
    return y;
}

std::vector<KitRun> SlamRuns()
{
    return {
        // The right button lifts the red figure at frame 60 and Space at 100
        // smashes it. The figure goes from its lift into the slam
        // (GripSlammed), the blow there takes 25, once, and its body is
        // thrown straight down: it reaches the floor in well under the time
        // a fall from its height takes, faster than such a fall ever goes.
        // Let go, it lies knocked down, gets up and stands again.
        {"SpaceSlamsTheHeldFigureDownOntoTheFloor", "60 button right down; 100 key space down; 101 key space up; 150 button right up",
         230,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripSmash");
             EXPECT_NEAR(t[99].energy - t[115].energy, 20.0f, 0.01f) << "the smash's cost";
             const auto in = [](const char* state) {
                 return [state](const std::string& r) { return ReportState(r) == NameCrc(state); };
             };
             const int slam = FirstFrameWhere(figure, 100, in("GripSlammed"));
             ASSERT_GT(slam, 0) << "slammed";
             EXPECT_LT(slam, 100 + 10) << "as the smash strikes";
             EXPECT_EQ(ReportState(figure.at(slam - 1)), NameCrc("Lifted")) << "straight from the grip's hold";
             const int blow = FirstFrameWhere(figure, 100, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(blow, 0) << "the blow";
             EXPECT_LE(std::abs(blow - slam), 2) << "the blow comes with the slam";
             EXPECT_NEAR(Health(figure, blow), 75.0f, 0.01f) << "25 at once";
             EXPECT_NEAR(Health(figure, 225), 75.0f, 0.01f) << "once";

             float top = 0.0f;
             for (int f = slam - 2; f <= slam + 2; ++f)
                 top = std::max(top, SlamHeight(figure, f));
             ASSERT_GT(top, 1.5f) << "up in the grip when slammed";
             const int floor = FirstFrameWhere(figure, slam, [](const std::string& r) {
                 float x = 0, y = 1, z = 0;
                 return ReportPlace(r, &x, &y, &z) && y < 0.05f;
             });
             ASSERT_GT(floor, 0) << "down on the floor";
             const float fallFrames = std::sqrt(2.0f * top / kSlamGravity) * kSlamFrameRate;
             EXPECT_LT(float(floor - slam), 0.6f * fallFrames)
                 << "a fall from " << top << " takes " << fallFrames << " frames; the slam took " << floor - slam;
             float fastest = 0.0f;
             for (int f = slam + 1; f <= floor; ++f)
                 fastest = std::max(fastest, (SlamHeight(figure, f - 1) - SlamHeight(figure, f)) * kSlamFrameRate);
             EXPECT_GT(fastest, 1.3f * std::sqrt(2.0f * kSlamGravity * top)) << "faster than any fall from its height";
             float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
             ASSERT_TRUE(ReportPlace(figure.at(slam), &x0, &y0, &z0) && ReportPlace(figure.at(floor), &x1, &y1, &z1));
             EXPECT_LT(std::hypot(x1 - x0, z1 - z0), 0.5f) << "straight down: " << figure.at(slam) << " to " << figure.at(floor);

             const int down = FirstFrameWhere(figure, slam, in("Knockdown"));
             ASSERT_GT(down, 0) << "knocked down";
             EXPECT_LE(down, slam + 4) << "the grip lets go once it has slammed";
             for (int f = slam; f < down; ++f)
                 EXPECT_EQ(ReportState(figure.at(f)), NameCrc("GripSlammed")) << "at " << f;
             const int up = FirstFrameWhere(figure, down, in("GetUp"));
             ASSERT_GT(up, floor) << "it gets up from the floor";
             EXPECT_GT(FirstFrameWhere(figure, up, in("Stand")), up) << "and stands";
             EXPECT_EQ(FirstFrameIn(t, 100, "GripThrow"), 0) << "nothing left to throw";
             const int back = FirstFrameIn(t, 101, "Move");
             EXPECT_GT(back, 101);
             EXPECT_LT(back, 140) << "the player's hands are free again";
             ExpectArmsNeverSpreadOut(t, gSlamArms, {"GripSmash"}, {});
         },
         nullptr, nullptr, "target"},
        // D, the grip's steering to the player's right, held through the
        // smash: the slam follows the steering and throws the figure off to
        // the right, fast, rather than down.
        {"SpaceWithDHeldSlamsTheHeldFigureToTheRight",
         "60 button right down; 90 key d down; 100 key space down; 101 key space up; 125 key d up; 150 button right up", 160,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 100, "GripSmash");
             const int slam =
                 FirstFrameWhere(figure, 100, [](const std::string& r) { return ReportState(r) == NameCrc("GripSlammed"); });
             ASSERT_GT(slam, 0) << "slammed";
             const TraceLine& p = t[size_t(slam)];
             float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
             ASSERT_TRUE(ReportPlace(figure.at(slam), &x0, &y0, &z0) && ReportPlace(figure.at(slam + 8), &x1, &y1, &z1));
             // The player's right, its facing turned a quarter clockwise seen from above.
             const float right = (x1 - x0) * -p.fz + (z1 - z0) * p.fx;
             EXPECT_GT(right, 2.0f) << "to the right, fast: " << figure.at(slam) << " to " << figure.at(slam + 8);
             EXPECT_GT(right, 2.0f * std::fabs((x1 - x0) * p.fx + (z1 - z0) * p.fz)) << "along the steering";
             EXPECT_EQ(FirstFrameIn(t, 100, "GripThrow"), 0) << "no throw";
         },
         nullptr, nullptr, "target"},
    };
}

// The guard's own block of a bolt, where the deflection does not take it:
// in a copy of the data whose player deflects nothing while its guard is up
// (its guard's deflection threshold 0, as when the deflection is spent), in
// the room whose bolter shoots at the player's start about every two
// seconds, a bolt landing at about frames 67, 126 and 185.
struct GuardRun {
    const char* name;
    const char* script;
    bool timed;   // the guard comes up just before the second bolt
};

TEST_F(PlayerKitFrame, PastTheDeflectionABoltMeetsTheGuardWhichCountersItWhenRaisedJustBefore)
{
    appProgram = ProgramWhoseGuardDeflectsNothing(root / "spent");
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data whose guard deflects nothing could not be made";
    for (const GuardRun& run : {GuardRun{"timed", "121 key R down; 200 key R up", true},
                                GuardRun{"held", "70 key R down; 150 key R up", false}}) {
        SCOPED_TRACE(run.name);
        // The last run's picture would end this one's wait at once.
        fs::remove(root / "kit.bmp");
        RunKitRow({run.name, run.script, 200, nullptr,
                   [&run](const std::vector<TraceLine>& t, const EntityTrace& e) {
                       const std::map<int, std::string>& bolter = e.at("bolter");
                       EXPECT_NEAR(t[55].health - t[70].health, 10.0f, 0.01f) << "the first bolt, unguarded, takes 10";
                       const int counter = FirstFrameIn(t, 100, "BlockCounterLightning");
                       EXPECT_NEAR(t[100].health, t[145].health, 0.01f) << "the guard takes the second bolt";
                       if (!run.timed) {
                           EXPECT_EQ(counter, 0) << "a guard held long only blocks";
                           EXPECT_NEAR(t[100].energy, t[145].energy, 0.01f) << "and spends nothing";
                           EXPECT_NEAR(Health(bolter, 100), Health(bolter, 195), 0.01f) << "nothing strikes back at it";
                           EXPECT_NEAR(t[170].health - t[195].health, 10.0f, 0.01f) << "the third, unguarded again, takes 10";
                           return;
                       }
                       ASSERT_GT(counter, 0) << "the counter bolt";
                       EXPECT_LE(std::abs(counter - 127), 2) << "as the bolt lands";
                       EXPECT_EQ(t[size_t(counter) - 1].state, NameCrc("Block")) << "straight from the guard";
                       EXPECT_EQ(FirstFrameIn(t, counter, "Block"), FirstFrameIn(t, counter + 1, "Block")) << "and back to it";
                       EXPECT_NEAR(t[counter - 1].energy - t[counter + 5].energy, 15.0f, 0.01f) << "the counter bolt's cost";
                       EXPECT_LT(Health(bolter, 195), Health(bolter, counter) - 5.0f) << "it shocks the bolter";
                       ExpectArmsNeverSpreadOut(t, gSlamArms, {"BlockCounterLightning"}, {});
                   },
                   "bolter", "target,bolter"},
                  &gSlamArms);
    }
}

class PlayerKitSlam : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitSlam, DoesWhatTheKeysAsk)
{
    RunKitRow(SlamRuns()[GetParam()], &gSlamArms);
}

INSTANTIATE_TEST_SUITE_P(EachSlam, PlayerKitSlam, testing::Range<size_t>(0, SlamRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(SlamRuns()[info.param].name); });

} // namespace
