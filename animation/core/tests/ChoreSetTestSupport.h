/*
 * Builds chore-set files as parsed definitions in memory and runs them through the catalog. A test
 * makes a file, adds chores, blocks, groups and connections to it, publishes it under an asset
 * name and then loads it by that name. A file belongs to the fixture until it is published and to
 * its catalog item afterwards, and the teardown frees each kind by its own route. Two unload
 * callbacks decide what an unload does: a chore-set file is deleted, while an animation only
 * leaves its name crc in a shared list.
 */
#pragma once
// Chore-set files held by the catalog for tests: parsed-file definitions
// built in memory or read from text, published under their asset names and
// released again, with the loaded chore sets, at the end.

#include "animation/core/BlockConnection.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/tests/BlockTestSupport.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ChoreSetTest {

using namespace Morvek::Animation;

// The callbacks are plain functions with no fixture to write to, so the record sits in a
// function-local static; as the function is inline, every source file that includes it shares the
// one list.
inline std::vector<uint32_t>& UnloadedAnimations()
{
    static std::vector<uint32_t> unloaded;
    return unloaded;
}

// Animations stay where the test put them; the unload is only recorded.
inline void RecordAnimationUnload(AssetCatalogItem* item, uint32_t, bool) { UnloadedAnimations().push_back(item->mNameCrc); }

// The item's data is the definition handed over in Publish. The pointer is cleared after the
// delete so that the item does not go on naming freed memory.
inline void FreeFileDefinition(AssetCatalogItem* item, uint32_t, bool)
{
    Def::DefinitionDelete(static_cast<Def::Definition*>(item->mData));
    item->mData = nullptr;
}

class ChoreSetFixture : public BlockTest::BlockFixture {
protected:
    void SetUp() override
    {
        BlockFixture::SetUp();
        // The list outlives the fixture, so names left by an earlier test have to go first.
        UnloadedAnimations().clear();
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::ChoreSet, FreeFileDefinition);
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Animation, RecordAnimationUnload);
    }
    void TearDown() override
    {
        // The loaded sets go before the files, so none is left when the definitions are deleted
        // below.
        ChoreSet::DestroyAll(ChoreSet::GetLoadedChoreSets());
        for (uint32_t crc : mFileCrcs)
            if (AssetCatalogItem* item = AssetCatalog::FindItem(crc, ASSET_TYPE_CHORE_SET)) {
                // Drops any lock a test left behind, so the item goes into the unload with a count
                // of zero.
                item->mLockCount = 0;
                AssetCatalog::UnloadAsset(item, true);
                AssetCatalog::RemoveItem(crc, ASSET_TYPE_CHORE_SET);
            }
        // Publish takes a file off this list, so what is left here has no catalog item and no
        // record is deleted twice.
        for (Def::Definition* record : mUnpublished)
            Def::DefinitionDelete(record);
        UnloadedAnimations().clear();
        BlockFixture::TearDown();
    }

    // A new, empty parsed file; the fixture frees it unless it is published.
    Def::Definition* NewFile()
    {
        // The record ends in Def::DefinitionDelete whichever way it goes, so it comes from Def's
        // own allocator and not from new.
        auto* record = static_cast<Def::Definition*>(
            Def::DefAlloc(sizeof(Def::Definition), alignof(Def::Definition), "ChoreSetTest", nullptr));
        Def::DefinitionInit(record);
        record->mType = Def::DefTypeFromName("DT_RANIM_CHORE_SET_FILE");
        record->mData = Def::DefinitionNewBlock(record->mType, true);
        mUnpublished.push_back(record);
        return record;
    }
    static Def::FieldHandle FileField(Def::Definition* file, const char* name)
    {
        return Def::BlockHandle{file->mType, file->mData}.find(name);
    }
    static Chore* AddChore(Def::Definition* file, const char* name)
    {
        auto* chore = new Chore();
        chore->SetName(name);
        // The file receives the chore's definition block with its type; the returned object is
        // what AddBlock and AddGroup work on.
        FileField(file, "mChores").addItem(chore->mDefType, chore->mDefBlock);
        return chore;
    }
    // A block of one clip, named (the clip is registered when not yet).
    Block* AddBlock(Chore* chore, const char* name, const char* clip)
    {
        // Blocks may share a clip; the crc check keeps it from being registered a second time.
        if (std::find(mClipCrcs.begin(), mClipCrcs.end(), NameCrc(clip)) == mClipCrcs.end())
            AddClip(clip, 1.0, false);
        auto* block = new Block("DT_RANIM_BLOCK");
        block->SetName(name);
        DefRAnimAnimInfo info{};
        info.mAnimID = int32_t(NameCrc(clip));
        info.mLengthOverride = -1.0f;
        info.mTranslationScale = 1.0f;
        block->SetAnimInfos(&info, 1);
        chore->AddBlock(block);
        return block;
    }
    // Elements are stored as name crcs and are not looked up here, so a group may be added before
    // the blocks it names.
    static BlockGroup* AddGroup(Chore* chore, const char* name, std::vector<const char*> const& elements)
    {
        auto* group = new BlockGroup(chore);
        group->SetName(name);
        for (const char* element : elements)
            group->AddElementName(NameCrc(element));
        chore->AddBlockGroup(group);
        return group;
    }
    static void AddConnection(Def::Definition* file, const char* startChore, const char* startBlock,
                              const char* endChore, const char* endBlock)
    {
        DefRAnimFullBlockNameCrc start{int32_t(NameCrc(startChore)), int32_t(NameCrc(startBlock))};
        DefRAnimFullBlockNameCrc end{int32_t(NameCrc(endChore)), int32_t(NameCrc(endBlock))};
        // Two points, (0, 0) and (1, 1): a position in the start block matches the same position
        // in the end block.
        const float points[] = {0.0f, 0.0f, 1.0f, 1.0f};
        auto* registration = new BlockRegistration(2, points, 2, "DT_RANIM_BLOCK_REGISTRATION");
        auto* connection = new BlockConnection(start, end, registration, "DT_RANIM_BLOCK_CONNECTION");
        FileField(file, "mBlockConnections").addItem(connection->mDefType, connection->mDefBlock);
    }
    // Hands the file to the catalog under the asset name.
    void Publish(const char* assetName, Def::Definition* file)
    {
        const uint32_t crc = AssetCatalog::AssetNameCrc(assetName, false);
        // A failed assert returns from here, so the file stays on the unpublished list and is
        // still freed at the end.
        ASSERT_NE(AssetCatalog::GetOrAddItem(crc, ASSET_TYPE_CHORE_SET, 0, file, 16), nullptr);
        mUnpublished.erase(std::remove(mUnpublished.begin(), mUnpublished.end(), file), mUnpublished.end());
        mFileCrcs.push_back(crc);
    }
    static AssetCatalogItem* FileItem(const char* assetName)
    {
        return AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(assetName, false), ASSET_TYPE_CHORE_SET);
    }
    // Gives -1 when the catalog has no such item, which keeps a missing file apart from one with
    // no locks.
    static int32_t FileLocks(const char* assetName)
    {
        AssetCatalogItem* item = FileItem(assetName);
        return item ? item->mLockCount.load() : -1;
    }
    static bool Load(const char* file, const char* set = nullptr)
    {
        ChoreSetDefParser parser;
        return ChoreSet::Load(parser, file, set);
    }
    // Goes by NameCrc of the set's name, whereas FileItem hashes an asset name through
    // AssetNameCrc.
    static ChoreSet* Loaded(const char* name)
    {
        return ChoreSet::FindLoaded(ChoreSet::GetLoadedChoreSets(), NameCrc(name));
    }

    std::vector<uint32_t> mFileCrcs;
    std::vector<Def::Definition*> mUnpublished;
};

} // namespace ChoreSetTest
