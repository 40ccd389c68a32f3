#include "platform/shell/Alerts.h"
#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/tests/ShellTestBundle.h"
#include "platform/win32/PathConversion.h"

#include <gtest/gtest.h>

namespace {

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
    found = QEL::CopyLocalizedString(CFSTR("NoSuchKey"));
    EXPECT_EQ(Text(found), "");
    CFRelease(found);
    char buffer[6];
    QEL::GetLocalizedCString(CFSTR("Greeting"), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "from ");
    EXPECT_EQ(QEL::GetLanguageCode(), 2); // "german", any case
}

TEST(LocalizedStrings, ReplaceAllLeavesNoMarker)
{
    QEL::SetGameName("Quorvane Overtide");
    CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, CFSTR("<<<kGameName>>> and <<<kGameName>>>!"));
    QEL::ReplaceGameName(text);
    EXPECT_EQ(Text(text), "Quorvane Overtide and Quorvane Overtide!");
    // A replacement that holds the pattern is placed once per occurrence.
    QEL::ReplaceAll(text, CFSTR("Overtide"), CFSTR("[Overtide]"));
    EXPECT_EQ(Text(text), "Quorvane [Overtide] and Quorvane [Overtide]!");
    CFRelease(text);
}

TEST(LocalizedStrings, AlertTextsAreFormattedWithTheGameName)
{
    QEL::SetGameName("Quorvane Overtide");
    testing::internal::CaptureStderr();
    const DialogItemIndex hit = QEL::ShowAlert(kAlertCautionAlert, CFSTR("kErrInsufficientCPUSpeed"), kQELStandardButton,
                                               kQELStandardButton, false, 500);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hit, kAlertStdAlertOKButton);
    EXPECT_EQ(printed, "alert (caution): Your processor is slower than Quorvane Overtide needs.\n"
                       "  Quorvane Overtide needs a processor of at least 500 MHz. It may run slowly on this computer.\n"
                       "  -> OK\n");
}
