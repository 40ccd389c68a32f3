// Level packs: opening, binding entries to items, reading asset bytes,
// the streaming window and closing.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

using namespace AssetCatalogDetail;

namespace {

// Binds the contents of level pack files to catalog items, reads their bytes on demand and undoes
// the binding on close. OpenAssetPack does the common work for the global, level and extra packs:
// it checks the tables, creates or adopts an item per entry, then places the group-2 block in the
// streaming window, a step extra packs leave to ReadExtraPackData. ReadAssetData later uses an
// item's pack id to find the descriptor holding its file. CloseAssetPack must run while the
// catalog state exists, because items, names and window positions are shared between packs through
// that state. The CargoData functions at the end look up named blobs in a pack's lead block or
// record new ones to disk.
std::atomic<int> gPackReads{0};

// Raises the pack-read counter for a scope.
class PackReadScope {
public:
    PackReadScope() { gPackReads.fetch_add(1); }
    ~PackReadScope() { gPackReads.fetch_sub(1); }
    // A copy would lower the counter a second time for a single raise, so copying is ruled out.
    PackReadScope(const PackReadScope&) = delete;
    PackReadScope& operator=(const PackReadScope&) = delete;
};

// Places `n` bytes in the streaming window; 0 when there is no room.
uint32_t PlaceInWindow(StreamingWindow& w, uint32_t n)
{
    // The sum is taken in 64 bits so that a large request cannot wrap around and appear to fit.
    // The gap is left out of the test, so a block that exactly fills the remaining room is still
    // accepted.
    if (uint64_t{w.used} + n > w.limit)
        return 0;
    // Positions start at 1, which leaves 0 free to mean no room. With next 1, used 0, gap 0x1000
    // and n 0x2000, this returns 1 and leaves next at 0x3001 and used at 0x3000.
    const uint32_t position = w.next;
    w.next += n + w.gap;
    w.used += n + w.gap;
    return position;
}

// Reads the group-2 block of a pack into memory for its window place.
void ReadGroup2(AssetCatalogState* state, AssetPackDescriptor* d, uint32_t position)
{
    const LevelPackHeader& h = d->tables.header;
    // The position is stored even if the bytes are never read. A nonzero value marks the block as
    // placed, and ReadExtraPackData relies on that to avoid placing it twice.
    d->group2Position = position;
    d->group2Size = h.group2DataSize;
    if (h.group2DataSize == 0 || state->callbacks.dataAllocator == nullptr)
        return;
    d->group2Memory = state->callbacks.dataAllocator(16, h.group2DataSize);
    PackReadScope reading;
    if (d->group2Memory != nullptr && !d->file->ReadAt(h.group2DataOffset, d->group2Memory, h.group2DataSize)) {
        jov_free(d->group2Memory);
        d->group2Memory = nullptr;
    }
}

// A failure placeholder that a pack entry now replaces: unfile and free it.
// One that a holder still has locked is unfiled and kept until shutdown.
void RetirePlaceholder(AssetCatalogState* state, AssetCatalogItem* placeholder, const LevelPackEntry& entry)
{
    auto* map = MapForType(state, entry.typeId);
    // A key is erased only while it still leads to this placeholder; another item filed under the
    // same key must stay reachable.
    for (const uint32_t key : {entry.nameCrc, entry.secondNameCrc}) {
        const auto it = map->find(key);
        if (it != map->end() && it->second == placeholder)
            map->erase(it);
    }
    RemoveItemKeys(state, placeholder);
    // The data goes before the lock test, so a placeholder kept on the retired list has already
    // been through the unload.
    AssetCatalog::UnloadAsset(placeholder, false);
    if (placeholder->mLockCount.load() != 0 || !placeholder->mOwnsStorage) {
        state->retired.push_back(placeholder);
        return;
    }
    placeholder->mName = nullptr;
    placeholder->mBaseNameOffset = 0;
    FreeItem(placeholder);
}

}  // namespace

AssetPackDescriptor::~AssetPackDescriptor()
{
    // Closing needs the catalog state to unfile items, so a descriptor that outlives the catalog
    // skips it.
    if (IsOpen() && AssetCatalog::State() != nullptr)
        AssetCatalog::CloseAssetPack(AssetCatalog::State(), this);
}

int AssetCatalog::PackReadCount()
{
    // This is the number of reads in progress at the moment, not a running total.
    return gPackReads.load();
}

AssetPackDescriptor* AssetCatalog::GlobalPack(AssetCatalogState* state)
{
    return state == nullptr ? nullptr : &state->globalPack;
}

AssetPackDescriptor* AssetCatalog::LevelPack(AssetCatalogState* state)
{
    return state == nullptr ? nullptr : &state->levelPack;
}

// Works in two stages: everything that can refuse the pack happens first, on local tables, and
// only then are items touched. A refusal therefore has no bindings to undo. An unplaced group-2
// block does not count as failure.
bool AssetCatalog::OpenAssetPack(AssetCatalogState* state, const char* path, uint32_t windowSize,
                                 const char* packName, AssetPackDescriptor* d, bool external)
{
    if (state == nullptr || d == nullptr || path == nullptr)
        return false;
    MarkPreloadableTypes();
    // A descriptor can hold one item block and one name block, so an earlier pack must give them
    // back before new ones are stored.
    if (d->IsOpen())
        CloseAssetPack(state, d);
    // Names longer than 63 characters are cut here, and the lead block is tested against this
    // stored copy.
    std::snprintf(d->packName, sizeof d->packName, "%s", packName == nullptr ? "" : packName);

    std::unique_ptr<AssetFileSource> file(AssetFileSource::Open(path));
    if (!file) {
        PackError(std::string(path) + ": cannot be opened");
        return false;
    }
    PackReadScope reading;
    std::snprintf(d->path, sizeof d->path, "%s", path);
    LevelPackTables tables;
    std::string error;
    if (!ReadLevelPackTables(*file, path, tables, error)) {
        PackError(error);
        d->path[0] = '\0';
        return false;
    }
    d->leadKept = LevelPackLeadIsConsistent(tables.lead.data(), tables.lead.size(), d->packName);
    // A lead block that fails the test does not refuse the pack. It is emptied, after which
    // CargoData::FindBlob finds nothing in it.
    if (!d->leadKept)
        tables.lead.clear();

    // Every entry must name a registered type; a pack that does not is refused
    // before anything is bound.
    for (size_t i = 0; i < tables.entries.size(); ++i) {
        if (MapForType(state, tables.entries[i].typeId) == nullptr) {
            char text[96];
            std::snprintf(text, sizeof text, "entry %zu asset type 0x%08X is not registered", i,
                          tables.entries[i].typeId);
            PackError(std::string(path) + ": " + text);
            d->path[0] = '\0';
            return false;
        }
    }

    // The lock is held across both passes, because the block sizes counted in the first are relied
    // on in the second.
    LockCatalog(true);
    // Counting pass: how many items and name bytes this pack must provide.
    uint32_t needed = 0;
    // Summed in 64 bits so that many long paths cannot wrap the total.
    uint64_t nameBytes = 0;
    for (size_t i = 0; i < tables.entries.size(); ++i) {
        const LevelPackEntry& e = tables.entries[i];
        const size_t pathLength = std::strlen(tables.EntryPath(i)) + 1;
        AssetCatalogItem* item = FindAsset(e.nameCrc, e.typeId, false);
        if (item == nullptr) {
            // This count is an upper bound. Two entries with the same new name and type are both
            // counted, but one that finds an item during binding takes no slot, so itemCount may
            // end below needed.
            ++needed;
            nameBytes += pathLength;
            continue;
        }
        const DEF_ASSET* type = FindDefAsset(e.typeId);
        const AssetCatalogItem* failureItem =
            type->mFailureNameCrc != 0 ? FindItem(type->mFailureNameCrc, e.typeId) : nullptr;
        if (item->HasFlag(kAssetItemFailureAsset) && item != failureItem) {
            RetirePlaceholder(state, item, e);
            ++needed;
            nameBytes += pathLength;
        } else if (item->mName == nullptr) {
            nameBytes += pathLength;
        }
    }
    if (needed != 0)
        d->itemBlock = static_cast<AssetCatalogItem*>(
            jov_alloc(16, sizeof(AssetCatalogItem) * needed, kCatalogCategory, "AssetPackItems", __FILE__, __LINE__));
    if (nameBytes != 0)
        d->nameBlock = static_cast<char*>(
            jov_alloc(1, static_cast<size_t>(nameBytes), kCatalogCategory, "AssetPackNames", __FILE__, __LINE__));
    d->nameBlockSize = static_cast<uint32_t>(nameBytes);

    // Binding pass.
    d->entryItems.assign(tables.entries.size(), nullptr);
    char* nextName = d->nameBlock;
    for (size_t i = 0; i < tables.entries.size(); ++i) {
        LevelPackEntry& e = tables.entries[i];
        const char* entryPath = tables.EntryPath(i);
        AssetCatalogItem* item = FindAsset(e.nameCrc, e.typeId, false);
        // The slot test keeps the block from being overrun. Past its end, AddItem gets no storage,
        // and the resulting item lies outside the range that CloseAssetPack destroys.
        if (item == nullptr && d->itemCount < needed) {
            item = AddItem(e.nameCrc, e.typeId, 0, entryPath, &d->itemBlock[d->itemCount], nextName);
            ++d->itemCount;
            // The step includes the terminator, matching the length added in the counting pass;
            // the two must change together.
            nextName += std::strlen(entryPath) + 1;
        } else if (item == nullptr) {
            item = AddItem(e.nameCrc, e.typeId, 0, entryPath, nullptr, nullptr);
        } else if (item->mName == nullptr && nextName != nullptr) {
            std::strcpy(nextName, entryPath);
            item->mName = nextName;
            // The name points into the middle of the pack's name block, so the item must not free
            // it. CloseAssetPack uses this flag to find borrowed names.
            item->mOwnsName = false;
            // For a path such as "gto/tank.x" the offset is 4, the start of "tank.x".
            item->mBaseNameOffset = static_cast<uint16_t>(BaseNameOffset(nextName));
            nextName += std::strlen(entryPath) + 1;
        }
        // The pack being opened decides this flag both ways, so an adopted item loses a preload
        // mark that an earlier pack gave it.
        if ((e.flags & kLevelPackEntryPreload) != 0)
            item->mFlags |= kAssetItemAlwaysPreload;
        else
            item->mFlags &= ~kAssetItemAlwaysPreload;
        item->mFlags &= ~kAssetItemPackBound8000;
        item->mFlags |= kAssetItemInOpenPack;
        item->mGroupMask = e.groupMask;
        // Global items keep their id, and unowned items take this pack's. An item owned by another
        // pack changes hands only when an extra pack opens: a level item with id 2 then gets the
        // extra pack's id, whereas opening another ordinary pack would leave it at 2.
        if (item->mPackId != kPackIdGlobal && (item->mPackId == kPackIdNone || external))
            item->mPackId = d->packId;
        d->entryItems[i] = item;
        // -1 means that no section owns the entry. It is written to the local tables, which move
        // into the descriptor below.
        e.section = -1;
    }
    LockCatalog(false);

    d->file = std::move(file);
    // IsOpen looks at the entry table, so the descriptor starts to count as open here, with its
    // file and bindings already in place.
    d->tables = std::move(tables);
    d->sectionLoaded.assign(d->tables.sections.size(), 0);
    UnloadOrphanedLevelAssets();
    if (external || d->group2Position != 0)
        return true;

    // The group-2 block goes into the streaming window.
    StreamingWindow& w = state->window;
    const uint32_t group2Size = d->tables.header.group2DataSize;
    bool first = false;
    // The first ordinary pack opened with a data allocator sets up the window, and its own group-2
    // size helps fix the limit. A block of 0x2000 bytes gives a limit of 0x9605000.
    if ((!w.initialised || w.limit == 0) && state->callbacks.dataAllocator != nullptr) {
        w = StreamingWindow{};
        w.initialised = true;
        w.next = 1;
        w.limit = group2Size + kStreamingWindowExtra;
        w.gap = kStreamingWindowGap;
        first = true;
    }
    // A nonzero windowSize reserves that fixed amount whatever the block's real size; zero
    // reserves just the size in the header.
    const uint32_t n = windowSize != 0 ? windowSize : group2Size;
    const uint32_t position = w.initialised ? PlaceInWindow(w, n) : 0;
    if (first) {
        // The marks record the window just after the first pack, and closing a pack rewinds to
        // them. With a first block of 0x2000 and a gap of 0x1000, mark is 0x3001 and usedMark is
        // 0x3000.
        w.mark = w.next;
        w.usedMark = w.used;
        w.secondLimit = w.next + kLevelPackWindowSize;
    }
    // Position 0 means no window or no room. The pack still opens, but its group-2 bytes are not
    // in memory.
    if (position != 0)
        ReadGroup2(state, d, position);
    return true;
}

bool AssetCatalog::OpenGlobalPack(AssetCatalogState* state)
{
    if (state == nullptr)
        return false;
    state->globalPackOpening = true;
    char path[260];
    ResolvePackPath(state, "gp", path, sizeof path);
    // The id must be set before opening, because binding stamps it on the items.
    state->globalPack.packId = kPackIdGlobal;
    const bool opened = OpenAssetPack(state, path, 0, "gp", &state->globalPack, false);
    state->globalPackOpening = false;
    return opened;
}

bool AssetCatalog::OpenLevelPack(AssetCatalogState* state, const char* name)
{
    if (state == nullptr)
        return false;
    char path[260];
    ResolvePackPath(state, name, path, sizeof path);
    AssetPackDescriptor& level = state->levelPack;
    // Resolved paths are compared, not names, and case is ignored. Asking again for the open level
    // is a cheap success that leaves its items alone.
    if (level.IsOpen() && strcasecmp(level.path, path) == 0)
        return true;
    // OpenAssetPack would also close the old pack, but going through CloseLevelPack clears the
    // load groups as well.
    if (level.IsOpen())
        CloseLevelPack(state);
    state->globalPackOpening = false;
    level.packId = kPackIdLevel;
    return OpenAssetPack(state, path, kLevelPackWindowSize, name, &level, false);
}

bool AssetCatalog::LoadPackByName(AssetCatalogState* state, const char* name, uint32_t nodeFlags)
{
    if (state == nullptr || name == nullptr)
        return false;
    // A pack already loaded under this name counts as success, and the new nodeFlags are then
    // ignored.
    if (name[0] != '\0' && FindLoadedPack(name) != nullptr)
        return true;
    auto node = std::make_unique<ExtraPackNode>();
    node->flags = nodeFlags;
    char path[260];
    ResolvePackPath(state, name, path, sizeof path);
    node->path = jov_strdup(path, kCatalogCategory);
    node->id = NameCrc(name);
    // The name's CRC serves as the pack id, cast to a signed value. ReadAssetData applies the same
    // cast when it matches items to nodes.
    node->descriptor.packId = static_cast<int32_t>(node->id);
    // The list takes ownership of the node, but the node itself does not move, so this pointer
    // stays good.
    ExtraPackNode* raw = node.get();
    state->extraPacks.insert(state->extraPacks.begin(), std::move(node));
    if (OpenAssetPack(state, path, 0, name, &raw->descriptor, true))
        return true;
    // The node has no destructor that frees its path, so this must happen before the erase
    // destroys the node.
    jov_free(raw->path);
    state->extraPacks.erase(state->extraPacks.begin());
    return false;
}

ExtraPackNode* AssetCatalog::FindLoadedPack(const char* name)
{
    AssetCatalogState* state = State();
    if (state == nullptr)
        return nullptr;
    const uint32_t id = NameCrc(name);
    for (const auto& node : state->extraPacks)
        if (node->id == id)
            return node.get();
    return nullptr;
}

// Second step for an extra pack, whose opening stops short of the window. Once the block is
// placed, further calls do nothing; if there was no room, a later call tries again.
void AssetCatalog::ReadExtraPackData(ExtraPackNode* node)
{
    AssetCatalogState* state = State();
    if (state == nullptr || node == nullptr || !node->descriptor.IsOpen() || node->descriptor.group2Position != 0)
        return;
    if (!state->window.initialised)
        return;
    const uint32_t position = PlaceInWindow(state->window, node->descriptor.tables.header.group2DataSize);
    if (position != 0)
        ReadGroup2(state, &node->descriptor, position);
}

void* AssetCatalog::AllocAssetData(AssetCatalogItem* item, size_t size)
{
    jov::AllocCategory category = 5;
    // A null item or an unlisted type keeps category 5.
    switch (item == nullptr ? 0u : item->mAssetType) {
    case ASSET_TYPE_ANIMATION:
    case ASSET_TYPE_PHYSICS:
    case ASSET_TYPE_GTO_MODEL: category = 5; break;
    case ASSET_TYPE_SHADERVARIATIONFILE_D: category = 3; break;
    case ASSET_TYPE_VISUALFX: category = 12; break;
    case ASSET_TYPE_MIXER:
    case ASSET_TYPE_CUE:
    case ASSET_TYPE_MIX_PRESETS: category = 11; break;
    case ASSET_TYPE_TEXTURE: category = 6; break;
    default: break;
    }
    // A zero size still requests one byte.
    return jov_alloc(16, size == 0 ? 1 : size, category, "AssetData", __FILE__, __LINE__);
}

// Finds the item's pack, then searches its group-1 records by name CRC and reads the bytes into a
// new allocation. If the flags do not ask for packs, or the pack cannot serve the item, the data
// already held is returned and the reported size stays 0.
void* AssetCatalog::ReadAssetData(AssetCatalogItem* item, uint32_t loadFlags, uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    AssetCatalogState* state = State();
    if (state == nullptr || (loadFlags & kAssetLoadFromPacks) == 0)
        return item == nullptr ? nullptr : item->mData;
    // The global pack is the default, so items with no pack id are looked up there too.
    AssetPackDescriptor* pack = &state->globalPack;
    if (item != nullptr && item->mPackId == kPackIdLevel) {
        pack = &state->levelPack;
    } else if (item != nullptr && item->mPackId != kPackIdNone && item->mPackId != kPackIdGlobal) {
        // If no extra pack with this id is loaded, the pointer stays null and the test below falls
        // back to the data in memory.
        pack = nullptr;
        for (const auto& node : state->extraPacks)
            if (static_cast<int32_t>(node->id) == item->mPackId)
                pack = &node->descriptor;
    }
    if (item == nullptr || pack == nullptr || !pack->IsOpen() || pack->tables.group1.empty())
        return item == nullptr ? nullptr : item->mData;

    uint32_t held = item->mSize;
    for (const LevelPackGroupRecord& r : pack->tables.group1) {
        const LevelPackEntry& e = pack->tables.entries[r.entryIndex];
        // Entries without data are passed over, so the search can go on to a later record.
        if (e.nameCrc != item->mNameCrc || e.DataSize() == 0)
            continue;
        // The item keeps the full size even for a head-only read; the shorter length goes into
        // held.
        item->mSize = e.DataSize();
        // Offsets and sizes were checked against the file when it opened.
        const uint32_t n = item->HasFlag(kAssetItemReadHeadOnly) ? std::min(e.DataSize(), kAssetHeadReadSize)
                                                                  : e.DataSize();
        void* bytes = AllocAssetData(item, n);
        PackReadScope reading;
        // Record offsets count from the start of the group-1 block, and the sum is made in 64
        // bits.
        if (bytes == nullptr || !pack->file->ReadAt(uint64_t{pack->tables.header.group1DataOffset} + r.offset, bytes, n)) {
            jov_free(bytes);
            PackError(std::string(pack->path) + ": " + (item->mName ? item->mName : "asset") + " cannot be read");
            // A failed read does not end the search: another record with the same name may still
            // supply the data.
            continue;
        }
        item->mData = bytes;
        held = n;
        break;
    }
    // A head-only read reports the bytes it holds, never more.
    if (size != nullptr && item->mData != nullptr)
        *size = std::min(held, item->mSize);
    return item->mData;
}

void AssetCatalog::PreloadPackEntries(AssetCatalogState* state, AssetPackDescriptor* d, bool speculative)
{
    if (state == nullptr || d == nullptr)
        return;
    for (AssetCatalogItem* item : d->entryItems)
        PreloadItem(item, speculative);
}

void AssetCatalog::PinResidentModels(AssetCatalogState* state)
{
    if (state == nullptr)
        return;
    const AssetPackDescriptor& level = state->levelPack;
    for (size_t i = 0; i < level.tables.entries.size(); ++i) {
        const LevelPackEntry& e = level.tables.entries[i];
        if (e.typeId != ASSET_TYPE_GTO_MODEL || (e.flags & kLevelPackEntryLoadModel) == 0)
            continue;
        AssetCatalogItem* item = nullptr;
        // A successful lock is given back at once, so this pass leaves no lock of its own behind.
        // An entry whose lock fails is passed over.
        if (LockAssetData(e.nameCrc, e.typeId, &item, nullptr, nullptr))
            UnlockAsset(item);
    }
}

// OpenAssetPack does its reading before it returns, so there is no background load to report, and
// WaitForPackLoad has nothing to wait for.
bool AssetCatalog::IsPackLoadPending()
{
    return false;
}

void AssetCatalog::WaitForPackLoad(AssetCatalogState*) {}

// Gives up the entries that a section owns and marks it unloaded. The section's state is 5 while
// the callbacks run and 0 afterwards.
void AssetCatalog::ReleaseRecordGroup(AssetCatalogState* state, int index, AssetPackDescriptor* d)
{
    if (state == nullptr || d == nullptr || index < 0 || index >= static_cast<int>(d->tables.sections.size()))
        return;
    LevelPackSection& s = d->tables.sections[index];
    s.SetState(5);
    for (const LevelPackSectionElement& el : s.elements) {
        LevelPackEntry& e = d->tables.entries[el.entryIndex];
        // An entry can be listed in several sections but belongs to one at a time. If sections 2
        // and 4 both list it and 4 owns it, releasing 2 leaves it alone.
        if (e.section != index)
            continue;
        // The slot is null if the item died with another pack. The entry is still reset below.
        if (state->callbacks.recordGroupRelease != nullptr && d->entryItems[el.entryIndex] != nullptr)
            state->callbacks.recordGroupRelease(d->entryItems[el.entryIndex], 0, 0, 0);
        e.section = -1;
        e.streamPosition = 0;
    }
    d->sectionLoaded[index] = 0;
    s.SetState(0);
}

// Covers the level pack alone; CloseAssetPack releases the sections of whichever pack it closes.
void AssetCatalog::ReleaseAllRecordGroups(AssetCatalogState* state)
{
    if (state == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(state->levelPack.tables.sections.size()); ++i)
        ReleaseRecordGroup(state, i, &state->levelPack);
}

// The order matters: sections and data are released while the tables still exist, every pointer
// into the item and name blocks is then dropped, and only after that is the memory freed. A second
// call returns at once, since emptying the tables marks the pack closed.
void AssetCatalog::CloseAssetPack(AssetCatalogState* state, AssetPackDescriptor* d)
{
    if (state == nullptr || d == nullptr || !d->IsOpen())
        return;
    WaitForPackLoad(state);
    for (int i = 0; i < static_cast<int>(d->tables.sections.size()); ++i)
        ReleaseRecordGroup(state, i, d);

    // Unload this pack's items (resident materials stay).
    std::vector<AssetCatalogItem*> items;
    // Items are first collected under the lock and unloaded after it is released, so no map is
    // being walked during an unload.
    LockCatalog(true);
    {
        // An item can be filed under both its name CRC and a short-name key; the set keeps it from
        // being listed twice.
        std::set<AssetCatalogItem*> seen;
        for (auto& map : state->maps)
            for (const auto& [key, item] : map)
                if (item->mData != nullptr && item->mPackId == d->packId &&
                    !(item->mAssetType == ASSET_TYPE_MATERIAL && item->HasFlag(kAssetItemResident)) &&
                    seen.insert(item).second)
                    items.push_back(item);
    }
    LockCatalog(false);
    for (AssetCatalogItem* item : items)
        UnloadAsset(item, false);

    // Unfile the items that live in this pack's item block. Items made
    // elsewhere stay filed and only lose the pack's id below.
    LockCatalog(true);
    // One past the last item created, not the last slot allocated. If the pack created none, the
    // range is empty and matches nothing.
    const AssetCatalogItem* blockEnd = d->itemBlock + d->itemCount;
    for (auto& map : state->maps) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->second >= d->itemBlock && it->second < blockEnd) {
                it->second->mGroupMask = 0;
                // Erasing invalidates the iterator, so the walk continues from the one returned.
                // Testing by address catches the item under each of its keys.
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
    const StreamingWindow& w = state->window;
    for (size_t i = 0; i < d->tables.entries.size(); ++i) {
        AssetCatalogItem* item = d->entryItems[i];
        if (item == nullptr)
            continue;
        const uint32_t position = d->tables.entries[i].streamPosition;
        // Valid window positions run from 1 to the limit, and 0 means not streamed. The 64-bit sum
        // keeps 1 + limit from wrapping. This applies even to items whose pack id has passed to
        // another pack.
        if (w.initialised && position >= 1 && uint64_t{position} < uint64_t{1} + w.limit)
            UnloadAsset(item, false);
        // An item that another pack took over keeps its new id.
        if (item->mPackId == d->packId)
            item->mPackId = kPackIdNone;
    }
    // Items made elsewhere may borrow names from the name block (a nameless
    // item the pack named, a placeholder showing a failure asset's name):
    // they lose the name rather than keep a pointer into freed memory.
    const uintptr_t namesBegin = reinterpret_cast<uintptr_t>(d->nameBlock);
    // Without a name block both ends are 0, so the range is empty and a null name never matches.
    const uintptr_t namesEnd = namesBegin + d->nameBlockSize;
    auto borrowsFromBlock = [&](const AssetCatalogItem* item) {
        const auto at = reinterpret_cast<uintptr_t>(item->mName);
        return !item->mOwnsName && at >= namesBegin && at < namesEnd;
    };
    for (auto& map : state->maps)
        for (auto& [key, item] : map)
            if (borrowsFromBlock(item)) {
                item->mName = nullptr;
                item->mBaseNameOffset = 0;
            }
    // Retired placeholders are no longer in the maps, so the loop above cannot reach them.
    for (AssetCatalogItem* item : state->retired)
        if (borrowsFromBlock(item))
            item->mName = nullptr;
    // The pack's own items die with it, retired placeholders among them;
    // packs that stay open and bound one of them lose it.
    const auto inBlock = [&](const AssetCatalogItem* item) { return item >= d->itemBlock && item < blockEnd; };
    std::erase_if(state->retired, inBlock);
    // The loading-group model lists hold items by pointer, ordered by their
    // names, which die or change here: the lists start again.
    state->groupModels.reset();
    // This is why entryItems may hold null in a pack that is still open, and why its readers check
    // for it.
    for (AssetPackDescriptor* other : AllPacks(state))
        if (other != d)
            for (AssetCatalogItem*& item : other->entryItems)
                if (inBlock(item))
                    item = nullptr;
    LockCatalog(false);
    // Whatever still holds data here (an item another pack took over, one a
    // holder keeps locked) is unloaded before its record goes, so its data
    // is neither lost nor left to a dead record.
    for (uint32_t i = 0; i < d->itemCount; ++i)
        if (d->itemBlock[i].mData != nullptr)
            UnloadAsset(&d->itemBlock[i], true);
    LockCatalog(true);
    // The items live in one raw allocation, so their destructors are run by hand before the block
    // is freed as a whole.
    for (uint32_t i = 0; i < d->itemCount; ++i)
        d->itemBlock[i].~AssetCatalogItem();
    if (d->itemBlock != nullptr)
        std::memset(static_cast<void*>(d->itemBlock), 0, sizeof(AssetCatalogItem) * d->itemCount);
    jov_free(d->itemBlock);
    jov_free(d->nameBlock);
    d->itemBlock = nullptr;
    d->nameBlock = nullptr;
    // Binding fills slots from itemCount upward, so a descriptor that is opened again must start
    // from 0.
    d->itemCount = 0;
    d->nameBlockSize = 0;
    LockCatalog(false);

    d->file.reset();
    d->path[0] = '\0';
    // With no entries left, IsOpen returns false from here on.
    d->tables = LevelPackTables{};
    d->entryItems.clear();
    d->sectionLoaded.clear();
    jov_free(d->group2Memory);
    d->group2Memory = nullptr;
    state->window.next = state->window.mark;
    state->window.used = state->window.usedMark;
    d->group2Position = 0;
    d->group2Size = 0;
    d->leadKept = false;
}

void AssetCatalog::CloseLevelPack(AssetCatalogState* state)
{
    ClearLoadGroups();
    CloseAssetPack(state, &state->levelPack);
}

// Unloads data but leaves the pack open and its items filed. Items that stayed with the global
// pack or passed to another pack carry a different id and are left alone.
void AssetCatalog::UnloadExtraPackAssets(ExtraPackNode* node, bool)
{
    if (node == nullptr)
        return;
    for (AssetCatalogItem* item : node->descriptor.entryItems)
        if (item != nullptr && item->mData != nullptr && item->mPackId == static_cast<int32_t>(node->id))
            UnloadAsset(item, false);
}

void AssetCatalog::UnloadAllExtraPackAssets()
{
    AssetCatalogState* state = State();
    if (state == nullptr)
        return;
    for (const auto& node : state->extraPacks)
        UnloadExtraPackAssets(node.get(), false);
}

void AssetCatalog::CloseAllExtraPacks()
{
    AssetCatalogState* state = State();
    if (state == nullptr)
        return;
    for (const auto& node : state->extraPacks)
        UnloadExtraPackAssets(node.get(), false);
    // Data of every extra pack is unloaded before the first one closes. Packs then close newest
    // first.
    while (!state->extraPacks.empty()) {
        // The node leaves the list before it is closed, so lookups by name no longer find it. Its
        // destructor later sees a closed descriptor and does nothing more.
        std::unique_ptr<ExtraPackNode> node = std::move(state->extraPacks.front());
        state->extraPacks.erase(state->extraPacks.begin());
        CloseAssetPack(state, &node->descriptor);
        jov_free(node->path);
    }
}

// --- lead block -----------------------------------------------------------

bool CargoData::FindBlob(const AssetPackDescriptor* pack, const char* name, const uint8_t** data, uint32_t* length)
{
    // An empty lead block can also mean that OpenAssetPack dropped it as inconsistent.
    if (pack == nullptr || pack->tables.lead.empty())
        return false;
    return FindLevelPackBlob(pack->tables.lead.data(), pack->tables.lead.size(), NameCrc(name), data, length);
}

bool CargoData::IsConsistent(const AssetPackDescriptor* pack, const char* packName)
{
    return pack != nullptr && LevelPackLeadIsConsistent(pack->tables.lead.data(), pack->tables.lead.size(), packName);
}

void CargoData::Init(AssetCatalogState* state, const char* worldName)
{
    if (state == nullptr || worldName == nullptr || worldName[0] == '\0')
        return;
    // WriteBlob ignores calls until this is set, and it builds the file name from the world name,
    // so both must be in place before the first blob is written.
    state->cargoRecording = true;
    jov_free(state->cargoWorldName);
    state->cargoWorldName = jov_strdup(worldName, 16);
    // The terminator is stored too: a world called "dune" writes 5 bytes.
    WriteBlob(state, "CargoData::Init", static_cast<uint32_t>(std::strlen(worldName) + 1), worldName, false);
}

// Appends the blob to the recorded lead block and rewrites the whole file, so the file on disk
// holds everything recorded so far after each successful write.
void CargoData::WriteBlob(AssetCatalogState* state, const char* blobName, uint32_t length, const void* data, bool)
{
    if (state == nullptr || !state->cargoRecording || blobName == nullptr || blobName[0] == '\0')
        return;
    AppendLevelPackBlob(state->cargoLead, NameCrc(blobName), data, length);
    char path[260];
    // A world called "dune" goes to LevelPacks\CargoData_dune.bin; without a world name the shared
    // temporary name below is used.
    if (state->cargoWorldName != nullptr && state->cargoWorldName[0] != '\0')
        std::snprintf(path, sizeof path, "%s\\CargoData_%s.bin", "LevelPacks", state->cargoWorldName);
    else
        std::snprintf(path, sizeof path, "%s\\CargoDataTemp.bin", "LevelPacks");
    AssetWriteWholeFile(path, state->cargoLead.data(), state->cargoLead.size(), false);
}
