// The program itself on demo/, without a display: the training room and its
// props. The frame it composes after the room has loaded shows the floors and
// walls, the obelisk lit from the lights' side and its shadow on the floor,
// under the clear colour of the sector the camera stands in; the crates fall
// onto the slab, sleep there, are pushed, lifted, driven, struck, blown up
// and thrown; the column swings, its banner hangs and blows; the breakable
// pillar stands, breaks and carries its ledge and what rests on it down.
#include "app/tests/DemoFrameFixture.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <array>

namespace {

using namespace DemoFrameTests;

// The struck crate where it rests on the slab before anything moves it.
constexpr float kStruckCrateRest[3] = {1.45f, 0.45f, -5.95f};

// Four points at the lower left of the struck crate's face toward the camera
// where it rests (its right edge is behind the doorway's post; above, the
// line of sight runs on to the shards of the breakable crate behind): each
// shows the crate's warm wood, or none of it.
void ExpectWoodWhereTheStruckCrateRests(const Picture& picture, bool wood)
{
    const auto isWood = [](const Rgb& c) { return c.r > 100 && c.b * 10 < c.r * 3; };
    const float half = 0.25f;
    for (const float dy : {-0.15f, -0.05f})
        for (const float dx : {-0.15f, -0.05f}) {
            int px = 0, py = 0;
            Project(kStruckCrateRest[0] + dx, kStruckCrateRest[1] + dy, kStruckCrateRest[2] + half, picture, &px, &py);
            ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height);
            const Rgb c = picture.At(px, py);
            EXPECT_EQ(isWood(c), wood) << "where the crate rested (" << dx << ", " << dy << "): " << c.r << " " << c.g
                                       << " " << c.b;
        }
}

// The first frame once the fade-in from black is over shows the room as a
// later one does: its submission, environment and lights are not left to a
// frame that never came before it. The fade takes a second of game time and
// at least 30 frames.
TEST_F(DemoFrame, TheTrainingRoomShowsTheObeliskLitFromTheLightsSideAndItsShadowOnTheFloor)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "frame.bmp", root / "frame-40.bmp", "31,40", "QO_FRAME_SNAPSHOT", {"TIME=1.1", "NOPLAYER=1"}))
        << "the program saved no frame";
    for (const int frame : {31, 40}) {
        SCOPED_TRACE("world frame " + std::to_string(frame));
        const fs::path snapshot = root / ("frame-" + std::to_string(frame) + ".bmp");
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        ExpectTheTrainingRoomSeenFromTheStart(picture);
    }
}

// A script fades the obelisk to a quarter of its opacity at a second (the
// entity's fade, which sets its display's alpha): the frame at two seconds
// draws its model's items with that alpha, where a run without the fade
// draws them opaque. The run without the fade plays none of the script's
// other actions either.
TEST_F(DemoFrame, AScriptsFadeDrawsTheObeliskAtAQuarterOfItsOpacity)
{
    const char* const runs[2] = {"QO_DEMO_ONLY=none", "QO_DEMO_ONLY=alpha"};
    std::string reports[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runs[i]);
        const fs::path snapshot = root / ("alpha-" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", {"TIME=2", "NOPLAYER=1", "ENTITY=obelisk", runs[i]}))
            << "the program saved no frame";
        const size_t at = errors.find("snapshot: entity obelisk at ");
        ASSERT_NE(at, std::string::npos) << errors;
        reports[i] = errors.substr(at, errors.find('\n', at) - at);
    }
    EXPECT_EQ(reports[0].find("drawn alpha"), std::string::npos) << reports[0];
    const size_t at = reports[1].find(", drawn alpha ");
    ASSERT_NE(at, std::string::npos) << reports[1];
    const int alpha = std::atoi(reports[1].c_str() + at + 14);
    EXPECT_GE(alpha, 63) << reports[1];
    EXPECT_LE(alpha, 64) << reports[1];
}

// The training room fades in from black: the second frame of the world is
// at most half as bright as the sixtieth, the fade's overlay drawn over the
// whole frame.
TEST_F(DemoFrame, TheTrainingRoomFadesInFromBlackWhenItStarts)
{
    const fs::path snapshot = root / "fade.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "fade-60.bmp", "2,60", "QO_FRAME_SNAPSHOT", {"QO_FRAME_SNAPSHOT_NOPLAYER=1"}))
        << "the program saved no frame";
    long brightness[2] = {};
    const int frames[2] = {2, 60};
    for (int i = 0; i < 2; ++i) {
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("fade-" + std::to_string(frames[i]) + ".bmp")).string(), &picture)) << SDL_GetError();
        for (const Rgb& p : picture.pixels)
            brightness[i] += p.Sum();
        brightness[i] /= long(picture.pixels.size());
    }
    EXPECT_GT(brightness[1], 0) << "the later frame is black";
    EXPECT_LE(brightness[0] * 2, brightness[1]) << "frame 2: " << brightness[0] << ", frame 60: " << brightness[1];
}

// The crate starts with its base 2 above the floor slab right of the
// obelisk, seen through the doorway, and falls onto it: after 3 s of game
// time it rests there, and the picture shows its box where it lies, not
// where it started.
TEST_F(DemoFrame, TheCrateFallsOntoTheSlabAndRestsThereInView)
{
    const fs::path snapshot = root / "crate.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", {"TIME=3", "ENTITY=crate", "NOPLAYER=1"}))
        << "the program saved no frame";
    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_TRUE(EntityAt("crate", &x, &y, &z, &seconds)) << errors;
    EXPECT_GE(seconds, 3.0f);

    // The slab, 1.6 square, stands at (1, 0, -6.5) with its top at 0.2; the
    // crate, 0.5 on a side, has its origin at its centre.
    const float slabTop = 0.2f, half = 0.25f;
    EXPECT_NEAR(y, slabTop + half, 0.01f) << "the crate rests on the slab";
    EXPECT_LT(std::fabs(x - 1.0f), 0.8f - half) << "the crate lies wholly on the slab";
    EXPECT_LT(std::fabs(z + 6.5f), 0.8f - half) << "the crate lies wholly on the slab";

    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    // The crate's warm wood against the bricks behind it (more blue for
    // their red) and the grey slab and floor.
    const auto wood = [](const Rgb& c) { return c.r > 100 && c.b * 10 < c.r * 3; };
    const float front = z + half;   // the face toward the camera
    for (const float dy : {-0.15f, 0.0f, 0.15f})
        for (const float dx : {-0.15f, 0.0f, 0.15f}) {
            int px = 0, py = 0;
            Project(x + dx, y + dy, front, picture, &px, &py);
            ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height);
            const Rgb c = picture.At(px, py);
            EXPECT_TRUE(wood(c)) << "the crate's face at (" << dx << ", " << dy << "): " << c.r << " " << c.g << " " << c.b;
        }
    struct Away {
        const char* what;
        float x, y, z;
    };
    for (const Away& a : {Away{"above it", x, y + 0.4f, z}, Away{"where it started", 1.0f, 2.45f, -6.5f},
                          Away{"beside it on the slab", x - 0.4f, slabTop, z + half}}) {
        int px = 0, py = 0;
        Project(a.x, a.y, a.z, picture, &px, &py);
        const Rgb c = picture.At(px, py);
        EXPECT_FALSE(wood(c)) << a.what << ": " << c.r << " " << c.g << " " << c.b;
    }
}

// The two crates over the slab fall from the start and land within a second;
// resting there, the kit sends them to sleep at about 2.7 s, and their
// bodies then read asleep to their entities, as the kit's own sleep tells
// them. The bolt strikes the second at about 3 s. One run saves a picture
// at 0.4 s and one at frame 88, 2.9 s (game time runs in fixed steps, frame n
// at (n - 1) / 30 s).
TEST_F(DemoFrame, TheCratesReadAwakeWhileTheyFallAndAsleepOnceTheKitSendsThemToSleepOnTheSlab)
{
    struct Run {
        const char* time;
        const char* picture;
        bool falling;
        float awake;
    };
    ASSERT_TRUE(RunUntilSnapshotOf(root / "crates-asleep.bmp", root / "crates-asleep-88.bmp", "1,88", "QO_FRAME_SNAPSHOT",
                                   {"TIME=0.4", "ENTITY=crate,struck_crate", "NOPLAYER=1"}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const Run& run : {Run{"0.4", "crates-asleep-1.bmp", true, 1.0f}, Run{"2.9", "crates-asleep-88.bmp", false, 0.0f}}) {
        SCOPED_TRACE(run.time);
        errors = WrittenWith(all, root / run.picture);
        for (const char* name : {"crate", "struck_crate"}) {
            SCOPED_TRACE(name);
            float x = 0, y = 0, z = 0, seconds = 0;
            ASSERT_TRUE(EntityAt(name, &x, &y, &z, &seconds)) << errors;
            EXPECT_EQ(y > 0.46f, run.falling) << "height " << y << " after " << seconds << " s";
            EXPECT_EQ(EntityValue(name, "body awake"), run.awake) << errors;
        }
    }
}

// A run that names "push" has the world's script shove the resting crate
// along the slab at 2 s through "physics": half a second later it has left
// its rest toward +x, and by 4 s it has gone on at least as far and lies
// still on the slab, a little further along. One run saves a picture at
// 2.5 s and one at frame 121, 4 s (frame n at (n - 1) / 30 s).
TEST_F(DemoFrame, TheScriptsImpulseShovesTheRestingCrateAlongTheSlab)
{
    const float restX = 1.0f, restY = 0.45f, restZ = -6.5f;
    float moved[2] = {};
    ASSERT_TRUE(RunUntilSnapshotOf(root / "push.bmp", root / "push-121.bmp", "1,121", "QO_FRAME_SNAPSHOT",
                                   {"TIME=2.5", "ENTITY=crate", "NOPLAYER=1", "QO_DEMO_ONLY=push"}))
        << "the program saved no frame";
    const std::string all = errors;
    const char* times[] = {"TIME=2.5", "TIME=4"};
    const char* pictures[] = {"push-1.bmp", "push-121.bmp"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(times[i]);
        errors = WrittenWith(all, root / pictures[i]);
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt("crate", &x, &y, &z, &seconds)) << errors;
        EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
        EXPECT_NEAR(z, restZ, 0.1f) << "pushed along x only";
        EXPECT_NEAR(y, restY, 0.05f) << "still on the slab";
        moved[i] = x - restX;
    }
    EXPECT_GT(moved[0], 0.05f) << "moved within half a second of the push";
    EXPECT_GE(moved[1], moved[0] - 0.01f) << "and no way back";
}

// A run that names "lift" has the world's script make the crate resting on
// the slab a lift at 2 s through "physics": its body keyframed and given half
// a unit a second upward, and at 3 s no speed at all. At frame 85 (2.8 s;
// game time runs in fixed steps, frame n at (n - 1) / 30 s) it has risen
// 0.4 off the slab with nothing under it, and at frame 109 (3.6 s) it hangs
// half a unit above its rest where it stopped, in place over the slab.
TEST_F(DemoFrame, TheScriptsLiftRaisesTheKeyframedCrateOffTheSlabAndHoldsItThere)
{
    const float restX = 1.0f, restY = 0.45f, restZ = -6.5f;
    ASSERT_TRUE(RunUntilSnapshotOf(root / "lift.bmp", root / "lift-109.bmp", "85,109", "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=crate", "NOPLAYER=1", "QO_DEMO_ONLY=lift"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    const std::string prefix = "snapshot: entity crate at ";
    const float rises[] = {0.4f, 0.5f};
    size_t line = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "2.8 s" : "3.6 s");
        line = errors.find(prefix, line);
        ASSERT_NE(line, std::string::npos) << errors;
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + line + prefix.size(), "%f %f %f after %f s", &x, &y, &z, &seconds), 4);
        line += prefix.size();
        EXPECT_NEAR(y - restY, rises[i], 0.04f) << "at " << seconds << " s";
        EXPECT_NEAR(x, restX, 0.02f);
        EXPECT_NEAR(z, restZ, 0.02f);
    }
}

// A run that names "spline" drives the falling crate along the spline
// "crate_path" from 2 s as a keyframed body: each frame its drive gives it
// the speed that takes it to the path's next point, so it lies on the path
// a knot a second from its rest (0.65 a second toward the doorway on the
// second leg, 1 a second to the right on the third) and stops at its end.
// Rigid, it sweeps the struck crate, which no bolt strikes in this run, off
// the slab to the right and onto the floor; at 5 s the picture shows the
// driven crate's wood where the struck crate rested, and at 7 s none there.
TEST_F(DemoFrame, TheSplineDrivesTheKeyframedCrateAlongItsPathAndItSweepsTheStruckCrateOff)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "spline.bmp", root / "spline-210.bmp", "100,150,180,210", "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=crate,struck_crate", "NOPLAYER=1", "QO_DEMO_ONLY=spline"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    struct Row {
        const char* when;
        float x, y, z;     // on the path
        float vx, vz;      // the drive's speed
    };
    const Row rows[] = {
        {"3.3 s, second leg", 0.4f, 0.5f, -6.383f, 0.0f, 0.65f},
        {"5.0 s, third leg", 1.4f, 0.5f, -5.95f, 1.0f, 0.0f},
        {"6.0 s, the path's end", 2.4f, 0.5f, -5.95f, 1.0f, 0.0f},
        {"7.0 s, stopped past its end", 2.43f, 0.5f, -5.95f, 0.0f, 0.0f},
    };
    const std::string prefix = "snapshot: entity crate at ";
    size_t line = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        line = errors.find(prefix, line);
        ASSERT_NE(line, std::string::npos) << errors;
        float x = 0, y = 0, z = 0, seconds = 0, vx = 0, vy = 0, vz = 0;
        ASSERT_EQ(std::sscanf(errors.c_str() + line + prefix.size(), "%f %f %f after %f s, keyframed moving %f %f %f", &x, &y,
                              &z, &seconds, &vx, &vy, &vz),
                  7)
            << errors.substr(line, 160);
        line += prefix.size();
        EXPECT_NEAR(x, row.x, 0.05f);
        EXPECT_NEAR(y, row.y, 0.01f);
        EXPECT_NEAR(z, row.z, 0.05f);
        EXPECT_NEAR(vx, row.vx, 0.05f);
        EXPECT_NEAR(vy, 0.0f, 0.01f);
        EXPECT_NEAR(vz, row.vz, 0.05f);
    }

    // The struck crate: at rest until the sweep reaches it, then ahead of
    // the driven crate, and at last on the floor right of the slab.
    const float restX = kStruckCrateRest[0], restY = kStruckCrateRest[1], half = 0.25f;
    std::vector<std::array<float, 3>> struck;
    const std::string struckPrefix = "snapshot: entity struck_crate at ";
    for (size_t at = errors.find(struckPrefix); at != std::string::npos; at = errors.find(struckPrefix, at + 1)) {
        std::array<float, 3> p{};
        ASSERT_EQ(std::sscanf(errors.c_str() + at + struckPrefix.size(), "%f %f %f", &p[0], &p[1], &p[2]), 3);
        struck.push_back(p);
    }
    ASSERT_EQ(struck.size(), 4u) << errors;
    EXPECT_NEAR(struck[0][0], restX, 0.02f) << "untouched before the sweep";
    EXPECT_NEAR(struck[0][1], restY, 0.02f);
    EXPECT_GT(struck[1][0], 1.4f + 2 * half - 0.05f) << "pushed ahead of the driven crate";
    EXPECT_GT(struck[3][0], 1.8f + half) << "off the slab's right edge";
    EXPECT_NEAR(struck[3][1], half, 0.03f) << "on the floor";

    for (const bool during : {true, false}) {
        SCOPED_TRACE(during ? "5.0 s" : "7.0 s");
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / (during ? "spline-150.bmp" : "spline-210.bmp")).string(), &picture)) << SDL_GetError();
        ExpectWoodWhereTheStruckCrateRests(picture, during);
    }
}

// The struck crate rests on the slab beside the falling crate, nearer the
// doorway, until the world's script fires a bolt at it at 3 s: a second
// later the bolt's hit has knocked it at least a metre from its rest, the
// bolt's slot is idle (its Ren out of the world again), and the picture
// shows none of the crate's wood where it rested.
TEST_F(DemoFrame, TheBoltKnocksTheStruckCrateOffTheSlab)
{
    const fs::path snapshot = root / "struck.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", {"TIME=4", "ENTITY=struck_crate,Projectile_0", "NOPLAYER=1"}))
        << "the program saved no frame";
    const float restX = kStruckCrateRest[0], restY = kStruckCrateRest[1], restZ = kStruckCrateRest[2];
    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_TRUE(EntityAt("struck_crate", &x, &y, &z, &seconds)) << errors;
    EXPECT_GE(seconds, 4.0f);
    EXPECT_GE(std::hypot(x - restX, y - restY, z - restZ), 1.0f) << "at " << x << " " << y << " " << z;
    EXPECT_GT(x, restX) << "knocked along the bolt's flight";
    EXPECT_NE(errors.find("snapshot: entity Projectile_0 out of the world"), std::string::npos) << errors;

    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ExpectWoodWhereTheStruckCrateRests(picture, false);
}

// A run that names "grenade" leaves the struck crate on the slab and
// throws a grenade at 8 s from the air before the hall's back wall to a
// point on the floor behind the two crates and to their right: at 8.23 s
// (frame 248) it is in the air on its way, by 9.5 s (frame 286) its model
// lies within a metre of the aim point with both crates still at rest, and
// once its fuse has burnt out the blast has thrown the struck crate at least
// half a metre (at 11 s, frame 330, the model is out of the world again).
// The frames before and after the blast show the crate's wood in two
// places: where it rested and where it lies.
TEST_F(DemoFrame, TheGrenadeArcsToTheCratesAndItsBlastThrowsThem)
{
    const fs::path snapshot = root / "grenade.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "grenade-330.bmp", "248,286,330", "QO_FRAME_SNAPSHOT",
                                   {"NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=grenade",
                                    "ENTITY=GrenadePoolActor_0_crate_shard.actor.xml,crate,struck_crate"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    // The report of an entity in the snapshot of a frame: "at" with its place, or "out of the world".
    const auto report = [&](const std::string& name, int frame) {
        const size_t saved = errors.find("world frame " + std::to_string(frame) + " saved");
        const size_t previous = saved == std::string::npos ? saved : errors.rfind(" saved as ", saved);
        const size_t line = saved == std::string::npos ? saved : errors.rfind("snapshot: entity " + name + " ", saved);
        if (line == std::string::npos || (previous != std::string::npos && line < previous))
            return std::string();
        return errors.substr(line, errors.find('\n', line) - line);
    };
    const auto at = [&](const std::string& name, int frame, float* x, float* y, float* z) {
        const std::string line = report(name, frame);
        return std::sscanf(line.c_str(), ("snapshot: entity " + name + " at %f %f %f").c_str(), x, y, z) == 3;
    };
    const std::string model = "GrenadePoolActor_0_crate_shard.actor.xml";
    const float startX = -0.8f, aimX = 1.9f, aimY = 0.1f, aimZ = -7.3f;
    const float restX = 1.45f, restY = 0.45f, restZ = -5.95f;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(at(model, 248, &x, &y, &z)) << "thrown: " << errors;
    EXPECT_GT(y, 0.5f) << "in the air";
    EXPECT_GT(x, startX + 0.5f);
    EXPECT_LT(x, aimX - 0.5f) << "on its way";
    ASSERT_TRUE(at(model, 286, &x, &y, &z)) << errors;
    EXPECT_LE(std::hypot(x - aimX, y - aimY, z - aimZ), 1.0f) << "landed at " << x << " " << y << " " << z;
    ASSERT_TRUE(at("struck_crate", 286, &x, &y, &z)) << errors;
    EXPECT_LE(std::hypot(x - restX, y - restY, z - restZ), 0.05f) << "at rest until the blast";
    EXPECT_EQ(report(model, 330), "snapshot: entity " + model + " out of the world");
    float ax = 0, ay = 0, az = 0;
    ASSERT_TRUE(at("struck_crate", 330, &ax, &ay, &az)) << errors;
    EXPECT_GE(std::hypot(ax - restX, ay - restY, az - restZ), 0.5f) << "thrown to " << ax << " " << ay << " " << az;
    ASSERT_TRUE(at("crate", 330, &x, &y, &z)) << errors;
    EXPECT_GE(std::hypot(x - 1.0f, y - 0.45f, z + 6.5f), 0.5f) << "the other crate too";

    Picture before, after;
    ASSERT_TRUE(LoadPicture((root / "grenade-286.bmp").string(), &before));
    ASSERT_TRUE(LoadPicture((root / "grenade-330.bmp").string(), &after));
    const auto wood = [](const Rgb& c) { return c.r > 100 && c.b * 10 < c.r * 3; };
    // The lower left of its face toward the camera at its rest (its right is
    // behind the doorway's post), the right of that face where it lies (the
    // obelisk may stand before its left).
    int rx = 0, ry = 0, lx = 0, ly = 0;
    Project(restX - 0.15f, restY - 0.1f, restZ + 0.25f, before, &rx, &ry);
    Project(ax + 0.12f, ay - 0.05f, az + 0.25f, after, &lx, &ly);
    EXPECT_TRUE(wood(MeanAround(before, rx, ry))) << "resting before the blast";
    EXPECT_FALSE(wood(MeanAround(before, lx, ly))) << "nothing yet where it will lie";
    EXPECT_FALSE(wood(MeanAround(after, rx, ry))) << "gone from its rest";
    EXPECT_TRUE(wood(MeanAround(after, lx, ly))) << "where it lies after the blast";
}

// A run that names "scorch" sets off a faint scorch blast at 2 s just in
// front of the struck crate's face toward the camera: the decal matrix's
// scorch-on-wood row leaves its blue square projected onto the crate's
// model where the blast met the face, drawn by the opaque pass over the
// crate's own colour. Before the blast (frame 50) the face is wood
// throughout; after it (frame 75) blue at the hit and wood beside it.
TEST_F(DemoFrame, TheScorchBlastLeavesItsDecalProjectedOntoTheStruckCratesFace)
{
    const fs::path snapshot = root / "scorch.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "scorch-75.bmp", "50,75", "QO_FRAME_SNAPSHOT",
                                   {"NOPLAYER=1", "NOFADE=1", "QO_DEMO_ONLY=scorch"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    Picture before, after;
    ASSERT_TRUE(LoadPicture((root / "scorch-50.bmp").string(), &before));
    ASSERT_TRUE(LoadPicture((root / "scorch-75.bmp").string(), &after));
    // The wood of the face, in the shade the hall's light leaves on it.
    const auto wood = [](const Rgb& c) { return c.r > 100 && c.b * 10 < c.r * 4; };
    const auto blue = [](const Rgb& c) { return c.b > 150 && c.r < 110 && c.b > c.g + 40; };
    // The hit on the face (z = -5.7) and a point on the face 0.15 m to its
    // left, beyond the decal's square (0.15 m across).
    const float hitX = 1.45f, hitY = 0.55f, faceZ = -5.7f;
    const struct {
        const char* what;
        const Picture* picture;
        float x;
        bool scorched;
    } cases[] = {
        {"at the hit before the blast", &before, hitX, false},
        {"at the hit after the blast", &after, hitX, true},
        {"beside the hit after the blast", &after, hitX - 0.15f, false},
    };
    for (const auto& c : cases) {
        int px = 0, py = 0;
        Project(c.x, hitY, faceZ, *c.picture, &px, &py);
        const Rgb seen = MeanAround(*c.picture, px, py);
        EXPECT_EQ(blue(seen), c.scorched) << c.what << ": " << seen.r << " " << seen.g << " " << seen.b;
        EXPECT_EQ(wood(seen), !c.scorched) << c.what << ": " << seen.r << " " << seen.g << " " << seen.b;
    }
}

// With the player in the hall, the world's script has its grip lift the
// crate off the slab at 4 s and throw it at the mark on the hall's back wall
// at 6 s: at 5.5 s the crate hangs with its base more than a metre above the
// slab's top, and at 12 s it lies at rest on the floor by the back wall,
// more than 2 m from the slab. One run saves a picture at 5.5 s and one at
// frame 361, 12 s (frame n at (n - 1) / 30 s).
TEST_F(DemoFrame, ThePlayersGripLiftsTheCrateOffTheSlabAndThrowsItAtTheBackWall)
{
    const float slabTop = 0.2f, half = 0.25f;
    ASSERT_TRUE(RunUntilSnapshotOf(root / "grip.bmp", root / "grip-361.bmp", "1,361", "QO_FRAME_SNAPSHOT", {"TIME=5.5", "ENTITY=crate"}))
        << "the program saved no frame";
    const std::string all = errors;
    errors = WrittenWith(all, root / "grip-1.bmp");
    float x = 0, y = 0, z = 0, seconds = 0;
    ASSERT_TRUE(EntityAt("crate", &x, &y, &z, &seconds)) << errors;
    EXPECT_GE(seconds, 5.5f);
    EXPECT_GT(y - half, slabTop + 1.0f) << "lifted: " << x << " " << y << " " << z;
    EXPECT_LT(std::hypot(x - 1.0f, z + 6.5f), 0.8f) << "over the slab";

    errors = WrittenWith(all, root / "grip-361.bmp");
    ASSERT_TRUE(EntityAt("crate", &x, &y, &z, &seconds)) << errors;
    EXPECT_GE(seconds, 12.0f);
    EXPECT_NEAR(y, half, 0.05f) << "at rest on the floor: " << x << " " << y << " " << z;
    EXPECT_GE(std::hypot(x - 1.0f, z + 6.5f), 2.0f) << "away from the slab";
    EXPECT_LT(z, -8.5f) << "by the back wall";
}

// The breakable crate drops with its base 4 above the hall's floor, behind
// the falling crate and to its right, lands harder than its break velocity
// and shatters into the four shards of its break prefab: after 3 s the
// crate is out of the world and its shards rest on the floor about where it
// landed.
TEST_F(DemoFrame, TheBreakableCrateShattersIntoFourShardsOnLanding)
{
    const fs::path snapshot = root / "shards.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT",
                                 {"TIME=3", "ENTITY=breakable_crate,shard_a,shard_b,shard_c,shard_d", "NOPLAYER=1"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("snapshot: entity breakable_crate out of the world"), std::string::npos) << errors;
    const float half = 0.1f;   // the shards are 0.2 on a side, their origins at their centres
    for (const char* shard : {"shard_a", "shard_b", "shard_c", "shard_d"}) {
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt(shard, &x, &y, &z, &seconds)) << shard << " was not found:\n" << errors;
        EXPECT_NEAR(y, half, 0.02f) << shard << " rests on the floor";
        EXPECT_LT(std::hypot(x - 1.5f, z + 8.5f), 1.5f) << shard << " lies where the crate landed";
    }
}

// The column left of the obelisk and behind it, seen through the doorway,
// is a skinned model of three blocks whose chore the world's script starts
// on the first frame: its upper block swings 30 degrees to the left at
// 0.5 s and to the right at 1.5 s, about its joint 1.6 above the floor,
// while the blocks below it stand still. The world's visual script starts
// the column's bone blur on the first frame: the pink trail of the upper
// block's top over the last second lies beside the block on the side it
// swung from, and on the first frame, with one sample kept, none is drawn.
TEST_F(DemoFrame, TheColumnsUpperBlockSwingsToEitherSideInTurn)
{
    const float columnX = -1.0f, front = -6.5f + 0.15f;   // the column's axis and its face toward the camera
    const auto green = [](const Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; };
    // The trail's pink texture at its alpha over the bricks behind.
    const auto pink = [](const Rgb& c) { return c.r > 150 && c.b > 110 && c.r > c.g + 80 && c.b > c.g + 40; };
    // Pink pixels round the upper block, from 1.9 to 2.5 high and 0.6 to
    // either side of the axis, and the middles of its pink and its green there.
    const auto trail = [&](const Picture& picture, float* pinkMiddle, float* greenMiddle) {
        int left = 0, top = 0, right = 0, bottom = 0;
        Project(columnX - 0.6f, 2.5f, front, picture, &left, &top);
        Project(columnX + 0.6f, 1.9f, front, picture, &right, &bottom);
        int pinks = 0, greens = 0;
        double pinkSum = 0, greenSum = 0;
        for (int y = std::max(top, 0); y <= std::min(bottom, picture.height - 1); ++y)
            for (int x = std::max(left, 0); x <= std::min(right, picture.width - 1); ++x) {
                const Rgb c = picture.At(x, y);
                if (pink(c)) {
                    ++pinks;
                    pinkSum += x;
                } else if (green(c)) {
                    ++greens;
                    greenSum += x;
                }
            }
        *pinkMiddle = pinks ? float(pinkSum / pinks) : 0.0f;
        *greenMiddle = greens ? float(greenSum / greens) : 0.0f;
        return pinks;
    };
    // One run saves the three pictures: the first frame, 0.5 s and 1.5 s
    // (game time runs in fixed steps, frame n at (n - 1) / 30 s).
    ASSERT_TRUE(RunUntilSnapshotOf(root / "column.bmp", root / "column-46.bmp", "1,16,46", "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=column", "NOPLAYER=1", "NOFADE=1"}))
        << "the program saved no frame";
    const std::string all = errors;
    std::vector<size_t> reports;
    for (size_t at = all.find("snapshot: entity column"); at != std::string::npos; at = all.find("snapshot: entity column", at + 1))
        reports.push_back(at);
    ASSERT_EQ(reports.size(), 3u) << all;
    {
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / "column-1.bmp").string(), &picture)) << SDL_GetError();
        float pinkMiddle = 0, greenMiddle = 0;
        EXPECT_EQ(trail(picture, &pinkMiddle, &greenMiddle), 0) << "no trail on the first frame";
    }
    struct Moment {
        const char* time;
        float seconds;
        int leans;   // -1 to the left, 1 to the right
        int frame;
        size_t report;
    };
    for (const Moment& m : {Moment{"0.5", 0.5f, -1, 16, 1}, Moment{"1.5", 1.5f, 1, 46, 2}}) {
        SCOPED_TRACE(m.time);
        const fs::path snapshot = root / ("column-" + std::to_string(m.frame) + ".bmp");
        // What the run wrote up to this picture, and the picture's own report.
        const size_t end = m.report + 1 < reports.size() ? reports[m.report + 1] : all.size();
        const std::string upTo = all.substr(0, end);
        errors = all.substr(reports[m.report], end - reports[m.report]);
        // The world's script and its start on the first frame ran without an
        // error: after the host's start its one message names the world.
        const size_t started = upTo.find("script: init: script host started");
        ASSERT_NE(started, std::string::npos) << upTo;
        const std::string named = "script: loaded world trainingroom_kestrines\n";
        const size_t world = upTo.find(named, started + 1);
        ASSERT_NE(world, std::string::npos) << upTo;
        EXPECT_EQ(upTo.find("script: ", started + 1), world) << upTo;
        EXPECT_EQ(upTo.find("script: ", world + 1), std::string::npos) << upTo;
        EXPECT_EQ(upTo.find("animation options"), std::string::npos) << "the options file is in the global pack";
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt("column", &x, &y, &z, &seconds)) << errors;
        EXPECT_NEAR(x, columnX, 1e-3f);
        // A frame step is at most a quarter of a second: the block leans at
        // least half-way by then.
        EXPECT_GE(seconds, m.seconds);
        EXPECT_LE(seconds, m.seconds + 0.25f);

        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        for (const float height : {0.4f, 1.2f}) {
            int px = 0, py = 0;
            Project(columnX, height, front, picture, &px, &py);
            ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height);
            const Rgb c = picture.At(px, py);
            EXPECT_TRUE(green(c)) << "the block standing at " << height << ": " << c.r << " " << c.g << " " << c.b;
        }
        // Across the picture at 2.1, half-way up the upper block, its
        // pixels lie to the side it leans to: their middle more than two
        // pixels off the axis (at 30 degrees it is a dozen).
        int axis = 0, row = 0, from = 0, to = 0, ignored = 0;
        Project(columnX, 2.1f, front, picture, &axis, &row);
        Project(columnX - 0.8f, 2.1f, front, picture, &from, &ignored);
        Project(columnX + 0.8f, 2.1f, front, picture, &to, &ignored);
        ASSERT_TRUE(from >= 0 && to < picture.width && row >= 0 && row < picture.height);
        int count = 0, sum = 0;
        for (int px = from; px <= to; ++px)
            if (green(picture.At(px, row))) {
                ++count;
                sum += px - axis;
            }
        ASSERT_GT(count, 3) << "the upper block at 2.1";
        EXPECT_GT(sum * m.leans, 2 * count) << "the upper block's middle is " << double(sum) / count << " pixels from the axis";

        // The trail behind the block: on the side it came from, away from its lean.
        float pinkMiddle = 0, greenMiddle = 0;
        const int pinks = trail(picture, &pinkMiddle, &greenMiddle);
        EXPECT_GE(pinks, 40) << "the bone blur's trail beside the upper block";
        EXPECT_LT((pinkMiddle - greenMiddle) * float(m.leans), -2.0f)
            << "the trail's middle " << pinkMiddle << ", the block's " << greenMiddle;
    }
}

// The column's middle block, which the swing leaves still, carries a cyan
// banner authored sticking out level to its left, its edge on the block
// fixed. With "ClothLevel" 1 in the preferences the cloth simulates it: by
// 3 s its free edge has fallen below the fixed edge's foot (0.9), while at
// 0.2 s it still stands level, and at 1.5 s, with the upper block swung, no
// banner pixel lies on the column (the cloth keeps off the blocks' boxes).
// With "ClothLevel" 0 the renderer draws the sub-mesh skinned, level in both frames.
TEST_F(DemoFrame, TheColumnsClothBannerFallsFromLevelAndStaysLevelWithClothOff)
{
    const float columnX = -1.0f, z = -6.5f;
    const auto cyan = [](const Rgb& c) { return c.g > c.r + 50 && c.b > c.r + 50 && std::abs(c.g - c.b) < 60; };
    struct Banner {
        int count = 0, lowest = -1;
        double mean = 0;
    };
    // The banner's pixels left of the block, between heights 0.3 and 1.9.
    const auto measure = [&](const Picture& picture) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Project(columnX - 0.8f, 1.9f, z, picture, &x0, &y0);
        Project(columnX - 0.16f, 0.3f, z, picture, &x1, &y1);
        Banner b;
        long sum = 0;
        for (int py = std::max(y0, 0); py <= std::min(y1, picture.height - 1); ++py)
            for (int px = std::max(x0, 0); px <= std::min(x1, picture.width - 1); ++px)
                if (cyan(picture.At(px, py))) {
                    ++b.count;
                    sum += py;
                    b.lowest = std::max(b.lowest, py);
                }
        b.mean = b.count ? double(sum) / b.count : 0.0;
        return b;
    };
    const fs::path prefs = root / "user" / "Preferences" / "com.tessary.quorvaneovertide.plist";
    int foot = 0, ignored = 0;
    for (const int level : {1, 0}) {
        fs::remove_all(root / "user");
        fs::create_directories(prefs.parent_path());
        std::ofstream(prefs) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>ClothLevel</key>"
                                "<string>" << level << "</string></dict></plist>\n";
        // One run a level saves its frames: 0.2 s, 3 s and, simulated, 1.5 s
        // (game time runs in fixed steps, frame n at (n - 1) / 30 s).
        const std::string banner = "banner-" + std::to_string(level);
        ASSERT_TRUE(RunUntilSnapshotOf(root / (banner + ".bmp"), root / (banner + "-91.bmp"), level == 1 ? "7,46,91" : "7,91",
                                       "QO_FRAME_SNAPSHOT", {"ENTITY=column", "NOPLAYER=1", "NOFADE=1"}))
            << "the program saved no frame";
        Banner seen[2];
        for (int i = 0; i < 2; ++i) {
            const char* time = i == 0 ? "0.2" : "3";
            SCOPED_TRACE(std::string("ClothLevel ") + std::to_string(level) + " at " + time);
            Picture picture;
            ASSERT_TRUE(LoadPicture((root / (banner + (i == 0 ? "-7.bmp" : "-91.bmp"))).string(), &picture)) << SDL_GetError();
            Project(columnX - 0.4f, 0.9f, z, picture, &ignored, &foot);
            seen[i] = measure(picture);
            ASSERT_GT(seen[i].count, 100) << "the banner is drawn";
        }
        if (level == 1) {
            // Mid-swing, no banner pixel lies on the column: the cloth keeps off the blocks' boxes.
            Picture picture;
            ASSERT_TRUE(LoadPicture((root / (banner + "-46.bmp")).string(), &picture)) << SDL_GetError();
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            Project(columnX - 0.08f, 2.6f, z, picture, &x0, &y0);
            Project(columnX + 0.6f, 0.1f, z, picture, &x1, &y1);
            int onColumn = 0;
            for (int py = std::max(y0, 0); py <= std::min(y1, picture.height - 1); ++py)
                for (int px = std::max(x0, 0); px <= std::min(x1, picture.width - 1); ++px)
                    onColumn += cyan(picture.At(px, py));
            EXPECT_EQ(onColumn, 0) << "banner pixels within the column's outline at 1.5 s";
            EXPECT_GT(measure(picture).count, 100) << "the banner is drawn beside it";
            EXPECT_LE(seen[0].lowest, foot + 1) << "level at 0.2 s";
            EXPECT_GE(seen[1].lowest, foot + 4) << "its free edge has fallen below the fixed edge's foot by 3 s";
            EXPECT_GE(seen[1].mean, seen[0].mean + 2.0) << "the banner as a whole lies lower";
        } else {
            for (const Banner& b : seen)
                EXPECT_NEAR(b.lowest, foot, 1) << "skinned, level";
            EXPECT_NEAR(seen[1].mean, seen[0].mean, 0.5);
        }
    }
}

// The hall's wind: the level's first frame gives the column's cloth a wind
// along +x, half of which the banner's definition takes. At 3 s it still
// hangs on the block's left, as it does without wind (the banner is edge-on
// to the wind until it twists); by 5 s the wind has carried it round behind
// the column toward +x, off the block's left side, where at 4 s much of it
// still shows (without wind some 340 pixels stay there at 5 s).
TEST_F(DemoFrame, TheHallsWindCarriesTheBannerOffTheColumnsLeftSide)
{
    const float columnX = -1.0f, z = -6.5f;
    const auto cyan = [](const Rgb& c) { return c.g > c.r + 50 && c.b > c.r + 50 && std::abs(c.g - c.b) < 60; };
    // Cyan pixels in the box between the two points (x, y at the banner's depth).
    const auto count = [&](const Picture& picture, float xa, float ya, float xb, float yb) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Project(xa, ya, z, picture, &x0, &y0);
        Project(xb, yb, z, picture, &x1, &y1);
        int n = 0;
        for (int py = std::max(y0, 0); py <= std::min(y1, picture.height - 1); ++py)
            for (int px = std::max(x0, 0); px <= std::min(x1, picture.width - 1); ++px)
                n += cyan(picture.At(px, py));
        return n;
    };
    const fs::path prefs = root / "user" / "Preferences" / "com.tessary.quorvaneovertide.plist";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>ClothLevel</key>"
                            "<string>1</string></dict></plist>\n";
    // One run saves the three frames (game time runs in fixed steps, frame n at (n - 1) / 30 s).
    struct Frame {
        const char* time;
        int frame;
        int atLeast, atMost;   // of the banner's pixels left of the block
    } const frames[] = {{"3", 91, 400, 100000}, {"4", 121, 100, 100000}, {"5", 151, 0, 20}};
    ASSERT_TRUE(RunUntilSnapshotOf(root / "wind.bmp", root / "wind-151.bmp", "91,121,151", "QO_FRAME_SNAPSHOT",
                                   {"ENTITY=column", "NOPLAYER=1", "NOFADE=1"}))
        << "the program saved no frame";
    for (const Frame& f : frames) {
        SCOPED_TRACE(std::string("at ") + f.time + " s");
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("wind-" + std::to_string(f.frame) + ".bmp")).string(), &picture)) << SDL_GetError();
        const int left = count(picture, columnX - 0.8f, 1.9f, columnX - 0.16f, 0.3f);
        EXPECT_GE(left, f.atLeast) << "banner pixels left of the block";
        EXPECT_LE(left, f.atMost) << "banner pixels left of the block";
    }
}

// The breakable pillar stands at the hall's back left (-1.55, 0, -9), 0.6
// square and 1.8 high, seen through the doorway left of the swinging column.
// The level's load builds its destructible object from the model's 144
// tetrahedra and its model then draws through the object's tet texture (the
// load binds its vertices to the tets while the loading screen holds the
// device): a second in, its blue shows over its face below and above the
// column's banner. With destruction off (QO_DESTRUCTION=0) no
// destructible is made and the display draws the model as it stands.
TEST_F(DemoFrame, TheBreakablePillarStandsInTheHallAsADestructibleObjectUnlessDestructionIsOff)
{
    struct Setting {
        const char* name;
        std::vector<std::string> options;
        bool destructible;
    };
    const Setting settings[] = {{"on", {"TIME=1", "ENTITY=pillar", "NOPLAYER=1", "NOFADE=1"}, true},
                                {"off", {"TIME=1", "ENTITY=pillar", "NOPLAYER=1", "NOFADE=1", "QO_DESTRUCTION=0"}, false}};
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const fs::path snapshot = root / (std::string("pillar-") + setting.name + ".bmp");
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 1, "QO_FRAME_SNAPSHOT", setting.options)) << "the program saved no frame";
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt("pillar", &x, &y, &z, &seconds)) << errors;
        EXPECT_NEAR(x, -1.55f, 0.01f);
        EXPECT_NEAR(z, -9.0f, 0.01f);
        const size_t at = errors.find("snapshot: entity pillar at ");
        const std::string report = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_EQ(report.find(", destructible of 144 tets, 0 % broken") != std::string::npos, setting.destructible) << report;
        EXPECT_EQ(report.find(", drawn through its tet texture") != std::string::npos, setting.destructible) << report;

        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        // Its blue against the bricks, the floor, and the banner's cyan.
        const auto blue = [](const Rgb& c) { return c.b > 100 && c.b > c.g + 40 && c.g > c.r + 15; };
        const float front = z + 0.3f;
        for (const float height : {0.3f, 0.5f, 1.5f, 1.7f})
            for (const float dx : {-0.1f, 0.0f, 0.1f}) {
                int px = 0, py = 0;
                Project(x + dx, height, front, picture, &px, &py);
                ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height);
                const Rgb c = picture.At(px, py);
                EXPECT_TRUE(blue(c)) << "the pillar's face at (" << dx << ", " << height << "): " << c.r << " " << c.g << " " << c.b;
            }
        // Above its top the hall's back wall shows.
        int px = 0, py = 0;
        Project(x, 2.2f, front, picture, &px, &py);
        const Rgb above = picture.At(px, py);
        EXPECT_FALSE(blue(above)) << "above the pillar: " << above.r << " " << above.g << " " << above.b;
    }
}

// At 2 s the world's script activates the pillar and strikes its middle: a
// moment later it has cracked (fracturing has used some of its spare nodes)
// and its top has dropped away, so where its upper face stood the hall's
// back wall shows; the pieces then come to rest on the hall's floor. One
// run saves a picture at 2.8 s and one at frame 136, 4.5 s (frame n at
// (n - 1) / 30 s).
TEST_F(DemoFrame, TheWorldsScriptBreaksThePillarAndItsTopDropsAway)
{
    const fs::path snapshot = root / "pillar-1.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "pillar.bmp", root / "pillar-136.bmp", "1,136", "QO_FRAME_SNAPSHOT",
                                   {"TIME=2.8", "ENTITY=pillar", "NOPLAYER=1", "NOFADE=1"}))
        << "the program saved no frame";
    const std::string all = errors;
    errors = WrittenWith(all, snapshot);
    const size_t at = errors.find("snapshot: entity pillar at ");
    ASSERT_NE(at, std::string::npos) << errors;
    const std::string report = errors.substr(at, errors.find('\n', at) - at);
    const size_t tets = report.find(", destructible of 144 tets, ");
    ASSERT_NE(tets, std::string::npos) << report;
    const int broken = std::atoi(report.c_str() + tets + std::strlen(", destructible of 144 tets, "));
    EXPECT_GT(broken, 0) << report;

    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    const auto blue = [](const Rgb& c) { return c.b > 100 && c.b > c.g + 40 && c.g > c.r + 15; };
    for (const float height : {1.5f, 1.7f}) {
        int px = 0, py = 0;
        Project(-1.55f, height, -9.0f + 0.3f, picture, &px, &py);
        ASSERT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height);
        const Rgb c = picture.At(px, py);
        EXPECT_FALSE(blue(c)) << "where the pillar's top stood, " << height << " high: " << c.r << " " << c.g << " " << c.b;
    }

    // Later its pieces lie on the hall's floor: none below it, none above the
    // anchored base's top (0.6).
    errors = WrittenWith(all, root / "pillar-136.bmp");
    const size_t later = errors.find("snapshot: entity pillar at ");
    ASSERT_NE(later, std::string::npos) << errors;
    const std::string lying = errors.substr(later, errors.find('\n', later) - later);
    float low = 0, high = 0;
    const size_t nodes = lying.find(", its nodes from ");
    ASSERT_NE(nodes, std::string::npos) << lying;
    ASSERT_EQ(std::sscanf(lying.c_str() + nodes, ", its nodes from %f to %f high", &low, &high), 2) << lying;
    EXPECT_GT(low, -0.05f) << lying;
    EXPECT_LT(high, 0.65f) << lying;
}

// A ledge is laid along the breakable pillar's top (a nested edge marker,
// 1.78 high, just inside its face toward the doorway): the load cuts it into
// edges bound to the pillar's tets. Standing, the edge system's query (the
// one a hand's grab asks) finds them along the top, from end to end, all the
// pillar's. Once the world's script has broken the pillar, the same edges lie
// where its top's pieces came down and the query at the top finds none. One
// run saves a picture at 1.5 s and one at frame 136, 4.5 s (frame n at
// (n - 1) / 30 s).
TEST_F(DemoFrame, TheLedgeOnTheBreakablePillarIsFoundOnItsTopUntilItBreaksAndComesDownWithIt)
{
    const std::string pillar = [] {
        char text[16];
        std::snprintf(text, sizeof text, " %08x", NameCrc("pillar"));
        return std::string(text);
    }();
    // The middle of the ledge and near each of its ends (the pillar stands at
    // x = -1.55, z = -9; the ledge at z = -8.72 from x = -1.83 to -1.27).
    const char* const queries[] = {"-1.55,1.78,-8.72,0.1", "-1.8,1.78,-8.72,0.05", "-1.3,1.78,-8.72,0.05"};
    struct Run {
        const char* time;
        const char* picture;
        bool standing;
    };
    ASSERT_TRUE(RunUntilSnapshotOf(root / "pillar-ledge.bmp", root / "pillar-ledge-136.bmp", "1,136", "QO_FRAME_SNAPSHOT",
                                   {"TIME=1.5", "ENTITY=pillar", "NOPLAYER=1", "NOFADE=1",
                                    std::string("EDGES=") + queries[0] + ";" + queries[1] + ";" + queries[2]}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const Run& run : {Run{"1.5", "pillar-ledge-1.bmp", true}, Run{"4.5", "pillar-ledge-136.bmp", false}}) {
        SCOPED_TRACE(run.time);
        errors = WrittenWith(all, root / run.picture);
        const size_t at = errors.find("snapshot: entity pillar at ");
        ASSERT_NE(at, std::string::npos) << errors;
        const std::string report = errors.substr(at, errors.find('\n', at) - at);
        int edges = 0, bound = 0;
        float low = 0, high = 0;
        const size_t part = report.find(" climbable edges, ");
        ASSERT_NE(part, std::string::npos) << report;
        ASSERT_EQ(std::sscanf(report.c_str() + report.rfind(", ", part), ", %d climbable edges, %d bound, its edges from %f to %f high",
                              &edges, &bound, &low, &high),
                  4)
            << report;
        EXPECT_GT(edges, 1) << "the ledge crosses several tets";
        EXPECT_EQ(bound, edges) << report;
        for (const char* query : queries) {
            SCOPED_TRACE(query);
            const float x = std::strtof(query, nullptr);
            std::string answer;
            for (size_t l = errors.find("snapshot: edges within "); l != std::string::npos;
                 l = errors.find("snapshot: edges within ", l + 1)) {
                float r = 0, ax = 0, ay = 0, az = 0;
                if (std::sscanf(errors.c_str() + l, "snapshot: edges within %f of %f %f %f", &r, &ax, &ay, &az) == 4 &&
                    std::fabs(ax - x) < 1e-3f)
                    answer = errors.substr(l, errors.find('\n', l) - l);
            }
            ASSERT_FALSE(answer.empty()) << errors;
            const size_t colon = answer.rfind(": ");
            ASSERT_NE(colon, std::string::npos) << answer;
            const int count = std::atoi(answer.c_str() + colon + 2);
            if (run.standing) {
                EXPECT_GE(count, 1) << answer;
                for (size_t owner = answer.find(' ', answer.find(',', colon)); owner != std::string::npos;
                     owner = answer.find(' ', owner + 1))
                    EXPECT_EQ(answer.compare(owner, pillar.size(), pillar), 0) << answer;
            } else {
                EXPECT_EQ(count, 0) << answer;
            }
        }
        if (run.standing) {
            EXPECT_NEAR(low, 1.78f, 0.01f) << report;
            EXPECT_NEAR(high, 1.78f, 0.01f) << report;
        } else {
            EXPECT_LT(high, 0.65f) << "the ledge lies with the top's pieces: " << report;
        }
    }
}

// A crate starts with its base 1.5 above the breakable pillar's top and
// falls onto it. What holds it up is the destructible material: the world's
// script wakes the pillar at the first frame, and an awake pillar that asks
// for tet proxies lends its outer tets to keyframed bodies (rounded by the
// physics kit's convex radius of 0.05). At 1.5 s the crate rests on the
// top, within the pillar's square; once the script's strike at 2.2 s has
// cracked the pillar across, the crate has come down with its top. One run
// saves a picture at 1.5 s and one at frame 91, 3 s (frame n at (n - 1) / 30
// s).
TEST_F(DemoFrame, ACrateDroppedOnTheBreakablePillarRestsOnItsTopUntilThePillarBreaks)
{
    struct Run {
        const char* time;
        const char* picture;
        bool resting;
    };
    // The pillar, 0.6 square and 1.8 high, stands at (-1.55, 0, -9); the
    // crate, 0.5 on a side, has its origin at its centre.
    const float pillarTop = 1.8f, rounding = 0.05f, half = 0.25f;
    ASSERT_TRUE(RunUntilSnapshotOf(root / "pillar-crate.bmp", root / "pillar-crate-91.bmp", "1,91", "QO_FRAME_SNAPSHOT",
                                   {"TIME=1.5", "ENTITY=pillar_crate,pillar", "NOPLAYER=1", "NOFADE=1"}))
        << "the program saved no frame";
    const std::string all = errors;
    for (const Run& run : {Run{"1.5", "pillar-crate-1.bmp", true}, Run{"3", "pillar-crate-91.bmp", false}}) {
        SCOPED_TRACE(run.time);
        errors = WrittenWith(all, root / run.picture);
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt("pillar_crate", &x, &y, &z, &seconds)) << errors;
        EXPECT_GE(seconds, std::strtof(run.time, nullptr));
        const size_t at = errors.find("snapshot: entity pillar at ");
        ASSERT_NE(at, std::string::npos) << errors;
        const std::string pillar = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_NE(pillar.find(" tet proxies"), std::string::npos) << pillar;
        if (run.resting) {
            EXPECT_NEAR(y - half, pillarTop + rounding, 0.05f) << "the crate's base on the pillar's top";
            EXPECT_LT(std::fabs(x + 1.55f), 0.3f) << "over the pillar";
            EXPECT_LT(std::fabs(z + 9.0f), 0.3f) << "over the pillar";
        } else {
            EXPECT_LT(y - half, pillarTop - 0.3f) << "the crate's base well below where the top stood";
        }
    }
}

// The player casts a shadow. With the camera orbited by the mouse to look
// across the sun's path, the floor where the sun's ray over the player's
// trunk (1.2 above its feet) meets it is darker by far than the floor as far
// from the player on its other side, and shows the floor, not the figure.
TEST_F(DemoFrame, ThePlayersShadowFallsOnTheFloorAwayFromTheSun)
{
    const fs::path snapshot = root / "shadow.bmp", trace = root / "shadow-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "240", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=200 mouse 300 0"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 240u);
    const TraceLine& at = t[240];
    const float eye[3] = {at.ex, at.ey, at.ez}, target[3] = {at.tx, at.ty, at.tz};
    const float fov = CameraFileValue("fFOV");
    ASSERT_GT(fov, 0.0f);
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();

    // The sun shines along (-0.63, -0.77, -0.11).
    const float height = 1.2f, sx = -0.63f / 0.77f * height, sz = -0.11f / 0.77f * height;
    struct Spot {
        const char* what;
        float x, z;
    };
    const Spot shadow{"the shadow", at.x + sx, at.z + sz}, lit{"the lit floor", at.x + sx, at.z - sz + 0.8f};
    Rgb seen[2];
    for (int i = 0; i < 2; ++i) {
        const Spot& s = i == 0 ? shadow : lit;
        int px = 0, py = 0;
        ProjectSeenFrom(eye, target, fov, s.x, 0.0f, s.z, picture, &px, &py);
        ASSERT_TRUE(px >= 2 && px < picture.width - 2 && py >= 2 && py < picture.height - 2) << s.what << " " << px << " " << py;
        seen[i] = MeanAround(picture, px, py);
    }
    const auto violet = [](const Rgb& c) { return c.b > c.g + 40 && c.r > c.g + 20; };
    EXPECT_FALSE(violet(seen[0])) << "the floor, not the figure: " << seen[0].r << " " << seen[0].g << " " << seen[0].b;
    EXPECT_GT(seen[0].Sum(), 30) << "the floor in shadow still shows";
    EXPECT_GT(seen[1].Sum(), seen[0].Sum() * 3 / 2) << shadow.what << ": " << seen[0].r << " " << seen[0].g << " " << seen[0].b << "; "
                                                   << lit.what << ": " << seen[1].r << " " << seen[1].g << " " << seen[1].b;
}

} // namespace
