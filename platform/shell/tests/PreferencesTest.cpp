/*
 * Checks the typed preference getters and setters, and what the shell's start-up does with stored
 * values. The first test stores values of one type and reads them as another, expecting the
 * caller's default or null. The second synchronizes and then drops the loaded copy, so its value
 * has to come back from the file. The last one starts and shuts down the core around a preference
 * stored as text. All of them work on one shared store, where a value left behind is visible to
 * later tests.
 */
#include "platform/shell/Preferences.h"
#include "platform/shell/ShellCore.h"
#include "platform/win32/PathConversion.h"
#include "platform/shell/tests/ShellTestBundle.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/resource.h>

TEST(ShellPreferences, GettersFallBackToTheirDefaultForAbsentOrOtherTypes)
{
    QEL::SetPrefValue(CFSTR("Text"), CFSTR("hello"));
    QEL::SetPrefInt(CFSTR("Number"), 70000);
    QEL::SetPrefBool(CFSTR("Flag"), 0);
    QEL::SetPrefShort(CFSTR("Short"), -5);

    EXPECT_EQ(QEL::GetPrefInt(CFSTR("Number"), 1), 70000);
    // Cutting 70000 down to 16 bits would give 4464; the getter returns the default instead.
    EXPECT_EQ(QEL::GetPrefShort(CFSTR("Number"), 1), 1) << "a value outside 16 bits is not one";
    EXPECT_EQ(QEL::GetPrefShort(CFSTR("Short"), 1), -5);
    EXPECT_EQ(QEL::GetPrefInt(CFSTR("Text"), 9), 9);
    EXPECT_EQ(QEL::GetPrefInt(CFSTR("Missing"), 9), 9);
    // A stored number a 32-bit value cannot hold is no 32-bit value.
    const SInt64 huge = SInt64(1) << 33;
    // This is 8589934592, whose low 32 bits are all zero: a truncating getter would return 0 and
    // not 9.
    CFNumberRef hugeNumber = CFNumberCreate(nullptr, kCFNumberSInt64Type, &huge);
    QEL::SetPrefValue(CFSTR("Huge"), hugeNumber);
    CFRelease(hugeNumber);
    QEL::SetPrefValue(CFSTR("HugeText"), CFSTR("-99999999999"));
    EXPECT_EQ(QEL::GetPrefInt(CFSTR("Huge"), 9), 9);
    EXPECT_EQ(QEL::GetPrefInt(CFSTR("HugeText"), 9), 9);
    // A stored false has to win over a default of true.
    EXPECT_FALSE(QEL::GetPrefBool(CFSTR("Flag"), true));
    EXPECT_TRUE(QEL::GetPrefBool(CFSTR("Missing"), true));
    EXPECT_TRUE(QEL::HasPref(CFSTR("Text")));
    EXPECT_FALSE(QEL::HasPref(CFSTR("Missing")));
    EXPECT_EQ(QEL::CopyPrefDate(CFSTR("Text")), nullptr);
    EXPECT_EQ(QEL::CopyPrefString(CFSTR("Number")), nullptr);

    char buffer[8];
    EXPECT_STREQ(QEL::GetPrefCString(CFSTR("Text"), buffer, sizeof buffer, kCFStringEncodingUTF8), "hello");
    // Filled with 'x' so that the zeros checked below prove the failing call cleared all eight
    // bytes.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(QEL::GetPrefCString(CFSTR("Number"), buffer, sizeof buffer, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    // Seventeen characters do not fit in eight bytes; the result is null, not a shortened text.
    QEL::SetPrefValue(CFSTR("Text"), CFSTR("longer than eight"));
    EXPECT_EQ(QEL::GetPrefCString(CFSTR("Text"), buffer, sizeof buffer, kCFStringEncodingUTF8), nullptr);

    for (CFStringRef key : {CFSTR("Text"), CFSTR("Number"), CFSTR("Flag"), CFSTR("Short")})
        QEL::SetPrefValue(key, nullptr);
}

TEST(ShellPreferences, WrittenValuesSurviveANewProcess)
{
    QEL::SetPrefInt(CFSTR("GameDisplayWidth"), 1280);
    // Has to come before ForgetPreferences, which drops what is only in memory.
    QEL::SynchronizePrefs();
    ShellTest::ForgetPreferences();
    EXPECT_EQ(QEL::GetPrefInt(CFSTR("GameDisplayWidth"), 0), 1280);
    QEL::SetPrefValue(CFSTR("GameDisplayWidth"), nullptr);
    QEL::SynchronizePrefs();
}

TEST(ShellCore, InitialisationReadsTheBundleAndNormalisesTheClickMappings)
{
    QEL::SetPrefValue(CFSTR("OptionClickIsMiddleClick"), CFSTR("yes")); // a textual boolean
    QEL::InitCore();
    EXPECT_TRUE(QEL::IsCoreInitialised());
    EXPECT_EQ(QEL::GetApplicationCreator(), static_cast<OSType>('QVOT'));
    EXPECT_EQ(QEL::GameName(), "Quorvane Overtide"); // the display name wins over the bundle name
    EXPECT_TRUE(QEL::OptionClickIsMiddleClick());
    EXPECT_FALSE(QEL::CommandClickIsRightClick());
    CFPropertyListRef stored = CFPreferencesCopyAppValue(CFSTR("OptionClickIsMiddleClick"), kCFPreferencesCurrentApplication);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored, kCFBooleanTrue); // written back as a boolean
    CFRelease(stored);
    // Nothing set this key before, so start-up itself has stored a value for it.
    EXPECT_TRUE(QEL::HasPref(CFSTR("RemapCommandToControl")));

    struct rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Start-up raises the soft limit to 10240 or to the hard limit if that is lower: a hard limit
    // of 4096 gives 4096, an unlimited one 10240.
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 10240 ? 10240 : limit.rlim_max);

    QEL::ShutdownCore();
    EXPECT_FALSE(QEL::IsCoreInitialised());
    QEL::ShutdownCore(); // twice: nothing
    for (CFStringRef key : {CFSTR("OptionClickIsMiddleClick"), CFSTR("CommandClickIsRightClick"), CFSTR("RemapCommandToControl")})
        QEL::SetPrefValue(key, nullptr);
    // The flag in the process outlives the removed key, so it is reset separately.
    QEL::SetOptionClickIsMiddleClick(false);
}
