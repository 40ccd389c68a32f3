/*
 * Checks the game shell's process-wide state from inside the test process: start-up, title and
 * language, preferences, window messages, folders and text conversion. The tests share one game
 * instance and one preference store, so a test that changes either puts back what it changed.
 * Window messages go to a recording default procedure and a quit counter instead of a real window.
 * Folder tests look at the disk as well as at the returned path, because asking for a path also
 * creates the folder.
 */
#include "platform/shell/GameInternal.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/tests/ShellTestBundle.h"

#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

std::string StoredText(CFStringRef key)
{
    char buffer[64];
    return QEL::GetPrefCString(key, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<none>";
}

std::vector<UINT> gDefaultCalls;
int gQuitPosts = 0;

// Answers 7, which differs from the 0 expected for a message the game handles itself. The result
// alone thus tells whether a message was passed on.
LRESULT RecordingDefault(HWND, UINT message, WPARAM, LPARAM)
{
    gDefaultCalls.push_back(message);
    return 7;
}

void CountQuit(int) { ++gQuitPosts; }

} // namespace

TEST(GameInternal, InitReachesStateThirteenOnceAndKeepsLanguageAndTitle)
{
    EXPECT_EQ(Tessary::Win::Init(), 13);
    // The second call must give the same state again, so calling Init twice does no harm.
    EXPECT_EQ(Tessary::Win::Init(), 13);
    char text[64];
    EXPECT_STREQ(Tessary::Win::GetTitle(text, sizeof text), "QuorvaneOvertide");
    EXPECT_STREQ(Tessary::Win::GetLanguage(text, sizeof text), "de"); // the test table says "german"
    char small[6];
    EXPECT_STREQ(Tessary::Win::GetTitle(small, sizeof small), "Quorv"); // cut at size - 1
    EXPECT_TRUE(Tessary::Win::IsAppActive());
    EXPECT_GE(Tessary::Win::GetCpuCoreCount(), 1);
}

TEST(GameInternal, ConfigNumbersAreStoredAsText)
{
    // Clearing the key first makes the next read fall back to its default. With the last argument
    // true that default is also written, as the text "0".
    QEL::SetPrefValue(CFSTR("ClothLevel"), nullptr);
    EXPECT_EQ(Tessary::Win::GetConfigNumber("ClothLevel", 0, true), 0.0);
    EXPECT_EQ(StoredText(CFSTR("ClothLevel")), "0");

    // The texts have six significant digits, as "%g" prints them. 1234567 needs the exponent 6, so
    // it is rounded to 1.23457e+06, while 0.0001234 has the exponent -4 and keeps its plain form.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1234567.0, "1.23457e+06"}, {0.9, "0.9"}, {-3.0, "-3"}, {0.0001234, "0.0001234"}};
    for (const Case& c : cases) {
        Tessary::Win::Instance().SetConfigNumber(L"Number", c.value);
        EXPECT_EQ(StoredText(CFSTR("Number")), c.text);
    }

    Tessary::Win::SetConfigString("Number", "2.5");
    EXPECT_EQ(Tessary::Win::GetConfigNumber("Number", 9, true), 2.5);
    Tessary::Win::SetConfigString("Number", "not a number");
    EXPECT_EQ(Tessary::Win::GetConfigNumber("Number", 9, true), 9.0);
    EXPECT_EQ(StoredText(CFSTR("Number")), "not a number"); // a bad text is kept, not overwritten

    // Stored by others as a number or a boolean: read as their text.
    QEL::SetPrefInt(CFSTR("Number"), 4);
    EXPECT_EQ(Tessary::Win::GetConfigNumber("Number", 9, false), 4.0);
    QEL::SetPrefBool(CFSTR("Flag"), 1);
    char text[16];
    EXPECT_STREQ(Tessary::Win::GetConfigString("Flag", text, sizeof text, "x", true), "TRUE");

    // The last argument decides what happens to an absent key: false returns the default and
    // leaves the key absent, true stores the default too.
    EXPECT_STREQ(Tessary::Win::GetConfigString("Absent", text, sizeof text, "dflt", false), "dflt");
    EXPECT_FALSE(QEL::HasPref(CFSTR("Absent")));
    EXPECT_STREQ(Tessary::Win::GetConfigString("Absent", text, sizeof text, "dflt", true), "dflt");
    EXPECT_EQ(StoredText(CFSTR("Absent")), "dflt");
    // The preferences outlive this test, so its keys are cleared and the change is synchronized
    // before other tests read them.
    for (CFStringRef key : {CFSTR("Number"), CFSTR("Flag"), CFSTR("Absent"), CFSTR("ClothLevel")})
        QEL::SetPrefValue(key, nullptr);
    QEL::SynchronizePrefs();
}

// What a reader keeps of a stored number: the number when its type can hold
// it, else the reader's default (never a conversion out of range).
TEST(GameInternal, ANarrowedConfigNumberOutsideItsTypeReadsAsTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The int limit applies after the fraction is dropped: 2147483647.5 becomes 2147483647 and
    // fits, 2147483648.0 does not and gives 5. At the lower end -2147483648.5 still fits and
    // -2147483649.0 does not. For float, 3.4e38 is below the largest value and 1e39 above it.
    // Infinity reads as the default too, although a float could hold it.
    const struct {
        double value;
        int asInt;
        float asFloat;
    } rows[] = {{2.9, 2, 2.9f},           {-2.9, -2, -2.9f},        {1e300, 5, 5.0f},
                {-1e300, 5, 5.0f},        {nan, 5, 5.0f},           {inf, 5, 5.0f},
                {2147483647.5, 2147483647, 2147483647.5f}, {2147483648.0, 5, 2147483648.0f},
                {-2147483648.5, -2147483647 - 1, -2147483648.5f}, {-2147483649.0, 5, -2147483649.0f},
                {1e39, 5, 5.0f},          {3.4e38, 5, 3.4e38f}};
    for (const auto& row : rows) {
        EXPECT_EQ(Tessary::Win::ConfigNumberToInt(row.value, 5), row.asInt) << row.value;
        EXPECT_EQ(Tessary::Win::ConfigNumberToFloat(row.value, 5.0f), row.asFloat) << row.value;
    }
}

TEST(GameInternal, WindowProcHandlesCloseActivationAndPowerItself)
{
    Tessary::Win::GameInternal& game = Tessary::Win::Instance();
    // The link must be in place before the first message, since the quit posts counted below go
    // through it to CountQuit.
    Tessary::Win::SetWindowMessageLink({RecordingDefault, CountQuit});
    gDefaultCalls.clear();
    gQuitPosts = 0;
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0010, 0, 0), 0);          // WM_CLOSE
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0016, 1, 0), 0);          // WM_ENDSESSION, ending
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0016, 0, 0), 7);          // WM_ENDSESSION, not ending
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0112, 0xF140, 0), 0);     // screen saver swallowed
    // The low four bits of a system command are not part of its number. 0xF173 masked with 0xFFF0
    // is 0xF170, so a plain comparison with 0xF170 would miss it.
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0112, 0xF173, 0), 0);     // monitor power swallowed
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x0112, 0xF060, 0), 7);     // other system commands go on
    EXPECT_EQ(game.WindowProc(RecordingDefault, nullptr, 0x001C, 0, 0), 7);          // WM_ACTIVATEAPP off
    EXPECT_FALSE(game.IsAppActive());
    game.WindowProc(RecordingDefault, nullptr, 0x001C, 1, 0);
    EXPECT_TRUE(game.IsAppActive());
    // With this message, 4 sets the suspended flag and 18 clears it. Both are still passed on, as
    // the list of default calls below shows.
    game.WindowProc(RecordingDefault, nullptr, 0x0218, 4, 0);
    EXPECT_TRUE(game.IsPowerSuspended());
    game.WindowProc(RecordingDefault, nullptr, 0x0218, 18, 0);
    EXPECT_FALSE(game.IsPowerSuspended());
    // One post comes from WM_CLOSE and one from the ending WM_ENDSESSION. The session message with
    // wParam 0 must not add a third.
    EXPECT_EQ(gQuitPosts, 2);
    EXPECT_EQ(gDefaultCalls, (std::vector<UINT>{0x0016, 0x0112, 0x001C, 0x001C, 0x0218, 0x0218}));
    // Takes the recorders out again, so messages in later tests don't reach them.
    Tessary::Win::SetWindowMessageLink({});
}

TEST(GameInternal, FoldersAreMadeUnderTheUsersFolders)
{
    char path[1024];
    Tessary::Win::GetDocumentsPath(path, sizeof path);
    EXPECT_EQ(std::string(path), ShellTest::Root() + "/user/Documents/Tessary/QuorvaneOvertide");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    Tessary::Win::GetPathTemp(path, sizeof path);
    // The process number is part of the folder name, which keeps two running copies of the game
    // out of each other's temporary files.
    EXPECT_EQ(std::string(path), ShellTest::Root() + "/user/Temporary Items/QuorvaneOvertide" + std::to_string(getpid()));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Without the tests' folder root the documents folder is the one the
// desktop's user-dirs names; the game's folder under ~/Documents, where its
// saves were kept before, is copied there the first time (and only then),
// so a saved game is still found. With no old folder the new one is empty.
TEST(GameInternal, TheDocumentsFolderFollowsTheUserDirsAndTakesOverTheOldSaves)
{
    namespace fs = std::filesystem;
    const std::string base = ShellTest::Root() + "/documents-move", home = base + "/home", config = base + "/config";
    const char* saved[] = {"QEL_FOLDER_ROOT", "HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"};
    std::string before[4];
    bool had[4] = {};
    for (int i = 0; i < 4; ++i)
        if (const char* value = std::getenv(saved[i]))
            had[i] = true, before[i] = value;
    // Both variables could name the folder before user-dirs.dirs is looked at, so they are removed
    // for this test.
    unsetenv("QEL_FOLDER_ROOT");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // A missing file reads as an empty string, the same as an empty file. That is why the loop
    // also checks with exists.
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const bool oldSave : {true, false}) {
        SCOPED_TRACE(oldSave ? "a save in the old place" : "none");
        fs::remove_all(base);
        fs::create_directories(config);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the folder is asked for.
        std::ofstream(config + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
        const fs::path old = fs::path(home) / "Documents" / "Tessary" / "QuorvaneOvertide";
        if (oldSave) {
            fs::create_directories(old);
            std::ofstream(old / "QVOVT.BIN", std::ios::binary) << "the old save";
        }
        char path[1024];
        ASSERT_NE(Tessary::Win::GetDocumentsPath(path, sizeof path), nullptr);
        const fs::path folder = fs::path(home) / "Dokumente" / "Tessary" / "QuorvaneOvertide";
        EXPECT_EQ(fs::path(path), folder);
        EXPECT_EQ(read(folder / "QVOVT.BIN"), oldSave ? "the old save" : "");
        EXPECT_EQ(fs::exists(folder / "QVOVT.BIN"), oldSave);
        // A save made in the new place is the one kept.
        std::ofstream(folder / "QVOVT.BIN", std::ios::binary) << "the new save";
        // The second request finds the new folder already there. Copying again would replace "the
        // new save" with the old one.
        ASSERT_NE(Tessary::Win::GetDocumentsPath(path, sizeof path), nullptr);
        EXPECT_EQ(read(folder / "QVOVT.BIN"), "the new save");
        EXPECT_EQ(read(old / "QVOVT.BIN"), oldSave ? "the old save" : "") << "the old place is left as it was";
    }
    fs::remove_all(base);
    // A variable that was unset before is unset again rather than set to an empty text, since had
    // keeps the two cases apart.
    for (int i = 0; i < 4; ++i)
        if (had[i])
            setenv(saved[i], before[i].c_str(), 1);
        else
            unsetenv(saved[i]);
}

TEST(GameInternal, StringConversionRoundTripsThroughTheCodePages)
{
    std::wstring wide;
    Tessary::Assign(wide, "caf\xC3\xA9", 65001);
    EXPECT_EQ(wide, L"caf\u00e9");
    char narrow[8];
    EXPECT_STREQ(Tessary::Assign(narrow, sizeof narrow, wide, 65001), "caf\xC3\xA9");
    char tiny[3];
    // The text takes five bytes in UTF-8, two of them for the é. Three bytes leave room for "ca"
    // and the terminator.
    EXPECT_STREQ(Tessary::Assign(tiny, sizeof tiny, wide, 65001), "ca");
    EXPECT_EQ(Tessary::WStr("", 0), L"");
}
