#include "engine/world/WorldSectors.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLoadGroups.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMapConstructor.h"
#include "engine/entity/SectorMask.h"

#include <memory>

namespace Morvek::WorldSectors {

namespace {

// The volume map being built: alive only while a world is populated.
std::unique_ptr<SectorVolumeMapConstructor> gConstructor;
// Constructor sector index of each table index.
std::vector<int> gConstructorSectors;

Sector* SectorAt(int index)
{
    SectorSystem& system = GetSectorSystem();
    return index >= 0 && uint32_t(index) < system.sectors.size() ? &system.sectors[uint32_t(index)] : nullptr;
}

} // namespace

Observer& GetObserver()
{
    static Observer observer;
    return observer;
}

void CreatePortalPair(const PortalPair& p)
{
    if (GetObserver().portalPair)
        GetObserver().portalPair(p);
    Morvek::CreatePortalPair(p.name, p.path, p.fromSector, p.toSector, p.centre, p.normal, p.d0, p.d1, p.nearDistance,
                             p.farDistance, p.backsideNearDistance, p.backsideFarDistance, p.blendDistance,
                             p.lightTransitionDistance, p.correctDistanceCalc);
}

int AddSectorVolume(const char* name, const char* path, const VintraMath::Vec4& position, const VintraMath::Vec4& halfExtents,
                    const VintraMath::Quat& rotation, uint32_t flags)
{
    if (GetObserver().sectorVolume)
        GetObserver().sectorVolume(name, path, position, halfExtents, rotation, flags);
    return gConstructor ? gConstructor->AddVolume(name, path, position, halfExtents, rotation, flags) : -1;
}

int FindSectorIndex(const char* name)
{
    const Sector* sector = name ? Sector::Get(name) : nullptr;
    return sector ? sector->index : -1;
}

int SectorCount()
{
    return int(GetSectorSystem().sectors.size());
}

const char* SectorName(int index)
{
    const Sector* sector = SectorAt(index);
    return sector ? sector->name.c_str() : nullptr;
}

int ReferenceSectorIndex()
{
    const Sector* reference = GetSectorSystem().referenceSector;
    return reference ? reference->index : -1;
}

void AssignSectorVolume(int volumeIndex, int sector)
{
    if (gConstructor && sector >= 0 && size_t(sector) < gConstructorSectors.size() && gConstructorSectors[size_t(sector)] >= 0)
        gConstructor->AttachSector(volumeIndex, gConstructorSectors[size_t(sector)]);
}

void ClearSectors(LocationComp* location)
{
    if (location)
        location->sectors.Clear();
}

void AddSector(LocationComp* location, int sector, bool contained)
{
    if (!location || !SectorAt(sector))
        return;
    location->sectors.AddSector(location->renID, SectorAt(sector));
    if (contained)
        location->sectors.SetContained(true);
}

void AddSectorsFrom(LocationComp* location, const LocationComp* from)
{
    if (location && from)
        location->sectors.AddSectorsFrom(location->renID, from->sectors);
}

void CopySectors(LocationComp* location, const LocationComp* from)
{
    if (location && from)
        location->sectors.CopyFrom(location->renID, from->sectors);
}

void BeginPopulation()
{
    gConstructor = std::make_unique<SectorVolumeMapConstructor>();
    gConstructorSectors.clear();
    SectorSystem& system = GetSectorSystem();
    delete system.volumeMap;
    system.volumeMap = nullptr;
}

SectorDef* InitSector(const SectorDef* def, const char* name, uint32_t flags)
{
    const int index = SectorCount();
    Sector* sector = AppendSector();
    if (!sector)
        return nullptr;
    sector->Init(def, name, index, flags);
    if (!def && (flags & kSectorNotAnArea))
        GetSectorSystem().referenceSector = sector;
    return sector->settingsPtr;
}

void RegisterSectorNames()
{
    Morvek::RegisterSectorNames();
}

SectorDef* SectorSettings(int index)
{
    Sector* sector = SectorAt(index);
    return sector ? &sector->settings : nullptr;
}

void SetSectorsDefined(bool defined)
{
    GetSectorSystem().enabled = defined ? 1 : 0;
}

void LinkPortals()
{
    LinkPortalsToSectors();
}

void AddVolumeMapSector(int index)
{
    Sector* sector = SectorAt(index);
    if (!gConstructor || !sector)
        return;
    if (gConstructorSectors.size() <= size_t(index))
        gConstructorSectors.resize(size_t(index) + 1, -1);
    gConstructorSectors[size_t(index)] = gConstructor->AddSector(sector);
}

void SetSectorWorldMap(int index, AssetCatalogItem* texture, const WorldMapParameters& parameters)
{
    if (Sector* sector = SectorAt(index)) {
        sector->mapTexture = texture;
        sector->worldMapParameters = parameters;
    }
}

void FinishVolumeMap()
{
    if (gConstructor && gConstructor->Build()) {
        auto* map = new SectorVolumeMap;
        gConstructor->FillMap(map);
        GetSectorSystem().volumeMap = map;
    }
    gConstructor.reset();
    gConstructorSectors.clear();
}

void ComputeLoadGroups(bool writeFiles)
{
    static const char* const kRoutes[][2] = {{"startLevel", "endLevel"},
                                            {"sector_hangar_terrain", "sector_control_terrain_a"},
                                            {"sector_0a", "sector_7"},
                                            {"Start_Level_Sector", "OreFac_Underground2_Sector"}};
    SectorSystem& system = GetSectorSystem();
    for (const auto& route : kRoutes)
        if (DumpSectorGraph(system, route[0], route[1], writeFiles))
            return;
    if (!system.sectors.empty())
        DumpSectorGraph(system, system.sectors[0].name.c_str(), system.sectors[0].name.c_str(), writeFiles);
}

} // namespace Morvek::WorldSectors
