// The front end as a new player meets it, through the program: the title
// screen's squares and the loading picture behind them, the loading icon
// over the loading movie, the room's first frame under its fade, the main
// and pause menus' lines, the controls page, every screen of a trip through
// all the menus without the failure texture's magenta, and the training's
// objective, which only the annex's fight won meets.
#include "app/tests/DemoFrameMenus.h"

namespace DemoFrameTests {
namespace {

// The failure texture's pure magenta, which a texture missing from the packs draws.
bool Magenta(const Rgb& c) { return c.r > 230 && c.g < 40 && c.b > 230; }
int MagentaPixels(const Picture& picture)
{
    return CountPixels(picture, 0, 0, picture.width - 1, picture.height - 1, Magenta);
}

// A spot of the title screen's 1280 x 720 layout in an 800 x 600 picture.
int TitleX(float x) { return int(x * 800.0f / 1280.0f); }
int TitleY(float y) { return int(y * 600.0f / 720.0f); }

// The light band of a level's card under its picture, the dark letters of
// its name on it, and the card's picture: the hall's brick wall.
const auto kCardBand = [](const Rgb& c) { return c.r > 150 && c.g > 135 && c.b > 95 && c.b < c.r - 30; };
const auto kCardLetters = [](const Rgb& c) { return c.Sum() < 150; };
const auto kBricks = [](const Rgb& c) { return c.r > 90 && c.r > c.g + 25 && c.r > c.b + 35; };

const auto kWhite = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
const auto kGold = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 130; };

} // namespace

// The title screen's two squares each show their level's card (the hall's
// brick wall and floor, "TRAINING ROOM" in dark letters on a light band
// under it); Return loads the left square's level behind its loading
// picture: the same card at the left, "LOADING" over the bar's trough at
// the lower right. Neither screen shows the failure texture's magenta, and
// no texture the title asks for is missing from the packs.
TEST_F(DemoFrame, TheTitlesSquaresShowTheirLevelAndItsLoadShowsTheLevelsLoadingPicture)
{
    const fs::path title = root / "title.bmp", loading = root / "loading.bmp";
    ASSERT_TRUE(RunUntilSnapshot(loading, 3, "QO_LOADING_SNAPSHOT",
                                 {"QO_TITLE_SCREEN=1", "QO_TITLE_SCREEN_SNAPSHOT=" + title.string(), "QO_TITLE_SCREEN_SNAPSHOT_FRAME=3",
                                  "QO_INPUT_SCRIPT=5 key return down; 6 key return up"}))
        << "the program saved no loading frame";
    EXPECT_EQ(errors.find("no texture"), std::string::npos) << errors;
    Picture squares, picture;
    ASSERT_TRUE(LoadPicture(title.string(), &squares)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture(loading.string(), &picture)) << SDL_GetError();
    ASSERT_EQ(squares.width, 800);
    ASSERT_EQ(picture.width, 800);
    EXPECT_EQ(MagentaPixels(squares), 0) << "the title screen";
    EXPECT_EQ(MagentaPixels(picture), 0) << "the loading picture";
    // A card's band, 80 high at its foot, and the picture above it.
    const auto expectCard = [](const Picture& p, float left, float top, const char* what) {
        SCOPED_TRACE(what);
        const int x0 = TitleX(left + 20), x1 = TitleX(left + 492), y0 = TitleY(top + 448 - 74), y1 = TitleY(top + 448 - 12);
        const int band = CountPixels(p, x0, y0, x1, y1, kCardBand), letters = CountPixels(p, x0, y0, x1, y1, kCardLetters);
        const int area = (x1 - x0 + 1) * (y1 - y0 + 1);
        EXPECT_GT(band, area / 3) << "the name's band";
        EXPECT_GT(letters, area / 12) << "the name's letters";
        EXPECT_GT(CountPixels(p, TitleX(left + 20), TitleY(top + 20), TitleX(left + 492), TitleY(top + 140), kBricks),
                  (TitleX(left + 492) - TitleX(left + 20)) * (TitleY(top + 140) - TitleY(top + 20)) / 2)
            << "the hall's bricks";
    };
    expectCard(squares, 77, 242, "the left square");
    expectCard(squares, 685, 242, "the right square");
    expectCard(picture, 200, 120, "the loading picture's card");
    const auto pale = [](const Rgb& c) { return c.r > 170 && c.g > 180 && c.b > 200; };
    EXPECT_GT(CountPixels(picture, TitleX(940), TitleY(544), TitleX(1090), TitleY(570), pale), 60) << "\"LOADING\"";
}

// The loading icon over the loading movie's dark lower right: the emblem, a
// pale diamond in a ring (bright at its middle, the movie's blue, or the
// rings' faint light, between the two and at the corners of its square),
// and the faint arcs of its six turning rings, not white squares.
TEST_F(DemoFrame, TheLoadingIconIsAnEmblemInARingWithFaintTurningRings)
{
    const fs::path snapshot = root / "icon.bmp";
    ASSERT_TRUE(RunUntilSnapshot(snapshot, 20, "QO_LOADING_SNAPSHOT")) << "the program saved no loading frame";
    Picture picture;
    ASSERT_TRUE(LoadPicture(snapshot.string(), &picture)) << SDL_GetError();
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    // (The movie's lower left is its own red with some blue.)
    EXPECT_EQ(CountPixels(picture, 400, 300, 799, 599, Magenta), 0) << "the icon's quarter";
    // The emblem's square: 0.11 of the width and 0.196 of the height about (0.844, 0.78).
    const int cx = 675, cy = 468, hw = 44, hh = 58;
    const auto bright = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) > 150; };
    const auto dark = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) < 120; };
    EXPECT_TRUE(bright(picture.At(cx, cy))) << "the diamond";
    EXPECT_TRUE(bright(picture.At(cx + int(0.85f * float(hw)), cy))) << "the ring";
    EXPECT_TRUE(dark(picture.At(cx + int(0.64f * float(hw)), cy))) << "between the diamond and the ring";
    for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
        EXPECT_TRUE(dark(picture.At(cx + dx * (hw - 4), cy + dy * (hh - 4)))) << "the square's corner " << dx << "," << dy;
    // Bright only where the emblem stands: its diamond and ring are about a
    // third of its square.
    const int white = CountPixels(picture, 400, 300, 799, 599, bright);
    EXPECT_GT(white, (2 * hw) * (2 * hh) / 5);
    EXPECT_LT(white, (2 * hw) * (2 * hh) / 2) << "bright beyond the emblem";
    // The rings' light: faint over the movie, right of the emblem's square,
    // round the rings' middle (0.9, 0.84). The movie's blue there darkens and
    // brightens as it plays (75 to 100 measured), so the light is what stands
    // above the movie as it is in that frame, at the square's far corner.
    const Rgb movie = picture.At(795, 405);
    const auto faint = [&movie](const Rgb& c) {
        return c.r > movie.r + 25 && c.b > movie.b + 25 && std::min({c.r, c.g, c.b}) < 150;
    };
    EXPECT_GT(CountPixels(picture, cx + hw + 6, 400, 799, 599, faint), 300) << "the rings";
}

// The room fades in from black: its first frame is already dark under the
// fade, darker than the tenth, which is darker than the fortieth, after it.
TEST_F(DemoFrame, TheRoomsFirstFrameIsDrawnUnderItsFadeFromBlack)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "fade.bmp", root / "fade-40.bmp", "1,10,40", "QO_FRAME_SNAPSHOT", {}))
        << "the program saved no frame";
    double mean[3] = {};
    const int frames[3] = {1, 10, 40};
    for (int i = 0; i < 3; ++i) {
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("fade-" + std::to_string(frames[i]) + ".bmp")).string(), &picture)) << SDL_GetError();
        long sum = 0;
        for (const Rgb& c : picture.pixels)
            sum += c.Sum();
        mean[i] = double(sum) / double(picture.pixels.size());
    }
    std::printf("the room's mean brightness: frame 1 %.1f, frame 10 %.1f, frame 40 %.1f\n", mean[0], mean[1], mean[2]);
    EXPECT_LT(mean[0], mean[2] * 0.15) << "the first frame flashes before the fade";
    EXPECT_LT(mean[0], mean[1]);
    EXPECT_LT(mean[1], mean[2]);
}

// Without a saved game "CONTINUE" is dimmed (grey where "NEW GAME" is
// white) and, picked, says there is no game to continue, the menu staying
// up; once a new game has saved, the next start draws it as bright as the rest.
TEST_F(DemoFrame, ContinueIsDimmedWithoutASavedGameAndRefusesWithItsMessage)
{
    const auto lineText = [](const Picture& p, int line, const std::function<bool(const Rgb&)>& test) {
        return CountPixels(p, 330, MainMenuBarMiddle(line) - 12, 470, MainMenuBarMiddle(line) + 12, test);
    };
    const auto dim = [](const Rgb& c) { return c.r > 90 && c.r < 170 && c.g > 100 && c.g < 180 && c.b > 150; };
    ASSERT_TRUE(RunUntilSnapshotOf(root / "first.bmp", root / "first-50.bmp", "10,50", "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_INPUT_SCRIPT=30 key return down; 31 key return up"}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("ui: mainmenu: load"), std::string::npos) << "nothing to load: " << errors;
    EXPECT_EQ(errors.find("ui: hud: up"), std::string::npos) << "the menu holds on";
    Picture menu, refused;
    ASSERT_TRUE(LoadPicture((root / "first-10.bmp").string(), &menu)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "first-50.bmp").string(), &refused)) << SDL_GetError();
    EXPECT_EQ(lineText(menu, 1, kWhite), 0) << "\"CONTINUE\" drawn live";
    EXPECT_GT(lineText(menu, 1, dim), 100) << "\"CONTINUE\" dimmed";
    EXPECT_GT(lineText(menu, 2, kWhite), 100) << "\"NEW GAME\"";
    // The status line at the menu's foot: "NO SAVED GAME TO CONTINUE".
    EXPECT_EQ(CountPixels(menu, 140, 476, 660, 500, kGold), 0);
    EXPECT_GT(CountPixels(refused, 140, 476, 660, 500, kGold), 400) << "the refusal's message";
    EXPECT_EQ(HighlightedLine(refused, kMainMenuLines, MainMenuBarMiddle, kMainMenuBarLeft, kMainMenuBarRight), 1);

    ASSERT_TRUE(RunUntilSnapshot(root / "played.bmp", 150, "QO_FRAME_SNAPSHOT",
                                 {"QO_MAIN_MENU=1", "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up"}))
        << "the program saved no frame";
    ASSERT_TRUE(ReadSave(root).Whole()) << errors;
    ASSERT_TRUE(RunUntilSnapshot(root / "again.bmp", 10, "QO_FRAME_SNAPSHOT", {"QO_MAIN_MENU=1"})) << "the program saved no frame";
    Picture again;
    ASSERT_TRUE(LoadPicture((root / "again.bmp").string(), &again)) << SDL_GetError();
    EXPECT_GT(lineText(again, 1, kWhite), 100) << "\"CONTINUE\" with a saved game";
}

// The pause menu is laid out as the main menu is: the objective at its head
// in amber, then its five lines 36 pixels apart, each begun at the same
// column, the bar behind the picked one; S moves the bar a line down.
TEST_F(DemoFrame, ThePauseMenusLinesStandAsTheMainMenusDoUnderTheObjective)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "pause.bmp", root / "pause-80.bmp", "60,80", "QO_FRAME_SNAPSHOT",
                                   {"QO_INPUT_SCRIPT=40 key escape down; 41 key escape up; 65 key s down; 66 key s up; "
                                    "70 key s down; 71 key s up"}))
        << "the program saved no frame";
    Picture first, third;
    ASSERT_TRUE(LoadPicture((root / "pause-60.bmp").string(), &first)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "pause-80.bmp").string(), &third)) << SDL_GetError();
    const auto middle = [](int line) { return 246 + 36 * (line - 1); };
    EXPECT_EQ(HighlightedLine(first, 5, +middle, kMainMenuBarLeft, kMainMenuBarRight), 1);
    EXPECT_EQ(HighlightedLine(third, 5, +middle, kMainMenuBarLeft, kMainMenuBarRight), 3);
    // Each line's text begins at the main menu's column.
    for (int line = 1; line <= 5; ++line) {
        SCOPED_TRACE(line);
        int left = -1;
        for (int x = kMainMenuBarLeft; x < kMainMenuBarRight && left < 0; ++x)
            if (CountPixels(first, x, middle(line) - 12, x, middle(line) + 12, kWhite) > 0)
                left = x;
        EXPECT_NEAR(left, 340, 2) << "the line's first glyph";
    }
    const auto amber = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 240 && c.b < 130; };
    EXPECT_GT(CountPixels(first, 250, 178, 600, 202, amber), 500) << "the objective at the head";
    EXPECT_EQ(CountPixels(first, 160, 212, 640, 420, amber), 0) << "the objective among the lines";
}

// A trip through every menu (the options and their controls page, the load
// menu, the extras, the level select, a new game, the pause menu's upgrades,
// save menu and objectives) and back to play: no screen shows the failure
// texture's magenta and no texture the front end or the HUD asks for is
// missing from the packs. The menus' highlight moves are quiet on standard
// error, said only with the demo's trace on.
TEST_F(DemoFrame, EveryScreenOfATripThroughTheMenusDrawsWithoutAMissingTexture)
{
    std::string script = "QO_INPUT_SCRIPT=";
    const auto key = [&](int frame, const char* name) {
        script += std::to_string(frame) + " key " + name + " down; " + std::to_string(frame + 1) + " key " + name + " up; ";
    };
    const auto downs = [&](int frame, int count) {
        for (int i = 0; i < count; ++i)
            key(frame + 2 * i, "s");
    };
    downs(20, 3), key(30, "return");        // the options
    downs(50, 10), key(75, "return");       // their controls
    key(100, "escape"), key(110, "escape"); // back to the main menu
    downs(125, 2), key(135, "return"), key(160, "escape");   // the load menu
    downs(170, 4), key(180, "return"), key(200, "escape");   // the extras
    downs(210, 5), key(222, "return"), key(240, "escape");   // the level select
    downs(250, 1), key(255, "return");                       // a new game
    key(330, "escape"), downs(350, 2), key(360, "return"), key(380, "escape");   // the upgrades
    downs(390, 3), key(400, "return"), key(420, "escape");                       // the save menu
    downs(430, 4), key(440, "return"), key(460, "escape"), key(470, "escape");   // the objectives, and play
    const std::vector<int> shots = {10, 45, 90, 120, 150, 195, 235, 290, 345, 375, 415, 455, 490};
    std::string frames;
    for (const int f : shots)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    ASSERT_TRUE(RunUntilSnapshotOf(root / "trip.bmp", root / "trip-490.bmp", frames, "QO_FRAME_SNAPSHOT", {"QO_MAIN_MENU=1", script}))
        << "the program saved no frame";
    for (const char* up : {"optionsmenu: up", "controlsmenu: up", "loadmenu: up", "extrasmenu: up", "levelselect: up", "hud: up",
                           "upgrademenu: up", "savemenu: up", "objectivesmenu: up", "pause: resume"})
        EXPECT_NE(errors.find(std::string("ui: ") + up), std::string::npos) << up << ": " << errors;
    EXPECT_EQ(errors.find("no texture"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(": at "), std::string::npos) << "a highlight move said: " << errors;
    for (const int f : shots) {
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("trip-" + std::to_string(f) + ".bmp")).string(), &picture)) << SDL_GetError();
        EXPECT_EQ(MagentaPixels(picture), 0) << "frame " << f;
    }

    ASSERT_TRUE(RunUntilSnapshot(root / "traced.bmp", 30, "QO_FRAME_SNAPSHOT",
                                 {"QO_MAIN_MENU=1", "QO_DEMO_TRACE=1", "QO_INPUT_SCRIPT=20 key s down; 21 key s up"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("ui: mainmenu: at 2"), std::string::npos) << "the trace says the move: " << errors;
}

// The controls page in a player's words: the left column each key of play
// under what it does ("DASH", "LEFT SHIFT"), the right one the powers two
// keys start together ("REPULSE", "R + E") and, under "WHILE GRIPPING",
// what the grip's keys do to what it holds; the bar behind "BACK" under
// them. The keys are the bindings' own: with Jump bound to J the jump's row
// (the seventh) shows J where the first run shows SPACE. Return goes back
// to the options.
TEST_F(DemoFrame, TheControlsPageSaysEachKeyOfPlayAndEachChordInWords)
{
    std::string script = "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 22 key s down; 23 key s up; 24 key s down; 25 key s up; "
                         "30 key return down; 31 key return up; ";
    for (int i = 0; i < 10; ++i)
        script += std::to_string(40 + 2 * i) + " key s down; " + std::to_string(41 + 2 * i) + " key s up; ";
    script += "65 key return down; 66 key return up; 90 key return down; 91 key return up";
    const fs::path prefs = root / "user" / "Preferences" / "com.tessary.quorvaneovertide.plist";
    const auto paleBlue = [](const Rgb& c) { return std::abs(c.r - 170) < 30 && std::abs(c.g - 190) < 30 && c.b > 190; };
    const auto amber = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 240 && c.b < 130; };
    for (const bool rebound : {false, true}) {
        SCOPED_TRACE(rebound ? "Jump bound to J" : "the default keys");
        fs::remove_all(root / "user");
        if (rebound) {
            fs::create_directories(prefs.parent_path());
            std::ofstream(prefs) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Jump</key>"
                                    "<string>DIK_J</string></dict></plist>\n";
        }
        fs::remove(root / "controls-100.bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(root / "controls.bmp", root / "controls-100.bmp", "80,100", "QO_FRAME_SNAPSHOT",
                                       {"QO_MAIN_MENU=1", script}))
            << "the program saved no frame";
        EXPECT_NE(errors.find("ui: controlsmenu: 17 keys, 13 chords"), std::string::npos) << errors;
        EXPECT_NE(errors.find("ui: optionsmenu: up", errors.find("ui: controlsmenu: back")), std::string::npos) << errors;
        Picture page;
        ASSERT_TRUE(LoadPicture((root / "controls-80.bmp").string(), &page)) << SDL_GetError();
        EXPECT_EQ(MagentaPixels(page), 0);
        // Rows 18 pixels apart from y 132: the keys' names from x 10, their
        // keys from x 200; the chords' names from x 400, their keys from 605.
        for (int row = 1; row <= 18; ++row) {
            SCOPED_TRACE(row);
            const int y = 132 + 18 * (row - 1);
            EXPECT_EQ(CountPixels(page, 10, y - 7, 190, y + 7, paleBlue) > 20, row <= 17) << "what the key does";
            EXPECT_EQ(CountPixels(page, 200, y - 7, 390, y + 7, amber) > 10, row <= 17) << "the key";
            EXPECT_EQ(CountPixels(page, 400, y - 7, 595, y + 7, paleBlue) > 20, row <= 13) << "the chord";
            EXPECT_EQ(CountPixels(page, 605, y - 7, 799, y + 7, amber) > 10, row <= 13) << "its keys";
        }
        // Words, not binding names: the first row's "ACTION CAMERA" (13
        // glyphs) ends well before the keys' column, where
        // "ACTIVATEACTIONCAMERA" would run into it.
        EXPECT_EQ(CountPixels(page, 170, 125, 199, 139, paleBlue), 0) << "the first row's name runs long";
        // The jump's row: "SPACE", or J alone.
        const int jump = 132 + 18 * 6;
        EXPECT_GT(CountPixels(page, 200, jump - 7, 212, jump + 7, amber), 10) << "the jump's key";
        EXPECT_EQ(CountPixels(page, 214, jump - 7, 262, jump + 7, amber) > 20, !rebound) << "SPACE, or J alone";
        EXPECT_GT(CountPixels(page, 250, 452, 550, 484, BarBlue), 300 * 32 / 2) << "the bar behind \"BACK\"";
    }
}

// The training's objective is what the training is for, the annex's fight
// won: a new game's bolt at the red figure in its first seconds (Q) strikes
// the figure but ends nothing. The player who then fights through every wave
// (as the encounter's row does) meets it as the champion falls: the
// end-of-level screen comes up over the held room with the objective that
// was met; its "CONTINUE" plays on; the pause menu's objectives name the
// objective as met, and its upgrades buy the push's rank 2 with the sphere
// the objective paid.
TEST_F(DemoFrame, TheTrainingEndsWhenTheAnnexsFightIsWonAndNotBeforeItsFirstBlow)
{
    // The new game's room runs from about frame 30 of the run; the fight's
    // input as in a run that starts in the room, from then on.
    constexpr int kOffset = 30, kEnd = kOffset + 156 + 3 * 60 * 30 + 60;
    const auto at = [](int frame, const char* entry) { return std::to_string(frame) + " " + entry + "; "; };
    std::string script = "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up; ";
    script += at(kOffset + 45, "key q down") + at(kOffset + 46, "key q up");
    script += GuardShieldAndRepulse(kEnd - 60, kOffset) + "; ";
    script += at(kEnd, "key return down") + at(kEnd + 1, "key return up");   // "CONTINUE"
    script += at(kEnd + 30, "key escape down") + at(kEnd + 31, "key escape up");
    for (int i = 0; i < 4; ++i)
        script += at(kEnd + 40 + 2 * i, "key s down") + at(kEnd + 41 + 2 * i, "key s up");
    script += at(kEnd + 50, "key return down") + at(kEnd + 51, "key return up");   // the objectives
    script += at(kEnd + 80, "key return down") + at(kEnd + 81, "key return up");   // back to the pause menu
    script += at(kEnd + 95, "key s down") + at(kEnd + 96, "key s up") + at(kEnd + 97, "key s down") + at(kEnd + 98, "key s up");
    script += at(kEnd + 105, "key return down") + at(kEnd + 106, "key return up");   // the upgrades
    script += at(kEnd + 120, "key return down") + at(kEnd + 121, "key return up");   // rank 2
    const std::string shots = std::to_string(kOffset + 120) + "," + std::to_string(kEnd - 10) + "," + std::to_string(kEnd + 70) + "," +
                              std::to_string(kEnd + 140);
    const fs::path last = root / ("end-" + std::to_string(kEnd + 140) + ".bmp");
    ASSERT_TRUE(RunUntilSnapshotOf(root / "end.bmp", last, shots, "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_FRAME_SNAPSHOT_ENTITY=target", script}))
        << "the program saved no frame";
    const std::string early = WrittenWith(errors, root / ("end-" + std::to_string(kOffset + 120) + ".bmp"));
    const size_t report = early.find("snapshot: entity target at ");
    ASSERT_NE(report, std::string::npos) << early;
    EXPECT_LT(ReportValue(early.substr(report, early.find('\n', report) - report), "health"), 100.0f) << "the bolt struck the figure";
    const size_t won = errors.find("encounter: the champion has fallen, the annex is won");
    ASSERT_NE(won, std::string::npos) << errors;
    const size_t done = errors.find("objective done: the annex is won");
    ASSERT_NE(done, std::string::npos) << errors;
    EXPECT_GT(done, won);
    const size_t screen = errors.find("ui: levelcomplete: up");
    EXPECT_GT(screen, done) << "the end-of-level screen comes up only once the annex is won";
    EXPECT_NE(errors.find("ui: levelcomplete: continue", done), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: upgrademenu: rank 2 of UPGRADE_PUSH for 1", done), std::string::npos) << errors;

    Picture complete, objectives;
    ASSERT_TRUE(LoadPicture((root / ("end-" + std::to_string(kEnd - 10) + ".bmp")).string(), &complete)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / ("end-" + std::to_string(kEnd + 70) + ".bmp")).string(), &objectives)) << SDL_GetError();
    EXPECT_GT(CountPixels(complete, 250, 85, 480, 112, kGold), 300) << "the screen's title";
    EXPECT_GT(CountPixels(complete, 195, 208, 480, 228, kGold), 300) << "the objective that was met";
    EXPECT_GT(CountPixels(complete, kMainMenuBarLeft, 292, kMainMenuBarRight, 324, BarBlue), 300 * 32 / 2) << "\"CONTINUE\" picked";
    // "WIN THE FIGHT IN THE ANNEX (MET)" after "PRIMARY:", past where the
    // objective's own words end.
    EXPECT_GT(CountPixels(objectives, 258, 188, 540, 208, kGold), 500) << "the objective";
    EXPECT_GT(CountPixels(objectives, 580, 188, 660, 208, kGold), 80) << "met";
    EXPECT_EQ(MagentaPixels(complete) + MagentaPixels(objectives), 0);
}

// Without the tests' folder root the save goes where the desktop keeps the
// user's documents: a first start whose desktop names none saves the new
// game under ~/Documents, as the game always did; once the desktop's
// user-dirs names another documents folder, the next start still finds that
// game (the main menu has one to continue) and its new game saves beside
// it in the named folder, the old file left as it was.
TEST_F(DemoFrame, TheSaveGoesToTheDesktopsDocumentsFolderAndAnOldSaveIsStillFound)
{
    const fs::path home = root / "home", config = root / "config";
    fs::create_directories(config);
    const std::vector<std::string> desktop = {"QEL_FOLDER_ROOT=", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string(),
                                              "QO_MAIN_MENU=1",
                                              "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up"};
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return SaveFile{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    };
    const fs::path game = fs::path("Tessary") / "QuorvaneOvertide" / "QVOVT.BIN";
    ASSERT_TRUE(RunUntilSnapshot(root / "old.bmp", 150, "QO_FRAME_SNAPSHOT", desktop)) << "the program saved no frame";
    const SaveFile old = read(home / "Documents" / game);
    ASSERT_TRUE(old.Whole()) << errors;
    EXPECT_EQ(old.SlotsInUse(), 1);

    std::ofstream(config / "user-dirs.dirs") << "# the desktop's\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    ASSERT_TRUE(RunUntilSnapshot(root / "new.bmp", 150, "QO_FRAME_SNAPSHOT", desktop)) << "the program saved no frame";
    EXPECT_NE(errors.find("ui: mainmenu: a saved game to continue"), std::string::npos) << "the old save is found: " << errors;
    EXPECT_NE(errors.find("ui: mainmenu: new game in slot 2"), std::string::npos) << errors;
    const SaveFile moved = read(home / "Dokumente" / game);
    ASSERT_TRUE(moved.Whole()) << "the save is in the desktop's documents folder: " << errors;
    EXPECT_EQ(moved.SlotsInUse(), 2);
    EXPECT_TRUE(moved.Slot(0) == old.Slot(0)) << "the old game kept in its slot";
    EXPECT_TRUE(read(home / "Documents" / game).bytes == old.bytes) << "the old file left as it was";
}

} // namespace DemoFrameTests
