// The program itself on demo/, without a display: the guard's timed block
// and the glaive throw's impale, each from the keys and read in the player
// trace and the victim's reports by the states' names, with what it takes
// from a raider or the red figure. A guard raised within a quarter second
// of a raider's cleave counters it at once; held longer it only parries.
// The impaling throw pins the red figure for its hold time and frees it.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace {

using namespace DemoFrameTests;

ArmDirections gArms;

// The walk toward the raiders, W held from frame 50 to 255 with the view
// turned to the left wall first; they close in and cleave at about 279.
#define QO_WALK_TO_THE_RAIDERS QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "

// The raiders' health lost between two frames, the two added.
float RaidersLoss(const EntityTrace& e, int from, int to)
{
    float loss = 0.0f;
    for (const char* raider : {"raider_west", "raider_east"})
        loss += Health(e.at(raider), from) - Health(e.at(raider), to);
    return loss;
}

std::vector<KitRun> Runs()
{
    return {
        // R pressed five frames before the west raider's cleave lands: a
        // timed block. The guard takes the blow and turns it at once into
        // the counter blow, 15 to the raider before the player, without a
        // click and without a parry first. The next cleave meets a guard
        // held over a second: it is only parried. Nothing is spent, nothing
        // taken.
        {"RJustBeforeACleaveCountersItHeldLongItOnlyParries", QO_WALK_TO_THE_RAIDERS "268 key R down; 330 key R up", 340,
         nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             ExpectComboStarts(t, 273, "BlockCounter");
             const int counter = FirstFrameIn(t, 268, "BlockCounter");
             EXPECT_EQ(t[size_t(counter) - 1].state, NameCrc("Block")) << "straight from the guard";
             const int guard = FirstFrameIn(t, counter, "Block");
             ASSERT_GT(guard, 0) << "the guard again";
             EXPECT_EQ(FirstFrameIn(t, 268, "BlockHit"), FirstFrameIn(t, guard, "BlockHit")) << "no parry before the counter";
             EXPECT_NEAR(Health(e.at("raider_west"), 273) - Health(e.at("raider_west"), guard), 15.0f, 0.01f)
                 << "the counter's 15 to the raider it turned on";
             const int parry = FirstFrameIn(t, guard, "BlockHit");
             ASSERT_GT(parry, 0) << "the later cleave parried";
             EXPECT_EQ(FirstFrameIn(t, guard, "BlockCounter"), 0) << "and not countered";
             EXPECT_NEAR(RaidersLoss(e, guard, 335), 0.0f, 0.01f) << "nothing strikes back at it";
             EXPECT_NEAR(t[335].health, 100.0f, 0.01f) << "neither cleave took anything";
             EXPECT_NEAR(t[267].energy - t[335].energy, 0.0f, 0.01f) << "a block spends nothing";
             ExpectArmsNeverSpreadOut(t, gArms, {"BlockCounter"}, {}, true);
         }},
        // R and the left mouse button held on past a tenth of a second:
        // the throw turns into the impaling throw before the blade leaves
        // the hand. The blade sticks in the red figure (20 of its health,
        // once), pushes its body away and pins it (its state BladeImpaled)
        // until the hold time, counted from the throw, runs out; then it
        // tears free, pulling the body back toward the player, and the
        // figure falls (Knockdown) and gets up.
        {"RAndTheLeftButtonHeldImpaleTheRedFigure", "45 key r down; 50 button down; 60 button up; 140 key r up", 230,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 50, "GlaiveThrow", "GlaiveThrowImpale");
             const int hit = FirstFrameWhere(figure, 50, [](const std::string& r) { return ReportValue(r, "health") < 99.99f; });
             ASSERT_GT(hit, 0) << "the blade reaches the figure";
             EXPECT_NEAR(Health(figure, hit), 80.0f, 0.01f) << "the impale's 20";
             EXPECT_NEAR(Health(figure, 225), 80.0f, 0.01f) << "and nothing more";
             const auto in = [&](const char* state) {
                 return [state](const std::string& r) { return ReportState(r) == NameCrc(state); };
             };
             const int pinned = FirstFrameWhere(figure, hit, in("BladeImpaled"));
             ASSERT_GT(pinned, 0) << "pinned";
             EXPECT_LE(pinned, hit + 2) << "as the blade strikes";
             const int freed = FirstFrameWhere(figure, pinned, in("Knockdown"));
             ASSERT_GT(freed, 0) << "freed";
             EXPECT_NEAR(freed - 60, 45, 3) << "when the hold time, 1.5 s from the throw, runs out";
             for (int f = pinned; f < freed; ++f)
                 ASSERT_EQ(ReportState(figure.at(f)), NameCrc("BladeImpaled")) << "pinned throughout, at " << f;
             const auto away = [&](int f) {
                 float x, y, z;
                 EXPECT_TRUE(ReportPlace(figure.at(f), &x, &y, &z));
                 return std::hypot(x - t[size_t(f)].x, z - t[size_t(f)].z);
             };
             float farthest = 0.0f;
             for (int f = pinned; f < freed; ++f)
                 farthest = std::max(farthest, away(f));
             EXPECT_GT(farthest - away(hit), 0.4f) << "the impale pushes the body away";
             EXPECT_LT(away(freed + 30), away(freed) - 1.0f) << "the blade's pull as it tears free";
             for (int f = freed; f < 225; ++f)
                 ASSERT_GT(away(f), 1.5f) << "pulled, not thrown onto the player, at " << f;
             const int up = FirstFrameWhere(figure, freed, in("GetUp"));
             EXPECT_GT(up, freed) << "it gets up";
             EXPECT_GT(FirstFrameWhere(figure, up, in("Stand")), up) << "and stands";
             ExpectArmsNeverSpreadOut(t, gArms, {"GlaiveThrowImpale"}, {});
         }},
    };
}

class PlayerKitCounterImpale : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitCounterImpale, DoesWhatTheKeysAsk)
{
    RunKitRow(Runs()[GetParam()], &gArms);
}

INSTANTIATE_TEST_SUITE_P(EachCounterOrImpale, PlayerKitCounterImpale, testing::Range<size_t>(0, Runs().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(Runs()[info.param].name); });

} // namespace
