#pragma once
// The sector volume map: oriented boxes that say which sector a region of
// space belongs to. Built once per level (SectorVolumeMapConstructor.h),
// owned by the sector system, and asked by point location before the slower
// nearest-portal search.

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class Sector;

struct alignas(16) SectorVolume {
    VintraMath::Vec4 axisX, axisY, axisZ;  // unit axes; w: the half extent along the axis
    VintraMath::Vec4 centre;               // w: the position's w plus 1
    const char* debugName = "";
    const char* debugPath = "";
    Sector* sector = nullptr;

    void SetDebugNameStr(const char* text);
    void SetDebugPathStr(const char* text);
    bool Contains(const VintraMath::Vec4& point) const;      // faces included
    float DistanceSqr(const VintraMath::Vec4& point) const;  // 0 inside
};

// The sectors a query listed: each at most once, breadth-first from the containing ones.
struct SectorVolumeQuery {
    static constexpr int kCapacity = 50;

    uint64_t listed = 0;  // bit = sector index
    Sector* sectors[kCapacity] = {};
    int count = 0;
    int cursor = 0;

    Sector* GetResultSector(int i) const { return i >= 0 && i < count ? sectors[i] : nullptr; }
    void Clear();
    bool Add(Sector* sector);  // false when null, not an area, already listed or full
};

class SectorVolumeMap {
public:
    static constexpr int kMaxContaining = 10;  // containing volumes considered around one point

    SectorVolumeMap() = default;
    ~SectorVolumeMap() { Clear(); }
    SectorVolumeMap(const SectorVolumeMap&) = delete;
    SectorVolumeMap& operator=(const SectorVolumeMap&) = delete;

    // point.w is the radius. Returns whether any sector was listed; a null map lists nothing.
    static bool Query(SectorVolumeQuery& result, const VintraMath::Vec4& point, const SectorVolumeMap* map);
    void Clear();                                   // the array freed, count 0
    void Assign(SectorVolume* volumes, uint32_t count);  // takes the array (from AllocVolumes)
    static SectorVolume* AllocVolumes(uint32_t count);

    const SectorVolume* Volumes() const { return mVolumes; }
    uint32_t Count() const { return mCount; }

private:
    SectorVolume* mVolumes = nullptr;
    uint32_t mCount = 0;
};

} // namespace Morvek
