// The visual-script system: block-based scripts that listen for named events
// on entities. The engine steps it once per frame, first in the think pass.
//
// A running script lives in one of a fixed number of slots. Each frame a
// running script takes exactly one node: a block (one library call, then on
// to its next node), an end block (the library decides), a conditional (a
// value picks the next node) or an event list (the script parks on named
// messages and timers and resumes where the list says). The runtime only
// walks nodes, slots and waits; the functions the nodes call come from the
// library the game installs (InstallLibrary).
#pragma once

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

struct McGuffinDef;
struct McGuffinNodeDef;
struct McGuffinBlockDef;
struct McGuffinExpressionDef;
struct McGuffinEventDef;
struct AssetCatalogItem;

namespace Morvek {

// A visual script: an asset (kind 0), or the inline definition of marker
// `index` of a marker-set asset (kind 1) or of a prefab asset (kind 2).
struct McGuffinRef {
    uint32_t key = 0;
    uint32_t kind = 0;
    uint32_t index = 0;
};

constexpr uint32_t kMcGuffinFreeKind = 0xFFFFFFFFu;  // the kind of a free slot's reference

// A script waiting for its owner or for the entities of its spawner.
struct McGuffinRegistration {
    uint32_t markerFolderCrc = 0;
    McGuffinRef ref;
};

// The kinds of value that pass between nodes and library functions.
enum McGuffinKind : int32_t {
    kMcGuffinNone = 0,
    kMcGuffinBool = 1,
    kMcGuffinInt = 2,
    kMcGuffinFloat = 3,
    kMcGuffinString = 4,         // a text someone else owns (the definition, or the shared empty text)
    kMcGuffinStringDynamic = 5,  // a text the cell owns
    kMcGuffinAsset = 6,          // an asset's name CRC
    kMcGuffinRenID = 7,
};

const char* McGuffinKindName(int32_t kind);  // "None" ... "RenID"; "" outside the kinds

// One argument or result. A string cell keeps a full pointer.
class McGuffinValue {
public:
    McGuffinValue() = default;
    ~McGuffinValue() { Clear(); }
    McGuffinValue(const McGuffinValue&) = delete;
    McGuffinValue& operator=(const McGuffinValue&) = delete;

    void Clear();  // back to None, freeing an owned text
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetString(const char* text);          // not owned
    void SetDynamicString(const char* text);   // copied and owned
    void SetAsset(uint32_t crc);
    void SetRen(RenID ren);

    int32_t Kind() const { return mKind; }
    bool Bool() const { return mWord != 0; }
    int32_t Int() const { return int32_t(mWord); }
    float Float() const;
    uint32_t Word() const { return mWord; }
    const char* Text() const { return mText; }  // null unless a string kind
    // A conditional's reading: the word is non-zero (for a string, the pointer).
    bool Truthy() const;

private:
    int32_t mKind = kMcGuffinNone;
    uint32_t mWord = 0;
    const char* mText = nullptr;
};

// Slot states.
enum McGuffinState : int32_t {
    kMcGuffinIdle = 0,
    kMcGuffinResumed = 1,
    kMcGuffinRunning = 2,
    kMcGuffinWaiting = 3,
    kMcGuffinFinished = 4,
};

struct McGuffinScriptSlot {
    McGuffinRef script{0, kMcGuffinFreeKind, kMcGuffinFreeKind};
    int32_t currentNode = -1;
    uint32_t pathContext = 0;   // folder key the script's Ren names resolve in
    int32_t state = kMcGuffinIdle;
    int32_t callDepth = 0;
    RenID me = 0;               // the owner or spawned Ren; 0 for a world script
    RenID startVolume = 0;
    bool debug = true;
    bool hold = false;          // set by the Wait block: nodes do not move the script on
    bool temporary = false;     // a slot that exists for one call only

    bool IsFree() const { return script.kind == kMcGuffinFreeKind; }
};

// A library function: (argument count, slot, argument cells, result cell).
using McGuffinFunction = void (*)(int count, McGuffinScriptSlot& slot, McGuffinValue* args, McGuffinValue& result);

struct McGuffinBlockEntry {
    const char* name;
    const char* displayName;
    McGuffinFunction function;
    const char* params;      // one type character per parameter
    char returnType;         // 0 for blocks and end blocks; 'b', 'i', 'f' or 'r' for queries
    const char* markup;
    const char* palette;
    const char* doc;
};

// What the game hands the runtime: its three tables and the few game
// services the runtime itself needs.
struct McGuffinLibrary {
    std::span<const McGuffinBlockEntry> blocks;
    std::span<const McGuffinBlockEntry> endBlocks;
    std::span<const McGuffinBlockEntry> queries;
    RenID (*firstPlayer)() = nullptr;                    // "player" names this Ren
    void (*switchBrainOn)(RenID receiver) = nullptr;     // the AI-resume event's receiver thinks again
    bool (*hasTriggerVolume)(RenID ren) = nullptr;
    RenID (*navigationNode)(uint32_t folder, const char* name) = nullptr;  // a named navigation node's Ren, or 0
    void (*startLuaModule)() = nullptr;                  // the scripts' Lua module and its script, after a world load
    bool (*menuActionPressed)(uint32_t actionCrc) = nullptr;  // the first controller's action went down this frame
    McGuffinFunction restartFromCheckpointBlock = nullptr;  // the block that marks a checkpoint restart
    McGuffinFunction startHereFromKnockdownBlock = nullptr; // the block that marks a knock-down restart
};

class McGuffinSystem {
public:
    static constexpr int kSlotCount = 1024;
    static constexpr uint32_t kBrainBackOnEvent = 0x725BAFD8u;

    struct YieldString {
        uint32_t eventCrc;
        RenID sender;    // 0: any
        RenID receiver;  // 0: any
        int32_t resumeNode;
        McGuffinScriptSlot* slot;
    };
    struct YieldTimer {
        double due;
        double created;
        float third;
        int32_t resumeNode;
        McGuffinScriptSlot* slot;
    };

    McGuffinSystem();
    virtual ~McGuffinSystem();

    virtual void Update(float dt);        // the per-frame step
    virtual void PostLoadWorld();
    virtual void UnloadWorld();
    // A named event from the sender to the receiver (each 0 for none).
    virtual void RouteEvent(uint32_t eventCrc, RenID sender, RenID receiver);
    // Writes the documentation of the installed tables to a text file; false
    // when the file cannot be written.
    static bool WriteBlockDocumentation(const char* path);

    // Starts the script for the owner (0: the world); the slot, or -1 when nothing started.
    virtual int StartScript(RenID owner, uint32_t folderCrc, const McGuffinRef& ref);
    // Started when the owner exists, or for each entity the spawner spawns.
    virtual void RegisterOwnerScript(uint32_t ownerFolderCrc, uint32_t ownerNameCrc, uint32_t markerFolderCrc,
                                     const McGuffinRef& ref);
    virtual void RegisterSpawnerScript(uint32_t spawnerFolderCrc, uint32_t spawnerNameCrc, uint32_t markerFolderCrc,
                                       const McGuffinRef& ref);
    // The owner scripts of a newly created Ren.
    virtual void StartScriptsForRen(RenID ren);
    // The spawner's scripts for one Ren it produced.
    virtual void StartScriptsForSpawnedRen(RenID spawner, RenID spawned);
    virtual void StopScriptsOfRen(RenID ren);
    virtual void RestartFromCheckpoint(RenID checkpoint);
    virtual void RestartFromKnockdown(uint32_t sectorCrc);
    // A node block for a spline event point; null when the function is no block function.
    virtual void* CreateNodeForEvent(const void* eventPoint, const char* function, const char* parameters);
    // The inline definition of marker `index` of a marker-set asset: deep-copied
    // on first use, then the cached copy; null when there is none.
    const McGuffinDef* GetInlineDef(uint32_t setKey, uint32_t index);
    void ClearInlineDefs();
    // Puts a deep-copied "DT_MCGUFFIN" definition in the cache as marker
    // `index` of the marker set (the cache owns it; one already there is freed).
    void CacheInlineDef(uint32_t setKey, uint32_t index, McGuffinDef* copy);
    void Reset();

    // Library calls from outside a script: a block node for a Ren, or a block alone.
    void RunBlockNodeForRen(const McGuffinNodeDef* node, RenID ren);
    void RunBlockDef(const McGuffinBlockDef* block);
    int ExecuteBlock(McGuffinScriptSlot& slot, const McGuffinBlockDef& block);

    // Services for the library functions.
    void AddStringYield(McGuffinScriptSlot& slot, int32_t resumeNode, uint32_t eventCrc, RenID sender, RenID receiver);
    void AddTimerYield(McGuffinScriptSlot& slot, int32_t resumeNode, float seconds);
    RenID ResolveRenName(uint32_t pathContext, const char* name) const;
    RenID ReadRenArgument(const McGuffinScriptSlot& slot, const McGuffinValue& cell) const;
    // Sends the slot to the named node of its definition (the Restart end block).
    void GotoStart(McGuffinScriptSlot& slot);

    static void InstallLibrary(const McGuffinLibrary& library);
    static const McGuffinLibrary& Library();
    static const McGuffinBlockEntry* FindBlock(const char* name, bool ignoreCase);

    // Inspection.
    int Count() const { return mCount; }
    const McGuffinScriptSlot& Slot(int index) const { return mSlots[index]; }
    McGuffinScriptSlot& Slot(int index) { return mSlots[index]; }
    size_t StringYieldCount() const { return mStringYields.size(); }
    size_t TimerYieldCount() const { return mTimerYields.size(); }
    double Clock() const { return mClock; }
    // Library calls that were refused (unknown name or a mistyped argument) since the start.
    int SkippedCalls() const { return mSkippedCalls; }

    using Key = std::pair<uint32_t, uint32_t>;  // (folder CRC, name CRC)
    const std::multimap<Key, McGuffinRegistration>& OwnerScripts() const { return mOwnerScripts; }
    const std::multimap<Key, McGuffinRegistration>& SpawnerScripts() const { return mSpawnerScripts; }

    static int FindNodeIndex(const McGuffinDef& def, const char* name);

private:
    void ExecuteNode(McGuffinScriptSlot& slot, const McGuffinDef& def, const McGuffinNodeDef& node);
    void GotoNode(McGuffinScriptSlot& slot, const McGuffinDef& def, const char* name);
    void RegisterEventYield(McGuffinScriptSlot& slot, const McGuffinDef& def, const McGuffinEventDef& event, int32_t resume);
    void DispatchEvent(uint32_t eventCrc, RenID sender, RenID receiver);
    void FireYield(McGuffinScriptSlot* slot, int32_t resumeNode);
    void RemoveYieldsOfSlot(const McGuffinScriptSlot* slot);
    void FreeSlot(McGuffinScriptSlot& slot);
    bool CallFunction(std::span<const McGuffinBlockEntry> table, const char* name, const McGuffinExpressionDef* params,
                      uint32_t paramCount, McGuffinScriptSlot& slot, McGuffinValue& result);
    void EvaluateExpression(const McGuffinExpressionDef& expression, McGuffinScriptSlot& slot, McGuffinValue& out);
    void RestartAt(McGuffinFunction marker, bool (*matches)(McGuffinSystem&, McGuffinScriptSlot&, McGuffinValue&, uint32_t),
                   uint32_t key, bool allowNoParams);

    McGuffinScriptSlot mSlots[kSlotCount];
    int mCount = 0;
    std::vector<YieldString*> mStringYields;
    std::vector<YieldTimer*> mTimerYields;
    double mClock = 0.0;
    int mSkippedCalls = 0;
    std::multimap<Key, McGuffinRegistration> mOwnerScripts;
    std::multimap<Key, McGuffinRegistration> mSpawnerScripts;
    std::map<Key, McGuffinDef*> mInlineDefs;  // by (marker-set key, index)
};

extern McGuffinSystem* gpMcGuffinSystem; // null until the engine creates it

// A named event from the sender to the receiver (0: none): the scripts'
// message handler hears it, then the visual scripts. The description says
// what the event means to a reader of the caller and goes nowhere.
void SendNamedEvent(const char* name, RenID sender, RenID receiver, const char* description = nullptr);
// Hears every named event first, with its description (a debug trace or a
// test's recorder); null: none. Returns the one it replaces.
using NamedEventListener = void (*)(const char* name, RenID sender, RenID receiver, const char* description);
NamedEventListener SetNamedEventListener(NamedEventListener listener);

// The definition a reference names, holding the asset lock it needs in
// *held (released with McGuffinReleaseScriptRef); null when it is gone.
const McGuffinDef* McGuffinResolveScriptRef(const McGuffinRef& ref, AssetCatalogItem** held);
void McGuffinReleaseScriptRef(AssetCatalogItem* held);

// A block node made from text ("a,b;c", a backslash makes the next character
// literal); null for an unknown block or an unsupported parameter type.
// Free it with McGuffinFreeNodeDef.
McGuffinNodeDef* McGuffinBuildNodeDef(const char* blockName, const char* argumentText);
void McGuffinFreeNodeDef(McGuffinNodeDef* node);

} // namespace Morvek
