/*
 * Creates, finds and destroys entities in one fixed table of records, addressed by handles that
 * join a slot index with a generation. RenGetRecord is the check on which the handle functions
 * rest: a handle whose entity is gone no longer matches its slot. Destruction runs the bound
 * component steps before the slot is freed, at once or through a mark collected later by
 * MorvekDestroyMarkedRens. The visibility, fade and world functions keep flags on the record and
 * pass the change to other subsystems through hooks. RenInitTable must run before the first
 * creation.
 */
#include "engine/entity/Ren.h"

#include "engine/entity/RenHooks.h"
#include "engine/entity/RenInstancePool.h"

#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

RenTable gRenTable;
int32_t gMarkedCount = 0;
RenCreatedHook gRenCreatedHook = nullptr;
bool gReportedFull = false;  // a full table is reported once until a slot is freed

// Upper half of a free slot's id. Generations stop at 0xFFFE, so no live handle carries it.
constexpr uint32_t kFreeMark = 0xFFFF0000u;
constexpr size_t kRenNameSize = 64;

// Free slots form a list through their ids, the low 16 bits naming the next one, and the slot
// freed last is reused first. The list ends where freeHead equals count: with count 5 and nothing
// free, freeing slot 3 stores 5 in it and sets the head to 3.
void FreeSlot(RenTable& table, uint32_t slot)
{
    gReportedFull = false;  // the next time the table fills up is reported again
    table.records[slot].id = table.freeHead | kFreeMark;
    table.freeHead = slot;
    table.liveCount -= 1;
}

// The path table's creation hook: it keeps nothing per entity.
void PathTableOnRenCreated(uint32_t) {}

} // namespace

void DataArrayInitialize(RenTable& table, uint32_t capacity, const char* name, jov::AllocCategory category)
{
    if (capacity > kRenTableMaxCapacity)
        capacity = kRenTableMaxCapacity;
    table.records = static_cast<Ren*>(jov_alloc(kRenRecordAlignment, sizeof(Ren) * capacity, category, name, __FILE__, __LINE__));
    // The records are raw memory with no constructor run; zeroing gives them a defined state until
    // RenCreate fills them in.
    std::memset(static_cast<void*>(table.records), 0, sizeof(Ren) * capacity);
    table.capacity = capacity;
    table.count = 0;
    table.freeHead = 0;
    table.liveCount = 0;
    // Starts within 0xD000 to 0xDFFF, depending on the table's name: low bits 0x123 give 0xD123.
    table.generation = (NameCrc(name) & 0xFFF) | 0xD000;
}

// The generation is left running, so handles given out before do not match the entities that next
// take the same slots.
void DataArrayFreeAll(RenTable& table)
{
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        if (RenSlotIsLive(table, slot))
            FreeSlot(table, slot);
    }
    table.count = 0;
    table.freeHead = 0;
    table.liveCount = 0;
}

void DataArrayDispose(RenTable& table)
{
    if (table.records == nullptr)
        return;
    DataArrayFreeAll(table);
    jov_free(table.records);
    table.records = nullptr;
    table.count = 0;
    table.capacity = 0;
    table.freeHead = 0;
    table.liveCount = 0;
}

RenTable& GetRenTable() { return gRenTable; }

void RenInitTable(bool large)
{
    // Does nothing on the first call, when no records are allocated yet. Later it releases the old
    // array, so record pointers must not be kept across this call.
    DataArrayDispose(gRenTable);
    DataArrayInitialize(gRenTable, large ? kRenTableCapacityLarge : kRenTableCapacity, "ren", 0);
    gMarkedCount = 0;
    gReportedFull = false;
}

void RenDisposeTable()
{
    // Attribute maps are cleared while the records still exist, since DataArrayDispose frees only
    // slots and the array.
    if (gRenTable.records != nullptr) {
        for (uint32_t slot = 0; slot < gRenTable.count; ++slot) {
            if (RenSlotIsLive(gRenTable, slot))
                Def::DefAttribMapClear(gRenTable.records[slot].attribs);
        }
    }
    DataArrayDispose(gRenTable);
    gMarkedCount = 0;
}

// The low half of the handle picks the slot, and the whole handle must equal the id stored there,
// so a reused slot refuses its former handle. The array never grows in place, so the pointer holds
// its address, but it describes this entity only until the slot is freed.
Ren* RenGetRecord(RenID h)
{
    if (h == kNoRen || gRenTable.records == nullptr)
        return nullptr;
    const uint32_t slot = h & 0xFFFF;
    if (slot >= gRenTable.count)
        return nullptr;
    Ren* ren = &gRenTable.records[slot];
    return ren->id == h ? ren : nullptr;
}

uint32_t RenGetNameCrc(RenID h)
{
    const Ren* ren = RenGetRecord(h);
    return ren ? ren->nameCrc : 0;
}

uint32_t RenRecordGetNameCrc(const Ren* ren) { return ren ? ren->nameCrc : 0; }

// Gives a fixed text instead of null for an unknown entity or one without an actor name.
const char* RenGetActorName(RenID h)
{
    const Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return "(undefined ren)";
    if (ren->actorItem == nullptr || ren->actorItem->mName == nullptr)
        return "(no actor)";
    return ren->actorItem->mName;
}

Ren* RenFromPhysicsEntity(const void* entity)
{
    if (entity == nullptr || GetRenHooks().physicsEntityRen == nullptr)
        return nullptr;
    return RenGetRecord(GetRenHooks().physicsEntityRen(entity));
}

Ren* GetRenFromPhysicsEntity(const void* entity) { return RenFromPhysicsEntity(entity); }

Ren* RenRecordFromCollisionResult(const void* result)
{
    const RenSubsystemHooks& hooks = GetRenHooks();
    if (result == nullptr || hooks.collisionHitObject == nullptr)
        return nullptr;
    // The second object is tried only when the first is missing; a first object without an entity
    // gives null.
    const void* hit = hooks.collisionHitObject(result, 0);
    if (hit == nullptr)
        hit = hooks.collisionHitObject(result, 1);
    return RenFromPhysicsEntity(hit);
}

int RenLiveCount() { return int(gRenTable.liveCount); }
int RenMarkedCount() { return gMarkedCount; }

namespace {
const char kEmptyString[1] = "";
const char kEmptyPathString[1] = "";
const char kEmptyNameString[1] = "";
const char kEmptyFolderString[1] = "";
} // namespace

const char* GetEmptyString() { return kEmptyString; }
const char* GetEmptyPathString() { return kEmptyPathString; }
const char* GetEmptyNameString() { return kEmptyNameString; }
const char* GetEmptyFolderString() { return kEmptyFolderString; }

Ren* RenCreate(const char* name, uint32_t pathKey)
{
    static JovProfileZone zone{};
    JovProfileScope scope(0, &zone);
    PathTableOnRenCreated(pathKey);

    RenTable& table = gRenTable;
    uint32_t slot;
    // A head below count is a free slot, whose id holds the next head. Otherwise the table grows
    // by one slot and the head is set to the new count, which keeps the list empty.
    if (table.freeHead < table.count) {
        slot = table.freeHead;
        table.freeHead = table.records[slot].id & 0xFFFF;
    } else {
        // The table grows no further than its capacity, which is never above
        // what the 16-bit slot index of a handle can address.
        if (table.records == nullptr || table.count >= table.capacity) {
            // Only the first failure is printed. The flag then silences the rest until a slot is
            // freed or the table is set up again.
            if (!gReportedFull && table.records == nullptr)
                std::fprintf(stderr, "entity table: not initialised; \"%s\" is not created\n", name ? name : "");
            else if (!gReportedFull)
                std::fprintf(stderr, "entity table: all %u entities are in use; \"%s\" is not created\n", table.capacity,
                             name ? name : "");
            gReportedFull = true;
            return nullptr;
        }
        slot = table.count;
        table.count += 1;
        table.freeHead = table.count;
    }

    // Generation 0xD123 and slot 5 give the handle 0xD1230005.
    const RenID id = (table.generation << 16) | slot;
    Ren* ren = &table.records[slot];
    ren->id = id;
    // Skipping 0 keeps the handle of slot 0 from being kNoRen, and skipping 0xFFFF keeps handles
    // apart from free slots.
    const uint32_t next = (table.generation & 0xFFFF) + 1;  // generations run 1..0xFFFE
    table.generation = next >= 0xFFFF ? 1 : next;
    table.liveCount += 1;

    ren->fullPathKey = 0;
    ren->flags2 = 0;

    char buffer[kRenNameSize];
    if (name != nullptr && name[0] != '\0') {
        // Names are cut to 63 characters before hashing, so two that differ only beyond that get
        // the same nameCrc. The NUL is set by hand because strncpy adds none when it fills its
        // limit.
        std::strncpy(buffer, name, kRenNameSize - 1);
        buffer[kRenNameSize - 1] = '\0';
    } else {
        std::snprintf(buffer, sizeof(buffer), "RenID_0x%08x", id);
    }

    ren->pathKey = pathKey;
    ren->renID = id;
    ren->groupLink = kNoRen;
    ren->nameCrc = NameCrc(buffer);
    // Continues the folder's key with "/" and the name: "lamp" in "level/hall" gets the key of
    // "level/hall/lamp", as PathTable computes it.
    ren->fullPathKey = NameCrcN(buffer, std::strlen(buffer), NameCrcN("/", 1, pathKey));
    ren->flags = kRenFlagsAtCreation;
    ren->actorItem = nullptr;
    ren->location = nullptr;
    ren->destructible = nullptr;
    ren->display = nullptr;
    ren->physics = nullptr;
    ren->owner = kNoRen;
    ren->markerType = -1;
    Def::DefInitAttribMap(ren->attribs);

    // Called last, so the hook finds the record filled in.
    if (gRenCreatedHook != nullptr)
        gRenCreatedHook(id);
    return ren;
}

void RenDestroy(RenID h)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return;
    // The mark is dropped before any hook runs, so a nested destruction of the same entity cannot
    // count it down twice.
    if (ren->flags & kRenFlagDestroyDeferred) {
        ren->flags &= ~kRenFlagDestroyDeferred;
        gMarkedCount -= 1;
    }

    RenSubsystemHooks& hooks = GetRenHooks();
    // Attached entities are released while this entity's components still exist.
    if ((ren->flags2 & kRenHasAttachment) && hooks.detachAllAttached != nullptr)
        hooks.detachAllAttached(ren);

    for (uint8_t step = 0; step < uint8_t(RenDestroyStep::Count); ++step) {
        if (RenCompDestroyFn fn = GetRenDestroyStep(RenDestroyStep(step)))
            fn(h);
    }

    // A manager may have destroyed or reused the slot meanwhile; only a slot
    // still holding this entity is freed.
    ren = RenGetRecord(h);
    if (ren == nullptr)
        return;
    Def::DefAttribMapClear(ren->attribs);
    FreeSlot(gRenTable, h & 0xFFFF);
}

// The entity stays alive and its handle valid until MorvekDestroyMarkedRens runs. Marking twice
// counts once.
void RenDestroyDeferred(RenID h)
{
    // Checked like every other handle use: a stale handle must not mark the
    // entity that now lives in its slot, and a free slot has nothing to mark.
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return;
    if ((ren->flags & kRenFlagDestroyDeferred) == 0) {
        ren->flags |= kRenFlagDestroyDeferred;
        gMarkedCount += 1;
    }
}

// Sweeps upwards once. An entity marked during the sweep goes in the same pass if its slot is
// still ahead; one in a slot already passed keeps the count above 0 and goes at the next call.
void MorvekDestroyMarkedRens()
{
    if (gMarkedCount <= 0)
        return;
    for (uint32_t slot = 0; slot < gRenTable.count; ++slot) {  // count re-read: managers may create entities
        const Ren& ren = gRenTable.records[slot];
        if (RenSlotIsLive(gRenTable, slot) && (ren.flags & kRenFlagDestroyDeferred))
            RenDestroy(ren.renID);
    }
}

// The bulk steps and the game's hook come first; entities still alive are then destroyed singly.
void RenDestroyAll(bool retainPhysicsData)
{
    for (uint8_t step = 0; step < uint8_t(RenDestroyAllStep::Count); ++step) {
        if (RenDestroyAllFn fn = GetRenDestroyAllStep(RenDestroyAllStep(step)))
            fn(retainPhysicsData);
    }
    if (GetRenHooks().gameDestroyAllRens != nullptr)
        GetRenHooks().gameDestroyAllRens();

    // The search restarts at slot 0 each time, because a destruction may remove or create other
    // entities.
    for (;;) {
        uint32_t slot = 0;
        while (slot < gRenTable.count && !RenSlotIsLive(gRenTable, slot))
            ++slot;
        if (slot >= gRenTable.count)
            break;
        const RenID h = gRenTable.records[slot].id;
        RenDestroy(h);
        if (RenGetRecord(h) != nullptr)
            FreeSlot(gRenTable, slot);  // never loop on an entity that will not go
    }
    // With no live slot left this resets the count and the free list, so creation begins at slot 0
    // again.
    DataArrayFreeAll(gRenTable);
    gMarkedCount = 0;
    GetRenInstancePool().Clear();
}

void SetRenCreatedHook(RenCreatedHook hook) { gRenCreatedHook = hook; }
RenCreatedHook GetRenCreatedHook() { return gRenCreatedHook; }

void RenSetVisible(RenID h, bool visible, bool alsoAttachments)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return;
    if (visible)
        ren->flags |= kRenFlagVisible;
    else
        ren->flags &= ~kRenFlagVisible;
    RenSubsystemHooks& hooks = GetRenHooks();
    if (alsoAttachments && (ren->flags2 & kRenHasAttachment) && hooks.setAttachedVisible != nullptr)
        hooks.setAttachedVisible(ren, visible);
    // The light follows the entity even when attachments are left alone.
    if ((ren->flags2 & kRenHasLight) && hooks.setLightEnabled != nullptr)
        hooks.setLightEnabled(ren, visible);
}

// The alpha is only passed on and not kept in the record.
void RenSetAlphaFade(RenID h, float alpha, bool alsoAttachments)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return;
    RenSubsystemHooks& hooks = GetRenHooks();
    if (ren->display != nullptr && hooks.setDisplayAlpha != nullptr)
        hooks.setDisplayAlpha(ren, alpha);
    if (alsoAttachments && (ren->flags2 & kRenHasAttachment) && hooks.setAttachedAlpha != nullptr)
        hooks.setAttachedAlpha(ren, alpha);
}

// The flag makes a second call do nothing. It is set after the hooks, so they run with the entity
// still marked as outside the world.
void RenAddToWorld(Ren* ren, const VintraMath::Vec4& position)
{
    if (ren == nullptr || (ren->flags & kRenFlagInWorld))
        return;
    RenSubsystemHooks& hooks = GetRenHooks();
    if (RenGetRecord(ren->renID) != nullptr && ren->physics != nullptr && hooks.addPhysicsToWorld != nullptr)
        hooks.addPhysicsToWorld(ren, position);
    if ((ren->flags2 & kRenHasAttachment) && hooks.readdAttachments != nullptr)
        hooks.readdAttachments(ren);
    if (ren->destructible != nullptr && hooks.addDestructible != nullptr)
        hooks.addDestructible(ren);
    ren->flags |= kRenFlagInWorld;
}

// Counterpart of RenAddToWorld: animation stops first, and attachments are let go only after
// physics and the destructible are out.
void RenRemoveFromWorld(Ren* ren)
{
    if (ren == nullptr || (ren->flags & kRenFlagInWorld) == 0)
        return;
    RenSubsystemHooks& hooks = GetRenHooks();
    if ((ren->flags2 & kRenHasAnimation) && hooks.stopAnimation != nullptr)
        hooks.stopAnimation(ren);
    if (ren->physics != nullptr && hooks.removePhysicsFromWorld != nullptr)
        hooks.removePhysicsFromWorld(ren);
    if (ren->destructible != nullptr && hooks.removeDestructible != nullptr)
        hooks.removeDestructible(ren);
    if ((ren->flags2 & kRenHasAttachment) && hooks.releaseAttachments != nullptr)
        hooks.releaseAttachments(ren);
    ren->flags &= ~kRenFlagInWorld;
}

void RenSetSuspended(RenID h, bool suspended) { RenRecordSetSuspended(RenGetRecord(h), suspended); }

void RenRecordSetSuspended(Ren* ren, bool suspended)
{
    if (ren == nullptr)
        return;
    const bool now = (ren->flags & kRenFlagSuspended) != 0;
    if (now != suspended)
        ren->flags ^= kRenFlagSuspended;
}

Ren* RenRecordSetGroupMember(Ren* ren, bool member)
{
    if (ren == nullptr)
        return nullptr;
    if (member)
        ren->flags |= kRenFlagGroupMember;
    else
        ren->flags &= ~kRenFlagGroupMember;
    return ren;
}

void RenRecordSetPlacementByte(Ren* ren, uint8_t value)
{
    // The byte occupies bits 24 to 31 of flags and the lower 24 bits stay: 0x12 over 0x00000005
    // gives 0x12000005.
    if (ren != nullptr)
        ren->flags = (ren->flags & 0x00FFFFFFu) | (uint32_t(value) << 24);
}

void RenAttachRen(Ren* parent, Ren* child)
{
    if (parent != nullptr && child != nullptr && GetRenHooks().attachRen != nullptr)
        GetRenHooks().attachRen(parent, child);
}

// The world's x extent sets the whole box. With 100, extentsOut gets 100, 25, 100 and keeps its
// own w; a point is inside when x and z are strictly within 100 of 0 and y is above -25, with no
// upper limit on y. Without the hook the extent is FLT_MAX.
bool RenIsInsideWorldBox(const VintraMath::Vec4& point, VintraMath::Vec4& extentsOut)
{
    float s = FLT_MAX;
    if (GetRenHooks().getWorldExtents != nullptr) {
        VintraMath::Vec4 extents;
        GetRenHooks().getWorldExtents(extents);
        s = extents.x;
    }
    extentsOut = VintraMath::Vec4(s, 0.25f * s, s, extentsOut.w);
    return point.y > -0.25f * s && std::fabs(point.x) < s && std::fabs(point.z) < s;
}

} // namespace Morvek
