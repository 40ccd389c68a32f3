// What playing the controls table found: rows of keys a player presses and
// what the program then does, each for a line of the controls that did not
// hold.
#include "app/tests/PlayerKitChecks.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <fstream>
#include <iterator>

namespace DemoFrameTests {
namespace {

class PlaytestFrame : public PlayerKitFrame {};

// The repulse measures its charge from the press of E (R held) to its
// release. The demo's release takes any charge; in a copy of the data whose
// release needs a full second of it, E held a second and a half repulses
// (15 of the red figure's health, about 7 away, and 30 energy) and E let go
// within a second sends nothing out. The charge's state, on a
// looped block, started the charge again at each pass of its clip (0.7 s),
// so no release measured more than a pass and the held one sent nothing out either.
TEST_F(PlaytestFrame, TheRepulsesChargeRunsFromThePressToTheRelease)
{
    const fs::path powers = fs::path("Plenk") / "Abilities" / "player_block_powers.abilityGroup.xml";
    const std::string ability = DemoFileReplacing(powers, "<charge_level_one_tekpaahj>0</charge_level_one_tekpaahj>",
                                                  "<charge_level_one_tekpaahj>1</charge_level_one_tekpaahj>");
    ASSERT_FALSE(ability.empty()) << "the repulse's first charge level is where the test expects";
    appProgram = ProgramWithDataFiles(root / "charged", {{powers, ability}}, {"trainingroom_kestrines"});
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    const struct {
        const char* name;
        const char* script;
        int release;       // E's release
        bool repulses;
    } cases[] = {
        {"held a second and a half", "45 key r down; 50 key e down; 95 key e up; 120 key r up", 95, true},
        {"let go within a second", "45 key r down; 50 key e down; 70 key e up; 120 key r up", 70, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A run waits for its picture: the one before's must not answer.
        for (const char* written : {"kit.bmp", "kit-trace.txt", "kit-entities.txt"})
            fs::remove(root / written);
        ArmDirections arms;
        RunKitRow({"repulse", c.script, 140,
                   [&](const std::vector<TraceLine>& t, const std::map<int, std::string>& figure) {
                       const int charge = FirstFrameIn(t, 46, "Repulse");
                       ASSERT_GT(charge, 0) << "E with R held charges the repulse";
                       EXPECT_LE(charge, 53);
                       if (c.repulses) {
                           const int held = FirstFrameIn(t, charge, "RepulseHeld");
                           EXPECT_GT(held, charge) << "the charge gathers on in its held state";
                           EXPECT_LT(held, c.release);
                       }
                       const int released = FirstFrameIn(t, c.release, "RepulseRelease");
                       EXPECT_GT(released, 0) << "E's release";
                       EXPECT_LE(released, c.release + 2);
                       const float lost = ReportValue(figure.at(c.release - 1), "health") - ReportValue(figure.at(140), "health");
                       // The cost is spent at once: the largest drop of a frame.
                       float spent = 0.0f;
                       for (size_t f = size_t(c.release) - 1; f < size_t(c.release) + 4; ++f)
                           spent = std::max(spent, t[f].energy - t[f + 1].energy);
                       EXPECT_NEAR(lost, c.repulses ? 15.0f : 0.0f, 0.01f) << "the sphere's blow on the red figure";
                       if (c.repulses) {
                           EXPECT_NEAR(spent, 30.0f, 0.2f) << "the repulse's cost";
                       }
                   }},
                  &arms);
    }
}

} // namespace
} // namespace DemoFrameTests
