#pragma once
// Morvek::SectorMask: the visibility sectors an entity is in, as its location
// component holds them. The record is the sector system's; the operations
// that change membership (they also change the sectors' member lists) are
// the sector system's too and are reached through the location hooks
// (LocationManager.h).

#include <cstdint>

namespace Morvek {

struct SectorMask {
    uint64_t sectors = 0;  // bit i: the sector of index i
    uint64_t second = 0;   // cleared with the set; read by the visibility system
    uint32_t flags = 0;    // bit 0 mobile, bit 1 contained

    int Count() const { return __builtin_popcountll(sectors); }
    bool IsMobile() const { return (flags & 0x1) != 0; }
};

} // namespace Morvek
