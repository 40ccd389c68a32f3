/*
 * Gathers boxes and sectors by index, links them, and turns them into the array that a
 * SectorVolumeMap takes over. The calls go in order: AddSector and AddVolume hand out indices,
 * AttachSector joins them, Build splits shared volumes and sorts, and FillMap converts the result.
 * Sorting moves the volumes, so an index from AddVolume holds only until Build. FillMap does not
 * call Build itself, and a volume that still has several sectors would pass on just the first.
 */
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMapConstructor.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"

#include <algorithm>

namespace Morvek {

int SectorVolumeMapConstructor::ConstructorVolume::FirstIndex() const
{
    // A volume without a sector gets -1 and so sorts ahead of sector index 0.
    return sectors.empty() || sectors.front() == nullptr ? -1 : sectors.front()->index;
}

int SectorVolumeMapConstructor::AddSector(Sector* sector)
{
    mSectors.push_back(ConstructorSector{sector, {}});
    return int(mSectors.size()) - 1;
}

int SectorVolumeMapConstructor::AddVolume(const char* name, const char* path, const VintraMath::Vec4& position,
                                          const VintraMath::Vec4& halfExtents, const VintraMath::Quat& rotation,
                                          uint32_t flags)
{
    ConstructorVolume volume;
    volume.name = name != nullptr ? name : "";
    volume.path = path != nullptr ? path : "";
    volume.position = position;
    volume.halfExtents = halfExtents;
    volume.rotation = rotation;
    volume.flags = flags;
    mVolumes.push_back(volume);
    return int(mVolumes.size()) - 1;
}

void SectorVolumeMapConstructor::AttachSector(int volumeIndex, int sectorIndex)
{
    if (volumeIndex < 0 || size_t(volumeIndex) >= mVolumes.size() || sectorIndex < 0 ||
        size_t(sectorIndex) >= mSectors.size())
        return;
    ConstructorSector& sector = mSectors[size_t(sectorIndex)];
    // Searching the sector's list is enough to find a duplicate, as both lists are extended
    // together below.
    if (std::find(sector.volumes.begin(), sector.volumes.end(), volumeIndex) != sector.volumes.end())
        return;
    sector.volumes.push_back(volumeIndex);
    mVolumes[size_t(volumeIndex)].sectors.push_back(sector.sector);
}

bool SectorVolumeMapConstructor::Build()
{
    if (mVolumes.empty() || mSectors.empty())
        return false;
    // One sector per volume: a volume of several sectors is copied once per further sector.
    const size_t existing = mVolumes.size();
    // The bound is fixed beforehand because the loop appends copies. A volume of sectors A, B and
    // C keeps A and gains two copies, one with B and one with C.
    for (size_t i = 0; i < existing; ++i) {
        if (mVolumes[i].sectors.size() <= 1)
            continue;
        const std::vector<Sector*> further(mVolumes[i].sectors.begin() + 1, mVolumes[i].sectors.end());
        for (Sector* sector : further) {
            // Taken anew for each copy, since AddVolume grows mVolumes and may move its elements.
            const ConstructorVolume& source = mVolumes[i];
            const int copy = AddVolume(source.name.c_str(), source.path.c_str(), source.position, source.halfExtents,
                                       source.rotation, 0);
            const auto owner = std::find_if(mSectors.begin(), mSectors.end(),
                                            [&](const ConstructorSector& s) { return s.sector == sector; });
            if (owner != mSectors.end())
                AttachSector(copy, int(owner - mSectors.begin()));
            else
                mVolumes[size_t(copy)].sectors.push_back(sector);
        }
        mVolumes[i].sectors.resize(1);
    }
    // Volumes with an equal first index keep their order, which matters because Query considers at
    // most kMaxContaining of them in map order.
    std::stable_sort(mVolumes.begin(), mVolumes.end());
    return true;
}

SectorVolume SectorVolumeMapConstructor::MakeSectorVolume(const ConstructorVolume& volume)
{
    SectorVolume out;
    VintraMath::QuatBasis(out.axisX, out.axisY, out.axisZ, volume.rotation);
    // SectorVolume's containment and distance tests read the half extents from these w components.
    out.axisX.w = volume.halfExtents.x;
    out.axisY.w = volume.halfExtents.y;
    out.axisZ.w = volume.halfExtents.z;
    out.centre = volume.position;
    out.centre.w += 1.0f;
    out.SetDebugNameStr(volume.name.c_str());
    out.SetDebugPathStr(volume.path.c_str());
    out.sector = volume.sectors.empty() ? nullptr : volume.sectors.front();
    return out;
}

void SectorVolumeMapConstructor::FillMap(SectorVolumeMap* map)
{
    if (map != nullptr) {
        if (mVolumes.empty() || mSectors.empty()) {
            // A map filled earlier gives up its old volumes here instead of keeping them.
            map->Clear();
        } else {
            SectorVolume* volumes = SectorVolumeMap::AllocVolumes(uint32_t(mVolumes.size()));
            for (size_t i = 0; i < mVolumes.size(); ++i)
                volumes[i] = MakeSectorVolume(mVolumes[i]);
            map->Assign(volumes, uint32_t(mVolumes.size()));
        }
    }
    mMap = map;
}

} // namespace Morvek
