#pragma once
// Sectors and portals: a level is divided into named areas (sectors) joined
// by rectangular portals that come in pairs, one facing each way. One table
// of each lives for the whole process and holds the loaded world's records;
// each sector keeps the entities currently inside it. The re-entrant sector
// lock guards sector initialisation, the member lists and the portal walks;
// other systems read a member list through LockSectorData/UnlockSectorData.

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/JovMutex.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class Portal;
class SectorVolumeMap;

constexpr uint32_t kMaxSectors = 50;
constexpr uint32_t kMaxPortals = 110;

// Sector flags.
constexpr uint32_t kSectorNotAnArea = 0x80;  // "UNSECTORED", "STATIC", "GLOBAL": never located or walked into

// Portal flags.
constexpr uint32_t kPortalClosingBits = 0x1F;      // any of them: not looked through
constexpr uint32_t kPortalBeyondDistance = 0x04;   // beyond the culling distance, kept by the visibility walk
constexpr uint32_t kPortalBroken = 0x08;           // kept by the destruction system
constexpr uint32_t kPortalFirstOfPair = 0x20;
constexpr uint32_t kPortalRectangleDistance = 0x40; // culling distances measured to the rectangle, not the centre

// SectorDef's values for a sector without a definition.
void SetSectorDefDefaults(SectorDef& def);

class Sector {
public:
    // Called on every sector the visibility walk reaches (with the sector lock held).
    class Visitor {
    public:
        virtual ~Visitor() = default;
        virtual void operator()(Sector& sector) = 0;
    };

    Sector();
    Sector(const Sector& other);
    Sector& operator=(const Sector& other);  // the copy's settings pointer points at its own block
    ~Sector();

    void Init(const SectorDef* def, const char* name, int index, uint32_t flags);  // under the sector lock
    void ReleaseStorage();  // settings pointer cleared, member list emptied and freed

    void AddMember(RenID ren);     // once: a second add changes nothing
    void RemoveMember(RenID ren);  // the first occurrence
    int GetMembers(RenID* out, int capacity) const;  // copies in list order; returns how many

    static Sector* Get(uint32_t nameCrc);  // through the name map; null when none
    static Sector* Get(const char* name);  // null for a null name

    // The sector after a move from old to new (see SectorLocate.cpp); with no current sector, the sector at new.
    static Sector* UpdateForMove(Sector* current, const VintraMath::Vec4& oldPos, const VintraMath::Vec4& newPos,
                                 float radius);
    Sector* WalkThroughPortals(const VintraMath::Vec4& oldPos, const VintraMath::Vec4& newPos);
    // This sector, then the to-sector of every portal within radius of point (closed ones too; repeats kept).
    int FindThroughPortals(const VintraMath::Vec4& point, float radius, Sector** out, int capacity);

    // The recursive visibility walk (SectorVisibility.cpp). It ends at a
    // depth no walk whose visitor stamps the sectors reaches.
    void WalkVisible(const VintraMath::Mat44& view, const VintraMath::Mat44& cameraRows,
                     const VintraMath::Mat44& projection, const float* clipMin, const float* clipMax,
                     Visitor& visitor, bool reenter, int depth = 0);

    bool IsArea() const { return (flags & kSectorNotAnArea) == 0; }
    const SectorDef* GetSettings() const { return settingsPtr; }

    FixedSizeString<64u> name;
    int32_t index = -1;
    uint32_t nameCrc = 0;
    uint32_t flags = 0;               // 0x80 not an area; 0x01..0x10 working marks of the load groups
    std::vector<Portal*> portals;     // portals leading out of this sector, in table order
    uint32_t visibleStamp = 0;
    uint32_t cameraStamp = 0;
    int32_t hopDistance = 0;
    int32_t loadGroup = -1;
    uint32_t loadGroupNameCrc = 0;
    SectorDef settings;
    SectorDef* settingsPtr = nullptr;  // the settings block once initialised
    AssetCatalogItem* mapTexture = nullptr;
    WorldMapParameters worldMapParameters{};
    // The lighting groups effects inside take: all of them, else the one
    // numbered (-1 for none). No world data of this game names them.
    bool allLightingGroups = false;
    int32_t lightingGroup = -1;
    std::vector<RenID> members;       // entities inside, no duplicates, in insertion order
};

// Marks every sector it visits as visible under the current visit stamp.
class MarkVisible : public Sector::Visitor {
public:
    void operator()(Sector& sector) override;
};

class Portal {
public:
    Portal();

    void Build(const char* name, const char* path, uint32_t fromCrc, uint32_t toCrc, const VintraMath::Vec4& centre,
               const VintraMath::Vec4& normal, const VintraMath::Vec4& d0, const VintraMath::Vec4& d1, float sign);
    void GetCorners(VintraMath::Vec4 out[4]) const;  // centre + d0, centre + d1, centre − d0, centre − d1
    void SetDebugNameStr(const char* text);
    void SetDebugPathStr(const char* text);
    void SetFlags(uint32_t bits);    // on this portal and its twin
    void ClearFlags(uint32_t bits);  // on this portal and its twin
    void SetFarDistance(float far) { farDistance = far; }
    float RectangleDistanceSqr(const VintraMath::Vec4& point) const;  // 0 inside the rectangle
    // Whether the segment start → end crosses the portal along its normal, and where.
    bool CrossingPoint(const VintraMath::Vec4& start, const VintraMath::Vec4& end, VintraMath::Vec4& out) const;

    float HalfWidth() const { return axisU.w; }
    float HalfHeight() const { return axisV.w; }

    VintraMath::Vec4 axisU;     // w: half-width
    VintraMath::Vec4 axisV;     // w: half-height
    VintraMath::Vec4 normal;    // from the from-sector into the to-sector
    VintraMath::Vec4 centre;
    VintraMath::Vec4 d0, d1;    // half-diagonals
    VintraMath::Vec4 screenMin, screenMax;  // clipped screen rectangle the to-sector was last entered under
    int32_t index = -1;
    int32_t side = -1;          // 0 first of the pair, 1 second
    Sector* fromSector = nullptr;
    Sector* toSector = nullptr;
    uint32_t seenStamp = 0;
    Portal* twin = nullptr;
    float nearDistance = -1.0f, farDistance = -1.0f;  // negative: not set
    float blendDistance = 1.0f;
    float invLightTransitionDistance = 1.0f;
    uint32_t nameCrc = 0;
    const char* debugName = "INVALID";
    const char* debugPath = "INVALID";
    uint32_t flags = 0;
};

// The camera a visibility walk starts from.
struct SectorCameraBlock {
    VintraMath::Mat44 view;
    VintraMath::Mat44 world;       // rows X, Y, Z and the eye position
    VintraMath::Mat44 projection;
};

// The globals of the sector system; one instance for the process.
struct SectorSystem {
    SectorSystem();
    ~SectorSystem();
    SectorSystem(const SectorSystem&) = delete;
    SectorSystem& operator=(const SectorSystem&) = delete;

    JOVFixedSizeVector<Sector, kMaxSectors> sectors;
    JOVFixedSizeVector<Portal, kMaxPortals> portals;   // entries 2k and 2k + 1 are one pair
    std::map<uint32_t, Sector*> nameMap;               // name CRC -> sector
    std::map<uint32_t, float> forcedVisible;           // name CRC -> seconds left counted as visible
    Sector* globalSector = nullptr;                    // the last "STATIC" or "GLOBAL"
    Sector* referenceSector = nullptr;                 // "UNSECTORED"
    int enabled = 1;                                   // the world defines sectors
    SectorVolumeMap* volumeMap = nullptr;
    uint32_t visitStamp = 1;
    VintraMath::Mat44 cameraRows;                      // of the last visibility walk
    Sector* cameraSector = nullptr;
    uint64_t visibleMask[2] = {0, 0};                  // sectors visible this frame; the second half stays 0
    jov_mutex_t lock;
};
SectorSystem& GetSectorSystem();

// Holds the sector lock for the scope (re-entrant).
class SectorLock {
public:
    SectorLock();
    ~SectorLock();
    SectorLock(const SectorLock&) = delete;
    SectorLock& operator=(const SectorLock&) = delete;
};

// Appends a default sector to the table; null when it holds kMaxSectors.
Sector* AppendSector();
// Enters every sector of the table in the name map.
void RegisterSectorNames();
// Appends each portal to its from-sector's portal list and sets its index and side.
void LinkPortalsToSectors();

// The portal pair of a portal marker; a sector name that names no sector
// stands for the reference sector. A pair that does not fit whole into the
// table stores nothing. Returns the index of the first portal, or -1.
int CreatePortalPair(const char* name, const char* path, const char* fromName, const char* toName,
                     const VintraMath::Vec4& centre, const VintraMath::Vec4& normal, const VintraMath::Vec4& d0,
                     const VintraMath::Vec4& d1, float nearDistance, float farDistance, float backNear, float backFar,
                     float blendDistance, float lightTransitionDistance, bool rectangleDistance);
int FindPortalIndex(uint32_t nameCrc, int side);  // -1 for CRC 0 or no match
void ClearPortalFlagsOnAll(uint32_t bits);
void SetAllPortalCullDistances(float nearDistance, float farDistance);

// Reading a sector's member list from another system: the lock is held from
// Lock to Unlock, and the out variable points at the list in between (null
// for a null sector). Unlock sets the caller's variable back to null.
struct SectorDataGuard {
    const std::vector<RenID>** members = nullptr;
};
void LockSectorData(SectorDataGuard& guard, const Sector* sector, const std::vector<RenID>*& members);
void UnlockSectorData(SectorDataGuard& guard);

Sector* MoveSectorMember(RenID ren, Sector* oldSector, Sector* newSector);  // returns newSector
void RemoveMemberFromAllSectors(RenID ren);
uint32_t GetCameraLoadGroupMask();  // bit (group & 31) per sector holding the camera this stamp

// The world-unload reset: tables, maps and the volume map emptied.
void ResetSectors();
// Called at the end of ResetSectors so the renderer re-evaluates the sector of its model instances.
void SetSectorResetHook(void (*hook)());
using SectorResetHook = void (*)();
SectorResetHook GetSectorResetHook();

} // namespace Morvek
