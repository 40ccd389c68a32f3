// The program itself on demo/, without a display: the player's kit, read
// from the player trace and the reports of the red figure and the raiders
// in runs driven by an input script. A press the move set cannot take on
// its frame is kept for a quarter of a second, and a click as a strike ends
// still chains the next strike; the arms never spread out to the sides in
// the air, the strikes and the powers; the grip's keys steer a held figure
// or raider; the maelstrom, the corruption and the storm strike, and
// fizzle without energy.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>
#include <map>

namespace {

using namespace DemoFrameTests;

// The arms' directions of the run being checked.
ArmDirections gArms;

// Clicks `gap` frames apart from frame 90: three strikes, each within two
// frames of its click, each taking the strike's 10 from the red figure.
void ExpectThreeStrikes(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure, int gap)
{
    const struct {
        int click;
        const char* state;
    } strikes[] = {{90, "Strike1"}, {90 + gap, "Strike2"}, {90 + 2 * gap, "Strike3"}};
    for (const auto& s : strikes) {
        const int at = FirstFrameIn(t, s.click, s.state);
        EXPECT_TRUE(at == s.click + 1 || at == s.click + 2) << "the click at " << s.click << " starts " << s.state << " at " << at;
    }
    EXPECT_EQ(FirstFrameIn(t, 90 + gap, "Strike1"), 0) << "the combo never starts again";
    ASSERT_TRUE(figure.count(89) && figure.count(130));
    EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(130), "health"), 30.0f, 0.01f)
        << "each strike took its 10 from the red figure";
}

// How far an entity went to the camera's right between two of its reports,
// the camera's side taken from the trace line.
float AlongTheCamerasSide(const TraceLine& l, const std::string& from, const std::string& to)
{
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    if (!ReportPlace(from, &x0, &y0, &z0) || !ReportPlace(to, &x1, &y1, &z1))
        return NAN;
    const float vx = l.tx - l.ex, vz = l.tz - l.ez, length = std::hypot(vx, vz);
    return ((x1 - x0) * -vz + (z1 - z0) * vx) / length;
}

// The player's grip holds from its lift to the release at `release` (the
// throw within two frames after it, not before), and the held entity's
// move set stays in its gripped state until then.
void ExpectHeldUntilTheRelease(const std::vector<TraceLine>& t, const std::map<int, std::string>& held, int release)
{
    const int lift = FirstFrameIn(t, 1, "GripHeld"), thrown = FirstFrameIn(t, lift, "GripThrow");
    ASSERT_GT(lift, 0) << "the grip holds";
    EXPECT_TRUE(thrown == release + 1 || thrown == release + 2) << "thrown at " << thrown << " for the release at " << release;
    const uint32_t gripped = ReportState(held.at(lift + 5));
    for (int f = lift + 5; f <= release; ++f)
        EXPECT_EQ(ReportState(held.at(f)), gripped) << "held at frame " << f << ": " << held.at(f);
}

// Four bolts empty the meter, frames 40 to 85 (they take 80 from the red
// figure); it is still empty at 105.
#define QO_EMPTY_THE_METER                                                                                          \
    "40 key q down; 41 key q up; 55 key q down; 56 key q up; 70 key q down; 71 key q up; 85 key q down; 86 key q up; "

// A power pressed at `press` with the meter empty fizzles: its failure state
// within two frames, never the power's own, the view shuddering and nothing
// spent.
void ExpectFizzle(const std::vector<TraceLine>& t, int press, const char* failure, const char* power)
{
    ASSERT_NEAR(t[size_t(press) - 1].energy, 0.0f, 0.01f) << "the bolts emptied the meter";
    const int fizzle = FirstFrameIn(t, press, failure);
    EXPECT_TRUE(fizzle == press + 1 || fizzle == press + 2) << failure << " within two frames of the press, at " << fizzle;
    EXPECT_EQ(FirstFrameIn(t, press - 5, power), 0) << "no " << power << " without energy";
    float shake = 0.0f;
    for (int f = press + 1; f <= press + 13; ++f)
        shake = std::max(shake, std::hypot(t[size_t(f)].vx - t[size_t(f)].ex, t[size_t(f)].vz - t[size_t(f)].ez));
    EXPECT_GT(shake, 0.02f) << "the view shudders";
    for (int f = press; f <= press + 13; ++f)
        EXPECT_GE(t[size_t(f)].energy, t[size_t(f - 1)].energy - 0.01f) << "nothing spent at frame " << f;
}

// A row that grips the red figure at frame 60 and holds the key from 75 to
// 95: the figure's distance from the player over the key's frames never
// falls more than 0.55 below its distance at the press.
KitRun SteeringKeepsTheFigureOut(const char* name, char key)
{
    static std::map<char, std::string> scripts;   // a key's script, kept for the rows that point at it
    std::string& script = scripts[key];
    if (script.empty())
        script = std::string("60 button right down; 75 key ") + key + " down; 95 key " + key + " up; 100 button right up";
    return {name, script.c_str(), 110, [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
                const auto out = [&](int f) {
                    float x = 0, y = 0, z = 0;
                    EXPECT_TRUE(ReportPlace(figure.at(f), &x, &y, &z));
                    return std::hypot(x - t[size_t(f)].x, z - t[size_t(f)].z);
                };
                EXPECT_GT(out(75), 7.0f) << "held beyond the reach: " << figure.at(75);
                for (int f = 76; f <= 100; ++f)
                    EXPECT_GT(out(f), out(75) - 0.55f) << "drawn in at frame " << f << ": " << figure.at(75) << " to " << figure.at(f);
                ExpectHeldUntilTheRelease(t, figure, 100);
            }};
}

std::vector<KitRun> KitRuns()
{
    const auto flat = [](const TraceLine& a, const TraceLine& b) { return std::hypot(b.x - a.x, b.z - a.z); };
    return {
        // A strike's state ends as its clip begins to blend out, before a
        // click 10 frames on: its recovery takes that click into the next
        // strike (it was Strike1 again, three times).
        {"ClicksTenFramesApartGiveTheThreeStrikes",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 100 button down; 101 button up; 110 button down; 111 button up", 130,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectThreeStrikes(t, figure, 10);
             EXPECT_TRUE(FirstFrameIn(t, 99, "Strike1Recover") && FirstFrameIn(t, 109, "Strike2Recover"))
                 << "each click came in a strike's recovery";
         }},
        {"ClicksTwelveFramesApartGiveTheThreeStrikes",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 102 button down; 103 button up; 114 button down; 115 button up", 130,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) { ExpectThreeStrikes(t, figure, 12); }},
        // Without a second click the recovery ends by itself, and the stick
        // ends it at once.
        {"AStrikeWithoutAnotherClickRecoversAndTheStickWalksAtOnce",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 140 button down; 141 button up; 150 key s down; 170 key s up", 175,
         [flat](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             const int recover = FirstFrameIn(t, 91, "Strike1Recover"), move = FirstFrameIn(t, recover, "Move");
             ASSERT_GT(recover, 0) << "the strike recovers";
             EXPECT_GT(move, recover);
             EXPECT_LE(move - recover, 10) << "the recovery lasts about a quarter of a second";
             EXPECT_EQ(FirstFrameIn(t, 91, "Strike2"), 0) << "no second strike without a second click";
             const int second = FirstFrameIn(t, 141, "Strike1Recover");
             ASSERT_GT(second, 0) << "the click at 140 strikes and recovers";
             ASSERT_LT(second, 150) << "recovering when S goes down";
             const int walk = FirstFrameIn(t, 150, "Move");
             EXPECT_TRUE(walk == 151 || walk == 152) << "S ends the recovery within two frames, at " << walk;
             EXPECT_GT(flat(t[150], t[170]), 0.3f) << "and walks the player";
         }},
        // Shift on the frame the jump lands (60) dashes on the ground.
        {"ShiftOnTheFrameAJumpLandsDashes", "40 key space down; 42 key space up; 60 key shift down; 62 key shift up", 80,
         [flat](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             ASSERT_EQ(t[59].state, NameCrc("JumpAir")) << "still in the air before the landing";
             const int dash = FirstFrameIn(t, 60, "Dash");
             EXPECT_TRUE(dash == 61 || dash == 62) << "the dash within two frames of the press, at " << dash;
             const float along = (t[75].x - t[60].x) * t[60].fx + (t[75].z - t[60].z) * t[60].fz;
             EXPECT_GE(along, 3.0f) << "units dashed along the facing";
             EXPECT_LT(flat(t[60], t[75]) - along, 0.1f) << "and nowhere else";
         }},
        // On the frame before, the last in the air, the press is queued as
        // an air dash, but the player stands again before the air dash
        // starts: it dashes on the ground.
        {"ShiftOnAJumpsLastFrameInTheAirDashesOnTheGround", "40 key space down; 42 key space up; 59 key shift down; 61 key shift up",
         80,
         [flat](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             const int dash = FirstFrameIn(t, 59, "Dash");
             EXPECT_TRUE(dash == 60 || dash == 61) << "the dash within two frames of the press, at " << dash;
             EXPECT_EQ(FirstFrameIn(t, 59, "AirDash"), 0) << "no air dash from the floor";
             const float along = (t[75].x - t[59].x) * t[59].fx + (t[75].z - t[59].z) * t[59].fz;
             EXPECT_GE(along, 3.0f) << "units dashed along the facing";
             EXPECT_LT(flat(t[59], t[75]) - along, 0.1f) << "and nowhere else";
         }},
        // A jump, a second jump and an air dash: the take-off and the air
        // loop held both arms 60 degrees out to the sides (frames 48 and 55
        // of a jump showed the arms straight out), the second jump swung
        // them up through the sides.
        {"InTheAirTheArmsSwingForwardNeverOutToTheSides", "40 key space down; 42 key space up; 52 key space down; 54 key space up; "
         "66 key shift down; 68 key shift up", 110,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             ExpectArmsNeverSpreadOut(t, gArms, {"JumpTakeOff", "JumpAir", "VurorJump", "VurorJumpAir", "AirDash", "AirFall", "JumpLand"},
                                      {"JumpAir", "VurorJumpAir"});
         }},
        // The strikes and the finisher (whose left arm rose 90 degrees out
        // for balance), the cast and the push.
        {"InTheStrikesAndPowersTheArmsNeverSpreadOut",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 96 button down; 97 button up; 102 button down; 135 button up; "
         "170 key q down; 171 key q up; 200 key e down; 201 key e up",
         230,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             ExpectArmsNeverSpreadOut(t, gArms, {"Strike1", "Strike2", "Strike3", "StrikeFinish"}, {}, true);
             ExpectArmsNeverSpreadOut(t, gArms, {"LightningCast", "Push"}, {});
         }},
        // The grip holds the red figure from frame 60 to 100: D steers it
        // to the camera's right, S down and toward the camera (the keys
        // steer the crate so), and it is held until the release. The lift
        // gave the figure's steering no reach (its translation's
        // gravitate offset, read as 0, scaled every step to nothing): D
        // and S drifted it the same way, 0.03 to the right.
        {"DSteersTheHeldRedFigureToTheCamerasRightUntilTheRelease",
         "60 button right down; 75 key d down; 95 key d up; 100 button right up", 110,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const float right = AlongTheCamerasSide(t[75], figure.at(75), figure.at(99));
             EXPECT_GT(right, 0.8f) << "units steered to the camera's right: " << figure.at(75) << " to " << figure.at(99);
             ExpectHeldUntilTheRelease(t, figure, 100);
         }},
        {"SSteersTheHeldRedFigureDownAndTowardTheCamera",
         "60 button right down; 75 key s down; 95 key s up; 100 button right up", 110,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
             ASSERT_TRUE(ReportPlace(figure.at(75), &x0, &y0, &z0) && ReportPlace(figure.at(95), &x1, &y1, &z1));
             EXPECT_LT(y1, y0 - 0.4f) << "steered down: " << figure.at(75) << " to " << figure.at(95);
             const float toCamera = (x1 - x0) * (t[75].ex - t[75].tx) + (z1 - z0) * (t[75].ez - t[75].tz);
             EXPECT_GT(toCamera / std::hypot(t[75].ex - t[75].tx, t[75].ez - t[75].tz), 0.8f) << "and toward the camera";
             ExpectHeldUntilTheRelease(t, figure, 100);
         }},
        // The lift holds the red figure about 7.3 out, beyond the steering's
        // reach of 6: a key that steers it sideways (D, A) or away and up
        // (W) keeps it about as far out as it was, never drawing it back to
        // the reach (it was drawn in 0.7 to 1.1 by each).
        SteeringKeepsTheFigureOut("DSteersTheHeldRedFigureSidewaysWithoutDrawingItIn", 'd'),
        SteeringKeepsTheFigureOut("ASteersTheHeldRedFigureSidewaysWithoutDrawingItIn", 'a'),
        SteeringKeepsTheFigureOut("WSteersTheHeldRedFigureAwayWithoutDrawingItIn", 'w'),
        // The west raider gripped at the annex's back (252 to 320), D down
        // from 280 to 300.
        {"DSteersTheHeldRaiderToTheCamerasRightUntilTheRelease",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 250 key W up; 252 button right down; 280 key d down; "
         "300 key d up; 320 button right up",
         330, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const std::map<int, std::string>& raider = e.at("raider_west");
             const float right = AlongTheCamerasSide(t[280], raider.at(280), raider.at(300));
             EXPECT_GT(right, 0.5f) << "units steered to the camera's right: " << raider.at(280) << " to " << raider.at(300);
             ExpectHeldUntilTheRelease(t, raider, 320);
         }},
        // The walk of the fight brings the player up to the two raiders; R
        // held and Left Shift held charge the maelstrom, and Shift's
        // release throws it at the aim: where it lands it stands for three
        // seconds and every half second arcs 5 into each enemy within 5.
        // It costs 30 (nothing read Shift in the guard before).
        {"RAndLeftShiftHeldChargeTheMaelstromAndItsArcsStrikeTheRaiders",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 240 key W up; 245 key r down; 250 key shift down; "
         "290 key shift up; 300 key r up",
         360, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const int charge = FirstFrameIn(t, 250, "MaelstromCharge"), release = FirstFrameIn(t, 290, "MaelstromRelease");
             EXPECT_TRUE(charge == 251 || charge == 252) << "the charge within two frames of Shift, at " << charge;
             EXPECT_TRUE(release == 291 || release == 292) << "the release within two frames of letting go, at " << release;
             EXPECT_NEAR(t[289].energy, 100.0f, 0.01f) << "the charge costs nothing";
             EXPECT_NEAR(t[300].energy, 70.0f, 0.01f) << "the release costs 30";
             for (const char* raider : {"raider_west", "raider_east"}) {
                 const std::map<int, std::string>& r = e.at(raider);
                 EXPECT_NEAR(ReportValue(r.at(290), "health"), 18.0f, 0.01f) << raider << " whole before the release";
                 EXPECT_LE(ReportValue(r.at(350), "health"), 8.0f + 0.01f) << raider << " struck by two arcs or more";
             }
         }},
        // Four bolts empty the meter (frames 40 to 85); R and Shift then
        // fizzle as a power without energy does: the view shudders, nothing
        // is spent, nothing is thrown.
        {"RAndLeftShiftWithoutEnergyFizzle",
         QO_EMPTY_THE_METER "102 key r down; 105 key shift down; 107 key shift up; 130 key r up",
         140, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace&) {
             ExpectFizzle(t, 105, "MaelstromFailure", "MaelstromCharge");
         }},
        // R held and Space corrupt the ranged target, the red figure: it
        // loses 5 a second for four seconds, 20 in all; the cast costs 25
        // (nothing read Space in the guard before).
        {"RAndSpaceCorruptTheRedFigureWhichLosesFiveASecondForFourSeconds",
         "45 key r down; 50 key space down; 52 key space up; 80 key r up", 230,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int cast = FirstFrameIn(t, 50, "Corrupt");
             EXPECT_TRUE(cast == 51 || cast == 52) << "the cast within two frames of Space, at " << cast;
             EXPECT_NEAR(t[49].energy, 100.0f, 0.01f);
             EXPECT_NEAR(t[70].energy, 75.0f, 0.01f) << "the cast costs 25";
             const auto health = [&](int f) { return ReportValue(figure.at(f), "health"); };
             EXPECT_NEAR(health(50), 100.0f, 0.01f) << "whole before the cast";
             for (int f = 60; f <= 160; ++f)
                 EXPECT_LT(health(f), health(f - 1)) << "the corruption eats its health at frame " << f;
             EXPECT_NEAR(health(100) - health(130), 5.0f, 0.1f) << "5 a second";
             EXPECT_NEAR(health(220), 80.0f, 0.5f) << "20 over its four seconds, and no more";
             EXPECT_NEAR(health(220), health(200), 0.01f) << "the corruption is over";
         }},
        // With the meter emptied by four bolts (which take 80 from the red
        // figure), R and Space fizzle: the view shudders, nothing is spent
        // and the figure is not corrupted.
        {"RAndSpaceWithoutEnergyFizzle",
         QO_EMPTY_THE_METER "102 key r down; 105 key space down; 107 key space up; 130 key r up",
         160,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectFizzle(t, 105, "CorruptFailure", "Corrupt");
             EXPECT_NEAR(ReportValue(figure.at(155), "health"), ReportValue(figure.at(104), "health"), 0.01f)
                 << "the red figure keeps its health";
         }},
        // R held and the right mouse button by the raiders: the storm's
        // gathering, then its release throws push waves out all round the
        // player, each wave that reaches a raider taking 12 and shoving
        // it; it costs 35 (the guard read no grip press before).
        {"RAndTheRightButtonLoosenTheStormAndItsWavesStrikeBothRaiders",
         QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 240 key W up; 245 key r down; 250 button right down; "
         "252 button right up; 280 key r up",
         300, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             const int charge = FirstFrameIn(t, 250, "StormCharge"), release = FirstFrameIn(t, charge, "StormRelease");
             EXPECT_TRUE(charge == 251 || charge == 252) << "the gathering within two frames of the press, at " << charge;
             ASSERT_GT(release, charge) << "and the release after it";
             EXPECT_NEAR(t[size_t(release) - 1].energy, 100.0f, 0.01f) << "the gathering costs nothing";
             EXPECT_NEAR(t[size_t(release) + 5].energy, 65.0f, 0.01f) << "the release costs 35";
             for (const char* raider : {"raider_west", "raider_east"}) {
                 const std::map<int, std::string>& r = e.at(raider);
                 EXPECT_NEAR(ReportValue(r.at(release), "health"), 18.0f, 0.01f) << raider << " whole before the release";
                 EXPECT_NEAR(ReportValue(r.at(295), "health"), 6.0f, 0.01f) << raider << " struck by a wave";
             }
         }},
        // Without energy R and the right button fizzle.
        {"RAndTheRightButtonWithoutEnergyFizzle",
         QO_EMPTY_THE_METER "102 key r down; 105 button right down; 107 button right up; 130 key r up",
         140,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             ExpectFizzle(t, 105, "StormFailure", "StormRelease");
         }},
        // The combos the keys reach, each from its state: a click during
        // the dash strikes at once (a dash attack), and once only.
        {"AClickDuringTheDashStrikesAtOnceAndOnceOnly", "40 key shift down; 42 key shift up; 47 button down; 48 button up", 80,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
             const int strike = FirstFrameIn(t, 41, "Strike1");
             EXPECT_TRUE(strike == 48 || strike == 49) << "the dash's strike within two frames of the click, at " << strike;
             EXPECT_EQ(FirstFrameIn(t, strike + 1, "Strike2"), 0) << "one click, one strike";
             const int move = FirstFrameIn(t, strike, "Move");
             ASSERT_GT(move, 0) << "back to moving";
             EXPECT_EQ(FirstFrameIn(t, move, "Strike1"), 0) << "and the click does not come back";
         }},
        {"EDuringTheDashPushesAtOnce", "40 key shift down; 42 key shift up; 45 key e down; 46 key e up", 90,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 45, "Push");
             EXPECT_NEAR(t[60].energy, 80.0f, 0.01f) << "the push's 20";
             EXPECT_NEAR(ReportValue(figure.at(85), "health"), 90.0f, 0.01f) << "the red figure takes the push's 10";
         }},
        {"QDuringTheDashThrowsTheBoltAtOnce", "40 key shift down; 42 key shift up; 45 key q down; 46 key q up", 90,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 45, "LightningCast");
             EXPECT_NEAR(t[60].energy, 75.0f, 0.01f) << "the bolt's 25";
             EXPECT_NEAR(ReportValue(figure.at(85), "health"), 80.0f, 0.01f) << "the red figure takes the bolt's 20";
         }},
        // In the air a click strikes there, E pushes and Q throws the bolt;
        // the player falls on and lands.
        {"AClickInTheAirStrikesThere",
         QO_TO_THE_RED_FIGURE "90 key space down; 92 key space up; 98 button down; 99 button up", 140,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 98, "JumpStrike");
             EXPECT_GT(t[99].y, 0.8f) << "in the air";
             EXPECT_NEAR(ReportValue(figure.at(97), "health") - ReportValue(figure.at(120), "health"), 10.0f, 0.01f)
                 << "the strike's 10";
             EXPECT_GT(FirstFrameIn(t, 99, "JumpLand"), 0) << "and lands";
         }},
        {"EInTheAirPushesThere", "40 key space down; 42 key space up; 50 key e down; 51 key e up", 100,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 50, "JumpPush");
             EXPECT_GT(t[51].y, 0.8f) << "in the air";
             EXPECT_NEAR(t[70].energy, 80.0f, 0.01f) << "the push's 20";
             EXPECT_NEAR(ReportValue(figure.at(95), "health"), 90.0f, 0.01f) << "the red figure takes the push's 10";
             EXPECT_GT(FirstFrameIn(t, 51, "JumpLand"), 0) << "and lands";
         }},
        {"QInTheAirThrowsTheBoltThere", "40 key space down; 42 key space up; 50 key q down; 51 key q up", 100,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectComboStarts(t, 50, "JumpCast");
             EXPECT_NEAR(t[70].energy, 75.0f, 0.01f) << "the bolt's 25";
             EXPECT_NEAR(ReportValue(figure.at(95), "health"), 80.0f, 0.01f) << "the red figure takes the bolt's 20";
             EXPECT_GT(FirstFrameIn(t, 51, "JumpLand"), 0) << "and lands";
         }},
        // E or Q in a strike's combo window ends the chain in the power as
        // the strike ends (Q with the figure locked on, the ranged target
        // at blade's reach).
        {"EInAStrikesWindowPushesAsTheStrikeEnds",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 94 key e down; 95 key e up", 130,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int push = FirstFrameIn(t, 91, "PushAtkAB");
             ASSERT_GT(push, 0) << "the push, the push attack after a strike";
             EXPECT_EQ(t[size_t(push) - 1].state, NameCrc("Strike1")) << "straight from the strike";
             EXPECT_EQ(FirstFrameIn(t, 91, "Strike1Recover"), 0) << "with no recovery between";
             EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(125), "health"), 20.0f, 0.01f)
                 << "the strike's 10 and the push's 10";
         }},
        {"QInTheSecondStrikesWindowThrowsTheBoltAsTheStrikeEnds",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
         "100 key q down; 101 key q up; 140 key control up",
         145,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int cast = FirstFrameIn(t, 91, "GlaiveGlaiveCast");
             ASSERT_GT(cast, 0) << "the bolt, the second strike's own cast";
             EXPECT_EQ(t[size_t(cast) - 1].state, NameCrc("Strike2")) << "straight from the second strike";
             EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(135), "health"), 40.0f, 0.01f)
                 << "two strikes' 10 and the bolt's 20";
         }},
        // A press during the push or the cast, kept until it ends, goes
        // straight on to its strike, power or grip.
        {"EThenAClickPushesThenStrikes", QO_TO_THE_RED_FIGURE "90 key e down; 91 key e up; 95 button down; 96 button up", 120,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 90, "Push", "Strike1");
             EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(115), "health"), 20.0f, 0.01f)
                 << "the push's 10 and the strike's 10";
         }},
        {"EThenQPushesThenThrowsTheBolt", "40 key e down; 41 key e up; 45 key q down; 46 key q up", 80,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 40, "Push", "LightningCast");
             EXPECT_NEAR(t[60].energy, 55.0f, 0.01f) << "20 and 25";
             EXPECT_NEAR(ReportValue(figure.at(75), "health"), 70.0f, 0.01f) << "the push's 10 and the bolt's 20";
         }},
        {"QThenEThrowsTheBoltThenPushes", "40 key q down; 41 key q up; 45 key e down; 46 key e up", 80,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 40, "LightningCast", "Push");
             EXPECT_NEAR(t[60].energy, 55.0f, 0.01f) << "25 and 20";
             EXPECT_NEAR(ReportValue(figure.at(75), "health"), 70.0f, 0.01f) << "the bolt's 20 and the push's 10";
         }},
        {"QThenAClickThrowsTheBoltThenStrikes",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 key q down; 91 key q up; 95 button down; 96 button up; 125 key control up", 125,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 90, "LightningCast", "Strike1");
             EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(120), "health"), 30.0f, 0.01f)
                 << "the bolt's 20 and the strike's 10";
         }},
        {"QThenTheRightButtonThrowsTheBoltThenGrips", "40 key q down; 41 key q up; 45 button right down; 90 button right up", 100,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 40, "LightningCast", "GripLift");
             EXPECT_GT(FirstFrameIn(t, 46, "GripHeld"), 0) << "and holds";
             EXPECT_NEAR(ReportValue(figure.at(60), "health"), 80.0f, 0.01f) << "the bolt's 20";
             EXPECT_GT(ReportValue(figure.at(85), "top part"), 2.0f) << "the figure up in the grip: " << figure.at(85);
         }},
    };
}

class PlayerKit : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKit, DoesWhatTheKeysAsk)
{
    RunKitRow(KitRuns()[GetParam()], &gArms);
}

INSTANTIATE_TEST_SUITE_P(EachTiming, PlayerKit, testing::Range<size_t>(0, KitRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(KitRuns()[info.param].name); });

} // namespace
