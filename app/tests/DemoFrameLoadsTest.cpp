// Level loads one after another in one run, as a player makes them from the
// menus: each load fills the world on the main thread while a worker draws
// the loading screen, and under ThreadSanitizer (the tsan preset) the run
// shows whether the two ever touch the same state unordered.
#include "app/tests/DemoFrameMenus.h"

namespace DemoFrameTests {
namespace {

// The pause menu's "MAIN MENU" at frame f (Escape, S, Return): the room
// starts over under the main menu.
std::string PauseToMainMenu(int f)
{
    return std::to_string(f) + " key escape down; " + std::to_string(f + 1) + " key escape up; " + std::to_string(f + 10) +
           " key s down; " + std::to_string(f + 11) + " key s up; " + std::to_string(f + 20) + " key return down; " +
           std::to_string(f + 21) + " key return up; ";
}

// The main menu's "NEW GAME" at frame f (S, Return): the room starts over and plays.
std::string NewGame(int f)
{
    return std::to_string(f) + " key s down; " + std::to_string(f + 1) + " key s up; " + std::to_string(f + 10) +
           " key return down; " + std::to_string(f + 11) + " key return up; ";
}

} // namespace

// From the room: pause, main menu, new game (the room's checkpoint saves it
// into slot 1); again (slot 2); then pause, main menu, the load menu and
// its first slot. Six loads after the start's, three of them into play, the
// last from a saved slot: every step is taken, and under ThreadSanitizer the
// run reports nothing (the GL driver's and sound library's own traffic
// between their threads is suppressed by library name in cmake/tsan.supp,
// none of ours). About a minute under ThreadSanitizer; outside it the row
// has nothing to find and is skipped.
TEST_F(DemoFrame, LoadsFromThePauseAndMainMenusAndASavedSlotRaceNothingWithTheLoadingScreen)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a ThreadSanitizer row (the tsan preset)";
#endif
    const std::string script = "QO_INPUT_SCRIPT=" + PauseToMainMenu(40) + NewGame(150) + PauseToMainMenu(300) + NewGame(410) +
                               PauseToMainMenu(560) +
                               "670 key downarrow down; 671 key downarrow up; 672 key downarrow down; 673 key downarrow up; "
                               "680 key return down; 681 key return up; 705 key return down; 706 key return up";
    ASSERT_TRUE(RunUntilSnapshot(root / "loads.bmp", 850, "QO_FRAME_SNAPSHOT", {script})) << "the program saved no frame";
    size_t at = 0;
    for (const char* step : {"ui: pause: main menu", "ui: mainmenu: new game in slot 1", "ui: hud: auto-save",
                             "ui: pause: main menu", "ui: mainmenu: new game in slot 2", "ui: hud: auto-save",
                             "ui: pause: main menu", "ui: loadmenu: load slot 1", "ui: hud: up"}) {
        at = errors.find(step, at);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in its turn:\n" << errors;
        ++at;
    }
    EXPECT_EQ(errors.find("ThreadSanitizer"), std::string::npos) << errors;
    const SaveFile save = ReadSave(root);
    ASSERT_TRUE(save.Whole()) << errors;
    EXPECT_TRUE(save.InUse(0));
    EXPECT_TRUE(save.InUse(1));
}

} // namespace DemoFrameTests
