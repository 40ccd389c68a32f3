/*
 * Finds the sectors around a point from an array of oriented boxes, and manages the life of that
 * array. Query clears the caller's result, adds the sectors of the boxes that contain the point
 * and walks outward through portals; when containment lists nothing, it takes the boxes within the
 * radius instead. The result doubles as the queue of that walk: Add appends at count while the
 * walk reads at cursor. An array comes from AllocVolumes and passes to the map through Assign,
 * after which the map frees it.
 */
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/SectorMask.h"

#include <cmath>
#include <new>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// The point in the volume's frame, as distances beyond each face (negative inside).
void Outside(const SectorVolume& volume, const Vec4& point, float out[3])
{
    const Vec4 d(point.x - volume.centre.x, point.y - volume.centre.y, point.z - volume.centre.z);
    const Vec4* axes[3] = {&volume.axisX, &volume.axisY, &volume.axisZ};
    // The axes must be unit length for these to be distances: with a half extent of 5, a point 7
    // along the axis gives 2, and one 3 along it gives -2.
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(VintraMath::Vec3Dot(d, *axes[i])) - axes[i]->w;
}

} // namespace

void SectorVolume::SetDebugNameStr(const char* text) { debugName = CrcToName(NameCrc(text)); }
void SectorVolume::SetDebugPathStr(const char* text) { debugPath = CrcToName(NameCrc(text)); }

bool SectorVolume::Contains(const Vec4& point) const
{
    float outside[3];
    Outside(*this, point, outside);
    return outside[0] <= 0.0f && outside[1] <= 0.0f && outside[2] <= 0.0f;
}

float SectorVolume::DistanceSqr(const Vec4& point) const
{
    float outside[3];
    Outside(*this, point, outside);
    // Negative parts count as 0, so distances of 3, -1 and 4 give 9 + 0 + 16 = 25.
    float sum = 0.0f;
    for (float o : outside)
        sum += o > 0.0f ? o * o : 0.0f;
    return sum;
}

void SectorVolumeQuery::Clear()
{
    listed = 0;
    count = 0;
    cursor = 0;
}

bool SectorVolumeQuery::Add(Sector* sector)
{
    if (sector == nullptr || !sector->IsArea() || count >= kCapacity)
        return false;
    const uint64_t bit = SectorMask::Bit(sector->index);
    // This test ends the walk in Query when portals lead back to a sector already listed.
    if (listed & bit)
        return false;
    listed |= bit;
    sectors[count++] = sector;
    return true;
}

bool SectorVolumeMap::Query(SectorVolumeQuery& result, const Vec4& point, const SectorVolumeMap* map)
{
    result.Clear();
    if (map == nullptr)
        return false;
    const float radiusSqr = point.w * point.w;

    // Containment: at most kMaxContaining volumes with a sector, in map order.
    const SectorVolume* containing[kMaxContaining];
    int found = 0;
    bool oneSector = true;
    for (uint32_t i = 0; i < map->mCount && found < kMaxContaining; ++i) {
        const SectorVolume& volume = map->mVolumes[i];
        if (volume.sector == nullptr || !volume.Contains(point))
            continue;
        if (found > 0 && volume.sector != containing[0]->sector)
            oneSector = false;
        containing[found++] = &volume;
    }
    if (found > 0 && oneSector)
        result.Add(containing[0]->sector);
    else
        for (int i = 0; i < found; ++i)
            result.Add(containing[i]->sector);

    if (result.count > 0) {
        // Flood from the containing sectors across portals that touch the sphere.
        while (result.cursor < result.count) {
            const Sector* sector = result.sectors[result.cursor++];
            for (const Portal* portal : sector->portals)
                if (portal->RectangleDistanceSqr(point) <= radiusSqr)
                    result.Add(portal->toSector);
        }
    } else {
        // Also reached when volumes contain the point but Add refused their sectors, for instance
        // because they are not areas.
        for (uint32_t i = 0; i < map->mCount; ++i)
            if (map->mVolumes[i].DistanceSqr(point) <= radiusSqr)
                result.Add(map->mVolumes[i].sector);
    }
    return result.count > 0;
}

SectorVolume* SectorVolumeMap::AllocVolumes(uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* block = jov_alloc_heap(16, sizeof(SectorVolume) * count, jov_current_heap(), "SectorVolumeMap", __FILE__,
                                 __LINE__);
    if (block == nullptr)
        throw std::bad_alloc();
    SectorVolume* volumes = static_cast<SectorVolume*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (&volumes[i]) SectorVolume();
    return volumes;
}

void SectorVolumeMap::Assign(SectorVolume* volumes, uint32_t count)
{
    // The held array is freed first, so the caller must not pass that same array again.
    Clear();
    mVolumes = volumes;
    mCount = volumes != nullptr ? count : 0;
}

void SectorVolumeMap::Clear()
{
    jov_free(mVolumes);
    // Keeps the destructor from freeing the array a second time after an explicit call.
    mVolumes = nullptr;
    mCount = 0;
}

} // namespace Morvek
