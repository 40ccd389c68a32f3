/*
 * Runs node-graph scripts in a fixed array of slots, each with a script reference, a current node
 * and a state. Update moves the clock, fires due timers, turns menu presses into events and then
 * executes one node for each slot that is ready. Blocks and conditionals choose the next node by
 * name; event nodes leave yields and put the slot to wait until DispatchEvent or a timer fires
 * one. The functions behind blocks and queries come from the installed library, and definitions
 * from locked assets or cached copies. The rest documents the library and builds block nodes from
 * text.
 */
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include "engine/entity/Ren.h"
#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace Morvek {

// May be null; references to markers in a marker set then resolve to nothing.
McGuffinSystem* gpMcGuffinSystem = nullptr;

namespace {

// These values are compared with numbers stored in the definitions, so they must stay in step with
// the schema.
enum NodeType : int32_t { kNodeNone = 0, kNodeBlock = 1, kNodeEndBlock = 2, kNodeConditional = 3, kNodeEvent = 4 };
enum EventType : int32_t { kEventNone = 0, kEventMessage = 1, kEventTimer = 2, kEventExpression = 3 };
enum LiteralType : int32_t { kLiteralNone = 0, kLiteralBool = 1, kLiteralInt = 2, kLiteralFloat = 3, kLiteralString = 4, kLiteralAsset = 5 };
// A script asset is named by its key alone; the two inline kinds also use the index, as the
// marker's place in its set or prefab.
enum RefKind : uint32_t { kRefScriptAsset = 0, kRefMarkerSetInline = 1, kRefPrefabInline = 2 };

// Attribute keys: a node or literal keeps its data in an attribute map under the tag of its type.
constexpr uint32_t kTagBlock = 0xE7850A12u;        // "mcguffin_node_type_block"
constexpr uint32_t kTagEndBlock = 0x4204366Eu;     // "mcguffin_node_type_end_block"
constexpr uint32_t kTagConditional = 0x3F9BB82Au;  // "mcguffin_node_type_conditional"
constexpr uint32_t kTagEvent = 0x5F309797u;        // "mcguffin_node_type_event"
constexpr uint32_t kTagBool = 0xDB975462u;         // "mcguffin_literal_type_bool"
constexpr uint32_t kTagInt = 0xB3B6A32Au;          // "mcguffin_literal_type_int"
constexpr uint32_t kTagFloat = 0x9DFA75AEu;        // "mcguffin_literal_type_float"
constexpr uint32_t kTagString = 0xC68DCBE3u;       // "mcguffin_literal_type_string"
constexpr uint32_t kTagAsset = 0x56F07167u;        // "mcguffin_literal_type_asset"

// SetString keeps the pointer and makes no copy, so the shared empty text needs static lifetime.
const char kEmptyText[] = "";

McGuffinLibrary& InstalledLibrary()
{
    // Built on the first call, so it is ready whatever the order of static initialisation.
    static McGuffinLibrary library;
    return library;
}

// Just one leading slash is dropped: "/start" gives "start", "//start" gives "/start". Null passes
// through.
const char* SkipOneSlash(const char* name)
{
    return name && name[0] == '/' ? name + 1 : name;
}

// The tag decides what the data is and the cast is unchecked, so callers have to pair T with the
// right tag. A node without that tag gives null.
template <class T>
const T* NodeMember(const McGuffinNodeDef& node, uint32_t tag)
{
    if (!Def::AttribMapContains(node.mTypeAttribs, tag))
        return nullptr;
    return static_cast<const T*>(Def::AttribMapGetDef(node.mTypeAttribs, 0, tag));
}

// Locks a definition asset; the definition, or null (the lock is then not held).
const void* LockScriptDefinition(AssetCatalogItem** held, uint32_t key, uint32_t type)
{
    AssetCatalogItem* item = AssetCatalog::GetAssetItem(key, type, true);
    void* data = AssetCatalog::LockAsset(item);
    if (!data)
        return nullptr;
    *held = item;
    // The locked data begins with a pointer to the definition, which is copied out. Should that
    // pointer be null, the lock is still held and the caller still has to release it.
    const void* definition = nullptr;
    std::memcpy(&definition, data, sizeof definition);
    return definition;
}

// A held definition for the length of one step.
class ResolvedScript {
public:
    // The definition may be used only while this object lives, as the destructor drops the lock
    // that keeps it in place.
    explicit ResolvedScript(const McGuffinRef& ref) : mDef(McGuffinResolveScriptRef(ref, &mItem)) {}
    ~ResolvedScript() { McGuffinReleaseScriptRef(mItem); }
    // A copy would release the same lock a second time.
    ResolvedScript(const ResolvedScript&) = delete;
    ResolvedScript& operator=(const ResolvedScript&) = delete;
    const McGuffinDef* Def() const { return mDef; }

private:
    // Must stay declared above mDef. Members are initialised in this order, so with the two
    // swapped the null here would overwrite the item just locked and the lock would never be
    // released.
    AssetCatalogItem* mItem = nullptr;
    const McGuffinDef* mDef;
};

// Kinds are matched, not converted: an int is refused for 'f'. A plain string passes for 'r'
// because a ren may be given by name, which ReadRenArgument resolves later. An empty cell, such as
// the result of a query that failed, matches no letter.
bool ValueMatchesType(const McGuffinValue& cell, char type)
{
    const char c = char(std::tolower(static_cast<unsigned char>(type)));
    switch (cell.Kind()) {
    case kMcGuffinBool: return c == 'b';
    case kMcGuffinInt: return c == 'i' || c == 'u';
    case kMcGuffinFloat: return c == 'f';
    case kMcGuffinString: return c == 's' || c == 'e' || c == 'r';
    case kMcGuffinStringDynamic: return c == 'd';
    case kMcGuffinAsset: return c == 'a';
    case kMcGuffinRenID: return c == 'r';
    default: return false;
    }
}

// Fills a parameter the script did not give. An unknown letter leaves the cell empty, and
// ValueMatchesType then refuses the call.
void DefaultCell(McGuffinValue& cell, char type)
{
    switch (std::tolower(static_cast<unsigned char>(type))) {
    case 'a': cell.SetAsset(0); break;
    case 'b': cell.SetBool(false); break;
    case 'd': case 'e': case 's': cell.SetString(kEmptyText); break;
    case 'f': cell.SetFloat(0.0f); break;
    case 'i': case 'u': cell.SetInt(0); break;
    case 'r': cell.SetRen(0); break;
    default: cell.Clear(); break;
    }
}

} // namespace

// --- values -----------------------------------------------------------------

const char* McGuffinKindName(int32_t kind)
{
    // Listed in the order of the kind values, so a new kind needs its name at the same place and a
    // new upper bound below.
    static const char* const kNames[] = {"None", "Bool", "Int", "Float", "String", "String Dynamic", "Asset", "RenID"};
    return kind >= 0 && kind < 8 ? kNames[kind] : "";
}

// Only a dynamic string owns its text, which came from strdup and so goes back through free. A
// plain string's pointer is borrowed and just dropped. The setters call this first, so reusing a
// cell does not leak.
void McGuffinValue::Clear()
{
    if (mKind == kMcGuffinStringDynamic)
        std::free(const_cast<char*>(mText));
    mKind = kMcGuffinNone;
    mWord = 0;
    mText = nullptr;
}

void McGuffinValue::SetBool(bool value) { Clear(); mKind = kMcGuffinBool; mWord = value ? 1 : 0; }
void McGuffinValue::SetInt(int32_t value) { Clear(); mKind = kMcGuffinInt; mWord = uint32_t(value); }
// The word holds the float's bits, not its rounded value: 1.0f is kept as 0x3F800000, and Float()
// turns it back.
void McGuffinValue::SetFloat(float value) { Clear(); mKind = kMcGuffinFloat; mWord = std::bit_cast<uint32_t>(value); }
void McGuffinValue::SetAsset(uint32_t crc) { Clear(); mKind = kMcGuffinAsset; mWord = crc; }
void McGuffinValue::SetRen(RenID ren) { Clear(); mKind = kMcGuffinRenID; mWord = ren; }
void McGuffinValue::SetString(const char* text)
{
    // The text is not copied, so it must outlive the cell.
    Clear();
    mKind = kMcGuffinString;
    mText = text;
}
void McGuffinValue::SetDynamicString(const char* text)
{
    Clear();
    mKind = kMcGuffinStringDynamic;
    // Takes its own copy, for text that may go away before the cell does. Null stays null.
    mText = text ? strdup(text) : nullptr;
}
float McGuffinValue::Float() const { return std::bit_cast<float>(mWord); }
bool McGuffinValue::Truthy() const
{
    // Text counts as true whenever there is a pointer, so even "" is true. Other kinds go by their
    // word, and an empty cell is false.
    if (mKind == kMcGuffinString || mKind == kMcGuffinStringDynamic)
        return mText != nullptr;
    return mWord != 0;
}

// --- script references --------------------------------------------------------

const McGuffinDef* McGuffinResolveScriptRef(const McGuffinRef& ref, AssetCatalogItem** held)
{
    *held = nullptr;
    // The held item is set when an asset was locked, even if null is returned, as for a prefab
    // whose index is out of range. Callers therefore release it in either case.
    switch (ref.kind) {
    case kRefScriptAsset:
        return static_cast<const McGuffinDef*>(LockScriptDefinition(held, ref.key, ASSET_TYPE_MCGUFFIN));
    case kRefMarkerSetInline:
        // The system owns this copy, so no lock is held and there is nothing to release.
        return gpMcGuffinSystem ? gpMcGuffinSystem->GetInlineDef(ref.key, ref.index) : nullptr;
    case kRefPrefabInline: {
        // The result points inside the prefab, so it is good only while the lock is held. Index,
        // marker type and block are checked before the cast, since a prefab may hold markers of
        // other types.
        const auto* prefab = static_cast<const Prefab*>(LockScriptDefinition(held, ref.key, ASSET_TYPE_PREFAB));
        const Def::DefTypeHandle markerType = Def::DefTypeFromName("DT_MCGUFFIN_MARKER");
        if (prefab && prefab->mpMarkers && ref.index < prefab->mpMarkersCount &&
            prefab->mpMarkers[ref.index].mType == markerType && prefab->mpMarkers[ref.index].mBlock)
            return &static_cast<const McGuffinMarkerDef*>(prefab->mpMarkers[ref.index].mBlock)->mMcGuffinDef;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// Null is accepted, so callers need not know whether the reference locked anything.
void McGuffinReleaseScriptRef(AssetCatalogItem* held)
{
    if (held)
        AssetCatalog::UnlockAsset(held);
}

// --- the runtime ------------------------------------------------------------------

McGuffinSystem::McGuffinSystem() = default;
McGuffinSystem::~McGuffinSystem()
{
    Reset();
}

// Static like the library itself: one installed library serves all McGuffinSystem objects.
void McGuffinSystem::InstallLibrary(const McGuffinLibrary& library)
{
    InstalledLibrary() = library;
}

const McGuffinLibrary& McGuffinSystem::Library()
{
    return InstalledLibrary();
}

const McGuffinBlockEntry* McGuffinSystem::FindBlock(const char* name, bool ignoreCase)
{
    if (!name)
        return nullptr;
    // Looks through the blocks only, not the end blocks or queries, and the first match wins.
    // RestartAt asks for the exact name, McGuffinBuildNodeDef ignores case.
    for (const McGuffinBlockEntry& entry : InstalledLibrary().blocks)
        if (ignoreCase ? strcasecmp(entry.name, name) == 0 : std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

void McGuffinSystem::Reset()
{
    // The yields point into the slot array, so they go before the slots are blanked.
    for (YieldString* y : mStringYields)
        delete y;
    for (YieldTimer* y : mTimerYields)
        delete y;
    mStringYields.clear();
    mTimerYields.clear();
    // Slots from mCount upwards are blank already, so the loop can stop there.
    for (int i = 0; i < mCount; ++i)
        mSlots[i] = McGuffinScriptSlot{};
    mCount = 0;
    // Cached definitions are freed once no slot refers to them any more.
    ClearInlineDefs();
    mOwnerScripts.clear();
    mSpawnerScripts.clear();
}

void McGuffinSystem::UnloadWorld()
{
    Reset();
}

int McGuffinSystem::FindNodeIndex(const McGuffinDef& def, const char* name)
{
    name = SkipOneSlash(name);
    if (!name || !*name || !def.mNodeList)
        return -1;
    // An exact match anywhere in the list beats one that differs in case: with nodes "Start" and
    // "start", the name "start" finds the second. The other loop runs only when no exact match
    // exists. Null, empty and unknown names give -1, which GotoNode takes as the end of the
    // script.
    for (uint32_t i = 0; i < def.mNodeListCount; ++i)
        if (def.mNodeList[i].mNodeName && std::strcmp(def.mNodeList[i].mNodeName, name) == 0)
            return int(i);
    for (uint32_t i = 0; i < def.mNodeListCount; ++i)
        if (def.mNodeList[i].mNodeName && strcasecmp(def.mNodeList[i].mNodeName, name) == 0)
            return int(i);
    return -1;
}

RenID McGuffinSystem::ResolveRenName(uint32_t pathContext, const char* name) const
{
    if (!name || !*name)
        return 0;
    // The search widens until something is found: the word "player" in any case, the given path, a
    // general find with that path, a find without one, and last the library's navigation nodes. A
    // nearby ren thus wins over one of the same name elsewhere. 0 means nobody.
    const McGuffinLibrary& library = InstalledLibrary();
    if (strcasecmp(name, "player") == 0)
        return library.firstPlayer ? library.firstPlayer() : 0;
    Ren* found = nullptr;
    if (RenFindInPath(&found, name, pathContext, false) && found)
        return found->id;
    if (Ren* again = RenFind(name, pathContext, false))
        return again->id;
    if (Ren* anywhere = RenFind(name, 0, false))
        return anywhere->id;
    return library.navigationNode ? library.navigationNode(pathContext, name) : 0;
}

RenID McGuffinSystem::ReadRenArgument(const McGuffinScriptSlot& slot, const McGuffinValue& cell) const
{
    // An id is used as it is; a name is looked up from the script's own folder. Other kinds give
    // 0.
    if (cell.Kind() == kMcGuffinRenID)
        return cell.Word();
    if (cell.Kind() == kMcGuffinString || cell.Kind() == kMcGuffinStringDynamic)
        return ResolveRenName(slot.pathContext, cell.Text());
    return 0;
}

int McGuffinSystem::StartScript(RenID owner, uint32_t folderCrc, const McGuffinRef& ref)
{
    ResolvedScript script(ref);
    const McGuffinDef* def = script.Def();
    // The definition is locked for this check only; the slot keeps the reference, and each step
    // resolves it again. A start name that fits no node is let through with node -1, and the next
    // Update then finishes the script.
    if (!def || !def->mNodeList || def->mNodeListCount == 0 || !def->mStart)
        return -1;
    int index = -1;
    // Gaps left by FreeSlot are filled before the used range grows, which keeps the loops over
    // mCount short.
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].IsFree()) {
            index = i;
            break;
        }
    if (index < 0) {
        if (mCount >= kSlotCount)
            return -1;  // every slot is taken: the start is refused
        index = mCount++;
    }
    McGuffinScriptSlot& slot = mSlots[index];
    // Blanked first, so no hold, start volume or call depth of an earlier script carries over.
    slot = McGuffinScriptSlot{};
    slot.script = ref;
    slot.currentNode = FindNodeIndex(*def, def->mStart);
    slot.state = kMcGuffinResumed;
    slot.me = owner;
    slot.pathContext = folderCrc;
    return index;
}

void McGuffinSystem::RegisterOwnerScript(uint32_t ownerFolderCrc, uint32_t ownerNameCrc, uint32_t markerFolderCrc,
                                         const McGuffinRef& ref)
{
    // Registering starts nothing. The script starts once StartScriptsForRen is called for a ren
    // with this folder and name.
    mOwnerScripts.emplace(Key(ownerFolderCrc, ownerNameCrc), McGuffinRegistration{markerFolderCrc, ref});
}

void McGuffinSystem::RegisterSpawnerScript(uint32_t spawnerFolderCrc, uint32_t spawnerNameCrc, uint32_t markerFolderCrc,
                                           const McGuffinRef& ref)
{
    mSpawnerScripts.emplace(Key(spawnerFolderCrc, spawnerNameCrc), McGuffinRegistration{markerFolderCrc, ref});
}

void McGuffinSystem::StartScriptsForRen(RenID ren)
{
    if (!RenIsValid(ren))
        return;
    // The key is made from path and name CRC in the same order as at registration; swapping them
    // in one place would find nothing.
    const auto [first, last] = mOwnerScripts.equal_range(Key(RenGetPath(ren), RenGetNameCrc(ren)));
    // Starting reads no registration, so the range stays valid.
    for (auto it = first; it != last; ++it)
        StartScript(ren, it->second.markerFolderCrc, it->second.ref);
}

void McGuffinSystem::StartScriptsForSpawnedRen(RenID spawner, RenID spawned)
{
    if (!RenIsValid(spawner) || !RenIsValid(spawned))
        return;
    // The spawner's name picks the registrations, but the script runs with the spawned ren as its
    // owner.
    const auto [first, last] = mSpawnerScripts.equal_range(Key(RenGetPath(spawner), RenGetNameCrc(spawner)));
    for (auto it = first; it != last; ++it)
        StartScript(spawned, it->second.markerFolderCrc, it->second.ref);
}

void McGuffinSystem::FreeSlot(McGuffinScriptSlot& slot)
{
    // Yields hold a pointer to the slot, so they must go first; one left behind could later wake
    // whichever script reuses the slot.
    RemoveYieldsOfSlot(&slot);
    slot = McGuffinScriptSlot{};
    const int index = int(&slot - mSlots);
    // Only freeing the last slot shrinks the range, and by one. With four slots, freeing index 3
    // leaves a count of 3, while freeing index 1 keeps 4 and leaves a gap for StartScript.
    if (index >= 0 && index == mCount - 1)
        mCount = index;
}

void McGuffinSystem::StopScriptsOfRen(RenID ren)
{
    // FreeSlot may lower mCount during the loop but does not move slots, so the index stays right.
    for (int i = 0; i < mCount; ++i)
        if (!mSlots[i].IsFree() && mSlots[i].me == ren)
            FreeSlot(mSlots[i]);
}

void McGuffinSystem::PostLoadWorld()
{
    const McGuffinLibrary& library = InstalledLibrary();
    if (library.startLuaModule)
        library.startLuaModule();
    for (int i = 0; i < mCount; ++i) {
        McGuffinScriptSlot& slot = mSlots[i];
        if (slot.state == kMcGuffinIdle)
            continue;
        // Cleared before the search, so a volume from an earlier load does not remain when no
        // event matches.
        slot.startVolume = 0;
        ResolvedScript script(slot.script);
        const McGuffinDef* def = script.Def();
        const int start = def ? FindNodeIndex(*def, def->mStart) : -1;
        // Only a script that begins on an event node can have a start volume.
        if (start < 0 || def->mNodeList[start].mNodeType != kNodeEvent)
            continue;
        const auto* list = NodeMember<McGuffinEventListDef>(def->mNodeList[start], kTagEvent);
        for (uint32_t e = 0; list && list->mEvents && e < list->mEventsCount; ++e) {
            const char* sender = SkipOneSlash(list->mEvents[e].mSender);
            if (!sender || !*sender)
                continue;
            // The first event whose sender has a trigger volume decides; later events are not
            // looked at. The lookup needs the rens to exist, so this runs after the world has
            // loaded.
            const RenID ren = ResolveRenName(slot.pathContext, sender);
            if (ren && library.hasTriggerVolume && library.hasTriggerVolume(ren)) {
                slot.startVolume = ren;
                break;
            }
        }
    }
}

// --- yields --------------------------------------------------------------------

void McGuffinSystem::AddStringYield(McGuffinScriptSlot& slot, int32_t resumeNode, uint32_t eventCrc, RenID sender,
                                    RenID receiver)
{
    // A sender or receiver of 0 stands for anyone. The list owns the yield until
    // RemoveYieldsOfSlot or Reset deletes it.
    mStringYields.push_back(new YieldString{eventCrc, sender, receiver, resumeNode, &slot});
}

void McGuffinSystem::AddTimerYield(McGuffinScriptSlot& slot, int32_t resumeNode, float seconds)
{
    // The due time is absolute on the system's clock: 2.5 seconds asked for at clock 10 fall due
    // at 12.5. The third value starts below zero because Update fires no other timers.
    mTimerYields.push_back(new YieldTimer{mClock + double(seconds), mClock, -1.0f, resumeNode, &slot});
}

void McGuffinSystem::RemoveYieldsOfSlot(const McGuffinScriptSlot* slot)
{
    // The predicate deletes a yield just as it reports it for removal. Both lists may shrink here,
    // so callers that are looping over them have to start again.
    std::erase_if(mStringYields, [slot](YieldString* y) {
        if (y->slot != slot)
            return false;
        delete y;
        return true;
    });
    std::erase_if(mTimerYields, [slot](YieldTimer* y) {
        if (y->slot != slot)
            return false;
        delete y;
        return true;
    });
}

// The first yield to fire wins: a node that waits for a message or a timer drops the other wait
// here. Slot and node are passed by value because the yield they came from is deleted at the end.
void McGuffinSystem::FireYield(McGuffinScriptSlot* slot, int32_t resumeNode)
{
    slot->state = kMcGuffinResumed;
    // A held slot wakes but stays on its node. Otherwise a negative node means there is nothing to
    // resume, and the script ends.
    if (!slot->hold) {
        slot->currentNode = resumeNode < 0 ? -1 : resumeNode;
        if (resumeNode < 0)
            slot->state = kMcGuffinFinished;
    }
    RemoveYieldsOfSlot(slot);
}

void McGuffinSystem::RouteEvent(uint32_t eventCrc, RenID sender, RenID receiver)
{
    DispatchEvent(eventCrc, sender, receiver);
}

void McGuffinSystem::DispatchEvent(uint32_t eventCrc, RenID sender, RenID receiver)
{
    // One event can wake several slots. Firing removes entries from the list being walked, so the
    // walk breaks off and begins again; it ends because the fired yield is among those removed.
    bool fired = true;
    while (fired) {
        fired = false;
        for (YieldString* y : mStringYields) {
            // The event must match; sender and receiver are compared only where the yield names
            // one.
            if (y->eventCrc != eventCrc || (y->sender && y->sender != sender) || (y->receiver && y->receiver != receiver))
                continue;
            // The brain is switched on before the script resumes, so the next node finds it
            // running.
            if (eventCrc == kBrainBackOnEvent && RenIsValid(receiver) && InstalledLibrary().switchBrainOn)
                InstalledLibrary().switchBrainOn(receiver);
            FireYield(y->slot, y->resumeNode);
            fired = true;
            break;
        }
    }
}

// --- stepping ------------------------------------------------------------------

void McGuffinSystem::Update(float dt)
{
    // Only a finite positive step counts. A single NaN would make the clock NaN, and no timer
    // would ever fall due again.
    if (std::isfinite(dt) && dt > 0.0f)
        mClock += double(dt);
    // Starts over after each firing, for the same reason as DispatchEvent. Timers and events come
    // before the stepping, so a slot they wake can run its node in this same update.
    bool fired = true;
    while (fired) {
        fired = false;
        for (YieldTimer* y : mTimerYields)
            if (mClock >= y->due && y->third < 0.0f) {
                FireYield(y->slot, y->resumeNode);
                fired = true;
                break;
            }
    }
    // The menu actions reach the scripts as events to the first player.
    const McGuffinLibrary& library = InstalledLibrary();
    if (library.menuActionPressed) {
        // Hashed once, on the first update that gets here.
        static const uint32_t accept = NameCrc("MENU_ACCEPT"), cancel = NameCrc("MENU_CANCEL");
        static const uint32_t acceptEvent = NameCrc("MenuAccept"), cancelEvent = NameCrc("MenuCancel");
        const RenID player = library.firstPlayer ? library.firstPlayer() : 0;
        if (library.menuActionPressed(accept))
            DispatchEvent(acceptEvent, 0, player);
        if (library.menuActionPressed(cancel))
            DispatchEvent(cancelEvent, 0, player);
    }
    // One node per slot and update, so three blocks in a row take three updates. The count is read
    // anew each round: a script started by a block in a later slot is stepped now, one put into an
    // earlier slot waits for the next update.
    for (int i = 0; i < mCount; ++i) {
        McGuffinScriptSlot& slot = mSlots[i];
        if (slot.IsFree() || (slot.state != kMcGuffinResumed && slot.state != kMcGuffinRunning))
            continue;
        // Set before the node runs, because the node may change it to waiting or finished.
        slot.state = kMcGuffinRunning;
        ResolvedScript script(slot.script);
        const McGuffinDef* def = script.Def();
        // The definition can no longer be resolved, so the slot is given up.
        if (!def) {
            FreeSlot(slot);
            continue;
        }
        // Catches a start node that was not found, and an index beyond the node list as it is now.
        // A finished slot is passed over from then on.
        if (slot.currentNode < 0 || !def->mNodeList || uint32_t(slot.currentNode) >= def->mNodeListCount) {
            slot.currentNode = -1;
            slot.state = kMcGuffinFinished;
            continue;
        }
        ExecuteNode(slot, *def, def->mNodeList[slot.currentNode]);
    }
}

void McGuffinSystem::ExecuteNode(McGuffinScriptSlot& slot, const McGuffinDef& def, const McGuffinNodeDef& node)
{
    switch (node.mNodeType) {
    case kNodeBlock:
        if (const auto* block = NodeMember<McGuffinBlockDef>(node, kTagBlock))
            ExecuteBlock(slot, *block);
        break;
    case kNodeEndBlock:
        // No jump follows: the slot changes node or state only if the called function does so. The
        // result is dropped.
        if (const auto* end = NodeMember<McGuffinEndBlockDef>(node, kTagEndBlock)) {
            McGuffinValue result;
            CallFunction(InstalledLibrary().endBlocks, end->mFuncName, end->mFuncParams, end->mFuncParamsCount, slot, result);
        }
        break;
    case kNodeConditional:
        if (const auto* conditional = NodeMember<McGuffinConditionalDef>(node, kTagConditional)) {
            McGuffinValue value;
            // A query that could not be called leaves the value empty, which is false, so the
            // script takes the else branch.
            EvaluateExpression(conditional->mExpression, slot, value);
            GotoNode(slot, def, value.Truthy() ? conditional->mNext : conditional->mElse);
        }
        break;
    case kNodeEvent:
        if (const auto* list = NodeMember<McGuffinEventListDef>(node, kTagEvent)) {
            // All events of the node resume at the same place, whichever fires first. An unknown
            // name gives -1, and firing then ends the script.
            const int32_t resume = FindNodeIndex(def, list->mNext);
            for (uint32_t e = 0; list->mEvents && e < list->mEventsCount; ++e)
                RegisterEventYield(slot, def, list->mEvents[e], resume);
        }
        break;
    default:
        break;  // stays on the node
    }
}

int McGuffinSystem::ExecuteBlock(McGuffinScriptSlot& slot, const McGuffinBlockDef& block)
{
    McGuffinValue result;
    CallFunction(InstalledLibrary().blocks, block.mFuncName, block.mFuncParams, block.mFuncParamsCount, slot, result);
    // A temporary slot has no script to move on in, and the function may have freed the slot. A
    // skipped call is not an error here: the script goes on to the next node.
    if (slot.temporary || slot.IsFree())
        return 1;
    ResolvedScript script(slot.script);
    if (const McGuffinDef* def = script.Def())
        GotoNode(slot, *def, block.mNext);
    return 1;
}

void McGuffinSystem::GotoNode(McGuffinScriptSlot& slot, const McGuffinDef& def, const char* name)
{
    // Lets a block function keep the script on its node: with hold set, the same node runs again
    // at the next step.
    if (slot.hold)
        return;
    slot.currentNode = FindNodeIndex(def, name);
    // A missing or unknown name is the normal way for a script to end.
    if (slot.currentNode < 0) {
        slot.currentNode = -1;
        slot.state = kMcGuffinFinished;
    }
}

void McGuffinSystem::GotoStart(McGuffinScriptSlot& slot)
{
    if (slot.temporary || slot.IsFree())
        return;
    ResolvedScript script(slot.script);
    if (const McGuffinDef* def = script.Def()) {
        // Set before the jump, since GotoNode may replace it with finished.
        slot.state = kMcGuffinResumed;
        GotoNode(slot, *def, def->mStart);
    }
}

void McGuffinSystem::RegisterEventYield(McGuffinScriptSlot& slot, const McGuffinDef&, const McGuffinEventDef& event,
                                        int32_t resume)
{
    if (event.mEventType == kEventMessage) {
        // Names are resolved when the wait begins, from the script's folder. An empty one becomes
        // 0, which DispatchEvent reads as anyone.
        const RenID sender = ResolveRenName(slot.pathContext, SkipOneSlash(event.mSender));
        const RenID receiver = ResolveRenName(slot.pathContext, SkipOneSlash(event.mReciever));
        AddStringYield(slot, resume, NameCrc(event.mEventName), sender, receiver);
    } else if (event.mEventType == kEventTimer) {
        AddTimerYield(slot, resume, event.mWaitTime);
    }
    slot.state = kMcGuffinWaiting;
}

bool McGuffinSystem::CallFunction(std::span<const McGuffinBlockEntry> table, const char* name,
                                  const McGuffinExpressionDef* params, uint32_t paramCount, McGuffinScriptSlot& slot,
                                  McGuffinValue& result)
{
    const McGuffinBlockEntry* entry = nullptr;
    for (const McGuffinBlockEntry& candidate : table)
        if (name && std::strcmp(candidate.name, name) == 0) {
            entry = &candidate;
            break;
        }
    // An unknown function does not stop the script; it is counted, and the result stays as the
    // caller passed it.
    if (!entry || !entry->function) {
        ++mSkippedCalls;
        return false;
    }
    // Covers the arguments too: a query inside an argument raises the depth further. Each way out
    // below has to lower it again.
    ++slot.callDepth;
    const char* types = entry->params ? entry->params : "";
    const size_t n = std::strlen(types);
    // One cell per type letter, so the function can rely on getting as many as it declares.
    std::vector<McGuffinValue> cells(n);
    // Surplus arguments are ignored and missing ones get defaults: with types "bif" and one
    // argument given, the int becomes 0 and the float 0.0.
    const size_t given = params ? std::min<size_t>(n, paramCount) : 0;
    for (size_t i = 0; i < given; ++i)
        EvaluateExpression(params[i], slot, cells[i]);
    for (size_t i = given; i < n; ++i)
        DefaultCell(cells[i], types[i]);
    // Checked after all cells are filled, so the function does not see a value of the wrong kind.
    // One mismatch skips the whole call.
    for (size_t i = 0; i < n; ++i)
        if (!ValueMatchesType(cells[i], types[i])) {
            --slot.callDepth;
            ++mSkippedCalls;
            return false;
        }
    result.Clear();
    entry->function(int(n), slot, cells.data(), result);
    --slot.callDepth;
    return true;
}

// A query's arguments are expressions themselves, so this and CallFunction call each other until
// literals are reached. The output is emptied first and stays empty for an unknown expression or
// literal type.
void McGuffinSystem::EvaluateExpression(const McGuffinExpressionDef& expression, McGuffinScriptSlot& slot,
                                        McGuffinValue& out)
{
    out.Clear();
    if (expression.mExpressionType == 1) {
        CallFunction(InstalledLibrary().queries, expression.mQueryName, expression.mQueryParams,
                     expression.mQueryParamsCount, slot, out);
        return;
    }
    if (expression.mExpressionType != 0)
        return;
    const Def::AttribMap& map = expression.mLiteral.mLiteralAttribs;
    switch (expression.mLiteral.mLiteralType) {
    case kLiteralBool: out.SetBool(Def::AttribMapGetBool(map, kTagBool)); break;
    case kLiteralInt: out.SetInt(Def::AttribMapGetInt(map, kTagInt)); break;
    case kLiteralFloat: out.SetFloat(Def::AttribMapGetFloat(map, kTagFloat)); break;
    case kLiteralString: {
        // An empty text reads as the shared empty string: a string literal is never a null pointer.
        const char* text = Def::AttribMapGetString(map, kTagString);
        out.SetString(text ? text : kEmptyText);
        break;
    }
    case kLiteralAsset: out.SetAsset(uint32_t(Def::AttribMapGetValue(map, kTagAsset))); break;
    default: break;
    }
}

// --- restarts ---------------------------------------------------------------------

void McGuffinSystem::RestartAt(McGuffinFunction marker,
                               bool (*matches)(McGuffinSystem&, McGuffinScriptSlot&, McGuffinValue&, uint32_t),
                               uint32_t key, bool allowNoParams)
{
    // Marker blocks are recognised by their function. Without this check a null marker would match
    // table entries that have no function.
    if (!marker)
        return;
    // Each script jumps to its first matching marker block; scripts without one go on undisturbed.
    for (int i = 0; i < mCount; ++i) {
        McGuffinScriptSlot& slot = mSlots[i];
        if (slot.IsFree())
            continue;
        ResolvedScript script(slot.script);
        const McGuffinDef* def = script.Def();
        if (!def || !def->mNodeList)
            continue;
        for (uint32_t n = 0; n < def->mNodeListCount; ++n) {
            const McGuffinNodeDef& node = def->mNodeList[n];
            if (node.mNodeType != kNodeBlock)
                continue;
            const auto* block = NodeMember<McGuffinBlockDef>(node, kTagBlock);
            const McGuffinBlockEntry* entry = block ? FindBlock(block->mFuncName, false) : nullptr;
            if (!entry || entry->function != marker)
                continue;
            bool found = false;
            // A marker without arguments fits any key or none, as the caller decides: checkpoints
            // accept it, knockdowns do not.
            if (!block->mFuncParams || block->mFuncParamsCount == 0) {
                found = allowNoParams;
            } else {
                McGuffinValue first;
                EvaluateExpression(block->mFuncParams[0], slot, first);
                found = matches(*this, slot, first, key);
            }
            if (found) {
                // An old wait must go, or it could later pull the script away from its restart
                // point. Running makes the next Update execute the marker, even if the script was
                // waiting or had finished.
                RemoveYieldsOfSlot(&slot);
                slot.currentNode = int32_t(n);
                slot.state = kMcGuffinRunning;
                break;
            }
        }
    }
}

void McGuffinSystem::RestartFromCheckpoint(RenID checkpoint)
{
    RestartAt(InstalledLibrary().restartFromCheckpointBlock,
              [](McGuffinSystem& self, McGuffinScriptSlot& slot, McGuffinValue& first, uint32_t key) {
                  // The marker's first argument may be an id or a name; both are reduced to an id
                  // and compared with the checkpoint.
                  return self.ReadRenArgument(slot, first) == key;
              },
              checkpoint, true);
}

void McGuffinSystem::RestartFromKnockdown(uint32_t sectorCrc)
{
    RestartAt(InstalledLibrary().startHereFromKnockdownBlock,
              [](McGuffinSystem&, McGuffinScriptSlot&, McGuffinValue& first, uint32_t key) {
                  // The sector is given to the marker as text, so its CRC is compared. Other kinds
                  // do not match.
                  return (first.Kind() == kMcGuffinString || first.Kind() == kMcGuffinStringDynamic) &&
                         NameCrc(first.Text()) == key;
              },
              sectorCrc, false);
}

// --- calls from outside a script ------------------------------------------------

void McGuffinSystem::RunBlockNodeForRen(const McGuffinNodeDef* node, RenID ren)
{
    const auto* block = node ? NodeMember<McGuffinBlockDef>(*node, kTagBlock) : nullptr;
    if (!block)
        return;
    // A slot on the stack, outside the array that Update steps. The temporary flag keeps
    // ExecuteBlock from following the block's next node.
    McGuffinScriptSlot temporary;
    temporary.script.kind = 0;
    temporary.temporary = true;
    temporary.state = kMcGuffinIdle;
    temporary.me = ren;
    ExecuteBlock(temporary, *block);
    RemoveYieldsOfSlot(&temporary);  // nothing may wait on a slot that ends with the call
}

void McGuffinSystem::RunBlockDef(const McGuffinBlockDef* block)
{
    if (!block)
        return;
    // No ren is given, so the slot's owner keeps its default. The function is called directly, as
    // there is no next node to follow.
    McGuffinScriptSlot temporary;
    temporary.script.kind = 0;
    temporary.temporary = true;
    temporary.state = kMcGuffinRunning;
    McGuffinValue result;
    CallFunction(InstalledLibrary().blocks, block->mFuncName, block->mFuncParams, block->mFuncParamsCount, temporary, result);
    RemoveYieldsOfSlot(&temporary);
}

// The first argument is ignored. The caller owns the node and gives it back with
// McGuffinFreeNodeDef.
void* McGuffinSystem::CreateNodeForEvent(const void*, const char* function, const char* parameters)
{
    return McGuffinBuildNodeDef(function, parameters);
}

// --- inline definitions -----------------------------------------------------------

const McGuffinDef* McGuffinSystem::GetInlineDef(uint32_t setKey, uint32_t index)
{
    const Key key(setKey, index);
    // Failures are not cached, so a marker set that could not be read is tried again on the next
    // request.
    if (const auto it = mInlineDefs.find(key); it != mInlineDefs.end())
        return it->second;
    const MarkerSet* set = nullptr;
    AutoLockDefAsset lock(setKey, ASSET_TYPE_MARKER_SET, &set, kAutoLockNone);
    const Def::DefTypeHandle markerType = Def::DefTypeFromName("DT_MCGUFFIN_MARKER");
    if (!set || !set->mpMarkers || index >= set->mpMarkersCount || markerType == 0 ||
        set->mpMarkers[index].mType != markerType || !set->mpMarkers[index].mBlock)
        return nullptr;
    const auto* marker = static_cast<const McGuffinMarkerDef*>(set->mpMarkers[index].mBlock);
    // A deep copy, because the set's lock ends with this function while scripts go on reading the
    // definition. The map owns it until it is replaced or ClearInlineDefs runs.
    auto* copy = static_cast<McGuffinDef*>(
        Def::DefinitionNewDeepCopyBlock(&marker->mMcGuffinDef, Def::DefTypeFromName("DT_MCGUFFIN"), false));
    if (copy)
        mInlineDefs[key] = copy;
    return copy;
}

// Takes ownership of the copy. A different one under the same key is freed, so pointers to it must
// not be kept; storing the same pointer again leaves it alone.
void McGuffinSystem::CacheInlineDef(uint32_t setKey, uint32_t index, McGuffinDef* copy)
{
    McGuffinDef*& slot = mInlineDefs[Key(setKey, index)];
    if (slot && slot != copy)
        Def::DefinitionFreeBlock(slot, Def::DefTypeFromName("DT_MCGUFFIN"), false);
    slot = copy;
}

void McGuffinSystem::ClearInlineDefs()
{
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_MCGUFFIN");
    for (auto& [key, def] : mInlineDefs)
        Def::DefinitionFreeBlock(def, type, false);
    mInlineDefs.clear();
}

// --- named events -------------------------------------------------------------------

namespace {
NamedEventListener gNamedEventListener = nullptr;
}

// There is one listener at a time. The previous one is returned so that the caller can put it
// back; null switches listening off.
NamedEventListener SetNamedEventListener(NamedEventListener listener)
{
    const NamedEventListener previous = gNamedEventListener;
    gNamedEventListener = listener;
    return previous;
}

void SendNamedEvent(const char* name, RenID sender, RenID receiver, const char* description)
{
    // The listener hears the event before the scripts do.
    if (gNamedEventListener)
        gNamedEventListener(name, sender, receiver, description);
    MorvekLua::SendMsg(name, sender, receiver, 0.0f);
}

// --- documentation -------------------------------------------------------------------

bool McGuffinSystem::WriteBlockDocumentation(const char* path)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    // Optional texts may be null, which a %s must not be given.
    const auto text = [](const char* s) { return s ? s : ""; };
    // Stays true only while each write reports success; one failure makes the whole call return
    // false, though the rest is still written.
    bool written = std::fprintf(file, "Version: %i,\n", 2) > 0;
    const McGuffinLibrary& library = InstalledLibrary();
    for (const McGuffinBlockEntry& e : library.blocks)
        written &= std::fprintf(file,
                                "Func: %s, Block Name: \"%s\", Params: %s, Return: (null), Markup: \"%s\", Palette: \"%s\", "
                                "Doc: \"%s\"\n",
                                e.name, text(e.displayName), text(e.params), text(e.markup), text(e.palette),
                                text(e.doc)) > 0;
    for (const McGuffinBlockEntry& e : library.endBlocks)
        written &= std::fprintf(file,
                                "Func: %s, End Block Name: \"%s\", Params: %s, Return: (null), Markup: \"%s\", Palette: "
                                "\"%s\", Doc: \"%s\"\n",
                                e.name, text(e.displayName), text(e.params), text(e.markup), text(e.palette),
                                text(e.doc)) > 0;
    // Queries alone print a return type. A missing one is written as the digit 0, since %c with a
    // zero would put a null byte into the text.
    for (const McGuffinBlockEntry& e : library.queries)
        written &= std::fprintf(file,
                                "Func: %s, Query Name: \"%s\", Params: %s, Return: %c, Markup: \"%s\", Palette: \"%s\", "
                                "Doc: \"%s\"\n",
                                e.name, text(e.displayName), text(e.params), e.returnType ? e.returnType : '0',
                                text(e.markup), text(e.palette), text(e.doc)) > 0;
    // Buffered output may fail only when it is flushed, so that counts too. The close comes first
    // in the condition, so the file is closed even after a failed write.
    written &= std::fflush(file) == 0;
    return std::fclose(file) == 0 && written;
}

// --- block nodes from text -------------------------------------------------------------

namespace {

// The next argument of the text: up to ',' or ';' (consumed); a backslash
// makes the next character literal; at most 255 characters are kept.
std::string NextArgument(const char*& at)
{
    // From "a\,b,c" this takes "a,b" and then "c". At the end of the text it returns an empty
    // string, so missing arguments read as empty. Characters past the limit are dropped but still
    // consumed, which keeps the next argument aligned.
    std::string argument;
    while (at && *at) {
        char c = *at++;
        if (c == ',' || c == ';')
            break;
        if (c == '\\') {
            if (!*at)
                break;
            c = *at++;
        }
        if (argument.size() < 255)
            argument.push_back(c);
    }
    return argument;
}

// Names and arguments are pasted into XML text, where an unescaped ampersand or bracket would be
// read as markup.
void AppendXmlEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c); break;
        }
    }
}

// The decimal value of the text, or 0 when it is not a number or leaves the 32-bit range.
int32_t TextInt(const std::string& text)
{
    // Cleared first because strtoll sets it only on failure. Trailing characters are ignored:
    // "12abc" gives 12, "abc" gives 0, and "3000000000" gives 0 as it exceeds 32 bits.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

} // namespace

// Writes the node as XML and lets the definition reader fill it in, so the nested attribute maps
// need not be built by hand. Null means an unknown block, a parameter type that text cannot
// express or a failed read. The caller owns the result and frees it with McGuffinFreeNodeDef.
McGuffinNodeDef* McGuffinBuildNodeDef(const char* blockName, const char* argumentText)
{
    const McGuffinBlockEntry* entry = McGuffinSystem::FindBlock(blockName, true);
    const Def::DefTypeHandle nodeType = Def::DefTypeFromName("DT_MCGUFFIN_NODE");
    if (!entry || nodeType == 0)
        return nullptr;
    const char* at = argumentText ? argumentText : "";
    std::string xml = "<E><mNodeType>Block</mNodeType><mTypeAttribs><ATTRIB_GROUP_MCGUFFIN_NODE_TYPE>"
                      "<mcguffin_node_type_block><mFuncName>";
    AppendXmlEscaped(xml, blockName);
    xml += "</mFuncName><mFuncParams>";
    std::vector<uint32_t> assets;  // per parameter: the asset's CRC for an asset parameter
    // The block's type letters set the number of parameters, not the text. With types "rif" and
    // the text "door,5" the literals are the string door, the int 5 and the float 0.
    for (const char* type = entry->params ? entry->params : ""; *type; ++type) {
        const std::string argument = NextArgument(at);
        const char c = char(std::tolower(static_cast<unsigned char>(*type)));
        std::string literal;
        uint32_t asset = 0;
        switch (c) {
        case 'a': {
            AssetCatalog::SetLoadContext(argument.c_str());
            const uint32_t crc = argument.empty() ? 0 : AssetCatalog::AssetNameCrc(argument.c_str(), false);
            if (crc && AssetCatalog::FindAsset(crc, 0, false))
                asset = crc;
            // The XML carries no value for an asset; it is set after the read, from the list of
            // CRCs.
            literal = "<mLiteralType>Asset</mLiteralType>";
            break;
        }
        case 'b': {
            // Only "true" in lower case or the number 1 counts; "TRUE", "2" and an empty argument
            // are false.
            const bool value = argument == "true" || TextInt(argument) == 1;
            literal = std::string("<mLiteralType>Bool</mLiteralType><mLiteralAttribs><ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE>"
                                  "<mcguffin_literal_type_bool>") +
                      (value ? "1" : "0") + "</mcguffin_literal_type_bool></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs>";
            break;
        }
        case 'f': {
            const float value = std::strtof(argument.c_str(), nullptr);
            char number[64];
            // Nine significant digits bring back the same float when read. Infinity and NaN are
            // written as 0.
            std::snprintf(number, sizeof number, "%.9g", std::isfinite(value) ? value : 0.0f);
            literal = std::string("<mLiteralType>Float</mLiteralType><mLiteralAttribs><ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE>"
                                  "<mcguffin_literal_type_float>") +
                      number + "</mcguffin_literal_type_float></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs>";
            break;
        }
        case 'i':
        case 'u':
            literal = "<mLiteralType>Int</mLiteralType><mLiteralAttribs><ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE>"
                      "<mcguffin_literal_type_int>" +
                      std::to_string(TextInt(argument)) +
                      "</mcguffin_literal_type_int></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs>";
            break;
        // A ren is stored by name, which ValueMatchesType accepts for 'r'; the ren itself is
        // looked up when the block runs.
        case 'r':
        case 's':
            literal = "<mLiteralType>String</mLiteralType><mLiteralAttribs><ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE>"
                      "<mcguffin_literal_type_string>";
            AppendXmlEscaped(literal, argument);
            literal += "</mcguffin_literal_type_string></ATTRIB_GROUP_MCGUFFIN_LITERAL_TYPE></mLiteralAttribs>";
            break;
        default:
            return nullptr;  // a parameter type text cannot give
        }
        // Added for all types, with 0 for those that are not assets, so the index matches the
        // parameter's.
        assets.push_back(asset);
        xml += "<E><mExpressionType>Literal</mExpressionType><mLiteral>" + literal + "</mLiteral></E>";
    }
    xml += "</mFuncParams></mcguffin_node_type_block></ATTRIB_GROUP_MCGUFFIN_NODE_TYPE></mTypeAttribs></E>";
    auto* node = static_cast<McGuffinNodeDef*>(Def::DefinitionNewBlock(nodeType, false));
    if (!node)
        return nullptr;
    // The node exists already at this point, so a failed read has to free it.
    if (!Def::DefXMLReadDefinitionText(node, nodeType, "E", xml.c_str(), nullptr)) {
        Def::DefinitionFreeBlock(node, nodeType, false);
        return nullptr;
    }
    // Asset literals take the CRC of an asset the catalog holds, else 0.
    auto* block = Def::AttribMapContains(node->mTypeAttribs, kTagBlock)
                      ? static_cast<McGuffinBlockDef*>(Def::AttribMapGetDef(node->mTypeAttribs, 0, kTagBlock))
                      : nullptr;
    // Bounded by both lists, so a read that gave fewer parameters than were written does not run
    // past its array.
    for (uint32_t i = 0; block && block->mFuncParams && i < block->mFuncParamsCount && i < assets.size(); ++i)
        if (block->mFuncParams[i].mLiteral.mLiteralType == kLiteralAsset)
            Def::AttribMapSetAsset(block->mFuncParams[i].mLiteral.mLiteralAttribs, kTagAsset, assets[i]);
    return node;
}

// Null is accepted, so the result of a failed build can be passed on unchecked.
void McGuffinFreeNodeDef(McGuffinNodeDef* node)
{
    if (node)
        Def::DefinitionFreeBlock(node, Def::DefTypeFromName("DT_MCGUFFIN_NODE"), false);
}

} // namespace Morvek
