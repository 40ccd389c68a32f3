// What world population asks of the sector system: portal pairs, the
// sector volumes of the volume map being built, and sector look-ups and
// masks for relationships. One place binds these to the sector tables.
#pragma once

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;
struct SectorDef;
struct WorldMapParameters;

namespace Morvek::WorldSectors {

struct PortalPair {
    const char* name = nullptr;
    const char* path = nullptr;
    const char* fromSector = nullptr;
    const char* toSector = nullptr;
    VintraMath::Vec4 centre, normal, d0, d1;  // d0, d1: centre to the two lower corners
    float nearDistance = -1.0f, farDistance = -1.0f;
    float backsideNearDistance = -1.0f, backsideFarDistance = -1.0f;
    float blendDistance = 1.0f, lightTransitionDistance = 0.0f;
    bool correctDistanceCalc = false;
};

void CreatePortalPair(const PortalPair& pair);
// A volume of the sector volume map being built; its index, or -1 when no map is being built.
int AddSectorVolume(const char* name, const char* path, const VintraMath::Vec4& position, const VintraMath::Vec4& halfExtents,
                    const VintraMath::Quat& rotation, uint32_t flags);

int FindSectorIndex(const char* name);   // -1 when no sector has the name
int SectorCount();
const char* SectorName(int index);       // null outside the table
int ReferenceSectorIndex();              // the "UNSECTORED" sector, -1 before population
void AssignSectorVolume(int volumeIndex, int sector);

// Sector masks of locations.
void ClearSectors(LocationComp* location);
void AddSector(LocationComp* location, int sector, bool contained);
void AddSectorsFrom(LocationComp* location, const LocationComp* from);
void CopySectors(LocationComp* location, const LocationComp* from);  // the location takes the other's sectors

// The population step's use of the sector tables (the tables must have
// been emptied by the last world unload).
void BeginPopulation();                                  // a volume map constructor is made current, no map
SectorDef* InitSector(const SectorDef* def, const char* name, uint32_t flags);  // appended; null when the table is full
void RegisterSectorNames();
SectorDef* SectorSettings(int index);                    // the sector's own settings block
void SetSectorsDefined(bool defined);
void LinkPortals();
void AddVolumeMapSector(int index);
void SetSectorWorldMap(int index, AssetCatalogItem* texture, const WorldMapParameters& parameters);
void FinishVolumeMap();                                  // builds the map, makes it current, drops the constructor
void ComputeLoadGroups(bool writeFiles);                 // the level's load groups from its start and end sectors

// Tests watch the calls here; an empty slot leaves the sector system's own.
struct Observer {
    void (*portalPair)(const PortalPair& pair) = nullptr;
    int (*sectorVolume)(const char* name, const char* path, const VintraMath::Vec4& position,
                        const VintraMath::Vec4& halfExtents, const VintraMath::Quat& rotation, uint32_t flags) = nullptr;
    int (*findSector)(const char* name) = nullptr;
    int (*sectorCount)() = nullptr;
    const char* (*sectorName)(int index) = nullptr;
    void (*assignSectorVolume)(int volumeIndex, int sector) = nullptr;
};
Observer& GetObserver();

} // namespace Morvek::WorldSectors
