// The program itself on demo/, without drawing: the AI's abilities at work
// in the room, read from the entity trace. A thrower's ability that needs a
// throwable object finds one with its own search before it is picked, and
// the AI then lifts and throws what it found.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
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

namespace {

using namespace DemoFrameTests;

// The annex's encounter, in the room as it starts: the player walks up to
// the raiders at its back and kills both with three strikes (the fight
// row's run) and steps aside, off their bodies' line to the back; five
// seconds after the second falls the two spawners at the back bring in the
// second wave, a raider each, in combat, which come for the player.
// Without the spawners (or the script's waves) no one comes.
TEST_F(DemoFrame, TheAnnexsSecondWaveComesInFromItsSpawnersOnceTheRaidersHaveFallen)
{
    constexpr int kLast = 600;
    const std::string script = QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up; 300 button down; "
                                                        "301 button up; 306 button down; 307 button up; 312 button down; "
                                                        "313 button up; 340 key A down; 385 key A up";
    const fs::path trace = root / "waves-trace.txt", entities = root / "waves-entities.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "waves.bmp", root / "waves.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" + script,
                                    "QO_FRAME_SNAPSHOT_ENTITY=raider_west,raider_east,raider_wave_west,raider_wave_east",
                                    "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("encounter: the second wave comes in"), std::string::npos) << errors;
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    const EntityTrace e = ReadEntityTrace(entities);
    int fallen = 0;
    for (const char* name : {"raider_west", "raider_east"}) {
        ASSERT_TRUE(e.count(name)) << errors;
        const int dead = FirstFrameWhere(e.at(name), 250, [](const std::string& l) { return ReportValue(l, "health") == 0.0f; });
        ASSERT_GT(dead, 0) << name << " falls";
        fallen = std::max(fallen, dead);
    }
    for (const char* name : {"raider_wave_west", "raider_wave_east"}) {
        ASSERT_TRUE(e.count(name)) << name << " comes in: " << errors;
        const std::map<int, std::string>& r = e.at(name);
        const int in = r.begin()->first;
        EXPECT_GT(in, fallen + 140) << "five seconds after the raiders' fall";
        EXPECT_LT(in, fallen + 170);
        float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
        ASSERT_TRUE(ReportPlace(r.at(in), &x0, &y0, &z0)) << r.at(in);
        EXPECT_GT(z0, 10.0f) << "at the annex's back: " << r.at(in);
        EXPECT_EQ(ReportValue(r.at(in), "mind state"), 2.0f) << "in combat: " << r.at(in);
        ASSERT_TRUE(r.count(kLast) && ReportPlace(r.at(kLast), &x1, &y1, &z1));
        const TraceLine& first = t[size_t(in)], &last = t[size_t(kLast)];
        EXPECT_LT(std::hypot(x1 - last.x, z1 - last.z), std::hypot(x0 - first.x, z0 - first.z) - 2.0f)
            << "it comes for the player: " << r.at(kLast);
    }
}

// The same encounter without a fight: the player who walks in and stands
// still is struck down by the raiders at the back, falls, and comes back at
// its checkpoint whole; no wave comes in.
TEST_F(DemoFrame, ThePlayerWhoStandsStillInTheAnnexIsStruckDownAndComesBackAtItsCheckpoint)
{
    constexpr int kLast = 600;
    const fs::path trace = root / "still-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "still.bmp", root / "still.bmp", std::to_string(kLast), "QO_FRAME_SNAPSHOT",
                                   {"QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; 255 key W up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), size_t(kLast));
    int died = 0, back = 0;
    for (int f = 256; f <= kLast; ++f) {
        if (!died && t[size_t(f)].health <= 0.0f)
            died = f;
        if (died && !back && f > died && std::hypot(t[size_t(f)].x - kStartX, t[size_t(f)].z - kStartZ) < 1.0f)
            back = f;
    }
    ASSERT_GT(died, 0) << "struck down";
    EXPECT_LT(died, 256 + 30 * 20) << "within twenty seconds of standing still";
    ASSERT_GT(back, died) << "back at the checkpoint";
    EXPECT_EQ(t[size_t(kLast)].health, 100.0f) << "whole again";
    EXPECT_EQ(errors.find("encounter: the second wave"), std::string::npos) << "no wave came in: " << errors;
}

} // namespace
