// The program itself on demo/, without a display: the player's targets as
// the player trace gives them (the actor of the ranged target after
// "ranged"), in runs driven by an input script.
#include "app/tests/PlayerKitChecks.h"

#include <cmath>

namespace {

using namespace DemoFrameTests;

// The actor of each frame's ranged target ("none" without one), by world
// frame (index 0 unused).
std::vector<std::string> RangedTargets(const fs::path& trace)
{
    std::vector<std::string> ranged(1);
    for (const std::string& line : Lines(trace)) {
        const size_t at = line.find(" ranged ");
        ranged.push_back(at == std::string::npos ? "" : line.substr(at + 8));
    }
    return ranged;
}

// How far, in degrees, the red figure stands off the player's facing, seen
// from above.
float FigureOffFacing(const TraceLine& p)
{
    const float toFigure = std::atan2(kRedFigureZ - p.z, kRedFigureX - p.x), facing = std::atan2(p.fz, p.fx);
    float off = std::fabs(toFigure - facing) * 57.29578f;
    return std::min(off, 360.0f - off);
}

constexpr const char* kFigureActor = "Plenk/Actors/target.actor.xml";

class TargetingFrame : public PlayerKitFrame {};

// The walk up to the red figure turns it off the player's facing: past the
// inner pyramid's 30 degrees (about frame 69) it stands in the outer one
// only, and stays there once the player stops. Such a soft target is kept
// for the ranged time-out, 1.5 s of game time, and then dropped; the
// targeting step runs once a frame, so its timer counts the seconds as they
// pass (run twice a frame, it dropped the figure after 0.77 s).
TEST_F(TargetingFrame, ASoftTargetInTheOuterPyramidOnlyIsDroppedAfterItsTimeOut)
{
    const fs::path snapshot = root / "walk.bmp", trace = root / "walk-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 150, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(), std::string("QO_INPUT_SCRIPT=") + QO_TO_THE_RED_FIGURE}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    const std::vector<std::string> ranged = RangedTargets(trace);
    ASSERT_GT(t.size(), 150u);
    ASSERT_EQ(ranged.size(), t.size());
    int outside = 0;
    for (int f = 40; f < 150 && !outside; ++f)
        if (FigureOffFacing(t[f]) > 30.0f)
            outside = f;
    ASSERT_GT(outside, 0) << "the walk turns the figure off the facing";
    EXPECT_LT(FigureOffFacing(t[149]), 45.0f) << "it stays in the outer pyramid";
    EXPECT_EQ(ranged[outside], kFigureActor) << "the figure is the ranged target as it leaves the inner pyramid";
    int dropped = 0;
    for (int f = outside; f <= 150 && !dropped; ++f)
        if (ranged[f] == "none")
            dropped = f;
    ASSERT_GT(dropped, 0) << "the figure is dropped";
    const float seconds = float(dropped - outside) / 30.0f;
    EXPECT_NEAR(seconds, 1.5f, 0.2f) << "dropped at frame " << dropped << ", " << outside << " the first off the inner pyramid";
}

} // namespace
