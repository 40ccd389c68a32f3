// The program itself on demo/, without drawing: the annex's encounter in
// the room as it starts. The waves come in from their spawners as each falls
// and end with the raiders' champion under the boss camera; a run with them
// plays frame for frame the same whether the machine is idle or busy, and a
// player who keeps its guard up and repulses what comes under its shield
// fights through every wave and wins.
#include "app/tests/DemoFrameFixture.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace DemoFrameTests;

// The encounter's waves in the order they come, by the names their
// spawners give them, each with what the world's script says as it comes
// in (the first stands in the annex from the start).
struct Wave {
    std::vector<std::string> names;
    const char* says;
};
const std::vector<Wave>& Waves()
{
    static const std::vector<Wave> waves = {
        {{"raider_west", "raider_east"}, nullptr},
        {{"raider_wave_west", "raider_wave_east"}, "encounter: the second wave comes in"},
        {{"raider_wave3_west", "raider_wave3_east", "bolter_wave3"}, "encounter: the third wave comes in"},
        {{"gripper_wave4"}, "encounter: the fourth wave comes in"},
        {{"champion"}, "encounter: the champion comes in"},
    };
    return waves;
}

std::string EveryoneOfTheEncounter()
{
    std::string names = "Player";
    for (const Wave& wave : Waves())
        for (const std::string& name : wave.names)
            names += "," + name;
    return names;
}

// Threads that keep every processor busy, at the lowest priority, while the
// object lives: a run beside them gets its frames at another pace.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] {
                setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
                volatile unsigned spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyMachine()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// The same fight twice, the second time with every processor kept busy
// beside the program: frame by frame the player trace and the entity trace
// of the player and of every wave (the spawned raiders', the gripper's, the
// bolter's and the champion's first frames among them) are the same. Not an empty comparison: the second
// and third waves fall and the champion comes in before the last frame.
TEST_F(DemoFrame, TheEncountersSpawnedWavesPlayFrameForFrameTheSameOnABusyMachine)
{
    constexpr int kLast = 2700;
    const std::string script = GuardShieldAndRepulse(kLast);
    struct Run {
        const char* name;
        bool busy;
        std::vector<std::string> player, entities;
    };
    Run runs[] = {{"idle", false, {}, {}}, {"busy", true, {}, {}}};
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path dir = root / run.name;
        fs::create_directories(dir);
        const fs::path trace = dir / "player.txt", entities = dir / "entities.txt";
        std::unique_ptr<BusyMachine> busy;
        if (run.busy)
            busy = std::make_unique<BusyMachine>();
        ASSERT_TRUE(RunUntilSnapshotOf(dir / "end.bmp", dir / "end.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                       {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + script,
                                        "QO_FRAME_SNAPSHOT_ENTITY=" + EveryoneOfTheEncounter(),
                                        "QO_ENTITY_TRACE=" + entities.string()}))
            << "the program saved no frame";
        busy.reset();
        run.player = Lines(trace);
        run.entities = Lines(entities);
        if (!run.busy) {
            const EntityTrace e = ReadEntityTrace(entities);
            for (const char* name : {"raider_wave_west", "bolter_wave3", "gripper_wave4", "champion"})
                ASSERT_TRUE(e.count(name) && e.at(name).begin()->first < kLast - 30) << name << " comes in: " << errors;
            EXPECT_EQ(ReportValue(e.at("raider_wave3_east").at(kLast), "health"), 0.0f) << "the third wave falls";
        }
    }
    const std::map<int, std::string> idlePlayer = ByFrame(runs[0].player), busyPlayer = ByFrame(runs[1].player);
    const std::map<int, std::string> idleEntities = ByFrame(runs[0].entities), busyEntities = ByFrame(runs[1].entities);
    for (int frame = 1; frame <= kLast; ++frame) {
        ASSERT_TRUE(idlePlayer.count(frame) && busyPlayer.count(frame)) << "a player line for frame " << frame;
        ASSERT_EQ(busyPlayer.at(frame), idlePlayer.at(frame)) << "the player trace parts at frame " << frame;
        ASSERT_TRUE(idleEntities.count(frame) && busyEntities.count(frame)) << "entity lines for frame " << frame;
        ASSERT_EQ(busyEntities.at(frame), idleEntities.at(frame)) << "the entity trace parts at frame " << frame;
    }
}

// Whether a point is within `degrees` of the camera's line of sight from
// the trace's eye to its target.
bool InSight(const TraceLine& t, float x, float y, float z, float degrees)
{
    const float ax = t.tx - t.ex, ay = t.ty - t.ey, az = t.tz - t.ez;
    const float bx = x - t.ex, by = y - t.ey, bz = z - t.ez;
    const float la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
    return la > 0 && lb > 0 && (ax * bx + ay * by + az * bz) / (la * lb) > std::cos(degrees * 3.14159265f / 180.0f);
}

// The champion's fight under the boss camera (mode 28), from a second after
// the champion comes in to its fall: once it has come up to the player
// (within 3; walking in from the annex's back it is at the picture's edge),
// the eye inside the annex (its box: x -4 to 4, y 0 to 4, z 0 to 12) or
// just over its walls' top, not behind one of them, which would hide both,
// and the player and the
// champion within 25 degrees of its line of sight. closed: the frame the
// champion came up.
void ExpectTheBossCameraFramesTheChampionsFight(const std::vector<TraceLine>& t, const std::map<int, std::string>& champion,
                                                int fell, int last, int* closed)
{
    *closed = 0;
    for (const auto& [f, report] : champion) {
        float x = 0, y = 0, z = 0;
        if (f <= last && ReportPlace(report, &x, &y, &z) && std::hypot(x - t[size_t(f)].x, z - t[size_t(f)].z) < 3.0f) {
            *closed = f;
            break;
        }
    }
    ASSERT_GT(*closed, 0) << "the champion comes up to the player";
    for (int f = champion.begin()->first + 30; f < fell; ++f) {
        const TraceLine& at = t[size_t(f)];
        ASSERT_EQ(at.mode, 28) << "the boss camera at frame " << f;
        if (f < *closed)
            continue;
        // The rooms have no ceiling: an eye a little over the walls' top
        // (3.5) sees down into the annex past the doorway's wall.
        const bool inside = at.ey > 0.0f && at.ey < 4.0f && at.ez > 0.0f;
        const bool overTheWall = at.ey > 3.7f && at.ey < 6.0f && at.ez > -0.5f;
        ASSERT_TRUE(std::fabs(at.ex) < 4.0f && at.ez < 12.0f && (inside || overTheWall))
            << "the boss camera's eye in the annex or over its walls at frame " << f << ": " << at.ex << " " << at.ey << " "
            << at.ez;
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(champion.count(f) && ReportPlace(champion.at(f), &x, &y, &z)) << f;
        ASSERT_TRUE(InSight(at, at.x, at.y + 1.0f, at.z, 25.0f)) << "the player in the boss camera's sight at frame " << f;
        ASSERT_TRUE(InSight(at, x, y + 1.0f, z, 25.0f)) << "the champion in its sight at frame " << f << ": "
                                                        << champion.at(f);
    }
}

// The whole encounter fought with the controls: the player who keeps its
// guard up and repulses under its shield fights through the waves one after
// another, each coming in after the one before has fallen, and kills the
// champion; the world's script says the annex is won. The player is never
// struck down, and the fight from its first step into the annex to the
// champion's fall lasts one to three minutes. Through the champion's fight
// the boss camera (mode 28) frames it from inside the annex: the player and
// the champion both in its sight at every frame, and the picture taken in
// the middle of it shows the champion's red; once it has fallen the view
// goes back to the player's camera.
TEST_F(DemoFrame, ThePlayerFightsThroughEveryWaveAndWinsTheChampionsFightFramedByTheBossCamera)
{
    // Long enough for the asked three minutes from the player's first step
    // into the annex (frame 156 of the script) and two seconds after, so
    // that the row asks for the outcome, not for today's length of the
    // fight; a picture every 400 frames, of which the one nearest the middle
    // of the champion's fight is read.
    constexpr int kLast = 156 + 3 * 60 * 30 + 60, kFirstPicture = 1200, kPictureEvery = 400;
    const fs::path trace = root / "win-trace.txt", entities = root / "win-entities.txt";
    const auto picturePath = [&](int frame) { return root / ("win-" + std::to_string(frame) + ".bmp"); };
    std::string pictures;
    for (int f = kFirstPicture; f < kLast; f += kPictureEvery)
        pictures += std::to_string(f) + ",";
    pictures += std::to_string(kLast);
    ASSERT_TRUE(RunUntilSnapshotOf(root / "win.bmp", picturePath(kLast), pictures, "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + GuardShieldAndRepulse(kLast),
                                    "QO_FRAME_SNAPSHOT_ENTITY=" + EveryoneOfTheEncounter(),
                                    "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);

    // Each wave comes in after the one before has fallen, and falls.
    size_t said = 0;
    int fallen = 0;
    for (const Wave& wave : Waves()) {
        SCOPED_TRACE(wave.names.front());
        if (wave.says) {
            const size_t at = errors.find(wave.says);
            ASSERT_NE(at, std::string::npos) << errors;
            EXPECT_GT(at, said) << "in its turn";
            said = at;
        }
        int waveFallen = 0;
        for (const std::string& name : wave.names) {
            ASSERT_TRUE(e.count(name)) << name << ": " << errors;
            const std::map<int, std::string>& r = e.at(name);
            const int in = FirstFrameWhere(r, 1, [](const std::string& l) { return l.find(" at ") != std::string::npos; });
            EXPECT_GT(in, fallen) << name << " comes in once the wave before has fallen";
            const int dead = FirstFrameWhere(r, 1, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; });
            ASSERT_GT(dead, 0) << name << " falls";
            waveFallen = std::max(waveFallen, dead);
        }
        fallen = waveFallen;
    }
    const size_t won = errors.find("encounter: the champion has fallen, the annex is won");
    ASSERT_NE(won, std::string::npos) << errors;
    EXPECT_GT(won, said);

    // Never struck down, and never spending energy it does not have; one to
    // three minutes from the annex to the win.
    int entered = 0;
    for (int f = 1; f <= kLast; ++f) {
        ASSERT_GT(t[size_t(f)].health, 0.0f) << "the player stands at frame " << f;
        ASSERT_GE(t[size_t(f)].energy, 0.0f) << "the player's energy at frame " << f;
        if (!entered && t[size_t(f)].z > 0.5f)
            entered = f;
    }
    const int championFell = fallen;
    const float minutes = float(championFell - entered) / 30.0f / 60.0f;
    std::printf("the encounter fought through in %.1f s, the player at %.0f health\n", minutes * 60.0f,
                double(t[size_t(championFell)].health));
    EXPECT_GE(minutes, 1.0f) << "the fight asks for more than a minute";
    EXPECT_LE(minutes, 3.0f) << "and is won within three";

    // Under the boss camera from the champion's coming in to its fall, the
    // picture taken while the two fight.
    int closed = 0;
    ExpectTheBossCameraFramesTheChampionsFight(t, e.at("champion"), championFell, kLast, &closed);
    if (HasFatalFailure())
        return;
    const int middle = (closed + championFell) / 2;
    const int nearest = std::clamp((middle - kFirstPicture + kPictureEvery / 2) / kPictureEvery, 0,
                                   (kLast - 1 - kFirstPicture) / kPictureEvery);
    const int pictureFrame = kFirstPicture + nearest * kPictureEvery;
    ASSERT_LT(closed, pictureFrame) << "a picture taken in the champion's fight";
    ASSERT_GT(championFell, pictureFrame);
    EXPECT_NE(t[size_t(std::min(kLast, championFell + 60))].mode, 28) << "the view given back after the champion's fall";

    Picture picture;
    ASSERT_TRUE(LoadPicture(picturePath(pictureFrame).string(), &picture)) << pictureFrame;
    // Below the HUD's bars (the health bar is red too); the bricks are redder
    // than grey but far from this pure a red. Measured: 375 pixels.
    const int red = CountPixels(picture, 0, 60, picture.width - 1, picture.height - 1,
                                [](const Rgb& c) { return c.r > 90 && c.r > 3 * c.g && c.r > 3 * c.b; });
    EXPECT_GT(red, 150) << "the champion's red in the picture of its fight";
}

// The same fight with the boss camera asked for at the offset that put its
// eye in the hall, behind the wall of the doorway, whenever the fight came
// near the doorway (2 along x, 3 up, 7 toward the hall: the champion's fight
// is some 4 to 6 in from the doorway). The camera brings its eye in front of
// that wall, along its line to the fight, so through the whole of the
// champion's fight it stays in the annex with both fighters in its sight.
TEST_F(DemoFrame, TheBossCameraKeepsItsEyeInFrontOfTheDoorwaysWallAnOffsetReachesPast)
{
    // As long as the win's run: the champion falls within it.
    constexpr int kLast = 156 + 3 * 60 * 30 + 60;
    const fs::path script = fs::path("Plenk") / "Levels" / "trainingroom_kestrines" / "trainingroom_kestrines.lua";
    const std::string text =
        DemoFileReplacing(script, "camera.SetUpBossAxisCamera(1.5, 2.2, -4, 0.5)", "camera.SetUpBossAxisCamera(2, 3, -7, 0.5)");
    ASSERT_FALSE(text.empty()) << "the champion's boss camera where the test expects it";
    appProgram = ProgramWithDataFiles(root / "farboss", {{script, text}}, {"trainingroom_kestrines"});
    ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    const fs::path trace = root / "farboss-trace.txt", entities = root / "farboss-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "farboss.bmp", root / "farboss.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + GuardShieldAndRepulse(kLast),
                                    "QO_FRAME_SNAPSHOT_ENTITY=champion", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("champion")) << errors;
    const std::map<int, std::string>& champion = e.at("champion");
    const int fell = FirstFrameWhere(champion, 1, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; });
    ASSERT_GT(fell, 0) << "the champion falls";
    // The offset reaches past the wall: the eye it asks for stands in the hall.
    int reaching = 0;
    for (int f = champion.begin()->first + 30; f < fell; ++f)
        reaching += t[size_t(f)].ez > 0.0f && t[size_t(f)].ez < 0.6f ? 1 : 0;
    std::printf("the eye within 0.6 of the doorway's wall in %d frames of the champion's fight\n", reaching);
    EXPECT_GT(reaching, 0) << "the wall stops the eye the offset asks for";
    int closed = 0;
    ExpectTheBossCameraFramesTheChampionsFight(t, champion, fell, kLast, &closed);
}

} // namespace
