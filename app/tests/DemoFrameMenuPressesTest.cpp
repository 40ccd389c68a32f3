// The menus take a press once, however long it is held: Return and Escape
// held as a person holds them (1, 3, 6 and 9 frames: a press lasts 0.1 to
// 0.3 s) on every page that acts on Return open the page, or go back from
// it, and do nothing else; the press that opened a page is spent there.
#include "app/tests/DemoFrameMenus.h"

#include <sstream>

namespace DemoFrameTests {
namespace {

constexpr int kHolds[] = {1, 3, 6, 9};

// A page of the menus: the line that opens it (the S presses from the menu's
// first line), and what it prints as it comes up and goes back.
struct Page {
    const char* name;   // its lines' prefix ("savemenu")
    int downs;          // S presses to its line
    const char* pick;   // what its menu prints as it opens it ("" for nothing)
};

// A run's script and the menu lines it must print, in order: for each page
// and hold, the menu's pick, the page up, Escape's back and the menu up again.
struct Walk {
    std::string script;
    std::vector<std::string> lines;
    int last = 0;   // the frame after the last release
};

Walk WalkThrough(const std::vector<Page>& pages, const char* menu, int start, bool openWithEscape)
{
    Walk walk;
    int f = start;
    const auto press = [&](const char* key, int frames, int after) {
        walk.script += std::to_string(f) + " key " + key + " down; " + std::to_string(f + frames) + " key " + key + " up; ";
        f += frames + after;
    };
    if (openWithEscape) {
        press("escape", 1, 15);
        walk.lines.push_back(std::string(menu) + ": up");
    }
    for (const Page& page : pages)
        for (const int hold : kHolds) {
            for (int i = 0; i < page.downs; ++i)
                press("s", 1, 1);
            f += 4;
            press("return", hold, 15);
            press("escape", hold, 15);
            if (*page.pick)
                walk.lines.push_back(page.pick);
            walk.lines.push_back(std::string(page.name) + ": up");
            walk.lines.push_back(std::string(page.name) + ": back");
            walk.lines.push_back(std::string(menu) + ": up");
        }
    walk.last = f;
    return walk;
}

// The run's lines of the menu and its pages ("ui: savemenu: up"), without
// the highlight's moves and the main menu's word on the saved games.
std::vector<std::string> MenuLines(const std::string& errors, const std::vector<Page>& pages, const char* menu)
{
    std::vector<std::string> lines;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ui: ", 0) != 0)
            continue;
        const std::string text = line.substr(4);
        bool ours = text.rfind(std::string(menu) + ": ", 0) == 0;
        for (const Page& page : pages)
            ours = ours || text.rfind(std::string(page.name) + ": ", 0) == 0;
        const size_t colon = text.find(": ");
        const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 2);
        if (ours && rest.rfind("at ", 0) != 0 && rest.find("saved game") == std::string::npos)
            lines.push_back(text);
    }
    return lines;
}

} // namespace

// The main menu's pages that act on Return: the options (Return steps the
// first line's brightness), the load menu (Return loads the first slot) and
// the level select (Return picks the campaign). Held on the main menu's line,
// Return opens the page and nothing more; Escape held there goes back to the
// main menu, which stays on its first line.
TEST_F(DemoFrame, AReturnOrEscapeHeldOnTheMainMenusPagesActsOnce)
{
    const std::vector<Page> pages = {{"optionsmenu", 3, ""}, {"loadmenu", 2, ""}, {"levelselect", 5, ""}};
    const Walk walk = WalkThrough(pages, "mainmenu", 25, false);
    ASSERT_TRUE(RunUntilSnapshot(root / "held.bmp", walk.last, "QO_FRAME_SNAPSHOT", {"QO_MAIN_MENU=1", "QO_INPUT_SCRIPT=" + walk.script}))
        << "the program saved no frame";
    std::vector<std::string> wanted = {"mainmenu: up"};
    wanted.insert(wanted.end(), walk.lines.begin(), walk.lines.end());
    EXPECT_EQ(MenuLines(errors, pages, "mainmenu"), wanted) << errors;
    EXPECT_EQ(errors.find("ui: loadmenu: load"), std::string::npos) << "no slot loaded";
    EXPECT_EQ(errors.find("ui: levelselect: campaign"), std::string::npos) << "no campaign picked";
}

// The pause menu's pages: the upgrades (Return buys the push's next rank
// with the level-up's sphere), the save menu (Return saves into slot 1) and
// the objectives (Return goes back, and a Return still down there resumes
// play). Escape held in play brings up the pause menu and nothing more;
// Return held on a page's line opens the page, Escape held there goes back.
TEST_F(DemoFrame, AReturnOrEscapeHeldOnThePauseMenusPagesActsOnce)
{
    const std::vector<Page> pages = {
        {"upgrademenu", 2, "pause: upgrades"}, {"savemenu", 3, "pause: save game"}, {"objectivesmenu", 4, "pause: objectives"}};
    fs::remove_all(root / "user");
    fs::create_directories(root / "user");
    const Walk walk = WalkThrough(pages, "pause", 60, true);
    ASSERT_TRUE(RunUntilSnapshot(root / "held.bmp", walk.last, "QO_FRAME_SNAPSHOT",
                                 {"QO_DEMO_ONLY=levelup", "QO_INPUT_SCRIPT=" + walk.script}))
        << "the program saved no frame";
    EXPECT_EQ(MenuLines(errors, pages, "pause"), walk.lines) << errors;
    EXPECT_EQ(errors.find("ui: upgrademenu: rank"), std::string::npos) << "no rank bought";
    EXPECT_EQ(errors.find("ui: savemenu: saved"), std::string::npos) << "no slot saved";
    EXPECT_EQ(errors.find("ui: pause: resume"), std::string::npos) << "play not resumed";
}

} // namespace DemoFrameTests
