// The pause menu's upgrade and save menus through the program: a level-up's
// vazid sphere spent on the push's next rank in the upgrade menu, the rank
// on the HUD and in the push's blow, and the game saved into a slot the save
// menu picks, from which the load menu brings the rank back.
#include "app/tests/DemoFrameMenus.h"

namespace DemoFrameTests {
namespace {

// The vazid push's rank packages as the save file's slots keep them: the
// CRCs of their names, as the record's unlocked packages hold them.
bool HoldsPackage(const std::string& slot, uint32_t hash)
{
    const char bytes[4] = {char(hash & 0xFF), char(hash >> 8 & 0xFF), char(hash >> 16 & 0xFF), char(hash >> 24 & 0xFF)};
    return slot.find(std::string(bytes, 4)) != std::string::npos;
}
constexpr uint32_t kPushRank1 = 0xB206426D, kPushRank2 = 0x2B0F13D7;

// The push's rank on the HUD, right of the badge at the bottom left of the
// 800 x 600 window: "PUSH" and the rank in Roman numerals, each "I" a stem
// two pixels wide and 14 high, 12 apart from x 161, in pale grey.
int HudPushRank(const Picture& picture)
{
    const auto pale = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    int stems = 0;
    for (int x = 150; x < 220; ++x)
        stems += CountPixels(picture, x, 558, x, 581, pale) >= 12 ? 1 : 0;
    return stems / 2;
}

const auto kGold = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 130; };
const auto kWhite = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };

} // namespace

// A new game from the main menu; the run that names "levelup" gives the
// player a level at a second, and its vazid sphere. Escape, S twice and
// Return open the pause menu's "UPGRADES": the sphere count and the push's
// row (its name, rank 1 of 3, its next rank's price), the bar behind it.
// Return buys rank 2 with the sphere; a second Return finds no sphere left
// and says so. Back in the pause menu "SAVE GAME" opens the save menu, whose
// slot 2 (S, Return) takes the game: its row shows the room and the played
// time, as the checkpoint's slot 1 does, and the status line says it. Back
// in play the HUD shows the push's rank II, and E's push takes 15
// of the red figure's health where rank 1 takes 10. A second run loads slot
// 2 from the main menu's load menu: the HUD shows the rank that slot keeps.
// The same runs without the purchase keep rank 1 throughout.
TEST_F(DemoFrame, ALevelUpsSphereSpentInTheUpgradeMenuRaisesThePushOnTheHudInItsBlowAndInTheSavedSlot)
{
    const std::string play =
        "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up; 100 key escape down; 101 key escape up; "
        "110 key s down; 111 key s up; 115 key s down; 116 key s up; 120 key return down; 121 key return up; ";
    const std::string buy = "150 key return down; 151 key return up; 160 key return down; 161 key return up; ";
    const std::string save =
        "180 key escape down; 181 key escape up; 190 key s down; 191 key s up; 195 key s down; 196 key s up; 200 key s down; "
        "201 key s up; 210 key return down; 211 key return up; 220 key s down; 221 key s up; 230 key return down; "
        "231 key return up; 260 key escape down; 261 key escape up; 270 key escape down; 271 key escape up; 290 key e down; "
        "291 key e up";
    const std::string load = "QO_INPUT_SCRIPT=20 key downarrow down; 21 key downarrow up; 22 key downarrow down; 23 key downarrow up; "
                             "30 key return down; 31 key return up; 50 key downarrow down; 51 key downarrow up; 55 key return down; "
                             "56 key return up";
    for (const bool bought : {true, false}) {
        SCOPED_TRACE(bought ? "rank 2 bought" : "nothing bought");
        fs::remove_all(root / "user");
        fs::create_directories(root / "user");
        for (const int frame : {112, 140, 170, 250, 285, 320})
            fs::remove(root / ("up-" + std::to_string(frame) + ".bmp"));
        ASSERT_TRUE(RunUntilSnapshotOf(root / "up.bmp", root / "up-320.bmp", "112,140,170,250,285,320", "QO_FRAME_SNAPSHOT",
                                       {"QO_MAIN_MENU=1", "QO_DEMO_ONLY=levelup", "QO_FRAME_SNAPSHOT_ENTITY=target",
                                        play + (bought ? buy : "") + save}))
            << "the program saved no frame";
        EXPECT_NE(errors.find("ui: upgrademenu: up"), std::string::npos) << errors;
        const std::string bill = "ui: upgrademenu: rank 2 of UPGRADE_PUSH for 1";
        EXPECT_EQ(errors.find(bill) != std::string::npos, bought) << errors;
        EXPECT_EQ(errors.find(bill, errors.find(bill) + 1), std::string::npos) << "one sphere, one rank";
        EXPECT_NE(errors.find("ui: savemenu: saved in slot 2"), std::string::npos) << errors;

        Picture pause, menu, after, saved, hud;
        ASSERT_TRUE(LoadPicture((root / "up-112.bmp").string(), &pause)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "up-140.bmp").string(), &menu)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "up-170.bmp").string(), &after)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "up-250.bmp").string(), &saved)) << SDL_GetError();
        ASSERT_TRUE(LoadPicture((root / "up-285.bmp").string(), &hud)) << SDL_GetError();
        // The pause menu's lines under "MAIN MENU" (the bar behind it after
        // the first S, about y 282): "UPGRADES" about y 318, "SAVE GAME"
        // about 354 and "OBJECTIVES" about 390.
        EXPECT_GT(CountPixels(pause, 330, 266, 470, 298, BarBlue), 140 * 32 / 2) << "the bar behind \"MAIN MENU\"";
        EXPECT_GT(CountPixels(pause, 340, 308, 480, 328, kWhite), 100) << "\"UPGRADES\"";
        EXPECT_GT(CountPixels(pause, 340, 344, 480, 364, kWhite), 100) << "\"SAVE GAME\"";
        EXPECT_GT(CountPixels(pause, 340, 380, 480, 400, kWhite), 100) << "\"OBJECTIVES\"";
        // The upgrade menu: the spheres' line about y 148 in gold, the push's
        // row about y 198 with the bar behind it, its rank and price in pale
        // blue, and "BACK" on the row under it.
        const auto paleBlue = [](const Rgb& c) { return std::abs(c.r - 170) < 30 && std::abs(c.g - 190) < 30 && c.b > 190; };
        EXPECT_GT(CountPixels(menu, 140, 138, 340, 158, kGold), 300) << "the spheres' count";
        EXPECT_GT(CountPixels(menu, 120, 182, 680, 214, BarBlue), 560 * 32 / 2) << "the push's row picked";
        EXPECT_GT(CountPixels(menu, 140, 186, 270, 210, kWhite), 200) << "the push's name";
        EXPECT_GT(CountPixels(menu, 360, 186, 480, 210, paleBlue), 150) << "its rank";
        EXPECT_GT(CountPixels(menu, 550, 186, 660, 210, paleBlue), 150) << "its price";
        EXPECT_GT(CountPixels(menu, 365, 226, 425, 250, kWhite), 60) << "\"BACK\"";
        // The second purchase's refusal on the status line (about y 498).
        EXPECT_EQ(CountPixels(after, 140, 486, 660, 510, kGold) > 300, bought) << "no sphere left for rank 3";
        // The save menu: slots 1 and 2 hold the room and its played time, the
        // others are empty; the bar on slot 2, the status line says it saved.
        const auto rowMiddle = [](int row) { return 158 + 38 * (row - 1); };
        for (int row = 1; row <= 8; ++row)
            EXPECT_EQ(CountPixels(saved, 545, rowMiddle(row) - 12, 640, rowMiddle(row) + 12, paleBlue) > 60, row <= 2) << "row " << row;
        EXPECT_GT(CountPixels(saved, 120, rowMiddle(2) - 16, 680, rowMiddle(2) + 16, BarBlue), 560 * 32 / 2) << "slot 2 picked";
        EXPECT_GT(CountPixels(saved, 140, 486, 340, 510, kGold), 300) << "\"SAVED IN SLOT 2\"";
        EXPECT_EQ(HudPushRank(hud), bought ? 2 : 1) << "the HUD's rank";
        const std::string last = WrittenWith(errors, root / "up-320.bmp");
        const size_t report = last.find("snapshot: entity target at ");
        ASSERT_NE(report, std::string::npos) << last;
        const float health = ReportValue(last.substr(report, last.find('\n', report) - report), "health");
        EXPECT_NEAR(health, bought ? 85.0f : 90.0f, 0.01f) << "the push's blow at its rank";

        const SaveFile file = ReadSave(root);
        ASSERT_TRUE(file.Whole()) << errors;
        EXPECT_TRUE(file.InUse(0) && file.InUse(1));
        EXPECT_EQ(file.LastCommit(), 1) << "the save menu's slot";
        EXPECT_TRUE(HoldsPackage(file.Slot(1), kPushRank1));
        EXPECT_EQ(HoldsPackage(file.Slot(1), kPushRank2), bought) << "the slot keeps the rank bought";
        EXPECT_FALSE(HoldsPackage(file.Slot(0), kPushRank2)) << "the checkpoint's save came before the purchase";

        fs::remove(root / "load-150.bmp");
        ASSERT_TRUE(RunUntilSnapshot(root / "load-150.bmp", 150, "QO_FRAME_SNAPSHOT", {"QO_MAIN_MENU=1", load}))
            << "the program saved no frame";
        EXPECT_NE(errors.find("ui: loadmenu: load slot 2"), std::string::npos) << errors;
        Picture loaded;
        ASSERT_TRUE(LoadPicture((root / "load-150.bmp").string(), &loaded)) << SDL_GetError();
        EXPECT_EQ(HudPushRank(loaded), bought ? 2 : 1) << "the loaded slot's rank";
    }
}

// The mouse in the menus: from the top left, where a first start leaves the
// pointer, it moves over the main menu's fourth line ("OPTIONS", y 302),
// whose band the bar then covers with the small white pointer on it, and a
// click opens the options; over the options' last line ("BACK", y 473) a
// click goes back. In play Escape brings up the pause menu, where the
// pointer over "UPGRADES" (y 318) and a click open the upgrade menu, and a
// click on its "BACK" (the row under the push's, y 238) returns.
TEST_F(DemoFrame, TheMouseOverAMenusLineHighlightsItAndItsClickPicksIt)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "mouse.bmp", root / "mouse-75.bmp", "25,55,75", "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_INPUT_SCRIPT=20 mouse 400 302; 30 button down; 31 button up; 50 mouse 0 171; "
                                                      "60 button down; 61 button up"}))
        << "the program saved no frame";
    const size_t options = errors.find("ui: optionsmenu: up");
    ASSERT_NE(options, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: optionsmenu: back", options), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: mainmenu: up", options), std::string::npos) << "the main menu again";
    Picture menu, page;
    ASSERT_TRUE(LoadPicture((root / "mouse-25.bmp").string(), &menu)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "mouse-55.bmp").string(), &page)) << SDL_GetError();
    EXPECT_EQ(HighlightedLine(menu, kMainMenuLines, MainMenuBarMiddle, kMainMenuBarLeft, kMainMenuBarRight), 4)
        << "the bar under the pointer";
    EXPECT_GT(CountPixels(menu, 402, 304, 410, 312, kWhite), 50) << "the pointer";
    EXPECT_EQ(CountPixels(menu, 0, 0, 20, 20, kWhite), 0) << "no pointer left where the mouse started";
    EXPECT_GT(CountPixels(page, 160, 473 - 12, 640, 473 + 12, BarBlue), 480 * 24 / 2) << "\"BACK\" under the pointer";

    ASSERT_TRUE(RunUntilSnapshot(root / "pause.bmp", 120, "QO_FRAME_SNAPSHOT",
                                 {"QO_INPUT_SCRIPT=40 key escape down; 41 key escape up; 50 mouse 400 318; 60 button down; "
                                  "61 button up; 80 mouse 0 -80; 90 button down; 91 button up"}))
        << "the program saved no frame";
    const size_t upgrades = errors.find("ui: pause: upgrades");
    ASSERT_NE(upgrades, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: upgrademenu: up", upgrades), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: upgrademenu: back", upgrades), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: pause: up", upgrades), std::string::npos) << "the pause menu again";
}

// The pause menu's "OBJECTIVES" (S four times, Return) shows the game's
// objectives contract: the room's primary objective in amber after
// "PRIMARY:" (y 198), the bar behind "BACK" (y 408); Return goes back to
// the pause menu.
TEST_F(DemoFrame, ThePauseMenusObjectivesShowTheRoomsObjective)
{
    ASSERT_TRUE(RunUntilSnapshotOf(root / "objectives.bmp", root / "objectives-110.bmp", "90,110", "QO_FRAME_SNAPSHOT",
                                   {"QO_INPUT_SCRIPT=40 key escape down; 41 key escape up; 50 key s down; 51 key s up; 52 key s down; "
                                    "53 key s up; 54 key s down; 55 key s up; 56 key s down; 57 key s up; 70 key return down; "
                                    "71 key return up; 100 key return down; 101 key return up"}))
        << "the program saved no frame";
    const size_t up = errors.find("ui: objectivesmenu: up");
    ASSERT_NE(up, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: pause: up", errors.find("ui: objectivesmenu: back", up)), std::string::npos) << errors;
    Picture page;
    ASSERT_TRUE(LoadPicture((root / "objectives-90.bmp").string(), &page)) << SDL_GetError();
    EXPECT_GT(CountPixels(page, 140, 188, 240, 208, kWhite), 150) << "\"PRIMARY:\"";
    EXPECT_GT(CountPixels(page, 258, 188, 540, 208, kGold), 500) << "the room's objective";
    EXPECT_GT(CountPixels(page, 250, 392, 550, 424, BarBlue), 300 * 32 / 2) << "the bar behind \"BACK\"";
}

// The main menu's "SELECT LEVEL" (S five times, Return) lists the game's
// campaign ("TRAINING", y 178), its training room (y 278, "PLAYING" in
// amber: the room under the menu) and no mission (y 378), the bar on the
// campaign; S and Return start the training room from its beginning: it
// plays (W walks the player from its start) and its checkpoint saves the
// game into the first slot.
TEST_F(DemoFrame, TheLevelSelectListsTheCampaignAndItsTrainingRoomAndStartsTheRoom)
{
    const fs::path trace = root / "select-trace.txt";
    ASSERT_TRUE(RunUntilSnapshotOf(root / "select.bmp", root / "select-250.bmp", "45,55,250", "QO_FRAME_SNAPSHOT",
                                   {"QO_MAIN_MENU=1", "QO_PLAYER_TRACE=" + trace.string(),
                                    "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 22 key s down; 23 key s up; 24 key s down; 25 key s up; "
                                    "26 key s down; 27 key s up; 28 key s down; 29 key s up; 35 key return down; 36 key return up; "
                                    "50 key s down; 51 key s up; 60 key return down; 61 key return up; 200 key w down"}))
        << "the program saved no frame";
    const size_t start = errors.find("ui: levelselect: start trainingroom_kestrines");
    ASSERT_NE(start, std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: hud: up", start), std::string::npos) << "the room plays";
    Picture list, picked;
    ASSERT_TRUE(LoadPicture((root / "select-45.bmp").string(), &list)) << SDL_GetError();
    ASSERT_TRUE(LoadPicture((root / "select-55.bmp").string(), &picked)) << SDL_GetError();
    const auto amber = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 240 && c.b < 130; };
    EXPECT_GT(CountPixels(list, 180, 168, 280, 188, kWhite), 150) << "the campaign";
    EXPECT_GT(CountPixels(list, 120, 162, 680, 194, BarBlue), 560 * 32 / 2) << "picked";
    EXPECT_GT(CountPixels(list, 180, 268, 340, 288, kWhite), 200) << "the training room";
    EXPECT_GT(CountPixels(list, 518, 268, 610, 288, amber), 150) << "being played";
    EXPECT_GT(CountPixels(list, 180, 368, 230, 388, kWhite), 60) << "no mission";
    EXPECT_GT(CountPixels(picked, 120, 262, 680, 294, BarBlue), 560 * 32 / 2) << "the training room picked";
    const std::vector<TraceLine> t = ReadTrace(trace);
    ASSERT_GT(t.size(), 245u);
    EXPECT_NEAR(t[195].x, kStartX, 1e-3f) << "the room starts at its start";
    EXPECT_GT(std::hypot(t[245].x - kStartX, t[245].z - kStartZ), 1.0f) << "and plays: W walks the player";
    const SaveFile save = ReadSave(root);
    ASSERT_TRUE(save.Whole()) << errors;
    EXPECT_TRUE(save.InUse(0)) << "the checkpoint's save";
}

// The level-up a new game's training objective pays (TheTrainingEndsWhen...,
// DemoFrameFrontEndTest.cpp) is what the pause menu's upgrades spend: a
// game without it has no vazid sphere, and the menu says so when the push's
// next rank is asked for.
TEST_F(DemoFrame, WithoutTheTrainingsLevelTheUpgradeMenuHasNoSphereToSpend)
{
    const std::string upgrade = "230 key escape down; 231 key escape up; 240 key s down; 241 key s up; 242 key s down; 243 key s up; "
                                "250 key return down; 251 key return up; 270 key return down; 271 key return up";
    ASSERT_TRUE(RunUntilSnapshot(root / "paid-290.bmp", 290, "QO_FRAME_SNAPSHOT",
                                 {"QO_MAIN_MENU=1", "QO_INPUT_SCRIPT=20 key s down; 21 key s up; 30 key return down; 31 key return up; " +
                                                        upgrade}))
        << "the program saved no frame";
    EXPECT_EQ(errors.find("ui: levelcomplete"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ui: upgrademenu: up"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("ui: upgrademenu: rank 2 of UPGRADE_PUSH for 1"), std::string::npos) << errors;
    Picture menu;
    ASSERT_TRUE(LoadPicture((root / "paid-290.bmp").string(), &menu)) << SDL_GetError();
    EXPECT_GT(CountPixels(menu, 140, 486, 660, 510, kGold), 300) << "\"NOT ENOUGH VAZID SPHERES\"";
}

} // namespace DemoFrameTests
