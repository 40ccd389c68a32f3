// The program itself on demo/, without a display: every power of the
// player's kit draws the effect its data names and plays its cue. Each
// power is cast in the hall (QO_DEMO_ONLY=none: the room's actions left
// out) at the red figure; the effects report (QO_FRAME_SNAPSHOT_EFFECTS)
// says where each effect started, the cue report (QO_FRAME_SNAPSHOT_CUES)
// where each cue did, a second run saves the picture before the power and
// the one that shows it, and one run listens to a push attack through the
// wave-file output.
#include "app/tests/DemoFrameFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace DemoFrameTests;

// The dash and the step that bring the player up to the red figure, and the
// chain of three strikes there whose push (E in the third strike's window)
// is the triple push; the lock-on held through the chain.
#define QO_UP_TO_THE_FIGURE "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; "
#define QO_THREE_STRIKES_AND_THEIR_PUSH                                                                          \
    QO_UP_TO_THE_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "    \
                        "102 button down; 103 button up; 109 key e down; 110 key e up; "

// Where the effects report says the run first started the effect at or
// after the n-th start (0: the first); false when it never did.
bool EffectStarted(const std::string& errors, const std::string& effect, int nth, float* x, float* y, float* z)
{
    const std::string line = "snapshot: effect started Shared/Effects/" + effect + " at ";
    size_t at = errors.find(line);
    for (int i = 0; i < nth && at != std::string::npos; ++i)
        at = errors.find(line, at + 1);
    return at != std::string::npos && std::sscanf(errors.c_str() + at + line.size(), "%f %f %f", x, y, z) == 3;
}

// Each power cast in the hall: the storm (R and the right button), the
// maelstrom (R and Left Shift held) whose thrown ball lands at the figure
// and stands there, the corruption (R and Space) on the figure's chest,
// neck and hands, the push after two strikes (AAB), the triple push after
// three, and the pushes after the strikes that follow it (AB, BB). Each
// starts its effect where the power goes off (at the player, or on the
// figure for the corruption and the maelstrom's area) and its cue where the
// player stands as its state starts; the picture a few frames into the
// power shows the effect's colour where the one before it shows almost none.
// Before, the storm, the maelstrom and the corruption started no effect and
// the push attacks neither an effect nor a cue.
TEST_F(DemoFrame, EveryPowerDrawsTheEffectItsDataNamesAndPlaysItsCue)
{
    const auto orange = [](const Rgb& c) { return c.r > 225 && c.g > 80 && c.g < 180 && c.b < 90; };
    const auto deepBlue = [](const Rgb& c) { return c.b > 200 && c.r < 140 && c.g < 150; };
    const auto acid = [](const Rgb& c) { return c.g > 200 && c.r > 115 && c.r < 200 && c.b < 110; };
    const auto cyan = [](const Rgb& c) { return c.r > 90 && c.r < 210 && c.g > 200 && c.b > 220; };
    const auto lilac = [](const Rgb& c) { return c.r > 215 && c.g > 200 && c.b > 235; };
    struct Run {
        const char* name;
        std::string script;
        const char* state;   // the player's state the power plays in
        const char* effect;
        int nth;             // the effect's start the row reads (0: the first)
        bool onTheFigure;    // else at the player
        const char* cue;
        int shown;           // frames from the state's start to the picture that shows it
        std::function<bool(const Rgb&)> colour;
        int least;           // pixels of it at least
    };
    const std::vector<Run> runs = {
        {"the storm", "45 key r down; 50 button right down; 52 button right up; 80 key r up", "StormRelease", "storm_wave.vfx",
         0, false, "storm", 6, orange, 60},
        {"the maelstrom", "45 key r down; 50 key shift down; 60 key shift up; 80 key r up", "MaelstromRelease",
         "maelstrom.vfx", 1, true, "maelstrom", 40, deepBlue, 40},
        {"the corruption", "45 key r down; 50 key space down; 52 key space up; 80 key r up", "Corrupt", "corruption.vfx", 0,
         true, "corruption", 30, acid, 30},
        {"the push after two strikes",
         QO_UP_TO_THE_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
                             "100 key e down; 101 key e up; 200 key control up",
         "PushAtkAAB", "push_wave.vfx", 0, false, "push_wave", 5, cyan, 300},
        {"the triple push", QO_THREE_STRIKES_AND_THEIR_PUSH "200 key control up", "PushTriple", "push_burst.vfx", 0, false,
         "push_wave", 8, lilac, 100},
        {"the push after the triple's first strike",
         QO_THREE_STRIKES_AND_THEIR_PUSH "116 button down; 117 button up; 122 key e down; 123 key e up; 200 key control up",
         "PushAtkAB", "push_wave.vfx", 0, false, "push_wave", 5, cyan, 300},
        {"the push after the triple's second strike",
         QO_THREE_STRIKES_AND_THEIR_PUSH "116 button down; 117 button up; 122 button down; 123 button up; 129 key e down; "
                                         "130 key e up; 200 key control up",
         "PushAtkBB", "push_wave.vfx", 0, false, "push_wave", 5, cyan, 300},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const TracedRun traced = RunTraced("power", 200, "none", "target", run.script);
        ASSERT_TRUE(traced.saved) << "the program saved no frame";
        const std::vector<TraceLine> t = ReadTrace(traced.trace);
        ASSERT_GT(t.size(), 200u);
        int cast = 0;
        for (size_t f = 1; f < t.size() && cast == 0; ++f)
            if (t[f].state == NameCrc(run.state))
                cast = int(f);
        ASSERT_GT(cast, 0) << "the player plays " << run.state;
        ASSERT_LT(cast + run.shown, 200);
        const TraceLine& player = t[size_t(cast)];
        EXPECT_GE(StartsNear(CueStarts(errors), run.cue, player.x, player.z, 0.5f, cast - 1, cast + 8), 1)
            << run.cue << " where the player stands, " << player.x << " " << player.z << ", as " << run.state
            << " starts at frame " << cast << ":\n" << errors;
        float x = 0, y = 0, z = 0;
        if (!EffectStarted(errors, run.effect, run.nth, &x, &y, &z)) {
            ADD_FAILURE() << run.effect << " starts:\n" << errors;
            continue;
        }
        if (run.onTheFigure) {
            EXPECT_LT(std::hypot(x - kRedFigureX, z - kRedFigureZ), 0.6f) << "on the figure: " << x << " " << z;
        } else {
            EXPECT_LT(std::hypot(x - player.x, z - player.z), 1.0f) << "at the player: " << x << " " << z;
        }

        const std::string before = std::to_string(cast - 1), after = std::to_string(cast + run.shown);
        for (const std::string& frame : {before, after})
            fs::remove(root / ("power-" + frame + ".bmp"));
        ASSERT_TRUE(RunUntilSnapshotOf(root / "power.bmp", root / ("power-" + after + ".bmp"), before + "," + after,
                                       "QO_FRAME_SNAPSHOT", {"QO_DEMO_ONLY=none", "QO_INPUT_SCRIPT=" + run.script}))
            << "the program saved no frame";
        Picture earlier, shown;
        ASSERT_TRUE(LoadPicture((root / ("power-" + before + ".bmp")).string(), &earlier));
        ASSERT_TRUE(LoadPicture((root / ("power-" + after + ".bmp")).string(), &shown));
        // Below the HUD's top line, above its corner badge.
        const int top = shown.height / 10, bottom = shown.height * 8 / 10;
        const int was = CountPixels(earlier, 0, top, earlier.width - 1, bottom, run.colour);
        const int is = CountPixels(shown, 0, top, shown.width - 1, bottom, run.colour);
        RecordProperty(std::string(run.state) + "_pixels", std::to_string(is));
        EXPECT_GE(is, run.least) << "frame " << after << " shows " << run.effect;
        EXPECT_LT(was * 4, is) << "frame " << before << " has " << was << " such pixels";
    }
}

// The push after two strikes, once silent, is heard through the real path
// (the level's bank, the push's cue, OpenAL Soft's wave-file output): its
// wave's tone, 290 Hz, which nothing else of the hall's strikes sounds,
// rises well above what the capture holds at that pitch before it.
TEST_F(DemoFrame, ThePushAfterTwoStrikesIsHeard)
{
    const AudioCapture::Capture heard =
        RunCapturingSound("aab", 150,
                          {"QO_DEMO_ONLY=none", "CUES=1",
                           "QO_INPUT_SCRIPT=" QO_UP_TO_THE_FIGURE "80 key control down; 90 button down; 91 button up; "
                           "96 button down; 97 button up; 100 key e down; 101 key e up; 140 key control up"});
    ExpectTheCueHeardAboveItsQuiet(heard, errors, "push_wave", 290.0, "push_level");
}

} // namespace
