// The program itself on demo/, without a display: the finishing move, the
// vazid lock and the hall's power-ups, read from the player trace and the
// reports of the red figure and the pickups in runs driven by an input
// script. The blade finishes the red figure weakened by the room's script
// (QO_DEMO_ONLY=finisher) once it stands dazed before the player; Q at the
// figure's held lightning (QO_DEMO_ONLY=vazidlock) locks the two, and the
// lock's meter, mashed or left alone, decides who takes the loser's blow.
// A walk toward the hall's right wall brings the power-ups in and collects
// the one it runs over; the other power-up runs have the room's script bring
// them in at a second and move one onto the player
// (QO_DEMO_ONLY=powerup_<kind>). A collected pickup leaves the world; the
// damage power-up doubles what the blade takes, invincibility keeps a blow
// from taking health, infinite energy spends nothing on a bolt and the heal
// gives health back.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;


const char* const kPickups[] = {"pickup_damage", "pickup_invincible", "pickup_energy", "pickup_heal"};

bool InTheWorld(const std::map<int, std::string>& reports, int frame)
{
    return reports.count(frame) && reports.at(frame).find(" at ") != std::string::npos;
}

// The hall's power-ups come into the room at `placed`, by the hall's right
// wall (x 4.6); the one named is out of the world by `taken`, the others stay.
void ExpectCollected(const EntityTrace& reports, const std::string& pickup, int placed, int taken)
{
    for (const char* name : kPickups) {
        ASSERT_TRUE(reports.count(name)) << "the reports of " << name;
        const std::map<int, std::string>& r = reports.at(name);
        EXPECT_FALSE(InTheWorld(r, placed - 5)) << name << " not in the room yet: " << r.at(placed - 5);
        float x = 0, y = 0, z = 0;
        if (name != pickup) {
            EXPECT_TRUE(ReportPlace(r.at(taken), &x, &y, &z) && std::fabs(x - 4.6f) < 0.01f) << name << " by the wall: " << r.at(taken);
            continue;
        }
        EXPECT_NE(r.at(taken).find("out of the world"), std::string::npos) << "collected: " << r.at(taken);
    }
}

bool ReportIn(const std::string& report, const char* state) { return ReportState(report) == NameCrc(state); }

// The red figure weakened to 15 by the room's script (QO_DEMO_ONLY=finisher):
// the dash and step that bring the player in front of it daze it, and the
// click at 90 finishes it. Both go through the move's states together, the
// camera takes its finishing-move view (mode 18), the figure dies as its
// side ends and the player walks again.
void ExpectTheFinishingMove(const std::vector<TraceLine>& t, const EntityTrace& reports)
{
    const std::map<int, std::string>& figure = reports.at("target");
    EXPECT_NEAR(ReportValue(figure.at(40), "health"), 15.0f, 0.01f) << "weakened";
    const int dazed = FirstFrameWhere(figure, 40, [](const std::string& r) { return ReportIn(r, "Dazed"); });
    ASSERT_GT(dazed, 0) << "the player in front of it dazes it";
    EXPECT_LT(dazed, 90);
    const int wait = FirstFrameIn(t, 90, "FinishingMoveWaitForSync"), move = FirstFrameIn(t, 90, "FinishingMove");
    EXPECT_TRUE(wait == 91 || wait == 92) << "the click starts the move within two frames, at " << wait;
    ASSERT_GT(move, 0) << "the player's side of the move";
    EXPECT_TRUE(ReportIn(figure.at(move), "FinishingMove")) << "the figure's side with it: " << figure.at(move);
    const int walks = FirstFrameIn(t, move, "Move");
    ASSERT_GT(walks, move) << "the move lets the player go";
    EXPECT_GE(walks - move, 15) << "after about the stage's half second";
    for (int f = move; f < walks; ++f)
        EXPECT_EQ(t[size_t(f)].mode, 18) << "the finishing-move camera at frame " << f;
    const int dead = FirstFrameWhere(figure, move, [](const std::string& r) { return ReportIn(r, "Dead"); });
    ASSERT_GT(dead, 0) << "the figure dies";
    EXPECT_LE(dead, walks + 1);
    EXPECT_NEAR(ReportValue(figure.at(dead), "health"), 0.0f, 0.01f);
}

// The player's share of a vazid lock by world frame, as the trace gives it
// after "lock" (its mini game's meter); NaN outside a lock. Read from the
// trace of the row being run.
std::vector<float> gLock;
fs::path gKitTrace;

std::vector<float> ReadLock(const fs::path& path)
{
    std::vector<float> lock(1, NAN);
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        float value = NAN;
        if (const size_t at = text.find(" lock "); at != std::string::npos)
            std::sscanf(text.c_str() + at, " lock %f", &value);
        lock.push_back(value);
    }
    return lock;
}

// Q at 70 casts at the red figure while it holds its lightning out at the
// player (QO_DEMO_ONLY=vazidlock, from 2 seconds): both go into their
// "VurorLock" state together and the trace gives the meter from a third
// full. Mashed, the meter fills and the player wins within the lock's three
// seconds: the figure takes the loser's 30 as the contest is decided. Left
// alone, it drains, the lock runs its three seconds and the player takes
// the 30.
void ExpectTheVazidLock(const std::vector<TraceLine>& t, const EntityTrace& reports, bool mashed)
{
    gLock = ReadLock(gKitTrace);
    const std::map<int, std::string>& figure = reports.at("target");
    const int locked = FirstFrameIn(t, 70, "VurorLock");
    EXPECT_TRUE(locked > 70 && locked <= 75) << "the bolt locks them within five frames of Q, at " << locked;
    if (locked == 0)
        return;
    EXPECT_TRUE(ReportIn(figure.at(locked), "VurorLock") || ReportIn(figure.at(locked + 1), "VurorLock"))
        << "the figure locked with it: " << figure.at(locked);
    int end = locked;
    while (end + 1 < int(t.size()) && t[size_t(end + 1)].state == NameCrc("VurorLock"))
        ++end;
    EXPECT_NEAR(gLock[size_t(locked + 1)], 0.33f, 0.05f) << "the meter starts a third full";
    float top = 0.0f;
    for (int f = locked + 1; f <= end && f < int(gLock.size()); ++f)
        if (!std::isnan(gLock[size_t(f)]))
            top = std::max(top, gLock[size_t(f)]);
    const float health = ReportValue(figure.at(locked), "health");
    if (mashed) {
        EXPECT_GT(top, 0.99f) << "mashing fills the meter";
        EXPECT_LT(end - locked, 90) << "and wins before the three seconds run out";
        EXPECT_NEAR(health - ReportValue(figure.at(end), "health"), 30.0f, 0.01f) << "the loser's 30 to the figure";
        EXPECT_NEAR(t[size_t(end)].health, 100.0f, 0.01f) << "none to the player";
    } else {
        EXPECT_LT(gLock[size_t(locked + 60)], 0.1f) << "left alone the meter drains";
        EXPECT_GE(end - locked, 85) << "the lock runs its three seconds";
        EXPECT_NEAR(t[size_t(end)].health, 70.0f, 0.01f) << "the loser's 30 to the player";
        EXPECT_NEAR(ReportValue(figure.at(end), "health"), health, 0.01f) << "none to the figure";
    }
    const int walks = FirstFrameIn(t, end + 1, "Move");
    EXPECT_TRUE(walks > end && walks <= end + 15) << "the player walks again, at " << walks;
}

std::string MashQ(int from, int to)
{
    std::string script;
    for (int f = from; f <= to; f += 6)
        script += std::to_string(f) + " key q down; " + std::to_string(f + 1) + " key q up; ";
    return script;
}

// A row of a variant of the room (none for the room itself) whose checks
// read the red figure's and the pickups' reports.
KitRun Row(const char* name, const char* only, const char* script, int last,
           std::function<void(const std::vector<TraceLine>&, const EntityTrace&)> check)
{
    return {name, script, last, nullptr, std::move(check), *only ? only : nullptr,
            "target,pickup_damage,pickup_invincible,pickup_energy,pickup_heal"};
}

std::vector<KitRun> DuelRuns()
{
    static const std::string mash = "70 key q down; 71 key q up; " + MashQ(80, 140);
    return {
        // Walking from the start toward the hall's right wall brings the
        // power-ups in as the player passes x 3.5 (frame 75), and the walk
        // runs over the damage power-up's box by it.
        Row("WalkingToTheHallsRightWallBringsThePowerUpsAndCollectsOne", "",
         "3 mouse -200 0; 4 mouse -50 0; 5 mouse -20 0; 8 mouse -5 0; 20 mouse 1400 0; 22 mouse 1400 0; 30 key w down; 110 key w up",
         110,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             ASSERT_GT(t[75].x, 3.5f) << "past x 3.5";
             ExpectCollected(reports, "pickup_damage", 76, 100);
         }),
        Row("TheBladeFinishesAWeakenedFigureDazedInFrontOfThePlayer", "finisher",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 160, ExpectTheFinishingMove),
        Row("QAtTheRedFiguresHeldLightningLocksThemAndMashingQWins", "vazidlock", mash.c_str(), 220,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) { ExpectTheVazidLock(t, reports, true); }),
        Row("AVazidLockLeftUnmashedIsLost", "vazidlock", "70 key q down; 71 key q up", 240,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) { ExpectTheVazidLock(t, reports, false); }),
        Row("TheDamagePowerUpDoublesWhatTheBladeTakes", "powerup_damage",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up", 130,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             ExpectCollected(reports, "pickup_damage", 30, 40);
             const std::map<int, std::string>& figure = reports.at("target");
             EXPECT_EQ(t[95].state, NameCrc("Strike1"));
             EXPECT_NEAR(ReportValue(figure.at(89), "health") - ReportValue(figure.at(130), "health"), 20.0f, 0.01f)
                 << "the strike's 10, twice";
         }),
        Row("InvincibilityKeepsABlowFromTakingHealth", "powerup_invincible", "", 90,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             ExpectCollected(reports, "pickup_invincible", 30, 40);
             for (int f = 25; f <= 90; ++f)
                 EXPECT_NEAR(t[size_t(f)].health, 100.0f, 0.01f) << "no health lost at frame " << f;
         }),
        Row("InfiniteEnergySpendsNothingOnABolt", "powerup_energy", "60 key q down; 61 key q up", 100,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             ExpectCollected(reports, "pickup_energy", 30, 40);
             EXPECT_GT(FirstFrameWhere(reports.at("target"), 60, [](const std::string& r) { return ReportValue(r, "health") < 99.0f; }),
                       0)
                 << "the bolt strikes the red figure";
             for (int f = 40; f <= 100; ++f)
                 EXPECT_NEAR(t[size_t(f)].energy, 100.0f, 0.01f) << "nothing spent at frame " << f;
         }),
        Row("TheHealGivesHealthBack", "powerup_heal", "", 60,
         [](const std::vector<TraceLine>& t, const EntityTrace& reports) {
             ExpectCollected(reports, "pickup_heal", 30, 40);
             EXPECT_NEAR(t[25].health, 60.0f, 0.01f) << "the red figure's blow of 40";
             EXPECT_NEAR(t[40].health, 100.0f, 0.01f) << "the heal's 50, up to the full 100";
         }),
    };
}

class PlayerKitDuel : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitDuel, DoesWhatTheKeysAsk)
{
    gKitTrace = KitTrace();
    ArmDirections arms;
    RunKitRow(DuelRuns()[GetParam()], &arms);
}

INSTANTIATE_TEST_SUITE_P(EachDuelAndPowerUp, PlayerKitDuel, testing::Range<size_t>(0, DuelRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(DuelRuns()[info.param].name); });

} // namespace
