// Application records and the two-line list cell.
#include "installer/AppInfo.h"
#include "installer/ImageTextCell.h"
#include "installer/TransparentTableView.h"
#include "installer/tests/SeekpaneTree.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

using namespace SeekpaneTest;

// Builds small application bundles in a temporary tree and checks the AppInfo records read from
// them, then gives such a record to an ImageTextCell to check which texts and icon it answers
// with. The record tests go from a path through initWithApplicationAtPath to a record or null, and
// then compare name, version, details, equality and order. The cell tests cover a cell that is its
// own delegate, a copy that outlives its source, and a highlight that depends on the state of the
// window.
TEST(AppRecord, NoRecordWhereNoBundleOpens)
{
    Tree tree;
    tree.temp.Write("opt/Plain.app/readme", "no Contents");
    tree.temp.Write("opt/File.app", "a file");
    for (const std::string& path : {tree.path("opt/Missing.app"), tree.path("opt/Plain.app"), tree.path("opt/File.app"), std::string()})
        EXPECT_EQ(AppInfo::initWithApplicationAtPath(path), nullptr) << path;
}

TEST(AppRecord, RecordsOfOneBundlePathAreEqualAndHashAlike)
{
    Tree tree;
    const std::string a = tree.Copy("opt", "Game.app", kGameId, "1.2");
    // The bundle name is the same and just the folder differs, so an equality that looked at the
    // name alone would fail the check against elsewhere.
    const std::string b = tree.Copy("opt/other", "Game.app");
    const auto first = AppInfo::initWithApplicationAtPath(a);
    const auto second = AppInfo::initWithApplicationAtPath(a);
    const auto elsewhere = AppInfo::initWithApplicationAtPath(b);
    ASSERT_TRUE(first && second && elsewhere);
    // Two calls give two objects, so the equality and hash checks that follow cannot pass by
    // pointer identity.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_FALSE(first->isEqual(*elsewhere));
    EXPECT_TRUE(first->copyWithZone()->isEqual(*first));
    EXPECT_EQ(first->appVersion(), "1.2");
    EXPECT_EQ(first->displayName(), "Game");
}

// Damaged information files of an installed copy: no record, or a record
// whose name, version and details read as text of the bundle.
TEST(AppRecord, MutatedInformationFilesGiveARecordOrNone)
{
    Tree tree;
    const std::string good = InfoPlist(kGameId, "Game.app", "1.2");
    int records = 0, none = 0;
    // Each mutated text goes into a bundle folder of its own, such as opt/m7 for index 7. Copy
    // first writes a whole bundle and the damaged Info.plist then replaces the good one, so
    // nothing else in the bundle is broken.
    Mutate::Mutator(std::string_view(good)).ForEach(300, [&](const Mutate::Copy& copy) {
        const std::string folder = "opt/m" + std::to_string(copy.index());
        const std::string bundle = tree.Copy(folder, "Game.app");
        tree.temp.Write(folder + "/Game.app/Contents/Info.plist", std::string(copy.text()));
        // The capture keeps log lines about damaged files out of the test output. It has to end
        // before the early return, because GoogleTest allows one stderr capture at a time and the
        // next copy starts another.
        testing::internal::CaptureStderr();
        const auto record = AppInfo::initWithApplicationAtPath(bundle);
        testing::internal::GetCapturedStderr();
        if (!record) {
            ++none;
            return;
        }
        ++records;
        EXPECT_EQ(record->bundlePath(), bundle) << copy.what();
        // The name must stay "Game" whatever the damage did to the plist, so it cannot depend on
        // the damaged text.
        EXPECT_EQ(record->displayName(), "Game") << copy.what();
        EXPECT_EQ(record->details(), tree.path(folder)) << copy.what();
        // The version is a piece of the file's text and so cannot be longer than the whole file.
        EXPECT_LE(record->appVersion().size(), copy.size()) << copy.what();
    });
    // Both outcomes have to occur. With no records the checks in the loop would not have run, and
    // with no refusals the damage would have been too mild to test anything.
    EXPECT_GT(records, 0);
    EXPECT_GT(none, 0);
}

TEST(AppRecord, DetailsAreTheHoldingFolderWithoutALocalizedExtension)
{
    Tree tree;
    // Both paths are relative to the tree: folder is where the bundle is put, details is what its
    // record must show. From opt/Games.localized just the extension goes, which gives opt/Games.
    struct Row {
        const char* folder;
        const char* details;
    } rows[] = {
        {"opt/Games.localized", "opt/Games"},
        {"opt/Games", "opt/Games"},
        {"opt", "opt"},
    };
    for (const Row& row : rows) {
        const auto app = AppInfo::initWithApplicationAtPath(tree.Copy(row.folder, "Game.app"));
        ASSERT_TRUE(app) << row.folder;
        EXPECT_EQ(app->details(), tree.path(row.details)) << row.folder;
    }
}

TEST(AppRecord, DisplayNamesSortInAscendingOrder)
{
    Tree tree;
    std::vector<std::shared_ptr<AppInfo>> apps;
    // The bundles are made out of order, so the sort has to move them to pass.
    for (const char* name : {"Zeta.app", "Alpha.app", "Mid.app"})
        apps.push_back(AppInfo::initWithApplicationAtPath(tree.Copy("opt", name)));
    std::sort(apps.begin(), apps.end(), [](const auto& x, const auto& y) { return x->displayNameCompare(*y) < 0; });
    EXPECT_EQ(apps[0]->displayName(), "Alpha");
    EXPECT_EQ(apps[1]->displayName(), "Mid");
    EXPECT_EQ(apps[2]->displayName(), "Zeta");
    // Comparing a record with itself gives 0, so the lambda's "< 0" is false for equal records, as
    // std::sort requires of its comparison.
    EXPECT_EQ(apps[0]->displayNameCompare(*apps[0]), 0);
}

TEST(ImageTextCellTest, WithoutADelegateTheCellAnswersFromItsKeyPaths)
{
    Tree tree;
    const auto app = AppInfo::initWithApplicationAtPath(tree.Copy("opt", "Game.app"));
    auto cell = ImageTextCell::initTextCell("");
    EXPECT_EQ(cell->lineBreakMode(), NSLineBreakByClipping);
    // Until a delegate is set the cell is its own, which is why the calls below pass the cell to
    // its own methods.
    EXPECT_EQ(cell->dataDelegate(), cell.get());
    EXPECT_FALSE(cell->primaryTextForCell(cell.get(), app.get())) << "no key path: no first line";

    cell->setIconKeyPath("icon");
    // A key path names a property of the row's object, so "displayName" reads "Game" from the
    // record. The value_or fallback turns a missing text into a plain mismatch in the test output.
    cell->setPrimaryTextKeyPath("displayName");
    EXPECT_EQ(cell->primaryTextForCell(cell.get(), app.get()).value_or("?"), "Game");
    EXPECT_EQ(cell->iconForCell(cell.get(), app.get()), app->icon());
    EXPECT_FALSE(cell->secondaryTextForCell(cell.get(), app.get())) << "no secondary key path: no second line";
    cell->setSecondaryTextKeyPath("details");
    EXPECT_EQ(cell->secondaryTextForCell(cell.get(), app.get()).value_or("?"), tree.path("opt"));
}

namespace {

// Ignores both arguments, so it can be asked with a null object, and "first" cannot be mistaken
// for a value read through a key path.
struct FixedAnswers : ImageTextCellDataDelegate {
    std::shared_ptr<NSImage> iconForCell(ImageTextCell*, NSObject*) override { return nullptr; }
    std::optional<std::string> primaryTextForCell(ImageTextCell*, NSObject*) override { return "first"; }
    std::optional<std::string> secondaryTextForCell(ImageTextCell*, NSObject*) override { return std::nullopt; }
};

} // namespace

TEST(ImageTextCellTest, ACopyKeepsTheDelegateAndKeyPathsAfterTheFirstIsReleased)
{
    auto delegate = std::make_shared<FixedAnswers>();
    std::shared_ptr<NSCell> copy;
    {
        // The cell lives in this block alone, so it is gone before the copy is looked at. A copy
        // that leaned on its source would show it below.
        auto cell = ImageTextCell::initTextCell("");
        cell->setDataDelegate(delegate);
        cell->setPrimaryTextKeyPath("displayName");
        cell->setSecondaryTextKeyPath("details");
        cell->setLineBreakMode(NSLineBreakByTruncatingMiddle);
        copy = cell->copyWithZone();
    }
    auto* copied = dynamic_cast<ImageTextCell*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->dataDelegate(), delegate.get());
    EXPECT_EQ(copied->primaryTextKeyPath().value_or(""), "displayName");
    EXPECT_EQ(copied->secondaryTextKeyPath().value_or(""), "details");
    EXPECT_EQ(copied->lineBreakMode(), NSLineBreakByTruncatingMiddle);
    EXPECT_EQ(copied->dataDelegate()->primaryTextForCell(copied, nullptr).value_or(""), "first");
    // One reference is the local variable and the other is the copy's. The first cell gave its own
    // back at the end of the block; 3 would mean it leaked, 1 that the copy took none.
    EXPECT_EQ(delegate.use_count(), 2) << "the copy holds its own reference";
}

TEST(ImageTextCellTest, HighlightShowsOnlyInTheKeyWindowsFirstResponder)
{
    NSWindow window({200, 100});
    auto table = std::make_shared<NSTableView>(NSMakeRect(0, 0, 200, 100));
    window.contentView().addSubview(table);
    auto cell = ImageTextCell::initTextCell("");
    // Three conditions are needed: the cell's flag, the table as first responder and a key window.
    // The test adds the first two in turn and then takes the third away; the window counts as key
    // from the start.
    EXPECT_FALSE(cell->isHighlightedInView(table.get()));
    cell->setHighlighted(true);
    EXPECT_FALSE(cell->isHighlightedInView(table.get())) << "not first responder";
    window.makeFirstResponder(table.get());
    EXPECT_TRUE(cell->isHighlightedInView(table.get()));
    window.setKeyWindow(false);
    EXPECT_FALSE(cell->isHighlightedInView(table.get()));
}
