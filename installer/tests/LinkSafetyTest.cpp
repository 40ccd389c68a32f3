// Link paths and data files from a package's settings are confined to the
// installer's target and staging folders and to the game's folder.
#include "installer/LinkGuard.h"
#include "installer/tests/PaneHost.h"

#include <gtest/gtest.h>

using namespace SeekpaneTest;

namespace {

// Checks where the pane may make links, what it may remove to make room for one, and where data
// files are looked for. SafetyTree lays out a game, a target and a staging folder, and a sentinel
// folder outside both that must stay as it is. Its Link drives a PaneHost through enter, select
// and next with the path under test in the package's settings. Listings before and after show
// whether anything changed, and the remaining tests call LinkGuard and the path functions
// directly.
constexpr const char* kOutsideProbe = "/etc/qo-seekpane-test-link";

struct SafetyTree {
    SafetyTree()
    {
        bundle = tree.Copy("opt/Games", "Game.app", kGameId, "1.0", "data.pak");
        tree.temp.Write("sentinel/keep.txt", "keep");
        tree.temp.Write("sentinel/inner/more.txt", "more");
        tree.temp.Write("target/present.txt", "present");
        // A path through this link reads as if it lay below the target but leads to the sentinel
        // folder, so comparing path text alone would accept it.
        fs::create_directory_symlink(tree.path("sentinel"), tree.path("target/escape"));
        fs::create_directories(tree.path("staging"));
        tree.Package(std::string()); // the package's files exist before any listing
    }
    // Makes one link through the pane; true when it leaves the page.
    bool Link(const std::string& linkPath)
    {
        PaneHost host(tree,
                      tree.Package(SettingsPlist({{"TessaryLocateBundleName", Str("Game.app")},
                                                  {"TessaryLocateTargetGameBundleSymlink", Str(linkPath)}})),
                      tree.path("target"), tree.path("staging"));
        // The page must be entered before a row can be selected, and && stops at the first step
        // that fails. False alone does not say which step it was, so the refusal test looks at the
        // alert too.
        return host.enter() && host.select(bundle) && host.next();
    }
    Tree tree;
    std::string bundle;
};

} // namespace

TEST(LinkSafety, LinkPathsOutsideTheTargetAreRefusedWithNothingTouched)
{
    SafetyTree safety;
    const Tree& tree = safety.tree;
    const std::string target = tree.path("target");
    // The list covers relative paths, places outside the folders, the target itself and folders
    // above it, and spellings that are not in normal form. The last are refused even when they
    // would resolve to a good place: target/sub/../link means target/link and is still turned
    // down.
    const std::vector<std::string> refused = {
        "../x",
        "relative/link",
        kOutsideProbe,
        target + "/./link",
        target + "//link",
        target + "/sub/../link",
        target + "/link/",
        target,
        tree.path(""),
        "/",
        target + "/escape/link",      // the parent is a link to a folder outside
        target + "/escape/inner/link", // and a folder below it
        tree.path("sentinel/link"),
    };
    for (const std::string& path : refused) {
        const std::vector<std::string> before = Listing(tree.path(""));
        // The alert log is shared by all calls, so it is emptied for each path; one alert
        // afterwards then belongs to this path.
        Alerts::log().clear();
        EXPECT_FALSE(safety.Link(path)) << path;
        EXPECT_EQ(Listing(tree.path("")), before) << path;
        ASSERT_EQ(Alerts::log().size(), 1u) << path;
        EXPECT_EQ(Alerts::log()[0].title, "An unknown error has occurred.");
        std::error_code ignored;
        EXPECT_FALSE(fs::exists(fs::symlink_status(kOutsideProbe, ignored))) << path;
        // Removes the probe in case a link was made there, so that one failure does not fail the
        // paths after it or leave a link behind. Errors are ignored because the probe is normally
        // absent.
        fs::remove(kOutsideProbe, ignored);
    }
    EXPECT_EQ(tree.temp.Read("sentinel/keep.txt"), "keep");
}

TEST(LinkSafety, LinkPathsBelowTheTargetOrStagingFolderAreMade)
{
    SafetyTree safety;
    const Tree& tree = safety.tree;
    // The first path has parent folders that do not exist yet and must be made. The last names an
    // existing plain file, which the link replaces.
    for (const std::string& path : {tree.path("target/deep/er/Game.app"), tree.path("staging/Game.app"), tree.path("target/present.txt")}) {
        EXPECT_TRUE(safety.Link(path)) << path;
        EXPECT_TRUE(IsLinkTo(path, safety.bundle)) << path;
    }
}

TEST(LinkSafety, ALinkAtTheLinkPathIsRemovedNeverItsTarget)
{
    SafetyTree safety;
    const Tree& tree = safety.tree;
    const std::vector<std::string> before = Listing(tree.path("sentinel"));
    // Here escape is the link path itself and not a parent of it, so the old link is replaced,
    // whereas target/escape/link is refused above.
    EXPECT_TRUE(safety.Link(tree.path("target/escape")));
    EXPECT_TRUE(IsLinkTo(tree.path("target/escape"), safety.bundle));
    EXPECT_EQ(Listing(tree.path("sentinel")), before);
    EXPECT_EQ(tree.temp.Read("sentinel/inner/more.txt"), "more");
}

TEST(LinkSafety, ARemovedFolderTakesItsLinksNotWhatTheyPointAt)
{
    SafetyTree safety;
    const Tree& tree = safety.tree;
    tree.temp.Write("target/old/a.txt", "a");
    // A removal that followed this link while emptying target/old would delete the sentinel's
    // files.
    fs::create_directory_symlink(tree.path("sentinel"), tree.path("target/old/deep-link"));
    EXPECT_TRUE(safety.Link(tree.path("target/old")));
    EXPECT_TRUE(IsLinkTo(tree.path("target/old"), safety.bundle));
    EXPECT_EQ(tree.temp.Read("sentinel/keep.txt"), "keep");
    EXPECT_EQ(tree.temp.Read("sentinel/inner/more.txt"), "more");
}

TEST(LinkSafety, FoldersThatHoldWhatMattersAreNotRemoved)
{
    SafetyTree safety;
    Tree& tree = safety.tree;
    // The game lives below the target here, so a link path could name it.
    const std::string bundle = tree.Copy("target/Games", "Game.app");
    tree.temp.Write("target/home/user/keep.txt", "keep");
    // HOME is set before the guard is built, so it holds whether the guard reads it then or at a
    // later call.
    ScopedEnv home("HOME", tree.path("target/home/user"));
    const Seekpane::LinkGuard guard({tree.path("target"), tree.path("staging")}, bundle);
    // These are the game's bundle, the folder holding it, the home folder, the target itself and
    // the folder above the target. All but the last lie at or below an allowed folder, so being
    // inside one is not enough.
    for (const std::string& path : {bundle, tree.path("target/Games"), tree.path("target/home/user"), tree.path("target"), tree.path("")})
        EXPECT_FALSE(guard.isRemovableFolder(path)) << path;
    // removeAt has to refuse by itself, without the caller asking isRemovableFolder first.
    EXPECT_FALSE(guard.removeAt(bundle));
    EXPECT_TRUE(fs::exists(bundle + "/Contents/Info.plist"));
    tree.temp.Write("target/Cache/x", "x");
    // An ordinary folder below the target stays removable, which shows that the guard does not
    // simply refuse everything.
    EXPECT_TRUE(guard.isRemovableFolder(tree.path("target/Cache")));
}

TEST(LinkSafety, DataFilesAreLookedForOnlyInsideTheGameFolder)
{
    Tree tree;
    tree.Copy("opt/Games", "Game.app", kGameId, "1.0", "Data/main.pak");
    // The file exists, so Out/secret.pak must be answered with false because of where it lies and
    // not because it is missing.
    tree.temp.Write("outside/secret.pak", "secret");
    fs::create_directory_symlink(tree.path("outside"), tree.path("opt/Games/Out"));
    fs::create_directory_symlink(tree.path("opt/Games/Data"), tree.path("opt/Games/InnerLink"));
    const std::string folder = tree.path("opt/Games");
    // Links are judged by where they lead: InnerLink ends inside the game folder and is accepted,
    // Out ends outside and is not. A leading "./" is allowed, but ".." is refused even where the
    // path would come back to an existing file, as in Data/../Data/main.pak.
    struct Row {
        std::string relative;
        bool exists;
    } rows[] = {
        {"Data/main.pak", true},
        {"./Data/main.pak", true},
        {"InnerLink/main.pak", true},
        {"Data/none.pak", false},
        {"../../etc/passwd", false},
        {"Data/../Data/main.pak", false},
        {"/etc/passwd", false},
        {"Out/secret.pak", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Seekpane::DataFileExistsInFolder(folder, row.relative), row.exists) << row.relative;
}

TEST(LinkSafety, PathsAreNormalisedLexically)
{
    // The double slash collapses, "." is dropped, ".." takes c away and the final slash goes,
    // which leaves /a/b/d. None of these folders needs to exist, since just the text is worked on.
    EXPECT_EQ(Seekpane::NormalisedAbsolutePath("/a//b/./c/../d/"), "/a/b/d");
    // There is nothing above the root, so ".." stays there. A relative path has no base to start
    // from and gives an empty result.
    EXPECT_EQ(Seekpane::NormalisedAbsolutePath("/.."), "/");
    EXPECT_EQ(Seekpane::NormalisedAbsolutePath("a/b"), "");
}
