// seekpane-host without a display: the page printed, scripted steps, alerts
// with their default answers, and the exit status a patch script reads.
#include "installer/tests/HostRun.h"

#include <gtest/gtest.h>

using namespace SeekpaneTest;

// Starts the host as a child process with scripted steps and judges it by its exit status, the
// page it prints, its error output and the links it leaves. The arguments go in a fixed order:
// target folder, pane bundle, strings file, staging folder. Status 0 goes with links made, 1 with
// a page left without them, and 2 with a host that had no usable pane. Results are read after the
// child has ended, and tests that loop over cases build a new tree for each, so a link from one
// case cannot pass for another's.
TEST(SeekpaneHost, AScriptedSessionChoosesTheSecondCopyAndMakesTheLinks)
{
    Tree tree;
    const std::string bundle = TwoCopiesPackage(tree);
    const HostRun run = RunHost(tree, {tree.path("target"), bundle, "", tree.path("staging")},
                                "installer: choose table 2\ninstaller: click Next\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const size_t alpha = run.out.find("row 1: Alpha (" + tree.path("Applications") + ")");
    const size_t beta = run.out.find("row 2: Beta (" + tree.path("opt/Tessary") + ")");
    EXPECT_NE(alpha, std::string::npos) << run.out;
    EXPECT_NE(beta, std::string::npos) << run.out;
    // The star marks the chosen row. Nothing is chosen when the page opens, so this text shows
    // that the choose step took effect.
    EXPECT_NE(run.out.find("* row 2: Beta"), std::string::npos) << run.out;
    EXPECT_TRUE(IsLinkTo(tree.path("staging/Game.app"), tree.path("opt/Tessary/Beta.app")));
    // The folder link points at the folder that holds the bundle, not at the bundle itself.
    EXPECT_TRUE(IsLinkTo(tree.path("target/Game Folder"), tree.path("opt/Tessary")));
}

TEST(SeekpaneHost, ExitStatusesFollowTheWayThePageIsLeft)
{
    // Leaving by Cancel, Back or escape gives 1 and no link. The return key stands for Next once a
    // row is chosen, so that case gives 0 and a link.
    struct Row {
        const char* script;
        int status;
        bool linked;
    } rows[] = {
        {"installer: click Cancel\n", 1, false},
        {"installer: click Back\n", 1, false},
        {"installer: key escape\n", 1, false},
        {"installer: choose table \"Beta\"\ninstaller: key return\n", 0, true},
        {"", 1, false}, // no selection: the default is Cancel
    };
    for (const Row& row : rows) {
        Tree tree;
        const std::string bundle = TwoCopiesPackage(tree);
        const HostRun run = RunHost(tree, {tree.path("target"), bundle, "", tree.path("staging")}, row.script);
        EXPECT_EQ(run.status, row.status) << row.script << run.err;
        // symlink_status looks at the link itself and reports a missing path without throwing, so
        // both the linked and the unlinked cases can be tested this way.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(tree.path("staging/Game.app"))), row.linked) << row.script;
    }
}

TEST(SeekpaneHost, WithNoCopiesTheNothingFoundTextShowsAndNextStaysDisabled)
{
    Tree tree;
    const std::string bundle = tree.Package(SettingsPlist({{"TessaryLocateBundleIdentifier", Str(kGameId)}}));
    const HostRun run = RunHost(tree, {tree.path("target"), bundle}, "installer: click Next\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("text: No installed copy of the game was found."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("next: disabled"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("the control \"Next\" is disabled"), std::string::npos) << run.err;
}

TEST(SeekpaneHost, AlertsPrintAndTakeTheirDefaultAnswers)
{
    Tree tree;
    tree.Copy("opt", "Game.app");
    // The package gets no settings here. A copy of the game is installed, so the alert cannot be
    // put down to an empty list.
    const std::string bundle = tree.Package(std::nullopt);
    // The script is empty, so the alert has to be answered by its default for the host to end at
    // all.
    HostRun run = RunHost(tree, {tree.path("target"), bundle}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("An internal error has occurred."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("You will not be able to install this software."), std::string::npos) << run.err;

    Tree incomplete;
    incomplete.Copy("opt/Games", "Game.app");
    // The game is looked for by bundle name and is found, but no data.pak was put beside it. The
    // copy can therefore be chosen, and the complaint comes when Next is clicked.
    const std::string settings = SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")}, {"TessaryLocateDatafile", Str("data.pak")}});
    // After the alert is answered with OK the page is still up, so the script needs a last Cancel,
    // and that is where status 1 comes from.
    run = RunHost(incomplete, {incomplete.path("target"), incomplete.Package(settings)},
                  "installer: choose table 1\ninstaller: click Next\nanswer OK\ninstaller: click Cancel\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Game does not appear to be installed correctly."), std::string::npos) << run.err;
}

TEST(SeekpaneHost, AMissingPaneIsAFailure)
{
    Tree tree;
    EXPECT_EQ(RunHost(tree, {tree.path("target"), tree.path("nowhere/Seekpane.bundle")}, "").status, 2);
    // This bundle has an information file and nothing else, so its path exists but there is no
    // pane to load from it.
    tree.temp.Write("fake/Seekpane.bundle/Contents/Info.plist", InfoPlist("x", "Fake", "1"));
    EXPECT_EQ(RunHost(tree, {tree.path("target"), tree.path("fake/Seekpane.bundle")}, "").status, 2);
    EXPECT_EQ(RunHost(tree, {}, "").status, 2);
}

TEST(SeekpaneHost, ClicksOnTheWindowChooseARowAndPressNext)
{
    // The list's rows start at (31, 83) in the window, 40 pixels each; Next is at (490, 378).
    struct Row {
        // With rows starting at y 83, a click at 100 is 17 down and hits index 0 (Alpha), one at
        // 140 is 57 down and hits index 1 (Beta), and one at 250 is 167 down, which would be index
        // 4 where there are just two rows. The click at (540, 393) lies 50 and 15 pixels inside
        // Next.
        const char* script;
        int status;
        const char* linked; // relative to the tree; nullptr: no link
    } rows[] = {
        {"installer: click 300 140\ninstaller: click 540 393\n", 0, "opt/Tessary/Beta.app"},
        {"installer: click 300 100\ninstaller: click 540 393\n", 0, "Applications/Alpha.app"},
        {"installer: click 300 100\ninstaller: click 300 250\ninstaller: click 540 393\n", 1, nullptr}, // below the rows: none chosen
    };
    for (const Row& row : rows) {
        Tree tree;
        const std::string bundle = TwoCopiesPackage(tree);
        const HostRun run = RunHost(tree, {tree.path("target"), bundle, "", tree.path("staging")}, row.script);
        EXPECT_EQ(run.status, row.status) << row.script << run.err;
        // The case without a link first chooses Alpha and then clicks the empty part of the list,
        // so it also shows that such a click drops an earlier choice. The check looks at the link
        // itself and would notice one that points nowhere.
        if (row.linked)
            EXPECT_TRUE(IsLinkTo(tree.path("staging/Game.app"), tree.path(row.linked))) << row.script;
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(tree.path("staging/Game.app")))) << row.script;
    }
}

TEST(SeekpaneHost, TheStringsTableNamesTheInstallersButtons)
{
    Tree tree;
    const std::string bundle = TwoCopiesPackage(tree);
    // The table changes the labels, and script steps go by the label shown, so the script has to
    // click Continue; a click on Next would find no such button.
    const std::string strings = tree.temp.Write("host/Installer.strings", "\"Next\" = \"Continue\";\n\"Back\" = \"Go Back\";\n");
    const HostRun run = RunHost(tree, {tree.path("target"), bundle, strings, tree.path("staging")},
                                "installer: choose table 1\ninstaller: click Continue\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsLinkTo(tree.path("staging/Game.app"), tree.path("Applications/Alpha.app")));
}
