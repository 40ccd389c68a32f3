/*
 * Tests the way from the process start to the game's entry and back to the exit value. The RunGame
 * tests call it in this process, with a recorded entry and, in one case, a recorded window link.
 * The Launch tests lay out a bundle, run the test program in it as a child process and steer it
 * through environment variables. They then judge the run by its exit status, the report file the
 * entry writes, the alerts on the error stream and the preferences file left behind.
 */
#include "platform/shell/CommandLine.h"
#include "platform/shell/GameWindowLink.h"
#include "platform/shell/ShellCore.h"
#include "platform/shell/Launch.h"
#include "platform/shell/tests/ShellTestBundle.h"
#include "platform/shell/tests/TestEntry.h"

#include <Carbon/AppleEvents.h>
#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

TEST(RunGame, PrivateEventCallsTheEntryOnceInsideTheLoopAndReturnsItsValue)
{
    // The "-psn_" argument must not reach the entry. The extra text brings its own leading space,
    // which is why two spaces stand before "-noRebuild" in the expected arguments.
    const char* argv[] = {"game", "-psn_0_42", "-windowed"};
    ASSERT_TRUE(QEL::BuildCommandLine(3, argv, " -noRebuild -uselevelpack"));
    // The record is shared by the tests in this process, so it is reset before it is filled in.
    ShellTest::gEntry = ShellTest::EntryRecord{};
    ShellTest::gEntry.result = 80;
    EXPECT_EQ(QEL::RunGame(), 80);
    EXPECT_EQ(ShellTest::gEntry.calls, 1);
    EXPECT_EQ(ShellTest::gEntry.instance, nullptr);
    EXPECT_EQ(ShellTest::gEntry.previous, nullptr);
    EXPECT_EQ(ShellTest::gEntry.showCommand, 5);
    EXPECT_EQ(ShellTest::gEntry.arguments, " -windowed  -noRebuild -uselevelpack");
    EXPECT_EQ(ShellTest::gEntry.toggleResult, noErr); // taken by the blocker, nothing toggled
}

// The status is the exit value, or 128 plus the signal number if a signal ended the process:
// signal 11 gives 139. It stays -1 until a run has filled it in.
struct ProcessRun {
    int status = -1;
    std::string report;
    std::string errors;
    std::string output;
};

// Starts the test program laid out in its own bundle under a fresh folder.
class Launch : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests don't see each other's files, and it is emptied
    // first, so nothing stays from an earlier run. The level pack is written because start-up
    // stops with an alert without it.
    void SetUp() override
    {
        folder = ShellTest::Root() + "/launch-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        bundle = ShellTest::LayOutBundle(folder, "QuorvaneOvertide", QO_SHELL_TEST_APP);
        ShellTest::WriteFile(folder + "/Assets/LevelPacks/trainingroom_kestrines_pc.lp", "pack");
    }

    // Runs the program once and waits for its end. Calls within one test share the folder, so
    // preferences written by one run are there for the next. Values in extra are added last and
    // must not repeat a name already in the environment, as both entries would be passed on.
    ProcessRun Start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra = {})
    {
        const std::string executable = bundle + "/Contents/MacOS/QuorvaneOvertide";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // These two would point the child at this process's own bundle and user folders. The
            // folder root is set anew below, and the bundle is left for the child to find from its
            // place on disk.
            if (entry.rfind("QO_MAIN_BUNDLE=", 0) != 0 && entry.rfind("QEL_FOLDER_ROOT=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("QEL_FOLDER_ROOT=" + folder + "/user");
        env.push_back("QO_TEST_REPORT=" + folder + "/report.txt");
        for (const auto& [name, value] : extra)
            env.push_back(name + "=" + value);
        // The pointers lead into the strings of env and args, so both vectors must be complete
        // before the first pointer is taken. A later push_back could move the strings and leave
        // the pointers dangling.
        std::vector<char*> envp, argv;
        for (std::string& e : env)
            envp.push_back(e.data());
        // execve finds the end of both lists by a null pointer.
        envp.push_back(nullptr);
        std::string program = executable;
        argv.push_back(program.data());
        std::vector<std::string> args = arguments;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string errors = folder + "/stderr.txt", output = folder + "/stdout.txt";
        // A report from an earlier run must not remain. An empty report then proves that the entry
        // wrote nothing in this run.
        std::filesystem::remove(folder + "/report.txt");
        // The paths and lists are built before the fork, so the child has only system calls left
        // to make before it becomes the program.
        const pid_t child = fork();
        if (child == 0) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            dup2(out, 1);
            execve(executable.c_str(), argv.data(), envp.data());
            // Reached only if execve fails. _exit skips the exit handlers and stream buffers
            // copied from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so the wait is repeated in
        // that case.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ProcessRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.report = ShellTest::ReadFile(folder + "/report.txt");
        run.errors = ShellTest::ReadFile(errors);
        run.output = ShellTest::ReadFile(output);
        return run;
    }

    std::string folder;
    std::string bundle;
};

} // namespace

TEST_F(Launch, EntryReceivesTheArgumentPartAndTheProcessExitsWithItsValue)
{
    ProcessRun run = Start({}, {{"QO_TEST_RESULT", "80"}});
    EXPECT_EQ(run.status, 80) << run.errors;
    EXPECT_NE(run.report.find("state=13\n"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("show=5\n"), std::string::npos);
    EXPECT_NE(run.report.find("arguments=[  -noRebuild -uselevelpack]\n"), std::string::npos) << run.report;
    // Three spaces follow the quoted path here, but the argument part above starts with two: one
    // space after the path is not handed to the entry.
    EXPECT_NE(run.report.find("commandline=[\"" + bundle + "\"   -noRebuild -uselevelpack]\n"), std::string::npos) << run.report;

    run = Start({"-psn_0_1", "-foo"});
    // No result was asked for in this run, so the entry returns 0.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.report.find("arguments=[ -foo  -noRebuild -uselevelpack]\n"), std::string::npos) << run.report;
}

TEST_F(Launch, MissingLevelPackShowsTheInstallAlertAndExitsWithZero)
{
    std::filesystem::remove(folder + "/Assets/LevelPacks/trainingroom_kestrines_pc.lp");
    // The entry would answer 80, so an exit status of 0 also shows that its value was never used.
    const ProcessRun run = Start({}, {{"QO_TEST_RESULT", "80"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report, ""); // the entry never ran
    EXPECT_NE(run.errors.find("alert (stop): The game's level data is not installed.\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("  -> Quit\n"), std::string::npos) << run.errors;
}

TEST_F(Launch, TooLongCommandLineIsRefusedWithAnAlert)
{
    // A single argument of 1100 characters is already over the limit of 1023 that the alert names.
    const ProcessRun run = Start({std::string(1100, 'a')}, {{"QO_TEST_RESULT", "80"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report, "");
    EXPECT_NE(run.errors.find("The command line is too long."), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("at most 1023 characters"), std::string::npos) << run.errors;
}

TEST_F(Launch, ConfigurationWrittenInOneRunIsReadInTheNext)
{
    // The first run reports the key as absent before it stores the value, which shows that the
    // folder started without preferences.
    ProcessRun run = Start({}, {{"QO_TEST_SET_CONFIG", "remembered"}});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.report.find("TestKey=absent\n"), std::string::npos);
    run = Start({});
    EXPECT_NE(run.report.find("TestKey=remembered\n"), std::string::npos) << run.report;
    const std::string prefs = ShellTest::ReadFile(folder + "/user/Preferences/com.tessary.quorvaneovertide.plist");
    EXPECT_NE(prefs.find("<key>PrefsDialogAlways</key>\n\t<true/>"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("<key>LowDetail</key>"), std::string::npos);
    EXPECT_NE(prefs.find("<key>GameDisplayMode</key>"), std::string::npos); // the dialog's OK stored the display
}

TEST_F(Launch, HoldingCommandAtLaunchOpensThePreferences)
{
    // The dialog's OK stores the display settings: "GameDisplayMode" shows
    // that it ran.
    const std::string prefsFile = folder + "/user/Preferences/com.tessary.quorvaneovertide.plist";
    // With this key false a plain launch does not show the dialog. The first run proves that, so
    // the display mode found after the second run must come from the held key.
    ShellTest::WriteFile(prefsFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "\t<key>PrefsDialogAlways</key>\n\t<false/>\n</dict>\n</plist>\n");
    ProcessRun run = Start({});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ShellTest::ReadFile(prefsFile).find("<key>GameDisplayMode</key>"), std::string::npos);
    run = Start({}, {{"QO_TEST_HOLD_COMMAND", "1"}});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string prefs = ShellTest::ReadFile(prefsFile);
    EXPECT_NE(prefs.find("<key>GameDisplayMode</key>"), std::string::npos) << prefs;
    // Opening the dialog by the held key must not turn it on for later launches.
    EXPECT_NE(prefs.find("<key>PrefsDialogAlways</key>\n\t<false/>"), std::string::npos) << prefs;
}

TEST_F(Launch, TerminateProcessEndsThroughTheExitHookWithZero)
{
    // The entry is also told to return 80. The status 0 shows that the process ended before that
    // value was used, and the report shows that start-up was complete by then.
    const ProcessRun run = Start({}, {{"QO_TEST_TERMINATE", "1"}, {"QO_TEST_RESULT", "80"}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.report.find("state=13\n"), std::string::npos);
}

TEST_F(Launch, TheMainWindowClosesThroughItsCloseBoxAndPassesOnWhatItDoesNotHandle)
{
    const ProcessRun run = Start({}, {{"QO_TEST_CLOSE_BOX", "1"}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.report.find("window=1\n"), std::string::npos) << run.report;
    // The window emulation's default procedure answers 1 for a message it
    // does not know.
    EXPECT_NE(run.report.find("unhandled=1\n"), std::string::npos) << run.report;
    // Close box → SC_CLOSE → WM_CLOSE → the quit message.
    EXPECT_NE(run.report.find("quit=1\n"), std::string::npos) << run.report;
}

TEST_F(Launch, FailedRequirementsEndWithAFatalAlert)
{
    // 10.3.8 lies just under the lowest accepted version, and 10.3.9 itself is tried after the
    // loop. A fatal alert still ends the process with 0, so the empty report is what shows that
    // the entry didn't run.
    struct Case {
        std::map<std::string, std::string> env;
        const char* text;
    } cases[] = {
        {{{"QO_TEST_SYSTEM", "10.3.8"}}, "needs system version 10.3.9 or later"},
        {{{"QO_TEST_NO_QUICKTIME", "1"}}, "needs QuickTime 6.0 or later"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = Start({}, c.env);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.report, "");
        EXPECT_NE(run.errors.find(c.text), std::string::npos) << run.errors;
    }
    const ProcessRun passes = Start({}, {{"QO_TEST_SYSTEM", "10.3.9"}});
    EXPECT_NE(passes.report.find("state=13"), std::string::npos) << passes.errors;
}

TEST_F(Launch, MissingDataFolderIsFatal)
{
    // This takes the level pack away too, yet the general problem alert is expected here and not
    // the one about missing level data.
    std::filesystem::remove_all(folder + "/Assets");
    const ProcessRun run = Start({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.report, "");
    EXPECT_NE(run.errors.find("alert (stop): Quorvane Overtide has encountered a problem"), std::string::npos) << run.errors;
}

TEST_F(Launch, VersionInformationThatWasNotProcessedGivesANoteAndStartUpGoesOn)
{
    const std::string plist = bundle + "/Contents/Resources/version.plist";
    // A note is due when either value still holds its "$" placeholder, or when the file can't be
    // read as a property list. The first case has both values filled in and must stay quiet.
    struct Case {
        const char* text;
        bool note;
    } cases[] = {
        {"<plist><dict><key>CFBundleShortVersionString</key><string>1.0</string><key>SourceVersion</key><string>7</string></dict></plist>", false},
        {"<plist><dict><key>CFBundleShortVersionString</key><string>1.0</string><key>SourceVersion</key><string>$Rev$</string></dict></plist>", true},
        {"<plist><dict><key>CFBundleShortVersionString</key><string>$VERSION</string></dict></plist>", true},
        {"not a property list", true},
    };
    for (const Case& c : cases) {
        ShellTest::WriteFile(plist, c.text);
        const ProcessRun run = Start({});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.report.find("state=13"), std::string::npos) << c.text;
        // Comparing with the flag checks both directions: the note must appear where it is due and
        // be absent where it is not.
        EXPECT_EQ(run.errors.find("alert (note): Improper version info found in version.plist.") != std::string::npos, c.note)
            << c.text << "\n" << run.errors;
    }
}

TEST_F(Launch, SlowProcessorGivesACautionAndStartUpGoesOn)
{
    // 499 and 500 lie on either side of the limit. Exactly 500 MHz is enough, and the slower
    // processor only brings a caution, so the entry runs both times.
    ProcessRun run = Start({}, {{"QO_TEST_CPU_MHZ", "499"}});
    // Holds run by reference, so after the second Start the same function describes the second
    // run.
    const auto told = [&run] { return "status " + std::to_string(run.status) + "\nreport:\n" + run.report + "\nerrors:\n" + run.errors; };
    EXPECT_NE(run.errors.find("alert (caution): Your processor is slower than Quorvane Overtide needs."), std::string::npos)
        << told();
    EXPECT_NE(run.errors.find("at least 500 MHz"), std::string::npos) << told();
    EXPECT_NE(run.report.find("state=13"), std::string::npos) << told();
    run = Start({}, {{"QO_TEST_CPU_MHZ", "500"}});
    EXPECT_EQ(run.errors.find("alert (caution)"), std::string::npos) << told();
    EXPECT_NE(run.report.find("state=13"), std::string::npos) << told();
}

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> gWindowCalls;
std::vector<std::pair<uint32_t, uintptr_t>> gWindowPosts;

intptr_t RecordCall(uint32_t message, uintptr_t wParam, intptr_t)
{
    gWindowCalls.emplace_back(message, wParam);
    return 0;
}

bool RecordPost(uint32_t message, uintptr_t wParam, intptr_t)
{
    gWindowPosts.emplace_back(message, wParam);
    return true;
}

// CreateEvent hands over a reference. Sending does not use it up, so it is released here.
void SendApplicationEvent(UInt32 kind)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassApplication, kind, 0, 0, &event);
    SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
}

// Builds a key press with the code, the modifiers and the character. The returned status tells
// whether a handler took the key (noErr) or let it go on (eventNotHandledErr).
OSStatus SendKey(UInt32 keyCode, UInt32 modifiers, char character)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &event);
    SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    const OSStatus status = SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
    return status;
}

} // namespace

TEST(RunGame, WhileTheGameRunsActivationQuitAndHidingReachTheGame)
{
    const char* argv[] = {"game"};
    ASSERT_TRUE(QEL::BuildCommandLine(1, argv, " -noRebuild -uselevelpack"));
    QEL::GameWindowLink link;
    link.callWindowProc = RecordCall;
    link.postMessage = RecordPost;
    // The link is a local variable handed over by address, so it is taken out again before this
    // test returns.
    QEL::SetGameWindowLink(&link);
    gWindowCalls.clear();
    gWindowPosts.clear();

    ShellTest::gEntry = ShellTest::EntryRecord{};
    // Both start with the value that fails, so the checks after RunGame also fail if the code
    // below never ran.
    bool capturedAfterHide = true, capturedAfterShow = false;
    // Runs from within the entry, while the game's event handlers are installed. The same events
    // sent before or after RunGame would not reach them.
    ShellTest::gEntry.whileRunning = [&] {
        SendApplicationEvent(kEventAppDeactivated);
        EXPECT_TRUE(QEL::gApplicationInactive);
        SendApplicationEvent(kEventAppActivated);
        EXPECT_FALSE(QEL::gApplicationInactive);

        // A quit from the Dock is a close-box click on the main window.
        AEProcessAppleEvent(kCoreEventClass, kAEQuitApplication);

        // Command-Tab over the captured display hides the game; showing it
        // again resumes the display once.
        const GameDisplay::Settings full{GameDisplay::kModeFullScreen, 0, 1024, 768, 32, 0, GameDisplay::kPositionUnset,
                                         GameDisplay::kPositionUnset, GameDisplay::kFlagBackdrop, 0};
        // A failed ASSERT leaves just this lambda, not the test. The capture flags then keep their
        // failing values.
        ASSERT_EQ(GameDisplay::ApplySettings(full), GameDisplay::kStatusOK);
        // 48 is the Tab key. Caps Lock is added because it must not keep Command-Tab from being
        // recognized.
        EXPECT_EQ(SendKey(48, cmdKey | alphaLock, '\t'), noErr);
        capturedAfterHide = CGDisplayIsCaptured(GameDisplay::GetDisplayID());
        SendApplicationEvent(kEventAppShown);
        SendApplicationEvent(kEventAppShown);
        capturedAfterShow = CGDisplayIsCaptured(GameDisplay::GetDisplayID());
        // Tab with Control alone is not the hiding shortcut and has to stay free for others.
        EXPECT_EQ(SendKey(48, controlKey, '\t'), eventNotHandledErr);
        GameDisplay::SwitchMode(GameDisplay::kModeNone);
    };
    EXPECT_EQ(QEL::RunGame(), 0);
    EXPECT_FALSE(capturedAfterHide);
    EXPECT_TRUE(capturedAfterShow);
    // One call stems from the deactivation and one from the activation. Hiding and showing add
    // none.
    EXPECT_EQ(gWindowCalls, (std::vector<std::pair<uint32_t, uintptr_t>>{{0x1C, 0}, {0x1C, 1}}));
    EXPECT_EQ(gWindowPosts, (std::vector<std::pair<uint32_t, uintptr_t>>{{0xA1, 20}}));
    // The game's handlers went with the game.
    SendApplicationEvent(kEventAppDeactivated);
    // A deactivation sent now must change neither the flag nor the number of recorded calls.
    EXPECT_FALSE(QEL::gApplicationInactive);
    EXPECT_EQ(gWindowCalls.size(), 2u);
    QEL::SetGameWindowLink(nullptr);
    // The display settings are global, so they are reset for the tests that follow.
    GameDisplay::ResetState();
}

TEST_F(Launch, StartUpDialogTakesAScriptedSession)
{
    const std::string script = folder + "/window.txt";
    // The script's lines act on the window named "Preferences" in their order. The chosen item
    // "1280 x 720" must come out as two separate integers, width 1280 and height 720.
    ShellTest::WriteFile(script, "Preferences: click PREF:2\nPreferences: choose PREF:3 \"1280 x 720\"\nPreferences: click \"OK\"\n");
    const ProcessRun run = Start({}, {{"QEL_DIALOG_SCRIPT", script}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.report.find("state=13\n"), std::string::npos) << run.errors;
    const std::string prefs = ShellTest::ReadFile(folder + "/user/Preferences/com.tessary.quorvaneovertide.plist");
    EXPECT_NE(prefs.find("<key>GameDisplayMode</key>\n\t<integer>2</integer>"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("<key>GameDisplayWidth</key>\n\t<integer>1280</integer>"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("<key>GameDisplayHeight</key>\n\t<integer>720</integer>"), std::string::npos) << prefs;
}

TEST_F(Launch, CancellingTheStartUpDialogQuitsWithZeroAndWritesNothing)
{
    const std::string script = folder + "/cancel.txt";
    // A control is clicked before "Cancel", so there is a change to throw away. The preferences
    // file must not even be created.
    ShellTest::WriteFile(script, "Preferences: click PREF:1\nPreferences: click \"Cancel\"\n");
    const ProcessRun run = Start({}, {{"QEL_DIALOG_SCRIPT", script}, {"QO_TEST_RESULT", "80"}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.report, ""); // the game never started
    EXPECT_FALSE(std::filesystem::exists(folder + "/user/Preferences/com.tessary.quorvaneovertide.plist"));
}
