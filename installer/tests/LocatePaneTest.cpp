// The locate pane driven through its library's entry, as the installer
// drives it, in temporary trees.
#include "installer/tests/PaneHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace SeekpaneTest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Puts the identifier entry ahead of whatever the caller passes, so a test can add settings such
// as a link path without repeating the search key. The argument is taken by value, so the
// insertion changes only the local list.
std::string IdentifierSettings(std::vector<std::pair<std::string, std::string>> more = {})
{
    more.insert(more.begin(), {"TessaryLocateBundleIdentifier", Str(kGameId)});
    return SettingsPlist(more);
}

} // namespace

// The preferred copy is the one a desktop entry under HOME points at. It also lies under opt/, so
// two sources report it and the pane has to merge them into one row.
TEST(LocatePane, ThePreferredCopyIsListedOnceAndSelected)
{
    Tree tree;
    const std::string preferred = tree.Copy("opt/Tessary", "QuorvaneOvertide.app");
    const std::string other = tree.Copy("Applications", "Another Copy.app");
    tree.HomeEntry("game", preferred);
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.pane());
    ASSERT_TRUE(host.enter());
    // Applications/ sorts before opt/, so the preferred copy is in the second row. That shows the
    // selection follows the copy and not simply the first row.
    EXPECT_THAT(host.listed(), ElementsAre(other, preferred)) << "found by the walk and the entry, listed once, sorted";
    EXPECT_EQ(host.selected(), preferred);
    EXPECT_TRUE(host.pane()->nextEnabled());
    EXPECT_FALSE(host.pane()->uiProgresIndicator()->isAnimating());
    EXPECT_FALSE(host.pane()->uiTableView()->isHidden());
    EXPECT_TRUE(host.pane()->uiNothingFound()->isHidden());
}

// HOME is outside the walked opt/ and Applications/ folders, so only the desktop entry can bring
// this copy in. With an identifier search the entry makes it the preferred copy, which is listed
// even though it lies directly in a trash folder; the name-only search further down drops a copy
// in the same place.
TEST(LocatePane, APreferredCopyDirectlyInTheTrashIsStillListedOnTheTargetsMount)
{
    Tree tree;
    const std::string trashed = tree.Copy("home/.local/share/Trash/files", "QuorvaneOvertide.app");
    tree.HomeEntry("game", trashed);
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.enter());
    EXPECT_THAT(host.listed(), ElementsAre(trashed));
    EXPECT_EQ(host.selected(), trashed);
}

// Counterpart of the trash case above: being preferred does not help a copy whose mount differs
// from the target's. The target is in the tree, the copy in /dev/shm.
TEST(LocatePane, APreferredCopyOnAnotherMountIsNotListed)
{
    Tree tree;
    // The case needs two real mounts. It is skipped when /dev/shm is not a mount point itself, or
    // when the tree already lies on it and both paths would share one mount.
    if (MacStandIn::MountPointOf("/dev/shm") != "/dev/shm" || MacStandIn::MountPointOf(tree.path("")) == "/dev/shm")
        GTEST_SKIP() << "needs /dev/shm mounted apart from the temporary folder";
    // TMPDIR is redirected just long enough for the second temporary folder to be created under
    // /dev/shm. The optional lets the override end at reset() instead of at the end of the test,
    // and the assertion after it confirms where the folder landed.
    std::optional<ScopedEnv> onShm(std::in_place, "TMPDIR", "/dev/shm");
    MacStandInTest::TempFolder shm;
    onShm.reset();
    ASSERT_EQ(MacStandIn::MountPointOf(shm.path), "/dev/shm");
    // Tree::Copy writes only inside the tree, so the bundle's Info.plist is written by hand here.
    shm.Write("Game.app/Contents/Info.plist", InfoPlist(kGameId, "Game.app", "1.0"));
    const std::string bundle = shm.path + "/Game.app";
    tree.HomeEntry("game", bundle);
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.enter());
    // With its only candidate rejected, the pane has to show the nothing-found text in place of
    // the table and keep the next button off.
    EXPECT_THAT(host.listed(), IsEmpty());
    EXPECT_FALSE(host.pane()->nextEnabled());
    EXPECT_FALSE(host.pane()->uiNothingFound()->isHidden());
    EXPECT_TRUE(host.pane()->uiTableView()->isHidden());
}

// The search is by name alone, so no copy gets the exception made for a preferred one. Three
// copies lie directly in a trash folder, the fourth one level deeper, in files/old, and only that
// one counts as installed.
TEST(LocatePane, ACopyDirectlyInATrashFolderIsNotListedOneInASubfolderIs)
{
    Tree tree;
    const std::vector<std::string> copies = {
        tree.Copy("home/.local/share/Trash/files", "Game.app"),
        tree.Copy("opt/.Trash", "Game.app"),
        tree.Copy("opt/vol/.Trashes", "Game.app"),
        tree.Copy("home/.local/share/Trash/files/old", "Game.app"),
    };
    // Each copy gets an entry because two of them lie under home/, which the walk does not cover.
    // A copy absent from the list was therefore dropped for its place and not for being out of
    // reach.
    for (size_t i = 0; i < copies.size(); ++i)
        tree.HomeEntry("copy" + std::to_string(i), copies[i]);
    PaneHost host(tree, tree.Package(SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")}})), tree.path("target"));
    ASSERT_TRUE(host.enter());
    EXPECT_THAT(host.listed(), ElementsAre(copies[3]));
}

// Runs a fresh tree and pane for each row, with the same three copies: a matches both criteria, b
// has another identifier and name, and c shares a's name but has a longer identifier.
TEST(LocatePane, SearchCriteriaAreExactAndCaseSensitive)
{
    struct Row {
        const char* identifier; // nullptr: key absent
        const char* name;
        std::vector<std::string> expected; // folder names under opt/
    } rows[] = {
        {kGameId, nullptr, {"a"}},
        {"COM.TESSARY.QUORVANEOVERTIDE", nullptr, {}},
        {nullptr, "Game.app", {"a", "c"}},
        {nullptr, "game.app", {}},
        {nullptr, "Game", {}},
        {"com.other.app", "Game.app", {"a", "b", "c"}},
    };
    for (const Row& row : rows) {
        Tree tree;
        const std::string a = tree.Copy("opt/a", "Game.app", kGameId);
        const std::string b = tree.Copy("opt/b", "Other.app", "com.other.app");
        const std::string c = tree.Copy("opt/c", "Game.app", "com.tessary.quorvaneovertide.demo");
        std::vector<std::pair<std::string, std::string>> settings;
        // An absent key is left out of the settings altogether instead of being written as an
        // empty string.
        if (row.identifier)
            settings.push_back({"TessaryLocateBundleIdentifier", Str(row.identifier)});
        if (row.name)
            settings.push_back({"TessaryLocateBundleName", Str(row.name)});
        PaneHost host(tree, tree.Package(SettingsPlist(settings)), tree.path("target"));
        ASSERT_TRUE(host.enter());
        std::vector<std::string> expected;
        // Paths are built in the row's order and compared with a sorted list, so a row must name
        // its folders alphabetically.
        for (const std::string& folder : row.expected)
            expected.push_back(tree.path("opt/" + folder + "/" + (folder == "b" ? "Other.app" : "Game.app")));
        std::vector<std::string> listed = host.listed();
        // Sorting here keeps the test independent of how the pane orders copies that share a name.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected) << (row.identifier ? row.identifier : "-") << " / " << (row.name ? row.name : "-");
    }
}

// Checks the helper on paths alone; most of them need not exist. A path under /Volumes/ gives the
// name that follows, so "/Volumes/Disk/Games" gives "Disk", other absolute paths give their mount
// point, and relative or empty ones give an empty string.
TEST(LocatePane, TheVolumeKeyIsTheMountPointHoldingThePath)
{
    EXPECT_EQ(LocateSoftwarePane::_pathVolume("/"), "/");
    EXPECT_EQ(LocateSoftwarePane::_pathVolume("/Volumes/Disk/Games"), "Disk");
    EXPECT_EQ(LocateSoftwarePane::_pathVolume("relative/path"), "");
    EXPECT_EQ(LocateSoftwarePane::_pathVolume(""), "");
    // Checked only where /dev/shm is a mount of its own, since elsewhere the expected key would
    // differ.
    if (MacStandIn::MountPointOf("/dev/shm") == "/dev/shm") {
        EXPECT_EQ(LocateSoftwarePane::_pathVolume("/dev/shm/some/folder"), "/dev/shm");
    }
    Tree tree;
    EXPECT_EQ(LocateSoftwarePane::_pathVolume(tree.path("target")), MacStandIn::MountPointOf(tree.path("")));
}

// The depth says how many folders to climb from the bundle to reach the game folder. From
// opt/Studio/Games/Game.app, 1 gives opt/Studio/Games and 2 gives opt/Studio. An absent depth acts
// as 1 and a negative one as 0, which is the bundle itself.
TEST(LocatePane, TheGameFolderLinkFollowsTheBundleDepth)
{
    struct Row {
        std::optional<int> depth;
        const char* gameFolder; // relative to the tree
    } rows[] = {
        {0, "opt/Studio/Games/Game.app"},
        {std::nullopt, "opt/Studio/Games"},
        {1, "opt/Studio/Games"},
        {2, "opt/Studio"},
        {-3, "opt/Studio/Games/Game.app"},
    };
    for (const Row& row : rows) {
        Tree tree;
        const std::string bundle = tree.Copy("opt/Studio/Games", "Game.app");
        std::vector<std::pair<std::string, std::string>> settings = {
            {"TessaryLocateBundleName", Str("Game.app")},
            {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("target/links/Game.app"))},
            {"TessaryLocateTargetGameFolderSymlink", Str(tree.path("target/links/Folder"))},
        };
        if (row.depth)
            settings.push_back({"TessaryLocateGameBundleDepth", Int(*row.depth)});
        PaneHost host(tree, tree.Package(SettingsPlist(settings)), tree.path("target"));
        ASSERT_TRUE(host.enter());
        ASSERT_TRUE(host.select(bundle));
        ASSERT_TRUE(host.next());
        EXPECT_TRUE(IsLinkTo(tree.path("target/links/Game.app"), bundle));
        // The 99 appears only in a failure message, where it marks the row without a depth.
        EXPECT_TRUE(IsLinkTo(tree.path("target/links/Folder"), tree.path(row.gameFolder))) << (row.depth ? *row.depth : 99);
    }
}

// Data files are looked up from the game folder, here opt/Games at the default depth. One entry
// names a missing file, one a present file, and one has no Datafile key.
TEST(LocatePane, AdditionalLinksAreMadeOnlyForPresentDataFiles)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt/Games", "Game.app", kGameId, "1.0", "Data/main.pak");
    const std::string links = tree.path("target/links");
    const std::string settings = SettingsPlist({
        {"TessaryLocateBundleName", Str("Game.app")},
        {"TessaryLocateAdditionalSymlinks",
         "<array><dict><key>Datafile</key>" + Str("Data/missing.pak") + "<key>Symlink</key>" + Str(links + "/Missing") +
             "</dict><dict><key>Datafile</key>" + Str("Data/main.pak") + "<key>Symlink</key>" + Str(links + "/Main") +
             "</dict><dict><key>Symlink</key>" + Str(links + "/NoDatafile") + "</dict></array>"},
    });
    PaneHost host(tree, tree.Package(settings), tree.path("target"));
    ASSERT_TRUE(host.enter());
    ASSERT_TRUE(host.select(bundle));
    ASSERT_TRUE(host.next());
    // The link leads to the game folder and not to the data file that allowed it.
    EXPECT_TRUE(IsLinkTo(links + "/Main", tree.path("opt/Games")));
    // symlink_status looks at the link itself, so even a dangling link would count as existing and
    // fail the expectation. A plain exists() would follow the link and miss it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(links + "/Missing")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(links + "/NoDatafile")));
    // Skipped entries are no error: the page is left normally and nothing is shown to the user.
    EXPECT_THAT(Alerts::log(), IsEmpty());
}

// The folder at the link path is not empty, so replacing it means removing its contents as well.
TEST(LocatePane, AnExistingFolderAtALinkPathIsReplacedByTheLink)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt", "Game.app");
    tree.temp.Write("target/Game/old/file.txt", "old contents");
    PaneHost host(tree, tree.Package(SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")},
                                                    {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("target/Game"))}})),
                  tree.path("target"));
    ASSERT_TRUE(host.enter());
    ASSERT_TRUE(host.select(bundle));
    ASSERT_TRUE(host.next());
    EXPECT_TRUE(IsLinkTo(tree.path("target/Game"), bundle));
    // The removal must stay on the target's side; the bundle the link leads to keeps its contents.
    EXPECT_TRUE(fs::exists(bundle + "/Contents/Info.plist"));
}

// The bundle link is made first and succeeds. The folder link's path lies outside the target and
// is refused, and the first link is not rolled back.
TEST(LocatePane, LinksMadeBeforeAFailingOneStay)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt", "Game.app");
    PaneHost host(tree, tree.Package(SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")},
                                                    {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("target/Game.app"))},
                                                    {"TessaryLocateTargetGameFolderSymlink", Str(tree.path("elsewhere/Folder"))}})),
                  tree.path("target"));
    ASSERT_TRUE(host.enter());
    ASSERT_TRUE(host.select(bundle));
    // A false result means shouldExitPane refused, so the host did not go on to didExitPane.
    EXPECT_FALSE(host.next());
    EXPECT_TRUE(IsLinkTo(tree.path("target/Game.app"), bundle));
    // The refusal comes before any parent folder is created for the link.
    EXPECT_FALSE(fs::exists(tree.path("elsewhere")));
    ASSERT_EQ(Alerts::log().size(), 1u);
    EXPECT_EQ(Alerts::log()[0].title, "An unknown error has occurred.");
    EXPECT_EQ(Alerts::log()[0].text, "The links the update needs could not be made.");
}

// Package(nullopt) writes no settings file. The pane reports this once on entry, in the log and in
// an alert, and afterwards refuses to go forward whatever is selected.
TEST(LocatePane, AMissingSettingsFileAlertsAndRefusesToGoOn)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt", "Game.app");
    PaneHost host(tree, tree.Package(std::nullopt), tree.path("target"));
    // Capturing has to begin before enter(), because the message is written during entry.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host.enter());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TessaryDefinitions.plist not found in " + tree.path("pkg/Contents/Resources/TessaryDefinitions.plist")),
              std::string::npos)
        << log;
    ASSERT_EQ(Alerts::log().size(), 1u);
    EXPECT_EQ(Alerts::log()[0].title, "An internal error has occurred.");
    EXPECT_EQ(Alerts::log()[0].text, "You will not be able to install this software.");
    // Nothing can be searched for without settings, so the copy is added directly. With a row
    // selected, the refusal below cannot be blamed on an empty selection.
    ASSERT_TRUE(host.pane()->_addAppWithPath(bundle));
    ASSERT_TRUE(host.select(bundle));
    EXPECT_FALSE(host.next());
    EXPECT_EQ(Alerts::log().size(), 1u) << "refused silently";
}

// The settings file exists but holds neither search key, which is logged and not treated like a
// missing file. A query object is still made, yet it is not started, so the matching copy under
// opt/ stays unlisted.
TEST(LocatePane, WithoutSearchKeysNothingIsSearched)
{
    Tree tree;
    tree.Copy("opt", "Game.app");
    PaneHost host(tree, tree.Package(SettingsPlist({{"TessaryLocateDatafile", Str("data")}})), tree.path("target"));
    testing::internal::CaptureStderr();
    host.pane()->didEnterPane(InstallerDirectionForward);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Neither TessaryLocateBundleIdentifier or TessaryLocateBundleName is specified"), std::string::npos) << log;
    ASSERT_NE(host.pane()->query(), nullptr);
    EXPECT_FALSE(host.pane()->query()->isStarted());
    EXPECT_FALSE(host.pane()->uiProgresIndicator()->isAnimating());
    EXPECT_THAT(host.listed(), IsEmpty());
}

// The copy lacks Data/main.pak in its game folder, opt/Games. Going on must fail before any link
// is made, and the alert names the game without its ".app" ending along with the folder that holds
// it.
TEST(LocatePane, AnIncompleteCopyIsNamedInTheAlertAndThePageStays)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt/Games", "Game.app");
    PaneHost host(tree,
                  tree.Package(SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")},
                                              {"TessaryLocateDatafile", Str("Data/main.pak")},
                                              {"TessaryLocateTargetGameBundleSymlink", Str(tree.path("target/Game.app"))}})),
                  tree.path("target"));
    ASSERT_TRUE(host.enter());
    ASSERT_TRUE(host.select(bundle));
    EXPECT_FALSE(host.next());
    ASSERT_EQ(Alerts::log().size(), 1u);
    EXPECT_EQ(Alerts::log()[0].title, "Game does not appear to be installed correctly.");
    EXPECT_EQ(Alerts::log()[0].text, "The installation of Game (located in " + tree.path("opt/Games") +
                                         ") appears to be incomplete. Reinstalling may fix this problem.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.path("target/Game.app"))));

    // Supplying the file lets the same selection pass without entering the page again, so the
    // check has to look at the disk on each attempt and not keep its earlier answer.
    tree.temp.Write("opt/Games/Data/main.pak", "data");
    EXPECT_TRUE(host.next());
    EXPECT_TRUE(IsLinkTo(tree.path("target/Game.app"), bundle));
}

// Leaving backwards empties the list, and entering again searches anew. The selection must survive
// that as a copy and not as a row object from the old list.
TEST(LocatePane, GoingBackAndForwardReselectsTheSameCopy)
{
    Tree tree;
    const std::string first = tree.Copy("opt/a", "Alpha.app");
    const std::string second = tree.Copy("opt/b", "Beta.app");
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.enter());
    // There is no desktop entry in this tree, so neither copy is preferred and the user has to
    // choose.
    EXPECT_EQ(host.selected(), "") << "no preferred copy: nothing selected";
    EXPECT_FALSE(host.pane()->nextEnabled());
    ASSERT_TRUE(host.select(second));
    host.back();
    EXPECT_THAT(host.listed(), IsEmpty());
    ASSERT_TRUE(host.enter());
    EXPECT_THAT(host.listed(), ElementsAre(first, second));
    EXPECT_EQ(host.selected(), second);
}

// The first package carries a strings table with a single key. A text it lacks falls back to its
// key, so the title reads "Title", while the button takes the supplied value.
TEST(LocatePane, AMissingStringsKeyShowsAsTheKey)
{
    Tree tree;
    PaneHost host(tree, tree.Package(IdentifierSettings(), "\"Other...\" = \"Browse...\";\n"), tree.path("target"));
    EXPECT_EQ(host.pane()->title(), "Title");
    EXPECT_EQ(host.pane()->uiOtherButton()->title(), "Browse...");
    // This package is written over the first one's files in the same tree, so the expectations on
    // the first pane come before it. With no table passed it uses the project's own strings.
    PaneHost full(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    EXPECT_EQ(full.pane()->title(), "Locate the Game");
}

// home/Stuff is not walked and has no desktop entry, so the list starts empty and the copy can
// arrive only through the open panel.
TEST(LocatePane, BrowsingShowsFoldersAndMatchingCopiesAndAddsTheChoice)
{
    Tree tree;
    const std::string chosen = tree.Copy("home/Stuff", "Game.app");
    tree.Copy("home/Stuff", "Other.app", "com.other.app");
    tree.temp.Write("home/Stuff/notes.txt", "text");
    tree.temp.Write("home/Stuff/Sub/x", "x");
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.enter());
    host.pane()->uiOtherButton()->performClick();
    // The panel is found as the window's attached sheet; the cast gives null if no sheet or
    // another kind of window is attached.
    auto* panel = dynamic_cast<NSOpenPanel*>(host.window().attachedSheet());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory(), tree.path("home"));
    ASSERT_TRUE(panel->openName("Stuff"));
    // Folders stay visible so that the user can go deeper, even Sub, which holds no copy.
    // Other.app is hidden for its identifier and notes.txt for being neither a folder nor a copy.
    EXPECT_THAT(panel->shownNames(), ElementsAre("Game.app", "Sub"));
    // Opening a folder moves the panel into it, but opening a matching bundle chooses it and ends
    // the sheet. The choice is then added and selected at once.
    ASSERT_TRUE(panel->openName("Game.app"));
    EXPECT_EQ(host.window().attachedSheet(), nullptr);
    EXPECT_THAT(host.listed(), ElementsAre(chosen));
    EXPECT_EQ(host.selected(), chosen);
    EXPECT_TRUE(host.pane()->nextEnabled());
    EXPECT_TRUE(host.pane()->validateMenuItem({"revealSelection:"}));
}

// The first line is the name without ".app", followed by the version from Info.plist and the
// bundle's full path.
TEST(LocatePane, TheToolTipNamesVersionAndPlace)
{
    Tree tree;
    const std::string bundle = tree.Copy("opt", "Game.app", kGameId, "2.5");
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    ASSERT_TRUE(host.enter());
    auto* table = host.pane()->uiTableView();
    EXPECT_EQ(host.pane()->tableViewToolTip(table, nullptr, {}, nullptr, 0, {}), "Game\nVersion: 2.5\nWhere: " + bundle);
    // The list has one row, so row 5 is out of range and must give an empty text instead of
    // reading past the list.
    EXPECT_EQ(host.pane()->tableViewToolTip(table, nullptr, {}, nullptr, 5, {}), "");
}

// Calls didEnterPane directly, since the host's enter() would run the loop until gathering ends
// and the state in between could not be seen.
TEST(LocatePane, WhileTheSearchGathersTheListAndTheNothingFoundTextAreHidden)
{
    Tree tree;
    tree.Copy("opt", "Game.app");
    PaneHost host(tree, tree.Package(IdentifierSettings()), tree.path("target"));
    host.pane()->didEnterPane(InstallerDirectionForward);
    ASSERT_TRUE(host.pane()->query()->isGathering());
    EXPECT_TRUE(host.pane()->uiProgresIndicator()->isAnimating());
    EXPECT_TRUE(host.pane()->uiTableView()->isHidden());
    EXPECT_TRUE(host.pane()->uiNothingFound()->isHidden());
    EXPECT_EQ(host.window().firstResponder(), host.pane()->uiTableView());
    // Running the loop delivers the results and switches the controls over: the indicator stops
    // and the table appears.
    ASSERT_TRUE(RunUntilGathered(host.pane()->query()));
    EXPECT_FALSE(host.pane()->uiProgresIndicator()->isAnimating());
    EXPECT_FALSE(host.pane()->uiTableView()->isHidden());
    EXPECT_TRUE(host.pane()->uiNothingFound()->isHidden());
    EXPECT_FALSE(host.pane()->validateMenuItem({"revealSelection:"})) << "nothing selected";
    EXPECT_TRUE(host.pane()->validateMenuItem({"otherPressed:"}));
}

// Adding a copy can shift the rows under an existing selection, so the pane must not confuse a row
// number with the copy it stood for.
TEST(LocatePane, ACopyChosenByBrowsingIsTheOneLinkedEvenWhenSortingMovesTheRows)
{
    Tree tree;
    const std::string beta = tree.Copy("opt", "Beta.app");
    tree.HomeEntry("beta", beta);
    const std::string alpha = tree.Copy("home/Stuff", "Alpha.app");
    PaneHost host(tree, tree.Package(IdentifierSettings({{"TessaryLocateTargetGameBundleSymlink", Str(tree.path("target/Game.app"))}})),
                  tree.path("target"));
    ASSERT_TRUE(host.enter());
    ASSERT_EQ(host.selected(), beta);
    // Beta is alone in row 0. After browsing, Alpha takes row 0 and Beta moves to row 1, so the
    // selected row keeps its number while it stands for another copy.
    ASSERT_EQ(host.pane()->uiTableView()->selectedRow(), 0);
    host.pane()->otherPressed();
    auto* panel = dynamic_cast<NSOpenPanel*>(host.window().attachedSheet());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->openName("Stuff"));
    ASSERT_TRUE(panel->openName("Alpha.app"));
    // Alpha sorts in front of Beta: the highlighted row and the chosen copy must agree.
    EXPECT_THAT(host.listed(), ElementsAre(alpha, beta));
    EXPECT_EQ(host.pane()->uiTableView()->selectedRow(), 0);
    EXPECT_EQ(host.selected(), alpha);
    // The link is the final proof: it must lead to the copy chosen in the panel, not to the one
    // selected before.
    ASSERT_TRUE(host.next());
    EXPECT_TRUE(IsLinkTo(tree.path("target/Game.app"), alpha));
}
