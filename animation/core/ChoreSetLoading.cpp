// Loading chore-set files into the registry of loaded chore sets, and
// unloading sets with the files (and animations) only they held.

#include "animation/core/BlockConnection.h"
#include "animation/core/ChoreSet.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include <algorithm>

namespace Morvek::Animation {

namespace {

// The registry outlives every caller; what is left in it at exit goes then.
struct LoadedChoreSets {
    ChoreSetList sets;
    ~LoadedChoreSets() { ChoreSet::DestroyAll(sets); }
};

// Adds the set's files to the list of distinct files, up to the limit;
// false once a file past the limit came (the rest are not collected).
bool CollectFiles(ChoreSet const& set, std::vector<uint32_t>& files)
{
    DefRAnimChoreSet const* d = set.Block();
    for (uint32_t i = 0; d && i < d->mFilesCount; ++i) {
        const uint32_t crc = uint32_t(d->mFiles[i]);
        if (std::find(files.begin(), files.end(), crc) != files.end())
            continue;
        if (files.size() >= size_t(ChoreSet::kMaxUnloadedFiles))
            return false;
        files.push_back(crc);
    }
    return true;
}

void UnloadFiles(std::vector<uint32_t> const& files)
{
    for (const uint32_t crc : files)
        if (AssetCatalogItem* item = AssetCatalog::FindItem(crc, ASSET_TYPE_CHORE_SET))
            AssetCatalog::UnloadAsset(item, false);
}

// The animations every block of the set plays, sorted, each once.
std::vector<uint32_t> CollectAnimations(ChoreSet const& set)
{
    std::vector<uint32_t> animations;
    for (int c = 0; c < set.GetChoreCount(); ++c) {
        Chore const* chore = set.GetChore(c);
        for (int b = 0; chore && b < chore->GetBlockCount(); ++b) {
            Block const* block = chore->GetBlock(b);
            DefRAnimBlock const* d = block ? block->Def() : nullptr;
            for (uint32_t i = 0; d && i < d->mAnimInfosCount; ++i)
                if (animations.size() < size_t(ChoreSet::kMaxUnloadedAnimations))
                    animations.push_back(uint32_t(d->mAnimInfos[i].mAnimID));
        }
    }
    std::sort(animations.begin(), animations.end());
    animations.erase(std::unique(animations.begin(), animations.end()), animations.end());
    return animations;
}

DefRAnimChoreFile* FileDefinition(AssetCatalogItem const* item)
{
    if (item == nullptr || item->mData == nullptr)
        return nullptr;
    auto const* record = static_cast<Def::Definition const*>(item->mData);
    return static_cast<DefRAnimChoreFile*>(record->mData);
}

} // namespace

ChoreSetList& ChoreSet::GetLoadedChoreSets()
{
    static LoadedChoreSets registry;
    return registry.sets;
}

ChoreSet* ChoreSet::FindLoaded(ChoreSetList const& registry, uint32_t nameCrc)
{
    for (ChoreSet* set : registry)
        if (set && set->GetNameCrc() == nameCrc)
            return set;
    return nullptr;
}

bool ChoreSet::Load(ChoreSetDefParser& parser, const char* fileName, const char* setName)
{
    if (fileName == nullptr || fileName[0] == '\0')
        return false;
    const uint32_t fileCrc = AssetCatalog::AssetNameCrc(fileName, false);
    const char* name = setName && setName[0] ? setName : fileName;
    ChoreSetList& registry = GetLoadedChoreSets();
    ChoreSet* set = FindLoaded(registry, NameCrc(name));
    if (set && set->HasFile(fileCrc))
        return true;

    // The lock makes the catalog read and parse the file when it has not yet.
    AssetCatalogItem* item = nullptr;
    if (!AssetCatalog::LockAssetData(fileCrc, ASSET_TYPE_CHORE_SET, &item, nullptr, nullptr))
        return false;
    parser.mDefinition = FileDefinition(item);
    if (parser.mDefinition == nullptr) {
        AssetCatalog::UnlockAsset(item);
        return false;
    }
    if (set == nullptr) {
        set = new ChoreSet(name);
        if (set->Block() == nullptr) {
            delete set;
            AssetCatalog::UnlockAsset(item);
            parser.mDefinition = nullptr;
            return false;
        }
        registry.push_back(set);
    }
    DefRAnimChoreFile* file = parser.mDefinition;
    for (uint32_t i = 0; i < file->mChoresCount; ++i) {
        auto* source = static_cast<DefRAnimChore*>(file->mChores[i].mBlock);
        if (source == nullptr)
            continue;
        Def::DefBlockParent(source) = nullptr;
        auto* chore = new Chore(*source);
        chore->BindBlocks();
        set->AddChore(chore);
    }
    // After every chore of the file, so that a connection may start in any of them.
    for (uint32_t i = 0; i < file->mBlockConnectionsCount; ++i) {
        void* source = file->mBlockConnections[i].mBlock;
        if (auto const* connection = source ? static_cast<BlockConnection const*>(Def::DefBlockObject(source)) : nullptr)
            set->AddBlockConnection(new BlockConnection(*connection));
    }
    set->AddFile(fileCrc);
    AssetCatalog::UnlockAsset(item);
    parser.mDefinition = nullptr;
    return true;
}

void ChoreSet::Unload(ChoreSetList& registry, uint32_t nameCrc, bool unloadAnimations)
{
    const auto found = std::find_if(registry.begin(), registry.end(),
                                    [nameCrc](ChoreSet const* s) { return s && s->GetNameCrc() == nameCrc; });
    if (found == registry.end())
        return;
    ChoreSet* set = *found;
    registry.erase(found);
    const std::vector<uint32_t> animations = unloadAnimations ? CollectAnimations(*set) : std::vector<uint32_t>();

    // The chores of a file another set holds too go first; nothing refers
    // to them afterwards, so they are destroyed.
    DefRAnimChoreSet const* d = set->Block();
    for (uint32_t i = 0; d && i < d->mFilesCount; ++i) {
        AssetCatalogItem* item = AssetCatalog::FindItem(uint32_t(d->mFiles[i]), ASSET_TYPE_CHORE_SET);
        DefRAnimChoreFile const* file = FileDefinition(item);
        if (file == nullptr || item->mLockCount.load() <= 1)
            continue;
        for (uint32_t c = 0; c < file->mChoresCount; ++c)
            if (auto const* chore = static_cast<DefRAnimChore const*>(file->mChores[c].mBlock))
                delete set->RemoveChore(uint32_t(chore->mNameCrc));
    }
    std::vector<uint32_t> files;
    CollectFiles(*set, files);
    delete set;
    UnloadFiles(files);
    for (const uint32_t crc : animations) {
        AssetCatalogItem* item = AssetCatalog::FindItem(crc, ASSET_TYPE_ANIMATION);
        if (item && item->mLockCount.load() == 0)
            AssetCatalog::UnloadAsset(item, false);
    }
}

void ChoreSet::DestroyAll(ChoreSetList& registry)
{
    std::vector<uint32_t> files;
    bool collecting = true;
    for (ChoreSet const* set : registry)
        if (set && collecting)
            collecting = CollectFiles(*set, files);
    for (ChoreSet* set : registry)
        delete set;
    registry.clear();
    registry.shrink_to_fit();
    UnloadFiles(files);
}

} // namespace Morvek::Animation
