// The program itself on demo/, without a display: a run that draws only the
// frames it saves (QO_NO_DRAW) plays as a run that draws every frame. The
// other program-driven tests run without drawing; this is what lets their
// runs stand for a player's.
#include "app/tests/DemoFrameFixture.h"

#include <sstream>

namespace {

using namespace DemoFrameTests;

std::string Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fight, drawn and not: the player walks to the raiders, strikes three
// times and kills both, then stands on to frame 640 while they lie. Frame by
// frame the player trace (place, camera, the drawn view, health, energy,
// move state, attackers, target), the entity trace of the player, the
// raiders and the room's other figures, and the reports of the saved frames
// (entities, effects, the cues started) are the same, and so are the saved
// pictures. A difference names its first frame.
TEST_F(DemoFrame, ARunWithoutDrawingPlaysFrameForFrameAsADrawnOne)
{
    const std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "
                                                        "300 button down; 301 button up; 306 button down; 307 button up; "
                                                        "312 button down; 313 button up";
    const std::vector<int> saved = {250, 640};
    struct Run {
        std::string draw;   // QO_NO_DRAW's value
        std::vector<std::string> player, entities, reports;
        std::vector<std::string> pictures;
    };
    Run runs[2];
    runs[0].draw = "0";
    runs[1].draw = "1";
    for (Run& run : runs) {
        SCOPED_TRACE("QO_NO_DRAW=" + run.draw);
        const fs::path dir = root / ("draw-" + run.draw);
        fs::create_directories(dir);
        const fs::path snapshot = dir / "fight.bmp", trace = dir / "player.txt", entityTrace = dir / "entities.txt";
        const auto picturePath = [&](int frame) { return dir / ("fight-" + std::to_string(frame) + ".bmp"); };
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, picturePath(saved.back()), "250,640", "QO_FRAME_SNAPSHOT",
                                       {"QO_NO_DRAW=" + run.draw, "QO_PLAYER_TRACE=" + trace.string(),
                                        "QO_ENTITY_TRACE=" + entityTrace.string(), "QO_INPUT_SCRIPT=" + script,
                                        "QO_FRAME_SNAPSHOT_ENTITY=Player,raider_west,raider_east,target,walker,figure,crate",
                                        "QO_FRAME_SNAPSHOT_EFFECTS=1", "QO_FRAME_SNAPSHOT_CUES=1"}))
            << "the program saved no frame";
        run.player = Lines(trace);
        run.entities = Lines(entityTrace);
        std::istringstream errorLines(errors);
        for (std::string line; std::getline(errorLines, line);)
            if (line.rfind("snapshot: ", 0) == 0)
                run.reports.push_back(line);
        for (const int frame : saved)
            run.pictures.push_back(Bytes(picturePath(frame)));
    }
    const Run &drawn = runs[0], &held = runs[1];

    // Not an empty comparison: both raiders die in the drawn run.
    const EntityTrace e = ReadEntityTrace(root / "draw-0" / "entities.txt");
    ASSERT_TRUE(e.count("raider_west") && e.count("raider_east"));
    for (const char* raider : {"raider_west", "raider_east"})
        EXPECT_GT(FirstFrameWhere(e.at(raider), 1, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; }), 300)
            << raider << " is killed";

    const std::map<int, std::string> drawnPlayer = ByFrame(drawn.player), heldPlayer = ByFrame(held.player);
    const std::map<int, std::string> drawnEntities = ByFrame(drawn.entities), heldEntities = ByFrame(held.entities);
    for (int frame = 1; frame <= saved.back(); ++frame) {
        ASSERT_TRUE(drawnPlayer.count(frame) && heldPlayer.count(frame)) << "a player line for frame " << frame;
        ASSERT_EQ(heldPlayer.at(frame), drawnPlayer.at(frame)) << "the player trace parts at frame " << frame;
        ASSERT_TRUE(drawnEntities.count(frame) && heldEntities.count(frame)) << "entity lines for frame " << frame;
        ASSERT_EQ(heldEntities.at(frame), drawnEntities.at(frame)) << "the entity trace parts at frame " << frame;
    }
    EXPECT_GE(drawn.reports.size(), 2u * 7u) << "each saved frame reports the seven entities";
    EXPECT_EQ(held.reports, drawn.reports) << "the saved frames' reports";
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_GT(drawn.pictures[i].size(), 1000u) << "frame " << saved[i] << " saved";
        EXPECT_TRUE(held.pictures[i] == drawn.pictures[i]) << "the picture of frame " << saved[i];
    }
}

} // namespace
