// The program on demo/, without a display: what the level's scripts learn
// from the engine about the level they run in, and what a level's data of
// its own makes of the room's fighters.
#include "app/tests/DemoFrameFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace DemoFrameTests;

// The world's script asks the engine at its first frame which world it has
// loaded ("morvek.GetLoadedWorld") and prints it: the training room. The run
// draws only the frame it saves.
TEST_F(DemoFrame, TheWorldsScriptIsToldItRunsInTheTrainingRoom)
{
    const fs::path snapshot = root / "loaded-world.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 31, "QO_FRAME_SNAPSHOT", {"NOPLAYER=1", "QO_NO_DRAW=1"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("script: loaded world trainingroom_kestrines\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
}

// The text of a file of demo/ with `insert` put in after the first
// occurrence of `after`; empty when the file or the text is not there.
std::string DemoFileWith(const fs::path& path, const std::string& after, const std::string& insert)
{
    std::ifstream in(fs::path(QO_DEMO_DIR) / path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(after);
    if (at == std::string::npos)
        return std::string();
    return text.insert(at + after.size(), insert);
}

// A level whose raiders' cleave opens a melee-contact window of value 2
// around the frame its blow lands (12 to 16; the cue at 14) and whose strike
// gives class-2 attackers a hit pause of 0.2 s: standing among the raiders
// the player takes their blows (the strike's 10: its damage is its base
// damage whatever the class), and each blow holds the game's time for the
// pause (the entity reports' game time stands still over the frames after
// the blow), where the demo's own raiders, whose cleave opens no window,
// hold nothing.
TEST_F(DemoFrame, ARaidersContactWindowOfClassTwoHoldsTheGamesTimeForItsBlowsClassTwoHitPause)
{
    const fs::path choreSet = fs::path("Shared") / "Anims" / "raider.choreset.xml";
    const fs::path strike = fs::path("Plenk") / "Abilities" / "raider_strike.ability.xml";
    const std::string cleaveCue = "Frame=\"14\"/>";
    const std::string window =
        "\n      <EVENT Type=\"WindowBegin\" Data=\"MeleeContactWindow\" value=\"2\" Timing=\"Fixed\" "
        "AnimID=\"Shared/Anims/Cleave.animations\" Frame=\"12\"/>"
        "\n      <EVENT Type=\"WindowEnd\" Data=\"MeleeContactWindow\" Timing=\"Fixed\" "
        "AnimID=\"Shared/Anims/Cleave.animations\" Frame=\"16\"/>";
    // The class-2 pause, by a name of its CRC.
    const std::string classTwo = "\n      <ability_class2_pause_n5fzabjv>0.2</ability_class2_pause_n5fzabjv>";
    const std::string chores = DemoFileWith(choreSet, cleaveCue, window);
    const std::string ability = DemoFileWith(strike, "<ATTRIB_GROUP_ABILITY_EXECUTION>", classTwo);
    ASSERT_FALSE(chores.empty() || ability.empty()) << "the raider's cleave cue and strike attributes are where the test expects";
    appProgram = ProgramWithDataFiles(root / "classed", {{choreSet, chores}, {strike, ability}}, {"trainingroom_kestrines"});
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    const fs::path snapshot = root / "classed.bmp", trace = root / "classed-trace.txt", entities = root / "classed-entities.txt";
    const std::string walk = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 420, "QO_FRAME_SNAPSHOT",
                                 {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + walk,
                                  "QO_FRAME_SNAPSHOT_ENTITY=Player", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("is damaged"), std::string::npos) << errors;
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 420u) << "a trace line for each frame";
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("Player")) << errors;
    const std::map<int, std::string>& player = e.at("Player");
    const auto seconds = [&](int frame) {
        const auto it = player.find(frame);
        if (it == player.end())
            return -1.0f;
        const size_t at = it->second.find(" after ");
        return at == std::string::npos ? -1.0f : std::strtof(it->second.c_str() + at + 7, nullptr);
    };
    // A blow in the run's last four frames has no pause left to look at.
    int blows = 0;
    for (int frame = 2; frame + 4 <= 420; ++frame) {
        const float lost = t[size_t(frame) - 1].health - t[size_t(frame)].health;
        if (!(lost > 0.5f) || t[size_t(frame)].health < 0.0f)
            continue;
        SCOPED_TRACE(frame);
        ++blows;
        EXPECT_NEAR(std::fmod(lost, 10.0f), 0.0f, 0.01f) << "the strike's 10 a blow: lost " << lost;
        const float held = seconds(frame + 1);
        ASSERT_GE(held, 0.0f) << "a report for the frame after the blow";
        EXPECT_NEAR(seconds(frame + 4), held, 1e-3f) << "the game's time held through the pause";
    }
    EXPECT_GE(blows, 1) << "the raiders' blows land";
}

} // namespace
