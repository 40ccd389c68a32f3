/*
 * Builds chore-set files in memory, publishes them under a file name and loads them into named
 * sets, then checks which chores, blocks, groups, selecters and connections a set ends up with. A
 * file is filled first, then published, then loaded. Loading copies its chores into the set and
 * locks the file and its clips, and unloading gives those locks back. Rules that concern one chore
 * are tested on a Chore built directly, with no file or catalog. The list of loaded sets and the
 * catalog are shared state, so lock counts are compared as absolute numbers.
 */
#include "animation/core/tests/ChoreSetTestSupport.h"

#include "animation/core/BlockSelecter.h"

namespace ChoreSetTest {
namespace {

class ChoreSetTest : public ChoreSetFixture {};

// Zero stands for a missing block, so a failed lookup shows up as a wrong name in the comparison
// instead of a null dereference.
uint32_t BlockName(Block const* block) { return block ? uint32_t(block->Def()->mNameCrc) : 0u; }

TEST_F(ChoreSetTest, LoadingAFileTwiceIntoOneSetChangesNothingAndIntoAnotherSetTakesASecondLock)
{
    Def::Definition* file = NewFile();
    AddBlock(AddChore(file, "Idle"), "stand", "idle_clip");
    // A fatal assertion inside a helper leaves only that helper; the wrapper stops the test here
    // too, before it loads a file that was never published.
    ASSERT_NO_FATAL_FAILURE(Publish("walk.choreset.xml", file));

    ASSERT_TRUE(Load("walk.choreset.xml", "hero"));
    ChoreSet* hero = Loaded("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(FileLocks("walk.choreset.xml"), 1);
    EXPECT_EQ(LockCount(NameCrc("idle_clip")), 1);   // the copied block is bound

    // Repeating the load reports success but must not count the file twice: a set holds one lock
    // per file, so a single unload can bring the count back to zero.
    EXPECT_TRUE(Load("walk.choreset.xml", "hero"));
    EXPECT_EQ(ChoreSet::GetLoadedChoreSets().size(), 1u);
    EXPECT_EQ(hero->GetChoreCount(), 1);
    EXPECT_EQ(int(hero->Block()->mFilesCount), 1);
    EXPECT_EQ(FileLocks("walk.choreset.xml"), 1);

    // Each set holds its own lock, so the count goes from 1 to 2 and the file outlives the unload
    // of either set alone.
    ASSERT_TRUE(Load("walk.choreset.xml", "villain"));
    ChoreSet* villain = Loaded("villain");
    ASSERT_NE(villain, nullptr);
    EXPECT_EQ(FileLocks("walk.choreset.xml"), 2);
    Block* a = hero->FindBlock(NameCrc("Idle"), NameCrc("stand"));
    Block* b = villain->FindBlock(NameCrc("Idle"), NameCrc("stand"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);   // each set has copies of its own
    // The parent links of the copies must lead from block to chore to this set, not back into the
    // file they were copied from.
    EXPECT_EQ(a->ParentBlock(), hero->FindChore(NameCrc("Idle"))->mDefBlock);
    EXPECT_EQ(Def::DefBlockParent(hero->FindChore(NameCrc("Idle"))->mDefBlock), hero->mDefBlock);

    // A set named after its file when no name is given.
    ASSERT_TRUE(Load("walk.choreset.xml"));
    // The default name is the whole file name, extension included.
    EXPECT_NE(Loaded("walk.choreset.xml"), nullptr);
}

TEST_F(ChoreSetTest, AFileTheCatalogCannotGiveLoadsNothing)
{
    EXPECT_FALSE(Load("missing.choreset.xml", "hero"));
    // An empty file name is refused like an unknown one, and neither failure may leave an empty
    // "hero" behind in the list.
    EXPECT_FALSE(Load("", "hero"));
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
}

TEST_F(ChoreSetTest, TheFileLoadedFirstKeepsAChoreBothDefine)
{
    Def::Definition* first = NewFile();
    AddBlock(AddChore(first, "Idle"), "first_stand", "clip_a");
    Def::Definition* second = NewFile();
    AddBlock(AddChore(second, "Idle"), "second_stand", "clip_b");
    AddBlock(AddChore(second, "Run"), "sprint", "clip_b");
    ASSERT_NO_FATAL_FAILURE(Publish("a.choreset.xml", first));
    ASSERT_NO_FATAL_FAILURE(Publish("b.choreset.xml", second));

    ASSERT_TRUE(Load("a.choreset.xml", "hero"));
    ASSERT_TRUE(Load("b.choreset.xml", "hero"));
    ChoreSet* hero = Loaded("hero");
    // Conflicts are settled per chore, not per file or per block: "Idle" comes whole from the
    // first file, without "second_stand" merged in, while "Run" still arrives from the second.
    // That makes two chores, not three.
    ASSERT_EQ(hero->GetChoreCount(), 2);
    EXPECT_NE(hero->FindBlock(NameCrc("Idle"), NameCrc("first_stand")), nullptr);
    EXPECT_EQ(hero->FindBlock(NameCrc("Idle"), NameCrc("second_stand")), nullptr);
    EXPECT_NE(hero->FindBlock(NameCrc("Run"), NameCrc("sprint")), nullptr);
    EXPECT_EQ(FileLocks("a.choreset.xml"), 1);
    // The second file stays locked although one of its chores was turned away, because the set
    // still counts it among its files.
    EXPECT_EQ(FileLocks("b.choreset.xml"), 1);
}

TEST_F(ChoreSetTest, ConnectionsHangOnTheirStartBlockThroughGroupsAndAreDroppedWithoutOne)
{
    Def::Definition* file = NewFile();
    Chore* idle = AddChore(file, "Idle");
    AddBlock(idle, "stand", "clip_a");
    AddBlock(idle, "lean", "clip_b");
    // The group names "lean" first although "stand" was added to the chore first, so the result
    // shows that the group's own order decides.
    AddGroup(idle, "any", {"lean", "stand"});
    AddConnection(file, "Idle", "any", "Idle", "stand");
    // Two ways to have no start block: an unknown block in a known chore, and an unknown chore.
    // Both connections are dropped without failing the load.
    AddConnection(file, "Idle", "nothing", "Idle", "stand");
    AddConnection(file, "Gone", "stand", "Idle", "stand");
    ASSERT_NO_FATAL_FAILURE(Publish("idle.choreset.xml", file));

    ASSERT_TRUE(Load("idle.choreset.xml", "hero"));
    ChoreSet* hero = Loaded("hero");
    Block* lean = hero->FindBlock(NameCrc("Idle"), NameCrc("lean"));
    Block* stand = hero->FindBlock(NameCrc("Idle"), NameCrc("stand"));
    ASSERT_NE(lean, nullptr);
    ASSERT_NE(stand, nullptr);
    // The group "any" resolves to "lean", so the one surviving connection hangs there. "stand" is
    // only its target and gets none.
    EXPECT_EQ(int(lean->Def()->mConnectionsCount), 1);
    EXPECT_EQ(int(stand->Def()->mConnectionsCount), 0);
    EXPECT_NE(lean->GetConnectionTo(*stand), nullptr);
}

TEST_F(ChoreSetTest, GroupsStandForTheirFirstElementAndChainsThatDoNotEndFindNothing)
{
    Chore chore;
    chore.SetName("Idle");
    // The only real block, so every name that resolves must give index 0.
    AddBlock(&chore, "stand", "clip_a");
    AddGroup(&chore, "inner", {"stand"});
    AddGroup(&chore, "outer", {"inner", "missing"});
    AddGroup(&chore, "empty", {});
    AddGroup(&chore, "loop_a", {"loop_b"});
    AddGroup(&chore, "loop_b", {"loop_a"});
    AddGroup(&chore, "self", {"self"});
    std::string previous = "stand";
    // Each group names the one before it: deep0 reaches "stand" in one step, deep1 in two. The
    // loop runs up to and including kMaxNameDepth, so the last group needs one step more than the
    // limit.
    for (int i = 0; i <= Chore::kMaxNameDepth; ++i) {
        const std::string name = "deep" + std::to_string(i);
        AddGroup(&chore, name.c_str(), {previous.c_str()});
        previous = name;
    }
    // Needs exactly kMaxNameDepth steps and is the deepest name that must still resolve; its
    // neighbour, left in previous, must not.
    const std::string shallow = "deep" + std::to_string(Chore::kMaxNameDepth - 1);

    struct Case {
        std::string name;
        bool found;
    } const cases[] = {
        {"stand", true}, {"inner", true}, {"outer", true}, {"empty", false}, {"loop_a", false},
        {"self", false}, {"missing", false}, {shallow, true}, {previous, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chore.FindBlockIndex(NameCrc(c.name.c_str())), c.found ? 0 : -1);
        // The lookups by index and by pointer must agree: -1 goes with null.
        EXPECT_EQ(chore.FindBlock(NameCrc(c.name.c_str())) != nullptr, c.found);
    }
}

TEST_F(ChoreSetTest, AGroupOfAKnownNameIsReplacedWhileAChoreOfAKnownNameIsKept)
{
    Chore chore;
    chore.SetName("Idle");
    AddBlock(&chore, "stand", "clip_a");
    AddBlock(&chore, "lean", "clip_b");
    AddGroup(&chore, "any", {"stand"});
    // The second definition takes the place of the first, so the count stays at one and the name
    // now leads to "lean".
    AddGroup(&chore, "any", {"lean"});
    EXPECT_EQ(int(chore.Block()->mBlockGroupsCount), 1);
    EXPECT_EQ(BlockName(chore.FindBlock(NameCrc("any"))), NameCrc("lean"));
    EXPECT_EQ(Def::DefBlockParent(chore.FindBlockGroup(NameCrc("any"))->mDefBlock), chore.mDefBlock);

    ChoreSet set("hero");
    auto* first = new Chore();
    first->SetName("Run");
    set.AddChore(first);
    auto* second = new Chore();
    second->SetName("Run");
    set.AddChore(second);   // destroyed: the sanitizer build sees no leak
    ASSERT_EQ(set.GetChoreCount(), 1);
    EXPECT_EQ(set.FindChore(NameCrc("Run")), first);
    EXPECT_EQ(Def::DefBlockParent(first->mDefBlock), set.mDefBlock);

    // Removing hands ownership back to the caller. The parent link is cleared, so the chore no
    // longer refers to the set, and the test has to delete it.
    Chore* removed = set.RemoveChore(NameCrc("Run"));
    EXPECT_EQ(removed, first);
    EXPECT_EQ(set.GetChoreCount(), 0);
    EXPECT_EQ(Def::DefBlockParent(removed->mDefBlock), nullptr);
    delete removed;
    EXPECT_EQ(set.RemoveChore(NameCrc("Run")), nullptr);
}

TEST_F(ChoreSetTest, SelectersOfTheChoreAnswerThroughGroupsAndEndOnALoop)
{
    Chore chore;
    chore.SetName("Idle");
    AddBlock(&chore, "stand", "clip_a");
    AddBlock(&chore, "lean", "clip_b");
    AddGroup(&chore, "calm", {"lean"});
    auto selecter = [&](const char* name, const char* answer) {
        // The full name carries the chore's own name because a chore keeps only selecters meant
        // for it; the one for "Run" below is refused.
        DefRAnimFullBlockNameCrc full{int32_t(NameCrc("Idle")), int32_t(NameCrc(name))};
        chore.AddBlockSelecter(new BlockSelecter(full, NameCrc(answer), "DT_RANIM_BLOCK_SELECTER"));
    };
    selecter("pick", "calm");        // a group: selected again, then resolved
    selecter("calm", "stand");       // the group's name has a selecter of its own
    // Both groups lead to a real block, so a null answer for "spin" can come only from the endless
    // chain of selecters, not from a name that fails to resolve.
    AddGroup(&chore, "ga", {"stand"});
    AddGroup(&chore, "gb", {"stand"});
    selecter("spin", "ga");
    selecter("ga", "gb");
    selecter("gb", "ga");   // spin → ga → gb → ga → ...
    DefRAnimFullBlockNameCrc other{int32_t(NameCrc("Run")), int32_t(NameCrc("pick"))};
    chore.AddBlockSelecter(new BlockSelecter(other, NameCrc("lean"), "DT_RANIM_BLOCK_SELECTER"));   // destroyed

    ChoreSet set("hero");
    BlockSelectionContext context;
    context.Init(&set, nullptr, nullptr);
    // Kept are pick, calm, spin, ga and gb; the selecter for the other chore is not counted.
    EXPECT_EQ(int(chore.Block()->mBlockSelectersCount), 5);
    // "pick" answers "calm", whose own selecter answers "stand". Resolving the group right away
    // would have given "lean" instead.
    EXPECT_EQ(BlockName(chore.SelectBlock(NameCrc("pick"), context)), NameCrc("stand"));
    // A name without a selecter stands for itself.
    EXPECT_EQ(BlockName(chore.SelectBlock(NameCrc("lean"), context)), NameCrc("lean"));
    EXPECT_EQ(chore.SelectBlock(NameCrc("spin"), context), nullptr);

    // Redefining replaces the entry, so the count stays at five. "lean" has no selecter, which
    // ends the chain there.
    selecter("pick", "lean");   // the last definition wins
    EXPECT_EQ(int(chore.Block()->mBlockSelectersCount), 5);
    EXPECT_EQ(BlockName(chore.SelectBlock(NameCrc("pick"), context)), NameCrc("lean"));
}

TEST_F(ChoreSetTest, UnloadKeepsTheAnimationsAndFilesAnotherSetStillHolds)
{
    Def::Definition* shared = NewFile();
    AddBlock(AddChore(shared, "Idle"), "stand", "shared_clip");
    Def::Definition* own = NewFile();
    AddBlock(AddChore(own, "Run"), "sprint", "own_clip");
    ASSERT_NO_FATAL_FAILURE(Publish("shared.choreset.xml", shared));
    ASSERT_NO_FATAL_FAILURE(Publish("own.choreset.xml", own));

    ASSERT_TRUE(Load("shared.choreset.xml", "hero"));
    ASSERT_TRUE(Load("own.choreset.xml", "hero"));
    ASSERT_TRUE(Load("shared.choreset.xml", "villain"));
    // One lock from each of the two sets.
    EXPECT_EQ(LockCount(NameCrc("shared_clip")), 2);

    // With the flag set, an animation is unloaded only once its last lock is gone: "shared_clip"
    // drops from 2 to 1 and stays, "own_clip" reaches 0 and goes. Comparing the whole list below
    // also catches an unload too many.
    ChoreSet::Unload(ChoreSet::GetLoadedChoreSets(), NameCrc("hero"), true);
    EXPECT_EQ(Loaded("hero"), nullptr);
    ASSERT_NE(Loaded("villain"), nullptr);
    EXPECT_EQ(LockCount(NameCrc("shared_clip")), 1);
    EXPECT_EQ(LockCount(NameCrc("own_clip")), 0);
    EXPECT_EQ(UnloadedAnimations(), std::vector<uint32_t>{NameCrc("own_clip")});
    EXPECT_EQ(FileItem("own.choreset.xml"), nullptr);   // unloaded; an in-memory item goes with its data
    ASSERT_NE(FileItem("shared.choreset.xml"), nullptr);
    EXPECT_NE(FileItem("shared.choreset.xml")->mData, nullptr);
    EXPECT_EQ(FileLocks("shared.choreset.xml"), 1);

    // Without the flag the animations stay.
    ChoreSet::Unload(ChoreSet::GetLoadedChoreSets(), NameCrc("villain"), false);
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
    // The one entry is still "own_clip" from the first unload. The flag concerns animations only,
    // so the file itself is unloaded all the same.
    EXPECT_EQ(UnloadedAnimations().size(), 1u);
    EXPECT_EQ(FileItem("shared.choreset.xml"), nullptr);
    ChoreSet::Unload(ChoreSet::GetLoadedChoreSets(), NameCrc("villain"), false);   // none left: nothing happens
}

TEST_F(ChoreSetTest, FilesPastTheSixtyFourthOfASetStayLoadedAfterItsUnload)
{
    // One file more than a single unload handles. The files can be empty, since only their number
    // matters.
    constexpr int kFiles = ChoreSet::kMaxUnloadedFiles + 1;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("part" + std::to_string(i) + ".choreset.xml");
        ASSERT_NO_FATAL_FAILURE(Publish(names.back().c_str(), NewFile()));
        ASSERT_TRUE(Load(names.back().c_str(), "hero"));
    }
    ChoreSet::Unload(ChoreSet::GetLoadedChoreSets(), NameCrc("hero"), false);
    for (int i = 0; i < kFiles - 1; ++i)
        EXPECT_EQ(FileItem(names[size_t(i)].c_str()), nullptr) << names[size_t(i)];
    AssetCatalogItem* last = FileItem(names.back().c_str());
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->mData, nullptr);
    // Past the limit only the unloading is skipped. The lock is given back, so the file is not
    // pinned by a set that no longer exists.
    EXPECT_EQ(last->mLockCount.load(), 0);
}

TEST_F(ChoreSetTest, DestroyAllEmptiesTheRegistryAndUnloadsEveryFile)
{
    Def::Definition* file = NewFile();
    AddBlock(AddChore(file, "Idle"), "stand", "clip_a");
    ASSERT_NO_FATAL_FAILURE(Publish("idle.choreset.xml", file));
    ASSERT_TRUE(Load("idle.choreset.xml", "hero"));
    ASSERT_TRUE(Load("idle.choreset.xml", "villain"));
    // Both sets hold the same file, so it can go only when the second of them releases it.
    ChoreSet::DestroyAll(ChoreSet::GetLoadedChoreSets());
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
    EXPECT_EQ(FileItem("idle.choreset.xml"), nullptr);
    EXPECT_EQ(LockCount(NameCrc("clip_a")), 0);
}

// A set made while its definition type is not registered has no block: it
// reads as empty, destroys what it is handed, takes no file lock, and goes
// with the registry like any other set.
TEST_F(ChoreSetTest, ASetWithoutItsBlockIsEmptyRefusesWhatItIsGivenAndIsDestroyed)
{
    Def::Definition* file = NewFile();
    AddBlock(AddChore(file, "Idle"), "stand", "idle_clip");
    // Published while the definition types are still registered, because building the file's own
    // blocks needs them.
    ASSERT_NO_FATAL_FAILURE(Publish("walk.choreset.xml", file));
    const uint32_t walk = AssetCatalog::AssetNameCrc("walk.choreset.xml", false);

    // Only the definition types go: the asset types come back in their order
    // (which also decides which record of an id answers), so that the catalog
    // still finds the file.
    std::vector<DEF_ASSET*> assetTypes;
    for (int i = 0; i < DefAssetRegistryCount(); ++i)
        assetTypes.push_back(DefAssetRegistryAt(i));
    auto restoreAssetTypes = [&assetTypes] {
        for (DEF_ASSET* record : assetTypes)
            RegisterDefAsset(record);
    };
    Def::ClearDefSchemas();
    restoreAssetTypes();
    // Shows that the catalog still finds the file, so the refused load that follows is due to the
    // set that cannot be made.
    ASSERT_NE(FileItem("walk.choreset.xml"), nullptr);
    EXPECT_FALSE(Load("walk.choreset.xml", "hero"));   // no set can be made: refused, the lock given back
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
    EXPECT_EQ(FileLocks("walk.choreset.xml"), 0);
    // Created between the clear and the new registration. A set gets its block on construction
    // only, so these two stay without one even after the types return.
    auto* first = new ChoreSet("Sword");
    auto* second = new ChoreSet("Shield");
    RegisterChoreSetSchema();   // the file's chores and what follows are made as usual again
    RegisterAnimationDefCallbacks();
    restoreAssetTypes();

    for (ChoreSet* set : {first, second}) {
        EXPECT_EQ(set->Block(), nullptr);
        // The name lives in the block, so both sets read as zero whatever they were constructed
        // with, and renaming reports zero too. The unload by name zero further down relies on
        // this.
        EXPECT_EQ(set->GetNameCrc(), 0u);
        EXPECT_EQ(set->SetName("Sword"), 0u);
        EXPECT_EQ(set->GetChoreCount(), 0);
        EXPECT_EQ(set->GetChore(0), nullptr);
        EXPECT_EQ(set->FindChore(NameCrc("Idle")), nullptr);
        EXPECT_EQ(set->FindBlock(NameCrc("Idle"), NameCrc("stand")), nullptr);
        EXPECT_EQ(set->RemoveChore(NameCrc("Idle")), nullptr);
        auto* chore = new Chore();
        chore->SetName("Run");
        set->AddChore(chore);   // destroyed: nowhere to keep it
        EXPECT_EQ(set->GetChoreCount(), 0);
        DefRAnimFullBlockNameCrc const start{int32_t(NameCrc("Idle")), int32_t(NameCrc("stand"))};
        // Ownership passes with the call, so the set has to destroy the connection just as it does
        // the chore.
        set->AddBlockConnection(new BlockConnection(start, start, nullptr, "DT_RANIM_BLOCK_CONNECTION"));
        // Refusing the file must not lock it: the set could not record it, and nothing would
        // release that lock later.
        EXPECT_FALSE(set->AddFile(walk));
        EXPECT_FALSE(set->HasFile(walk));
        EXPECT_EQ(FileLocks("walk.choreset.xml"), 0);
    }

    ChoreSetList& loaded = ChoreSet::GetLoadedChoreSets();
    // Added by hand because the load was refused; from here on the list owns both sets.
    loaded.push_back(first);
    loaded.push_back(second);
    // Both sets match the name zero, yet one call removes only the first match and leaves the
    // second for DestroyAll.
    ChoreSet::Unload(loaded, 0u, true);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], second);
    ChoreSet::DestroyAll(loaded);
    EXPECT_TRUE(loaded.empty());
    ASSERT_NE(FileItem("walk.choreset.xml"), nullptr);   // no set held it: it stays
    EXPECT_EQ(FileLocks("walk.choreset.xml"), 0);
    EXPECT_EQ(LockCount(NameCrc("idle_clip")), 0);
}

} // namespace
} // namespace ChoreSetTest
