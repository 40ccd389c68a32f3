// The program itself on demo/, without a display: the combos past the
// blade chain and the plain powers, each from the keys that reach it and
// read in the player trace by its states' names, with what it takes from
// the red figure or a raider and what it spends. The bolt's second press
// after a strike casts again from the strike's own cast; a late click in
// the third strike gives the variant strike; two seconds of running give
// the running strike; Space with a direction key leaps out of the guard;
// the chains after the triple push; the maelstrom's full and partial
// release; the counters from the guard as it parries a blow.
// No combo's state shows the arms spread out, and each strike's blade arm
// rises off the hanging it has in the bind pose.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

ArmDirections gComboArms;

// In every visit to `state` the blade's arm, the right, rises at some
// frame more than 60 degrees off the hanging it has in the bind pose (its
// direction's y above -0.5): the state plays its clip.
void ExpectTheBladeArmRises(const std::vector<TraceLine>& t, const char* state)
{
    ASSERT_EQ(gComboArms.size(), t.size()) << "the arms' directions at every frame";
    const uint32_t want = NameCrc(state);
    int visits = 0;
    for (size_t f = 1; f < t.size(); ++f) {
        if (t[f].state != want || t[f - 1].state == want)
            continue;
        ++visits;
        float highest = -1.0f;
        for (size_t g = f; g < t.size() && t[g].state == want; ++g)
            highest = std::max(highest, gComboArms[g][4]);
        EXPECT_GT(highest, -0.5f) << "the blade's arm rises in " << state << " from frame " << f;
    }
    EXPECT_GT(visits, 0) << "the run plays " << state;
}

// Each state of the list comes straight after the one before it.
void ExpectTheStates(const std::vector<TraceLine>& t, int from, const std::vector<const char*>& states)
{
    int at = FirstFrameIn(t, from, states[0]);
    ASSERT_GT(at, 0) << states[0];
    for (size_t i = 1; i < states.size(); ++i) {
        const int next = FirstFrameIn(t, at, states[i]);
        ASSERT_GT(next, 0) << states[i] << " after " << states[i - 1];
        EXPECT_EQ(t[size_t(next) - 1].state, NameCrc(states[i - 1])) << states[i] << " straight from " << states[i - 1];
        at = next;
    }
}

// A chain from the first click at 90: its states straight one after the
// other, the energy spent by six frames into `spender` and the health the
// red figure lost by frame `until`.
void ExpectTheChain(const std::vector<TraceLine>& t, const std::map<int, std::string>& figure,
                    const std::vector<const char*>& states, const char* spender, float energy, int until, float loss)
{
    ExpectTheStates(t, 91, states);
    EXPECT_NEAR(t[89].energy - t[size_t(FirstFrameIn(t, 91, spender)) + 6].energy, energy, 0.2f) << "energy spent";
    EXPECT_NEAR(Health(figure, 89) - Health(figure, until), loss, 0.01f) << "taken from the red figure";
}

// The health a raider lost on the first frame it lost any from `from` on.
float FirstLoss(const std::map<int, std::string>& raider, int from, int last)
{
    for (int f = from + 1; f <= last; ++f)
        if (Health(raider, f) < Health(raider, f - 1))
            return Health(raider, f - 1) - Health(raider, f);
    return 0.0f;
}

// Three clicks in time at the red figure, locked on (the ranged target the
// push steps and the bolt need at blade's reach), and E in the third
// strike's window: the triple push. Then the chain's next keys.
#define QO_THREE_STRIKES_AND_E                                                                                     \
    QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "    \
                         "102 button down; 103 button up; 109 key e down; "
#define QO_AND_BACK "200 key control up"

// The walk of the fight toward the raiders, W held from frame 50: the
// view is turned to the left wall first.
#define QO_RUN_TO_THE_RAIDERS QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; "

std::vector<KitRun> ComboRuns()
{
    return {
        // The bolt from the first strike's window is that strike's own
        // cast, and Q again casts again (the red figure locked on, the
        // ranged target at blade's reach): 10, 20 and 20; 25 a bolt.
        {"AClickThenQTwiceStrikesAndCastsTwice",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 94 key q down; 95 key q up; "
         "103 key q down; 104 key q up; 140 key control up",
         145,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 90, "Strike1", "GlaiveCast");
             const int again = FirstFrameIn(t, 91, "LightningCastAgain");
             ASSERT_GT(again, 0) << "the second cast";
             EXPECT_EQ(t[size_t(again) - 1].state, NameCrc("GlaiveCast")) << "straight from the first";
             EXPECT_NEAR(Health(figure, 89) - Health(figure, 135), 50.0f, 0.01f) << "the strike's 10, two bolts' 20";
             EXPECT_NEAR(t[89].energy - t[size_t(again) + 4].energy, 50.0f, 0.5f) << "two bolts' 25";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"GlaiveCast", "LightningCastAgain"}, {});
         }},
        {"TwoClicksThenQTwiceStrikeTwiceAndCastTwice",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
         "100 key q down; 101 key q up; 110 key q down; 111 key q up; 150 key control up",
         155,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int cast = FirstFrameIn(t, 91, "GlaiveGlaiveCast");
             ASSERT_GT(cast, 0) << "the second strike's cast";
             EXPECT_EQ(t[size_t(cast) - 1].state, NameCrc("Strike2")) << "straight from the second strike";
             const int again = FirstFrameIn(t, cast, "LightningCastAgain");
             ASSERT_GT(again, 0) << "the second cast";
             EXPECT_EQ(t[size_t(again) - 1].state, NameCrc("GlaiveGlaiveCast")) << "straight from the first";
             EXPECT_NEAR(Health(figure, 89) - Health(figure, 145), 60.0f, 0.01f) << "two strikes' 10, two bolts' 20";
             EXPECT_NEAR(t[89].energy - t[size_t(again) + 4].energy, 50.0f, 0.5f) << "two bolts' 25";
             // The blade's arm still sweeps across from the second strike as the cast blends in.
             ExpectArmsNeverSpreadOut(t, gComboArms, {"GlaiveGlaiveCast"}, {}, true);
             ExpectArmsNeverSpreadOut(t, gComboArms, {"LightningCastAgain"}, {});
         }},
        // A click late in the third strike, in its second window (five
        // frames in), gives the variant strike, a fourth blow of 10; an
        // early one starts the chain again (the three-strike rows).
        {"AClickLateInTheThirdStrikeGivesTheVariantStrike",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 96 button down; 97 button up; 102 button down; 103 button up; "
         "112 button down; 113 button up",
         150,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             const int third = FirstFrameIn(t, 91, "Strike3"), variant = FirstFrameIn(t, third, "StrikeVariant");
             ASSERT_GT(third, 0) << "three strikes";
             ASSERT_LT(third, 108) << "the third strike under way at the click";
             ASSERT_GT(variant, 0) << "the variant";
             EXPECT_EQ(t[size_t(variant) - 1].state, NameCrc("Strike3")) << "straight from the third strike";
             EXPECT_EQ(FirstFrameIn(t, third, "Strike1"), 0) << "the chain does not start again";
             EXPECT_NEAR(Health(figure, 89) - Health(figure, 140), 40.0f, 0.01f) << "four blows of 10";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"StrikeVariant"}, {}, true);
             ExpectTheBladeArmRises(t, "StrikeVariant");
         }},
        // Running toward the raiders: a click a second into the run
        // strikes as ever; after two seconds more of running a click
        // strikes on the run, the west raider in reach losing 10.
        {"AClickAfterTwoSecondsOfRunningStrikesOnTheRun",
         QO_RUN_TO_THE_RAIDERS "130 button down; 131 button up; 258 button down; 259 button up; 270 key W up", 290, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             ExpectComboStarts(t, 130, "Strike1");
             EXPECT_EQ(FirstFrameIn(t, 1, "RunStrike"), FirstFrameIn(t, 258, "RunStrike")) << "no running strike a second in";
             ExpectComboStarts(t, 258, "RunStrike");
             const std::map<int, std::string>& raider = e.at("raider_west");
             EXPECT_NEAR(Health(raider, 258) - Health(raider, 280), 10.0f, 0.01f) << "the running strike's 10";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"RunStrike"}, {}, true);
             ExpectTheBladeArmRises(t, "RunStrike");
         }},
        // E in the second strike's window: the push attack after two
        // strikes (the figure locked on, the wave along the facing), 10 and
        // 20 energy.
        {"TwoClicksAndEPushAsTheSecondStrikeEnds",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
         "100 key e down; 101 key e up; " QO_AND_BACK,
         210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Two strikes' 10 and the push's 10; the push's 20.
             ExpectTheChain(t, figure, {"Strike1", "Strike2", "PushAtkAAB"}, "PushAtkAAB", 20.0f, 140, 30.0f);
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushAtkAAB"}, {}, true);
         }},
        // The chain after the triple push. Its push costs 20 (the figure,
        // standing its ground, is not shoved); three clicks then strike on
        // from it, 10 each.
        {"ThreeClicksAndEPushThenThreeClicksStrikeOn",
         QO_THREE_STRIKES_AND_E "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 128 button down; "
         "129 button up; " QO_AND_BACK,
         210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectTheStates(t, 91, {"Strike1", "Strike2", "Strike3", "PushTriple", "PushStrike1", "PushStrike2", "PushStrike3"});
             EXPECT_NEAR(t[89].energy - t[size_t(FirstFrameIn(t, 91, "PushStrike1")) + 1].energy, 20.0f, 0.1f) << "the push's 20";
             EXPECT_NEAR(Health(figure, 89) - Health(figure, 160), 60.0f, 0.01f) << "six strikes of 10";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushTriple"}, {});
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushStrike1", "PushStrike2", "PushStrike3"}, {}, true);
             ExpectTheBladeArmRises(t, "PushStrike1");
             ExpectTheBladeArmRises(t, "PushStrike3");
         }},
        // E held on through the triple push: the grip takes the figure the
        // chain struck and holds it up (15), and a second later pushes it
        // away, 10 of its health.
        {"ThreeClicksAndEHeldLiftTheFigureAndPushItAway", QO_THREE_STRIKES_AND_E "170 key e up; " QO_AND_BACK, 210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectTheStates(t, 91, {"Strike3", "PushTriple", "PushHold", "PushHeld"});
             const int held = FirstFrameIn(t, 91, "PushHeld");
             EXPECT_NEAR(t[89].energy - t[size_t(held) + 1].energy, 35.0f, 0.1f) << "the push's 20 and the hold's 15";
             EXPECT_GT(ReportValue(figure.at(145), "top part"), 2.3f) << "held up: " << figure.at(145);
             EXPECT_NEAR(Health(figure, 145), 70.0f, 0.01f) << "three strikes of 10";
             EXPECT_NEAR(Health(figure, 190), 60.0f, 0.01f) << "and the hold's push";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushHold", "PushHeld"}, {});
         }},
        // From the triple push a bolt; from the strike after it E or a bolt;
        // from the second strike E (thrown from the blade's hand) or a bolt.
        {"ThreeClicksAndEPushThenQCasts", QO_THREE_STRIKES_AND_E "110 key e up; 116 key q down; 117 key q up; " QO_AND_BACK, 210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Three strikes' 10 and the bolt's 20; the push's 20 and the bolt's 25.
             ExpectTheChain(t, figure, {"Strike3", "PushTriple", "LightningCast"}, "LightningCast", 45.0f, 160, 50.0f);
         }},
        {"ThreeClicksAndEPushThenAClickAndEPushAgain",
         QO_THREE_STRIKES_AND_E "110 key e up; 116 button down; 117 button up; 122 key e down; 123 key e up; " QO_AND_BACK, 210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Four strikes' 10 and the push's 10; two pushes' 20.
             ExpectTheChain(t, figure, {"PushTriple", "PushStrike1", "PushAtkAB"}, "PushAtkAB", 40.0f, 205, 50.0f);
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushAtkAB"}, {});
         }},
        {"ThreeClicksAndEPushThenAClickAndQCasts",
         QO_THREE_STRIKES_AND_E "110 key e up; 116 button down; 117 button up; 122 key q down; 123 key q up; " QO_AND_BACK, 210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Four strikes' 10 and the bolt's 20; the push's 20 and the bolt's 25.
             ExpectTheChain(t, figure, {"PushTriple", "PushStrike1", "LightningCast"}, "LightningCast", 45.0f, 160, 60.0f);
         }},
        {"ThreeClicksAndEPushThenTwoClicksAndEPushFromTheBladesHand",
         QO_THREE_STRIKES_AND_E "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 129 key e down; "
         "130 key e up; " QO_AND_BACK,
         210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Five strikes' 10 and the push's 10; two pushes' 20.
             ExpectTheChain(t, figure, {"PushTriple", "PushStrike1", "PushStrike2", "PushAtkBB"}, "PushAtkBB", 40.0f, 205, 60.0f);
             // The blade's arm still sweeps across from the second strike as the push blends in.
             ExpectArmsNeverSpreadOut(t, gComboArms, {"PushAtkBB"}, {}, true);
         }},
        {"ThreeClicksAndEPushThenTwoClicksAndQCasts",
         QO_THREE_STRIKES_AND_E "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 129 key q down; "
         "130 key q up; " QO_AND_BACK,
         210,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             // Five strikes' 10 and the bolt's 20; the push's 20 and the bolt's 25.
             ExpectTheChain(t, figure, {"PushTriple", "PushStrike1", "PushStrike2", "LightningCast"}, "LightningCast", 45.0f, 170,
                            70.0f);
         }},
        // R held by the raiders and Left Shift held a second or more: the
        // full charge's maelstrom, whose arcs take 8 each; let go sooner, the
        // partial charge's, 5 each. Both cost 30. (The release measured its
        // own timer, which the charge never starts, and the charge's cue,
        // on a looped block, started the charge again each pass: every
        // release was the partial one.)
        {"RAndLeftShiftHeldASecondThrowTheFullMaelstrom",
         QO_RUN_TO_THE_RAIDERS "240 key W up; 245 key r down; 250 key shift down; 290 key shift up; 300 key r up", 340, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             ExpectTheStates(t, 246, {"Block", "MaelstromCharge", "MaelstromHeld", "MaelstromRelease"});
             EXPECT_NEAR(t[289].energy - t[300].energy, 30.0f, 0.01f);
             for (const char* raider : {"raider_west", "raider_east"})
                 EXPECT_NEAR(FirstLoss(e.at(raider), 290, 340), 8.0f, 0.01f) << raider << " struck by a full arc";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"MaelstromCharge", "MaelstromHeld"}, {});
         }},
        {"RAndLeftShiftLetGoSoonerThrowThePartialMaelstrom",
         QO_RUN_TO_THE_RAIDERS "240 key W up; 245 key r down; 250 key shift down; 260 key shift up; 300 key r up", 320, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             ExpectTheStates(t, 246, {"Block", "MaelstromCharge", "MaelstromRelease"});
             EXPECT_NEAR(t[259].energy - t[270].energy, 30.0f, 0.01f);
             for (const char* raider : {"raider_west", "raider_east"})
                 EXPECT_NEAR(FirstLoss(e.at(raider), 260, 320), 5.0f, 0.01f) << raider << " struck by a partial arc";
         }},
        // As the guard parries a raider's cleave, the left mouse button
        // with R still held chops back: 15 to the west raider, whose cleave
        // it parried (the east one is still on its way over); the guard
        // stands again.
        {"RHeldAndAClickAsTheGuardParriesCounterTheRaiders",
         QO_RUN_TO_THE_RAIDERS "255 key W up; 262 key R down; 280 button down; 281 button up; 330 key R up", 340, nullptr,
         [](const std::vector<TraceLine>& t, const EntityTrace& e) {
             ExpectTheStates(t, 263, {"Block", "BlockHit", "BlockCounter"});
             ExpectComboStarts(t, 280, "BlockCounter");
             EXPECT_EQ(t[280].state, NameCrc("BlockHit")) << "the guard parried the cleave";
             EXPECT_EQ(t[size_t(FirstFrameIn(t, 281, "Block")) - 1].state, NameCrc("BlockCounter")) << "and guards again";
             EXPECT_NEAR(Health(e.at("raider_west"), 280) - Health(e.at("raider_west"), 300), 15.0f, 0.01f) << "the counter";
             EXPECT_NEAR(t[300].health, 100.0f, 0.01f) << "the parried cleave took nothing";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"BlockCounter"}, {}, true);
             ExpectTheBladeArmRises(t, "BlockCounter");
         }},
        // The red figure's strike (the room's variant "strike") parried,
        // Q with R still held throws the counter bolt back at it: its shock
        // takes 10 a second for two seconds; it costs 15.
        {"RHeldAndQAsTheGuardParriesThrowTheCounterBolt", "40 key R down; 78 key q down; 79 key q up; 140 key R up", 170,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectTheStates(t, 41, {"Block", "BlockHit", "BlockCounterLightning"});
             ExpectComboStarts(t, 78, "BlockCounterLightning");
             EXPECT_NEAR(t[78].energy - t[90].energy, 15.0f, 0.01f);
             EXPECT_NEAR(Health(figure, 78) - Health(figure, 165), 20.0f, 0.1f) << "the shock's two seconds of 10";
             EXPECT_LT(Health(figure, 120), Health(figure, 110)) << "taken a little at a time";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"BlockCounterLightning"}, {});
         },
         nullptr, "strike"},
        // R held, D and Space leap out of the guard, its guard still up;
        // nothing is corrupted, nothing spent.
        {"RDAndSpaceLeapOutOfTheGuard", "45 key r down; 50 key d down; 55 key space down; 57 key space up; 60 key d up; 90 key r up",
         100,
         [](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
             ExpectStraightOn(t, 45, "Block", "BlockJump");
             ExpectComboStarts(t, 55, "BlockJump");
             EXPECT_GT(t[size_t(FirstFrameIn(t, 55, "JumpAir")) + 2].y, 0.8f) << "up in the air";
             EXPECT_GT(FirstFrameIn(t, 56, "JumpLand"), 0) << "and lands";
             EXPECT_EQ(FirstFrameIn(t, 45, "Corrupt"), 0) << "no corruption";
             EXPECT_NEAR(t[90].energy, 100.0f, 0.01f) << "nothing spent";
             EXPECT_NEAR(Health(figure, 95), 100.0f, 0.01f) << "the red figure untouched";
             ExpectArmsNeverSpreadOut(t, gComboArms, {"BlockJump"}, {});
         }},
    };
}

class PlayerKitCombos : public PlayerKitFrame, public testing::WithParamInterface<size_t> {};

TEST_P(PlayerKitCombos, ReachedFromTheKeys)
{
    RunKitRow(ComboRuns()[GetParam()], &gComboArms);
}

INSTANTIATE_TEST_SUITE_P(EachCombo, PlayerKitCombos, testing::Range<size_t>(0, ComboRuns().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(ComboRuns()[info.param].name); });

} // namespace
