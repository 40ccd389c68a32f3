// The program itself on demo/, without drawing: the AI's abilities at work
// in the room, read from the entity trace. A thrower's ability that needs a
// throwable object finds one with its own search before it is picked, and
// the AI then lifts and throws what it found.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace DemoFrameTests;

// The soldier's throw needs a throwable object: the check that lets its
// brain pick the throw searches for one and the soldier keeps what it found
// (the report's "object to throw", the loose crate); then its throw
// behaviour (45) lifts that crate off the hall's floor and throws it through
// the doorway into the annex. Without the check's search (the ability
// naming no throwable) the soldier finds nothing to keep.
TEST_F(DemoFrame, TheSoldiersThrowFindsTheLooseCrateItNeedsAndThrowsIt)
{
    constexpr float kRestX = -5.1f, kRestZ = -9.3f;   // the loose crate's rest
    const fs::path entities = root / "thrower-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "thrower.bmp", root / "thrower.bmp", "420", "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_FRAME_SNAPSHOT_NOPLAYER=1",
                                    "QO_FRAME_SNAPSHOT_ENTITY=walker,crate_loose", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("walker") && e.count("crate_loose")) << errors;
    const std::map<int, std::string>&walker = e.at("walker"), &crate = e.at("crate_loose");
    char found[40];
    std::snprintf(found, sizeof found, "object to throw 0x%08X", unsigned(NameCrc("crate_loose")));
    const int seen = FirstFrameWhere(walker, 1, [&](const std::string& l) { return l.find(found) != std::string::npos; });
    ASSERT_GT(seen, 0) << "the soldier finds the crate for its throw";
    const int throwing = FirstFrameWhere(walker, 1, [](const std::string& l) { return ReportValue(l, "behaviour") == 45.0f; });
    ASSERT_GT(throwing, 0) << "the soldier throws";
    EXPECT_LE(seen, throwing) << "found before its throw starts: " << walker.at(seen);
    // Lifted off the floor, then thrown into the annex.
    const int lifted = FirstFrameWhere(crate, throwing, [](const std::string& l) {
        float x = 0, y = 0, z = 0;
        return ReportPlace(l, &x, &y, &z) && y > 0.8f;
    });
    ASSERT_GT(lifted, 0) << "the crate rises";
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(crate.count(420) && ReportPlace(crate.at(420), &x, &y, &z)) << "a report of the crate at the end";
    EXPECT_GT(std::hypot(x - kRestX, z - kRestZ), 3.0f) << "away from its rest: " << crate.at(420);
    EXPECT_GT(z, 0.5f) << "thrown through the doorway into the annex: " << crate.at(420);
}

} // namespace
