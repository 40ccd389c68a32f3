/*
 * Stores preference values through the CFPreferences calls, synchronises them to a property list
 * file and reads them back, also when the write fails or the file is damaged. Each test has its
 * own temporary folder as the root, so no real preferences are touched. ForgetLoadedPreferences
 * drops what is held in memory, so a read after it has to come from the file; a read without it
 * may be answered from memory. The write fault and the sync hook let a test make a chosen step of
 * the save fail.
 */
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPreferences.h"
#include "CoreFoundation/CFString.h"
#include "sdk/macos/src/PreferencesStore.h"
#include "sdk/macos/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is set before the loaded values are forgotten, so the next load looks in this
        // test's folder.
        setenv("QEL_FOLDER_ROOT", folder.path.c_str(), 1);
        MacStandIn::ForgetLoadedPreferences();
    }
    // Values held in memory would otherwise outlive the folder and show up in the next test.
    void TearDown() override { MacStandIn::ForgetLoadedPreferences(); }

    // Releases both objects right after setting the value, so the store must keep its own hold on
    // them. The change stays in memory until CFPreferencesAppSynchronize is called.
    static void SetInt(const char* key, SInt32 value)
    {
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFPreferencesSetAppValue(name, number, kApp);
        CFRelease(name);
        CFRelease(number);
    }

    // The identifier also names the file: Preferences/org.example.prefstest.plist under the root.
    // It is static because SetInt is.
    static inline const CFStringRef kApp = CFSTR("org.example.prefstest");
    MacStandInTest::TempFolder folder;
};

} // namespace

TEST_F(Preferences, ValuesWrittenInOneRunAreReadInTheNext)
{
    SetInt("Width", 1280);
    CFPreferencesSetAppValue(CFSTR("Name"), CFSTR("value"), kApp);
    CFPreferencesSetAppValue(CFSTR("Flag"), kCFBooleanTrue, kApp);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/Preferences/org.example.prefstest.plist"));

    MacStandIn::ForgetLoadedPreferences(); // as a new process would start
    Boolean valid = false;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Width"), kApp, &valid), 1280);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(CFPreferencesGetAppBooleanValue(CFSTR("Flag"), kApp, &valid));
    CFPropertyListRef name = CFPreferencesCopyAppValue(CFSTR("Name"), kApp);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(CFEqual(name, CFSTR("value")));
    CFRelease(name);

    CFPreferencesSetAppValue(CFSTR("Name"), nullptr, kApp); // null removes
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Name"), kApp), nullptr);
}

TEST_F(Preferences, ValueTheFileCannotHoldIsRefusedAndTheRestStillSave)
{
    // A control character cannot be written to the file: keeping the value
    // would make every later synchronise fail (or, written, lose the file).
    CFStringRef bad = CFStringCreateWithCString(nullptr, "bell\x07", kCFStringEncodingUTF8);
    CFPreferencesSetAppValue(CFSTR("Bad"), bad, kApp);
    CFRelease(bad);
    // The value is refused when it is set, not when it is saved: it already reads as null before
    // any synchronise.
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Bad"), kApp), nullptr);
    SetInt("Width", 800);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));

    MacStandIn::ForgetLoadedPreferences();
    Boolean valid = false;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Width"), kApp, &valid), 800);
    EXPECT_TRUE(valid);
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Bad"), kApp), nullptr);
}

TEST_F(Preferences, BooleanAndIntegerReadersAcceptTheirForms)
{
    // One stored value and what each reader must make of it. The number 7 counts as true, while
    // kCFBooleanTrue is no valid integer and reads as 0.
    struct Case {
        CFTypeRef stored;
        bool boolValid, boolValue;
        bool intValid;
        long intValue;
    };
    const SInt32 seven = 7;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    const Case cases[] = {
        {kCFBooleanTrue, true, true, false, 0},
        {number, true, true, true, 7},
        {CFSTR("YES"), true, true, false, 0},
        {CFSTR("false"), true, false, false, 0},
        {CFSTR("12"), true, true, true, 12},
        {CFSTR("0"), true, false, true, 0},
        {CFSTR("maybe"), false, false, false, 0},
    };
    for (const Case& c : cases) {
        CFPreferencesSetAppValue(CFSTR("Key"), c.stored, kApp);
        // Starts as true, so a reader that failed to clear it for "maybe" would be noticed.
        Boolean valid = true;
        EXPECT_EQ(CFPreferencesGetAppBooleanValue(CFSTR("Key"), kApp, &valid) != 0, c.boolValue);
        EXPECT_EQ(valid != 0, c.boolValid);
        EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Key"), kApp, &valid), c.intValue);
        EXPECT_EQ(valid != 0, c.intValid);
    }
    // An absent key must read as false and be reported as not valid, like a value of the wrong
    // form.
    CFPreferencesSetAppValue(CFSTR("Key"), nullptr, kApp);
    Boolean valid = true;
    EXPECT_FALSE(CFPreferencesGetAppBooleanValue(CFSTR("Key"), kApp, &valid));
    EXPECT_FALSE(valid);
    CFRelease(number);
}

TEST_F(Preferences, FailedWriteLeavesThePreviousFileWhole)
{
    SetInt("Width", 800);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    // A complete file must exist first, so that there is something for the failed write to damage.
    const std::string before = folder.Read("Preferences/org.example.prefstest.plist");

    SetInt("Width", 1920);
    // The fault is not cleared below, yet the second synchronise is expected to succeed, so it has
    // to apply to a single write.
    MacStandIn::SetPreferencesWriteFault(40); // the disk fills after 40 bytes
    EXPECT_FALSE(CFPreferencesAppSynchronize(kApp));
    EXPECT_EQ(folder.Read("Preferences/org.example.prefstest.plist"), before);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path + "/Preferences"))
        EXPECT_EQ(entry.path().filename(), "org.example.prefstest.plist"); // no temporary left behind

    // The change is still pending and reaches the file at the next chance.
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    MacStandIn::ForgetLoadedPreferences();
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Width"), kApp, nullptr), 1920);
}

// A write is on disk before it counts as done: the temporary file is synced
// before its rename and the folder after it, and a sync that fails fails it.
std::vector<std::string> gSynced;
// The number, counted from 1, of the sync call that must fail; 0 lets them all succeed.
int gFailingSync = 0;
// Stands in for the real sync and records the name of what was synced, found through the
// descriptor's link under /proc. readlink adds no terminator, so the name is built from the
// returned length; if it fails, "?" is recorded.
int CountingSync(int descriptor)
{
    char name[4096] = {};
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), name, sizeof name - 1);
    gSynced.push_back(std::filesystem::path(length > 0 ? std::string(name, size_t(length)) : "?").filename().string());
    // The entry is already added, so the size is the number of this call. With gFailingSync at 2
    // the first call returns 0 and the second -1.
    return int(gSynced.size()) == gFailingSync ? -1 : 0;
}

TEST_F(Preferences, AWriteSyncsTheFileAndThenItsFolder)
{
    MacStandIn::SetPreferencesSyncHook(CountingSync);
    for (const int failing : {0, 1, 2}) {
        SCOPED_TRACE(failing);
        gSynced.clear();
        gFailingSync = failing;
        // A different value in each pass, 700, 701 and 702, leaves a change to write every time.
        SetInt("Width", 700 + failing);
        EXPECT_EQ(CFPreferencesAppSynchronize(kApp), failing == 0);
        ASSERT_GE(gSynced.size(), 1u);
        // rfind with position 0 tests for a prefix; the rest of the temporary name is not fixed.
        EXPECT_EQ(gSynced[0].rfind("org.example.prefstest.plist.tmp.", 0), 0u) << gSynced[0];
        // When the file's own sync fails, only that first entry is checked. In the other passes
        // exactly two syncs must follow each other, file then folder.
        if (failing != 1) {
            EXPECT_EQ(gSynced, (std::vector<std::string>{gSynced[0], "Preferences"}));
        }
    }
    // The hook would otherwise stay in place for the tests that follow.
    MacStandIn::SetPreferencesSyncHook(nullptr);
    gFailingSync = 0;
}

TEST_F(Preferences, DamagedFileReadsAsEmptyAndIsReplaced)
{
    // The text breaks off after a key, so it cannot be parsed as a whole.
    folder.Write("Preferences/org.example.prefstest.plist", "<plist><dict><key>Width</key>");
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Width"), kApp), nullptr);
    SetInt("Width", 640);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    MacStandIn::ForgetLoadedPreferences();
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Width"), kApp, nullptr), 640);
}
