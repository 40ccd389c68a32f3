// The catalog's life cycle, items, lookups, loading, locking and unloading.

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"

#include "platform/win32/ShellSupport.h"

#include <CoreFoundation/CFRunLoop.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>

using namespace AssetCatalogDetail;

namespace {

constexpr const char* kUnknownAssetName = "(unknown asset)";
constexpr const char* kWavStub = "This is a temporary stub";

// Made by Init, deleted and set back to null by Shutdown; the null tests in the entry points ask
// whether the catalog is between the two.
AssetCatalogState* gState = nullptr;
char gCatalogFile[260] = {};
char gAssetPathsFile[260] = {};
uint32_t gRegistryChecksum = 0;

// The two locks are made once, on first use, and kept for the rest of the
// process: a thread still running at exit may hold one.
jov_mutex_t* MakeMutex()
{
    auto* m = new jov_mutex_t;
    jov_mutex_init(m);
    return m;
}

// The catalog lock: recursive, with a nesting count of its holder.
jov_mutex_t& CatalogMutex()
{
    static jov_mutex_t* const m = MakeMutex();
    return *m;
}
// Changed only by a thread that holds the catalog lock. The holder can therefore read it as its
// own depth, which LockWithCatalog relies on; for another thread it is only a snapshot.
std::atomic<int> gCatalogNesting{0};

// The load mutex: one load callback runs at a time.
jov_mutex_t& LoadMutex()
{
    static jov_mutex_t* const m = MakeMutex();
    return *m;
}

std::atomic<bool> gWorldLoaded{false};
int (*gConfigNumber)(const char*, int) = nullptr;
// A one-shot note for the next FindAsset or GetAsset on the same thread. Only the pointer is kept,
// so the text has to live until that call.
thread_local const char* tLoadContext = nullptr;

std::mutex gDiagnosticMutex;
std::string gLastDiagnostic;

// Holds the catalog lock for a scope.
class CatalogScope {
public:
    // Scopes nest on one thread: GetOrAddItem holds one, AddItem a second and FindItem a third, so
    // the count runs from 0 to 3 and back.
    CatalogScope() { AssetCatalog::LockCatalog(true); }
    ~CatalogScope() { AssetCatalog::LockCatalog(false); }
    CatalogScope(const CatalogScope&) = delete;
    CatalogScope& operator=(const CatalogScope&) = delete;
};

// Holds the load mutex for a scope, taken in catalog order.
class LoadScope {
public:
    // This mutex comes from the same MakeMutex as the recursive catalog lock, so a load callback
    // may load further assets on its own thread.
    LoadScope() { AssetCatalog::LockWithCatalog(&LoadMutex(), true); }
    ~LoadScope() { AssetCatalog::LockWithCatalog(&LoadMutex(), false); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

const char* TypeName(uint32_t type)
{
    const DEF_ASSET* d = FindDefAsset(type);
    return d != nullptr ? d->mAssetTypeName : CrcToName(type);
}

void SetItemKeys(AssetCatalogItem* item, const char* path)
{
    // For "textures/rock.dds" the base offset is 9 and the folder key covers the 8 characters of
    // "textures", without the separator. A path with no separator has offset 0 and uses the whole
    // path as its folder key.
    const size_t base = BaseNameOffset(path);
    item->mBaseNameOffset = static_cast<uint16_t>(base);
    item->mBaseNameCrc = NameCrc(path + base);
    item->mFolderCrc = base == 0 ? NameCrc(path) : NameCrcN(path, base - 1, 0);
}

// The slot whose load callback serves a type, or Count for none.
AssetCallbackSlot LoadSlotForType(uint32_t type)
{
    // Definition types have no case here. LoadAsset and UnloadAsset take Count as the sign to ask
    // IsDefinitionAssetType and use the Definition slot, so a type added here no longer reaches
    // that branch.
    switch (type) {
    case ASSET_TYPE_GTO_MODEL: return AssetCallbackSlot::Model;
    case ASSET_TYPE_TEXTURE: return AssetCallbackSlot::Texture;
    case ASSET_TYPE_ANIMATION: return AssetCallbackSlot::Animation;
    case ASSET_TYPE_SCRIPT: return AssetCallbackSlot::Script;
    case ASSET_TYPE_MATERIAL: return AssetCallbackSlot::Material;
    case ASSET_TYPE_SHADERVARIATIONFILE_P:
    case ASSET_TYPE_SHADERVARIATIONFILE_X:
    case ASSET_TYPE_SHADERVARIATIONFILE_G:
    case ASSET_TYPE_SHADERVARIATIONFILE_D: return AssetCallbackSlot::ShaderVariation;
    case ASSET_TYPE_LIGHTNINGVFX_DEFINITION:
    case ASSET_TYPE_VISUALFX_POOL: return AssetCallbackSlot::Effects;
    case ASSET_TYPE_VURIZIZE_BIN_PC:
    case ASSET_TYPE_VURIZIZE_BIN_PS3:
    case ASSET_TYPE_VURIZIZE_BIN_X360:
    case ASSET_TYPE_JOINT_EXPRESSIONS:
    case ASSET_TYPE_IBL:
    case ASSET_TYPE_SCHEMA:
    case ASSET_TYPE_INPUTMAP:
    case kAssetTypeRawData7F305C18:
    case ASSET_TYPE_SCALED_PHYSICS_CACHE: return AssetCallbackSlot::RawData;
    case ASSET_TYPE_FONT: return AssetCallbackSlot::Font;
    case ASSET_TYPE_KIVRASCENE: return AssetCallbackSlot::UIScene;
    case ASSET_TYPE_KIVRAFONT: return AssetCallbackSlot::UIFont;
    case ASSET_TYPE_PHYSICS: return AssetCallbackSlot::Physics;
    case ASSET_TYPE_UNICODETEXT: return AssetCallbackSlot::UnicodeText;
    case ASSET_TYPE_CINE_EDL:
    case ASSET_TYPE_CINE_BLOCK: return AssetCallbackSlot::Cinematic;
    case ASSET_TYPE_CHORE_SET: return AssetCallbackSlot::ChoreSet;
    case ASSET_TYPE_CHORE_SET_GROUP: return AssetCallbackSlot::ChoreSetGroup;
    case ASSET_TYPE_XML: return AssetCallbackSlot::Xml;
    default: return AssetCallbackSlot::Count;
    }
}

// Types that load through a slot but whose unloads are never dispatched.
bool HasNoUnloadDispatch(uint32_t type)
{
    return type == ASSET_TYPE_SCALED_PHYSICS_CACHE || type == ASSET_TYPE_LIGHTNINGVFX_DEFINITION ||
           type == ASSET_TYPE_VISUALFX_POOL;
}

// Keeps the application's event loop alive during long loads: at most once
// per 4 ticks of 1/60 s.
void KeepEventLoopAlive()
{
    using Clock = std::chrono::steady_clock;
    static std::atomic<int64_t> deadline{0};
    const int64_t ticks =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() * 60 / 1000;
    int64_t current = deadline.load();
    // Zero means not armed yet: the first call only sets the deadline and leaves the event loop
    // alone.
    if (current == 0) {
        deadline.compare_exchange_strong(current, ticks + 4);
        return;
    }
    // With a deadline of 104, calls up to tick 104 return. At tick 105 the exchange lets one
    // thread through and moves the deadline to 109, so threads arriving together do not all run
    // the loop.
    if (ticks <= current || !deadline.compare_exchange_strong(current, ticks + 4))
        return;
    // Shared with the movie player and the pad reader, which use the loop too.
    QEL::InitPlatformMutex();
    pthread_mutex_lock(&QEL::gPlatformMutex);
    // The time limit is the smallest positive normal double, in effect no wait, and the call
    // returns after one handled source. The platform mutex is thus not held while waiting for
    // events.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, std::numeric_limits<double>::min(), true);
    pthread_mutex_unlock(&QEL::gPlatformMutex);
}

const char* TakeLoadContext()
{
    // Both callers take the context before their early returns, so one set for a request that
    // fails at once cannot stick to the next request.
    const char* context = tLoadContext;
    tLoadContext = nullptr;
    return context;
}

// The first miss in the life of the state runs the catalog-file rescan,
// which has nothing to do in this build; the caller then searches again.
bool RescanOnce(AssetCatalogState* state)
{
    if (state->rescanDone)
        return false;
    state->rescanDone = true;
    return true;
}

// A texture asked for that no pack holds is said on standard error, once a
// name: where it is drawn the player sees the failure texture's magenta.
void SayMissingTexture(uint32_t nameCrc, const char* what)
{
    // The set is not part of the catalog state, so a name already reported stays quiet after a
    // Shutdown and a new Init.
    static std::mutex lock;
    static std::set<uint32_t> said;
    std::lock_guard<std::mutex> hold(lock);
    if (said.insert(nameCrc).second)
        std::fprintf(stderr, "asset catalog: no texture 0x%08X in the packs: %s\n", nameCrc, what);
}

AssetCatalogItem* FailurePlaceholder(uint32_t nameCrc, uint32_t type, const char* context)
{
    // Key 0 names no asset and is never found: a placeholder filed under it
    // would be replaced, and lost, by the next one.
    const DEF_ASSET* d = FindDefAsset(type);
    if (nameCrc == 0 || d == nullptr || d->mFailureNameCrc == 0)
        return nullptr;
    // Filed without a path, the placeholder has one key, the one asked for. A second request for
    // the same name finds it in the map and does not come back here.
    AssetCatalogItem* placeholder = AssetCatalog::AddItem(nameCrc, type, 0, nullptr, nullptr, nullptr);
    if (placeholder != nullptr && AssetCatalog::BindFailureAsset(placeholder, context)) {
        if (type == ASSET_TYPE_TEXTURE)
            SayMissingTexture(nameCrc, "the failure texture stands in");
        return placeholder;
    }
    return nullptr;
}

}  // namespace

// --- shared helpers -------------------------------------------------------

namespace AssetCatalogDetail {

// Accepts both separators, also mixed: "a/b\c.dds" gives 4, the offset of "c.dds". Without a
// separator the result is 0, the whole path.
size_t BaseNameOffset(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = slash > back ? slash : back;
    return last == nullptr ? 0 : static_cast<size_t>(last - path + 1);
}

// The maps are indexed by the type's place in the registry, not by the type value. Null covers a
// missing state, an unregistered type and an index out of range, and callers treat these alike.
std::map<uint32_t, AssetCatalogItem*>* MapForType(AssetCatalogState* state, uint32_t type)
{
    const DEF_ASSET* d = FindDefAsset(type);
    if (state == nullptr || d == nullptr || d->mRegistryIndex < 0 || d->mRegistryIndex >= kMaxAssetTypes)
        return nullptr;
    return &state->maps[d->mRegistryIndex];
}

// Keeps only the latest message, cut to 1023 characters. It has a mutex of its own, so it can be
// called with or without the catalog lock.
void Diagnostic(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(gDiagnosticMutex);
    gLastDiagnostic = text;
}

void PackError(const std::string& message)
{
    // Passed through "%s" so that a percent sign in the message, for instance from a file name, is
    // not read as a format.
    Diagnostic("%s", message.c_str());
    std::fprintf(stderr, "asset catalog: %s\n", message.c_str());
}

void RemoveItemKeys(AssetCatalogState* state, AssetCatalogItem* item)
{
    auto* map = MapForType(state, item->mAssetType);
    if (map == nullptr)
        return;
    // The whole map is searched by pointer because an item can be filed under up to three keys,
    // and because BindFailureAsset changes mNameCrc without refiling the item. A key that another
    // item has taken over stays with that item.
    for (auto it = map->begin(); it != map->end();)
        it = it->second == item ? map->erase(it) : std::next(it);
}

bool IsFiled(AssetCatalogState* state, const AssetCatalogItem* item)
{
    const auto* map = MapForType(state, item->mAssetType);
    return map != nullptr && std::any_of(map->begin(), map->end(), [item](const auto& entry) { return entry.second == item; });
}

void FreeItem(AssetCatalogItem* item)
{
    AssetCatalogItem::FreeName(item);
    // An item built in storage passed to AddItem only loses its name here; the memory stays with
    // the caller. Keys are not removed either, so callers unfile the item first or clear the maps.
    if (!item->mOwnsStorage)
        return;
    // Packs that bound the item lose it.
    if (gState != nullptr)
        for (AssetPackDescriptor* pack : AllPacks(gState))
            std::replace(pack->entryItems.begin(), pack->entryItems.end(), item, static_cast<AssetCatalogItem*>(nullptr));
    delete item;
}

std::vector<AssetPackDescriptor*> AllPacks(AssetCatalogState* state)
{
    // The pointers lead into the state and its extra pack nodes, so the list is for immediate use
    // and must not outlive a pack being closed.
    std::vector<AssetPackDescriptor*> packs = {&state->globalPack, &state->levelPack};
    for (const auto& node : state->extraPacks)
        packs.push_back(&node->descriptor);
    return packs;
}

const char* CatalogFileName()
{
    return gCatalogFile;
}

}  // namespace AssetCatalogDetail

// --- items ----------------------------------------------------------------

void* AssetCatalogItem::operator new(size_t size)
{
    return jov_alloc_heap(16, size, jov_current_heap(), "AssetCatalogItem", __FILE__, __LINE__);
}

void AssetCatalogItem::operator delete(void* p)
{
    jov_free(p);
}

void AssetCatalogItem::FreeName(AssetCatalogItem* item)
{
    if (item == nullptr)
        return;
    // A name borrowed from a failure asset or lying in caller storage is only forgotten, not
    // freed. The base name and folder keys stay as they were.
    if (item->mOwnsName)
        jov_free(const_cast<char*>(item->mName));
    item->mName = nullptr;
    item->mOwnsName = false;
    item->mBaseNameOffset = 0;
}

char* jov_strdup(const char* text, jov::AllocCategory category)
{
    // Returns null for null text and for a failed allocation. The copy is released with jov_free,
    // as FreeName does.
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(jov_alloc(4, n, category, "jov_strdup", __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

// --- life cycle -----------------------------------------------------------

bool AssetCatalog::Init(void*, const char* assetPathsFile, const char* catalogFile, bool mode, bool bindFailureAssets)
{
    // A second Init starts over with a new state. The callbacks live in the state too, so they
    // have to be set after each Init.
    if (gState != nullptr)
        Shutdown();
    gState = new AssetCatalogState();
    gState->sandboxMode = mode;
    std::snprintf(gCatalogFile, sizeof gCatalogFile, "%s", catalogFile == nullptr ? "" : catalogFile);
    std::snprintf(gAssetPathsFile, sizeof gAssetPathsFile, "%s", assetPathsFile == nullptr ? "" : assetPathsFile);
    gRegistryChecksum = DefAssetRegistryChecksum();
    if (bindFailureAssets)
        BindFailureAssetNames();
    gState->globalPack.packId = kPackIdGlobal;
    gState->levelPack.packId = kPackIdLevel;
    gState->external = new ExternalContent();
    // A false result leaves the new state in place; Shutdown, or the next Init, removes it.
    return StartAsyncLoad(gState->external, true);
}

void AssetCatalog::Shutdown()
{
    if (gState == nullptr)
        return;
    // The scan that Init started works with the external content, so it has to be over before
    // anything it may use is torn down.
    if (gState->external != nullptr)
        WaitForExternalScan(gState->external);
    for (char* name : gState->requestedNames)
        jov_free(name);
    gState->requestedNames.clear();
    CloseAllExtraPacks();
    CloseAssetPack(gState, &gState->levelPack);
    CloseAssetPack(gState, &gState->globalPack);
    // Items are not unloaded one by one, but those allocated alone go back.
    std::set<AssetCatalogItem*> alone(gState->retired.begin(), gState->retired.end());
    for (auto& map : gState->maps) {
        // One item can appear under several keys and among the retired ones; collecting in a set
        // makes sure it is freed once. Items in foreign storage are left out.
        for (auto& [key, item] : map)
            if (item->mOwnsStorage)
                alone.insert(item);
        map.clear();
    }
    // The state has to exist until this loop ends, because FreeItem goes through its packs to
    // clear their references to each item.
    for (AssetCatalogItem* item : alone)
        FreeItem(item);
    jov_free(gState->cargoWorldName);
    ClearReplacementList();
    delete gState->external;
    delete gState;
    gState = nullptr;
}

AssetCatalogState* AssetCatalog::State()
{
    return gState;
}

bool AssetCatalog::GetSandboxMode()
{
    return gState != nullptr && gState->sandboxMode;
}

bool AssetCatalog::IsPackOpen()
{
    // Only the level pack counts; an open global or extra pack does not make this true.
    // EnsureLoaded uses the answer to decide about failure textures.
    return gState != nullptr && gState->levelPack.IsOpen();
}

void AssetCatalog::SetLoadCallback(AssetCallbackSlot slot, AssetLoadFn fn)
{
    // Ignored before Init. Count is the "no slot" answer of LoadSlotForType, not a slot of its
    // own. Setting null clears a slot: loads through it then fail.
    if (gState != nullptr && slot != AssetCallbackSlot::Count)
        gState->callbacks.load[static_cast<int>(slot)] = fn;
}

void AssetCatalog::SetUnloadCallback(AssetCallbackSlot slot, AssetUnloadFn fn)
{
    if (gState != nullptr && slot != AssetCallbackSlot::Count)
        gState->callbacks.unload[static_cast<int>(slot)] = fn;
}

void AssetCatalog::SetDefinitionPostLoadCallback(AssetLoadFn fn)
{
    if (gState != nullptr)
        gState->callbacks.definitionPostLoad = fn;
}

void AssetCatalog::SetRecordGroupReleaseCallback(AssetRecordGroupReleaseFn fn)
{
    if (gState != nullptr)
        gState->callbacks.recordGroupRelease = fn;
}

void AssetCatalog::SetDataAllocator(AssetDataAllocatorFn fn)
{
    if (gState != nullptr)
        gState->callbacks.dataAllocator = fn;
}

void AssetCatalog::SetWorldLoaded(bool loaded)
{
    gWorldLoaded = loaded;
}

void AssetCatalog::SetSectorHint(uint64_t current, uint64_t next)
{
    if (gState != nullptr) {
        gState->sectorHint[0] = current;
        gState->sectorHint[1] = next;
    }
}

uint64_t AssetCatalog::SectorHint(bool next)
{
    return gState != nullptr ? gState->sectorHint[next ? 1 : 0] : 0;
}

void AssetCatalog::SetConfigNumberReader(int (*reader)(const char*, int))
{
    gConfigNumber = reader;
}

const char* AssetCatalog::LastDiagnostic()
{
    // Each thread gets its own copy, so the returned text stays valid until that thread's next
    // call even when another thread reports something meanwhile.
    static thread_local std::string copy;
    std::lock_guard<std::mutex> hold(gDiagnosticMutex);
    copy = gLastDiagnostic;
    return copy.c_str();
}

// --- lookup ---------------------------------------------------------------

AssetCatalogItem* AssetCatalog::FindItem(uint32_t nameCrc, uint32_t type)
{
    if (gState == nullptr || nameCrc == 0)
        return nullptr;
    CatalogScope hold;
    AssetCatalogItem* found = nullptr;
    // Type 0 means any type: the maps are searched in registry order and the first hit wins, so a
    // key present under two types gives the one registered earlier.
    if (type == 0) {
        for (int i = 0; i < DefAssetRegistryCount() && found == nullptr; ++i) {
            const auto& map = gState->maps[DefAssetRegistryAt(i)->mRegistryIndex];
            const auto it = map.find(nameCrc);
            if (it != map.end())
                found = it->second;
        }
    } else if (auto* map = MapForType(gState, type)) {
        const auto it = map->find(nameCrc);
        if (it != map->end())
            found = it->second;
    }
    // A lookup therefore writes to the item, including the lookups made inside AddItem and
    // RemoveItem. The returned pointer is not pinned: RemoveItem may free an item whose lock count
    // is 0.
    if (found != nullptr)
        found->mFlags |= kAssetItemLookedUp;
    return found;
}

AssetCatalogItem* AssetCatalog::FindAsset(uint32_t nameCrc, uint32_t type, bool allowFailure)
{
    KeepEventLoopAlive();
    const char* context = TakeLoadContext();
    if (nameCrc == 0 || gState == nullptr)
        return nullptr;
    AssetCatalogItem* item = FindItem(nameCrc, type);
    // Unlike GetAsset, this does not load a found item, so its mData may still be null.
    if (item != nullptr || !allowFailure)
        return item;
    if (RescanOnce(gState) && (item = FindItem(nameCrc, type)) != nullptr)
        return item;
    return FailurePlaceholder(nameCrc, type, context);
}

AssetCatalogItem* AssetCatalog::GetAsset(uint32_t nameCrc, uint32_t type, bool allowFailure)
{
    const char* context = TakeLoadContext();
    if (gState == nullptr)
        return nullptr;
    if (nameCrc != 0) {
        AssetCatalogItem* first = FindItem(nameCrc, type);
        if (first != nullptr && EnsureLoaded(first, false))
            return first;
        if (RescanOnce(gState)) {
            AssetCatalogItem* again = FindItem(nameCrc, type);
            if (again != nullptr && EnsureLoaded(again, true))
                return again;
        }
        // A filed asset that cannot be loaded ends in null even when failure assets are allowed.
        // The placeholder is for names the catalog does not hold; for a filed name AddItem would
        // only hand back the same item.
        if (first != nullptr)
            return nullptr;
    }
    return allowFailure ? FailurePlaceholder(nameCrc, type, context) : nullptr;
}

AssetCatalogItem* AssetCatalog::GetAssetItem(uint32_t nameCrc, uint32_t type, bool allowFailure)
{
    return GetAsset(nameCrc, type, allowFailure);
}

int AssetCatalog::ContainsAsset(uint32_t nameCrc, uint32_t type)
{
    CatalogScope hold;
    // Without a state this also reports an unknown type. The map is asked directly, so the
    // looked-up flag is not set as it would be by FindItem.
    auto* map = MapForType(gState, type);
    if (map == nullptr)
        return kAssetStatusUnknownType;
    return map->count(nameCrc) != 0 ? kAssetStatusSuccess : kAssetStatusKeyNotFound;
}

const char* AssetCatalog::GetAssetName(uint32_t nameCrc, uint32_t type)
{
    // The text belongs to the item and lasts only as long as its name. For an item bound to a
    // failure asset it is the failure asset's name.
    const AssetCatalogItem* item = FindItem(nameCrc, type);
    return item != nullptr && item->mName != nullptr ? item->mName : kUnknownAssetName;
}

const char* AssetCatalog::LookupAssetName(unsigned int nameCrc, int type, bool unknownText)
{
    const AssetCatalogItem* item = FindItem(nameCrc, static_cast<uint32_t>(type));
    if (item != nullptr && item->mName != nullptr)
        return item->mName;
    return unknownText ? kUnknownAssetName : "";
}

const char* AssetCatalog::LookupAssetBaseName(unsigned int nameCrc, int type)
{
    const AssetCatalogItem* item = FindItem(nameCrc, static_cast<uint32_t>(type));
    return item != nullptr && item->mName != nullptr ? item->BaseName() : kUnknownAssetName;
}

const char* AssetCatalog::UnknownAssetName()
{
    return kUnknownAssetName;
}

AssetCatalogItem* AssetCatalog::NextItemOfType(uint32_t* cursor, uint32_t type)
{
    CatalogScope hold;
    auto* map = MapForType(gState, type);
    if (map == nullptr) {
        *cursor = 0;
        return nullptr;
    }
    // The cursor holds the last key returned, with 0 for both start and end: keys 5 and 9 give 5,
    // then 9, then null and 0. The next larger key is searched afresh, so the walk survives
    // removal of the current one. An item filed under three keys is returned three times.
    const auto it = *cursor == 0 ? map->begin() : map->upper_bound(*cursor);
    if (it == map->end()) {
        *cursor = 0;
        return nullptr;
    }
    *cursor = it->first;
    return it->second;
}

int AssetCatalog::ListFolder(const char* folder, uint32_t type, uint32_t* out, int capacity)
{
    if (gState == nullptr)
        return 0;
    CatalogScope hold;
    // SetItemKeys hashes a folder without its last separator, so the argument has to be written
    // the same way.
    const uint32_t folderCrc = NameCrc(folder);
    std::set<uint32_t> seen;
    std::vector<uint32_t> found;
    for (int i = 0; i < DefAssetRegistryCount(); ++i) {
        const DEF_ASSET* d = DefAssetRegistryAt(i);
        if (type != 0 && d->mAssetType != type)
            continue;
        // Items are found once for each of their keys, and the set reduces that to one entry. It
        // spans the types as well, so a name used by two types is listed once.
        for (const auto& [key, item] : gState->maps[d->mRegistryIndex])
            if (item->mFolderCrc == folderCrc && seen.insert(item->mNameCrc).second)
                found.push_back(item->mNameCrc);
    }
    // The result is the full number, not the number written: with capacity 4 and 7 matches, 4 are
    // written and 7 returned. A capacity of 0 just counts.
    for (int i = 0; i < capacity && i < static_cast<int>(found.size()); ++i)
        out[i] = found[i];
    return static_cast<int>(found.size());
}

void AssetCatalog::SetLoadContext(const char* name)
{
    tLoadContext = name;
}

// --- items ----------------------------------------------------------------

AssetCatalogItem* AssetCatalog::AddItem(uint32_t nameCrc, uint32_t type, uint32_t flags, const char* path,
                                        void* itemStorage, char* nameStorage)
{
    if (gState == nullptr)
        return nullptr;
    CatalogScope hold;
    // An item already filed is returned unchanged; flags, path and both storage arguments are then
    // ignored, and the storage stays unused with the caller.
    if (AssetCatalogItem* existing = FindItem(nameCrc, type))
        return existing;
    auto* map = MapForType(gState, type);
    if (map == nullptr)
        return nullptr;
    const char* name = nullptr;
    bool owned = false;
    if (path != nullptr) {
        // Given name storage must hold the path and its terminating zero and has to outlive the
        // item. Otherwise the item owns a copy, and if that copy fails it is filed without a name.
        if (nameStorage != nullptr) {
            std::strcpy(nameStorage, path);
            name = nameStorage;
        } else {
            name = jov_strdup(path, kCatalogCategory);
            owned = name != nullptr;
        }
    }
    AssetCatalogItem* item = itemStorage != nullptr ? new (itemStorage) AssetCatalogItem() : new AssetCatalogItem();
    item->mOwnsStorage = itemStorage == nullptr;
    item->mNameCrc = nameCrc;
    item->mAssetType = type;
    item->mFlags = flags;
    item->mName = name;
    item->mOwnsName = owned;
    if (name != nullptr)
        SetItemKeys(item, name);
    (*map)[nameCrc] = item;
    if (name != nullptr) {
        // Short keys: the file name with its extension, and cut at its first dot.
        const char* file = name + item->mBaseNameOffset;
        const char* dot = std::strchr(file, '.');
        // "textures/rock.diffuse.dds" is filed under "rock.diffuse.dds" and "rock" besides its
        // full key. Without a dot the second key is 0 and is skipped, since FindItem never looks
        // for key 0.
        const uint32_t keys[2] = {NameCrc(file), dot == nullptr ? 0 : NameCrcN(file, dot - file, 0)};
        for (const uint32_t key : keys) {
            if (key == 0)
                continue;
            // The later item takes the short key over from the earlier one; the flag on the
            // newcomer records that the key was in use.
            if (map->count(key) != 0)
                item->mFlags |= kAssetItemShortKeyTaken;
            (*map)[key] = item;
        }
    }
    return item;
}

AssetCatalogItem* AssetCatalog::GetOrAddItem(uint32_t nameCrc, uint32_t type, uint32_t flags, void* data,
                                             uint32_t size)
{
    // Held over both the search and the insertion, so two threads adding the same name end up with
    // one item.
    CatalogScope hold;
    AssetCatalogItem* item = FindItem(nameCrc, type);
    if (item == nullptr) {
        item = AddItem(nameCrc, type, flags, nullptr, nullptr, nullptr);
        if (item == nullptr)
            return nullptr;
    } else if (item->mData != nullptr && !item->HasFlag(kAssetItemFailureAsset)) {
        // Real data is not replaced. The caller's data was not taken in this case, which shows
        // when item->mData differs from the pointer passed in.
        return item;
    }
    item->mData = data;
    item->mSize = size;
    item->mFlags &= ~kAssetItemFailureAsset;
    return item;
}

int AssetCatalog::RemoveItem(uint32_t nameCrc, uint32_t type)
{
    CatalogScope hold;
    AssetCatalogItem* item = FindItem(nameCrc, type);
    if (item == nullptr)
        return kAssetStatusKeyNotFound;
    // A pinned item is refused. Otherwise the item goes without its data being unloaded, since
    // neither of the two calls below touches mData.
    if (item->mLockCount.load() > 0)
        return kAssetStatusItemLocked;
    RemoveItemKeys(gState, item);
    FreeItem(item);
    return kAssetStatusSuccess;
}

void AssetCatalog::FreeAssetData(void* data)
{
    jov_free(data);
}

// --- loading and pinning --------------------------------------------------

bool AssetCatalog::LoadAsset(AssetCatalogItem* item, uint32_t flags)
{
    // Taken before mData is tested: a second thread wanting the same item waits here, then finds
    // the data present and returns without loading again.
    LoadScope hold;
    if (item == nullptr || gState == nullptr)
        return false;
    if ((flags & kAssetLoadIfSourceNewer) == 0 && !item->HasFlag(kAssetItemReload) && item->mData != nullptr)
        return true;
    item->mFlags &= ~kAssetItemCallback1000000;
    // Loaders are given only the item and the flags, so an item without a name is refused before
    // one is called.
    if (item->mName == nullptr || item->mName[0] == '\0')
        return false;
    if (flags == 0)
        flags = 0xE1;
    else if (flags == 0x10)
        flags = 0x31;
    if ((flags & (kAssetLoadTarget1 | kAssetLoadTarget2 | kAssetLoadTarget3)) == 0)
        flags |= kAssetLoadTarget1;
    // The kinds 1 to 3 are asked until one is stale. If none is, the answer is true without a
    // loader being called, so in this mode true means "up to date", not that mData is set.
    if ((flags & kAssetLoadIfSourceNewer) != 0) {
        bool newer = false;
        for (int kind = 1; kind <= 3 && !newer; ++kind)
            newer = IsCacheStale(item->mName, item->mAssetType, kind);
        if (!newer)
            return true;
    }

    const AssetCallbacks& cb = gState->callbacks;
    const AssetCallbackSlot slot = LoadSlotForType(item->mAssetType);
    void* data = nullptr;
    if (item->mAssetType == ASSET_TYPE_WAV) {
        // Satisfies the test below with a constant text that must not be freed. LockAssetInternal
        // refuses this type, so the text does not reach anyone who locks.
        data = const_cast<char*>(kWavStub);
    } else if (slot != AssetCallbackSlot::Count) {
        if (AssetLoadFn load = cb.load[static_cast<int>(slot)])
            data = load(item, flags);
    } else if (IsDefinitionAssetType(item->mAssetType)) {
        if (AssetLoadFn load = cb.load[static_cast<int>(AssetCallbackSlot::Definition)]) {
            data = load(item, flags);
            // The loader may have freed the bytes it read into mData: the
            // post-load step sees the definition it made.
            item->mData = data;
            if (data != nullptr && cb.definitionPostLoad != nullptr)
                cb.definitionPostLoad(item, flags);
        }
    } else {
        // No loader serves these types. They count as loaded only if something else, such as
        // GetOrAddItem, has already stored their data.
        return item->mData != nullptr;
    }
    // Also stored when the loader failed or no callback is set, so a failed reload leaves the item
    // empty.
    item->mData = data;
    // What is loaded while the global pack opens is marked to stay: UnloadStreamedAssets passes
    // over it, and so does UnloadAssetsOfType unless forced.
    if (gState->globalPackOpening)
        item->mFlags |= kAssetItemResident;
    if (item->mData == nullptr)
        return false;
    item->mFlags |= kAssetItemHasHadData;
    return true;
}

bool AssetCatalog::EnsureLoaded(AssetCatalogItem* item, bool allowFailure)
{
    if (item == nullptr)
        return false;
    // The sandbox copy goes first, so a file there takes the place of the packed one.
    if (item->mData != nullptr || LoadFromSandbox(item))
        return true;
    item->mFlags |= kAssetItemLoading;
    const bool loaded = LoadAsset(item, 0);
    item->mFlags &= ~kAssetItemLoading;
    if (loaded)
        return true;
    // While the level pack is open, a texture that fails to load gets no failure asset here,
    // whatever the caller allowed.
    if (!allowFailure || (IsPackOpen() && item->mAssetType == ASSET_TYPE_TEXTURE))
        return false;
    if (BindFailureAsset(item, nullptr))
        return true;
    Diagnostic("Can't load failure asset for \"%s\"\n", item->BaseName() != nullptr ? item->BaseName() : "");
    return false;
}

bool AssetCatalog::BindFailureAsset(AssetCatalogItem* item, const char*)
{
    if (item == nullptr)
        return false;
    const DEF_ASSET* d = FindDefAsset(item->mAssetType);
    if (d == nullptr) {
        Diagnostic("FailureAsset Problem: %s has no definition! (see previous error)\n", TypeName(item->mAssetType));
        return false;
    }
    if (d->mFailureNameCrc == 0) {
        Diagnostic("FailureAsset Problem: %s definition does not have a failure asset defined for it! (see previous "
                   "error)\n",
                   TypeName(item->mAssetType));
        return false;
    }
    AssetCatalogItem* failure = FindItem(d->mFailureNameCrc, item->mAssetType);
    if (failure == nullptr) {
        Diagnostic("FailureAsset Problem: %s could not load failure asset! (see previous error)\n",
                   TypeName(item->mAssetType));
        return false;
    }
    // The failure asset itself was asked for. Going on would free its name just before copying it,
    // so this has to come before FreeName.
    if (failure == item)
        return true;
    // The placeholder borrows the failure asset's name and keys; its own
    // filing key stays as it was.
    AssetCatalogItem::FreeName(item);
    item->mFlags |= kAssetItemFailureAsset;
    // From here on the item's own key differs from the one it is filed under, which is why
    // RemoveItemKeys goes by pointer.
    item->mNameCrc = failure->mNameCrc;
    item->mBaseNameCrc = failure->mBaseNameCrc;
    item->mFolderCrc = failure->mFolderCrc;
    item->mSize = failure->mSize;
    item->mPackId = failure->mPackId;   // read from the pack the failure asset is in
    item->mName = failure->mName;
    // The name still belongs to the failure asset, which has to stay alive as long as this item
    // points to it.
    item->mOwnsName = false;
    item->mBaseNameOffset = failure->mBaseNameOffset;
    item->mGroupMask = 0;
    // The item loads the failure asset's content into its own mData and does not share the other
    // item's, so each is unloaded separately.
    if (LoadAsset(item, 0))
        return true;
    Diagnostic("FailureAsset Problem: %s failed to load failure asset! (see previous error)\n",
               TypeName(item->mAssetType));
    return false;
}

bool AssetCatalog::LoadFromSandbox(AssetCatalogItem* item)
{
    if (gState == nullptr || !gState->sandboxMode || item == nullptr || item->mName == nullptr)
        return false;
    char sandbox[260];
    SandboxPath(item->mName, sandbox, sizeof sandbox);
    char normalised[260];
    if (ResolveAssetPath(sandbox, normalised, sizeof normalised, true) == nullptr || !AssetFileExists(normalised))
        return false;
    item->mFlags |= kAssetItemLoading;
    // Only data from an earlier sandbox load is dropped, and even if pinned. The item itself
    // survives, because UnloadAsset removes only nameless ones.
    if (item->mData != nullptr && item->HasFlag(kAssetItemSandboxReloaded))
        UnloadAsset(item, true);
    item->mFlags |= kAssetItemSandboxReloaded;
    // If the sandbox file will not load, the failure asset is tried at once; EnsureLoaded turns to
    // the normal load only when both fail.
    bool loaded = LoadAsset(item, kAssetLoadFromSandbox) || BindFailureAsset(item, nullptr);
    if (!loaded)
        Diagnostic("Can't load failure asset when failing to load %s\n", item->mName);
    item->mFlags &= ~kAssetItemLoading;
    return loaded;
}

void* AssetCatalog::LockAssetInternal(AssetCatalogItem* item, bool allowFailure)
{
    // Null means that no lock was taken, so the caller must not release one. Any other result has
    // to be matched by one UnlockAsset.
    if (item == nullptr || item->mAssetType == ASSET_TYPE_WAV)
        return nullptr;
    if (item->mData == nullptr) {
        EnsureLoaded(item, allowFailure);
        if (item->mData == nullptr)
            return nullptr;
    }
    if (gWorldLoaded)
        item->mFlags |= kAssetItemLockedAfterLoad;
    item->mLockCount.fetch_add(1);
    return item->mData;
}

void* AssetCatalog::LockAsset(AssetCatalogItem* item)
{
    return item == nullptr ? nullptr : LockAssetInternal(item, true);
}

int32_t AssetCatalog::UnlockAsset(AssetCatalogItem* item)
{
    if (item == nullptr)
        return 0;
    // A release without a matching lock leaves the count at 0.
    int32_t count = item->mLockCount.load();
    // A failed exchange reloads the count. When two threads release a count of 1, one takes it to
    // 0 and the other sees 0 and stops, so it cannot go negative.
    while (count > 0 && !item->mLockCount.compare_exchange_weak(count, count - 1)) {
    }
    // The variable still holds the value before the release: 3 gives 2. Zero is returned for the
    // last release and for one without a lock alike, and the data stays loaded in both cases.
    return count > 0 ? count - 1 : 0;
}

AssetCatalogItem* AssetCatalog::UnlockAsset(unsigned int nameCrc, int type)
{
    AssetCatalogItem* item = FindItem(nameCrc, static_cast<uint32_t>(type));
    if (item != nullptr)
        UnlockAsset(item);
    return item;
}

bool AssetCatalog::LockAssetData(uint32_t nameCrc, uint32_t type, AssetCatalogItem** outItem, void** outData,
                                 uint32_t* outSize)
{
    AssetCatalogItem* item = GetAssetItem(nameCrc, type, true);
    void* data = LockAsset(item);
    if (outItem != nullptr)
        *outItem = data != nullptr ? item : nullptr;
    if (outData != nullptr)
        *outData = data;
    if (outSize != nullptr)
        *outSize = data != nullptr ? item->mSize : 0;
    return data != nullptr;
}

void* AssetCatalog::GetAssetData(uint32_t nameCrc, uint32_t type, AssetCatalogItem** outItem)
{
    void* data = nullptr;
    // This pins the asset as well. A caller that passes no outItem has to release it by name and
    // type.
    LockAssetData(nameCrc, type, outItem, &data, nullptr);
    return data;
}

AutoLockAsset::~AutoLockAsset()
{
    if (mItem == nullptr)
        return;
    // UnloadAsset is not forced and tests the count again, so a lock taken by another thread since
    // the release, if seen there, keeps the data.
    if (AssetCatalog::UnlockAsset(mItem) == 0 && (mFlags & kAutoLockUnloadOnRelease) != 0)
        AssetCatalog::UnloadAsset(mItem, false);
}

void* AutoLockDefAsset::Lock(unsigned int nameCrc, int type, AssetCatalogItem** item)
{
    *item = AssetCatalog::GetAssetItem(nameCrc, static_cast<uint32_t>(type), true);
    void* data = AssetCatalog::LockAsset(*item);
    if (data == nullptr) {
        *item = nullptr;
        return nullptr;
    }
    void* definition = nullptr;
    // The locked data of a definition starts with a pointer to the definition, and that pointer is
    // returned rather than the data. The copy avoids any demand on the alignment of the data. The
    // lock stays held through *item.
    std::memcpy(&definition, data, sizeof definition);
    return definition;
}

// --- unloading and preloading ---------------------------------------------

bool AssetCatalog::UnloadAsset(AssetCatalogItem* item, bool force)
{
    if (item == nullptr || item->mData == nullptr || gState == nullptr)
        return false;
    if (!force && item->mLockCount.load() != 0)
        return false;
    const AssetCallbacks& cb = gState->callbacks;
    AssetUnloadFn unload = nullptr;
    const AssetCallbackSlot slot = LoadSlotForType(item->mAssetType);
    // Refused even when forced, so these types keep their data through every unload function here.
    if (HasNoUnloadDispatch(item->mAssetType))
        return false;
    if (slot != AssetCallbackSlot::Count)
        unload = cb.unload[static_cast<int>(slot)];
    else if (IsDefinitionAssetType(item->mAssetType))
        unload = cb.unload[static_cast<int>(AssetCallbackSlot::Definition)];
    if (unload == nullptr)
        return false;
    // The callback itself has to clear mData. If it leaves the pointer set, the item counts as
    // still loaded, yet the result is true because the unload was carried out.
    unload(item, 0, force);
    if (item->mData != nullptr)
        return true;
    item->mFlags &= ~kAssetItemCallback1000000;
    // A nameless item (placeholder or in-memory asset) goes with its data,
    // unless a holder still has it locked: then it stays filed, empty. One
    // that is no longer filed belongs to whoever unfiled it.
    if (item->mName == nullptr) {
        if (item->mLockCount.load() == 0) {
            CatalogScope hold;
            // After this the item may be gone, so a caller must not touch a nameless item again
            // once UnloadAsset has returned.
            if (IsFiled(gState, item)) {
                RemoveItemKeys(gState, item);
                FreeItem(item);
            }
        }
    }
    return true;
}

void AssetCatalog::UnloadAssetsOfType(uint32_t type, bool force)
{
    std::vector<AssetCatalogItem*> items;
    {
        CatalogScope hold;
        auto* map = MapForType(gState, type);
        if (map == nullptr)
            return;
        std::set<AssetCatalogItem*> seen;
        // Collected first and unloaded after the lock is released: unloading can erase map
        // entries, which would break this loop. The set keeps an item with several keys from being
        // unloaded, and perhaps freed, twice.
        for (const auto& [key, item] : *map)
            if (item->mData != nullptr && (force || !item->HasFlag(kAssetItemResident)) && seen.insert(item).second)
                items.push_back(item);
    }
    for (AssetCatalogItem* item : items)
        UnloadAsset(item, force);
}

void AssetCatalog::UnloadStreamedAssets()
{
    if (gState == nullptr)
        return;
    AssetPackDescriptor& level = gState->levelPack;
    // FreeItem replaces entries of this list by null but does not shorten it, so the loop stays
    // valid while items disappear.
    for (AssetCatalogItem* item : level.entryItems) {
        if (item == nullptr || item->mPackId != kPackIdLevel || item->mData == nullptr ||
            item->HasFlag(kAssetItemResident))
            continue;
        // Types marked by MarkPreloadableTypes stay in memory; the rest of the level pack's data
        // goes unless it is pinned.
        const DEF_ASSET* d = FindDefAsset(item->mAssetType);
        if (d != nullptr && (d->mAssetFlags & kDefAssetPreloadable) != 0)
            continue;
        UnloadAsset(item, false);
    }
}

void AssetCatalog::UnloadOrphanedLevelAssets()
{
    if (gState == nullptr)
        return;
    std::vector<AssetCatalogItem*> items;
    {
        // Gathered under the lock and unloaded outside it, for the same reason as in
        // UnloadAssetsOfType. Nameless items are passed over.
        CatalogScope hold;
        std::set<AssetCatalogItem*> seen;
        for (auto& map : gState->maps)
            for (const auto& [key, item] : map)
                if (item->mData != nullptr && item->mPackId == kPackIdLevel &&
                    !item->HasFlag(kAssetItemResident | kAssetItemInOpenPack) && item->mName != nullptr &&
                    item->mName[0] != '\0' && seen.insert(item).second)
                    items.push_back(item);
    }
    for (AssetCatalogItem* item : items)
        UnloadAsset(item, false);
}

AssetCatalogItem* AssetCatalog::PreloadAsset(uint32_t nameCrc, uint32_t type)
{
    if (type == ASSET_TYPE_WAV)
        return nullptr;
    AssetCatalogItem* item = FindItem(nameCrc, type);
    if (item == nullptr)
        return nullptr;
    LockAssetInternal(item, true);
    // Gives back the lock taken above when the function ends, leaving the data loaded but
    // unpinned. Without data no lock was taken, so the guard gets null. The item is returned in
    // either case, and callers learn from mData whether the load worked.
    AutoLockAsset release(item->mData != nullptr ? item : nullptr, kAutoLockNone);
    item->mFlags |= kAssetItemHasHadData;
    if (gState->globalPackOpening)
        item->mFlags |= kAssetItemResident;
    return item;
}

AssetCatalogItem* AssetCatalog::PreloadAssetByName(const char* path)
{
    uint32_t nameCrc = 0;
    uint32_t type = 0;
    if (ParseAssetName(path, &nameCrc, &type, false) != kAssetStatusSuccess)
        return nullptr;
    return PreloadAsset(nameCrc, type);
}

bool AssetCatalog::PreloadItem(AssetCatalogItem* item, bool speculative)
{
    // Both settings are read on the first call and then fixed, so SetConfigNumberReader has to
    // come before it. Without a reader shaders are off and textures on.
    static const int preloadShaders = gConfigNumber ? gConfigNumber("SpeculativePreloadShaders", 0) : 0;
    static const int preloadTextures = gConfigNumber ? gConfigNumber("SpeculativePreloadTextures", 1) : 1;
    if (item == nullptr || item->mData != nullptr)
        return false;
    const uint32_t type = item->mAssetType;
    // Flagged items, cues and move sets skip the filter below and are loaded even when the call is
    // not speculative.
    if (!item->HasFlag(kAssetItemAlwaysPreload) && type != ASSET_TYPE_CUE && type != ASSET_TYPE_MOVESET) {
        if (!speculative)
            return false;
        const DEF_ASSET* d = FindDefAsset(type);
        if (d == nullptr || (d->mAssetFlags & kDefAssetPreloadable) == 0)
            return false;
        if (item->HasFlag(kAssetItemNoSpeculative) || type == ASSET_TYPE_XML)
            return false;
        if (type == ASSET_TYPE_SHADERVARIATIONFILE_D || type == ASSET_TYPE_SHADER) {
            if (preloadShaders == 0)
                return false;
        } else {
            if (type == ASSET_TYPE_TEXTURE && preloadTextures == 0)
                return false;
            // Reached by types other than the two shader types above, which are loaded without
            // this mark.
            item->mFlags |= kAssetItemSpeculative;
        }
    }
    LockAssetInternal(item, true);
    AutoLockAsset release(item->mData != nullptr ? item : nullptr, kAutoLockNone);
    // True says that a load was attempted; whether it worked shows in mData.
    return true;
}

void AssetCatalog::MarkPreloadableTypes()
{
    static const uint32_t kPreloadable[] = {
        ASSET_TYPE_GTO_MODEL, ASSET_TYPE_TEXTURE, ASSET_TYPE_CUE, ASSET_TYPE_VISUALFX, ASSET_TYPE_ANIMATION,
        ASSET_TYPE_MATERIAL, ASSET_TYPE_SHADER, ASSET_TYPE_SHADERVARIATIONFILE_P, ASSET_TYPE_SHADERVARIATIONFILE_X,
        ASSET_TYPE_SHADERVARIATIONFILE_D, ASSET_TYPE_PHYSICS, ASSET_TYPE_SCRIPT, ASSET_TYPE_LOCOMOTION, ASSET_TYPE_XML,
        ASSET_TYPE_ABILITY, ASSET_TYPE_ABILITY_GROUP, ASSET_TYPE_PREFAB, ASSET_TYPE_ACTOR,
        ASSET_TYPE_CHORE_SET_GROUP, ASSET_TYPE_CHORE_SET, ASSET_TYPE_ANIM_OVERLAY, ASSET_TYPE_AIABILITIES,
        ASSET_TYPE_VOICE, ASSET_TYPE_MOVESET, ASSET_TYPE_CAMERASHAKE, ASSET_TYPE_FMVSUBTITLES, ASSET_TYPE_MIXER,
        ASSET_TYPE_MIX_PRESETS, ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX, ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX,
        ASSET_TYPE_PLENK_PREFS, ASSET_TYPE_KIVRAFONT, ASSET_TYPE_RANKPROFILE, ASSET_TYPE_CLOTHITEM, ASSET_TYPE_MESHJIGGLE,
        ASSET_TYPE_JOINT_EXPRESSIONS, ASSET_TYPE_MOTIONTRAIL, ASSET_TYPE_DT_CHARCTER_VFX, ASSET_TYPE_BONEBLUR,
        ASSET_TYPE_FINISHINGMOVE, ASSET_TYPE_BODY_COLLISION_DAMAGE, ASSET_TYPE_DMM_SOUNDTABLE, ASSET_TYPE_VURORLOCK,
    };
    // The flag is only added, so repeated calls change nothing. Listed types that are not
    // registered are ignored. PreloadItem reads the flag to permit speculative loads,
    // UnloadStreamedAssets to keep data.
    for (int i = 0; i < DefAssetRegistryCount(); ++i) {
        DEF_ASSET* d = DefAssetRegistryAt(i);
        for (const uint32_t type : kPreloadable)
            if (d->mAssetType == type)
                d->mAssetFlags |= kDefAssetPreloadable;
    }
}

void AssetCatalog::BindFailureAssetNames()
{
    for (int i = 0; i < DefAssetRegistryCount(); ++i) {
        DEF_ASSET* d = DefAssetRegistryAt(i);
        // Zero is what FailurePlaceholder and BindFailureAsset take as "this type has no failure
        // asset".
        d->mFailureNameCrc = d->mFailurePath != nullptr ? NameCrc(d->mFailurePath) : 0;
        if (d->mFailureNameCrc == 0)
            continue;
        // Only failure assets already filed are marked; for those added later this has to run
        // again.
        if (AssetCatalogItem* failure = FindItem(d->mFailureNameCrc, d->mAssetType))
            failure->mFlags |= kAssetItemHasHadData | kAssetItemResident;
    }
}

// --- locking --------------------------------------------------------------

void AssetCatalog::LockCatalog(bool enter)
{
    if (enter) {
        jov_mutex_lock(&CatalogMutex());
        gCatalogNesting.fetch_add(1);
    } else {
        // Lowered before the unlock; done afterwards, it would change the count while the next
        // holder might be reading it as its own depth.
        gCatalogNesting.fetch_sub(1);
        jov_mutex_unlock(&CatalogMutex());
    }
}

int AssetCatalog::CatalogNestingCount()
{
    return gCatalogNesting.load();
}

// Prevents a deadlock between two threads, one holding the catalog and waiting for the mutex, the
// other holding the mutex and wanting the catalog. To wait, the caller gives the catalog up and
// takes it back later, so the catalog may have changed on return: map iterators and unpinned items
// from before the call must not be relied on.
void AssetCatalog::LockWithCatalog(jov_mutex_t* mutex, bool lock)
{
    if (!lock) {
        jov_mutex_unlock(mutex);
        return;
    }
    if (jov_mutex_trylock(mutex))
        return;
    // Succeeds when the catalog is free or, the lock being recursive, already held by this thread;
    // the count read below tells the two apart.
    if (!jov_mutex_trylock(&CatalogMutex())) {
        // Another thread holds the catalog; this one does not.
        jov_mutex_lock(mutex);
        return;
    }
    // The catalog is ours now; n is the depth this thread already held.
    const int depth = gCatalogNesting.load();
    // Undoes only the trial above, which did not raise the count.
    jov_mutex_unlock(&CatalogMutex());
    if (depth == 0) {
        jov_mutex_lock(mutex);
        return;
    }
    // Every level has to go, since the lock opens for other threads only when the last one is
    // released.
    for (int i = 0; i < depth; ++i)
        LockCatalog(false);
    for (;;) {
        jov_mutex_lock(mutex);
        // With the mutex in hand the catalog is only tried, not waited for. If it is busy, the
        // mutex goes back so that the catalog's holder can get it, and both are tried again.
        if (jov_mutex_trylock(&CatalogMutex())) {
            gCatalogNesting.fetch_add(1);
            // Restores the old depth: for 3, the trial lock counts as 1 and two more follow, so
            // the caller's scopes still unlock in balance.
            while (gCatalogNesting.load() < depth)
                LockCatalog(true);
            return;
        }
        jov_mutex_unlock(mutex);
        std::this_thread::yield();
    }
}
