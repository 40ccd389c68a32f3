#pragma once
// The entity table. Every entity is a slot of one fixed table of Ren records,
// addressed by a RenID: slot index in the low 16 bits, generation in the high
// 16 bits. A handle is valid only while its slot's id word equals it, so a
// handle kept past its entity's destruction finds nothing. Components never
// live in the table: each manager keeps its own and finds them by handle.

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

using RenID = uint32_t;
constexpr RenID kNoRen = 0;

class LocationComp;
class PhysicsComp;
class DisplayComp;

// Entity flags (Ren::flags).
constexpr uint32_t kRenFlagVisible = 0x2;
constexpr uint32_t kRenFlagCreated = 0x4;         // set at creation, read by nothing here
constexpr uint32_t kRenFlagInWorld = 0x8;
constexpr uint32_t kRenFlagAttached = 0x10;        // hangs on another entity's attach point
constexpr uint32_t kRenFlagSuspended = 0x40;
constexpr uint32_t kRenFlagDestroyDeferred = 0x100;
constexpr uint32_t kRenFlagPooled = 0x800;          // waits out of the world in a spawner's reuse pool
constexpr uint32_t kRenFlagGroupMember = 0x1000;
constexpr uint32_t kRenFlagsAtCreation = kRenFlagVisible | kRenFlagCreated | kRenFlagInWorld;

// Component-presence bits (Ren::flags2): each manager sets its own when it
// gives the entity its component.
constexpr uint32_t kRenHasDestructible = 0x0001;
constexpr uint32_t kRenHasPhysics = 0x0002;
constexpr uint32_t kRenHasSocial = 0x0004;
constexpr uint32_t kRenHasAudio = 0x0008;
constexpr uint32_t kRenHasDisplay = 0x0010;
constexpr uint32_t kRenHasLight = 0x0020;
constexpr uint32_t kRenHasAnimation = 0x0040;
constexpr uint32_t kRenHasAttachment = 0x0080;
constexpr uint32_t kRenHasSpline = 0x0100;
constexpr uint32_t kRenHasCloth = 0x0200;
constexpr uint32_t kRenHasDMMAffector = 0x0400;
constexpr uint32_t kRenHasDMM = 0x0800;
constexpr uint32_t kRenHasEdgeSystem = 0x1000;
constexpr uint32_t kRenHasVolume = 0x2000;
constexpr uint32_t kRenHasGame = 0x4000;

// What a look-up and the searches read of every record they pass (its
// handle check, flags, location and attributes) leads it, in the first 32
// bytes: the table's records are 96 bytes on a 64-byte boundary, so those
// bytes never straddle two cache lines.
struct Ren {
    uint32_t id;                   // the slot's RenID while live; free: next free slot | 0xFFFF0000
    uint32_t flags;                // kRenFlag…; bits 24–31 hold the placement byte
    LocationComp* location;        // back-pointers the owning managers set and clear
    Def::AttribMap attribs;        // the entity's own attributes
    RenID renID;                   // copy of the handle, written at creation
    uint32_t flags2;               // component-presence bits
    uint32_t fullPathKey;          // NameCrc of "folder/name"
    uint32_t pathKey;              // key of the entity's folder, 0 for none
    RenID groupLink;               // group marker the entity was placed under, 0 none
    uint32_t nameCrc;              // NameCrc of the name (the text is not kept)
    AssetCatalogItem* actorItem;   // actor definition the entity was made from, or null
    void* destructible;            // destructible body of the destruction system
    DisplayComp* display;
    PhysicsComp* physics;
    RenID owner;                   // the entity that created it (a prefab instance), 0 none
    int32_t markerType;            // the type of the marker it was made from, -1 none
};
constexpr size_t kRenRecordAlignment = 64;
static_assert(sizeof(Ren) == 96 && offsetof(Ren, renID) == 32, "a record's looked-up fields fill its first 32 bytes");

// The table object.
template <class T>
struct QVOVTDataArray {
    T* records = nullptr;
    uint32_t count = 0;        // high-water mark: slots below it were handed out at least once
    uint32_t capacity = 0;
    uint32_t freeHead = 0;     // first free slot; equals count when none is waiting
    uint32_t liveCount = 0;
    uint32_t generation = 0;   // generation of the next entity (low 16 bits)
};

using RenTable = QVOVTDataArray<Ren>;

constexpr uint32_t kRenTableCapacity = 10000;
constexpr uint32_t kRenTableCapacityLarge = 20000;  // tool modes
constexpr uint32_t kRenTableMaxCapacity = 0xFFFF;   // the handle's 16-bit index

void DataArrayInitialize(RenTable& table, uint32_t capacity, const char* name, jov::AllocCategory category);
void DataArrayFreeAll(RenTable& table);   // every live slot freed; the generation counter is kept
void DataArrayDispose(RenTable& table);   // frees the slot array

RenTable& GetRenTable();                  // the process-wide table
void RenInitTable(bool large);            // 20,000 slots when large, else 10,000; name "ren"
void RenDisposeTable();                   // at process exit

inline bool RenSlotIsLive(const RenTable& table, uint32_t slot) { return (table.records[slot].id & 0xFFFF) == slot; }

// Asks for the line of h's record that a look-up reads (its check, flags,
// location and attributes) into the second-level cache, ahead of the
// look-up; it reads only the table's own fields, never the record.
inline void RenAskForRecord(RenID h)
{
    const RenTable& table = GetRenTable();
    const uint32_t slot = h & 0xFFFF;
    if (table.records != nullptr && slot < table.count)
        __builtin_prefetch(&table.records[slot], 0, 2);
}

// Look-ups. All give null (or 0) for 0 and for a handle whose generation no
// longer matches its slot.
Ren* RenGetRecord(RenID h);
inline bool RenIsValid(RenID h) { return RenGetRecord(h) != nullptr; }
uint32_t RenGetNameCrc(RenID h);
uint32_t RenRecordGetNameCrc(const Ren* ren);
const char* RenGetActorName(RenID h);
Ren* RenFromPhysicsEntity(const void* entity);           // the entity whose handle a physics entity carries
Ren* GetRenFromPhysicsEntity(const void* entity);
Ren* RenRecordFromCollisionResult(const void* result);  // by the first hit object, else the second     // "(undefined ren)", "(no actor)" or the actor definition's name
int RenLiveCount();
int RenMarkedCount();                     // entities marked for end-of-frame destruction

// The four shared empty texts handed out where a name or path text is asked
// for: the table keeps only CRCs.
const char* GetEmptyString();
const char* GetEmptyPathString();
const char* GetEmptyNameString();
const char* GetEmptyFolderString();

// Creation and destruction.
Ren* RenCreate(const char* name, uint32_t pathKey);  // null when the table is full (reported on stderr)
void RenDestroy(RenID h);                            // at once; 0 and stale handles do nothing
void RenDestroyDeferred(RenID h);                    // marks a live entity for the end of the frame
void MorvekDestroyMarkedRens();                      // the end-of-frame pass
void RenDestroyAll(bool retainPhysicsData);          // world unload: every component, then every entity

using RenCreatedHook = void (*)(RenID);
void SetRenCreatedHook(RenCreatedHook hook);
RenCreatedHook GetRenCreatedHook();

// Flags and world presence.
void RenSetVisible(RenID h, bool visible, bool alsoAttachments);
void RenSetAlphaFade(RenID h, float alpha, bool alsoAttachments);
void RenAddToWorld(Ren* ren, const VintraMath::Vec4& position);  // nothing when already in the world
void RenRemoveFromWorld(Ren* ren);                               // nothing when already out
void RenSetSuspended(RenID h, bool suspended);
void RenRecordSetSuspended(Ren* ren, bool suspended);
Ren* RenRecordSetGroupMember(Ren* ren, bool member);
void RenRecordSetPlacementByte(Ren* ren, uint8_t value);
void RenAttachRen(Ren* parent, Ren* child);
bool RenIsInsideWorldBox(const VintraMath::Vec4& point, VintraMath::Vec4& extentsOut);

} // namespace Morvek
