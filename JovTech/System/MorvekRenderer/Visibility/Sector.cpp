/*
 * Holds the sector and portal tables of the process, the lists of entities in each sector and the
 * lock around them. While loading, sectors are appended and initialised first; RegisterSectorNames
 * needs the CRCs that Init computes, and LinkPortalsToSectors needs the finished portal table.
 * Afterwards entities move between member lists under the lock, whose re-entrancy lets the moving
 * functions call the single-list ones. ResetSectors empties the tables and everything that points
 * into them.
 */
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"

#include <algorithm>
#include <strings.h>

namespace Morvek {

namespace {

void (*gSectorResetHook)() = nullptr;

} // namespace

void SetSectorDefDefaults(SectorDef& def)
{
    // Clears the whole definition first, so that the fields not named below are left
    // value-initialised.
    def = SectorDef{};
    def.mMotionBlurAmountOfCurrentFrame = 1.0f;
    def.mFogtype = 0;
    def.mFogColor = {1.0f, 1.0f, 1.0f, 1.0f};
    def.mNearClip = 0.1f;
    def.mFarClip = 1000.0f;
    def.mReflectionFadeDistMult = 1.0f;
    def.mShadowFadeDistMult = 1.0f;
}

// --- the system ----------------------------------------------------------------

SectorSystem::SectorSystem() { jov_mutex_init(&lock); }

SectorSystem::~SectorSystem()
{
    // Runs over the full capacity, not just the entries in use, from the last slot down to 0. The
    // lock is destroyed last.
    for (uint32_t i = sectors.capacity(); i-- > 0;)
        sectors[i].ReleaseStorage();
    delete volumeMap;
    jov_mutex_destroy(&lock);
}

SectorSystem& GetSectorSystem()
{
    // Constructed on the first call, so the mutex is initialised before SectorLock can reach it.
    static SectorSystem system;
    return system;
}

SectorLock::SectorLock() { jov_mutex_lock(&GetSectorSystem().lock); }
SectorLock::~SectorLock() { jov_mutex_unlock(&GetSectorSystem().lock); }

// --- sectors -------------------------------------------------------------------

Sector::Sector()
{
    name.set("INVALID");
    // Only the block is filled here; settingsPtr stays null until Init, so GetSettings returns
    // null before then.
    SetSectorDefDefaults(settings);
}

Sector::Sector(const Sector& other) { *this = other; }

Sector& Sector::operator=(const Sector& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    index = other.index;
    nameCrc = other.nameCrc;
    flags = other.flags;
    portals = other.portals;
    visibleStamp = other.visibleStamp;
    cameraStamp = other.cameraStamp;
    hopDistance = other.hopDistance;
    loadGroup = other.loadGroup;
    loadGroupNameCrc = other.loadGroupNameCrc;
    settings = other.settings;
    // A pointer to the source's own block must be redirected, or the copy would read another
    // record's settings and dangle once that record is gone.
    settingsPtr = other.settingsPtr == &other.settings ? &settings : other.settingsPtr;
    mapTexture = other.mapTexture;
    worldMapParameters = other.worldMapParameters;
    allLightingGroups = other.allLightingGroups;
    lightingGroup = other.lightingGroup;
    members = other.members;
    return *this;
}

Sector::~Sector() { ReleaseStorage(); }

void Sector::Init(const SectorDef* def, const char* sectorName, int sectorIndex, uint32_t sectorFlags)
{
    SectorLock lock;
    SectorSystem& system = GetSectorSystem();
    index = sectorIndex;
    // Adds to the flags already set instead of replacing them.
    flags |= sectorFlags;
    nameCrc = NameCrc(sectorName);
    // Only the CRC is kept, as the named sector may not exist yet; DumpSectorGraph resolves it
    // later.
    if (def != nullptr && def->mLoadingGroupSector != nullptr && def->mLoadingGroupSector[0] != '\0')
        loadGroupNameCrc = NameCrc(def->mLoadingGroupSector);
    name.safeset(sectorName);
    if (sectorName != nullptr && (strcasecmp(sectorName, "STATIC") == 0 || strcasecmp(sectorName, "GLOBAL") == 0)) {
        flags |= kSectorNotAnArea;
        system.globalSector = this;
    }
    if (def != nullptr)
        settings = *def;
    else
        SetSectorDefDefaults(settings);
    settingsPtr = &settings;
}

void Sector::ReleaseStorage()
{
    // The settings block lives inside the record; nothing else owns one.
    settingsPtr = nullptr;
    // Swapping with an empty temporary gives the memory back, which clear() would not promise.
    std::vector<RenID>().swap(members);
}

void Sector::AddMember(RenID ren)
{
    SectorLock lock;
    if (std::find(members.begin(), members.end(), ren) == members.end())
        members.push_back(ren);
}

void Sector::RemoveMember(RenID ren)
{
    SectorLock lock;
    const auto it = std::find(members.begin(), members.end(), ren);
    if (it != members.end())
        members.erase(it);
}

int Sector::GetMembers(RenID* out, int capacity) const
{
    SectorLock lock;
    // A negative capacity makes count negative: the loop is skipped and the return clamps it to 0.
    const int count = std::min(capacity, int(members.size()));
    for (int i = 0; i < count; ++i)
        out[i] = members[size_t(i)];
    return std::max(count, 0);
}

Sector* Sector::Get(uint32_t crc)
{
    const auto& map = GetSectorSystem().nameMap;
    const auto it = map.find(crc);
    return it == map.end() ? nullptr : it->second;
}

Sector* Sector::Get(const char* sectorName) { return sectorName == nullptr ? nullptr : Get(NameCrc(sectorName)); }

void MarkVisible::operator()(Sector& sector) { sector.visibleStamp = GetSectorSystem().visitStamp; }

Sector* AppendSector()
{
    SectorSystem& system = GetSectorSystem();
    if (system.sectors.full())
        return nullptr;
    system.sectors.push_back(Sector());
    return &system.sectors[system.sectors.size() - 1];
}

void RegisterSectorNames()
{
    SectorSystem& system = GetSectorSystem();
    // The map points into the table, so it is valid only while the sectors stay in place. If two
    // sectors share a CRC, the later one takes the entry.
    for (Sector& sector : system.sectors)
        system.nameMap[sector.nameCrc] = &sector;
}

// To be run once per loaded table, since the portal lists are appended to and not cleared first.
void LinkPortalsToSectors()
{
    SectorSystem& system = GetSectorSystem();
    for (uint32_t k = 0; k < system.portals.size(); ++k) {
        Portal& portal = system.portals[k];
        if (portal.fromSector != nullptr)
            portal.fromSector->portals.push_back(&portal);
        portal.index = int32_t(k);
        // Pairs start at even indices, so portal 6 is side 0 and portal 7 is side 1, the same rule
        // FindPortalIndex uses.
        portal.side = int32_t(k & 1);
    }
}

// --- member lists ----------------------------------------------------------------

void LockSectorData(SectorDataGuard& guard, const Sector* sector, const std::vector<RenID>*& members)
{
    // The lock is taken even for a null sector, so each call needs its UnlockSectorData.
    jov_mutex_lock(&GetSectorSystem().lock);
    members = sector != nullptr ? &sector->members : nullptr;
    // The guard remembers the address of the caller's variable, which must therefore outlive the
    // guard's use.
    guard.members = &members;
}

void UnlockSectorData(SectorDataGuard& guard)
{
    // The caller's pointer is cleared while the lock is still held, so it no longer leads to the
    // list once others may change it.
    if (guard.members != nullptr)
        *guard.members = nullptr;
    guard.members = nullptr;
    jov_mutex_unlock(&GetSectorSystem().lock);
}

Sector* MoveSectorMember(RenID ren, Sector* oldSector, Sector* newSector)
{
    if (GetSectorSystem().sectors.size() != 0 && oldSector != newSector) {
        // Held across both steps, so no other holder of the lock sees the entity missing from both
        // lists. Without any sectors the lists are left alone and newSector is still returned.
        SectorLock lock;
        if (oldSector != nullptr)
            oldSector->RemoveMember(ren);
        if (newSector != nullptr)
            newSector->AddMember(ren);
    }
    return newSector;
}

void RemoveMemberFromAllSectors(RenID ren)
{
    SectorLock lock;
    for (Sector& sector : GetSectorSystem().sectors)
        sector.RemoveMember(ren);
}

uint32_t GetCameraLoadGroupMask()
{
    const SectorSystem& system = GetSectorSystem();
    // Camera sectors in groups 3 and 33 give bits 3 and 1, a mask of 0xA; a sector without a group
    // adds nothing.
    uint32_t mask = 0;
    for (const Sector& sector : system.sectors)
        if (sector.loadGroup != -1 && sector.cameraStamp == system.visitStamp)
            mask |= 1u << (uint32_t(sector.loadGroup) & 31u);
    return mask;
}

void SetSectorResetHook(void (*hook)()) { gSectorResetHook = hook; }
SectorResetHook GetSectorResetHook() { return gSectorResetHook; }

void ResetSectors()
{
    SectorSystem& system = GetSectorSystem();
    {
        // The inner scope ends the lock before the hook is called. The camera pointer and name map
        // go first because they refer to the records emptied below; visitStamp keeps its value.
        SectorLock lock;
        system.cameraSector = nullptr;
        system.nameMap.clear();
        system.forcedVisible.clear();
        for (Sector& sector : system.sectors)
            sector.ReleaseStorage();
        system.sectors.clear();
        system.portals.clear();
        delete system.volumeMap;
        system.volumeMap = nullptr;
        system.globalSector = nullptr;
        system.referenceSector = nullptr;
    }
    if (gSectorResetHook != nullptr)
        gSectorResetHook();
}

} // namespace Morvek
