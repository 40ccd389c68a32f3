#pragma once
// Collects the sector volumes of a level while the world is populated: the
// population step registers the sectors in table order, the volume markers
// add their boxes, the containment relationships attach sectors to them;
// then Build splits and sorts the volumes and FillMap makes the map.

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

class Sector;
class SectorVolumeMap;
struct SectorVolume;

class SectorVolumeMapConstructor {
public:
    struct alignas(16) ConstructorVolume {
        std::string name, path;
        std::vector<Sector*> sectors;  // in attachment order
        VintraMath::Vec4 position, halfExtents;
        VintraMath::Quat rotation;
        uint32_t flags = 0;            // bit 0: not a box; bit 2: active (kept, not used here)

        // Ordered by the index of the first sector, -1 for a volume without one.
        bool operator<(const ConstructorVolume& other) const { return FirstIndex() < other.FirstIndex(); }
        int FirstIndex() const;
    };

    struct ConstructorSector {
        Sector* sector = nullptr;
        std::vector<int> volumes;      // indices of the attached volumes
    };

    int AddSector(Sector* sector);  // the constructor sector's index
    int AddVolume(const char* name, const char* path, const VintraMath::Vec4& position,
                  const VintraMath::Vec4& halfExtents, const VintraMath::Quat& rotation, uint32_t flags);
    void AttachSector(int volumeIndex, int sectorIndex);  // once; bad indices are ignored
    bool Build();                                         // true when a map should be made
    void FillMap(SectorVolumeMap* map);                   // empty when there is no volume or no sector
    static SectorVolume MakeSectorVolume(const ConstructorVolume& volume);

    const jov::vectorAligned<ConstructorVolume>& Volumes() const { return mVolumes; }
    const std::vector<ConstructorSector>& Sectors() const { return mSectors; }
    SectorVolumeMap* FilledMap() const { return mMap; }

private:
    jov::vectorAligned<ConstructorVolume> mVolumes;
    std::vector<ConstructorSector> mSectors;
    SectorVolumeMap* mMap = nullptr;
};

} // namespace Morvek
