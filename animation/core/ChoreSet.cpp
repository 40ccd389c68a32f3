/*
 * Holds the animation library as nested definition blocks: a chore set has chores, and a chore has
 * blocks, block groups and selecters. Adding methods take over the object passed in, and those
 * that refuse one delete it. Lookups compare name CRCs; a group name leads on to its first
 * element, or in SelectBlock to a selecter's choice. Bind must run once a block's events,
 * constraints and animations are set: it pairs window events, then locks clips and the overlay,
 * which ReleaseLocks gives back on destruction. Blended durations are measured along the block's
 * timewarp curve.
 */
#include "animation/core/ChoreSet.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockController.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/Constraint.h"
#include "animation/core/Overlay.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace Morvek::Animation {

namespace {

// The cast is unchecked, so T must be the class the field holds; GetParamSetter asks with
// dynamic_cast instead.
template <class T>
T* ObjectOf(Def::DefBlockArrayItem const& item)
{
    return item.mBlock ? static_cast<T*>(Def::DefBlockObject(item.mBlock)) : nullptr;
}

template <class T>
T* SingleObject(Def::DefBlockArrayItem const* items, uint32_t count)
{
    return count == 1 && items ? ObjectOf<T>(items[0]) : nullptr;
}

// Removes from the end, so no remaining element has to move; the loop ends because remove lowers
// this handle's mCount.
void ClearBlockArray(Def::FieldHandle field)
{
    while (field.mCount > 0)
        field.remove(int(field.mCount) - 1, true);
}

template <class T>
void ReplaceList(Def::FieldHandle field, T* const* objects, int count)
{
    ClearBlockArray(field);
    for (int i = 0; objects && i < count; ++i)
        if (objects[i])
            field.addItem(objects[i]->mDefType, objects[i]->mDefBlock);
}

// An empty blend set plays animation 0 alone.
BlendSet OrFirstAnimation(BlendSet const& set)
{
    if (!set.indices.empty())
        return set;
    BlendSet first;
    first.Add(0, 1.0f);
    return first;
}

} // namespace

// --- names ---------------------------------------------------------------------------

namespace {

// Sets a wrapped block's mName text and returns its CRC, stored in mNameCrc.
template <class D>
uint32_t SetNameFields(Def::DefinitionWrapperBase& object, D* block, const char* name)
{
    const char* text = name ? name : "";
    Def::FieldHandle field = Def::BlockHandle{object.mDefType, object.mDefBlock}.find("mName");
    if (field.mField)
        Def::DefSetStringField(&block->mName, 0xFFFFFFFFu, field.mField, text);
    block->mNameCrc = int32_t(NameCrc(text));
    return uint32_t(block->mNameCrc);
}

// The first element of a block array whose block's mNameCrc matches.
template <class D>
int FindByName(Def::DefBlockArrayItem const* items, uint32_t count, uint32_t nameCrc)
{
    for (uint32_t i = 0; items && i < count; ++i) {
        // The name is read at D's offset, so D must be the definition type this array holds. Null
        // blocks are passed over.
        auto const* block = static_cast<D const*>(items[i].mBlock);
        if (block && uint32_t(block->mNameCrc) == nameCrc)
            return int(i);
    }
    return -1;
}

} // namespace

// --- chore sets ----------------------------------------------------------------------

ChoreSet::ChoreSet(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt) {}

ChoreSet::ChoreSet(const char* name) : DefinitionWrapper("DT_RANIM_CHORE_SET")
{
    if (mDefBlock)
        SetName(name);
}

ChoreSet::~ChoreSet() { ReleaseFiles(); }

// Gives back one lock for each mFiles entry, the counterpart of AddFile. The entries stay in the
// list, so this must not run twice for the same locks.
void ChoreSet::ReleaseFiles()
{
    DefRAnimChoreSet const* d = Block();
    for (uint32_t i = 0; d && i < d->mFilesCount; ++i)
        AssetCatalog::UnlockAsset(AssetCatalog::FindItem(uint32_t(d->mFiles[i]), ASSET_TYPE_CHORE_SET));
}

uint32_t ChoreSet::SetName(const char* name) { return Block() ? SetNameFields(*this, Block(), name) : 0u; }

Chore* ChoreSet::GetChore(int index) const
{
    DefRAnimChoreSet const* d = Block();
    return d && index >= 0 && uint32_t(index) < d->mChoresCount ? ObjectOf<Chore>(d->mChores[index]) : nullptr;
}

Chore* ChoreSet::FindChore(uint32_t nameCrc) const
{
    DefRAnimChoreSet const* d = Block();
    return d ? GetChore(FindByName<DefRAnimChore>(d->mChores, d->mChoresCount, nameCrc)) : nullptr;
}

Animation::Block* ChoreSet::FindBlock(uint32_t choreCrc, uint32_t blockCrc) const
{
    Chore const* chore = FindChore(choreCrc);
    return chore ? chore->FindBlock(blockCrc) : nullptr;
}

// Takes ownership in each case: a refused chore is deleted here, so the caller must not use the
// pointer afterwards unless FindChore returns it.
void ChoreSet::AddChore(Chore* chore)
{
    if (chore == nullptr)
        return;
    // The first definition of a name wins; a set or chore without its block
    // has nowhere to keep it.
    if (mDefBlock == nullptr || chore->mDefBlock == nullptr || FindChore(chore->GetNameCrc()) != nullptr) {
        delete chore;
        return;
    }
    // The chore's add callback records this set's block as its parent.
    Def::BlockHandle{mDefType, mDefBlock}.find("mChores").addItem(chore->mDefType, chore->mDefBlock);
}

Chore* ChoreSet::RemoveChore(uint32_t nameCrc)
{
    if (Block() == nullptr)
        return nullptr;
    const int index = FindByName<DefRAnimChore>(Block()->mChores, Block()->mChoresCount, nameCrc);
    // Fetched before the removal, after which the index no longer names this chore.
    Chore* chore = GetChore(index);
    if (index >= 0)
        Def::BlockHandle{mDefType, mDefBlock}.find("mChores").remove(index, false);
    return chore;
}

void ChoreSet::AddBlockConnection(BlockConnection* connection)
{
    if (connection == nullptr)
        return;
    if (connection->Block() == nullptr) {
        delete connection;
        return;
    }
    DefRAnimFullBlockNameCrc const& start = connection->Block()->mStartBlock;
    // FindBlock follows groups, so a connection that starts at a group name is added to the block
    // that group resolves to. The end name is not checked.
    Animation::Block* block = FindBlock(uint32_t(start.mChoreCrc), uint32_t(start.mBlockCrc));
    if (block == nullptr) {
        delete connection;
        return;
    }
    block->AddConnection(connection);
}

bool ChoreSet::HasFile(uint32_t assetCrc) const
{
    DefRAnimChoreSet const* d = Block();
    for (uint32_t i = 0; d && i < d->mFilesCount; ++i)
        if (uint32_t(d->mFiles[i]) == assetCrc)
            return true;
    return false;
}

bool ChoreSet::AddFile(uint32_t assetCrc)
{
    if (mDefBlock == nullptr)
        return false;   // no record to release the lock by
    // Entry and lock go together, one of each per call, even for a file already listed; HasFile
    // tells beforehand.
    Def::BlockHandle{mDefType, mDefBlock}.find("mFiles").add<int>(int(assetCrc));
    AssetCatalog::LockAssetData(assetCrc, ASSET_TYPE_CHORE_SET, nullptr, nullptr, nullptr);
    return true;
}

// --- chores --------------------------------------------------------------------------

Chore::Chore(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt) {}

Chore::Chore(ChoreSet const* set) : DefinitionWrapper("DT_RANIM_CHORE")
{
    if (mDefBlock)
        Def::DefBlockParent(mDefBlock) = set ? set->mDefBlock : nullptr;
}

Chore::Chore(DefRAnimChore const& source) : DefinitionWrapper(Def::DefAdopt{0, nullptr})
{
    mDefType = Def::DefTypeFromName("DT_RANIM_CHORE");
    if (mDefType == 0)
        return;
    // The nested blocks get objects of their own through their create
    // callbacks; the copied first word still names the source's object.
    mDefBlock = Def::DefinitionNewDeepCopyBlock(&source, mDefType, false);
    Def::DefBlockObject(mDefBlock) = this;
    mOwnsBlock = true;
    mOwnsMemory = true;
    // GetChoreName reads the chore's name through a block's parent, so the copied blocks must name
    // this copy's block there.
    for (int i = 0; i < GetBlockCount(); ++i)
        if (Animation::Block* block = GetBlock(i))
            block->SetChore(*this);
    DefRAnimChore const* d = Block();
    for (uint32_t i = 0; i < d->mBlockGroupsCount; ++i)
        if (d->mBlockGroups[i].mBlock)
            Def::DefBlockParent(d->mBlockGroups[i].mBlock) = mDefBlock;
}

uint32_t Chore::SetName(const char* name) { return SetNameFields(*this, Block(), name); }

Animation::Block* Chore::GetBlock(int index) const
{
    DefRAnimChore const* d = Block();
    return index >= 0 && uint32_t(index) < d->mBlocksCount ? ObjectOf<Animation::Block>(d->mBlocks[index]) : nullptr;
}

// Follows names until one belongs to a block. Blocks are tried before groups, so a block hides a
// group of the same name. For group G with elements W and R, the first pass finds the group, the
// name becomes W, and the second pass returns W's index. An empty group gives -1.
int Chore::FindBlockIndex(uint32_t nameCrc) const
{
    DefRAnimChore const* d = Block();
    for (int depth = 0; depth <= kMaxNameDepth; ++depth) {
        const int index = FindByName<DefRAnimBlock>(d->mBlocks, d->mBlocksCount, nameCrc);
        if (index >= 0)
            return index;
        const int group = FindByName<DefRAnimBlockGroup>(d->mBlockGroups, d->mBlockGroupsCount, nameCrc);
        if (group < 0)
            return -1;
        auto const* g = static_cast<DefRAnimBlockGroup const*>(d->mBlockGroups[group].mBlock);
        if (g->mElementNamesCount == 0)
            return -1;
        nameCrc = uint32_t(g->mElementNames[0]);
    }
    return -1;   // too deep: a group chain that comes back to itself ends here
}

Animation::Block* Chore::FindBlock(uint32_t nameCrc) const { return GetBlock(FindBlockIndex(nameCrc)); }

// Finds a group by its own name without following its elements, so callers can tell a group name
// from a block name.
BlockGroup* Chore::FindBlockGroup(uint32_t nameCrc) const
{
    DefRAnimChore const* d = Block();
    const int index = FindByName<DefRAnimBlockGroup>(d->mBlockGroups, d->mBlockGroupsCount, nameCrc);
    return index >= 0 ? ObjectOf<BlockGroup>(d->mBlockGroups[index]) : nullptr;
}

BlockSelecter* Chore::FindBlockSelecter(uint32_t nameCrc) const
{
    DefRAnimChore const* d = Block();
    for (uint32_t i = 0; i < d->mBlockSelectersCount; ++i) {
        auto const* s = static_cast<DefRAnimBlockSelecter const*>(d->mBlockSelecters[i].mBlock);
        // Comparing the block part is enough: AddBlockSelecter refuses a selecter whose chore part
        // is not this chore.
        if (s && uint32_t(s->mSelectionNameCrc.mBlockCrc) == nameCrc)
            return ObjectOf<BlockSelecter>(d->mBlockSelecters[i]);
    }
    return nullptr;
}

// Each round finds a selecter for the name and runs it; an answer that names a group becomes the
// next round's name, anything else is looked up as a block. If Walk's selecter answers group Fast
// and Fast has no selecter, the second round returns Fast's first block. Null means that a
// selecter chose nothing, that the name is unknown or that groups kept leading on past
// kMaxNameDepth.
Animation::Block* Chore::SelectBlock(uint32_t nameCrc, BlockSelectionContext const& context) const
{
    for (int depth = 0; depth <= kMaxNameDepth; ++depth) {
        BlockSelecter* selecter = nullptr;
        // The playing block's own selecters come before the chore's, so a block can steer what
        // follows it. They are matched on the full name, chore part included.
        if (context.mActiveController) {
            DefRAnimFullBlockNameCrc full{};
            full.mChoreCrc = int32_t(GetNameCrc());
            full.mBlockCrc = int32_t(nameCrc);
            if (DefRAnimBlockSelecter* s = context.mActiveController->GetBlock().FindBlockSelecter(full))
                selecter = static_cast<BlockSelecter*>(Def::DefBlockObject(s));
        }
        if (selecter == nullptr)
            selecter = FindBlockSelecter(nameCrc);
        if (selecter == nullptr)
            return FindBlock(nameCrc);
        const uint32_t result = selecter->Select(context);
        if (result == 0)
            return nullptr;
        if (FindBlockGroup(result) == nullptr)
            return FindBlock(result);
        nameCrc = result;   // a group: its name is selected again
    }
    return nullptr;
}

// There is no check for a name already present: FindBlockIndex returns the earlier block, so a
// later one of the same name stays hidden.
void Chore::AddBlock(Animation::Block* block)
{
    if (block)
        Def::BlockHandle{mDefType, mDefBlock}.find("mBlocks").addItem(block->mDefType, block->mDefBlock);
}

// The removed block is handed to the caller. The name goes through FindBlockIndex, so a group name
// takes out the block it resolves to.
Animation::Block* Chore::RemoveBlock(uint32_t nameCrc)
{
    const int index = FindBlockIndex(nameCrc);
    Animation::Block* block = GetBlock(index);
    if (index >= 0)
        Def::BlockHandle{mDefType, mDefBlock}.find("mBlocks").remove(index, false);
    return block;
}

// The newest group of a name replaces older ones, the reverse of AddChore, where the first stays.
void Chore::AddBlockGroup(BlockGroup* group)
{
    if (group == nullptr)
        return;
    Def::FieldHandle groups = Def::BlockHandle{mDefType, mDefBlock}.find("mBlockGroups");
    const uint32_t name = uint32_t(group->Block()->mNameCrc);
    // Backwards, so a removal shifts just elements that have already been looked at.
    for (int i = int(groups.mCount) - 1; i >= 0; --i) {
        auto const* g = static_cast<DefRAnimBlockGroup const*>(Block()->mBlockGroups[i].mBlock);
        if (g && uint32_t(g->mNameCrc) == name && g != group->Block())
            groups.remove(i, true);
    }
    groups.addItem(group->mDefType, group->mDefBlock);
}

void Chore::AddBlockSelecter(BlockSelecter* selecter)
{
    if (selecter == nullptr)
        return;
    DefRAnimFullBlockNameCrc const name = selecter->Block()->mSelectionNameCrc;
    // A selecter for another chore is deleted, because FindBlockSelecter compares the block part
    // alone and would mix the two up.
    if (uint32_t(name.mChoreCrc) != GetNameCrc()) {
        delete selecter;
        return;
    }
    Def::FieldHandle selecters = Def::BlockHandle{mDefType, mDefBlock}.find("mBlockSelecters");
    for (int i = int(selecters.mCount) - 1; i >= 0; --i) {
        auto const* s = static_cast<DefRAnimBlockSelecter const*>(Block()->mBlockSelecters[i].mBlock);
        // An older selecter for the same name is removed, since the lookup would return it before
        // the new one.
        if (s && s->mSelectionNameCrc.mBlockCrc == name.mBlockCrc && s != selecter->Block())
            selecters.remove(i, true);
    }
    selecters.addItem(selecter->mDefType, selecter->mDefBlock);
}

void Chore::AddBlockSelecters(BlockSelecter* const* selecters, int count)
{
    for (int i = 0; selecters && i < count; ++i)
        AddBlockSelecter(selecters[i]);
}

void Chore::BindBlocks()
{
    for (int i = 0; i < GetBlockCount(); ++i)
        if (Animation::Block* block = GetBlock(i))
            block->Bind();
}

// --- block groups --------------------------------------------------------------------

BlockGroup::BlockGroup(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt) {}

BlockGroup::BlockGroup(Chore const* chore) : DefinitionWrapper("DT_RANIM_BLOCK_GROUP")
{
    if (mDefBlock)
        Def::DefBlockParent(mDefBlock) = chore ? chore->mDefBlock : nullptr;
}

uint32_t BlockGroup::SetName(const char* name) { return SetNameFields(*this, Block(), name); }

void BlockGroup::AddElementName(uint32_t nameCrc)
{
    // Duplicates are dropped, and order matters: FindBlockIndex follows the first element, and a
    // descriptor selecter prefers the earlier of equal matches.
    DefRAnimBlockGroup const* d = Block();
    for (uint32_t i = 0; i < d->mElementNamesCount; ++i)
        if (uint32_t(d->mElementNames[i]) == nameCrc)
            return;
    Def::BlockHandle{mDefType, mDefBlock}.find("mElementNames").add<int>(int(nameCrc));
}

uint32_t BlockGroup::GetElementName(int index) const
{
    DefRAnimBlockGroup const* d = Block();
    return index >= 0 && uint32_t(index) < d->mElementNamesCount ? uint32_t(d->mElementNames[index]) : 0u;
}

// --- blocks --------------------------------------------------------------------------

Block::Block(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt), mBlockClass(NameCrc("Regular")) {}

Block::Block(const char* typeName) : DefinitionWrapper(typeName), mBlockClass(NameCrc("Regular"))
{
    if (mDefBlock)
        SetName("");
}

Block::~Block()
{
    // The asset locks are given back even when this object does not own the definition block; just
    // the connections depend on mOwnsBlock.
    ReleaseLocks();
    if (mDefBlock && mDefType && mOwnsBlock) {
        // The connections go with the block, their memory with them.
        const bool owned = Def::DefGetOwnsMemory();
        // This switch is not the block's own but shared by the definition code, so the earlier
        // value is restored below.
        Def::DefSetOwnsMemory(true);
        ClearBlockArray(Def::BlockHandle{mDefType, mDefBlock}.find("mConnections"));
        Def::DefSetOwnsMemory(owned);
    }
}

void Block::ReleaseLocks()
{
    // Null items stand for clips the catalog did not return, which hold no lock. The clip and
    // overlay pointers are dropped along with the locks that Bind took for them.
    for (AssetCatalogItem* item : mClipItems)
        if (item)
            AssetCatalog::UnlockAsset(item);
    mClipItems.clear();
    mClips.clear();
    if (mOverlayItem)
        AssetCatalog::UnlockAsset(mOverlayItem);
    mOverlayItem = nullptr;
    mOverlay = nullptr;
    mOverlayBoneCrcs.clear();
}

void Block::SetBlockClass(const char* name) { mBlockClass = NameCrc(name); }

uint32_t Block::SetName(const char* name)
{
    const char* text = name ? name : "";
    Def::FieldHandle field = Def::BlockHandle{mDefType, mDefBlock}.find("mName");
    if (!field.IsEmpty() && field.mField)
        Def::DefSetStringField(&Def()->mName, 0xFFFFFFFFu, field.mField, text);
    Def()->mNameCrc = int32_t(NameCrc(text));
    return uint32_t(Def()->mNameCrc);
}

void Block::SetChore(Chore const& chore) { Def::DefBlockParent(mDefBlock) = chore.mDefBlock; }

void Block::NameFromAnimation()
{
    DefRAnimBlock* d = Def();
    // A name already set is kept, and with several animations there is no single clip to name the
    // block after.
    if ((d->mName && d->mName[0]) || d->mAnimInfosCount != 1)
        return;
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[0].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return;
    const char* name = TrackSetData(data).GetName();
    // Done before the unlock, because the text comes from the clip's data.
    SetName(name ? name : "");
    AssetCatalog::UnlockAsset(item);
}

bool Block::IsWellFormed(std::string* report) const
{
    DefRAnimBlock const* d = Def();
    const bool named = d->mName && d->mName[0];
    if (named && d->mAnimInfosCount > 0)
        return true;
    if (report) {
        std::string text = "Block is not well formed";
        if (!named) {
            // The count covers all animations, but clips that fail to load are not listed, so 3
            // animations with one missing give 3 in the text and two names below it.
            text += ": no name can be resolved.  Block has " + std::to_string(d->mAnimInfosCount) + " animations:";
            for (uint32_t i = 0; i < d->mAnimInfosCount; ++i) {
                AssetCatalogItem* item = nullptr;
                void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[i].mAnimID), ASSET_TYPE_ANIMATION, &item);
                if (data == nullptr)
                    continue;
                const char* name = TrackSetData(data).GetName();
                text += "\n\t" + std::string(name ? name : "");
                AssetCatalog::UnlockAsset(item);
            }
        } else {
            text += std::string(" ") + d->mName + ": it has no animations.";
        }
        *report = text + "\n";
    }
    return false;
}

namespace {
template <class T>
void SetSingleRecord(Def::FieldHandle field, T* object)
{
    // Setting the object already held changes nothing; without this check the clearing below would
    // remove the very record about to be added.
    if (object && field.mCount == 1 && static_cast<Def::DefBlockArrayItem*>(field.mData)[0].mBlock == object->mDefBlock)
        return;
    ClearBlockArray(field);
    if (object)
        field.addItem(object->mDefType, object->mDefBlock);
}
} // namespace

// These six fields hold at most one record each, and null empties the field. The getters below
// read a count other than 1 as no record.
void Block::SetFadeInEvent(BlockEventFadeIn* e) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mFadeInEvent"), e); }
void Block::SetFadeOutEvent(BlockEventFadeOut* e) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mFadeOutEvent"), e); }
void Block::SetParamSetter(ParamSetter* s) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mParamSetter"), s); }
void Block::SetParamMap(ParamMap* m) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mParamMap"), m); }
void Block::SetTimewarpCurve(TimewarpCurve* c) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mTimewarpCurve"), c); }
void Block::SetAutoTransition(AutoTransition* t) { SetSingleRecord(Def::BlockHandle{mDefType, mDefBlock}.find("mAutoTransition"), t); }
// These five replace the whole list. Bind pairs events and constraints once, so those lists must
// be final before it runs.
void Block::SetEvents(BlockEvent* const* e, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mEvents"), e, n); }
void Block::SetConstraints(Constraint* const* c, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mConstraints"), c, n); }
void Block::SetModifiers(BlockModifier* const* m, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mModifiers"), m, n); }
void Block::SetBlockSelecters(BlockSelecter* const* s, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mBlockSelecters"), s, n); }
void Block::SetParamComputers(ParamComputer* const* c, int n) { ReplaceList(Def::BlockHandle{mDefType, mDefBlock}.find("mParamComputers"), c, n); }

void Block::AddConnection(BlockConnection* connection)
{
    if (connection)
        Def::BlockHandle{mDefType, mDefBlock}.find("mConnections").addItem(connection->mDefType, connection->mDefBlock);
}

// To be called before Bind, which sizes mClips from this list.
void Block::SetAnimInfos(DefRAnimAnimInfo const* infos, int count)
{
    Def::BlockHandle{mDefType, mDefBlock}.find("mAnimInfos").setArray(infos, count < 0 ? 0 : count);
}

void Block::SetDescriptors(const int32_t* crcs, int count)
{
    Def::BlockHandle{mDefType, mDefBlock}.find("mDescriptors").setArray(crcs, count < 0 ? 0 : count);
}

BlockEvent* Block::GetEvent(int index) const
{
    DefRAnimBlock const* d = Def();
    if (index < 0 || uint32_t(index) >= d->mEventsCount || d->mEvents == nullptr)
        return nullptr;
    return ObjectOf<BlockEvent>(d->mEvents[index]);
}

// The parent link is taken to be a chore's block; a block without a parent has the chore name 0.
uint32_t Block::GetChoreName() const
{
    void* parent = ParentBlock();
    return parent ? uint32_t(static_cast<DefRAnimChore*>(parent)->mNameCrc) : 0u;
}

bool Block::HasDescriptor(uint32_t crc) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mDescriptorsCount; ++i)
        if (uint32_t(d->mDescriptors[i]) == crc)
            return true;
    return false;
}

// Compares data addresses rather than names, so it gives -1 until Bind has filled mClips, and the
// lower index when one clip is listed twice. The lock is needed just to learn the address; the
// clips in mClips are held by Bind's own locks.
int Block::GetAnimIndex(uint32_t animNameCrc) const
{
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(animNameCrc, ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return -1;
    AssetCatalog::UnlockAsset(item);
    for (size_t i = 0; i < mClips.size(); ++i)
        if (mClips[i] == data)
            return int(i);
    return -1;
}

const void* Block::GetAnimClip(int index) const
{
    return index >= 0 && size_t(index) < mClips.size() ? mClips[size_t(index)] : nullptr;
}

float Block::GetAnimLength(int index) const
{
    if (const TimewarpCurve* curve = GetBlockCurve(*this)) {
        // With a curve the table decides alone: last value minus first for this animation, so
        // values from 0.5 to 2.0 give 1.5. An unusable table or an index outside it gives 0 rather
        // than the clip's duration.
        const TimewarpTable table = curve->GetTable();
        if (table.IsValid() && index >= 0 && index < table.dimension)
            return table.Evaluate(index, float(table.count - 1)) - table.Evaluate(index, 0.0f);
        return 0.0f;
    }
    DefRAnimBlock const* d = Def();
    if (index < 0 || uint32_t(index) >= d->mAnimInfosCount)
        return 0.0f;
    if (const void* clip = GetAnimClip(index))
        return TrackSetData(const_cast<void*>(clip)).GetDuration();
    // Before Bind, or for a clip it did not find, the asset is locked just long enough to read its
    // duration.
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[index].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return 0.0f;
    const float duration = TrackSetData(data).GetDuration();
    AssetCatalog::UnlockAsset(item);
    return duration;
}

ParamMap* Block::GetParamMap() const { return SingleObject<ParamMap>(Def()->mParamMap, Def()->mParamMapCount); }

void Block::ComputeAnimParams(int anim, const int* indices, int count, float u, float* out) const
{
    if (const TimewarpCurve* curve = GetBlockCurve(*this)) {
        // Keeps u on the table's positions: with a count of 31, 42 becomes 30 and -2 becomes 0.
        // Without a curve u goes on unchanged.
        const float last = float(curve->GetTable().count - 1);
        u = u < 0.0f ? 0.0f : (u > last ? last : u);
    }
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mParamComputersCount; ++i) {
        ParamComputer* computer = ObjectOf<ParamComputer>(d->mParamComputers[i]);
        // Computers for another parameter type are skipped. Those that match are given the same
        // out in list order, and if none does, out stays untouched.
        if (computer != nullptr && computer->Block()->mParamType == d->mParamType)
            computer->Compute(*this, anim, indices, count, u, out);
    }
}

ParamSetter* Block::GetParamSetter() const
{
    // The game's setter records may carry objects of other classes: ask, do not assume.
    DefRAnimBlock const* d = Def();
    if (d->mParamSetterCount != 1 || d->mParamSetter == nullptr || d->mParamSetter[0].mBlock == nullptr)
        return nullptr;
    return dynamic_cast<ParamSetter*>(Def::DefBlockObject(d->mParamSetter[0].mBlock));
}

// Reads the record itself, not its object, so it answers even where GetParamSetter gives null for
// an object of another class.
int32_t Block::GetParamSetterMode() const
{
    DefRAnimBlock const* d = Def();
    if (d->mParamSetterCount != 1 || d->mParamSetter == nullptr || d->mParamSetter[0].mBlock == nullptr)
        return 0;
    return static_cast<DefRAnimParamSetter*>(d->mParamSetter[0].mBlock)->mDefaultWhenActive;
}

BlockEventFadeIn* Block::GetFadeInEvent() const
{
    return SingleObject<BlockEventFadeIn>(Def()->mFadeInEvent, Def()->mFadeInEventCount);
}

BlockEventFadeOut* Block::GetFadeOutEvent() const
{
    return SingleObject<BlockEventFadeOut>(Def()->mFadeOutEvent, Def()->mFadeOutEventCount);
}

// Tried in order: no event gives the system default, a fixed duration is taken as it is, and
// otherwise the time is measured along the curve from its start to the event's blended position.
float Block::GetFadeInDuration(BlendSet const& blendSet) const
{
    BlockEventFadeIn* fade = GetFadeInEvent();
    if (fade == nullptr)
        return GetAnimSystemOptions().mDefaultTransitionDuration;
    if (fade->FadeInBlock()->mIsFixedDuration)
        return fade->FadeInBlock()->mFixedDuration;
    const TimewarpCurve* curve = GetBlockCurve(*this);
    if (curve == nullptr)
        return 0.0f;
    // Kept in a local because View() refers to its arrays and must not outlive it.
    const BlendSet set = OrFirstAnimation(blendSet);
    return curve->TimeFromStart(set.View(), fade->GetEventU(set));
}

// The mirror of GetFadeInDuration: the time from the fade-out event to the end of the curve, so an
// event further along gives a shorter duration.
float Block::ComputeDuration(BlendSet const& blendSet) const
{
    BlockEventFadeOut* fade = GetFadeOutEvent();
    if (fade == nullptr)
        return GetAnimSystemOptions().mDefaultFadeOutOffset;
    const TimewarpCurve* curve = GetBlockCurve(*this);
    if (curve == nullptr)
        return 0.0f;
    const BlendSet set = OrFirstAnimation(blendSet);
    return curve->TimeToEnd(set.View(), fade->GetEventU(set));
}

float Block::GetWarpedLength(BlendSet const& blendSet) const
{
    const TimewarpCurve* curve = GetBlockCurve(*this);
    // The temporary set lives until the whole expression ends, which covers the call that reads
    // its view.
    return curve ? curve->TimeToEnd(OrFirstAnimation(blendSet).View(), 0.0f) : 0.0f;
}

float Block::GetFirstEventTime(BlendSet const& blendSet) const
{
    const TimewarpCurve* curve = GetBlockCurve(*this);
    if (curve == nullptr)
        return 0.0f;
    // The events are kept in the order they were read, not by time.
    const BlendSet set = OrFirstAnimation(blendSet);
    // -1 marks that no event has been seen, which relies on event positions not being negative.
    // Events at 12, 4 and 9 leave 4, and the result is the time from the start to 4; without
    // events it is 0.
    float first = -1.0f;
    for (int i = 0; i < GetEventCount(); ++i)
        if (const BlockEvent* event = GetEvent(i))
            if (const float u = event->GetEventU(set); first < 0.0f || u < first)
                first = u;
    return first < 0.0f ? 0.0f : curve->TimeFromStart(set.View(), first);
}

DefRAnimBlockConnection* Block::FindConnectionByName(DefRAnimFullBlockNameCrc const& fullName) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mConnectionsCount; ++i) {
        auto* c = static_cast<DefRAnimBlockConnection*>(d->mConnections[i].mBlock);
        if (c && SameBlockName(c->mEndBlock, fullName))
            return c;
    }
    return nullptr;
}

DefRAnimBlockConnection* Block::GetConnectionTo(Block const& target) const
{
    DefRAnimFullBlockNameCrc name{};
    name.mChoreCrc = int32_t(target.GetChoreName());
    name.mBlockCrc = target.Def()->mNameCrc;
    return FindConnectionByName(name);
}

int32_t Block::GetTransitionType(Block const& target) const
{
    // A connection to this target overrides the type the target itself carries as its default.
    if (DefRAnimBlockConnection const* c = GetConnectionTo(target))
        return c->mTransitionType;
    return target.Def()->mDefaultTransitionType;
}

DefRAnimBlockSelecter* Block::FindBlockSelecter(DefRAnimFullBlockNameCrc const& fullName) const
{
    DefRAnimBlock const* d = Def();
    for (uint32_t i = 0; i < d->mBlockSelectersCount; ++i) {
        auto* s = static_cast<DefRAnimBlockSelecter*>(d->mBlockSelecters[i].mBlock);
        if (s && SameBlockName(s->mSelectionNameCrc, fullName))
            return s;
    }
    return nullptr;
}

uint8_t Block::GetEventIndex(BlockEvent const* event) const
{
    DefRAnimBlock const* d = Def();
    if (event == nullptr)
        return kNoEvent;
    // Compares definition blocks, not objects. The kMaxEvents bound keeps the result within a byte
    // and apart from kNoEvent.
    for (uint32_t i = 0; i < d->mEventsCount && i < uint32_t(kMaxEvents); ++i)
        if (d->mEvents[i].mBlock == event->mDefBlock)
            return uint8_t(i);
    return kNoEvent;
}

// Joins each PreBegin event with the nearest free PreEnd of the same mWindowID, taking the begins
// in list order. Bind calls it after trimming the events and before the constraints set their own
// pairs.
void Block::PairWindowEvents()
{
    const int count = GetEventCount();
    for (int i = 0; i < count; ++i)
        if (BlockEvent* e = GetEvent(i))
            e->Unpair();
    std::vector<bool> paired(size_t(count), false);
    const int anims = GetAnimCount();
    for (int b = 0; b < count; ++b) {
        BlockEvent* begin = GetEvent(b);
        if (begin == nullptr || paired[size_t(b)] || begin->WindowType() != kWindowPreBegin)
            continue;
        int best = -1;
        float bestDistance = 0.0f;
        for (int c = 0; c < count; ++c) {
            BlockEvent* candidate = GetEvent(c);
            if (c == b || candidate == nullptr || paired[size_t(c)] || candidate->WindowType() != kWindowPreEnd ||
                candidate->Block()->mWindowID != begin->Block()->mWindowID)
                continue;
            // The largest gap over the animations counts, since an event's position can differ
            // between them. With a begin at 10 in two animations, an end at 14 and 18 has distance
            // 8 and one at 16 and 16 has 6, so the second is nearer. On a tie the earlier
            // candidate stays.
            float distance = 0.0f;
            for (int j = 0; j < anims; ++j)
                distance = std::max(distance, candidate->GetEventUForAnim(j) - begin->GetEventUForAnim(j));
            if (best < 0 || distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        if (best < 0)
            return;  // pairing stops at the first PreBegin without a PreEnd
        BlockEvent::PairWindow(*begin, *GetEvent(best));
        paired[size_t(b)] = paired[size_t(best)] = true;
    }
}

// Prepares the block for playing, once. The steps depend on one another: surplus events go before
// pairing, so no pair refers to a removed event, and clips load before the plant constraints
// receive them.
void Block::Bind()
{
    if (mBound)
        return;
    DefRAnimBlock* d = Def();
    if (d->mEventsCount > uint32_t(kMaxEvents)) {
        // Event indices are bytes with 255 for none: later events could not be told apart.
        std::fprintf(stderr, "block \"%s\": %u events, only the first %d are kept\n", d->mName ? d->mName : "",
                     d->mEventsCount, kMaxEvents);
        // Cutting from the end leaves the indices of the kept events as they were.
        Def::FieldHandle events = Def::BlockHandle{mDefType, mDefBlock}.find("mEvents");
        while (events.mCount > uint32_t(kMaxEvents))
            events.remove(int(events.mCount) - 1, true);
    }
    PairWindowEvents();
    for (uint32_t i = 0; i < d->mConstraintsCount; ++i) {
        auto* c = static_cast<DefRAnimConstraint*>(d->mConstraints[i].mBlock);
        if (c == nullptr)
            continue;
        BlockEvent* begin = SingleObject<BlockEvent>(c->mBeginEvent, c->mBeginEventCount);
        BlockEvent* end = SingleObject<BlockEvent>(c->mEndEvent, c->mEndEventCount);
        // A constraint's explicit events override the pairing by window ID. Both are unpaired
        // first, as each may already be joined to a different event.
        if (begin && end) {
            begin->Unpair();
            end->Unpair();
            BlockEvent::PairWindow(*begin, *end);
        }
    }
    // Filled with null first, so index i stands for animation i in both lists even when the
    // catalog lacks the clip.
    mClips.assign(d->mAnimInfosCount, nullptr);
    mClipItems.assign(d->mAnimInfosCount, nullptr);
    for (uint32_t i = 0; i < d->mAnimInfosCount; ++i)
        mClips[i] = AssetCatalog::GetAssetData(uint32_t(d->mAnimInfos[i].mAnimID), ASSET_TYPE_ANIMATION, &mClipItems[i]);
    for (uint32_t i = 0; i < d->mConstraintsCount; ++i)
        if (auto* plant = dynamic_cast<PlantConstraint*>(ObjectOf<Constraint>(d->mConstraints[i])))
            plant->SetAnimations(mClips);
    // A key of 0 means no overlay. The bone CRCs are prepared from the overlay's data, so they
    // wait until it has loaded.
    if (d->mOverlayKey != 0 && mOverlay == nullptr) {
        mOverlay = AssetCatalog::GetAssetData(uint32_t(d->mOverlayKey), ASSET_TYPE_ANIM_OVERLAY, &mOverlayItem);
        if (mOverlay)
            mOverlayBoneCrcs = PrepareOverlayBoneCrcs(*static_cast<const DefAnimOverlay*>(mOverlay));
    }
    // Set even if a clip or the overlay was not found, so later calls do not look for it again.
    mBound = true;
}

} // namespace Morvek::Animation
