// The program itself on demo/, without drawing: walkers and the bodies of
// the fallen on their way to the player, read from the player and entity
// traces.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// The distance across the floor from a point to the segment a-b.
float DistanceToSegment(float px, float pz, float ax, float az, float bx, float bz)
{
    const float dx = bx - ax, dz = bz - az, length = dx * dx + dz * dz;
    const float t = length > 0.0f ? std::clamp(((px - ax) * dx + (pz - az) * dz) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), pz - (az + t * dz));
}

// The frame the walker first comes in (its first report with a place), 0
// when it never does.
int ComesIn(const std::map<int, std::string>& walker)
{
    return FirstFrameWhere(walker, 1, [](const std::string& r) { return r.find(" at ") != std::string::npos; });
}

// The walker, in from frame `in`, cleaves at the player (under 2.3 from it)
// within eight seconds.
void ExpectCleavesAtThePlayer(const std::vector<TraceLine>& t, const std::map<int, std::string>& walker, int in)
{
    const int cleaves =
        FirstFrameWhere(walker, in, [](const std::string& r) { return ReportState(r) == NameCrc("Cleave"); });
    ASSERT_GT(cleaves, 0) << "the walker cleaves: " << walker.rbegin()->second;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(ReportPlace(walker.at(cleaves), &x, &y, &z));
    EXPECT_LT(std::hypot(x - t[size_t(cleaves)].x, z - t[size_t(cleaves)].z), 2.3f) << "at the player";
    EXPECT_LT(cleaves, in + 8 * 30) << "within eight seconds of coming in";
}

// The room run to frame 720: the player walks into the annex and kills its
// two raiders with three strikes, takes the step given and keeps its guard
// up from frame 440; the player's trace and the named entities' reports.
class DemoFrameWalkers : public DemoFrame {
protected:
    static constexpr int kLast = 720;
    void RunAfterTheFirstWave(const std::string& name, const std::string& step, const std::string& entityNames)
    {
        const fs::path picture = root / (name + ".bmp"), trace = root / (name + "-trace.txt"),
                       entities = root / (name + "-entities.txt");
        const std::string script = QO_TURN_TO_THE_LEFT_WALL
            "40 mouse -630 0; 50 key W down; 255 key W up; 300 button down; 301 button up; 306 button down; "
            "307 button up; 312 button down; 313 button up; " + step + "; 440 key R down";
        ASSERT_TRUE(RunUntilSnapshotOf(picture, picture, std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                       {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=" + script,
                                        "QO_FRAME_SNAPSHOT_ENTITY=" + entityNames,
                                        "QO_ENTITY_TRACE=" + entities.string()}))
            << "the program saved no frame";
        t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(kLast));
        e = ReadEntityTrace(entities);
    }
    std::vector<TraceLine> t;
    EntityTrace e;
};

// The player kills the annex's two raiders with three strikes and steps
// back, so that the east one's body lies on the line from the back of the
// annex, where the second wave comes in, to the player; it keeps its guard
// up. The second wave's west raider walks that line, through where the
// raider fell, up to the player and cleaves at it within eight seconds of
// coming in. (Were the fallen's walking capsule still standing there, or
// the dead taken for movers by the walkers' avoidance, it would stop short
// of the body and give up.)
TEST_F(DemoFrameWalkers, AWalkerWhoseWayCrossesWhereARaiderFellComesUpToThePlayer)
{
    RunAfterTheFirstWave("bodies", "340 key S down; 385 key S up", "raider_east,raider_wave_west");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(e.count("raider_east") && e.count("raider_wave_west")) << errors;
    const std::map<int, std::string>& fallen = e.at("raider_east");
    const std::map<int, std::string>& walker = e.at("raider_wave_west");

    const int dead = FirstFrameWhere(fallen, 1, [](const std::string& r) { return ReportValue(r, "health") == 0.0f; });
    ASSERT_GT(dead, 0) << "the east raider falls";
    const int in = ComesIn(walker);
    ASSERT_GT(in, dead) << "the second wave comes in once the first has fallen";
    float bx = 0, by = 0, bz = 0, wx = 0, wy = 0, wz = 0;
    ASSERT_TRUE(ReportPlace(fallen.at(in), &bx, &by, &bz) && ReportPlace(walker.at(in), &wx, &wy, &wz));
    const TraceLine& player = t[size_t(in)];
    EXPECT_LT(DistanceToSegment(bx, bz, wx, wz, player.x, player.z), 0.6f)
        << "the body on the walker's line: body " << bx << " " << bz << ", walker " << wx << " " << wz;

    ExpectCleavesAtThePlayer(t, walker, in);
}

// The player kills the annex's two raiders and steps to the annex's left
// wall, keeping its guard up: both raiders of the second wave come up to it
// there and cleave. (Were the floor by the side walls off the walkers' ways,
// their way to the player would not be found and they would stand at their
// spawners.)
TEST_F(DemoFrameWalkers, TheSecondWaveComesUpToAPlayerStandingByTheAnnexsSideWall)
{
    RunAfterTheFirstWave("wall", "340 key D down; 385 key D up", "raider_wave_west,raider_wave_east");
    if (HasFatalFailure())
        return;
    EXPECT_LT(t[400].x, -3.5f) << "by the left wall (x -4)";
    for (const char* name : {"raider_wave_west", "raider_wave_east"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(e.count(name)) << errors;
        const int in = ComesIn(e.at(name));
        ASSERT_GT(in, 0);
        ExpectCleavesAtThePlayer(t, e.at(name), in);
    }
}

// Every kind of kill leaves the body on the floor, where it stays until its
// corpse's stay and fade (a minute for the raiders and the red figure) end
// it: the charged push (E held at the raiders, its 25 more than a raider's
// 18), the storm (R and the right button after a strike has taken a
// raider's health to 8, the storm's 12 the rest), the thrown glaive (after
// the strike, its 15) and the red figure's finishing move (the run that
// names "finisher"). Each row reads the killed one's reports from the frame
// of the kill for two seconds: in the world throughout and lying on the
// floor by their end; and the picture two seconds after the kill shows the
// body where its report puts it (its colour round the projected place).
// Before, the push, the storm, the glaive and the finishing move took the
// body out of the world the frame after the blow.
TEST_F(DemoFrame, ABodyStaysOnTheFloorAfterEveryKindOfKill)
{
    const auto charcoal = [](const Rgb& c) {
        return c.r < 90 && c.g < 90 && c.b < 95 && std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 25;
    };
    const auto red = [](const Rgb& c) { return c.r > 120 && c.g < 70 && c.b < 70; };
    const std::string walk = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; ";
    struct Run {
        const char* name;
        const char* only;     // the run's QO_DEMO_ONLY, or "" for the room itself
        std::string script;
        const char* entity;   // the one killed
        int from;             // the frame from which its reports are read
        std::function<bool(const Rgb&)> colour;
    };
    const Run runs[] = {
        {"the charged push", "", walk + "262 key e down; 300 key e up", "raider_west", 250, charcoal},
        {"the storm", "", walk + "300 button down; 301 button up; 320 key r down; 325 button right down; 327 button right up; 350 key r up",
         "raider_west", 250, charcoal},
        {"the glaive", "", walk + "300 button down; 301 button up; 320 key r down; 325 button down; 326 button up; 345 key r up",
         "raider_west", 250, charcoal},
        {"the finishing move", "QO_DEMO_ONLY=finisher",
         "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; 90 button down; 91 button up", "target", 80, red},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path trace = root / "kill-trace.txt", entities = root / "kill-entities.txt";
        for (const fs::path& old : {trace, entities, root / "kill.bmp"})
            fs::remove(old);
        std::vector<std::string> settings = {"QO_NO_DRAW=1", std::string("QO_FRAME_SNAPSHOT_ENTITY=") + run.entity,
                                             "QO_PLAYER_TRACE=" + trace.string(), "QO_ENTITY_TRACE=" + entities.string(),
                                             "QO_INPUT_SCRIPT=" + run.script};
        if (*run.only)
            settings.push_back(run.only);
        ASSERT_TRUE(RunUntilSnapshotOf(root / "kill.bmp", root / "kill.bmp", "520", "QO_FRAME_SNAPSHOT", settings))
            << "the program saved no frame";
        const EntityTrace e = ReadEntityTrace(entities);
        ASSERT_TRUE(e.count(run.entity)) << errors;
        const std::map<int, std::string>& r = e.at(run.entity);
        // The kill: the first report without health, or the first out of the world.
        const int killed = FirstFrameWhere(r, run.from, [](const std::string& l) {
            return ReportValue(l, "health") <= 0.0f || l.find(" at ") == std::string::npos;
        });
        ASSERT_GT(killed, 0) << "the kill";
        ASSERT_LT(killed + 60, 520);
        bool lying = false;
        for (int f = killed; f <= killed + 60; ++f) {
            ASSERT_TRUE(r.count(f) && r.at(f).find(" at ") != std::string::npos)
                << "in the world at frame " << f << ", killed at " << killed << ": " << (r.count(f) ? r.at(f) : "");
            lying = lying || ReportsLyingOnTheFloor(r.at(f));
        }
        EXPECT_TRUE(lying) << "lying on the floor within two seconds: " << r.at(killed + 60);

        // The picture two seconds on, round where the body lies.
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ReportPlace(r.at(killed + 60), &x, &y, &z));
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), size_t(killed + 60));
        const std::string frame = std::to_string(killed + 60);
        fs::remove(root / "body.bmp");
        std::vector<std::string> drawn = {"QO_INPUT_SCRIPT=" + run.script};
        if (*run.only)
            drawn.push_back(run.only);
        ASSERT_TRUE(RunUntilSnapshotOf(root / "body.bmp", root / "body.bmp", frame, "QO_FRAME_SNAPSHOT", drawn))
            << "the program saved no frame";
        Picture shown;
        ASSERT_TRUE(LoadPicture((root / "body.bmp").string(), &shown));
        const TraceLine& view = t[size_t(killed + 60)];
        const float eye[3] = {view.vx, view.vy, view.vz}, looked[3] = {view.tx, view.ty, view.tz};
        int px = 0, py = 0;
        ProjectSeenFrom(eye, looked, 43.0f, x, y + 0.2f, z, shown, &px, &py);
        const int reach = shown.width / 12;
        const int seen = CountPixels(shown, px - reach, py - reach, px + reach, py + reach, run.colour);
        RecordProperty(std::string("body_pixels_") + run.entity, std::to_string(seen));
        EXPECT_GE(seen, 150) << "the body round " << px << " " << py << " in frame " << frame;
    }
}

} // namespace
