// The program itself on demo/: the obelisk's charge, the stick rock the
// room's script starts on a player who stands at the obelisk's foot for a
// second, read from the player trace (its "rock" state and fill), the
// script's lines, the cue report and the HUD in the pictures. A and D in
// turn rock the left stick from side to side and fill the bar to a win; W
// and S in turn rock it along the wrong axis, fill nothing, and the bar
// drains to a loss. Neither walks the player while the game runs.
#include "app/tests/DemoFrameFixture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// The mouse turns the view from the start's facing to the obelisk while the
// world fades in, and W walks the player to its foot, which it reaches a
// second before the key's release.
#define QO_TO_THE_OBELISK "3 mouse 200 0; 4 mouse 100 0; 5 mouse 50 0; 8 mouse 17 0; 35 key w down; 85 key w up; "
constexpr float kObeliskX = 0.0f, kObeliskZ = -4.5f;

// Two keys in turn from frame `from`, each held five frames, the next
// pressed a frame after the last one's release.
std::string InTurn(const char* first, const char* second, int from, int to)
{
    std::string script;
    for (int f = from; f <= to; f += 12)
        script += std::to_string(f) + " key " + first + " down; " + std::to_string(f + 5) + " key " + first + " up; " +
                  std::to_string(f + 6) + " key " + second + " down; " + std::to_string(f + 11) + " key " + second + " up; ";
    return script;
}

struct Rock {
    int state = -1;
    float fill = NAN;
};

// The player's stick rock by world frame, from the frame it was started on.
std::map<int, Rock> ReadRock(const fs::path& path)
{
    std::map<int, Rock> rock;
    for (const std::string& line : Lines(path)) {
        int frame = 0;
        Rock r;
        if (const size_t at = line.find(" rock "); at != std::string::npos && std::sscanf(line.c_str(), "frame %d", &frame) == 1 &&
                                                 std::sscanf(line.c_str() + at, " rock %d %f", &r.state, &r.fill) == 2)
            rock[frame] = r;
    }
    return rock;
}

float FromTheObelisk(const TraceLine& t) { return std::hypot(t.x - kObeliskX, t.z - kObeliskZ); }

// The HUD's bottom middle: the stick rock's line in its blue (the keys,
// then the result) and, under it, the duel meter's in its amber (the bar).
int WidgetPixels(const Picture& p)
{
    return CountPixels(p, 245, p.height - 112, 560, p.height - 90, [](const Rgb& c) { return c.b > 200 && c.g > 130 && c.r < 150; });
}
int MeterPixels(const Picture& p)
{
    return CountPixels(p, 245, p.height - 88, 560, p.height - 60, [](const Rgb& c) { return c.r > 180 && c.g > 130 && c.b < 90; });
}

struct RockRun {
    const char* name;
    std::string keys;      // after the walk to the obelisk
    bool wins;
    int pictures[4];       // two while it runs, one as its result shows, one after the widget has gone
};

TEST_F(DemoFrame, TheObelisksStickRockStartsAtItsFootAndTheKeysRockItToAWinOrLetItDrainToALoss)
{
    const RockRun runs[] = {
        {"rocked", InTurn("a", "d", 100, 160) + "185 key w down; 195 key w up", true, {120, 150, 180, 215}},
        {"wrong_axis", InTurn("w", "s", 100, 172) + "200 key w down; 210 key w up", false, {120, 150, 200, 230}},
    };
    for (const RockRun& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path trace = root / (std::string(run.name) + "-trace.txt");
        const auto picture = [&](int f) { return root / (std::string(run.name) + "-" + std::to_string(f) + ".bmp"); };
        std::string frames;
        for (const int f : run.pictures)
            frames += (frames.empty() ? "" : ",") + std::to_string(f);
        const fs::path base = root / (std::string(run.name) + ".bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(base, picture(run.pictures[3]), frames, "QO_FRAME_SNAPSHOT",
                                       {"QO_PLAYER_TRACE=" + trace.string(), "QO_FRAME_SNAPSHOT_CUES=1",
                                        "QO_INPUT_SCRIPT=" QO_TO_THE_OBELISK + run.keys}))
            << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(trace);
        const std::map<int, Rock> rock = ReadRock(trace);
        ASSERT_GT(t.size(), size_t(run.pictures[3]));
        ASSERT_FALSE(rock.empty()) << "the stick rock never started";

        // A second at the obelisk's foot wakes it (the script reads where the
        // player stood in the frame before, and the game's first step comes
        // in the player's frame after the script's).
        const int start = rock.begin()->first;
        int arrived = start;
        while (arrived > 1 && FromTheObelisk(t[size_t(arrived - 1)]) < 1.25f)
            --arrived;
        EXPECT_TRUE(start - arrived >= 30 && start - arrived <= 33)
            << "it starts a second after the player came within 1.25 of the obelisk (at " << arrived << "), at " << start;
        EXPECT_EQ(rock.at(start).state, 0);
        EXPECT_NEAR(rock.at(start).fill, 0.3f, 0.01f) << "its bar a third full";
        EXPECT_NE(errors.find("script: obelisk: it wakes, rock A and D"), std::string::npos) << errors;

        int end = start;
        while (rock.count(end) && rock.at(end).state == 0)
            ++end;
        ASSERT_TRUE(rock.count(end)) << "the game ends within the run";
        // The keys rock the bar and walk nothing while it runs.
        for (int f = start; f < end; ++f)
            ASSERT_LT(std::hypot(t[size_t(f)].x - t[size_t(start)].x, t[size_t(f)].z - t[size_t(start)].z), 0.01f)
                << "the player stands at frame " << f;
        if (run.wins) {
            EXPECT_GT(rock.at(start + 45).fill, rock.at(start).fill + 0.2f) << "the rhythm of A and D fills the bar";
            EXPECT_LE(end - start, 75) << "full within two and a half seconds of rocking";
            EXPECT_EQ(rock.at(end).state, 2) << "a full bar wins";
            EXPECT_NEAR(rock.at(end).fill, 1.0f, 1e-3f);
            EXPECT_NE(errors.find("script: obelisk: charged"), std::string::npos);
            EXPECT_EQ(StartsNear(CueStarts(errors), "doorway_chime", kObeliskX, kObeliskZ, 0.5f, end - 1, end + 2), 1)
                << "the chime sounds from the charged obelisk";
        } else {
            for (int f = start + 1; f < end; ++f)
                ASSERT_LE(rock.at(f).fill, rock.at(f - 1).fill + 1e-4f) << "W and S fill nothing, at frame " << f;
            EXPECT_NEAR(end - start, 90, 3) << "the bar drains its third in three seconds";
            EXPECT_EQ(rock.at(end).state, 1) << "an empty bar loses";
            EXPECT_NEAR(rock.at(end).fill, 0.0f, 1e-3f);
            EXPECT_NE(errors.find("script: obelisk: the charge fades"), std::string::npos);
        }
        // Once it has ended the keys are the player's again.
        const TraceLine& last = t[size_t(run.pictures[3])];
        EXPECT_GT(std::hypot(last.x - t[size_t(end)].x, last.z - t[size_t(end)].z), 0.2f) << "W walks the player after the game";

        // The HUD: the keys over the bar while it runs, the bar filling or
        // draining; then the result alone, for a second; then nothing.
        ASSERT_LT(run.pictures[1], end);
        EXPECT_TRUE(run.pictures[2] >= end && run.pictures[2] < end + 28) << "the result's picture within its second, end " << end;
        EXPECT_GT(run.pictures[3], end + 32) << "the last picture after the widget has gone";
        Picture p[4];
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(LoadPicture(picture(run.pictures[i]).string(), &p[i])) << picture(run.pictures[i]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(WidgetPixels(p[i]), 150) << "the keys at frame " << run.pictures[i];
            EXPECT_GT(MeterPixels(p[i]), 300) << "the bar at frame " << run.pictures[i];
        }
        if (run.wins)
            EXPECT_GT(MeterPixels(p[1]), MeterPixels(p[0]) + 100) << "the bar fills";
        else
            EXPECT_LT(MeterPixels(p[1]), MeterPixels(p[0])) << "the bar drains";
        EXPECT_GT(WidgetPixels(p[2]), 150) << "the result shows";
        EXPECT_LT(MeterPixels(p[2]), 20) << "without the bar";
        EXPECT_LT(WidgetPixels(p[3]) + MeterPixels(p[3]), 20) << "the widget has gone";
    }
}

} // namespace
