/*
 * Tests the texts the shell shows: table lookup, the game name put in place of its marker, window
 * titles, alerts and the names of keys and buttons. Lookups copy a string that the test must
 * release. The game name is global, so the tests that need it set it first. The last test walks
 * through the key tables and checks that the bundle has a name for the codes they give.
 */
#include "platform/shell/Alerts.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/tests/ShellTestBundle.h"
#include "platform/win32/KeyTables.h"
#include "platform/win32/PathConversion.h"
#include "platform/win32/WinUserApi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// "<bad>" marks a text that can't be converted or doesn't fit into the 512 bytes. The string stays
// the caller's to release.
std::string Text(CFStringRef text)
{
    char buffer[512];
    return CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<bad>";
}

} // namespace

TEST(LocalizedStrings, NewestTableWinsAndMissingKeysAreEmpty)
{
    CFStringRef found = QEL::CopyLocalizedString(CFSTR("Greeting"));
    EXPECT_EQ(Text(found), "from the test table");
    CFRelease(found);
    found = QEL::CopyLocalizedString(CFSTR("Quit"));
    EXPECT_EQ(Text(found), "Quit");
    CFRelease(found);
    // An unknown key gives an empty string and not a null pointer, so it can be released like the
    // others. CFRelease would crash on null.
    found = QEL::CopyLocalizedString(CFSTR("NoSuchKey"));
    EXPECT_EQ(Text(found), "");
    CFRelease(found);
    // Six bytes hold the five characters "from " and the terminator.
    char buffer[6];
    QEL::GetLocalizedCString(CFSTR("Greeting"), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "from ");
    // "café Ж": é has a Mac Roman byte, Ж none, so nothing of it is shown.
    char whole[64];
    QEL::GetLocalizedCString(CFSTR("NotMacRoman"), whole, sizeof whole);
    EXPECT_STREQ(whole, "");
    EXPECT_EQ(QEL::GetLanguageCode(), 2); // "german", any case
}

TEST(LocalizedStrings, ReplaceAllLeavesNoMarker)
{
    QEL::SetGameName("Quorvane Overtide");
    // A capacity of 0 sets no limit, so the text can change its length while the name is put in.
    CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, CFSTR("<<<kGameName>>> and <<<kGameName>>>!"));
    QEL::ReplaceGameName(text);
    EXPECT_EQ(Text(text), "Quorvane Overtide and Quorvane Overtide!");
    // A replacement that holds the pattern is placed once per occurrence.
    QEL::ReplaceAll(text, CFSTR("Overtide"), CFSTR("[Overtide]"));
    // "[Overtide]" contains the pattern again. If inserted text were searched too, the brackets
    // would pile up without end.
    EXPECT_EQ(Text(text), "Quorvane [Overtide] and Quorvane [Overtide]!");
    CFRelease(text);
}

TEST(LocalizedStrings, WindowTitleGetsTheGameName)
{
    QEL::SetGameName("Quorvane Overtide");
    // The order is top, left, bottom, right: a window 200 high and 320 wide.
    const Rect bounds{40, 40, 240, 360};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    SetWindowTitleWithCFString(window, CFSTR("About <<<kGameName>>>"));
    QEL::SetWindowTitleWithGameName(window);
    CFStringRef title = nullptr;
    ASSERT_EQ(CopyWindowTitleAsCFString(window, &title), noErr);
    EXPECT_EQ(Text(title), "About Quorvane Overtide");
    CFRelease(title);
    DisposeWindow(window);
    QEL::SetWindowTitleWithGameName(nullptr); // no window: nothing happens
}

TEST(LocalizedStrings, AlertTextsAreFormattedWithTheGameName)
{
    QEL::SetGameName("Quorvane Overtide");
    testing::internal::CaptureStderr();
    // The 500 is the number placed in the alert's text. No one has to press a button: the alert is
    // printed together with its answer, and the OK item is returned.
    const DialogItemIndex hit = QEL::ShowAlert(kAlertCautionAlert, CFSTR("kErrInsufficientCPUSpeed"), kQELStandardButton,
                                               kQELStandardButton, false, 500);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    EXPECT_EQ(printed, "alert (caution): Your processor is slower than Quorvane Overtide needs.\n"
                       "  Quorvane Overtide needs a processor of at least 500 MHz. It may run slowly on this computer.\n"
                       "  -> OK\n");
}

// The bundle's tables name every key the key tables can report, as key
// messages (table C) and as DirectInput keys, and the eight mouse buttons.
TEST(LocalizedStrings, BundleNamesEveryKeyOfTheKeyTablesAndEveryMouseButton)
{
    std::vector<int> codes = {0x36, 0x9D, 0xB8}; // right Shift, Control and Alt read back as their left keys
    // Mac key codes run from 0 to 127, so this covers the whole range.
    for (uint16_t key = 0; key < 128; ++key) {
        codes.push_back(QEL::MacKeyToScanCode(key));
        codes.push_back(QEL::MacKeyCodeToDIK(key));
    }
    for (const int code : codes) {
        // 0 stands for a key without a counterpart in the table, so there is no name to look for.
        if (code == 0)
            continue;
        // Builds the lParam of a key message: the low seven bits go to bit 16 and up, and 0x80
        // becomes the extended-key flag in bit 24. 0x9D gives 0x011D0000.
        const LONG lParam = (code & 0x7F) << 16 | ((code & 0x80) ? 1 << 24 : 0);
        char name[64];
        EXPECT_GT(GetKeyNameTextA(lParam, name, sizeof name), 0) << "ScanCode_" << code;
    }
    for (const char* button : {"Primary Button", "Secondary Button", "Tertiary Button", "Button 4", "Button 5", "Button 6",
                               "Button 7", "Button 8"}) {
        CFStringRef key = CFStringCreateWithCString(nullptr, button, kCFStringEncodingUTF8);
        CFStringRef name = QEL::CopyLocalizedString(key);
        // A name missing from the tables comes back empty, so this check finds it.
        EXPECT_NE(Text(name), "") << button;
        CFRelease(name);
        CFRelease(key);
    }
}
