// The application search behind the metadata query and the workspace's
// lookup by identifier: desktop entries and the walk of install folders.
#include "installer/tests/SeekpaneTree.h"
#include "tests/support/Mutator.h"

#include <AppKit/NSWorkspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace SeekpaneTest;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

namespace {

// Records the query's notifications in order.
struct QueryRecording {
    // Puts application bundles and desktop entries into a temporary tree, runs the search over
    // them and checks which bundle paths come back. Most tests go through Search, which starts an
    // NSMetadataQuery, waits until gathering has ended and then reads the result paths, while a
    // QueryRecording notes the notifications on the way. The others read desktop entries directly
    // or ask the shared NSWorkspace for a bundle by its identifier. The recording is registered
    // under its own address, so it must stay in place until its destructor removes it.
    explicit QueryRecording(NSMetadataQuery& query)
    {
        NSNotificationCenter::defaultCenter().addObserver(this, [this](const NSNotification& n) { names.push_back(n.name); }, "", &query);
    }
    ~QueryRecording() { NSNotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::string> names;
};

std::vector<std::string> Search(const std::string& scope, std::vector<std::string>* notifications = nullptr)
{
    NSMetadataQuery query;
    // Made before startQuery so that the start notification is caught, and after the query so that
    // it is destroyed first and stops observing while the query still exists.
    QueryRecording recording(query);
    query.setSearchScopes({scope});
    query.setPredicate("kMDItemContentTypeTree = 'com.apple.application-bundle'");
    EXPECT_TRUE(query.startQuery());
    // The results are read after gathering has ended; an earlier loop could see a partial list.
    EXPECT_TRUE(RunUntilGathered(&query));
    std::vector<std::string> paths;
    for (size_t i = 0; i < query.resultCount(); ++i)
        paths.push_back(query.resultAtIndex(i).valueForAttribute(kMDItemPath));
    // The names are copied out because the recording ends with this function.
    if (notifications)
        *notifications = recording.names;
    return paths;
}

} // namespace

TEST(ApplicationSearch, FindsCopiesInTheStandardFoldersAndThoseDesktopEntriesName)
{
    Tree tree;
    const std::string named = tree.Copy("home/Somewhere/else", "Named.app");
    // Named.app lies outside the install folders, so this entry is the one way to find it.
    tree.HomeEntry("named", named);
    const std::string two = tree.Copy("opt/a", "Two.app");
    const std::string five = tree.Copy("opt/a/b/c/d", "Five.app");
    const std::string six = tree.Copy("Applications/a/b/c/d/e", "Six.app");
    // Counted from the install folder with the bundle itself included, Six.app is at level 6 (a,
    // b, c, d, e, Six.app) and is expected, while Seven.app is at level 7 and is not. The limit of
    // the walk lies between them.
    tree.Copy("opt/a/b/c/d/e/f", "Seven.app");
    tree.Copy("opt/a/Two.app/Contents/Resources", "Inner.app"); // inside a bundle: not walked
    fs::create_directories(tree.path("opt/loop"));
    // This link leads back to opt and would make a walk that follows links go round in a circle.
    // The next one leads to the folder of Named.app, which would then be listed a second time
    // under opt/linked.
    fs::create_directory_symlink(tree.path("opt"), tree.path("opt/loop/again"));
    fs::create_directory_symlink(tree.path("home/Somewhere"), tree.path("opt/linked"));
    tree.Copy("opt", "NoInfo.app");
    // Without its Info.plist a folder named like a bundle must not be a result.
    fs::remove(tree.path("opt/NoInfo.app/Contents/Info.plist"));
    EXPECT_THAT(Search("/"), UnorderedElementsAreArray({named, two, five, six}));
}

TEST(ApplicationSearch, CopiesOnAnotherMountAreNotFound)
{
    Tree tree;
    // TMPDIR points to /dev/shm just while the second folder is made, hence the optional that is
    // reset right after. The tree was made earlier and stays in the usual place.
    std::optional<ScopedEnv> onShm(std::in_place, "TMPDIR", "/dev/shm");
    MacStandInTest::TempFolder shm;
    onShm.reset();
    if (MacStandIn::MountPointOf(shm.path) == MacStandIn::MountPointOf(tree.path("")))
        GTEST_SKIP() << "needs a second file system at /dev/shm";
    shm.Write("Away.app/Contents/Info.plist", InfoPlist(kGameId, "Away.app", "1.0"));
    const std::string here = tree.Copy("opt", "Here.app");
    // Both folders are given to the walk, so a copy missing from one result is left out because of
    // the search scope and not because its folder was not visited.
    MacStandIn::SetApplicationSearchFolders({tree.path("opt"), shm.path});
    EXPECT_THAT(Search(MacStandIn::MountPointOf(tree.path(""))), ElementsAre(here));
    EXPECT_THAT(Search(MacStandIn::MountPointOf(shm.path)), ElementsAre(shm.path + "/Away.app"));
}

TEST(ApplicationSearch, AnEntryWhoseProgramIsInNoBundleAddsNothing)
{
    Tree tree;
    tree.temp.Write("home/bin/tool", "#!/bin/false\n");
    // The tool exists, but no folder above it is a bundle. The entry after it gives a bare command
    // name with no folder, so it leads to no bundle either.
    tree.Entry("home/.local/share/applications/tool.desktop", tree.path("home/bin/tool"));
    tree.Entry("home/.local/share/applications/relative.desktop", "tool --flag");
    EXPECT_THAT(Search("/"), ElementsAre());
}

TEST(ApplicationSearch, ResultsArriveAsGatheringProgressAndFinish)
{
    Tree tree;
    tree.Copy("opt/x", "One.app");
    tree.Copy("Applications", "Two.app");
    std::vector<std::string> names;
    EXPECT_EQ(Search("/", &names).size(), 2u);
    // A start, at least one progress and a finish make three. The count is asserted first because
    // front and back need a list that is not empty.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), NSMetadataQueryDidStartGatheringNotification);
    EXPECT_EQ(names.back(), NSMetadataQueryDidFinishGatheringNotification);
    // The loop leaves out the first and last names: with four notifications it checks indexes 1
    // and 2.
    for (size_t i = 1; i + 1 < names.size(); ++i)
        EXPECT_EQ(names[i], NSMetadataQueryGatheringProgressNotification) << i;
}

TEST(ApplicationSearch, MalformedAndOversizedEntriesAreSkippedWithALogLine)
{
    Tree tree;
    const std::string good = tree.Copy("home/Games", "Good.app");
    tree.HomeEntry("good", good);
    const std::string hidden = tree.Copy("home/Hidden", "Hidden.app");
    // The four bad entries name an existing bundle outside the install folders, so accepting even
    // one of them would add Hidden.app to the results.
    const std::string exec = "Exec=" + hidden + "/Contents/MacOS/QuorvaneOvertide\n";
    // The filler alone is 1048576 bytes and forms a comment line, so the entry is well formed and
    // is refused for its size.
    tree.temp.Write("home/.local/share/applications/big.desktop", "[Desktop Entry]\n" + exec + std::string(1 << 20, '#'));
    // This and the next two have one defect apiece: a group header that is not closed, a NUL byte
    // at the end, and a key with no group header before it.
    tree.temp.Write("home/.local/share/applications/bad.desktop", "[Desktop Entry\n" + exec);
    tree.temp.Write("home/.local/share/applications/nul.desktop", "[Desktop Entry]\n" + exec + std::string(1, '\0'));
    tree.temp.Write("home/.local/share/applications/nogroup.desktop", exec);
    testing::internal::CaptureStderr();
    const std::vector<std::string> found = Search("/");
    const std::string log = testing::internal::GetCapturedStderr();
    // The good entry shares the folder with the bad ones, so this also shows that a skipped entry
    // does not stop the reading of the rest.
    EXPECT_THAT(found, ElementsAre(good));
    for (const char* name : {"big.desktop is larger than", "bad.desktop is malformed", "nul.desktop is malformed", "nogroup.desktop is malformed"})
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
}

// Damaged desktop entries, all in one applications folder: each is read or
// skipped with a log line, and what is read names a bundle folder or none.
TEST(ApplicationSearch, MutatedDesktopEntriesNameABundleOrNone)
{
    Tree tree;
    const std::string hidden = tree.Copy("home/Hidden", "Hidden.app");
    // The intact text has a Path, a quoted Exec and a field code, so the damage can reach quoting,
    // keys and the group header alike.
    const std::string good = "[Desktop Entry]\nType=Application\nName=Game\nPath=" + hidden +
                             "/Contents/MacOS\nExec=\"" + hidden + "/Contents/MacOS/QuorvaneOvertide\" %u\n# end\n";
    size_t written = 0;
    Mutate::Mutator(std::string_view(good)).ForEach(800, [&](const Mutate::Copy& copy) {
        tree.temp.Write("home/.local/share/applications/m" + std::to_string(copy.index()) + ".desktop",
                        std::string(copy.text()));
        std::string exec, path;
        if (MacStandIn::ParseDesktopEntry(std::string(copy.text()), &exec, &path)) {
            // Both values are taken from the entry's text, so neither may come out longer than
            // that text.
            EXPECT_LE(exec.size(), copy.size()) << copy.what();
            EXPECT_LE(path.size(), copy.size()) << copy.what();
        }
        ++written;
    });
    testing::internal::CaptureStderr();
    const std::vector<MacStandIn::DesktopEntryApp> entries = MacStandIn::ReadDesktopEntries();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LE(entries.size(), written);
    size_t naming = 0;
    for (const MacStandIn::DesktopEntryApp& entry : entries) {
        // An entry can be well formed and still lead to no bundle; it is kept with an empty
        // bundlePath and has nothing to check here.
        if (entry.bundlePath.empty())
            continue;
        ++naming;
        EXPECT_TRUE(MacStandIn::IsBundleFolder(entry.bundlePath)) << entry.entryPath << ": " << entry.bundlePath;
    }
    // At least one entry must still name a bundle, or the IsBundleFolder check in the loop would
    // not have run.
    EXPECT_GT(naming, 0u);
    EXPECT_LT(entries.size(), written) << "some entries are malformed";
    EXPECT_NE(log.find("is malformed: skipped"), std::string::npos);
}

TEST(ApplicationSearch, TheWorkspaceGivesTheFirstEntrysBundleWithTheIdentifier)
{
    Tree tree;
    const std::string system = tree.Copy("opt/system", "Game.app");
    const std::string mine = tree.Copy("home/Games", "Game.app");
    const std::string other = tree.Copy("opt/other", "Other.app", "com.other.app");
    tree.Entry("usr/share/applications/a-game.desktop", system + "/Contents/MacOS/QuorvaneOvertide");
    tree.Entry("usr/share/applications/other.desktop", other + "/Contents/MacOS/QuorvaneOvertide");
    // The program is given relative to the folder in the last argument, so the two must be joined
    // to reach the bundle. By file name z-game sorts after a-game, so its win below comes from the
    // order of the folders.
    tree.Entry("home/.local/share/applications/z-game.desktop", "Contents/MacOS/QuorvaneOvertide", mine);
    EXPECT_EQ(NSWorkspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier(kGameId), mine) << "the data home comes first";
    EXPECT_EQ(NSWorkspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier("com.other.app"), other);
    EXPECT_EQ(NSWorkspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier("com.nobody"), "");
}
