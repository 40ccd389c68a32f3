// The program itself on demo/: what is made only to be seen leaves the
// simulation's random draws alone. Models made unseen as the world fills
// (QO_SPARE_MODELS, as a HUD's pips or a room's pickups would be) must not
// change how the fight plays under the same seed and the same input.
#include "app/tests/DemoFrameFixture.h"

namespace {

using namespace DemoFrameTests;

// The fight of the determinism row (the walk to the raiders, three strikes),
// with no spare model, with one, and with six: frame by frame the player
// trace and the entity trace of the player, the raiders and the room's other
// figures are those of the run without. A difference names the run and its
// first frame.
TEST_F(DemoFrame, ModelsMadeOnlyToBeSeenLeaveTheFightsDrawsAlone)
{
    const std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; "
                                                        "300 button down; 301 button up; 306 button down; 307 button up; "
                                                        "312 button down; 313 button up";
    constexpr int kLast = 460;
    struct Run {
        std::string spare;   // QO_SPARE_MODELS's value
        std::map<int, std::string> player, entities;
    };
    Run runs[] = {{"0", {}, {}}, {"1", {}, {}}, {"6", {}, {}}};
    for (Run& run : runs) {
        SCOPED_TRACE("QO_SPARE_MODELS=" + run.spare);
        const fs::path dir = root / ("spare-" + run.spare);
        fs::create_directories(dir);
        const fs::path snapshot = dir / "fight.bmp", trace = dir / "player.txt", entityTrace = dir / "entities.txt";
        ASSERT_TRUE(RunUntilSnapshot(snapshot, kLast, "QO_FRAME_SNAPSHOT",
                                     {"QO_SPARE_MODELS=" + run.spare, "QO_PLAYER_TRACE=" + trace.string(),
                                      "QO_ENTITY_TRACE=" + entityTrace.string(), "QO_INPUT_SCRIPT=" + script,
                                      "QO_FRAME_SNAPSHOT_ENTITY=Player,raider_west,raider_east,target,walker,figure,crate"}))
            << "the program saved no frame";
        EXPECT_EQ(errors.find("QO_SPARE_MODELS:"), std::string::npos) << "the count is taken";
        run.player = ByFrame(Lines(trace));
        run.entities = ByFrame(Lines(entityTrace));
    }

    // Not an empty comparison: the raiders are struck in the run without.
    const EntityTrace e = ReadEntityTrace(root / "spare-0" / "entities.txt");
    ASSERT_TRUE(e.count("raider_west") && e.count("raider_east") && e.count("walker"));
    const Run& plain = runs[0];
    for (const Run& run : runs) {
        SCOPED_TRACE("QO_SPARE_MODELS=" + run.spare);
        for (int frame = 1; frame <= kLast - 10; ++frame) {
            ASSERT_TRUE(plain.player.count(frame) && run.player.count(frame)) << "a player line for frame " << frame;
            ASSERT_EQ(run.player.at(frame), plain.player.at(frame)) << "the player trace parts at frame " << frame;
            ASSERT_TRUE(plain.entities.count(frame) && run.entities.count(frame)) << "entity lines for frame " << frame;
            ASSERT_EQ(run.entities.at(frame), plain.entities.at(frame)) << "the entity trace parts at frame " << frame;
        }
    }
}

// A count the option cannot take is refused with a message, and the world
// plays as without it.
TEST_F(DemoFrame, ASpareModelCountOutOfRangeIsRefused)
{
    for (const char* text : {"65", "-1", "x", " 3"}) {
        SCOPED_TRACE(text);
        const fs::path snapshot = root / "refused.bmp";
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 5, "QO_FRAME_SNAPSHOT", {std::string("QO_SPARE_MODELS=") + text}));
        EXPECT_NE(errors.find("QO_SPARE_MODELS: \"" + std::string(text) + "\" is not a count"), std::string::npos) << errors;
        fs::remove(snapshot);
    }
}

} // namespace
