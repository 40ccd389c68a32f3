// The program itself on demo/, without a display: the game camera. The
// player spawns at its start with the camera behind it; the trigger volume's
// cinematic shot, the fly camera, the lock on the figure and its strafe
// camera, the camera against walls and through the doorway, the jolt and
// the boss camera.
#include "app/tests/DemoFrameFixture.h"

namespace {

using namespace DemoFrameTests;

// The hall's single-player start names the player actor: after the load the
// player manager spawns "Player" through the start's spawner, on the start
// itself, right of the obelisk, standing on the hall's floor, and its
// controller puts the game camera behind it in smart follow, looking at its
// chest: the violet figure stands
// in the middle of the picture, its trunk and legs below the middle. (The
// other frames run without a player, through the snapshot's no-player
// switch, and keep the camera's start view.) One run saves both pictures:
// the first frame and frame 91, after 3 s (game time runs in fixed steps,
// frame n at (n - 1) / 30 s); it leaves the fade-in out, under which the
// first frame is dark.
TEST_F(DemoFrame, ThePlayerSpawnsAtItsStartAndTheCameraStandsBehindIt)
{
    struct When {
        const char* what;
        const char* picture;
    };
    ASSERT_TRUE(RunUntilSnapshotOf(root / "player.bmp", root / "player-91.bmp", "1,91", "QO_FRAME_SNAPSHOT", {"ENTITY=Player", "NOFADE=1"}))
        << "the program saved no frame";
    const std::string all = errors;
    const When whens[] = {{"the first frame after the load", "player-1.bmp"}, {"after 3 s", "player-91.bmp"}};
    for (const When& when : whens) {
        SCOPED_TRACE(when.what);
        const fs::path snapshot = root / when.picture;
        errors = WrittenWith(all, snapshot);
        float x = 0, y = 0, z = 0, seconds = 0;
        ASSERT_TRUE(EntityAt("Player", &x, &y, &z, &seconds)) << errors;
        // The start's spawner stands the player on the start.
        EXPECT_LE(std::hypot(x - kStartX, z - kStartZ), 2e-3f) << x << " " << z;
        EXPECT_NEAR(y, 0.0f, 0.05f) << "standing on the floor, not sunk into it or above it";

        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        const auto violet = [](const Rgb& c) { return c.b > c.g + 40 && c.r > c.g + 20; };
        // In a band down the middle (wide enough for both legs), from the centre
        // to three quarters of the way down, most rows show the figure; the top
        // of the picture shows none of it.
        const int band = std::max(2, picture.width / 40);
        int below = 0, rows = 0;
        for (int py = picture.height / 2; py < picture.height * 3 / 4; ++py, ++rows)
            for (int dx = -band; dx <= band; ++dx)
                if (violet(picture.At(picture.width / 2 + dx, py))) {
                    ++below;
                    break;
                }
        EXPECT_GT(below * 2, rows) << below << " of " << rows << " rows below the middle show the figure";
        int above = 0;
        for (int py = 0; py < picture.height / 8; ++py)
            above += violet(picture.At(picture.width / 2, py)) ? 1 : 0;
        EXPECT_EQ(above, 0) << "the figure does not reach the top of the picture";
        // The figure's back and the floor beside its feet face the sun.
        const Rgb back = MeanAround(picture, picture.width / 2, picture.height * 9 / 16);
        EXPECT_GT(back.Sum(), 200) << "the figure's back " << back.r << " " << back.g << " " << back.b;
        const Rgb floor = MeanAround(picture, picture.width / 8, picture.height * 15 / 16);
        EXPECT_GT(floor.Sum(), 300) << "the floor " << floor.r << " " << floor.g << " " << floor.b;
    }
}

// The demo cinematic through the program: walking to the camera's left (A)
// from the start takes the player into the trigger volume on the doorway's
// side of it;
// the world's cinematic marker binds the volume to the hall shot's list,
// the cinematic engine script holds the game and cuts the camera to the
// shot of its camera clip (the eye high by the hall's back wall, looking
// along +z over the obelisk toward the doorway) for the block's second,
// and the restore puts the camera behind the player again in smart follow.
TEST_F(DemoFrame, WalkingIntoTheTriggerVolumePlaysTheHallShotForASecondAndGivesTheCameraBack)
{
    const fs::path snapshot = root / "cine.bmp", trace = root / "cine-trace.txt";
    std::string frames;
    for (int f = 20; f <= 160; f += 10)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "cine-160.bmp", frames, "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=10 key A down; 75 key A up"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("script error"), std::string::npos) << errors;
    struct Line {
        int frame = 0, mode = -1;
        float x, y, z, fx, fz, ex, ey, ez, tx, ty, tz;
    };
    std::vector<Line> lines;
    std::ifstream in(trace);
    for (std::string text; std::getline(in, text);) {
        Line l;
        if (std::sscanf(text.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d", &l.frame,
                        &l.x, &l.y, &l.z, &l.fx, &l.fz, &l.ex, &l.ey, &l.ez, &l.tx, &l.ty, &l.tz, &l.mode) == 13)
            lines.push_back(l);
    }
    ASSERT_GE(lines.size(), 150u);
    // The shot's eye, and its target a unit ahead along +z, a little below.
    const auto inShot = [](const Line& l) {
        return std::fabs(l.ex) < 0.02f && std::fabs(l.ey - 3.2f) < 0.02f && std::fabs(l.ez + 9.5f) < 0.02f &&
               std::fabs(l.tx) < 0.02f && l.tz > l.ez + 0.9f && l.ty < l.ey - 0.1f;
    };
    int first = -1, last = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (inShot(lines[i])) {
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    ASSERT_GE(first, 0) << "the camera never took the hall shot";
    EXPECT_GT(lines[size_t(first)].z, kStartZ + 0.6f) << "the player walked toward the doorway into the volume first";
    for (int i = first; i <= last; ++i)
        EXPECT_TRUE(inShot(lines[size_t(i)])) << "the shot holds without a break, frame " << lines[size_t(i)].frame;
    // A second of the cinematic's 30 frames a second.
    EXPECT_GE(last - first + 1, 28);
    EXPECT_LE(last - first + 1, 33);
    ASSERT_LT(size_t(last + 5), lines.size());
    for (size_t i = size_t(last) + 1; i < size_t(last) + 5; ++i) {
        const Line& l = lines[i];
        EXPECT_EQ(l.mode, 0) << "smart follow again, frame " << l.frame;
        EXPECT_LT(std::hypot(l.ex - l.x, l.ez - l.z), 6.0f) << "behind the player again, frame " << l.frame;
        EXPECT_GT(l.ex * -l.fx + l.ez * -l.fz, l.x * -l.fx + l.z * -l.fz) << "behind it, frame " << l.frame;
    }
    // The player stood still while the cinematic held it.
    EXPECT_LT(std::hypot(lines[size_t(last)].x - lines[size_t(first) + 2].x, lines[size_t(last)].z - lines[size_t(first) + 2].z),
              0.05f);

    // A picture of the shot and one after it: the shot shows the obelisk's
    // sandstone in the middle of the picture, below the eye.
    const auto obelisk = [](const Rgb& c) {
        return c.r > 50 && c.r * 10 > c.b * 14 && c.g * 10 > c.r * 7 && c.b * 10 > c.r * 5;
    };
    int shotFrame = 0, afterFrame = 0;
    for (int f = 20; f <= 160; f += 10) {
        const int index = f - lines.front().frame;
        if (index < 0 || index >= int(lines.size()))
            continue;
        if (!shotFrame && inShot(lines[size_t(index)]) && index > first)
            shotFrame = f;
        if (!afterFrame && index > last + 3)
            afterFrame = f;
    }
    ASSERT_NE(shotFrame, 0) << "a picture within the shot";
    ASSERT_NE(afterFrame, 0) << "a picture after it";
    Picture shot, after;
    ASSERT_TRUE(LoadPicture((root / ("cine-" + std::to_string(shotFrame) + ".bmp")).string(), &shot)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / ("cine-" + std::to_string(afterFrame) + ".bmp")).string(), &after)) << SDL_GetError();
    // The clip's lens is 60 degrees across; the game's field of view is the
    // vertical one of the picture's shape.
    const Line& held = lines[size_t(first) + 5];
    const float eye[3] = {held.ex, held.ey, held.ez}, target[3] = {held.tx, held.ty, held.tz};
    const float fov = 2.0f * std::atan(std::tan(30.0f * 3.14159265f / 180.0f) * float(shot.height) / float(shot.width)) *
                      180.0f / 3.14159265f;
    int px = 0, py = 0;
    ProjectSeenFrom(eye, target, fov, 0.0f, 1.2f, -4.5f, shot, &px, &py);
    const auto stoneNear = [&](const Picture& p, int cx, int cy) {
        int count = 0;
        for (int y = cy - 20; y <= cy + 20; ++y)
            for (int x = cx - 20; x <= cx + 20; ++x)
                if (x >= 0 && y >= 0 && x < p.width && y < p.height && obelisk(p.At(x, y)))
                    ++count;
        return count;
    };
    EXPECT_GT(stoneNear(shot, px, py), 200) << "the obelisk in the shot near (" << px << ", " << py << ")";
    EXPECT_LT(stoneNear(after, px, py), stoneNear(shot, px, py) / 2) << "the view behind the player sees it elsewhere";
}

// The fly camera option: the camera starts flying 2 above the hall's floor
// with its view one unit ahead, and the player stands still under it. W held
// (frames 10 to 13) flies the view forward along its facing (-z), D (frames
// 20 to 23) to its right (+x), and moving the mouse up (frame 30) pitches
// the view up; the picture changes with the view. Each key is held four
// world frames: at the full 30 frames a second a frame flies the view about
// 0.086, and the checks want more than two frames' worth.
TEST_F(DemoFrame, TheFlyCameraOptionFliesTheViewWithTheKeysAndTheMouse)
{
    const fs::path snapshot = root / "fly.bmp", trace = root / "fly-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "fly-40.bmp", "9,40", "QO_FRAME_SNAPSHOT",
                                   {"NOFADE=1", "QO_FLY_CAMERA=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=10 key W down; 14 key W up; 20 key D down; 24 key D up; 30 mouse 0 -20"}))
        << "the program saved no frame";
    struct Line {
        float px, pz, ex, ey, ez, tx, ty, tz;
        int mode;
    };
    std::vector<Line> frames;
    std::ifstream lines(trace);
    for (std::string line; frames.size() < 40 && std::getline(lines, line);) {
        Line l{};
        int frame = 0;
        float py, fx, fz;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d",
                              &frame, &l.px, &py, &l.pz, &fx, &fz, &l.ex, &l.ey, &l.ez, &l.tx, &l.ty, &l.tz, &l.mode),
                  13)
            << line;
        ASSERT_EQ(frame, int(frames.size()) + 1) << line;
        EXPECT_EQ(l.mode, 1) << "flying: " << line;
        EXPECT_NEAR(l.ey, 2.0f, 0.01f) << "the ground height over the hall's floor: " << line;
        EXPECT_NEAR(std::hypot(l.tx - l.ex, l.ty - l.ey, l.tz - l.ez), 1.0f, 1e-3f) << line;
        if (!frames.empty()) {
            EXPECT_NEAR(l.px, frames[0].px, 1e-3f) << "the player stands still while the camera flies: " << line;
            EXPECT_NEAR(l.pz, frames[0].pz, 1e-3f) << line;
        }
        frames.push_back(l);
    }
    ASSERT_EQ(frames.size(), 40u);
    const Line& start = frames[8];     // frame 9, before any key
    const Line& flown = frames[16];    // frame 17, after W
    const Line& slid = frames[26];     // frame 27, after D
    const Line& pitched = frames[39];  // frame 40, after the mouse
    EXPECT_NEAR(start.ex, frames[0].ex, 1e-4f);
    EXPECT_NEAR(start.ez, frames[0].ez, 1e-4f) << "no input, no flight";
    EXPECT_LT(flown.ez, start.ez - 0.3f) << "W flies forward";
    EXPECT_NEAR(flown.ex, start.ex, 0.05f);
    EXPECT_GT(slid.ex, flown.ex + 0.2f) << "D flies to the right";
    // The fly camera steps by real time, so a slow machine flies further in
    // the four frames: sideways means little forward motion for the slide's
    // length, whatever that length is.
    EXPECT_LT(std::fabs(slid.ez - flown.ez), 0.1f * (slid.ex - flown.ex)) << "D flies sideways, not forward";
    EXPECT_NEAR(pitched.ex, slid.ex, 1e-4f) << "the mouse turns, it does not move";
    EXPECT_GT(pitched.ty - pitched.ey, slid.ty - slid.ey + 0.05f) << "the mouse moved up pitches the view up";

    Picture before, after;
    ASSERT_TRUE(LoadPicture((root / "fly-9.bmp").string(), &before)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "fly-40.bmp").string(), &after)) << SDL_GetError();
    ASSERT_EQ(before.width, after.width);
    long changed = 0, samples = 0;
    for (int y = 8; y < before.height; y += 16)
        for (int x = 8; x < before.width; x += 16, ++samples)
            changed += std::abs(before.At(x, y).Sum() - after.At(x, y).Sum()) > 30;
    EXPECT_GT(changed * 4, samples) << "a quarter of the picture changes with the view";
}

// The red figure stands ahead of the player's start, a little to the side of
// its facing: from the first frames on it is the player's ranged target.
// Holding the lock key (Left Control) from frame 70 turns the player to face
// the figure, and it keeps facing it while the key is held.
TEST_F(DemoFrame, TheFigureAheadOfTheStartIsTheRangedTargetAndTheLockTurnsThePlayerToIt)
{
    const fs::path snapshot = root / "figure.bmp", trace = root / "figure-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 110, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=70 key control down"}))
        << "the program saved no frame";
    constexpr float kFigureX = kRedFigureX, kFigureZ = kRedFigureZ;
    std::ifstream lines(trace);
    std::string line;
    int frames = 0, targeted = 0;
    float before = 0.0f, after = 0.0f, worstAfter = 0.0f;
    while (std::getline(lines, line) && frames < 110) {
        ++frames;
        const size_t at = line.find(" ranged ");
        ASSERT_NE(at, std::string::npos) << line;
        if (line.substr(at + 8) == "Plenk/Actors/target.actor.xml")
            ++targeted;
        float x, y, z, fx, fz;
        int frame = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f", &frame, &x, &y, &z, &fx, &fz), 6)
            << line;
        const float toFigure = std::atan2(kFigureZ - z, kFigureX - x), facing = std::atan2(fz, fx);
        float off = std::fabs(toFigure - facing) * 57.29578f;
        off = std::min(off, 360.0f - off);
        if (frame == 60)
            before = facing;
        if (frame >= 90) {
            worstAfter = std::max(worstAfter, off);
            after = facing;
        }
    }
    float turned = std::fabs(after - before) * 57.29578f;
    turned = std::min(turned, 360.0f - turned);
    EXPECT_GT(turned, 3.0f) << "the lock turned the player";
    EXPECT_EQ(frames, 110);
    EXPECT_GE(targeted, 105) << "the figure is the ranged target";
    EXPECT_LT(worstAfter, 20.0f) << "locked, the player faces the figure";
}

// Holding the lock key on the red figure (Left Control, frames 40 to 70)
// puts the camera in its strafe mode (21): from behind the player it looks
// past it toward the figure, aimed at the player's chest (its actor's aim
// offset, 1.3 above its feet). Let go, the lock times out after a second and
// the camera returns to smart follow (0) before the world's script starts
// its grip at frame 121. The picture of frame 65 shows the figure's red,
// centred in the middle third of the picture's width, and the whole of the
// player's violet, head to feet, inside the picture.
TEST_F(DemoFrame, HoldingTheLockOnTheFigureSwitchesToTheStrafeCameraAndLettingGoReturns)
{
    const fs::path snapshot = root / "strafe.bmp", trace = root / "strafe-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "strafe-118.bmp", "65,118", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=40 key control down; 70 key control up"}))
        << "the program saved no frame";
    std::ifstream lines(trace);
    std::string line;
    int frames = 0, strafing = 0, following = 0;
    while (std::getline(lines, line) && frames < 118) {
        ++frames;
        int frame = 0, mode = -1;
        float v[11];
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d",
                              &frame, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                              &mode),
                  13)
            << line;
        if (frame < 40) {
            EXPECT_EQ(mode, 0) << line;
        }
        if (frame >= 42 && frame <= 70) {
            EXPECT_EQ(mode, 21) << "locked: " << line;
            strafing += mode == 21;
        }
        if (frame >= 50 && frame <= 70) {
            EXPECT_NEAR(v[9] - v[1], 1.3f, 0.1f) << "the view aims at the player's chest: " << line;
        }
        if (frame >= 108) {
            EXPECT_EQ(mode, 0) << "the lock timed out: " << line;
            following += mode == 0;
        }
    }
    EXPECT_EQ(frames, 118);
    EXPECT_EQ(strafing, 29);
    EXPECT_EQ(following, 11);

    Picture locked;
    ASSERT_TRUE(LoadPicture((root / "strafe-65.bmp").string(), &locked)) << SDL_GetError();
    const auto red = [](const Rgb& c) { return c.r > 180 && c.g < 70 && c.b < 70; };   // not the bricks' red
    long count = 0;
    double column = 0;
    for (int y = 0; y < locked.height; ++y)
        for (int x = 0; x < locked.width; ++x)
            if (red(locked.At(x, y)))
                ++count, column += x;
    ASSERT_GT(count, locked.width * locked.height / 500) << "the figure in view";
    column /= double(count);
    EXPECT_GE(column, locked.width / 3.0) << "the figure about the middle of the picture";
    EXPECT_LT(column, locked.width * 2 / 3.0);

    // The player's violet, from its head (a row of the picture's top
    // twentieth would mean a head cut off by the edge) to its feet.
    const auto violet = [](const Rgb& c) { return c.b > 110 && c.r > 60 && c.g < 70 && c.b > c.r + 25; };
    int top = locked.height, bottom = -1;
    long violetCount = 0;
    for (int y = 0; y < locked.height; ++y)
        for (int x = locked.width / 4; x < locked.width * 3 / 4; ++x)
            if (violet(locked.At(x, y))) {
                ++violetCount;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(violetCount, locked.width * locked.height / 100) << "the player in view";
    EXPECT_GT(top, locked.height / 20) << "the player's head inside the picture";
    EXPECT_LT(bottom, locked.height * 19 / 20) << "its feet inside the picture";
}

// The lock held through the cinematic: locked on the figure (Left Control
// from frame 40, never let go), A walks the player round it into the
// trigger volume; the cinematic puts the player to sleep and its input map
// hides the lock key, but when the shot ends the key is still down and the
// lock is on again, the camera back in its strafe view on the figure until
// the run ends.
TEST_F(DemoFrame, ALockHeldThroughTheCinematicIsOnAgainWhenTheShotEnds)
{
    const fs::path snapshot = root / "cine-lock.bmp", trace = root / "cine-lock-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 200, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(),
                                  "QO_INPUT_SCRIPT=40 key control down; 50 key A down; 115 key A up"}))
        << "the program saved no frame";
    std::ifstream lines(trace);
    std::string line;
    int shotFirst = 0, shotLast = 0, lockedAfter = 0, framesAfter = 0;
    while (std::getline(lines, line)) {
        int frame = 0, mode = -1;
        float v[11];
        if (std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d", &frame,
                        &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &mode) != 13 ||
            frame > 200)
            break;
        if (frame >= 42 && !shotFirst) {
            EXPECT_EQ(mode, mode == 9 ? 9 : 21) << "locked until the shot: " << line;
            if (mode == 9)
                shotFirst = frame;
        }
        if (mode == 9)
            shotLast = frame;
        if (shotLast && frame > shotLast + 3) {
            ++framesAfter;
            lockedAfter += mode == 21 && line.find(" ranged Plenk/Actors/target.actor.xml") != std::string::npos;
        }
    }
    ASSERT_GT(shotFirst, 0) << "the walk reached the cinematic's volume";
    ASSERT_LT(shotLast, 170) << "the shot ended";
    EXPECT_GT(framesAfter, 25);
    EXPECT_EQ(lockedAfter, framesAfter) << "locked on the figure again after the shot";
}

// Locked on the figure (Left Control from frame 70), D from frame 90 strafes
// the player round it: by frame 220 the bearing from the figure to the
// player has turned by 30 degrees or more, while the player keeps facing the
// figure (within 20 degrees) all the way.
TEST_F(DemoFrame, LockedOnTheFigureDCirclesThePlayerRoundItFacingIt)
{
    const fs::path snapshot = root / "circle.bmp", trace = root / "circle-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 220, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=70 key control down; 90 key D down"}))
        << "the program saved no frame";
    constexpr float kFigureX = kRedFigureX, kFigureZ = kRedFigureZ, kDegrees = 57.29578f;
    std::ifstream lines(trace);
    std::string line;
    int frames = 0;
    float bearingAt90 = 0.0f, bearingAt220 = 0.0f, worstFacing = 0.0f;
    while (std::getline(lines, line) && frames < 220) {
        ++frames;
        float x, y, z, fx, fz;
        int frame = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f", &frame, &x, &y, &z, &fx, &fz), 6)
            << line;
        const float bearing = std::atan2(z - kFigureZ, x - kFigureX);
        if (frame == 90)
            bearingAt90 = bearing;
        if (frame == 220)
            bearingAt220 = bearing;
        if (frame >= 90) {
            float off = std::fabs(std::atan2(kFigureZ - z, kFigureX - x) - std::atan2(fz, fx)) * kDegrees;
            worstFacing = std::max(worstFacing, std::min(off, 360.0f - off));
        }
    }
    ASSERT_EQ(frames, 220);
    float turned = std::fabs(bearingAt220 - bearingAt90) * kDegrees;
    turned = std::min(turned, 360.0f - turned);
    EXPECT_GE(turned, 30.0f) << "the player circled the figure";
    EXPECT_LT(worstFacing, 20.0f) << "circling, the player faces the figure";
}

// Backing away (S) from its start, the player reaches the hall's right wall
// and the camera, kept out of the wall, comes within an arm's reach of the
// player's middle: the game camera's own fade of a player too near the eye
// (squared distance below 1.2) takes the player's drawn alpha down (to the
// demo camera's minimum player transparency, 0), so the picture shows the
// room through it where the player's violet stood. The frame before the
// wall draws the player opaque, and so does the last, once the eye has
// backed off again.
TEST_F(DemoFrame, BackingIntoTheWallTheCameraFadesOutThePlayerItComesTooNearTo)
{
    const fs::path snapshot = root / "near.bmp", trace = root / "near-trace.txt", entities = root / "near-entities.txt";
    const int pictures[] = {60, 140, 160, 180, 340};
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "near-340.bmp", "60,140,160,180,340", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=20 key S down; 300 key S up",
                                    "QO_FRAME_SNAPSHOT_ENTITY=Player", "QO_ENTITY_TRACE=" + entities.string()}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 340u);
    const EntityTrace e = ReadEntityTrace(entities);
    ASSERT_TRUE(e.count("Player")) << "the entity trace reports the player";
    const auto near = [&](int frame) {
        const TraceLine& l = t[size_t(frame)];
        const float dx = l.x - l.ex, dy = l.y + 1.0f - l.ey, dz = l.z - l.ez;
        return dx * dx + dy * dy + dz * dz;
    };
    const auto drawnAlpha = [&](int frame) {
        const auto at = e.at("Player").find(frame);
        if (at == e.at("Player").end())
            return -1;
        const size_t a = at->second.find(", drawn alpha ");
        return a == std::string::npos ? 255 : std::atoi(at->second.c_str() + a + 14);
    };
    // Violet: the player's colour, which nothing else in the hall has.
    const auto violet = [&](int frame) {
        Picture picture;
        EXPECT_TRUE(LoadPicture((root / ("near-" + std::to_string(frame) + ".bmp")).string(), &picture)) << SDL_GetError();
        size_t n = 0;
        for (const Rgb& p : picture.pixels)
            n += p.b > p.r + 25 && p.r > p.g + 30 && p.b > 90;
        return picture.pixels.empty() ? 0.0 : double(n) / double(picture.pixels.size());
    };
    EXPECT_GT(near(60), 1.2f) << "the eye stands off at the start of the walk";
    EXPECT_EQ(255, drawnAlpha(60));
    const double before = violet(60);
    EXPECT_GT(before, 0.03) << "the player is drawn in the first picture";
    int faded = 0;
    for (const int frame : pictures) {
        if (frame == 60 || frame == 340 || near(frame) >= 1.2f)
            continue;
        SCOPED_TRACE("frame " + std::to_string(frame));
        ++faded;
        EXPECT_EQ(0, drawnAlpha(frame)) << "the player is faded out while the eye is " << std::sqrt(near(frame)) << " from it";
        EXPECT_LT(violet(frame), 0.1 * before) << "and the picture shows the room through it";
    }
    EXPECT_GE(faded, 2) << "the walk brings the eye within reach of the player";
    EXPECT_GT(near(340), 1.2f) << "the eye has backed off";
    EXPECT_EQ(255, drawnAlpha(340)) << "and the player is drawn opaque again";
    EXPECT_GT(violet(340), 0.005);
}

// Walking to the camera's left from the hall, the player curves through the
// doorway into the annex, past the doorway's edge and along the wall
// between the rooms. Through the whole walk the player's chest projects
// into the picture, the eye stays out of the body (an arm's reach from the
// look-at point, in the chest) and out of the player's way, and by the end
// it has backed out from the wall to at least half its ideal distance. The
// saved pictures show the figure (its shaded side too), never filling more
// than a third of the picture.
// The walk forward runs two frames longer than it first did: ended at frame
// 106, the sideways walk grazed the post's corner, and whether the
// eye then swung round behind the post (the player hidden at frame 200,
// 1,420 of its pixels) or was drawn in by it turned on a ten-thousandth of a
// unit of the player's slide, which any new body in the world moved.
TEST_F(DemoFrame, WalkingSidewaysThroughTheDoorwayKeepsThePlayerInViewAndTheEyeOutOfIt)
{
    const fs::path snapshot = root / "aside.bmp", trace = root / "aside-trace.txt";
    const int pictures[] = {150, 200, 250, 300, 330};
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "aside-330.bmp", "150,200,250,300,330", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=" QO_TURN_TO_THE_LEFT_WALL "60 key W down; 108 key W up; 110 key A down; 330 key A up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 330u) << "a trace line for each frame up to the last picture";
    const float ideal = IdealCameraDistance(), fov = CameraFileValue("fFOV");
    ASSERT_GT(ideal, 0.0f);
    ASSERT_GT(fov, 0.0f);
    EXPECT_LT(t[110].z, 0.0f) << "the walk starts in the hall";
    EXPECT_GT(t[330].z, 0.3f) << "and ends in the annex";

    Picture picture;
    ASSERT_TRUE(LoadPicture((root / "aside-150.bmp").string(), &picture)) << SDL_GetError();
    for (int frame = 60; frame <= 330; ++frame) {
        const TraceLine& l = t[size_t(frame)];
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float eye[3] = {l.ex, l.ey, l.ez}, target[3] = {l.tx, l.ty, l.tz};
        const float toTarget[3] = {l.tx - l.ex, l.ty - l.ey, l.tz - l.ez};
        const float ahead = (l.x - l.ex) * toTarget[0] + (l.y + 1.0f - l.ey) * toTarget[1] + (l.z - l.ez) * toTarget[2];
        EXPECT_GT(ahead, 0.0f) << "the player in front of the eye";
        int px = 0, py = 0;
        ProjectSeenFrom(eye, target, fov, l.x, l.y + 1.0f, l.z, picture, &px, &py);
        EXPECT_TRUE(px >= 0 && px < picture.width && py >= 0 && py < picture.height) << "its chest at " << px << " " << py;
        const float eyeToLookAt = std::sqrt(toTarget[0] * toTarget[0] + toTarget[1] * toTarget[1] + toTarget[2] * toTarget[2]);
        EXPECT_GE(eyeToLookAt, 1.0f - 1e-3f) << "the eye out of the body";
        EXPECT_GE(std::hypot(l.x - l.ex, l.z - l.ez), 1.0f) << "the eye out of the player's way";
    }
    const TraceLine& end = t[330];
    EXPECT_GE(std::sqrt((end.tx - end.ex) * (end.tx - end.ex) + (end.ty - end.ey) * (end.ty - end.ey) +
                        (end.tz - end.ez) * (end.tz - end.ez)),
              0.5f * ideal)
        << "the eye backed out from the wall";

    // The figure's violet, lit or in the shade.
    const auto figure = [](const Rgb& c) { return c.b > c.g + 25 && c.r > c.g + 10; };
    for (const int frame : pictures) {
        SCOPED_TRACE("picture of frame " + std::to_string(frame));
        Picture p;
        ASSERT_TRUE(LoadPicture((root / ("aside-" + std::to_string(frame) + ".bmp")).string(), &p)) << SDL_GetError();
        long count = 0;
        for (const Rgb& c : p.pixels)
            count += figure(c) ? 1 : 0;
        const long all = long(p.width) * long(p.height);
        EXPECT_GT(count * 200, all) << count << " of " << all << " pixels show the figure";
        EXPECT_LT(count * 3, all) << count << " of " << all << " pixels show the figure";
    }
}

// The demo's camera jolt (QO_DEMO_ONLY=shake): three seconds in, the demo's
// script shakes the view with Plenk/runtime/cameraShakes/demo_jolt.camerashake.xml,
// whose translation curve bobs the view by at most 0.3 units for 1.5 s. The
// trace's rendered eye ("view") leaves the camera's own eye only that far,
// only while the shake runs, and rests on it again once it has run out.
TEST_F(DemoFrame, TheDemosJoltMovesTheRenderedEyeByItsAmplitudeAndThenRests)
{
    const fs::path snapshot = root / "shake.bmp", trace = root / "shake-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "200", "QO_FRAME_SNAPSHOT",
                                   {"QO_DEMO_ONLY=shake", "QO_PLAYER_TRACE=" + trace.string()}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("demo: the camera jolts"), std::string::npos) << "the script shook the camera";
    std::vector<float> apart;   // per frame, from frame 1
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, mode = 0;
        float px, py, pz, fx, fz, ex, ey, ez, tx, ty, tz, vx, vy, vz;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d view %f %f %f",
                              &frame, &px, &py, &pz, &fx, &fz, &ex, &ey, &ez, &tx, &ty, &tz, &mode, &vx, &vy, &vz),
                  16)
            << line;
        ASSERT_EQ(frame, int(apart.size()) + 1) << line;
        apart.push_back(std::hypot(vx - ex, vy - ey, vz - ez));
    }
    ASSERT_GE(apart.size(), 200u);
    int first = 0, last = 0;
    float most = 0.0f;
    for (size_t i = 0; i < apart.size(); ++i)
        if (apart[i] > 1e-3f) {
            first = first ? first : int(i) + 1;
            last = int(i) + 1;
            most = std::max(most, apart[i]);
        }
    ASSERT_NE(first, 0) << "the rendered eye never left the camera's eye";
    EXPECT_GE(first, 60) << "at rest before the shake's time";
    EXPECT_GT(most, 0.1f) << "the jolt moves the view visibly";
    EXPECT_LE(most, 0.3f + 1e-3f) << "never farther than the curve's amplitude";
    EXPECT_LE(last + 20, int(apart.size())) << "the view rests on the eye again after the release";
}

// The demo's boss camera (QO_DEMO_ONLY=boss): two seconds in, the demo's
// script marks the standing figure for the boss camera and asks for it with
// the offset (2, 5, -7) and a widest view of 60 degrees. From then on the trace reads mode 28; the eye,
// once settled, stands at that offset from a centre between the player and
// the figure (the figure counts in the framing), and the picture shows the
// figure's red.
TEST_F(DemoFrame, TheDemosBossCameraFramesThePlayerAndTheStandingFigure)
{
    const fs::path snapshot = root / "boss.bmp", trace = root / "boss-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "150", "QO_FRAME_SNAPSHOT",
                                   {"QO_DEMO_ONLY=boss", "QO_PLAYER_TRACE=" + trace.string()}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("demo: the boss camera frames the player and the figure"), std::string::npos);
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 150u);
    for (int frame = 1; frame <= 150; ++frame) {
        const int mode = t[size_t(frame)].mode;
        if (frame < 50) {
            EXPECT_EQ(mode, 0) << "frame " << frame;
        } else if (frame > 70) {
            EXPECT_EQ(mode, 28) << "frame " << frame;
        }
    }
    const TraceLine& settled = t[150];
    EXPECT_NEAR(settled.ex, t[140].ex, 0.05f) << "the eye has settled";
    EXPECT_NEAR(settled.ez, t[140].ez, 0.05f);
    // The centre the eye keeps its offset from, on the ground between the
    // player and the red figure.
    const float cx = settled.ex - 2.0f, cz = settled.ez + 7.0f;
    const float fx = kRedFigureX - settled.x, fz = kRedFigureZ - settled.z;
    const float along = ((cx - settled.x) * fx + (cz - settled.z) * fz) / (fx * fx + fz * fz);
    EXPECT_GT(along, 0.3f) << "the figure draws the centre toward it";
    EXPECT_LT(along, 0.7f) << "and the player holds it back";
    const float across = std::fabs((cx - settled.x) * fz - (cz - settled.z) * fx) / std::hypot(fx, fz);
    EXPECT_LT(across, 0.5f) << "on the line between them";

    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    const auto red = [](const Rgb& c) { return c.r > 180 && c.g < 70 && c.b < 70; };   // not the bricks' red
    EXPECT_GT(CountPixels(picture, 0, 0, picture.width - 1, picture.height - 1, red), picture.width * picture.height / 500)
        << "the figure in view";
}

} // namespace
