// The program itself on demo/, without a display: the screens and the
// options. The screenshot keys, the developer options, the HUD and the
// on-screen display, the pause menu, the loading screen, the title screen
// and the level selector.
#include "app/tests/DemoFrameFixture.h"
#include "tests/support/PngReader.h"

namespace {

using namespace DemoFrameTests;

constexpr float kHallRightWallX = 6.0f;

// The screenshot keys save the frame in the user's pictures folder:
// Command-Shift-3, then Control-Shift-3, give "<game> Picture 1.png" and
// "... 2.png", PNG files that a strict reader opens at the window's size,
// whose pixels show the HUD's blue badge and red health bar where the
// frame's snapshot shows them.
TEST_F(DemoFrame, TheScreenshotKeysSaveTheFrameAsNumberedPngFilesInThePicturesFolder)
{
    const fs::path snapshot = root / "shot.bmp";
    // The keys save the frame last drawn: this run draws every frame.
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 80, "QO_FRAME_SNAPSHOT",
                                 {"QO_INPUT_SCRIPT=40 key command down; 41 key shift down; 42 key 3 down; 43 key 3 up;"
                                  " 44 key shift up; 45 key command up; 50 key control down; 51 key shift down;"
                                  " 52 key 3 down; 53 key 3 up; 54 key shift up; 55 key control up",
                                  "QO_NO_DRAW=0"}))
        << "the program saved no frame";
    Picture frame;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &frame)) << SDL_GetError();
    const fs::path pictures = root / "user" / "Pictures";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pictures))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_FALSE(fs::exists(root / "user" / "Desktop")) << "nothing lands on the desktop";
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(names[size_t(n - 1)]);
        const std::string suffix = " Picture " + std::to_string(n) + ".png";
        ASSERT_GT(names[size_t(n - 1)].size(), suffix.size());
        EXPECT_EQ(names[size_t(n - 1)].substr(names[size_t(n - 1)].size() - suffix.size()), suffix);
        std::ifstream in(pictures / names[size_t(n - 1)], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        QoTest::PngImage image;
        std::string error;
        ASSERT_TRUE(QoTest::ReadPng(bytes, &image, &error)) << error;
        ASSERT_EQ(image.width, frame.width);
        ASSERT_EQ(image.height, frame.height);
        ASSERT_EQ(image.channels, 3);
        for (const auto& [x, y] : {std::pair{48, frame.height - 48}, std::pair{frame.width - 140, 30}}) {  // the badge, the health bar
            const uint8_t* at = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            const Rgb expected = frame.At(x, y);
            EXPECT_NEAR(at[0], expected.r, 24) << x << "," << y;
            EXPECT_NEAR(at[1], expected.g, 24) << x << "," << y;
            EXPECT_NEAR(at[2], expected.b, 24) << x << "," << y;
        }
    }
}

// The developer options in the running program: a list of snapshot frames
// saves one picture each, named by its frame; the player trace has a line
// for every world frame from the first, with the player at its start and the
// game camera in smart follow behind it; a well-formed input script is taken
// without complaint (W held for two frames steps the player a little along
// its facing), and a damaged one is refused with the entry named.
TEST_F(DemoFrame, TheDeveloperOptionsSaveAListOfFramesTraceThePlayerAndTakeAnInputScript)
{
    const fs::path snapshot = root / "options.bmp", trace = root / "trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "options-20.bmp", "5,20", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_INPUT_SCRIPT=10 key W down; 12 key W up; 14 mouse 30 0"}))
        << "the program saved no frame";
    EXPECT_TRUE(fs::exists(root / "options-5.bmp"));
    EXPECT_EQ(errors.find("QO_INPUT_SCRIPT"), std::string::npos) << errors;
    std::ifstream lines(trace);
    std::string line;
    int expected = 1;
    float startX = 0.0f, startZ = 0.0f;
    for (; expected <= 20 && std::getline(lines, line); ++expected) {
        int frame = 0, mode = -1;
        float x, y, z, fx, fz, ex, ey, ez, tx, ty, tz;
        ASSERT_EQ(std::sscanf(line.c_str(), "frame %d player %f %f %f facing %f %f eye %f %f %f target %f %f %f mode %d", &frame,
                              &x, &y, &z, &fx, &fz, &ex, &ey, &ez, &tx, &ty, &tz, &mode),
                  13)
            << line;
        EXPECT_EQ(frame, expected);
        // The start's spawner stands the player on the start; it stays
        // there until the script's W (frames 10 and 11) walks it a step
        // along its facing.
        if (expected == 1) {
            startX = x, startZ = z;
            EXPECT_LE(std::hypot(x - kStartX, z - kStartZ), 2e-3f) << line;
        }
        const float along = (x - startX) * kStartFacingX + (z - startZ) * kStartFacingZ;
        const float aside = (x - startX) * -kStartFacingZ + (z - startZ) * kStartFacingX;
        if (expected < 10) {
            EXPECT_NEAR(along, 0.0f, 0.01f) << line;
        } else {
            EXPECT_TRUE(along >= -0.01f && along <= 0.3f) << "a step of two frames or so along its facing: " << line;
        }
        EXPECT_NEAR(aside, 0.0f, 0.01f) << line;
        EXPECT_NEAR(fx, kStartFacingX, 0.01f) << "facing the start's way: " << line;
        EXPECT_NEAR(fz, kStartFacingZ, 0.01f) << "facing the start's way: " << line;
        EXPECT_GT((x - ex) * kStartFacingX + (z - ez) * kStartFacingZ, 2.5f) << "the eye behind it: " << line;
        // The hall's right wall stands at x = 6; the camera's first place
        // behind the player is checked against it at once.
        EXPECT_LT(ex, kHallRightWallX) << "the eye inside the hall: " << line;
        EXPECT_EQ(mode, 0) << line;
    }
    EXPECT_EQ(expected, 21) << "a line for each of the first 20 world frames";

    fs::remove(root / "options-20.bmp");
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, snapshot, "3", "QO_FRAME_SNAPSHOT", {"QO_INPUT_SCRIPT=10 key W down; 12 key Hyper up"}));
    EXPECT_NE(errors.find("QO_INPUT_SCRIPT: input script entry \" 12 key Hyper up\""), std::string::npos) << errors;
}

// The training room's HUD presentation comes from the level's pack (as the
// asset export compresses it): the game's UI hooks load the default
// on-screen display after the world load, the UI manager makes it current,
// and its behaviour's Lua chunk runs when it first renders, reporting
// through the UI's print. The frame (once the fade-in is over) still shows
// the room.
TEST_F(DemoFrame, TheWorldsHudPresentationLoadsFromTheLevelPackAndItsScriptRuns)
{
    const fs::path snapshot = root / "hud-frame.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 31, "QO_FRAME_SNAPSHOT", {"TIME=1.1", "NOPLAYER=1"})) << "the program saved no frame";
    const size_t up = errors.find("ui: hud: up in ");
    EXPECT_NE(up, std::string::npos) << errors;
    EXPECT_EQ(errors.find("ui: hud: up in ", up + 1), std::string::npos) << "the HUD's chunk runs once: " << errors;
    EXPECT_EQ(errors.find("ui: script error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("cannot be loaded"), std::string::npos) << errors;
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ExpectTheTrainingRoomSeenFromTheStart(picture);
}

// The game's UI hooks load the default on-screen display after the world
// load (the world names no presentation): its text, the room's name looked
// up in the global string table and uppercased, is drawn in the UI font
// "tahoma14" in its gold at the top left, over the room; its badge, a model
// element drawn as an engine model with the "UI" material and the badge's
// picture in its texture stage, covers the 64-pixel square at the bottom
// left. Beside each, where nothing of the HUD stands, the room shows.
TEST_F(DemoFrame, TheOnScreenDisplayWritesTheRoomsNameAtTheTopLeft)
{
    const fs::path snapshot = root / "osd-frame.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 31, "QO_FRAME_SNAPSHOT", {"TIME=1.1", "NOPLAYER=1"})) << "the program saved no frame";
    EXPECT_EQ(errors.find("is damaged"), std::string::npos) << errors;
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ASSERT_GE(picture.width, 400);
    // Gold (255, 208, 64) through the tone map's scale: red high, blue low.
    const auto gold = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < c.r && c.b < 110; };
    // The pixels of the box [x0, x1) x [y0, y1) that the test takes.
    const auto count = [&](const auto& test, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(picture.At(x, y)) ? 1 : 0;
        return n;
    };
    const auto countGold = [&](int x0, int x1, int y0, int y1) { return count(gold, x0, x1, y0, y1); };
    // "TRAINING ROOM": 13 glyphs of 12 x 16 pixels from (16, 16).
    const int inText = countGold(16, 16 + 13 * 12, 16, 32);
    EXPECT_GT(inText, 300) << "the room's name is not drawn";
    EXPECT_EQ(countGold(16 + 13 * 12 + 24, 16 + 26 * 12 + 24, 16, 32), 0) << "gold beside the text";
    EXPECT_EQ(countGold(16, 16 + 13 * 12, 40, 56), 0) << "gold below the text";
    // The badge's picture, (32, 192, 240), through the tone map's scale:
    // blue and green high, red low. The UI's origin is the screen's centre,
    // the badge at (-352, -252): pixels 16 to 80 across, 520 to 584 down.
    const auto badge = [](const Rgb& c) { return c.b > 200 && c.g > 150 && c.r < 90; };
    const auto countBadge = [&](int x0, int x1, int y0, int y1) { return count(badge, x0, x1, y0, y1); };
    ASSERT_GE(picture.height, 600);
    EXPECT_EQ(countBadge(20, 76, 524, 580), 56 * 56) << "the badge does not cover its square";
    EXPECT_EQ(countBadge(100, 156, 524, 580), 0) << "the badge's colour beside it";
}

// The player's contract on the on-screen display: the game's updater gives
// it the player's health, and the display's script sizes the red bar at the
// top right by it. The bar has no width of its own, so without the updater
// nothing red is drawn there.
TEST_F(DemoFrame, TheHudsHealthBarSpansTheWidthOfThePlayersFullHealth)
{
    const fs::path snapshot = root / "health-frame.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 31, "QO_FRAME_SNAPSHOT", {"TIME=1.1"})) << "the program saved no frame";
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ASSERT_GE(picture.width, 800);
    // (200, 32, 32) through the tone map's scale.
    const auto red = [](const Rgb& c) { return c.r > 150 && c.g < 70 && c.b < 70; };
    const auto countRed = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += red(picture.At(x, y)) ? 1 : 0;
        return n;
    };
    // Full health: 240 units from (140, 270), 12 high: pixels 540 to 780 across, 24 to 36 down.
    EXPECT_EQ(countRed(544, 776, 27, 33), 232 * 6) << "the bar does not span the full health's width";
    EXPECT_EQ(countRed(500, 536, 20, 40), 0) << "red left of the bar";
    EXPECT_EQ(countRed(784, 800, 20, 40), 0) << "red right of the bar";
}

// The HUD's two bars empty from their right ends, as the player's health and
// energy fall, their left ends staying at pixel 540. The run that names
// "strike" has the red figure's blade take 15 of the player's health (about
// frame 76; it knocks the player down until about frame 182), and a tap of
// Q once it is up spends 25 of its energy: the pictures show full bars,
// health at 85, and energy at 75 as well. Each bar is as long
// as its value of 240 pixels.
TEST_F(DemoFrame, TheHudsHealthAndEnergyBarsEmptyFromTheirRightEnds)
{
    const fs::path snapshot = root / "bars.bmp", trace = root / "bars-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "bars-210.bmp", "70,90,210", "QO_FRAME_SNAPSHOT",
                                   {"QO_PLAYER_TRACE=" + trace.string(), "QO_DEMO_ONLY=strike",
                                    "QO_INPUT_SCRIPT=200 key q down; 201 key q up"}))
        << "the program saved no frame";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 210u) << "a trace line for each frame up to the last picture";
    // (200, 32, 32) and (48, 120, 230) through the tone map's scale.
    const auto red = [](const Rgb& c) { return c.r > 150 && c.g < 70 && c.b < 70; };
    const auto blue = [](const Rgb& c) { return c.b > 180 && c.r < 90 && c.g > 90 && c.g < 160; };
    struct Shot {
        int frame;
        float health, energy;   // what the trace holds at the picture
    } shots[] = {{70, 100, 100}, {90, 85, 100}, {210, 85, 75}};
    struct Bar {
        const char* what;
        std::function<bool(const Rgb&)> test;
        int row;   // a row through the bar's middle: 30 for the health's, 48 for the energy's
        float Shot::*value;
    } bars[] = {{"the health bar", red, 30, &Shot::health}, {"the energy bar", blue, 48, &Shot::energy}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE("frame " + std::to_string(shot.frame));
        ASSERT_NEAR(t[size_t(shot.frame)].health, shot.health, 0.01f) << "the strike's 15";
        ASSERT_NEAR(t[size_t(shot.frame)].energy, shot.energy, 0.01f) << "the bolt's 25";
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("bars-" + std::to_string(shot.frame) + ".bmp")).string(), &picture)) << SDL_GetError();
        ASSERT_GE(picture.width, 800);
        for (const Bar& bar : bars) {
            SCOPED_TRACE(bar.what);
            int first = -1, last = -1;
            for (int x = 0; x < picture.width; ++x)
                if (bar.test(picture.At(x, bar.row))) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            const int length = int(std::lround(240.0f * shot.*bar.value / 100.0f));
            EXPECT_EQ(first, 540) << "the left end stays";
            EXPECT_NEAR(last, 540 + length - 1, 1) << "the right end moves with the value";
            EXPECT_EQ(CountPixels(picture, first, bar.row, last, bar.row, bar.test), last - first + 1) << "one unbroken bar";
        }
    }
}

// The on-screen display lays itself out on the screen's own size: at the
// window sizes the Preferences dialog offers (the run command's default, a
// taller one and a wide one), the room's name stands 16
// pixels in from the top left, the badge 16 in from the bottom left and the
// health bar's 240 pixels end 20 in from the right, whatever the size (the
// first start's 800 x 600 is the size of the tests above).
TEST_F(DemoFrame, TheOnScreenDisplayKeepsToTheCornersAtEveryResolution)
{
    struct Size {
        const char* item;   // the resolution pop-up's item
        int width, height;
    } sizes[] = {{"1024 x 768", 1024, 768}, {"1152 x 864", 1152, 864}, {"1280 x 720", 1280, 720}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.item);
        fs::remove_all(root / "user");   // a first start each time, the dialog up with its defaults
        const fs::path script = root / "prefs-script.txt", snapshot = root / ("corners-" + std::to_string(size.width) + ".bmp");
        std::ofstream(script) << "Preferences: choose PREF:3 \"" << size.item << "\"\nPreferences: click \"OK\"\n";
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 31, "QO_FRAME_SNAPSHOT", {"TIME=1.1", "QEL_DIALOG_SCRIPT=" + script.string()}))
            << "the program saved no frame";
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        ASSERT_EQ(picture.width, size.width) << errors;
        ASSERT_EQ(picture.height, size.height);
        const int w = size.width, h = size.height;
        const auto gold = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < c.r && c.b < 110; };
        const auto badge = [](const Rgb& c) { return c.b > 200 && c.g > 150 && c.r < 90; };
        const auto red = [](const Rgb& c) { return c.r > 150 && c.g < 70 && c.b < 70; };
        struct Box {
            const char* what;
            std::function<bool(const Rgb&)> test;
            int x0, x1, y0, y1;   // [x0, x1] x [y0, y1]
            int least, most;
        } boxes[] = {
            {"the room's name", gold, 16, 16 + 13 * 12 - 1, 16, 31, 300, 13 * 12 * 16},
            {"gold below the name", gold, 16, 16 + 13 * 12 - 1, 40, 55, 0, 0},
            {"the badge", badge, 20, 75, h - 76, h - 21, 56 * 56, 56 * 56},
            {"the badge's colour beside it", badge, 100, 155, h - 76, h - 21, 0, 0},
            {"the health bar", red, w - 256, w - 25, 27, 32, 232 * 6, 232 * 6},
            {"red left of the bar", red, w - 300, w - 264, 20, 39, 0, 0},
            {"red right of the bar", red, w - 16, w - 1, 20, 39, 0, 0},
        };
        for (const Box& box : boxes) {
            const int n = CountPixels(picture, box.x0, box.y0, box.x1, box.y1, box.test);
            EXPECT_GE(n, box.least) << box.what;
            EXPECT_LE(n, box.most) << box.what;
        }
    }
}

// Escape is the pad's back button and Return its start button: either has
// the on-screen display's script pause the game and ask for the pause menu,
// whose dark panel covers the middle of the screen with the room's
// objective at its head, above the menu's lines and never between them,
// while the player, W held, stands still. In the menu the
// keys are the menus' own: Escape is B, which resumes, and Return is A, the
// accept, which picks the highlighted "RESUME". Either returns to the
// on-screen display (its badge back in its corner), and W walks the player
// again; a Return held a quarter of a second past its pick does not reach
// play as a start and pause the game again.
TEST_F(DemoFrame, EscapeOrReturnPausesUnderThePauseMenuAndEitherResumes)
{
    struct Run {
        const char* pause;    // the key that brings the menu up, at frame 40
        const char* resume;   // the key pressed in it at 70
        int release;          // and let go at
    } runs[] = {{"escape", "escape", 71}, {"return", "escape", 71}, {"return", "return", 71}, {"return", "return", 78}};
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.pause) + ", then " + run.resume + " let go at " + std::to_string(run.release));
        const std::string pause = run.pause, resume = run.resume;
        const fs::path snapshot = root / "pause.bmp", trace = root / "pause-trace.txt";
        fs::remove(root / "pause-100.bmp");
        fs::remove(trace);
        ASSERT_TRUE(RunUntilSnapshotOf(snapshot, root / "pause-100.bmp", "60,100", "QO_FRAME_SNAPSHOT",
                                       {"QO_PLAYER_TRACE=" + trace.string(),
                                        "QO_INPUT_SCRIPT=40 key " + pause + " down; 41 key " + pause + " up; 45 key w down; 70 key " +
                                            resume + " down; " + std::to_string(run.release) + " key " + resume + " up"}))
            << "the program saved no frame";
        const size_t up = errors.find("ui: pause: up");
        EXPECT_NE(up, std::string::npos) << errors;
        EXPECT_EQ(errors.find("ui: pause: up", up + 1), std::string::npos) << "paused once only: " << errors;
        EXPECT_EQ(errors.find("cannot be opened"), std::string::npos) << "the menu comes from the level's pack: " << errors;
        const auto panel = [](const Rgb& c) { return std::abs(c.r - 40) < 12 && std::abs(c.g - 48) < 12 && std::abs(c.b - 72) < 12; };
        const auto badge = [](const Rgb& c) { return c.b > 200 && c.g > 150 && c.r < 90; };
        const auto count = [](const Picture& picture, const auto& test, int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += test(picture.At(x, y)) ? 1 : 0;
            return n;
        };
        Picture paused, resumed;
        ASSERT_TRUE(LoadPicture((root / "pause-60.bmp").string(), &paused)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "pause-100.bmp").string(), &resumed)) << SDL_GetError();
        ASSERT_GE(paused.height, 600);
        // The panel: 480 x 270 UI units about the middle of the 800 x 600
        // window (x 160-640, y 150-420), counted around the band of the
        // objective's line at its head (x 250-600, y 176-204) and the bands of
        // its five lines (x 250-550, y 229-407, the highlight behind the
        // first): outside them the panel shows nothing else.
        const int slate = count(paused, panel, 165, 635, 155, 176) + count(paused, panel, 165, 250, 176, 204) +
                          count(paused, panel, 600, 635, 176, 204) + count(paused, panel, 165, 635, 204, 229) +
                          count(paused, panel, 165, 250, 229, 407) + count(paused, panel, 550, 635, 229, 407) +
                          count(paused, panel, 165, 635, 407, 415);
        EXPECT_EQ(slate, 470 * 260 - 350 * 28 - 300 * 178) << "the pause panel does not cover the middle";
        // The label is drawn over the panel, whatever else the packs hold.
        const auto label = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
        EXPECT_GT(count(paused, label, 330, 470, 234, 258), 100) << "no \"RESUME\" on the panel";
        EXPECT_GT(count(paused, label, 330, 470, 270, 294), 100) << "no \"MAIN MENU\" under it";
        const auto bar = [](const Rgb& c) { return std::abs(c.r - 48) < 12 && std::abs(c.g - 84) < 12 && std::abs(c.b - 150) < 12; };
        EXPECT_GT(count(paused, bar, 250, 550, 229, 263), 300 * 34 / 2) << "the highlight lies behind \"RESUME\"";
        // The objectives page: the room's script set its objective, the game's
        // objectives updater hands its string id to the menu, whose line shows
        // the localised text in amber at the panel's head (no line, no amber:
        // the band is slate), and none of it lies between the menu's lines.
        const auto amber = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 240 && c.b < 130; };
        EXPECT_GT(count(paused, amber, 250, 600, 176, 204), 500) << "no objective at the panel's head";
        EXPECT_EQ(count(paused, amber, 165, 635, 212, 415), 0) << "the objective among the menu's lines";
        EXPECT_LT(count(resumed, panel, 165, 635, 155, 415), 470 * 22) << "the panel is gone after the resume";
        EXPECT_EQ(count(resumed, badge, 20, 76, 524, 580), 56 * 56) << "the on-screen display is back";

        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), 90u) << "the trace runs through the pause";
        EXPECT_NEAR(t[70].x, t[42].x, 1e-4f) << "W held while paused moves nothing";
        EXPECT_NEAR(t[70].z, t[42].z, 1e-4f);
        EXPECT_LT(t[90].x, t[70].x - 0.3f) << "after the resume W walks the player along its facing";
    }
}

// The demo's loading movie is the build's test pattern, stretched over the
// window: red on the left half, green on the upper half, a little blue.
TEST_F(DemoFrame, TheLoadingScreenShowsTheLoadingMoviesFrames)
{
    const fs::path snapshot = root / "loading.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 3, "QO_LOADING_SNAPSHOT")) << "the program saved no loading frame";
    EXPECT_EQ(errors.find("BinkOpen"), std::string::npos) << errors;
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    struct Quarter {
        const char* what;
        int x, y;      // quarters of the picture
        bool red, green;
    };
    const Quarter quarters[] = {
        {"upper left", 1, 1, true, true},
        {"upper right", 3, 1, false, true},
        {"lower left", 1, 3, true, false},
        {"lower right", 3, 3, false, false},
    };
    for (const Quarter& q : quarters) {
        const Rgb c = picture.At(picture.width * q.x / 4, picture.height * q.y / 4);
        EXPECT_EQ(c.r > 180, q.red) << q.what << ": " << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.r < 70, !q.red) << q.what << ": " << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.g > 180, q.green) << q.what << ": " << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.g < 70, !q.green) << q.what << ": " << c.r << " " << c.g << " " << c.b;
    }
    // The loading icon's emblem stands bright over the movie's dark lower right.
    const Rgb emblem = picture.At(int(picture.width * 0.844f), int(picture.height * 0.78f));
    EXPECT_GT(std::min({emblem.r, emblem.g, emblem.b}), 150) << emblem.r << " " << emblem.g << " " << emblem.b;
}

// With the title-screen option the program opens the title screen first:
// its layers, laid out on a 1280 x 720 screen and stretched over the
// window, show a dark backdrop with a gold title band that carries the
// game's name in dark letters and two squares whose frames stand whole
// inside the screen above the line that says how to start, and a glow
// brightens the picked one: the left at the start, the right once a push to
// the right has picked it. So at each window size the Preferences dialog
// offers for the demo's tests (800 x 600, 1024 x 768 and 1280 x 720).
TEST_F(DemoFrame, TheTitleScreenShowsTwoSquaresAndGlowsOverThePickedOne)
{
    struct Run {
        const char* name;
        std::vector<std::string> more;
        bool leftPicked;
        int width, height;
    } runs[] = {
        {"at the start", {}, true, 800, 600},
        {"at the start, 1024 x 768", {}, true, 1024, 768},
        {"at the start, 1280 x 720", {}, true, 1280, 720},
        {"after a push to the right", {"QO_INPUT_SCRIPT=3 key rightarrow down; 8 key rightarrow up"}, false, 800, 600},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        fs::remove_all(root / "user");
        fs::create_directories(root / "user" / "Preferences");
        std::ofstream(root / "user" / "Preferences" / "com.tessary.quorvaneovertide.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>GameDisplayWidth</key><integer>"
            << run.width << "</integer><key>GameDisplayHeight</key><integer>" << run.height << "</integer></dict></plist>\n";
        const fs::path snapshot =
            root / (std::string(run.leftPicked ? "title-left-" : "title-right-") + std::to_string(run.width) + ".bmp");
        std::vector<std::string> options = {"QO_TITLE_SCREEN=1"};
        options.insert(options.end(), run.more.begin(), run.more.end());
        ASSERT_TRUE(RunUntilSnapshot(snapshot, 20, "QO_TITLE_SCREEN_SNAPSHOT", options)) << "the program saved no title frame";
        Picture picture;
        ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
        ASSERT_EQ(picture.width, run.width);
        ASSERT_EQ(picture.height, run.height);
        // A spot of the 1280 x 720 layout in the window's picture.
        const auto at = [&](float x, float y) {
            return picture.At(std::min(int(x * float(picture.width) / 1280.0f), picture.width - 1),
                              std::min(int(y * float(picture.height) / 720.0f), picture.height - 1));
        };
        // The mean brightness inside a square, clear of its frame.
        const auto inside = [&](float left) {
            long sum = 0, n = 0;
            for (float y = 300; y < 670; y += 8)
                for (float x = left + 40; x < left + 470; x += 8, ++n)
                    sum += at(x, y).Sum();
            return double(sum) / double(n);
        };
        const Rgb backdrop = at(637, 500), band = at(640, 120);
        EXPECT_LT(backdrop.Sum(), 120) << "between the squares: " << backdrop.r << " " << backdrop.g << " " << backdrop.b;
        EXPECT_TRUE(band.r > 180 && band.g > 130 && band.b < 110) << "the title band: " << band.r << " " << band.g << " " << band.b;
        // The game's name: dark letters across the band's middle, gold at
        // its ends and above and below the letters.
        int dark = 0, spots = 0;
        for (float y = 97; y < 143; y += 3)
            for (float x = 290; x < 990; x += 3, ++spots)
                dark += at(x, y).Sum() < 200;
        EXPECT_GT(dark * 5, spots) << "the band carries the name: " << dark << " of " << spots << " spots dark";
        EXPECT_LT(dark * 5, spots * 3) << "and gold between its letters";
        for (const auto& [x, y] : {std::pair{200.0f, 120.0f}, std::pair{1080.0f, 120.0f}, std::pair{640.0f, 86.0f}, std::pair{640.0f, 154.0f}}) {
            const Rgb gold = at(x, y);
            EXPECT_TRUE(gold.r > 180 && gold.g > 130 && gold.b < 110) << "the band's gold at " << x << "," << y;
        }
        const double left = inside(77), right = inside(685);
        std::fprintf(stderr, "title squares' brightness: left %.0f, right %.0f\n", left, right);
        for (const double square : {left, right})
            EXPECT_GT(square, backdrop.Sum() + 60) << "a square stands out of the backdrop";
        // The frames: a light rim round each square's corners, top and foot.
        // The two scan-line layers scroll with the clock and darken every
        // other row of theirs, so a single row of the rim reads darker
        // wherever both cross it; the brightest row of a scan-line period
        // shows the rim.
        const auto rim = [&](float x, float top) {
            int brightest = 0;
            for (float y = top; y <= top + 9; ++y)
                brightest = std::max(brightest, at(x, y).Sum());
            return brightest;
        };
        for (const float x : {83.0f, 583.0f, 691.0f, 1191.0f}) {
            EXPECT_GT(rim(x, 244), 380) << "the rim at the top at " << x;
            EXPECT_GT(rim(x, 679), 380) << "the rim at the foot at " << x;
        }
        // Below the feet, beside the line that says how to start, only the
        // backdrop: the squares end inside the screen.
        for (const float x : {100.0f, 200.0f, 1060.0f, 1180.0f})
            for (const float y : {700.0f, 712.0f})
                EXPECT_LT(at(x, y).Sum(), 150) << "below a square at " << x << "," << y;
        int hint = 0;
        for (float x = 290; x < 990; x += 2)
            hint += at(x, 703).Sum() > 300;
        EXPECT_GT(hint, 15) << "the line under the squares says how to start";
        const double picked = run.leftPicked ? left : right, other = run.leftPicked ? right : left;
        EXPECT_GT(picked, other + 30) << "the glow lies over the picked square";
    }
}

// On the title screen a keyboard or a mouse starts the level as the pad
// does: Return, a click, or the up arrow (the menus' d-pad up, as W is)
// loads the picked square's level (the training room) and its first world
// frames follow; Q, the right button or no input leave the title screen up.
TEST_F(DemoFrame, ReturnOrAClickOnTheTitleScreenStartsTheLevel)
{
    const struct {
        const char* script;
        bool starts;
    } rows[] = {
        {"QO_INPUT_SCRIPT=5 key return down; 6 key return up", true},
        {"QO_INPUT_SCRIPT=5 button down; 6 button up", true},
        {"QO_INPUT_SCRIPT=5 key uparrow down; 6 key uparrow up", true},
        {"QO_INPUT_SCRIPT=5 key q down; 6 key q up; 8 button right down; 9 button right up", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        fs::remove_all(root / "user");
        const fs::path world = root / "world.bmp", title = root / "title.bmp";
        fs::remove(world);
        fs::remove(title);
        // The world's fifth frame and the title screen's fortieth are both
        // asked for; the run waits for the one the row expects, and the
        // other must not come.
        if (row.starts)
            RunUntilSnapshot(world, 5, "QO_FRAME_SNAPSHOT",
                             {"QO_TITLE_SCREEN=1", row.script, "QO_TITLE_SCREEN_SNAPSHOT=" + title.string(),
                              "QO_TITLE_SCREEN_SNAPSHOT_FRAME=40"});
        else
            RunUntilSnapshot(title, 40, "QO_TITLE_SCREEN_SNAPSHOT",
                             {"QO_TITLE_SCREEN=1", row.script, "QO_FRAME_SNAPSHOT=" + world.string(), "QO_FRAME_SNAPSHOT_FRAME=5"});
        EXPECT_EQ(fs::exists(world), row.starts) << "the world's frame";
        EXPECT_EQ(fs::exists(title), !row.starts) << "the title's fortieth frame";
    }
}

// With the level-select option the program opens the level selector first:
// its own frames list the training room once (the runtime folder's list and
// the campaign both name it), a push down selects the first row, marked
// ">>>", and Return loads the room, which then shows as the plain start does.
TEST_F(DemoFrame, TheLevelSelectorListsTheTrainingRoomAndChoosingItLoadsTheRoom)
{
    const fs::path selector = root / "selector.bmp", room = root / "room.bmp";
    ASSERT_TRUE(RunUntilSnapshotOf(room, room, "60", "QO_FRAME_SNAPSHOT",
                                   {"QO_LEVEL_SELECT=1", "QO_LEVEL_SELECT_SNAPSHOT=" + selector.string(),
                                    "QO_LEVEL_SELECT_SNAPSHOT_FRAME=20",
                                    "QO_INPUT_SCRIPT=10 key downarrow down; 12 key downarrow up; "
                                    "30 key return down; 31 key return up",
                                    "QO_FRAME_SNAPSHOT_NOPLAYER=1", "QO_FRAME_SNAPSHOT_NOFADE=1"}))
        << "the room never showed after the choice";
    EXPECT_NE(errors.find("level selector: chose trainingroom_kestrines"), std::string::npos) << errors;

    Picture picture;
    ASSERT_TRUE(LoadPicture(selector.string(), &picture)) << SDL_GetError();
    // The selector's background, and on the first row (25 below the top line
    // at 50) the selected row's yellow text from x 90 on: ">>> " and the
    // room's name, some 26 characters of the debug font.
    const Rgb background = picture.At(picture.width - 10, picture.height - 10);
    EXPECT_NEAR(background.r, 51, 3);
    EXPECT_NEAR(background.g, 51, 3);
    EXPECT_NEAR(background.b, 76, 3);
    int yellow = 0, left = picture.width, right = 0;
    for (int y = 55; y < 100; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            if (c.r > 150 && c.g > 150 && c.b * 10 < c.r * 7) {
                ++yellow;
                left = std::min(left, x), right = std::max(right, x);
            }
        }
    EXPECT_GT(yellow, 100) << "no selected row on the selector's first line";
    EXPECT_NEAR(left, 90, 6);
    EXPECT_GT(right - left, 120) << "the row is shorter than its text";
    // Glyphs, not the boxes they are drawn in: much of the row's box is background.
    int between = 0, inBox = 0;
    for (int y = 64; y < 78; ++y)
        for (int x = left; x <= right; ++x, ++inBox)
            between += std::abs(picture.At(x, y).b - 76) < 12 && picture.At(x, y).r < 80;
    EXPECT_GT(between * 3, inBox) << "the row's text is drawn as solid boxes";
    // The row opens with the selection's marker, ">>> ": three glyphs from
    // x 90, then a blank cell before the name.
    const auto yellowIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 62; y < 80; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = picture.At(x, y);
                n += c.r > 150 && c.g > 150 && c.b * 10 < c.r * 7 ? 1 : 0;
            }
        return n;
    };
    for (const int cell : {90, 102, 114})
        EXPECT_GT(yellowIn(cell, cell + 12), 10) << "no marker glyph at " << cell;
    EXPECT_EQ(yellowIn(127, 137), 0) << "the marker's blank";
    // The room is listed once, though the runtime folder's list and the
    // campaign both name it: below its row the background alone.
    for (int x = 0; x < picture.width; x += 4)
        for (int y = 100; y < 300; y += 4) {
            const Rgb c = picture.At(x, y);
            ASSERT_TRUE(std::abs(c.r - 51) < 20 && std::abs(c.b - 76) < 20) << "a second row at " << x << " " << y;
        }

    Picture roomPicture;
    ASSERT_TRUE(LoadPicture(room.string(), &roomPicture)) << SDL_GetError();
    ExpectTheTrainingRoomSeenFromTheStart(roomPicture);
}

} // namespace
