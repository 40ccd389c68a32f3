// The program itself on demo/, without a display: death and saves. The
// player struck down fades out and comes back at its start, the level's
// script played again; the room's checkpoint saves and the save file reads
// back, a save file the start cannot read whole is kept aside before that
// save, and a pause across the checkpoint keeps it; the activity log
// writes the room's play.
#include "app/tests/DemoFrameFixture.h"

#include <set>

namespace {

using namespace DemoFrameTests;

// The demo's death run (QO_DEMO_ONLY=death): walking through the doorway
// the player is struck down as it enters the annex. The screen stays clear
// for the camera file's wait before the fade (2.5 s, 75 frames), fades to
// black over its fade-out time (1.5 s), and then the player comes back at
// its start: the start is the level's default checkpoint, whose action 0
// reloads the level, or with the in-place switch restores the player there.
TEST_F(DemoFrame, StruckDownInTheAnnexThePlayerFadesToBlackAndComesBackAtItsStart)
{
    struct Run {
        const char* name;
        std::vector<std::string> more;
    } runs[] = {{"reloading the level", {}}, {"restored in place", {"QO_RESTART_IN_PLACE=1"}}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path snapshot = root / "death.bmp", trace = root / "death-trace.txt";
        std::vector<std::string> options = {"QO_DEMO_ONLY=death", "QO_PLAYER_TRACE=" + trace.string(),
                                            "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "60 key W down; 105 key W up; 110 key A down; 230 key A up"};
        options.insert(options.end(), run.more.begin(), run.more.end());
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "death-340.bmp", "240,305,340", "QO_FRAME_SNAPSHOT", options))
            << "the program saved no frame";
        const std::map<int, TraceLine> places = ReadPlayerPlaces(trace);
        int struck = 0;
        for (const auto& [frame, at] : places)
            if (!struck && at.z > 0.5f)
                struck = frame;
        // The walk is the same every run: it enters the annex at about frame 187.
        ASSERT_GE(struck, 175) << "the player walked into the annex too soon";
        ASSERT_LE(struck, 200) << "the player did not walk into the annex in time";
        // The body falls (its root goes with it, about a metre) and then
        // lies still, though A is held for another 40 frames.
        const TraceLine died = places.at(struck);
        for (int frame = struck + 5; frame < struck + 110; ++frame) {
            ASSERT_TRUE(places.count(frame)) << frame;
            EXPECT_LT(std::hypot(places.at(frame).x - died.x, places.at(frame).z - died.z), 1.5f)
                << "the dead player stays where it fell, frame " << frame;
        }
        // The body crumples at its knees and slides down the doorway's edge:
        // it comes to rest about 70 frames after the blow (measured: 0.12 of
        // its last place still to go at 60 frames, 0.02 at 70).
        const TraceLine& fallen = places.at(struck + 75);
        EXPECT_LT(std::hypot(places.at(struck + 110).x - fallen.x, places.at(struck + 110).z - fallen.z), 0.1f)
            << "the dead player lies still once fallen";
        int back = 0;
        for (const auto& [frame, at] : places)
            if (!back && frame > struck && std::hypot(at.x - kStartX, at.z - kStartZ) < 1.0f)
                back = frame;
        EXPECT_GE(back, struck + 118) << "back only once the fade is over";
        EXPECT_LE(back, struck + 135) << "back soon after the fade";
        const auto darkShare = [&](int frame) {
            Picture picture;
            EXPECT_TRUE(LoadPicture((root / ("death-" + std::to_string(frame) + ".bmp")).string(), &picture));
            long dark = 0;
            for (const Rgb& c : picture.pixels)
                dark += c.r < 40 && c.g < 40 && c.b < 40 ? 1 : 0;
            return picture.pixels.empty() ? 0.0 : double(dark) / double(picture.pixels.size());
        };
        // The room has its own shadows: about a quarter of a clear picture is this dark.
        EXPECT_LT(darkShare(240), 0.5) << "the room is in view while the wait runs";
        EXPECT_GT(darkShare(305), 0.98) << "the screen is black at the end of the fade";
        EXPECT_LT(darkShare(340), 0.5) << "the room is seen again after the respawn";
    }
}

// Struck down in the annex (the death run), the player falls as its
// "Death" reaction has it: its body goes to a death behaviour of the
// behaviour kit and lies on the floor. The level's
// reload then plays its script from the start again: the sea-green box left
// of the doorway, which the script hid at 1 s, stands again just after the
// reload (seen as the reloaded room fades in, the mouse turning the view to
// the hall's left wall again once the room is back, at about frame 308) and
// is hidden once more at 1 s of the reloaded level.
TEST_F(DemoFrame, StruckDownThePlayerFallsAndTheReloadPlaysTheLevelsScriptAgain)
{
    std::string frames = "100,240";
    for (int frame = 300; frame <= 420; frame += 3)
        frames += "," + std::to_string(frame);
    const fs::path snapshot = root / "fall.bmp", trace = root / "fall-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "fall-420.bmp", frames, "QO_FRAME_SNAPSHOT",
                                   {"QO_DEMO_ONLY=death", "QO_PLAYER_TRACE=" + trace.string(), "QO_FRAME_SNAPSHOT_ENTITY=Player",
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "60 key W down; 105 key W up; 110 key A down; 230 key A up; "
                                    "316 mouse -200 0; 317 mouse -50 0; 318 mouse -20 0; 321 mouse -5 0"}))
        << "the program saved no frame";
    const auto picture = [&](int frame) {
        Picture p;
        EXPECT_TRUE(LoadPicture((root / ("fall-" + std::to_string(frame) + ".bmp")).string(), &p)) << frame;
        return p;
    };
    // The player's reports with the first two pictures: walking, its own
    // animation poses it; struck down, the behaviour kit drives its body,
    // which lies on the floor (its top part a hand's breadth up).
    std::vector<std::string> reports;
    for (size_t at = errors.find("snapshot: entity Player at "); at != std::string::npos;
         at = errors.find("snapshot: entity Player at ", at + 1))
        reports.push_back(errors.substr(at, errors.find('\n', at) - at));
    ASSERT_GE(reports.size(), 2u) << errors;
    const auto value = [](const std::string& report, const std::string& what) {
        const size_t at = report.find(", " + what + " ");
        return at == std::string::npos ? NAN : std::strtof(report.c_str() + at + what.size() + 3, nullptr);
    };
    EXPECT_TRUE(std::isnan(value(reports[0], "driven"))) << "walking, no body of the kit: " << reports[0];
    EXPECT_EQ(value(reports[1], "health"), 0.0f) << "struck down: " << reports[1];
    EXPECT_EQ(value(reports[1], "driven"), 1.0f) << "its body the behaviour kit's: " << reports[1];
    EXPECT_LT(value(reports[1], "top part"), 0.5f) << "lying on the floor: " << reports[1];

    // The reload: the first frame after the death back at the start.
    const std::map<int, TraceLine> places = ReadPlayerPlaces(trace);
    int back = 0;
    for (const auto& [frame, at] : places)
        if (!back && frame > 240 && std::hypot(at.x - kStartX, at.z - kStartZ) < 1.0f)
            back = frame;
    ASSERT_GT(back, 0) << "the player never came back";
    ASSERT_LE(back + 48, 420) << "the pictures end too soon after the reload at " << back;
    // The box's sea green where it stands, left of the doorway in the start's view.
    const auto box = [&](int frame) {
        return CountPixels(picture(frame), 70, 280, 160, 370,
                           [](const Rgb& c) { return c.g > 80 && c.b > 70 && c.r < 70 && std::abs(c.g - c.b) < 40; });
    };
    // Saved every third frame from 300: the first at least 20 frames after
    // the reload (the fade-in mostly done, the script's second not yet run)
    // and the first at least 45 after it.
    const auto saved = [](int atLeast) { return 300 + (atLeast - 300 + 2) / 3 * 3; };
    const int soon = saved(back + 20), later = saved(back + 45);
    EXPECT_GT(box(soon), 300) << "the box stands again after the reload, frame " << soon << " (reload at " << back << ")";
    EXPECT_EQ(box(later), 0) << "and the script hides it again, frame " << later;
}

// Started in the training room, the run plays as profile 0 signed in with
// a slot chosen: the room's first checkpoint, reached a second in, commits
// the progress and raises the auto-save on the HUD, whose storage
// dialogue saves, and the save file is on disk whole, read back here: slot
// 0 in use and committed last, its summary's played time the record's own,
// the record at level 1 with the checkpoint that saved as its last.
TEST_F(DemoFrame, TheRoomsFirstCheckpointSavesAndTheSaveFileReadsBack)
{
    const fs::path snapshot = root / "auto-save.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 120)) << "the program saved no frame";
    EXPECT_NE(errors.find("hud: auto-save"), std::string::npos) << errors;
    fs::path saved;
    for (const auto& entry : fs::recursive_directory_iterator(root / "user"))
        if (entry.path().filename() == "QVOVT.BIN")
            saved = entry.path();
    ASSERT_FALSE(saved.empty()) << "no save file under " << (root / "user") << "\n" << errors;
    std::ifstream in(saved, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kHeaderSize = 208, kSlotSize = 33440;
    ASSERT_EQ(bytes.size(), kHeaderSize + 8 * kSlotSize) << "the file is whole";
    EXPECT_TRUE(fs::exists(saved.string() + ".tmp") == false) << "the temporary file is renamed over the save";
    const auto word = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    const auto real = [&](size_t at) {
        float v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    EXPECT_EQ(word(24), 0) << "the slot of the last commit";
    EXPECT_EQ(word(28), 1) << "slots in use";
    EXPECT_EQ(bytes[32 + 4], 1) << "slot 0's summary is in use";
    const size_t record = kHeaderSize;
    EXPECT_GT(real(record), 0.0f) << "the record's played time";
    EXPECT_EQ(real(32), real(record)) << "the summary's played time is the record's";
    EXPECT_EQ(bytes[record + 0x71AE], 1) << "level";
    // The checkpoint that saved is the record's last, by its name's CRC.
    uint32_t crc = 0;
    for (const char c : std::string("hall_checkpoint")) {
        crc ^= uint8_t(c == '\\' ? 0x0F : (uint8_t(c) & 0xDF));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
    }
    EXPECT_EQ(uint32_t(word(record + 0x02C0)), crc) << "the checkpoint's name";
}

// Where the runs keep the save file: the documents folder under the run's
// user folder.
fs::path SaveFolder(const fs::path& root) { return root / "user" / "Documents" / "Tessary" / "QuorvaneOvertide"; }

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The image a fresh profile saves: the header's defaults, eight empty slots.
std::string FreshImage()
{
    constexpr size_t kHeaderSize = 208, kSlotSize = 33440;
    std::string image(kHeaderSize + 8 * kSlotSize, '\0');
    const auto put = [&](size_t at, float v) { std::memcpy(&image[at], &v, 4); };
    for (size_t volume : {8, 12, 16})
        put(volume, -12.5f);
    for (size_t slot = 0; slot < 8; ++slot) {
        put(32 + 8 * slot, -1.0f);
        image[kHeaderSize + kSlotSize * slot + 29101] = 3;
        image[kHeaderSize + kSlotSize * slot + 33432] = 1;
    }
    for (size_t option = 96; option <= 102; ++option)
        image[option] = 1;
    image[104] = 10;
    image[105] = 1;
    return image;
}

// A save file already in the documents folder that the start-up read cannot
// take whole, cut short, longer than a save or damaged, is copied aside as
// it is before the room's checkpoint saves over it, and the run says so:
// the new save is whole and the old bytes are all in the copy.
TEST_F(DemoFrame, ASaveFileTheStartCannotReadWholeIsKeptAsideBeforeTheCheckpointSavesOverIt)
{
    const std::string fresh = FreshImage();
    std::string damaged = fresh;
    damaged[28] = 9;   // nine slots in use of eight
    const struct {
        const char* name;
        std::string file;
        const char* why;
    } rows[] = {
        {"cut short at 100,000 bytes", fresh.substr(0, 100000), "is shorter than a save"},
        {"longer than a save", fresh + std::string(5000, 'x'), "is longer than a save"},
        {"with a damaged header", damaged, "is damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root / "user");
        fs::create_directories(SaveFolder(root));
        std::ofstream(SaveFolder(root) / "QVOVT.BIN", std::ios::binary) << row.file;
        const fs::path snapshot = root / "kept-aside.bmp";
        fs::remove(snapshot);
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 120, "QO_FRAME_SNAPSHOT", {"QO_NO_DRAW=1"})) << "the program saved no frame";
        EXPECT_NE(errors.find(std::string("save: QVOVT.BIN ") + row.why + "; it is kept as QVOVT.BIN.damaged"),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("hud: auto-save"), std::string::npos) << "the checkpoint saves";
        EXPECT_TRUE(Bytes(SaveFolder(root) / "QVOVT.BIN.damaged") == row.file) << "the old file is in the copy, whole";
        const std::string saved = Bytes(SaveFolder(root) / "QVOVT.BIN");
        ASSERT_EQ(saved.size(), fresh.size()) << "the save is whole";
        EXPECT_EQ(saved[32 + 4], 1) << "and holds the checkpoint's slot 0";
    }
}

// A pause held across the room's checkpoint (two seconds in) keeps its
// auto-save: reached as the pause comes up, the checkpoint saves on the
// first frame the game runs again, after the resume. A pause over before
// the checkpoint saves as a run without one does.
TEST_F(DemoFrame, APauseHeldAcrossTheCheckpointSavesOnceTheGameRunsAgain)
{
    const struct {
        int pause, resume;
    } rows[] = {{60, 100}, {58, 120}, {30, 40}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "paused from " << row.pause << " to " << row.resume);
        fs::remove_all(root / "user");
        fs::create_directories(root / "user");
        const fs::path snapshot = root / "paused-save.bmp";
        fs::remove(snapshot);
        const std::string script = std::to_string(row.pause) + " key escape down; " + std::to_string(row.pause + 1) +
                                   " key escape up; " + std::to_string(row.resume) + " key escape down; " +
                                   std::to_string(row.resume + 1) + " key escape up";
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 200, "QO_FRAME_SNAPSHOT", {"QO_NO_DRAW=1", "QO_INPUT_SCRIPT=" + script}))
            << "the program saved no frame";
        const size_t resumed = errors.find("pause: resume");
        const size_t saved = errors.find("hud: auto-save");
        ASSERT_NE(resumed, std::string::npos) << errors;
        ASSERT_NE(saved, std::string::npos) << "no auto-save\n" << errors;
        if (row.pause >= 58) {
            EXPECT_GT(saved, resumed) << "saved once the game runs again";
        }
        EXPECT_EQ(Bytes(SaveFolder(root) / "QVOVT.BIN").size(), FreshImage().size()) << "the save file is whole";
    }
}

// With the activity-log switch the run writes the room's play to a
// "Log...trainingroom_kestrines.txt" file in the base directory (the demo's
// data root): the header, the room's navigation nodes with their links, and
// a sample a second with the player's position (written out after 30 s of
// play, as the log writes its entries).
TEST_F(DemoFrame, TheActivityLogSwitchWritesTheRoomsPlayToALogFile)
{
    const fs::path demo = QO_DEMO_DIR;
    auto logs = [&] {
        std::set<fs::path> found;
        for (const auto& entry : fs::directory_iterator(demo)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Log", 0) == 0 && name.size() > 26 &&
                name.compare(name.size() - 26, 26, "trainingroom_kestrines.txt") == 0)
                found.insert(entry.path());
        }
        return found;
    };
    const std::set<fs::path> before = logs();
    const fs::path snapshot = root / "activity-log.bmp";
    // The log reaches the disk only after 30 s of game time, the longest
    // single run of these tests: it may take most of the test's own limit.
    patience = std::max(patience, std::chrono::seconds{900});
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", {"TIME=31", "QO_ACTIVITY_LOG=1"}))
        << "the program saved no frame";
    std::vector<fs::path> made;
    for (const fs::path& path : logs())
        if (!before.count(path))
            made.push_back(path);
    ASSERT_EQ(made.size(), 1u) << "one log file for the room";
    std::ifstream file(made[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    fs::remove(made[0]);

    EXPECT_EQ(text.rfind("// -- Log file of level trainingroom_kestrines\r\n"
                         "// the the millisecond values are ( Max, Average, Min, Hitch-Filtered)\r\n"
                         "\r\n// -- Nav Nodes\r\n"
                         "nav=[0] [3.60,1.00,-9.40][0.90]\r\nedge=[0][4]\r\nedge=[0][1]\r\n"
                         "nav=[1] [5.60,1.75,-9.40][0.60]\r\nedge=[1][0]\r\n",
                         0),
              0u)
        << text.substr(0, 400);
    int samples = 0;
    float lastTime = 0.0f;
    for (size_t at = text.find("t="); at != std::string::npos; at = text.find("\nt=", at + 1)) {
        float t = 0, x = 0, y = 0, z = 0;
        const char* line = text.c_str() + at + (text[at] == '\n' ? 1 : 0);
        if (std::sscanf(line, "t=%f playerPos=[%f,%f,%f]", &t, &x, &y, &z) != 4)
            continue;
        ++samples;
        EXPECT_GT(t, lastTime + 0.9f) << "a sample a second";
        lastTime = t;
        EXPECT_LT(std::hypot(x, z), 12.0f) << "the player in the room: " << x << " " << z;
    }
    EXPECT_GE(samples, 25) << text;
    EXPECT_NE(text.find("  frame=["), std::string::npos);
}

} // namespace
