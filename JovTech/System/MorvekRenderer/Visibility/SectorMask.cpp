/*
 * Keeps an entity's set of sectors as one bit per sector index and keeps the sectors' member lists
 * in step with it. Adding, emptying and following a move change both sides, so they need the
 * entity's id; Clear and the flag setters touch only the mask. The reference sector acts as a
 * placeholder that the first real placement pushes out.
 */
#include "engine/entity/SectorMask.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"

namespace Morvek {

namespace {

Sector* SectorOfIndex(int i) { return &GetSectorSystem().sectors[uint32_t(i)]; }

} // namespace

uint64_t SectorMask::Live() const
{
    // Bits at or above the sector count are dropped, which keeps SectorOfIndex in range for
    // callers that take indices from here. With 3 sectors the filter is 7, so 0b1010 becomes
    // 0b0010. A count of 64 is handled apart because shifting a 64-bit value by 64 is undefined.
    const uint32_t count = GetSectorSystem().sectors.size();
    return count >= 64 ? sectors : sectors & ((uint64_t(1) << count) - 1);
}

int SectorMask::Count() const { return __builtin_popcountll(Live()); }

// An entity with no sector bits counts as active. Otherwise one shared bit with the mask rebuilt
// by UpdateVisibleSectors is enough.
bool SectorMask::InActiveSectors() const { return sectors == 0 || (sectors & GetSectorSystem().visibleMask[0]) != 0; }

void SectorMask::Clear()
{
    sectors = 0;
    second = 0;
    flags = 0;
}

bool SectorMask::Contains(const Sector* sector) const
{
    return sector != nullptr && sector->index >= 0 && (sectors & Bit(sector->index)) != 0;
}

bool SectorMask::ContainsReferenceSector() const { return Contains(GetSectorSystem().referenceSector); }

void SectorMask::SetMobile(bool on)
{
    // Switching off always works, but switching on is silently ignored for an entity in several
    // sectors unless one is the reference sector.
    if (!on)
        flags &= ~kSectorMaskMobile;
    else if (ContainsReferenceSector() || Count() <= 1)
        flags |= kSectorMaskMobile;
}

void SectorMask::SetContained(bool on)
{
    if (!on)
        flags &= ~kSectorMaskContained;
    else if (ContainsReferenceSector() || Count() <= 1)
        flags |= kSectorMaskContained;
}

void SectorMask::AddSector(RenID ren, Sector* sector)
{
    if (sector == nullptr || sector->index < 0)
        return;
    // The reference sector stands for "not placed yet": a real placement replaces it.
    if (Sector* reference = GetSectorSystem().referenceSector; Contains(reference)) {
        reference->RemoveMember(ren);
        sectors &= ~Bit(reference->index);
    }
    // The first sector leaves the flags alone, so a mobile entity stays mobile when the reference
    // sector was just replaced.
    if (sectors == 0) {
        sectors |= Bit(sector->index);
        sector->AddMember(ren);
        return;
    }
    if (Contains(sector))
        return;
    // An entity in two or more sectors no longer follows its moves.
    flags &= ~kSectorMaskMobile;
    sectors |= Bit(sector->index);
    sector->AddMember(ren);
}

void SectorMask::AddSectorsFrom(RenID ren, const SectorMask& other)
{
    const uint64_t missing = other.Live() & ~sectors;
    for (int i = 0; i < 64; ++i)
        if ((missing >> i) & 1u)
            AddSector(ren, SectorOfIndex(i));
}

void SectorMask::Empty(RenID ren)
{
    RemoveMemberFromAllSectors(ren);
    sectors = 0;
    second = 0;
}

void SectorMask::CopyFrom(RenID ren, const SectorMask& other)
{
    // Emptying first would wipe the source if both were the same mask. Flags are not copied.
    if (this == &other)
        return;
    Empty(ren);
    AddSectorsFrom(ren, other);
}

void SectorMask::PlaceAtPoint(RenID ren, const VintraMath::Vec4& point)
{
    if (!ContainsReferenceSector() && Count() > 1)
        return;
    // If no sector lies at the point, the entity ends up in none.
    Empty(ren);
    if (Sector* sector = FindSectorAtPoint(point, 0.0f))
        AddSector(ren, sector);
}

void SectorMask::PlaceInReferenceSector(RenID ren)
{
    Sector* reference = GetSectorSystem().referenceSector;
    if (reference == nullptr || Contains(reference))
        return;
    Empty(ren);
    AddSector(ren, reference);
}

bool SectorMask::FollowMove(RenID ren, const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    if (!IsMobile())
        return false;
    const uint64_t live = Live();
    Sector* current = __builtin_popcountll(live) == 1 ? SectorOfIndex(__builtin_ctzll(live)) : nullptr;
    Sector* next = MoveEntityForPosition(ren, current, from, to);
    if (next == nullptr || next == current)
        return false;
    // The move has already updated the member lists but not this mask. Emptying and adding again
    // brings both to the one new sector, and since neither step clears the mobile flag here, the
    // entity keeps following later moves.
    Empty(ren);
    AddSector(ren, next);
    return true;
}

const char* SectorMask::GetDebugName() const
{
    const uint64_t live = Live();
    if (live == 0)
        return "(no sectors)";
    if (__builtin_popcountll(live) > 1)
        return "(multiple sectors)";
    return SectorOfIndex(__builtin_ctzll(live))->name.c_str();
}

} // namespace Morvek
