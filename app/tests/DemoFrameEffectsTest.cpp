// The program itself on demo/, without a display: the level's particle
// effects, its lightning, and what the world's scripts do to the room (a
// prop hidden, the ceiling light dimmed, the screen faded, the slab tinted,
// the fog ramped).
#include "app/tests/DemoFrameFixture.h"

namespace {

using namespace DemoFrameTests;

// The level load prepares the effects the pool files name: the breakable
// crate's burst ("master.vfxpools") and the hall's spray (the level's
// pool). The hall_emitter marker's spray runs from the start and holds
// particles after a few frames; the crate's landing starts exactly one
// burst. The effects are read from the snapshot's report here (their
// pictures are the two tests below).
TEST_F(DemoFrame, TheLevelPreparesItsEffectsTheHallsSprayRunsAndTheCrateBurstsOnce)
{
    const fs::path snapshot = root / "effects.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                 {"TIME=3", "EFFECTS=1", "ENTITY=breakable_crate", "NOPLAYER=1", "NOFADE=1"}))
        << "the program saved no frame";
    auto count = [&](const std::string& line) {
        size_t n = 0;
        for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("snapshot: effect prepared Shared/Effects/hall_emitter.vfx"), 1u) << errors;
    EXPECT_EQ(count("snapshot: effect prepared Shared/Effects/crate_burst.vfx"), 1u) << errors;
    EXPECT_EQ(count("snapshot: effect started Shared/Effects/crate_burst.vfx"), 1u) << errors;
    EXPECT_NE(errors.find("snapshot: entity breakable_crate out of the world"), std::string::npos) << errors;
    const std::string running = "snapshot: effect running Shared/Effects/hall_emitter.vfx with ";
    const size_t at = errors.find(running);
    ASSERT_NE(at, std::string::npos) << errors;
    const int live = std::atoi(errors.c_str() + at + running.size());
    EXPECT_GE(live, 10) << "12 a second living 1.5 s";
    EXPECT_LE(live, 19);
}

// Vazid points awarded past the 100 the player's first level is left at
// (the run that names "levelup" gives 150 at a second) raise it a level, and
// the level-up starts the player's "Orsek_Levelup_VFX" on it, where it
// stands: its motes are alive at two seconds. A run without the award
// starts no such effect.
TEST_F(DemoFrame, PointsPastItsFirstLevelRaiseThePlayerALevelAndItsEffectBurstsWhereItStands)
{
    const std::string started = "snapshot: effect started Shared/Effects/levelup.vfx at ";
    for (const bool awarded : {true, false}) {
        SCOPED_TRACE(awarded ? "150 points at a second" : "no points");
        const fs::path snapshot = root / (awarded ? "levelup.bmp" : "no-levelup.bmp");
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                     {"TIME=2", "EFFECTS=1", "ENTITY=Player",
                                      awarded ? "QO_DEMO_ONLY=levelup" : "QO_DEMO_ONLY=none"}))
            << "the program saved no frame";
        const size_t at = errors.find(started);
        if (!awarded) {
            EXPECT_EQ(at, std::string::npos) << errors;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(started, at + 1), std::string::npos) << "one level, one effect: " << errors;
        float x = 0, y = 0, z = 0, px = 0, py = 0, pz = 0, seconds = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + at + started.size(), "%f %f %f", &x, &y, &z), 3) << errors;
        ASSERT_TRUE(EntityAt("Player", &px, &py, &pz, &seconds)) << errors;
        EXPECT_LT(std::hypot(x - px, z - pz), 0.05f) << "at the player's feet";
        EXPECT_NEAR(y, py, 0.05f);
        const std::string running = "snapshot: effect running Shared/Effects/levelup.vfx with ";
        const size_t live = errors.find(running);
        ASSERT_NE(live, std::string::npos) << errors;
        EXPECT_EQ(std::atoi(errors.c_str() + live + running.size()), 40) << "its burst of 40, alive for 1.2 s";
    }
}

// The hall's spray (the hall_emitter marker by the back wall) rises as a
// column of orange sprites left of the obelisk, seen through the doorway
// from the camera's start; at the first frame nothing has been emitted yet.
// Orange: much more red than blue and a green the bricks behind lack.
TEST_F(DemoFrame, TheHallsSprayRisesAsAColumnOfOrangeSpritesBesideTheObelisk)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "spray.bmp", root / "spray-60.bmp", "1,60", "QO_FRAME_SNAPSHOT",
                                   {"QO_FRAME_SNAPSHOT_NOPLAYER=1", "QO_FRAME_SNAPSHOT_NOFADE=1"}))
        << "the program saved no frame";
    Picture first, later;
    ASSERT_TRUE(LoadPicture((root / "spray-1.bmp").string(), &first));
    ASSERT_TRUE(LoadPicture((root / "spray-60.bmp").string(), &later));
    int x = 0, bottom = 0, top = 0;
    Project(-0.7f, 0.2f, -9.6f, later, &x, &bottom);
    Project(-0.7f, 2.5f, -9.6f, later, &x, &top);
    const auto orange = [](const Rgb& c) { return c.r - c.b > 90 && c.g > 110; };
    EXPECT_EQ(CountPixels(first, x - 22, top, x + 22, bottom, orange), 0) << "no particle yet at the first frame";
    EXPECT_GE(CountPixels(later, x - 22, top, x + 22, bottom, orange), 100) << "the spray after 2 s";
}

// With the lightning-link option a bolt of the demo's lightning (the first
// of the global pack's lightning list) runs from the obelisk's middle, 1.2
// above its base at (0, 0, -4.5), to the slab's top at (1, 0.2, -6.5), seen
// through the doorway: its blue glow, added over the bricks and the floor,
// lights pixels between the two points and none well away from them;
// without the option the same place holds no such pixel.
TEST_F(DemoFrame, TheLightningLinkOptionDrawsABoltFromTheObeliskToTheSlab)
{
    const auto blue = [](const Rgb& c) { return c.b > c.r + 20 && c.b > 120; };
    int elsewhere[2] = {0, 0};   // such pixels (the HUD's, a teal prop's) away from the line, with and without
    for (const bool linked : {true, false}) {
        const fs::path shot = root / (linked ? "link.bmp" : "plain.bmp");
        std::vector<std::string> options = {"QO_FRAME_SNAPSHOT_NOPLAYER=1", "QO_FRAME_SNAPSHOT_NOFADE=1"};
        if (linked)
            options.push_back("QO_LIGHTNING_LINK=obelisk,slab");
        ASSERT_TRUE(RunUntilSnapshot(shot, 60, "QO_FRAME_SNAPSHOT", options)) << "the program saved no frame";
        if (linked) {
            EXPECT_NE(errors.find("QO_LIGHTNING_LINK: lightning from obelisk to slab"), std::string::npos) << errors;
        }
        Picture picture;
        ASSERT_TRUE(LoadPicture(shot.string(), &picture));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Project(0.0f, 1.2f, -4.5f, picture, &x0, &y0);
        Project(1.0f, 0.2f, -6.5f, picture, &x1, &y1);
        const int left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
        const int along = CountPixels(picture, left - 10, top - 10, right + 10, bottom + 10, blue);
        if (linked) {
            EXPECT_GE(along, 40) << "the bolt between (" << x0 << ", " << y0 << ") and (" << x1 << ", " << y1 << ")";
        } else {
            EXPECT_EQ(along, 0) << "no bolt without the option";
        }
        elsewhere[linked ? 0 : 1] = CountPixels(picture, 0, 0, picture.width - 1, picture.height - 1, blue) -
                                    CountPixels(picture, left - 40, top - 40, right + 40, bottom + 40, blue);
    }
    EXPECT_EQ(elsewhere[0], elsewhere[1]) << "the bolt lights nothing far from its line";
}

// A run that names "shock" has the obelisk shock the crate resting on the
// slab at 2.5 s: at 3.5 s the room's blue lightning crackles across the
// crate's box, where a run without the shock shows none, and at 6.5 s, the
// shock's three seconds over, its arcs are gone again. At 7 s the obelisk
// strikes the crate with its lightning bolt: at 7.5 s one arc runs from the
// obelisk's foot to the crate.
TEST_F(DemoFrame, TheShockedCrateCracklesWithLightningForTheShocksThreeSecondsAndTheBoltArcsToItAfter)
{
    const auto blue = [](const Rgb& c) { return c.b > c.r + 20 && c.b > 120; };
    const float cx = 1.0f, cy = 0.45f, cz = -6.5f;
    struct Run {
        const char* time;
        bool shock;
        const char* name;
    };
    int around[4] = {}, between[4] = {};
    // The shocked run saves its three pictures in one run: frames 106, 196
    // and 226 (game time runs in fixed steps, frame n at (n - 1) / 30 s).
    const Run runs[] = {{"106,196,226", true, "shock-106.bmp"}, {"TIME=3.5", false, "shock-none.bmp"},
                        {nullptr, true, "shock-196.bmp"}, {nullptr, true, "shock-226.bmp"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(runs[i].name);
        const fs::path shot = root / runs[i].name;
        if (runs[i].shock && runs[i].time) {
            ASSERT_TRUE(RunUntilSnapshotOf(root / "shock.bmp", root / "shock-226.bmp", runs[i].time, "QO_FRAME_SNAPSHOT",
                                           {"NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=shock"}))
                << "the program saved no frame";
            EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        } else if (runs[i].time) {
            ASSERT_TRUE(RunUntilSnapshot(shot, 1, "QO_FRAME_SNAPSHOT", {runs[i].time, "NOPLAYER=1", "NOFADE=1"}))
                << "the program saved no frame";
            EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        }
        Picture picture;
        ASSERT_TRUE(LoadPicture(shot.string(), &picture));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Project(cx - 0.6f, cy + 0.6f, cz, picture, &x0, &y0);
        Project(cx + 0.6f, cy - 0.6f, cz, picture, &x1, &y1);
        around[i] = CountPixels(picture, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), blue);
        // Halfway from the obelisk's foot (0, 0, -4.5) to the crate.
        Project(0.2f, 0.6f, -5.5f, picture, &x0, &y0);
        Project(0.8f, -0.1f, -5.5f, picture, &x1, &y1);
        between[i] = CountPixels(picture, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), blue);
    }
    EXPECT_GE(around[0], around[1] + 30) << "arcs over the shocked crate";
    EXPECT_LE(around[2], around[1] + 5) << "none once the shock is over";
    EXPECT_GE(between[3], between[2] + 5) << "the bolt's arc between the obelisk and the crate";
}

// The breakable crate lands on the hall's floor at about 0.87 s of game
// time and bursts there: at frame 33 (1.1 s) yellow splinter sprites fly
// round where it landed; 3 s later the burst is over and none are left.
TEST_F(DemoFrame, TheBreakableCratesBurstThrowsYellowSpritesWhereItLandsAndIsGoneThreeSecondsLater)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "burst.bmp", root / "burst-123.bmp", "33,123", "QO_FRAME_SNAPSHOT",
                                   {"QO_FRAME_SNAPSHOT_NOPLAYER=1", "QO_FRAME_SNAPSHOT_NOFADE=1",
                                    "QO_FRAME_SNAPSHOT_ENTITY=breakable_crate"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("snapshot: entity breakable_crate out of the world"), std::string::npos) << errors;
    Picture burst, after;
    ASSERT_TRUE(LoadPicture((root / "burst-33.bmp").string(), &burst));
    ASSERT_TRUE(LoadPicture((root / "burst-123.bmp").string(), &after));
    int x = 0, y = 0;
    Project(1.5f, 0.3f, -8.5f, burst, &x, &y);   // where the crate shattered
    const auto yellow = [](const Rgb& c) { return c.r > 190 && c.g > 150 && c.b < 110; };
    EXPECT_GE(CountPixels(burst, x - 70, y - 60, x + 70, y + 40, yellow), 20) << "the burst's sprites";
    EXPECT_EQ(CountPixels(after, x - 70, y - 60, x + 70, y + 40, yellow), 0) << "the burst is over";
}

// The world's script finds the prop beside the doorway by its name and hides
// it once the world has run for a second: its sea-green box stands on the
// annex's floor left of the doorway at half a second, and at a second and a
// half the wall behind shows there while the prop is still in the world.
TEST_F(DemoFrame, TheWorldsScriptHidesThePropBesideTheDoorwayAfterTheFirstSecond)
{
    struct When {
        const char* time;
        int frame;
        bool seen;
    };
    // One run saves both pictures: at 0.5 s and at frame 46, 1.5 s (game time
    // runs in fixed steps, frame n at (n - 1) / 30 s).
    ASSERT_TRUE(RunUntilSnapshotOf(root / "prop.bmp", root / "prop-46.bmp", "1,46", "QO_FRAME_SNAPSHOT",
                                   {"TIME=0.5", "ENTITY=doorway_prop", "NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=hide"}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const When& when : {When{"0.5", 1, true}, When{"1.5", 46, false}}) {
        SCOPED_TRACE(std::string("after ") + when.time + " s");
        const fs::path snapshot = root / ("prop-" + std::to_string(when.frame) + ".bmp");
        errors = WrittenWith(all, snapshot);
        EXPECT_NE(errors.find("snapshot: entity doorway_prop at "), std::string::npos) << "the prop is in the world";
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        int x = 0, y = 0;
        Project(-2.5f, 0.25f, 0.8f, picture, &x, &y);  // "doorway_prop" of the training room's description
        const Rgb c = MeanAround(picture, x, y);
        const bool seaGreen = c.g > c.r + 60 && c.b > c.r + 50;
        EXPECT_EQ(seaGreen, when.seen) << c.r << " " << c.g << " " << c.b << " at " << x << ", " << y;
    }
}

// With QO_DEMO_ONLY=dim the world's script dims the ceiling light to a
// quarter of its strength after the first second: the hall's floor under
// the light is darker at a second and a half than at half a second. One run
// saves both pictures: at 0.5 s and at frame 46, 1.5 s (frame n at (n - 1) /
// 30 s).
TEST_F(DemoFrame, TheWorldsScriptDimsTheCeilingLightAfterTheFirstSecond)
{
    int brightness[2] = {};
    ASSERT_TRUE(RunUntilSnapshotOf(root / "dim.bmp", root / "dim-46.bmp", "1,46", "QO_FRAME_SNAPSHOT",
                                   {"TIME=0.5", "NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=dim"}))
        << "the program saved no frame";
    const std::string all = errors;
    const char* const times[2] = {"0.5", "1.5"};
    const int frames[2] = {1, 46};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::string("after ") + times[i] + " s");
        const fs::path snapshot = root / ("dim-" + std::to_string(frames[i]) + ".bmp");
        errors = WrittenWith(all, snapshot);
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        int x = 0, y = 0;
        Project(1.2f, 0.0f, -2.0f, picture, &x, &y);   // the floor below "ceiling_light", right of the obelisk
        brightness[i] = MeanAround(picture, x, y).Sum();
    }
    EXPECT_LT(brightness[1] + 15, brightness[0]) << brightness[0] << " then " << brightness[1];
}

// With QO_DEMO_ONLY=fade the world's script fades the screen out to black
// over a second at 2 s and back in over a second at 3.5 s: the frame is
// black at 3.2 s and the hall is back at 4.8 s. One run saves both
// pictures: at 3.2 s and at frame 145, 4.8 s (frame n at (n - 1) / 30 s).
TEST_F(DemoFrame, TheWorldsScriptFadesTheScreenToBlackAndBackIn)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "fade.bmp", root / "fade-145.bmp", "1,145", "QO_FRAME_SNAPSHOT",
                                   {"TIME=3.2", "NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=fade"}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const auto& [time, black] : {std::pair{"3.2", true}, std::pair{"4.8", false}}) {
        SCOPED_TRACE(std::string("after ") + time + " s");
        const fs::path snapshot = root / (black ? "fade-1.bmp" : "fade-145.bmp");
        errors = WrittenWith(all, snapshot);
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        int brightest = 0;
        for (const auto& [fx, fy] : {std::pair{0.25f, 0.5f}, std::pair{0.5f, 0.5f}, std::pair{0.75f, 0.6f},
                                     std::pair{0.5f, 0.85f}})
            brightest = std::max(brightest, MeanAround(picture, int(fx * float(picture.width)),
                                                       int(fy * float(picture.height))).Sum());
        if (black)
            EXPECT_LT(brightest, 6) << "the screen is covered";
        else
            EXPECT_GT(brightest, 60) << "the hall is in view";
    }
}

// With QO_DEMO_ONLY=tint the world's script gives the floor slab a brick-red
// colour of its own instance at a second and a half: its grey-blue top turns
// red. One run saves both pictures: at 1 s and at frame 61, 2 s (frame n at
// (n - 1) / 30 s).
TEST_F(DemoFrame, TheWorldsScriptTintsTheSlabThroughItsInstancesMaterialProperty)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "tint.bmp", root / "tint-61.bmp", "1,61", "QO_FRAME_SNAPSHOT",
                                   {"TIME=1.0", "NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=tint"}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const auto& [time, red] : {std::pair{"1.0", false}, std::pair{"2.0", true}}) {
        SCOPED_TRACE(std::string("after ") + time + " s");
        const fs::path snapshot = root / (red ? "tint-61.bmp" : "tint-1.bmp");
        errors = WrittenWith(all, snapshot);
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        int x = 0, y = 0;
        Project(0.6f, 0.2f, -5.9f, picture, &x, &y);   // the slab's top, left of the crates resting on it
        const Rgb c = MeanAround(picture, x, y);
        EXPECT_EQ(c.r > c.g + 40 && c.r > c.b + 40, red) << c.r << " " << c.g << " " << c.b << " at " << x << ", " << y;
    }
}

// The world's visual script (a marker of the training room's set) plays when
// the run asks for it: it waits a second, ramps the fog density from the
// current value to 0.35 over the next second, and a little later prints the
// density the renderer holds. Both rooms fog exponentially toward a pale
// blue-grey at a density of 0, so before the ramp, and in a run that asks
// for another action (the script then stays at its first node), the hall's
// back wall, the farthest surface the camera's start sees through the
// doorway, shows its brick red; at 2.5 s it has gone into the fog. One run
// with the fog saves its pictures at 0.5 s and at frame 76, 2.5 s (frame n
// at (n - 1) / 30 s).
TEST_F(DemoFrame, TheWorldsVisualScriptRampsTheFogAndTheFarWallFadesIntoIt)
{
    struct Run {
        const char* only;
        const char* time;
        bool fogged;
        const char* picture;   // of the run with the fog
    };
    const Rgb fogColour{int(0.55f * 255), int(0.6f * 255), int(0.7f * 255)};   // the sectors' mFogColor
    const auto distance = [](const Rgb& a, const Rgb& b) {
        return std::sqrt(float((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)));
    };
    float before = 0.0f;
    ASSERT_TRUE(RunUntilSnapshotOf(root / "fog.bmp", root / "fog-76.bmp", "1,76", "QO_FRAME_SNAPSHOT",
                                   {"TIME=0.5", "NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=fog"}))
        << "the program saved no frame";
    const std::string fogRun = errors;
    for (const Run& run : {Run{"fog", "0.5", false, "fog-1.bmp"}, Run{"fog", "2.5", true, "fog-76.bmp"}, Run{"hide", "2.5", false, nullptr}}) {
        SCOPED_TRACE(std::string("QO_DEMO_ONLY=") + run.only + " at " + run.time + " s");
        fs::path snapshot = root / "fog-hide.bmp";
        if (run.picture) {
            snapshot = root / run.picture;
            errors = WrittenWith(fogRun, snapshot);
        } else {
            ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                         {std::string("TIME=") + run.time, "NOPLAYER=1", "NOFADE=1",
                                          std::string("QO_DEMO_ONLY=") + run.only}))
                << "the program saved no frame";
        }
        EXPECT_EQ(errors.find("visual script: fog density 0.35") != std::string::npos, run.fogged) << errors;
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        int x = 0, y = 0;
        Project(0.2f, 2.8f, -10.0f, picture, &x, &y);   // the back wall above the obelisk, below the doorway's top
        const Rgb wall = MeanAround(picture, x, y);
        const float away = distance(wall, fogColour);
        std::fprintf(stderr, "the far wall at %s s (%s): %d %d %d, %.0f from the fog colour\n", run.time, run.only, wall.r,
                     wall.g, wall.b, double(away));
        if (run.fogged) {
            EXPECT_GT(wall.b, wall.r) << "the fog's blue-grey";
            EXPECT_LT(away, before * 0.6f) << "much nearer the fog colour";
        } else {
            EXPECT_GT(wall.r, wall.b + 20) << "brick red";
            if (before == 0.0f)
                before = away;
            else
                EXPECT_NEAR(away, before, 15.0f) << "without the ramp, as before it";
        }
    }
}

} // namespace
