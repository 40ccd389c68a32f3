/*
 * Checks bundles, .strings tables and Gestalt answers, using small folders written to disk by each
 * bundle test. OpenBundle turns a path into a bundle, and PathOf turns a returned URL back into
 * text while consuming it, so the checks compare plain strings. The bundle tests go through the
 * CoreFoundation calls, while the table tests call the parser directly to see its error text and
 * the entries it kept. The Gestalt test works on shared answers, which it resets before and after.
 */
#include "CoreFoundation/CFBundle.h"
#include "CoreServices/Gestalt.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/StringsTable.h"
#include "sdk/macos/src/SystemAnswers.h"
#include "sdk/macos/tests/TempFolder.h"

#include <gtest/gtest.h>

namespace {

const char kInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>org.example.test</string>
  <key>CFBundleName</key><string>Test Game</string>
  <key>CFBundleSignature</key><string>TeSt</string>
  <key>CFBundlePackageType</key><string>APPL</string>
  <key>CFBundleDevelopmentRegion</key><string>English</string>
</dict></plist>)";

// The caller owns the returned bundle and must release it. Null comes back when the folder does
// not qualify as a bundle.
CFBundleRef OpenBundle(const std::string& path)
{
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    return bundle;
}

// Takes over the reference it is given, so the result of a Copy call can be passed in directly
// without leaking. A null URL skips both the path copy and the release.
std::string PathOf(CFURLRef url)
{
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    const std::string text = MacStandIn::UTF8Of(path);
    if (path)
        CFRelease(path);
    if (url)
        CFRelease(url);
    return text;
}

} // namespace

TEST(Bundle, ReadsInfoKeysPackageCodesResourcesAndStringTables)
{
    MacStandInTest::TempFolder folder;
    folder.Write("Test.app/Contents/Info.plist", kInfo);
    folder.Write("Test.app/Contents/Resources/version.plist", "<plist><dict/></plist>");
    folder.Write("Test.app/Contents/Resources/Game.strings", "\"Shared\" = \"from the top\";\n\"Hello\" = \"unlocalised\";\n");
    // The doubled backslashes put escapes into the file itself, leaving the quote, newline and
    // U00e9 forms for the table parser to decode. Hello also stands in the upper table with
    // another value, while Shared stands only there.
    folder.Write("Test.app/Contents/Resources/English.lproj/Game.strings",
                 "/* greeting */\n\"Hello\" = \"Hi \\\"there\\\"\\n\"; // trailing\n\"Quit\" = \"Quit \\U00e9\";\n");
    CFBundleRef bundle = OpenBundle(folder.path + "/Test.app");
    ASSERT_NE(bundle, nullptr);

    EXPECT_EQ(MacStandIn::UTF8Of(CFBundleGetIdentifier(bundle)), "org.example.test");
    UInt32 type = 0, creator = 0;
    CFBundleGetPackageInfo(bundle, &type, &creator);
    EXPECT_EQ(type, static_cast<UInt32>('APPL'));
    EXPECT_EQ(creator, static_cast<UInt32>('TeSt'));

    EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, CFSTR("version"), CFSTR("plist"), nullptr)),
              folder.path + "/Test.app/Contents/Resources/version.plist");
    EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("missing"), CFSTR("plist"), nullptr), nullptr);
    // Contents/Info.plist does exist, so null here means that a resource name cannot climb out of
    // Resources.
    EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("../Info"), CFSTR("plist"), nullptr), nullptr);

    const auto lookup = [&](const char* key, CFStringRef marker) {
        CFStringRef keyString = MacStandIn::CreateCFString(key);
        CFStringRef found = CFBundleCopyLocalizedString(bundle, keyString, marker, CFSTR("Game"));
        const std::string text = MacStandIn::UTF8Of(found);
        // Released without a check, so the lookup relies on a string coming back even for an
        // absent key.
        CFRelease(found);
        CFRelease(keyString);
        return text;
    };
    EXPECT_EQ(lookup("Hello", nullptr), "Hi \"there\"\n"); // the localised table wins
    EXPECT_EQ(lookup("Shared", nullptr), "from the top");
    EXPECT_EQ(lookup("Quit", nullptr), "Quit \xC3\xA9");
    // An absent key yields the marker when one is given, and the key itself when the marker is
    // null.
    EXPECT_EQ(lookup("Absent", CFSTR("@@marker@@")), "@@marker@@");
    EXPECT_EQ(lookup("Absent", nullptr), "Absent");
    CFRelease(bundle);
}

TEST(Bundle, FolderWithoutInfoPlistIsNoBundle)
{
    MacStandInTest::TempFolder folder;
    folder.Write("Empty.app/Contents/Resources/x.strings", "");
    EXPECT_EQ(OpenBundle(folder.path + "/Empty.app"), nullptr);
    // An Info.plist is present this time, but its root is an array where a dictionary is needed.
    folder.Write("Bad.app/Contents/Info.plist", "<plist><array/></plist>");
    EXPECT_EQ(OpenBundle(folder.path + "/Bad.app"), nullptr);
}

TEST(Bundle, MalformedStringsTableKeepsEntriesBeforeTheFaultAndNamesTheLine)
{
    const struct {
        const char* text;
        size_t kept;
        const char* error;
    } cases[] = {
        {"\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", 1, "t.strings:3: expected ';'"},
        {"\"a\" = \"1\";\n/* open", 1, "t.strings:2: unterminated comment"},
        {"\"a\" = \"unterminated", 0, "t.strings:1: expected a quoted value"},
        {"\"a\" = \"\\U12\";", 0, "t.strings:1: expected a quoted value"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> entries;
        std::string error;
        EXPECT_FALSE(MacStandIn::ParseStringsTable(c.text, "t.strings", &entries, &error)) << c.text;
        EXPECT_EQ(entries.size(), c.kept) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Bundle, StringsTableEscapesOutsideTheBasicPlaneBecomeOneCharacter)
{
    // Characters past 0xFFFF are written as an escaped surrogate pair; a lone
    // half has no character of its own and reads as the replacement character.
    const struct {
        const char* text;
        // D83D and DE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four
        // bytes in UTF-8. Some literals are split before b or A because a hex escape would swallow
        // that letter as another digit.
        const char* value;
    } cases[] = {
        {"\"k\" = \"a\\UD83D\\UDE00b\";", "a\xF0\x9F\x98\x80" "b"},
        {"\"k\" = \"\\ud83d\\ude00\";", "\xF0\x9F\x98\x80"},
        {"\"k\" = \"\\UD83Dx\";", "\xEF\xBF\xBDx"},
        {"\"k\" = \"\\UDE00\";", "\xEF\xBF\xBD"},
        {"\"k\" = \"\\UD83D\\U0041\";", "\xEF\xBF\xBD" "A"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> entries;
        std::string error;
        ASSERT_TRUE(MacStandIn::ParseStringsTable(c.text, "t.strings", &entries, &error)) << c.text << ": " << error;
        EXPECT_EQ(entries["k"], c.value) << c.text;
        CFStringRef value = MacStandIn::CreateCFString(entries["k"]);
        EXPECT_NE(value, nullptr) << c.text; // a string the bundle can hand out
        if (value)
            CFRelease(value);
    }
}

TEST(Gestalt, AnswersTheSystemVersionInBothFormsAndRefusesUnknownSelectors)
{
    MacStandIn::ResetAnswers();
    SInt32 value = 0;
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &value), noErr);
    // The packed form keeps the version in hex digits that read as decimal: 0x1058 is 10.5.8,
    // which agrees with the minor version 5 below.
    EXPECT_EQ(value, 0x1058);
    ASSERT_EQ(Gestalt(gestaltSystemVersionMinor, &value), noErr);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(Gestalt(gestaltQuickTime, &value), noErr);
    EXPECT_GT(value, 0x05FFFFFF);
    EXPECT_EQ(Gestalt('zzzz', &value), gestaltUndefSelectorErr);
    // Alters the shared answers, so without the closing reset later tests would also find the
    // version unknown.
    MacStandIn::Answers().legacySystemVersionKnown = false;
    EXPECT_EQ(Gestalt(gestaltSystemVersion, &value), gestaltUndefSelectorErr);
    MacStandIn::ResetAnswers();
}
