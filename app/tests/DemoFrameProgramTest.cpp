// The program itself on demo/, without a display, as a whole: a run follows
// from its seed, start-up leaves open only the service slots on the list,
// and a long walk holds the program's resident size.
#include "app/tests/DemoFrameFixture.h"

#include <set>

namespace {

using namespace DemoFrameTests;

// A run follows from its seed (the harness's, the generator's start-up
// seed, unless a run names its own): two runs of the walk up to the raiders
// give the same player trace byte for byte (its place, the camera, and the
// health the raiders' cleaves take) and the same reports of the walker and
// the raiders, whose choices are the generator's draws. A run from another
// seed still begins on the start: where the player spawns does not turn on
// the draws.
TEST_F(DemoFrame, ARunFollowsFromItsSeedAndAnotherSeedStillSpawnsThePlayerOnItsStart)
{
    struct Seeded {
        std::string trace, reports;
    };
    const auto run = [&](const std::vector<std::string>& more, const std::string& frames, int last, Seeded* out) {
        const fs::path snapshot = root / "seeded.bmp", trace = root / "seeded-trace.txt";
        const fs::path lastPicture = root / ("seeded-" + std::to_string(last) + ".bmp");
        fs::remove(lastPicture);
        fs::remove(trace);
        std::vector<std::string> options = {
            "QO_PLAYER_TRACE=" + trace.string(),
            "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up",
            "QO_FRAME_SNAPSHOT_ENTITY=walker,raider_west,raider_east"};
        options.insert(options.end(), more.begin(), more.end());
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, lastPicture, frames, "QO_FRAME_SNAPSHOT", options)) << "the program saved no frame";
        std::ifstream in(trace);
        std::string line;
        for (int n = 0; n < last && std::getline(in, line); ++n)
            out->trace += line + "\n";
        for (size_t at = errors.find("snapshot: entity "); at != std::string::npos; at = errors.find("snapshot: entity ", at + 1))
            out->reports += errors.substr(at, errors.find('\n', at) - at + 1);
    };
    Seeded first, second, other;
    run({}, "100,250,400", 400, &first);
    run({}, "100,250,400", 400, &second);
    ASSERT_NE(first.trace.find("\nframe 400 "), std::string::npos) << "a trace line for each frame";
    float lowest = 100.0f;
    for (size_t at = first.trace.find(" health "); at != std::string::npos; at = first.trace.find(" health ", at + 1))
        lowest = std::min(lowest, std::strtof(first.trace.c_str() + at + 8, nullptr));
    EXPECT_LT(lowest, 100.0f) << "the raiders' cleaves reached the player";
    EXPECT_EQ(std::count(first.reports.begin(), first.reports.end(), '\n'), 9) << first.reports;
    EXPECT_TRUE(first.trace == second.trace) << "the same trace from the same seed";
    EXPECT_EQ(first.reports, second.reports);

    run({"QO_RANDOM_SEED=0x2468ACE"}, "1,2", 2, &other);
    for (const Seeded* seeded : {&first, &other}) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(seeded->trace.c_str(), "frame 1 player %f %f %f", &x, &y, &z), 3) << seeded->trace.substr(0, 200);
        EXPECT_LE(std::hypot(x - kStartX, z - kStartZ), 2e-3f) << "on the start: " << x << " " << z;
    }
}

// The service slots the program's start-up leaves empty, each with why: the
// operation its owner would answer with is not in the tree, or its caller
// is never reached. A change that builds the operation binds the slot in the
// start-up and takes its row off: the list only shrinks.
struct OpenSlot {
    const char* slot;      // "Record.slot", an element of a table as "Record.slot[i]"
    const char* reason;
};

const OpenSlot kOpenSlots[] = {
    {"QuorvaneServices.aiSuppressesReactions", "the AI component keeps no reaction-suppression flag, and nothing would raise one"},
    {"QuorvaneServices.aiClearUntouched", "the AI component keeps no untouched flag, and nothing reads one"},
    {"MoveSetBodyServices.updateReaction", "a reaction's update has no body-side step in the hit reactions"},
    {"ChoreManagerServices.worldTransform", "empty, the chore manager reads the location component's matrix, the entity's world transform"},
    {"AnimationCompServices.linkedCharacter", "the character component keeps no linked entity"},
    {"DisplayHooks.createMaterialFromText", "the renderer builds no material from text (none in this build)"},
    {"DisplayHooks.sectorLightingVolumes", "the sectors keep no lighting volumes"},
    {"DisplayHooks.evaluateWind", "empty, the display evaluates the scene's own wind block; there is no other wind"},
    {"VurorGripPlayerHooks.focusLevel", "the progression record keeps no grip focus level"},
};

// The program on demo/ lists the slots its start-up left empty once the
// world has loaded: every one is on the open list, and every slot on the
// list is still empty (a bound one comes off the list).
TEST_F(DemoFrame, StartUpLeavesEmptyOnlyTheServiceSlotsOnTheOpenList)
{
    const fs::path list = root / "service-slots.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(list, list, "1", "QO_SERVICE_SLOTS", {})) << "the program wrote no slot list";
    std::ifstream file(list);
    std::set<std::string> empty;
    for (std::string line; std::getline(file, line);)
        empty.insert(line);
    std::set<std::string> open;
    for (const OpenSlot& entry : kOpenSlots)
        EXPECT_TRUE(open.insert(entry.slot).second) << entry.slot << " is listed twice";
    for (const std::string& slot : empty)
        EXPECT_TRUE(open.count(slot)) << slot << " is empty after start-up but on no open list";
    for (const OpenSlot& entry : kOpenSlots)
        EXPECT_TRUE(empty.count(entry.slot)) << entry.slot << " is bound now: take it off the open list";
    std::printf("open service slots: %zu\n", std::size(kOpenSlots));
    RecordProperty("OpenServiceSlots", int(std::size(kOpenSlots)));
}

// A long session holds its memory: over 1,800 world frames of walking and
// turning, the resident size at the last frame is within 64 MB of frame
// 300's, when the room, its shaders and the first frames' caches are in.
// A frame that kept 45 kB more would fail it.
TEST_F(DemoFrame, ALongWalkHoldsTheProgramsResidentSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory aside on purpose, and 1,800 of their frames take too long";
#endif
    patience = std::chrono::seconds(1140);
    const fs::path snapshot = root / "soak.bmp", resident = root / "resident.txt";
    // Every 300 frames: a walk ahead, a turn, a walk to the side and back.
    std::string script;
    for (int at = 20; at < 1800; at += 300)
        script += std::to_string(at) + " key W down; " + std::to_string(at + 120) + " key W up; " + std::to_string(at + 130) +
                  " mouse 250 0; " + std::to_string(at + 150) + " key D down; " + std::to_string(at + 220) + " key D up; " +
                  std::to_string(at + 230) + " key S down; " + std::to_string(at + 280) + " key S up; ";
    // The trace line of a frame is written after its picture: the picture of frame 1,801 follows frame 1,800's line.
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "1801", "QO_FRAME_SNAPSHOT",
                                   {"QO_RESIDENT_TRACE=" + resident.string(), "QO_INPUT_SCRIPT=" + script}))
        << "the program did not reach frame 1,801";
    EXPECT_EQ(errors.find("QO_INPUT_SCRIPT"), std::string::npos) << errors;
    std::ifstream file(resident);
    std::vector<long long> bytes(1801, -1);
    int frame = 0;
    long long size = 0;
    while (file >> frame >> size)
        if (frame >= 1 && frame <= 1800)
            bytes[size_t(frame)] = size;
    ASSERT_GT(bytes[300], 0) << "frame 300's resident size";
    ASSERT_GT(bytes[1800], 0) << "frame 1,800's resident size";
    EXPECT_LE(bytes[1800] - bytes[300], 64ll << 20) << "resident at frame 300: " << bytes[300] << " bytes, at frame 1,800: " << bytes[1800];
}

} // namespace
