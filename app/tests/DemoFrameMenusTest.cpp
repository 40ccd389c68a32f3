// The front end's menus through the program: the main menu the room opens
// under with QO_MAIN_MENU, its new game and load menu over the real save
// file across runs, and the pause menu's way back to it.
#include "app/tests/DemoFrameMenus.h"

namespace DemoFrameTests {
namespace {

constexpr int kBarLeft = kMainMenuBarLeft, kBarRight = kMainMenuBarRight;
int BarMiddle(int line) { return MainMenuBarMiddle(line); }

} // namespace

// The room opens under the main menu: a dark backdrop over the whole
// screen, the gold title, seven lines (the first, "CONTINUE", dimmed on a
// first start) and the bar behind the first; the room
// is held (no checkpoint save, no HUD, the player still) while the down
// arrow and S move the bar down a line each and W and the up arrow back up.
TEST_F(DemoFrame, TheMainMenuHoldsTheRoomAndTheArrowsOrWAndSMoveItsHighlight)
{
    const fs::path trace = root / "menu-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "menu.bmp", root / "menu-90.bmp", "10,40,90", "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=20 key downarrow down; 21 key downarrow up; 30 key s down; 31 key s up; "
                                    "60 key w down; 61 key w up; 70 key uparrow down; 71 key uparrow up"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("ui: mainmenu: up"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: mainmenu: no saved game"), std::string::npos) << "a first start has no game to continue";
    EXPECT_EQ(errors.find("ui: hud: up"), std::string::npos) << "the HUD waits for a choice: " << errors;
    EXPECT_EQ(errors.find("hud: auto-save"), std::string::npos) << "the held room reaches no checkpoint";
    EXPECT_FALSE(ReadSave(root).Whole()) << "nothing is saved while the menu holds the room";

    const struct {
        int frame, line;
    } shots[] = {{10, 1}, {40, 3}, {90, 1}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.frame);
        Picture picture;
        ASSERT_TRUE(LoadPicture((root / ("menu-" + std::to_string(shot.frame) + ".bmp")).string(), &picture)) << SDL_GetError();
        ASSERT_GE(picture.width, 800);
        const auto backdrop = [](const Rgb& c) { return c.Sum() < 90 && c.b >= c.r; };
        const auto any = [](const Rgb&) { return true; };
        EXPECT_EQ(CountPixels(picture, 0, 0, 800, 80, backdrop), CountPixels(picture, 0, 0, 800, 80, any))
            << "the backdrop hides the room above the title";
        EXPECT_EQ(CountPixels(picture, 0, 440, 800, 600, backdrop), CountPixels(picture, 0, 440, 800, 600, any))
            << "and under the lines";
        const auto gold = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 130; };
        EXPECT_GT(CountPixels(picture, 250, 85, 480, 112, gold), 300) << "the title";
        // The lines in white; "CONTINUE", with no game saved, dimmed.
        const auto white = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
        const auto dimmed = [](const Rgb& c) { return c.Sum() > 300 && c.r < 170; };
        for (int line = 1; line <= kMainMenuLines; ++line)
            EXPECT_GT(CountPixels(picture, 330, BarMiddle(line) - 12, 470, BarMiddle(line) + 12, line == 1 ? dimmed : white), 100)
                << "line " << line;
        EXPECT_EQ(HighlightedLine(picture, kMainMenuLines, BarMiddle, kBarLeft, kBarRight), shot.line);
    }
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 85u);
    for (size_t frame = 2; frame < 85; ++frame) {
        ASSERT_NEAR(t[frame].x, kStartX, 1e-4f) << "frame " << frame << ": W and S move nothing in the menu";
        ASSERT_NEAR(t[frame].z, kStartZ, 1e-4f) << "frame " << frame;
    }
}

// As a player starts (scripts/run-game sets the title screen's option):
// Return on the title screen loads the room under the main menu, and S and
// Return there start a new game: the room plays, its HUD's badge at the
// bottom left, and the checkpoint saves the game into the first slot.
TEST_F(DemoFrame, TheKeyboardGoesFromTheTitleScreenThroughTheMainMenuIntoTheRoom)
{
    ASSERT_TRUE(RunUntilSnapshot(root / "start.bmp", 150, "QO_FRAME_SNAPSHOT",
                                 {"QO_TITLE_SCREEN=1", "QO_INPUT_SCRIPT=5 key return down; 6 key return up; 40 key s down; 41 key s up; "
                                                       "50 key return down; 51 key return up"}))
        << "the program saved no frame";
    const size_t menu = errors.find("ui: mainmenu: up"), play = errors.find("ui: mainmenu: new game in slot 1");
    ASSERT_NE(menu, std::string::npos) << errors;
    ASSERT_NE(play, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: hud: up", play), std::string::npos) << "the room plays after the choice";
    EXPECT_EQ(errors.find("ui: hud: up"), errors.find("ui: hud: up", play)) << "and not before it";
    Picture picture;
    ASSERT_TRUE(LoadPicture((root / "start.bmp").string(), &picture)) << SDL_GetError();
    const auto badge = [](const Rgb& c) { return c.b > 200 && c.g > 150 && c.r < 90; };
    EXPECT_GT(CountPixels(picture, 20, 524, 76, 580, badge), 56 * 56 * 9 / 10) << "the HUD's badge";
    const SaveFile save = ReadSave(root);
    ASSERT_TRUE(save.Whole()) << errors;
    EXPECT_TRUE(save.InUse(0));
    EXPECT_EQ(save.LastCommit(), 0);
}

// A new game takes the first empty slot and starts the room over; the room's
// checkpoint saves it there. The next run's new game takes the second slot,
// leaving the first as it was, and a third run's load menu lists both (the
// room's title and played time; the rest empty) and loads the first: the
// room starts over from its saved checkpoint and saves into that slot again.
TEST_F(DemoFrame, ANewGameSavesToTheFirstSlotAndTheNextRunsLoadMenuContinuesFromIt)
{
    const std::string newGame = "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up";
    const fs::path trace = root / "new-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(root / "new.bmp", 150, "QO_FRAME_SNAPSHOT",
                                 {"QO_MAIN_MENU=1", "QO_NO_DRAW=1", "QO_PLAYER_TRACE=" + trace.string(), newGame}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("ui: mainmenu: new game in slot 1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: hud: up"), std::string::npos) << "the new game plays";
    EXPECT_LT(errors.find("ui: mainmenu: new game"), errors.find("hud: auto-save")) << errors;
    const SaveFile first = ReadSave(root);
    ASSERT_TRUE(first.Whole()) << errors;
    EXPECT_EQ(first.SlotsInUse(), 1);
    EXPECT_TRUE(first.InUse(0));
    EXPECT_EQ(first.LastCommit(), 0);
    const std::map<int, TraceLine> places = ReadPlayerPlaces(trace);
    ASSERT_FALSE(places.empty());
    EXPECT_NEAR(places.rbegin()->second.x, kStartX, 0.3f) << "the new game starts at the room's start";

    ASSERT_TRUE(RunUntilSnapshot(root / "second.bmp", 150, "QO_FRAME_SNAPSHOT", {"QO_MAIN_MENU=1", "QO_NO_DRAW=1", newGame}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("ui: mainmenu: a saved game to continue"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: mainmenu: new game in slot 2"), std::string::npos) << errors;
    const SaveFile second = ReadSave(root);
    ASSERT_TRUE(second.Whole()) << errors;
    EXPECT_EQ(second.SlotsInUse(), 2);
    EXPECT_EQ(second.LastCommit(), 1);
    EXPECT_TRUE(second.Slot(0) == first.Slot(0)) << "the first slot's game is kept whole";

    const fs::path loadTrace = root / "load-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "load.bmp", root / "load-150.bmp", "50,150", "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_PLAYER_TRACE=" + loadTrace.string(),
                                    "QO_INPUT_SCRIPT=20 key downarrow down; 21 key downarrow up; 22 key downarrow down; "
                                    "23 key downarrow up; 30 key return down; 31 key return up; 55 key return down; 56 key return up"}))
        << "the program saved no frame";
    EXPECT_NE(errors.find("ui: loadmenu: up"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: loadmenu: load slot 1"), std::string::npos) << errors;
    Picture menu;
    ASSERT_TRUE(LoadPicture((root / "load-50.bmp").string(), &menu)) << SDL_GetError();
    // Eight rows from y 158, 38 pixels apart: the bar behind the first, the
    // played time (pale blue, x 545-640) on the two rows that hold a game.
    const auto rowMiddle = [](int row) { return 158 + 38 * (row - 1); };
    const auto paleBlue = [](const Rgb& c) { return std::abs(c.r - 170) < 30 && std::abs(c.g - 190) < 30 && c.b > 190; };
    const auto white = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        const int y = rowMiddle(row);
        EXPECT_GT(CountPixels(menu, 130, y - 12, 220, y + 12, white), 60) << "its slot's number";
        EXPECT_GT(CountPixels(menu, 240, y - 12, 420, y + 12, white), 60) << "its title, or empty";
        EXPECT_EQ(CountPixels(menu, 545, y - 12, 640, y + 12, paleBlue) > 60, row <= 2) << "its played time";
    }
    EXPECT_GT(CountPixels(menu, 120, rowMiddle(1) - 16, 680, rowMiddle(1) + 16, BarBlue), 560 * 32 / 2) << "the first row is picked";

    const SaveFile loaded = ReadSave(root);
    ASSERT_TRUE(loaded.Whole()) << errors;
    EXPECT_EQ(loaded.SlotsInUse(), 2);
    EXPECT_EQ(loaded.LastCommit(), 0) << "the loaded game saves into its own slot";
    EXPECT_TRUE(loaded.Slot(1) == second.Slot(1)) << "the other slot is kept whole";
    // The loaded game starts from its checkpoint, a step from the start.
    const std::map<int, TraceLine> after = ReadPlayerPlaces(loadTrace);
    ASSERT_FALSE(after.empty());
    EXPECT_NEAR(after.rbegin()->second.x, 1.2f, 0.1f) << "at the saved checkpoint";
    EXPECT_NEAR(after.rbegin()->second.z, -2.5f, 0.1f);
}

// The options page from the main menu: the game's options contract fills
// its ten values (amber at the right); D and the right arrow raise the
// brightness from 10 to 13 and, four lines down, D turns the look's
// inversion on, each applied at once. Back in the main menu a new game
// starts: its room is drawn brighter than the same run's without the
// change, the mouse pitches the view the other way, and the checkpoint's
// save keeps both options in the save file's header (brightness at byte
// 20, -1 to 1; the Y inversion at byte 107).
TEST_F(DemoFrame, AnOptionChangedInTheOptionsMenuTakesEffectInPlayAndIsKeptInTheSaveFile)
{
    const std::string toOptions = "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 22 key s down; 23 key s up; 24 key s down; 25 key s up; "
                                  "30 key return down; 31 key return up; ";
    const std::string changes = "52 key d down; 53 key d up; 54 key rightarrow down; 55 key rightarrow up; 56 key d down; 57 key d up; "
                                "60 key s down; 61 key s up; 62 key s down; 63 key s up; 64 key s down; 65 key s up; 66 key s down; "
                                "67 key s up; 70 key d down; 71 key d up; ";
    const std::string thenPlay = "90 key escape down; 91 key escape up; 100 key s down; 101 key s up; 110 key return down; 111 key return up; "
                                 "250 mouse 0 60; 251 mouse 0 60";
    const fs::path trace = root / "options-trace.txt";
    double brightness[2] = {};
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "as they were");
        fs::remove_all(root / "user");
        fs::remove(root / "options-80.bmp");
        fs::remove(root / "options-240.bmp");
        fs::remove(root / "options-280.bmp");
        ASSERT_TRUE(RunUntilSnapshotOf(root / "options.bmp", root / "options-280.bmp", "80,240,280", "QO_FRAME_SNAPSHOT",
                                       {"QO_MAIN_MENU=1", "QO_PLAYER_TRACE=" + trace.string(), toOptions + (changed ? changes : "") + thenPlay}))
            << "the program saved no frame";
        EXPECT_NE(errors.find("ui: optionsmenu: up"), std::string::npos) << errors;
        EXPECT_NE(errors.find("ui: hud: auto-save"), std::string::npos) << errors;
        Picture page, room;
        ASSERT_TRUE(LoadPicture((root / "options-80.bmp").string(), &page)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "options-240.bmp").string(), &room)) << SDL_GetError();
        // Eleven lines from y 143, 30 pixels apart, the values from x 515.
        const auto amber = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 240 && c.b < 130; };
        for (int line = 1; line <= 10; ++line)
            EXPECT_GT(CountPixels(page, 515, 143 + 30 * (line - 1) - 10, 600, 143 + 30 * (line - 1) + 10, amber), 30) << "value " << line;
        const int highlighted = changed ? 5 : 1;
        EXPECT_GT(CountPixels(page, 160, 143 + 30 * (highlighted - 1) - 12, 640, 143 + 30 * (highlighted - 1) + 12, BarBlue), 480 * 24 / 2)
            << "the bar behind line " << highlighted;
        const auto any = [](const Rgb&) { return true; };
        long sum = 0;
        const int n = CountPixels(room, 0, 0, room.width - 1, room.height - 1, [&](const Rgb& c) {
            sum += c.Sum();
            return any(c);
        });
        brightness[changed ? 1 : 0] = double(sum) / double(n);

        // The mouse moved toward the player pitches the view: the eye sinks,
        // and with the look inverted it rises.
        const std::vector<TraceLine> t = ReadTrace(trace);
        ASSERT_GT(t.size(), 275u);
        if (changed)
            EXPECT_GT(t[275].ey, t[245].ey + 0.1f) << "the inverted look raises the eye";
        else
            EXPECT_LT(t[275].ey, t[245].ey - 0.1f) << "the look lowers the eye";

        const SaveFile save = ReadSave(root);
        ASSERT_TRUE(save.Whole()) << errors;
        float stored = 0;
        std::memcpy(&stored, save.bytes.data() + 20, 4);
        EXPECT_NEAR(stored, changed ? (13.0f - 1.0f) / 18.0f * 2.0f - 1.0f : 0.0f, 1e-4f) << "the brightness kept";
        EXPECT_EQ(save.bytes[107], changed ? 1 : 0) << "the look's inversion kept";
    }
    std::fprintf(stderr, "the room's mean brightness: %.1f as it was, %.1f raised\n", brightness[0], brightness[1]);
    EXPECT_GT(brightness[1], brightness[0] * 1.05) << "the raised brightness shows in play";
}

// The pause menu's second line, "MAIN MENU", picked with S and Return,
// starts the room over under the main menu, which holds it again: the player
// stands at the start from the reload on.
TEST_F(DemoFrame, ThePauseMenusMainMenuStartsTheRoomOverUnderTheMainMenu)
{
    const fs::path trace = root / "back-trace.txt";
    ASSERT_TRUE(RunUntilSnapshot(root / "back.bmp", 200, "QO_FRAME_SNAPSHOT",
                                 {"QO_PLAYER_TRACE=" + trace.string(),
                                  "QO_INPUT_SCRIPT=20 key w down; 35 key w up; 40 key escape down; 41 key escape up; 50 key s down; "
                                  "51 key s up; 60 key return down; 61 key return up"}))
        << "the program saved no frame";
    const size_t pick = errors.find("ui: pause: main menu");
    ASSERT_NE(pick, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: mainmenu: up", pick), std::string::npos) << errors;
    Picture picture;
    ASSERT_TRUE(LoadPicture((root / "back.bmp").string(), &picture)) << SDL_GetError();
    EXPECT_EQ(HighlightedLine(picture, kMainMenuLines, BarMiddle, kBarLeft, kBarRight), 1) << "the main menu is up";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 150u);
    EXPECT_GT(std::hypot(t[38].x - kStartX, t[38].z - kStartZ), 0.05f) << "W walked the player before the pause";
    for (size_t frame = t.size() - 60; frame < t.size(); ++frame) {
        ASSERT_NEAR(t[frame].x, kStartX, 1e-3f) << "frame " << frame << ": back at the start, held";
        ASSERT_NEAR(t[frame].z, kStartZ, 1e-3f) << "frame " << frame;
    }
}

} // namespace DemoFrameTests
