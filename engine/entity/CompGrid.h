#pragma once
// Morvek::CompGrid: a manager's components bucketed by the ground-plane cell
// of their owners' positions, so that a search round a point visits the
// components near it instead of every one. It answers candidates only (the
// caller still tests the distance and whatever else it needs) and hands them
// over in the manager's own order, so a search that stops at a count keeps
// the same ones a walk of the whole list would.
//
// The buckets are made again on the first search after any entity moved or
// got or lost its location (the location epoch), or the list changed (its
// version). Searches wider than the grid helps with, or a grid not worth
// making, are left to the caller's walk of the whole list.

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Morvek {

class CompGridIndex {
public:
    static constexpr float kCellSize = 8.0f;
    static constexpr size_t kMinimumComps = 64;   // below this a walk is cheaper than the buckets

    // Calls fn(component) for every component of the list whose owner may
    // lie within radius of centre on the ground plane, in list order, until
    // fn answers false; false when the caller should walk the whole list
    // instead (nothing called). A fn that takes (component, owner) is given
    // the owner the list keeps, so it need not read the component for it.
    template <class T, class P, class Fn>
    bool ForEachNear(const SortedCompPtrList<T, P>& list, const VintraMath::Vec4& centre, float radius, Fn&& fn);

private:
    struct Entry {
        uint64_t cell;
        uint32_t index;
    };
    template <class T, class P>
    void Build(const SortedCompPtrList<T, P>& list);
    static int32_t CellOf(float v);
    static uint64_t Key(int32_t cx, int32_t cz)
    {
        return (uint64_t(uint32_t(cz) ^ 0x80000000u) << 32) | uint64_t(uint32_t(cx) ^ 0x80000000u);
    }

    std::vector<Entry> mEntries;         // sorted by cell, then index
    std::vector<uint64_t> mFound;        // a bit per list position: the candidates of a search; clear between searches
    const void* mList = nullptr;
    uint32_t mEpoch = 0, mVersion = 0;
    bool mBuilt = false;
};

inline int32_t CompGridIndex::CellOf(float v)
{
    const float cell = std::floor(v / kCellSize);
    return int32_t(std::clamp(cell, -1.0e9f, 1.0e9f));
}

template <class T, class P>
void CompGridIndex::Build(const SortedCompPtrList<T, P>& list)
{
    mEntries.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // No location, or no finite place: no search round a finite point takes it.
        const VintraMath::Vec4* at = RenGetPosition(SortedCompOwner<T>::Get(list[i]));
        if (at == nullptr || !std::isfinite(at->x) || !std::isfinite(at->z))
            continue;
        mEntries.push_back({Key(CellOf(at->x), CellOf(at->z)), uint32_t(i)});
    }
    std::sort(mEntries.begin(), mEntries.end(),
              [](const Entry& a, const Entry& b) { return a.cell != b.cell ? a.cell < b.cell : a.index < b.index; });
    mEpoch = LocationEpoch();
    mVersion = list.version();
    mList = &list;
    mBuilt = true;
}

template <class T, class P, class Fn>
bool CompGridIndex::ForEachNear(const SortedCompPtrList<T, P>& list, const VintraMath::Vec4& centre, float radius, Fn&& fn)
{
    const size_t count = list.size();
    if (count < kMinimumComps || !(radius >= 0.0f) || !std::isfinite(centre.x) || !std::isfinite(centre.z))
        return false;
    const float cells = std::ceil(radius / kCellSize) * 2.0f + 1.0f;
    if (!(cells * cells * 4.0f < float(count)))
        return false;   // the search covers so many cells that a walk is cheaper
    if (!mBuilt || mList != &list || mVersion != list.version() || mEpoch != LocationEpoch())
        Build(list);
    // A search may reach back into the manager and search again, so this one
    // works on a block of its own. The bits are all clear between searches:
    // each search clears the words it set, so it reads and clears only the
    // span of the list its candidates lie in, not a word for every component.
    std::vector<uint64_t> found;
    found.swap(mFound);
    const size_t words = (count + 63) / 64;
    if (found.size() < words)
        found.resize(words, 0);
    size_t low = words, high = 0;
    // Row by row, only the cells the disc reaches: in a row of cells whose
    // nearest edge lies dz from the centre, a point within radius lies within
    // sqrt(radius² - dz²) of it across. Widened a little, so that rounding
    // never leaves out a point the caller's own distance test would take.
    const float slack = radius * 1.0e-4f + 1.0e-3f;
    const float reach = radius + slack;
    const int32_t z0 = CellOf(centre.z - reach), z1 = CellOf(centre.z + reach);
    for (int32_t cz = z0; cz <= z1; ++cz) {
        const float rowLow = float(cz) * kCellSize, rowHigh = rowLow + kCellSize;
        const float dz = centre.z < rowLow ? rowLow - centre.z : centre.z > rowHigh ? centre.z - rowHigh : 0.0f;
        const float across = std::sqrt(std::max(0.0f, radius * radius - dz * dz)) + slack;
        const int32_t x0 = CellOf(centre.x - across), x1 = CellOf(centre.x + across);
        const uint64_t last = Key(x1, cz);
        auto it = std::lower_bound(mEntries.begin(), mEntries.end(), Key(x0, cz),
                                   [](const Entry& e, uint64_t key) { return e.cell < key; });
        for (; it != mEntries.end() && it->cell <= last; ++it) {
            const size_t w = it->index >> 6;
            found[w] |= uint64_t(1) << (it->index & 63);
            low = std::min(low, w);
            high = std::max(high, w);
        }
    }
    // The candidates in list order, read back from the bits without a sort;
    // every word set is cleared, the ones after a stop included. A fn that
    // takes (component, owner) is given the owner the list keeps.
    bool more = true;
    for (size_t w = low; w <= high && w < words; ++w) {
        uint64_t bits = found[w];
        found[w] = 0;
        for (; bits != 0 && more; bits &= bits - 1) {
            const size_t i = w * 64 + size_t(std::countr_zero(bits));
            if (i >= list.size())
                more = false;
            else if constexpr (std::is_invocable_v<Fn&, T*, RenID>)
                more = fn(list[i], list.ownerAt(i));
            else
                more = fn(list[i]);
        }
    }
    if (mFound.capacity() < found.capacity())
        mFound.swap(found);
    return true;
}

} // namespace Morvek
