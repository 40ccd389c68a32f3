#pragma once
// The asset catalog: every asset of the game is found here by (name CRC of
// its normalised path, asset type id). Items come from the level packs,
// from engine code that creates assets in memory, and from placeholders for
// missing assets that carry their type's failure asset. Data is loaded on
// demand through per-type callbacks, pinned by lock counts and released
// through the per-type unload callbacks.
//
// Lock order: the load mutex (and any other mutex a catalog holder needs)
// before the catalog lock; LockWithCatalog keeps that order for a thread
// that already holds the catalog.

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovMutex.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AssetCatalogState;
struct AssetPackDescriptor;
struct ExternalAssetPack;
struct ExternalContent;

// Load flags: the second argument of LoadAsset and of the load callbacks.
enum AssetLoadFlags : uint32_t {
    kAssetLoadFromPacks = 0x1,
    kAssetLoadIfSourceNewer = 0x2,
    kAssetLoadFromSandbox = 0x8,
    kAssetLoadTarget1 = 0x20,
    kAssetLoadTarget2 = 0x40,
    kAssetLoadTarget3 = 0x80,
    kAssetLoadTarget6 = 0x100,  // with kAssetLoadTarget1
};

// The slots of the callback table.
enum class AssetCallbackSlot {
    Model,
    Texture,
    Animation,
    Script,
    Material,
    ShaderVariation,
    Effects,        // load only: the unload slot exists but is never dispatched
    RawData,
    Font,
    UIScene,
    UIFont,
    Definition,     // every type with a definition type and no slot of its own
    Physics,
    UnicodeText,
    Cinematic,
    ChoreSet,
    ChoreSetGroup,
    Xml,
    Count
};

using AssetLoadFn = void* (*)(AssetCatalogItem* item, uint32_t loadFlags);  // the data, or null
using AssetUnloadFn = void (*)(AssetCatalogItem* item, uint32_t zero, bool force);
using AssetRecordGroupReleaseFn = void (*)(AssetCatalogItem* item, uint32_t, uint32_t, uint32_t);
using AssetDataAllocatorFn = void* (*)(size_t alignment, size_t size);  // memory released with jov_free

// Bit 0: unload the asset when the holder's release brings the lock count to 0.
enum AutoLockFlags : uint32_t { kAutoLockNone = 0, kAutoLockUnloadOnRelease = 1 };

// Makes a copy with jov_alloc (alignment 4, the category, name "jov_strdup");
// null for a null text or a failed allocation.
char* jov_strdup(const char* text, jov::AllocCategory category);

class AssetCatalog {
public:
    // Life cycle. Init returns true when the external-content scan was
    // handed to a worker.
    static bool Init(void* reserved, const char* assetPathsFile, const char* catalogFile, bool mode,
                     bool bindFailureAssets);
    static void Shutdown();
    static AssetCatalogState* State();  // null before Init
    static bool GetSandboxMode();
    static bool IsPackOpen();           // the level pack is open

    // Callback table.
    static void SetLoadCallback(AssetCallbackSlot slot, AssetLoadFn fn);
    static void SetUnloadCallback(AssetCallbackSlot slot, AssetUnloadFn fn);
    static void SetDefinitionPostLoadCallback(AssetLoadFn fn);
    static void SetRecordGroupReleaseCallback(AssetRecordGroupReleaseFn fn);
    static void SetDataAllocator(AssetDataAllocatorFn fn);  // switches the streaming window on

    // Services of the engine and the platform the catalog asks for.
    static void SetWorldLoaded(bool loaded);                 // the engine's world-loaded flag
    static void SetSectorHint(uint64_t current, uint64_t next);  // sector masks; nothing before Init
    static uint64_t SectorHint(bool next);                   // 0 before Init
    static void SetConfigNumberReader(int (*reader)(const char* name, int fallback));

    // Lookup.
    static AssetCatalogItem* FindItem(uint32_t nameCrc, uint32_t type);  // type 0: every type
    static AssetCatalogItem* FindAsset(uint32_t nameCrc, uint32_t type, bool allowFailure);
    static AssetCatalogItem* GetAsset(uint32_t nameCrc, uint32_t type, bool allowFailure);
    static AssetCatalogItem* GetAssetItem(uint32_t nameCrc, uint32_t type, bool allowFailure);
    static int ContainsAsset(uint32_t nameCrc, uint32_t type);  // 0, 4 (unknown type) or 7; does not mark
    static const char* GetAssetName(uint32_t nameCrc, uint32_t type);
    static const char* LookupAssetName(unsigned int nameCrc, int type, bool unknownText);
    static const char* LookupAssetBaseName(unsigned int nameCrc, int type);
    static const char* UnknownAssetName();
    static AssetCatalogItem* NextItemOfType(uint32_t* cursor, uint32_t type);
    static int ListFolder(const char* folder, uint32_t type, uint32_t* out, int capacity);  // the full count
    static int ParseAssetName(const char* path, uint32_t* nameCrc, uint32_t* type, bool variant);
    static uint32_t AssetNameCrc(const char* path, bool variant);
    static int NormalizePath(char* out, const char* path, size_t size);
    static char* ResolveAssetPath(const char* path, char* out, size_t size, bool record);
    static void SetLoadContext(const char* name);
    static int TypeFromExtension(const char* fileName, uint32_t* type, int* extensionOffset);
    static const char* StatusText(int code);

    // Items.
    static AssetCatalogItem* AddItem(uint32_t nameCrc, uint32_t type, uint32_t flags, const char* path,
                                     void* itemStorage, char* nameStorage);
    static AssetCatalogItem* GetOrAddItem(uint32_t nameCrc, uint32_t type, uint32_t flags, void* data, uint32_t size);
    static int RemoveItem(uint32_t nameCrc, uint32_t type);  // 0, 7 not found, 11 locked
    static void FreeAssetData(void* data);

    // Loading and pinning.
    static bool LoadAsset(AssetCatalogItem* item, uint32_t loadFlags);
    static bool EnsureLoaded(AssetCatalogItem* item, bool allowFailure);
    static bool BindFailureAsset(AssetCatalogItem* item, const char* contextName);
    static bool LoadFromSandbox(AssetCatalogItem* item);
    static void* LockAssetInternal(AssetCatalogItem* item, bool allowFailure);
    static void* LockAsset(AssetCatalogItem* item);
    static int32_t UnlockAsset(AssetCatalogItem* item);                    // the new lock count
    static AssetCatalogItem* UnlockAsset(unsigned int nameCrc, int type);  // null when absent
    static bool LockAssetData(uint32_t nameCrc, uint32_t type, AssetCatalogItem** item, void** data, uint32_t* size);
    static void* GetAssetData(uint32_t nameCrc, uint32_t type, AssetCatalogItem** item);

    // Unloading and preloading.
    static bool UnloadAsset(AssetCatalogItem* item, bool force);
    static void UnloadAssetsOfType(uint32_t type, bool force);
    static void UnloadStreamedAssets();
    static void UnloadOrphanedLevelAssets();
    static AssetCatalogItem* PreloadAsset(uint32_t nameCrc, uint32_t type);
    static AssetCatalogItem* PreloadAssetByName(const char* path);
    static bool PreloadItem(AssetCatalogItem* item, bool speculative);
    static void MarkPreloadableTypes();
    static void BindFailureAssetNames();

    // Locking.
    static void LockCatalog(bool enter);
    static void LockWithCatalog(jov_mutex_t* mutex, bool lock);
    static int CatalogNestingCount();

    // Level packs.
    static bool OpenAssetPack(AssetCatalogState* state, const char* path, uint32_t windowSize, const char* packName,
                              AssetPackDescriptor* descriptor, bool external);
    static bool OpenGlobalPack(AssetCatalogState* state);
    static bool OpenLevelPack(AssetCatalogState* state, const char* name);
    static bool LoadPackByName(AssetCatalogState* state, const char* name, uint32_t nodeFlags);
    static struct ExtraPackNode* FindLoadedPack(const char* name);
    static void CloseAssetPack(AssetCatalogState* state, AssetPackDescriptor* descriptor);
    static void CloseLevelPack(AssetCatalogState* state);
    static void CloseAllExtraPacks();
    static void* ReadAssetData(AssetCatalogItem* item, uint32_t loadFlags, uint32_t* size);
    static void* AllocAssetData(AssetCatalogItem* item, size_t size);
    static void ReadExtraPackData(struct ExtraPackNode* node);
    static void PreloadPackEntries(AssetCatalogState* state, AssetPackDescriptor* descriptor, bool speculative);
    static void PinResidentModels(AssetCatalogState* state);
    static void UnloadExtraPackAssets(struct ExtraPackNode* node, bool windowOnly);
    static void UnloadAllExtraPackAssets();
    static bool IsPackLoadPending();
    static void WaitForPackLoad(AssetCatalogState* state);
    static void ReleaseRecordGroup(AssetCatalogState* state, int index, AssetPackDescriptor* descriptor);
    static void ReleaseAllRecordGroups(AssetCatalogState* state);
    static int PackReadCount();  // non-zero while a pack read is under way
    static AssetPackDescriptor* GlobalPack(AssetCatalogState* state);
    static AssetPackDescriptor* LevelPack(AssetCatalogState* state);

    // Pack names and external content.
    static void LevelPackPath(const char* packName, int targetKind, char* out, size_t size);
    static void ResolvePackPath(AssetCatalogState* state, const char* packName, char* out, size_t size);
    static bool LevelPackExists(AssetCatalogState* state, const char* packName);
    static void LevelIndexPath(const char* name, char* out, size_t size);
    static bool StartAsyncLoad(ExternalContent* object, bool wait);
    static const ExternalAssetPack* FindExternalPack(ExternalContent* object, const char* name);
    static const ExternalAssetPack* NextExternalPack(ExternalContent* object, const ExternalAssetPack* current);
    static bool IsExternalScanBusy(ExternalContent* object);
    // True while a scan merges; else whether the first offer with that id
    // has a bit of the mask, true when there is no such offer.
    static bool IsExternalContentPresent(uint32_t mask, uint64_t offerId);
    static void MarkOffersSeen(ExternalContent* object);

    // Level index and loading groups.
    static bool ReadLevelIndex(AssetCatalogState* state, const char* name, std::vector<AssetCatalogItem*>* out);
    static bool ReloadChangedAssets(AssetCatalogState* state, const char* name, int targetKind);
    static void SetLoadGroupNames(AssetCatalogState* state, const char* const* names, int count);
    static int GetLoadGroupCount(AssetCatalogState* state);
    static void SetItemGroups(AssetCatalogState* state, uint32_t mask, AssetCatalogItem* model,
                              AssetCatalogItem* texture, AssetCatalogItem* material, const char* entityName);
    static void AddGroupMembers(AssetCatalogState* state, uint32_t mask, AssetCatalogItem* model,
                                AssetCatalogItem* texture, AssetCatalogItem* material, const char* entityName);
    static void WriteAssetGroupDebugLists(AssetCatalogState* state, const char* worldName);
    static void ClampGroupMasks(AssetCatalogState* state);
    static void ClearLoadGroups();
    static bool WriteUsedAssetList(const char* fileName);
    // The names of the assets looked up so far, one a line, to a text file;
    // false (and nothing written) without a catalog or when the file cannot be opened.
    static bool WriteAccesses(const char* fileName);
    static int AppendToCatalogFile(const char* path);
    static void RecordNewAsset(const char* path);
    // The sound files to be cached for the audio bank: a process-wide set of
    // names that scripts add to (an empty name adds nothing).
    static void AddWavToCacheList(const char* name);
    static bool IsWavInCacheList(const char* name);

    // File cache.
    static bool IsCacheStale(const char* path, uint32_t type, int targetKind);
    static bool HasPlatformVariant(uint32_t type, int targetKind);
    static bool IsSourceNewer(const char* source, const char* cache);
    static void CacheFileName(const char* path, int targetKind, char* out, size_t size);
    static const char* CacheCrcFile(AssetCatalogItem* item, const char* path, int targetKind,
                                    const char* sourceOverride, int unused, const char* cacheOverride, bool noCopy);
    static bool CopyAssetFile(AssetCatalogItem* item, const char* source, const char* destination, bool failIfExists,
                              int mode);
    static const char* PlatformPath(AssetCatalogItem* item, const char* name, const char* sourceOverride);
    static char* SandboxPath(const char* path, char* out, size_t size);
    static void SetRebuildPattern(const char* pattern);
    static void ReadReplacementList(const char* worldPath);
    static bool FindReplacement(const char* path, const char** replacement);
    static void ClearReplacementList();  // the catalog's shutdown forgets every world's replacements

    // Empty in this build.
    static void DumpLoadedAssets() {}
    static int DisabledQuery() { return 0; }
    static void NotifyDisabled() {}
    static void* NullData() { return nullptr; }

    // The last diagnostic the catalog produced (failure assets, bad packs).
    static const char* LastDiagnostic();
};

// Holds a lock on an asset for a scope.
class AutoLockAsset {
public:
    AutoLockAsset(AssetCatalogItem* item, AutoLockFlags flags) : mItem(item), mFlags(flags) {}
    ~AutoLockAsset();
    AutoLockAsset(const AutoLockAsset&) = delete;
    AutoLockAsset& operator=(const AutoLockAsset&) = delete;

protected:
    AssetCatalogItem* mItem;
    AutoLockFlags mFlags;
};

// Locks a definition asset for a scope and hands out its typed definition
// (the pointer in the first word of the item's data).
class AutoLockDefAsset : public AutoLockAsset {
public:
    template <class T>
    AutoLockDefAsset(unsigned int nameCrc, int type, T const** out, AutoLockFlags flags)
        : AutoLockAsset(nullptr, flags)
    {
        *out = static_cast<T const*>(Lock(nameCrc, type, &mItem));
    }
    // Locks for the rest of the run.
    template <class T>
    static void LockAsset(unsigned int nameCrc, int type, T** out)
    {
        AssetCatalogItem* item = nullptr;
        *out = static_cast<T*>(Lock(nameCrc, type, &item));
    }

    // Locks until the caller unlocks *item (AssetCatalog::UnlockAsset); null,
    // and *item null, when the asset cannot be had.
    template <class T>
    static T const* LockHeld(unsigned int nameCrc, int type, AssetCatalogItem** item)
    {
        return static_cast<T const*>(Lock(nameCrc, type, item));
    }

private:
    static void* Lock(unsigned int nameCrc, int type, AssetCatalogItem** item);  // the definition pointer
};

namespace CargoData {
bool FindBlob(const AssetPackDescriptor* pack, const char* name, const uint8_t** data, uint32_t* length);
bool IsConsistent(const AssetPackDescriptor* pack, const char* packName);
void Init(AssetCatalogState* state, const char* worldName);
void WriteBlob(AssetCatalogState* state, const char* blobName, uint32_t length, const void* data, bool swap);
}  // namespace CargoData
