#pragma once
// Morvek::CompGrid: a manager's components bucketed by the ground-plane cell
// of their owners' positions, so that a search round a point visits the
// components near it instead of every one. It answers candidates only: those
// within the radius across the ground (and a hair beyond, against rounding),
// by the places the buckets were made from; the caller still tests the
// distance and whatever else it needs. It hands them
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
    // A search scans a row's run of entries: each holds the list position and
    // the ground-plane place its cell was taken from, so that a candidate in a
    // cell the disc reaches but itself out of reach is dropped without reading
    // its records. The cells, read only to build and by the sparse fallback's
    // searches, lie apart in mCells, in the same order.
    struct Entry {
        uint32_t index;
        float x, z;
    };
    struct Placed {
        uint64_t cell;
        Entry entry;
    };
    template <class T, class P>
    void Build(const SortedCompPtrList<T, P>& list);
    static int32_t CellOf(float v);
    static uint64_t Key(int32_t cx, int32_t cz)
    {
        return (uint64_t(uint32_t(cz) ^ 0x80000000u) << 32) | uint64_t(uint32_t(cx) ^ 0x80000000u);
    }
    static int32_t KeyX(uint64_t key) { return int32_t(uint32_t(key) ^ 0x80000000u); }
    static int32_t KeyZ(uint64_t key) { return int32_t(uint32_t(key >> 32) ^ 0x80000000u); }
    void BuildCellStarts();

    std::vector<Entry> mEntries;         // sorted by cell, then index
    std::vector<uint64_t> mCells;        // mEntries' cells
    std::vector<Placed> mPlaced;         // the build's scratch
    // Where each cell's entries start, for the cells of the box the entries
    // span (row by row, one more at the end): a search finds a row's run of
    // entries by two reads instead of a binary search of all of them. Empty
    // when the box is too sparse for a table, and the searches look up.
    std::vector<uint32_t> mCellStart;
    int32_t mMinX = 0, mMinZ = 0, mMaxX = -1, mMaxZ = -1;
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
    mPlaced.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // No location, or no finite place: no search round a finite point takes it.
        const VintraMath::Vec4* at = RenGetPosition(SortedCompOwner<T>::Get(list[i]));
        if (at == nullptr || !std::isfinite(at->x) || !std::isfinite(at->z))
            continue;
        mPlaced.push_back({Key(CellOf(at->x), CellOf(at->z)), {uint32_t(i), at->x, at->z}});
    }
    std::sort(mPlaced.begin(), mPlaced.end(), [](const Placed& a, const Placed& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.entry.index < b.entry.index;
    });
    mEntries.resize(mPlaced.size());
    mCells.resize(mPlaced.size());
    for (size_t e = 0; e < mPlaced.size(); ++e)
        mEntries[e] = mPlaced[e].entry, mCells[e] = mPlaced[e].cell;
    BuildCellStarts();
    mEpoch = LocationEpoch();
    mVersion = list.version();
    mList = &list;
    mBuilt = true;
}

inline void CompGridIndex::BuildCellStarts()
{
    mCellStart.clear();
    mMinX = mMinZ = 0, mMaxX = mMaxZ = -1;
    if (mCells.empty())
        return;
    // The rows come in order, so the first and last entries bound them.
    mMinZ = KeyZ(mCells.front()), mMaxZ = KeyZ(mCells.back());
    mMinX = KeyX(mCells.front()), mMaxX = mMinX;
    for (const uint64_t cell : mCells) {
        mMinX = std::min(mMinX, KeyX(cell));
        mMaxX = std::max(mMaxX, KeyX(cell));
    }
    const int64_t width = int64_t(mMaxX) - mMinX + 1, cells = width * (int64_t(mMaxZ) - mMinZ + 1);
    // A table of up to a few cells per entry; a sparser world searches.
    if (cells > int64_t(mCells.size()) * 4 + 4096)
        return;
    mCellStart.resize(size_t(cells) + 1);
    size_t e = 0;
    for (int64_t cell = 0; cell <= cells; ++cell) {
        for (; e < mCells.size(); ++e) {
            const uint64_t key = mCells[e];
            if ((int64_t(KeyZ(key)) - mMinZ) * width + (int64_t(KeyX(key)) - mMinX) >= cell)
                break;
        }
        mCellStart[size_t(cell)] = uint32_t(e);
    }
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
    const float reach = radius + slack, reachSq = reach * reach;
    const int32_t z0 = CellOf(centre.z - reach), z1 = CellOf(centre.z + reach);
    for (int32_t cz = z0; cz <= z1; ++cz) {
        const float rowLow = float(cz) * kCellSize, rowHigh = rowLow + kCellSize;
        const float dz = centre.z < rowLow ? rowLow - centre.z : centre.z > rowHigh ? centre.z - rowHigh : 0.0f;
        const float across = std::sqrt(std::max(0.0f, radius * radius - dz * dz)) + slack;
        const int32_t x0 = CellOf(centre.x - across), x1 = CellOf(centre.x + across);
        size_t first, last;
        if (!mCellStart.empty()) {
            if (cz < mMinZ || cz > mMaxZ || x1 < mMinX || x0 > mMaxX)
                continue;
            const size_t row = size_t(int64_t(cz) - mMinZ) * size_t(int64_t(mMaxX) - mMinX + 1);
            first = mCellStart[row + size_t(std::max(x0, mMinX) - mMinX)];
            last = mCellStart[row + size_t(std::min(x1, mMaxX) - mMinX) + 1];
        } else {
            const auto from = std::lower_bound(mCells.cbegin(), mCells.cend(), Key(x0, cz));
            first = size_t(from - mCells.cbegin());
            last = size_t(std::upper_bound(from, mCells.cend(), Key(x1, cz)) - mCells.cbegin());
        }
        for (auto it = mEntries.cbegin() + std::ptrdiff_t(first), end = mEntries.cbegin() + std::ptrdiff_t(last);
             it != end; ++it) {
            // Out of reach across the ground, so farther still in space.
            const float dx = it->x - centre.x, dz = it->z - centre.z;
            if (dx * dx + dz * dz > reachSq)
                continue;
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
