// The program itself on demo/, without a display: the guard's timed block
// and the glaive throw's impale, each from the keys and read in the player
// trace and the victim's reports by the states' names, with what it takes
// from a raider or the red figure. A guard raised within a quarter second
// of a raider's cleave counters it at once; held longer it only parries.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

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
