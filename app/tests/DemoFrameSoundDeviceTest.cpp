// The program itself on demo/, without drawing: the fight plays the same
// whatever the sound device. The suite's runs sound through OpenAL Soft's
// null output; a player's machine may have a real device, or none that
// opens. The game's decisions follow its own clock and data, never what the
// device has played or whether there is one.
#include "app/tests/DemoFrameFixture.h"

#include <sstream>

namespace {

using namespace DemoFrameTests;

// The fight to the first raiders (walk in, three strikes that kill both, a
// step aside) and on to frame 640 while they lie, under three sound set-ups:
// the null output, the wave-file output (a device that plays in real time,
// while the frames run unpaced) and a driver list that opens no device at
// all. Frame by frame the player trace and the entity trace of the player,
// the raiders and the room's other figures are the same, and so are the
// saved frame's entity reports. A difference names its first frame.
TEST_F(DemoFrame, TheFightPlaysFrameForFrameTheSameWithNullWaveOrNoSoundDevice)
{
    const std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "
                                                        "300 button down; 301 button up; 306 button down; 307 button up; "
                                                        "312 button down; 313 button up; 340 key A down; 385 key A up";
    constexpr int kLast = 640;
    struct Run {
        const char* name;
        std::vector<std::string> sound;   // the run's OpenAL Soft settings
        std::vector<std::string> player, entities, reports;
    };
    const fs::path capture = root / "wave" / "heard.wav", conf = root / "wave.conf";
    Run runs[] = {
        // Named, not left to the suite's environment: the row asks the same
        // of a run from a shell.
        {"null", {"ALSOFT_DRIVERS=null"}, {}, {}, {}},
        // Unpaced, as the others: the device takes its samples in real time.
        {"wave", {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string(), "QO_NO_DRAW=1"}, {}, {}, {}},
        {"none", {"ALSOFT_DRIVERS=no-such-output"}, {}, {}, {}},
    };
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path dir = root / run.name;
        fs::create_directories(dir);
        if (run.name == std::string("wave"))
            std::ofstream(conf) << "[wave]\nfile = " << capture.string() << "\n";
        const fs::path snapshot = dir / "fight.bmp", trace = dir / "player.txt", entityTrace = dir / "entities.txt";
        std::vector<std::string> settings = {"QO_PLAYER_TRACE=" + trace.string(), "QO_ENTITY_TRACE=" + entityTrace.string(),
                                             "QO_INPUT_SCRIPT=" + script,
                                             "QO_FRAME_SNAPSHOT_ENTITY=Player,raider_west,raider_east,target,walker,figure,crate"};
        settings.insert(settings.end(), run.sound.begin(), run.sound.end());
        ASSERT_TRUE(RunUntilSnapshot(snapshot, kLast, "QO_FRAME_SNAPSHOT", settings)) << "the program saved no frame";
        const bool deviceless = errors.find("sound: no sound device could be opened") != std::string::npos;
        ASSERT_EQ(deviceless, run.name == std::string("none")) << "the sound set-up the run asked for: " << errors;
        run.player = Lines(trace);
        run.entities = Lines(entityTrace);
        std::istringstream errorLines(errors);
        for (std::string line; std::getline(errorLines, line);)
            if (line.rfind("snapshot: entity ", 0) == 0)
                run.reports.push_back(line);
    }
    // The wave output played the fight: its capture is not silent.
    AudioCapture::Capture heard;
    ASSERT_TRUE(AudioCapture::ReadCapture(capture.string(), &heard)) << "the wave output wrote " << capture;
    float loudest = 0.0f;
    for (const float sample : heard.first)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_GT(loudest, 0.01f) << "the fight heard through the wave output";

    // Not an empty comparison: both raiders die.
    const EntityTrace e = ReadEntityTrace(root / "null" / "entities.txt");
    ASSERT_TRUE(e.count("raider_west") && e.count("raider_east"));
    for (const char* raider : {"raider_west", "raider_east"})
        EXPECT_GT(FirstFrameWhere(e.at(raider), 1, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; }), 300)
            << raider << " is killed";

    const Run& null = runs[0];
    const std::map<int, std::string> nullPlayer = ByFrame(null.player), nullEntities = ByFrame(null.entities);
    for (size_t i = 1; i < std::size(runs); ++i) {
        const Run& run = runs[i];
        SCOPED_TRACE(run.name);
        const std::map<int, std::string> player = ByFrame(run.player), entities = ByFrame(run.entities);
        for (int frame = 1; frame <= kLast; ++frame) {
            ASSERT_TRUE(nullPlayer.count(frame) && player.count(frame)) << "a player line for frame " << frame;
            ASSERT_EQ(player.at(frame), nullPlayer.at(frame)) << "the player trace parts at frame " << frame;
            ASSERT_TRUE(nullEntities.count(frame) && entities.count(frame)) << "entity lines for frame " << frame;
            ASSERT_EQ(entities.at(frame), nullEntities.at(frame)) << "the entity trace parts at frame " << frame;
        }
        EXPECT_EQ(run.reports.size(), 7u) << "the saved frame reports the seven entities";
        EXPECT_EQ(run.reports, null.reports) << "the saved frame's reports";
    }
}

} // namespace
