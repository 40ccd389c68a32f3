#include "platform/shell/Alerts.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameWindowLink.h"
#include "platform/shell/Launch.h"
#include "platform/shell/Preferences.h"

#include <Carbon/Menus.h>
#include <CoreGraphics/CGWindowLevel.h>

#include "sdk/macos/src/AGLContexts.h"

#include "tests/support/PngReader.h"

#include <gtest/gtest.h>

#include "platform/win32/PathConversion.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using GameDisplay::Res;

CGRect gWindowBounds = CGRectMake(50, 60, 640, 480);

bool GetBounds(CGRect* bounds)
{
    *bounds = gWindowBounds;
    return true;
}

void SetBounds(const CGRect& bounds) { gWindowBounds = bounds; }

class GameDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameDisplay::ResetState();
        GameDisplay::SetResolutionList(nullptr, 0);
        GameDisplay::SetModeFilter(nullptr);
        QEL::SetPrefValue(CFSTR("QVOVTAnyRes"), nullptr);
        QEL::GameWindowLink link;
        link.getContentBounds = GetBounds;
        link.setContentBounds = SetBounds;
        QEL::SetGameWindowLink(&link);
        gWindowBounds = CGRectMake(50, 60, 640, 480);
    }
    void TearDown() override
    {
        GameDisplay::SwitchMode(GameDisplay::kModeNone);
        GameDisplay::ResetState();
        CGReleaseAllDisplays();
        QEL::SetGameWindowLink(nullptr);
    }
    static GameDisplay::Settings Window(SInt32 x, SInt32 y)
    {
        return GameDisplay::Settings{GameDisplay::kModeWindow, 0, 800, 600, 32, 0, x, y, 0, 0};
    }
};

} // namespace

TEST_F(GameDisplayTest, StartUpFilterGivesTheFifteenSupportedModesSorted)
{
    GameDisplay::SetResolutionList(QVOVT::kSupportedResolutions, 15);
    std::vector<Res> list;
    ASSERT_EQ(GameDisplay::BuildResolutionList(GameDisplay::kResolutionListDisplay, &list, QVOVT::FilterDisplayMode), 15u);
    const std::vector<std::pair<UInt32, UInt32>> expected = {
        {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024},
        {1360, 768},  {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(std::make_pair(list[i].width, list[i].height), expected[i]);
        EXPECT_EQ(list[i].depth, 32u);
        EXPECT_EQ(list[i].flags, 0u);
    }
}

TEST_F(GameDisplayTest, EmptyListWithoutFilterGivesTheEightDefaultModes)
{
    EXPECT_EQ(GameDisplay::BuildResolutionList(GameDisplay::kResolutionListDisplay, nullptr, nullptr), 8u);
}

TEST_F(GameDisplayTest, FilterDropsUnsupportedSizesAndStretchedModes)
{
    const CGDirectDisplayID main = CGMainDisplayID();
    EXPECT_FALSE(QVOVT::FilterDisplayMode(main, 1280, 854, 32, 0, false));
    EXPECT_TRUE(QVOVT::FilterDisplayMode(main, 1280, 800, 32, 0, false));
    EXPECT_FALSE(QVOVT::FilterDisplayMode(main, 1280, 800, 16, 0, false));
    QEL::SetPrefBool(CFSTR("QVOVTAnyRes"), true);
    EXPECT_TRUE(QVOVT::FilterDisplayMode(main, 1280, 854, 32, 0, false));
    EXPECT_FALSE(QVOVT::FilterDisplayMode(main, 1280, 800, 32, 0, true));

    // The display's own list, through the same filter: distinct, sorted, no stretched mode.
    QEL::SetPrefValue(CFSTR("QVOVTAnyRes"), nullptr);
    std::vector<Res> list;
    const size_t count = GameDisplay::BuildResolutionList(0, &list, QVOVT::FilterDisplayMode);
    EXPECT_EQ(count, list.size());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    for (const Res& res : list)
        EXPECT_TRUE(QVOVT::FilterDisplayMode(main, res.width, res.height, 32, 0, false));
    // Without a filter the stretched variant is its own entry.
    std::vector<Res> all;
    GameDisplay::BuildResolutionList(0, &all, nullptr);
    EXPECT_NE(std::find(all.begin(), all.end(), Res{1280, 800, 32, 1}), all.end());
}

TEST_F(GameDisplayTest, WindowWithoutPositionIsCentredAndZeroIsTheTopLeft)
{
    const CGRect screen = CGDisplayBounds(GameDisplay::GetDefaultDisplayID());
    ASSERT_EQ(GameDisplay::ApplySettings(Window(GameDisplay::kPositionUnset, GameDisplay::kPositionUnset)), GameDisplay::kStatusOK);
    EXPECT_TRUE(GameDisplay::IsWindowed());
    EXPECT_EQ(gWindowBounds.origin.x, screen.origin.x + (static_cast<int>(screen.size.width) - 800) / 2);
    EXPECT_EQ(gWindowBounds.origin.y, screen.origin.y + (static_cast<int>(screen.size.height) - 600) / 2);

    GameDisplay::ResetState();
    ASSERT_EQ(GameDisplay::ApplySettings(Window(0, 0)), GameDisplay::kStatusOK);
    EXPECT_EQ(gWindowBounds.origin.x, screen.origin.x);
    EXPECT_EQ(gWindowBounds.origin.y, screen.origin.y);
    GameDisplay::Settings state;
    GameDisplay::GetCurrentSettings(&state);
    EXPECT_EQ(state.windowX, 0);
    EXPECT_EQ(state.windowY, 0);

    // The same request again (the chosen display named) does nothing at all.
    gWindowBounds.origin.x = 999;
    GameDisplay::Settings same = Window(0, 0);
    same.display = state.display;
    ASSERT_EQ(GameDisplay::ApplySettings(same), GameDisplay::kStatusOK);
    EXPECT_EQ(gWindowBounds.origin.x, 999);
}

TEST_F(GameDisplayTest, FullScreenCapturesSwitchesAndLeavesCleanly)
{
    const CGDirectDisplayID display = GameDisplay::GetDefaultDisplayID();
    CFDictionaryRef before = CGDisplayCurrentMode(display);
    const GameDisplay::Settings request{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                        GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
    ASSERT_EQ(GameDisplay::ApplySettings(request), GameDisplay::kStatusOK);
    EXPECT_TRUE(GameDisplay::IsFullScreen());
    EXPECT_TRUE(CGDisplayIsCaptured(display));
    EXPECT_EQ(CGDisplayPixelsWide(display), 1024u);
    EXPECT_FALSE(IsMenuBarVisible());
    CGRect rect;
    ASSERT_TRUE(GameDisplay::GetGameRect(&rect));
    EXPECT_EQ(rect.size.width, 1024);

    ASSERT_EQ(GameDisplay::SwitchMode(GameDisplay::kModeNone), GameDisplay::kStatusOK);
    EXPECT_FALSE(CGDisplayIsCaptured(display));
    EXPECT_EQ(CGDisplayCurrentMode(display), before);
    EXPECT_TRUE(IsMenuBarVisible());
    EXPECT_EQ(GameDisplay::SwitchMode(GameDisplay::kModeWindow), GameDisplay::kStatusBadRequest);
}

// An alert over a full screen that stays captured (no suspension) joins the
// shielding group, whose level is the shielding window level, and shows over
// the captured display; a suspending alert, or one over a window, does not.
TEST_F(GameDisplayTest, AnAlertOverACapturedDisplayJoinsTheShieldingGroup)
{
    WindowGroupRef group = QEL::GetShieldingWindowGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(QEL::GetShieldingWindowGroup(), group) << "made once";
    SetWindowGroupLevel(group, 0);
    EXPECT_EQ(QEL::GetShieldingWindowGroup(), group);
    SInt32 level = 0;
    ASSERT_EQ(GetWindowGroupLevel(group, &level), noErr);
    EXPECT_EQ(level, CGShieldingWindowLevel()) << "set again on every call";

    const auto alert = [](bool suspend) {
        testing::internal::CaptureStderr();
        QEL::ShowAlert(kAlertCautionAlert, CFSTR("kErrInsufficientCPUSpeed"), kQELStandardButton, nullptr, suspend, 500);
        return testing::internal::GetCapturedStderr();
    };
    const std::string over = "alert (caution, over the captured display): ", plain = "alert (caution): ";
    EXPECT_EQ(alert(false).rfind(plain, 0), 0u) << "windowed";
    const GameDisplay::Settings request{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                        GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
    ASSERT_EQ(GameDisplay::ApplySettings(request), GameDisplay::kStatusOK);
    ASSERT_TRUE(GameDisplay::IsFullScreen());
    EXPECT_EQ(alert(false).rfind(over, 0), 0u) << "full screen, still captured";
    EXPECT_EQ(alert(true).rfind(plain, 0), 0u) << "full screen, suspended for the alert";
}

TEST_F(GameDisplayTest, NestedSuspensionsReleaseAndRecaptureOnce)
{
    const GameDisplay::Settings request{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                        GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
    ASSERT_EQ(GameDisplay::ApplySettings(request), GameDisplay::kStatusOK);
    const CGDirectDisplayID display = GameDisplay::GetDisplayID();
    GameDisplay::Suspend();
    EXPECT_FALSE(CGDisplayIsCaptured(display));
    EXPECT_TRUE(IsMenuBarVisible());
    GameDisplay::Suspend();
    GameDisplay::Resume();
    EXPECT_FALSE(CGDisplayIsCaptured(display)); // still suspended once
    GameDisplay::Resume();
    EXPECT_TRUE(CGDisplayIsCaptured(display));
    EXPECT_EQ(CGDisplayPixelsWide(display), 1024u);
    EXPECT_FALSE(IsMenuBarVisible());
    GameDisplay::Resume(); // unmatched: nothing
    EXPECT_TRUE(CGDisplayIsCaptured(display));
}

TEST_F(GameDisplayTest, SwitchToFullScreenWithoutExactModeKeepsTheWindow)
{
    GameDisplay::Settings odd = Window(10, 10);
    odd.width = 1000;
    odd.height = 700;
    ASSERT_EQ(GameDisplay::ApplySettings(odd), GameDisplay::kStatusOK);
    EXPECT_EQ(GameDisplay::ToggleFullScreen(), GameDisplay::kStatusBadRequest);
    EXPECT_TRUE(GameDisplay::IsWindowed());

    ASSERT_EQ(GameDisplay::SwitchMode(GameDisplay::kModeNone), GameDisplay::kStatusOK);
    ASSERT_EQ(GameDisplay::ApplySettings(Window(10, 10)), GameDisplay::kStatusOK);
    EXPECT_EQ(GameDisplay::ToggleFullScreen(), GameDisplay::kStatusOK);
    EXPECT_TRUE(GameDisplay::IsFullScreen());
}

TEST_F(GameDisplayTest, SettingsRoundTripThroughPreferences)
{
    GameDisplay::Settings defaults;
    GameDisplay::DefaultSettings(&defaults);
    EXPECT_EQ(defaults.mode, GameDisplay::kModeFullScreen);
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.windowX, GameDisplay::kPositionUnset);

    GameDisplay::Settings saved = Window(12, 34);
    saved.refresh = 60 << 16;
    GameDisplay::SaveSettings(saved);
    GameDisplay::Settings loaded{};
    GameDisplay::LoadSettings(&loaded, nullptr);
    EXPECT_EQ(loaded.mode, saved.mode);
    EXPECT_EQ(loaded.width, saved.width);
    EXPECT_EQ(loaded.refresh, saved.refresh);
    EXPECT_EQ(loaded.windowY, 34);
}

TEST_F(GameDisplayTest, TheCapturedDisplayHasAPortThatTheContextDrawsTo)
{
    __AGLContextRec context;
    aglSetCurrentContext(&context);
    EXPECT_EQ(GameDisplay::GetFullScreenPort(), nullptr);
    const GameDisplay::Settings request{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                        GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
    ASSERT_EQ(GameDisplay::ApplySettings(request), GameDisplay::kStatusOK);
    CGrafPtr port = GameDisplay::GetFullScreenPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(aglGetDrawable(&context), port);
    Rect bounds{};
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, 1024);
    EXPECT_EQ(bounds.bottom, 768);
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, port);

    GameDisplay::Suspend();
    EXPECT_EQ(GameDisplay::GetFullScreenPort(), nullptr);
    EXPECT_EQ(aglGetDrawable(&context), nullptr);
    aglSetCurrentContext(nullptr); // an alert's own drawing changes the current context
    GameDisplay::Resume();
    ASSERT_NE(GameDisplay::GetFullScreenPort(), nullptr);
    EXPECT_EQ(aglGetDrawable(&context), GameDisplay::GetFullScreenPort());

    ASSERT_EQ(GameDisplay::SwitchMode(GameDisplay::kModeWindow), GameDisplay::kStatusOK);
    EXPECT_EQ(GameDisplay::GetFullScreenPort(), nullptr);
    aglSetCurrentContext(nullptr);
}

TEST_F(GameDisplayTest, SuspensionDetachesAFullScreenContextAndResumeReattachesIt)
{
    __AGLContextRec context;
    aglSetCurrentContext(&context);
    const GameDisplay::Settings request{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                        GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
    ASSERT_EQ(GameDisplay::ApplySettings(request), GameDisplay::kStatusOK);
    aglSetFullScreen(&context, 1024, 768, 0, 0);
    GameDisplay::Suspend();
    EXPECT_FALSE(aglIsFullScreen(&context));
    aglSetCurrentContext(nullptr);
    GameDisplay::Resume();
    EXPECT_EQ(aglGetCurrentContext(), &context);
    EXPECT_TRUE(aglIsFullScreen(&context));
    aglSetCurrentContext(nullptr);
}

// A screenshot of a port lands in the pictures folder under the first free
// number, a PNG file of the port's pixels that a strict reader opens (both
// 32-bit layouts of a pixel map, red, green and blue in place); a folder it
// cannot write beeps and leaves no file; with no picture source nothing
// happens, not even the beep.
TEST_F(GameDisplayTest, ScreenshotsTakeTheFirstFreeNumberAndAFailureBeepsAndLeavesNoFile)
{
    namespace fs = std::filesystem;
    const char* root = std::getenv("QEL_FOLDER_ROOT");
    ASSERT_NE(root, nullptr);
    const fs::path pictures = fs::path(root) / "Pictures";
    fs::remove_all(pictures);
    // Three pixels by two: the top row red, green, blue; the bottom row
    // black, white, grey. Each layout keeps the bytes in its own order.
    const UInt8 rgb[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}};
    struct Layout {
        UInt32 format;
        int r, g, b;   // byte offsets in a pixel
    };
    const Layout layouts[] = {{k32BGRAPixelFormat, 2, 1, 0}, {k32ARGBPixelFormat, 1, 2, 3}};
    int n = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.format);
        const SInt32 rowBytes = 16;   // a row wider than its pixels
        std::vector<UInt8> pixels(size_t(rowBytes) * 2, 0x40);
        for (int i = 0; i < 6; ++i) {
            UInt8* p = &pixels[size_t(i / 3) * size_t(rowBytes) + size_t(i % 3) * 4];
            p[layout.r] = rgb[i][0];
            p[layout.g] = rgb[i][1];
            p[layout.b] = rgb[i][2];
        }
        const Rect bounds{0, 0, 2, 3};
        GWorldPtr world = nullptr;
        ASSERT_EQ(NewGWorldFromPtr(&world, layout.format, &bounds, nullptr, nullptr, 0, reinterpret_cast<Ptr>(pixels.data()),
                                   rowBytes),
                  0);
        for (int copy = 0; copy < 2; ++copy) {
            ++n;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(GameDisplay::TakeScreenshot(world, 0, 0, false));
            EXPECT_EQ(testing::internal::GetCapturedStderr().find('\a'), std::string::npos);
            const fs::path file = pictures / (QEL::GameName() + " Picture " + std::to_string(n) + ".png");
            ASSERT_TRUE(fs::exists(file)) << file;
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            QoTest::PngImage image;
            std::string error;
            ASSERT_TRUE(QoTest::ReadPng(bytes, &image, &error)) << error;
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(image.height, 2);
            ASSERT_EQ(image.channels, 3);
            for (int i = 0; i < 6; ++i)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(image.pixels[size_t(i) * 3 + size_t(c)], rgb[i][c]) << "pixel " << i << " channel " << c;
        }
        DisposeGWorld(world);
    }

    std::vector<UInt8> pixels(2 * 2 * 4, 0x40);
    const Rect bounds{0, 0, 2, 2};
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorldFromPtr(&world, k32BGRAPixelFormat, &bounds, nullptr, nullptr, 0, reinterpret_cast<Ptr>(pixels.data()), 8), 0);
    fs::remove_all(pictures);
    std::ofstream(pictures) << "a file where the folder should be";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameDisplay::TakeScreenshot(world, 0, 0, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find('\a'), std::string::npos) << "a failure beeps";
    EXPECT_TRUE(fs::is_regular_file(pictures));
    fs::remove(pictures);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameDisplay::TakeScreenshot(nullptr, 0, 0, false));  // no context, no main window port
    EXPECT_EQ(testing::internal::GetCapturedStderr().find('\a'), std::string::npos);
    EXPECT_FALSE(fs::exists(pictures) && !fs::is_empty(pictures));
    DisposeGWorld(world);
}
