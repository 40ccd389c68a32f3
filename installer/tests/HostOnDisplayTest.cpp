// seekpane-host on a display (an X server from Xvfb): the drawn page, its
// picture against the stored one, and the exit status after scripted steps.
#include "installer/tests/HostRun.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

using namespace SeekpaneTest;

namespace {

// Runs the host on an X11 display and judges it by its exit status, its output, the links it
// leaves and a bitmap it saves of the page. The picture test cuts the list out of that bitmap,
// samples one pixel in each of two rows for the highlight and then compares the cut with a stored
// picture. It takes its copies from FixedCopies because folder paths are drawn in the rows, while
// the other tests use the Tree alone. These settings are passed to RunHost, which puts them ahead
// of the inherited environment.
const std::vector<std::string> kOnDisplay = {"QEL_NONINTERACTIVE=0", "SDL_VIDEODRIVER=x11"};

// The page's list in window pixels: the pane sits at (30, 56), its list 26 below.
constexpr SDL_Rect kListArea {30, 82, 560, 230};
constexpr int kRowHeight = 40;

// Returns a new surface that the caller has to free; the picture stays the caller's. Converting to
// RGB24 first gives three bytes a pixel in the order red, green, blue, which PixelAt relies on.
SDL_Surface* Crop(SDL_Surface* picture, const SDL_Rect& area)
{
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB24, 0);
    SDL_Surface* crop = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_Rect from = area;
    SDL_BlitSurface(rgb, &from, crop, nullptr);
    SDL_FreeSurface(rgb);
    return crop;
}

// Rows are stepped by pitch, not by width times 3, because SDL may pad the end of a row.
const Uint8* PixelAt(SDL_Surface* s, int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 3; }

// The share of pixels whose channels differ by more than the tolerance.
double DifferingShare(SDL_Surface* a, SDL_Surface* b, int tolerance)
{
    // The loops run over the size of a, so b must be at least as large; the caller asserts equal
    // sizes first.
    int differing = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(PixelAt(a, x, y)[c] - PixelAt(b, x, y)[c]) > tolerance) {
                    ++differing;
                    // A pixel counts once, however many of its channels differ.
                    break;
                }
    return static_cast<double>(differing) / (a->w * a->h);
}

// Copies in a folder of fixed name, so that the folders drawn in the rows
// are the same on every run.
struct FixedCopies {
    FixedCopies()
    {
        // Clears what an interrupted run may have left under the same fixed path. The root member
        // is declared last but is already set here, since member initialisers run before the
        // constructor's body.
        fs::remove_all(root);
        for (const auto& [folder, name] : {std::pair<std::string, std::string> {"Applications", "Alpha.app"}, {"opt/Tessary", "Beta.app"}}) {
            const fs::path plist = fs::path(root) / folder / name / "Contents/Info.plist";
            fs::create_directories(plist.parent_path());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the host starts.
            std::ofstream(plist) << InfoPlist(kGameId, name, "1.0");
        }
    }
    ~FixedCopies() { fs::remove_all(root); }
    std::string root = "/tmp/qo-seekpane-picture-" + std::to_string(getuid());
};

} // namespace

TEST(SeekpaneHostOnDisplay, ThePageShowsBothCopiesAndTheSecondChosenThenNextMakesTheLinks)
{
    Tree tree;
    FixedCopies copies;
    const std::string bundle = tree.Package(SettingsPlist({{"TessaryLocateBundleIdentifier", Str(kGameId)},
                                                           {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("staging/Game.app"))}}));
    fs::create_directories(tree.path("snapshots"));
    std::vector<std::string> env = kOnDisplay;
    env.push_back("QEL_DIALOG_SNAPSHOT=" + tree.path("snapshots"));
    // RunHost adds the same variable later with the tree's folders, and the first one counts, so
    // this value wins. Here opt is named before Applications, yet row 2 is still Beta, so the rows
    // do not follow the order of the folders.
    env.push_back("QEL_APPLICATION_FOLDERS=" + copies.root + "/opt:" + copies.root + "/Applications");
    const HostRun run = RunHost(tree, {tree.path("target"), bundle, "", tree.path("staging")},
                                "installer: choose table 2\ninstaller: click Next\n", env);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(IsLinkTo(tree.path("staging/Game.app"), copies.root + "/opt/Tessary/Beta.app"));

    SDL_Surface* picture = SDL_LoadBMP(tree.path("snapshots/installer.bmp").c_str());
    ASSERT_NE(picture, nullptr) << "no snapshot of the page";
    SDL_Surface* list = Crop(picture, kListArea);
    SDL_FreeSurface(picture);
    // The second row is highlighted, the first is not; both have text.
    const auto isSelectionBlue = [&](int row) {
        // Samples the middle of the row, 20 pixels in from the right edge: (540, 20) for row 0 and
        // (540, 60) for row 1. Strong blue with weak red tells the highlight from a white
        // background, whose red is 255.
        const Uint8* p = PixelAt(list, kListArea.w - 20, row * kRowHeight + kRowHeight / 2);
        return p[2] > 150 && p[0] < 120;
    };
    EXPECT_FALSE(isSelectionBlue(0));
    EXPECT_TRUE(isSelectionBlue(1));

    const std::string reference = std::string(SEEKPANE_SOURCE_DIR) + "/tests/reference/two-copies-list.bmp";
    // With this variable set the new crop becomes the stored picture, so the comparison below then
    // holds by construction.
    if (std::getenv("QEL_UPDATE_REFERENCE")) {
        SDL_SaveBMP(list, reference.c_str());
    }
    SDL_Surface* expected = SDL_LoadBMP(reference.c_str());
    ASSERT_NE(expected, nullptr) << reference;
    // A loaded bitmap may have another pixel layout, so it is brought to the layout of the crop
    // before bytes are compared.
    SDL_Surface* expectedRgb = SDL_ConvertSurfaceFormat(expected, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(expected);
    ASSERT_EQ(expectedRgb->w, list->w);
    ASSERT_EQ(expectedRgb->h, list->h);
    // The crop has 560 * 230 = 128800 pixels, so fewer than 644 may differ by more than 40 in a
    // channel. That leaves room for small differences in text drawing.
    EXPECT_LT(DifferingShare(list, expectedRgb, 40), 0.005) << "the list differs from " << reference;
    SDL_SaveBMP(list, tree.path("snapshots/list.bmp").c_str());
    SDL_FreeSurface(expectedRgb);
    SDL_FreeSurface(list);
}

TEST(SeekpaneHostOnDisplay, WithNoCopiesNextStaysDisabledAndCancelExitsOne)
{
    Tree tree;
    const std::string bundle = tree.Package(SettingsPlist({{"TessaryLocateBundleIdentifier", Str(kGameId)}}));
    const HostRun run = RunHost(tree, {tree.path("target"), bundle}, "installer: click Next\n", kOnDisplay);
    EXPECT_NE(run.err.find("the control \"Next\" is disabled"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("text: No installed copy of the game was found."), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 1) << "a session that ends leaves the page to its default, Cancel here";
    // The same status as above, so a script cannot tell a pressed Cancel from a session that ran
    // out by the status alone.
    const HostRun cancelled = RunHost(tree, {tree.path("target"), bundle}, "installer: click Cancel\n", kOnDisplay);
    EXPECT_EQ(cancelled.status, 1) << cancelled.err;
}

TEST(SeekpaneHostOnDisplay, ThePersonsClicksChooseTheRowAndPressNext)
{
    Tree tree;
    const std::string bundle = TwoCopiesPackage(tree);
    // Row 2 of the list, then Next, as mouse events from the display.
    const HostRun run = RunHost(tree, {tree.path("target"), bundle, "", tree.path("staging")},
                                "installer: click 300 140\ninstaller: click 540 393\n", kOnDisplay);
    // In the list 140 - 82 = 58 lies in the 40-pixel row of index 1, which is Beta. Both clicks
    // must land, since Next makes no link without a chosen row.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsLinkTo(tree.path("staging/Game.app"), tree.path("opt/Tessary/Beta.app")));
}
