// The program on demo/, without a display: what the level's scripts learn
// from the engine about the level they run in.
#include "app/tests/DemoFrameFixture.h"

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

} // namespace
