#include "engine/world/WorldSectors.h"

namespace Morvek::WorldSectors {

Observer& GetObserver()
{
    static Observer observer;
    return observer;
}

void CreatePortalPair(const PortalPair& pair)
{
    if (GetObserver().portalPair)
        GetObserver().portalPair(pair);
}

int AddSectorVolume(const char* name, const char* path, const VintraMath::Vec4& position, const VintraMath::Vec4& halfExtents,
                    const VintraMath::Quat& rotation, uint32_t flags)
{
    if (GetObserver().sectorVolume)
        return GetObserver().sectorVolume(name, path, position, halfExtents, rotation, flags);
    return -1;
}

int FindSectorIndex(const char* name)
{
    return GetObserver().findSector && name ? GetObserver().findSector(name) : -1;
}

int SectorCount()
{
    return GetObserver().sectorCount ? GetObserver().sectorCount() : 0;
}

const char* SectorName(int index)
{
    return GetObserver().sectorName && index >= 0 && index < SectorCount() ? GetObserver().sectorName(index) : nullptr;
}

int ReferenceSectorIndex()
{
    return FindSectorIndex("UNSECTORED");
}

void AssignSectorVolume(int volumeIndex, int sector)
{
    if (GetObserver().assignSectorVolume)
        GetObserver().assignSectorVolume(volumeIndex, sector);
}

void ClearSectors(LocationComp* location)
{
    if (location) {
        location->sectors.sectors = 0;
        location->sectors.second = 0;
    }
}

void AddSector(LocationComp* location, int sector, bool contained)
{
    if (!location || sector < 0 || sector >= 64)
        return;
    location->sectors.sectors |= uint64_t(1) << sector;
    if (contained)
        location->sectors.flags |= 0x2;
}

void AddSectorsFrom(LocationComp* location, const LocationComp* from)
{
    if (location && from)
        location->sectors.sectors |= from->sectors.sectors;
}

} // namespace Morvek::WorldSectors
