#pragma once
// The catalog's own state: one instance behind AssetCatalog, shared by the
// catalog's source files and the tests that look inside it.

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetFiles.h"
#include "JovTech/Core/LibJOV/assets/AssetLoadGroups.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int kPackIdNone = 0;
constexpr int kPackIdGlobal = 1;
constexpr int kPackIdLevel = 2;
constexpr uint32_t kLevelPackWindowSize = 0x8700000;
constexpr uint32_t kStreamingWindowExtra = 0x9603000;
constexpr uint32_t kStreamingWindowGap = 0x1000;
constexpr int kMaxLoadGroups = 32;
constexpr size_t kLoadGroupNameSize = 256;

// One open pack: its file, its checked tables and the items it created.
struct AssetPackDescriptor {
    AssetPackDescriptor() = default;
    ~AssetPackDescriptor();
    AssetPackDescriptor(const AssetPackDescriptor&) = delete;
    AssetPackDescriptor& operator=(const AssetPackDescriptor&) = delete;

    bool IsOpen() const { return !tables.entries.empty(); }

    char path[260] = {};
    char packName[64] = {};
    std::unique_ptr<AssetFileSource> file;
    LevelPackTables tables;                    // header, lead block, entries, groups, sections
    std::vector<AssetCatalogItem*> entryItems;  // the item bound to each entry
    std::vector<uint32_t> sectionLoaded;       // per-section "loaded" words
    AssetCatalogItem* itemBlock = nullptr;     // the items this pack created
    char* nameBlock = nullptr;                 // and their names
    uint32_t itemCount = 0;
    uint32_t nameBlockSize = 0;
    uint32_t group2Position = 0;               // in the streaming window; 0 when not placed
    uint32_t group2Size = 0;
    void* group2Memory = nullptr;              // the placed group-2 bytes
    bool leadKept = false;                     // the lead block passed the consistency test
    int32_t packId = kPackIdNone;
};

// One pack opened by name on demand (downloadable content and the like).
struct ExtraPackNode {
    AssetPackDescriptor descriptor;
    char* path = nullptr;  // jov_strdup, category 14
    uint32_t id = 0;       // NameCrc of the pack name
    uint32_t flags = 0;    // bit 0: its items lie in the streaming window
};

// Positions are byte counts starting at 1, not addresses.
struct StreamingWindow {
    bool initialised = false;
    uint32_t next = 0;
    uint32_t mark = 0;
    uint32_t limit = 0;
    uint32_t used = 0;
    uint32_t gap = 0;
    uint32_t usedMark = 0;
    uint32_t secondLimit = 0;
};

struct AssetCallbacks {
    AssetLoadFn load[static_cast<int>(AssetCallbackSlot::Count)] = {};
    AssetUnloadFn unload[static_cast<int>(AssetCallbackSlot::Count)] = {};
    AssetLoadFn definitionPostLoad = nullptr;
    AssetRecordGroupReleaseFn recordGroupRelease = nullptr;
    AssetDataAllocatorFn dataAllocator = nullptr;
};

struct AssetCatalogState {
    AssetCallbacks callbacks;
    bool rescanDone = false;
    bool globalPackOpening = false;
    AssetPackDescriptor globalPack;
    AssetPackDescriptor levelPack;
    std::vector<std::unique_ptr<ExtraPackNode>> extraPacks;  // the newest first
    StreamingWindow window;
    ExternalContent* external = nullptr;
    char groupNames[kMaxLoadGroups][kLoadGroupNameSize] = {};
    int groupCount = 0;
    bool sandboxMode = false;
    std::vector<char*> requestedNames;  // jov_strdup, category 14, no duplicates
    // One ordered map per registered type, by registry index: name CRC and
    // short-name keys to items.
    std::map<uint32_t, AssetCatalogItem*> maps[kMaxAssetTypes];
    std::unique_ptr<LoadingGroupModelList> groupModels;  // made on first use
    std::vector<AssetCatalogItem*> retired;  // unfiled placeholders still locked; freed at shutdown
    bool cargoRecording = false;
    char* cargoWorldName = nullptr;
    std::vector<uint8_t> cargoLead;
    uint64_t sectorHint[2] = {};  // the sectors the player starts in and is heading for, as sector masks
};

// Helpers shared by the catalog's source files.
namespace AssetCatalogDetail {
constexpr jov::AllocCategory kCatalogCategory = 14;  // the catalog's allocations
std::map<uint32_t, AssetCatalogItem*>* MapForType(AssetCatalogState* state, uint32_t type);  // null: unknown type
void Diagnostic(const char* format, ...);    // kept as the last diagnostic
void PackError(const std::string& message);  // bad packs: also printed on standard error
void RemoveItemKeys(AssetCatalogState* state, AssetCatalogItem* item);
void FreeItem(AssetCatalogItem* item);  // also drops it from every pack that bound it
std::vector<AssetPackDescriptor*> AllPacks(AssetCatalogState* state);  // global, level and extra packs
const char* CatalogFileName();  // named at Init; appended to, never read
size_t BaseNameOffset(const char* path);  // just past the last '/' or '\\'; 0 without one
}  // namespace AssetCatalogDetail
