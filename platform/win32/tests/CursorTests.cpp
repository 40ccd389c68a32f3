#include "platform/win32/Cursors.h"
#include "platform/win32/InputTranslation.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/win32/tests/CursorFileWriter.h"

#include <Carbon/QuickDraw.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace CursorFileWriter;

// A bundle with a Cursors folder and an overrides list: the process's main
// bundle, laid out at static initialisation, before any test of the program
// asks for the main bundle (which is found once per process).
struct CursorTestBundle {
    CursorTestBundle()
    {
        folder = fs::temp_directory_path() / ("qel-cursors-" + std::to_string(getpid()));
        root = folder / "Test.app";
        fs::create_directories(root / "Contents/Resources/Cursors");
        std::ofstream(root / "Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>test.cursors</string></dict></plist>\n";
        std::ofstream(root / "Contents/Resources/Win32 Resource Overrides.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Cursors</key><dict>"
               "<key>200</key><string>deep.cur</string><key>201</key><string>broken.cur</string>"
               "</dict></dict></plist>\n";
        std::ofstream(root / "Contents/Resources/QELCore.strings")
            << "\"ScanCode_57\" = \"Space\";\n\"ScanCode_200\" = \"Up Arrow\";\n\"ScanCode_28\" = \"Return\";\n";
        setenv("QO_MAIN_BUNDLE", root.c_str(), 1);
    }
    ~CursorTestBundle()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    fs::path root;
};

const fs::path& CursorBundlePath()
{
    static const CursorTestBundle bundle;
    return bundle.root;
}

const bool kCursorBundleMadeEarly = (CursorBundlePath(), true);

class Cursors : public ::testing::Test {
protected:
    static const fs::path& Bundle() { return CursorBundlePath(); }

    static void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream file(Bundle() / "Contents/Resources/Cursors" / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void SetUp() override
    {
        QEL::ResetCursorsForTest();
    }
};

TEST_F(Cursors, ResourceIdWithoutOverrideIsAThemeCursorAndCached)
{
    HCURSOR watch = LoadCursorA(nullptr, MAKEINTRESOURCEA(0x7F02));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->theme, kThemeWatchCursor);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(0x7F02)), watch);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(0x7F89))->theme, 9);  // the hand
    EXPECT_EQ(QEL::GetArrowCursor()->theme, kThemeArrowCursor);
}

TEST_F(Cursors, CursorFilesTakeTheirDeepestImage)
{
    Write("deep.cur", CursorFile({Image {16, 16, 1, 2, 1, 0x00}, Image {16, 16, 32, 0, 0xFF0000FF, 0x00, 5, 6},
                                  Image {16, 16, 8, 0, 1, 0x00}}));
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(200));
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->theme, -1);
    int width = 0, height = 0;
    Point hot {};
    const UInt32* rgba = nullptr;
    ASSERT_TRUE(MacStandIn::NamedCursorImage(cursor->name.c_str(), &width, &height, &hot, &rgba));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(hot.h, 5);
    EXPECT_EQ(hot.v, 6);
    EXPECT_EQ(rgba[0], 0xFFFF0000u);  // blue, opaque (R, G, B, A in memory)
    SetCursor(cursor);
    EXPECT_EQ(MacStandIn::CurrentCursor().theme, -1);
    EXPECT_STREQ(MacStandIn::CurrentCursor().name, cursor->name.c_str());
}

TEST_F(Cursors, AnimatedCursorRegistersItsFirstFrame)
{
    const auto first = CursorFile({Image {8, 8, 32, 0, 0xFF00FF00, 0x00, 1, 2}});
    const auto second = CursorFile({Image {8, 8, 32, 0, 0xFFFF0000, 0x00}});
    Write("spin.ani", AnimatedCursorFile({first, second}));
    HCURSOR cursor = LoadCursorA(nullptr, "spin.ani");
    ASSERT_EQ(cursor->theme, -1);
    int width = 0, height = 0;
    Point hot {};
    const UInt32* rgba = nullptr;
    ASSERT_TRUE(MacStandIn::NamedCursorImage(cursor->name.c_str(), &width, &height, &hot, &rgba));
    EXPECT_EQ(rgba[0], 0xFF00FF00u);
    EXPECT_EQ(hot.v, 2);
}

TEST_F(Cursors, DamagedOrMissingCursorFilesFallBackToTheArrow)
{
    auto bytes = CursorFile({Image {16, 16, 32}});
    bytes.resize(bytes.size() / 2);
    Write("broken.cur", bytes);
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(201));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->theme, kThemeArrowCursor);
    EXPECT_EQ(cursor->resourceId, 0x7F00u);
    EXPECT_EQ(LoadCursorA(nullptr, "missing.cur")->theme, kThemeArrowCursor);
    EXPECT_EQ(LoadCursorA(nullptr, "../escape.cur")->theme, kThemeArrowCursor);
}

// Key names come from the "ScanCode_%d" entries of the string tables.
TEST_F(Cursors, KeyNamesComeFromTheScanCodeStrings)
{
    QEL::AddStringTable(CFSTR("QELCore"));
    char name[64];
    EXPECT_EQ(GetKeyNameTextA(0x39 << 16, name, sizeof name), 5);
    EXPECT_STREQ(name, "Space");
    EXPECT_EQ(GetKeyNameTextA(0x48 << 16 | 1 << 24, name, sizeof name), 8);  // extended: code 0xC8
    EXPECT_STREQ(name, "Up Arrow");
    EXPECT_EQ(GetKeyNameTextA(0x9C << 16 | 1 << 23, name, sizeof name), 6);  // retried without bit 7
    EXPECT_STREQ(name, "Return");
    EXPECT_EQ(GetKeyNameTextA(0x10 << 16, name, sizeof name), 0);
    WCHAR wide[8];
    EXPECT_EQ(GetKeyNameTextW(0x39 << 16, wide, 8), 5);
    EXPECT_EQ(wide[0], L'S');
    EXPECT_EQ(GetKeyNameTextA(0x39 << 16, name, 3), 2);  // cut to the buffer
    QEL::RemoveStringTable(CFSTR("QELCore"));
}

TEST_F(Cursors, ShowCountHidesAndAccumulatesMovement)
{
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(MacStandIn::CurrentCursor().visible);
    QEL::AddHiddenMouseDelta(3, -2);
    POINT before {};
    GetCursorPos(&before);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(MacStandIn::CurrentCursor().visible);
    POINT after {};
    GetCursorPos(&after);
    EXPECT_EQ(before.x - after.x, 3);
    EXPECT_EQ(QEL::SetCursorShowCount(-2), 0);
    EXPECT_EQ(QEL::GetCursorShowCount(), -2);
    QEL::SetCursorShowCount(0);
    SetCursor(nullptr);
    EXPECT_STREQ(MacStandIn::CurrentCursor().name, "QEL_InvisibleCursor");
}

}  // namespace
