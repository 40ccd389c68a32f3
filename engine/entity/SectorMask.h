#pragma once
// Morvek::SectorMask: the sectors an entity is in, as its location component
// holds them. The set and the sectors' member lists change together: setting
// a bit adds the entity to that sector's list, and dropping the entity's
// sectors removes it from every list first. A mobile mask follows the
// entity's moves; only a mask with at most one sector (or holding the
// reference sector) may be mobile.
// The record lives with the location component that holds it, below the
// renderer; its operations read and change the sector table, so they are the
// sector system's (JovTech/System/MorvekRenderer/Visibility/SectorMask.cpp)
// and link with it. The entity table calls none of them.

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class Sector;

constexpr uint32_t kSectorMaskMobile = 0x1;
constexpr uint32_t kSectorMaskContained = 0x2;  // placed by a sector-containment relationship

struct SectorMask {
    uint64_t sectors = 0;  // bit i: the sector of index i; bits at or above the sector count are ignored
    uint64_t second = 0;   // cleared with the set; the visibility system reads both halves as one mask
    uint32_t flags = 0;    // kSectorMaskMobile, kSectorMaskContained

    int Count() const;                   // sectors of the table in the set
    bool IsMobile() const { return (flags & kSectorMaskMobile) != 0; }
    void Clear();                        // every field zero
    bool Contains(const Sector* sector) const;
    bool ContainsReferenceSector() const;
    bool InActiveSectors() const;        // no sectors, or one of them visible this frame (the engine's active set)
    void SetMobile(bool on);             // on takes effect only for a mask of at most one sector or the reference sector
    void SetContained(bool on);          // the same rule
    void AddSector(RenID ren, Sector* sector);
    void AddSectorsFrom(RenID ren, const SectorMask& other);  // the sectors of other this mask lacks, ascending
    void CopyFrom(RenID ren, const SectorMask& other);        // flags kept
    void PlaceAtPoint(RenID ren, const VintraMath::Vec4& point);  // a mask of several real sectors is left alone
    void PlaceInReferenceSector(RenID ren);
    bool FollowMove(RenID ren, const VintraMath::Vec4& from, const VintraMath::Vec4& to);  // true when it changed sector
    const char* GetDebugName() const;    // the single sector's name, "(no sectors)" or "(multiple sectors)"

    static uint64_t Bit(int sectorIndex) { return uint64_t(1) << (uint32_t(sectorIndex) & 63u); }

private:
    uint64_t Live() const;               // the set without bits at or above the sector count
    void Empty(RenID ren);               // out of every member list, set and second word cleared
};

} // namespace Morvek
