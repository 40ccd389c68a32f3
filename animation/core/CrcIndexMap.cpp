/*
 * Maps CRCs to positions in a key array through one of two layouts, which Find reads differently.
 * Build tries several prime moduli for a hash table and keeps the one whose longest run is
 * shortest; failing that, it hands the keys to BuildSorted. Slot count, modulus and longest run
 * describe the layout of one particular table, so they are set and copied along with it. A map
 * frees only storage it allocated, and one that shares a table merely points at it.
 */
#include "animation/core/CrcIndexMap.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>
#include <cstring>

namespace Morvek::Animation {

namespace {

constexpr uint32_t kPrimes[] = {
    7, 43, 89, 139, 193, 251, 311, 373, 433, 491, 577, 659, 739, 821, 907, 983, 1063, 1151, 1229, 1319,
    1399, 1481, 1559, 1637, 1721, 1801, 1889, 1973, 2053, 2129, 2213, 2293, 2377, 2459, 2539, 2621, 2707,
    2789, 2879, 2953, 3037, 3109, 3191, 3299, 3359, 3449, 3527, 3607, 3691, 3767, 3847, 3929, 4013, 4091,
    4177, 4259, 4337, 4421, 4507, 4583, 4673, 4751, 4831, 4919, 4993, 5077, 5167, 5237, 5323, 5407, 5483,
    5569, 5647, 5737, 5813, 5897, 5981, 6067, 6143, 6221, 6301, 6389, 6469, 6547, 6637, 6719, 6793, 6883,
    6959, 7039, 7121, 7207, 7283, 7369, 7451, 7529, 7589, 7681, 7757, 7873,
};
constexpr int kPrimeCount = int(sizeof kPrimes / sizeof kPrimes[0]);
constexpr uint32_t kSortedModulus = 0x7FFFFFFF;

// Asks for at least one pair, so an empty map requests storage like any other and callers can
// treat null as failure.
CrcIndexPair* AllocPairs(int count)
{
    return static_cast<CrcIndexPair*>(
        jov_alloc(16, size_t(std::max(count, 1)) * sizeof(CrcIndexPair), 18, "CrcIndexMap", __FILE__, __LINE__));
}

// Places every key; the longest run of slots a look-up checks, or −1 when a
// key finds no slot within the probe limit. CRC 0 marks an empty slot.
int TryModulus(CrcIndexPair* table, int slots, const uint32_t* keys, int count, uint32_t modulus, int maxProbes)
{
    std::memset(table, 0, size_t(slots) * sizeof *table);
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        int slot = int((keys[i] % modulus) % uint32_t(slots));
        int steps = 0;
        // Ends even in a full-sized table, because slots is at least count and key i finds only i
        // slots taken. With 5 slots and modulus 7, keys 10 and 17 both start at slot 3; 17 moves
        // on to slot 4, giving a run of 2.
        while (table[slot].crc != 0) {
            if (++steps > maxProbes)
                return -1;
            slot = (slot + 1) % slots;
        }
        table[slot] = CrcIndexPair{keys[i], i};
        longest = std::max(longest, steps + 1);
    }
    return longest;
}

} // namespace

CrcIndexMap::~CrcIndexMap() { Clear(); }

void CrcIndexMap::Clear()
{
    // A borrowed table is only forgotten here, since its owner frees it.
    if (mOwnsStorage)
        jov_free(mStorage);
    mTable = mStorage = nullptr;
    mSlots = mCount = mLongestRun = 0;
    mOwnsStorage = false;
    mSorted = true;
    mModulus = kSortedModulus;
}

bool CrcIndexMap::BuildSorted(const uint32_t* keys, int count)
{
    Clear();
    count = std::max(count, 0);
    CrcIndexPair* pairs = AllocPairs(count);
    if (pairs == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        pairs[i] = CrcIndexPair{keys[i], i};
    // Stability keeps repeated CRCs in key order, so lower_bound in Find yields the lowest index,
    // as probing does in the hash table.
    std::stable_sort(pairs, pairs + count, [](CrcIndexPair const& a, CrcIndexPair const& b) { return a.crc < b.crc; });
    mTable = mStorage = pairs;
    mSlots = mCount = count;
    mOwnsStorage = true;
    return true;
}

bool CrcIndexMap::Build(const uint32_t* keys, int count, int tries, int maxProbes, int tableSize)
{
    Clear();
    count = std::max(count, 0);
    const int slots = std::max(tableSize, count);
    // A zero CRC cannot live in a table that marks empty slots with 0.
    const bool hashable = slots > 0 && std::find(keys, keys + count, 0u) == keys + count;
    if (!hashable)
        return BuildSorted(keys, count);
    CrcIndexPair* table = AllocPairs(slots);
    if (table == nullptr)
        return false;
    int first = 0;
    // For 50 keys the first candidate is 89. From 7873 keys on no prime is larger than the count,
    // and the search starts again at 7.
    while (first < kPrimeCount && kPrimes[first] <= uint32_t(count))
        ++first;
    if (first == kPrimeCount)
        first = 0;
    int bestPrime = -1, bestRun = 0;
    const int last = std::min(kPrimeCount, first + std::max(tries, 1));
    for (int p = first; p < last; ++p) {
        const int run = TryModulus(table, slots, keys, count, kPrimes[p], maxProbes);
        // A tie keeps the earlier prime.
        if (run >= 0 && (bestPrime < 0 || run < bestRun)) {
            bestPrime = p;
            bestRun = run;
        }
    }
    if (bestPrime < 0) {
        jov_free(table);
        return BuildSorted(keys, count);
    }
    // The table still holds the layout of the last prime tried, perhaps half filled, so the winner
    // is placed again.
    TryModulus(table, slots, keys, count, kPrimes[bestPrime], maxProbes);
    mTable = mStorage = table;
    mSlots = slots;
    mCount = count;
    mOwnsStorage = true;
    mSorted = false;
    mModulus = kPrimes[bestPrime];
    mLongestRun = bestRun;
    return true;
}

bool CrcIndexMap::Assign(CrcIndexMap const& other, bool ownStorage)
{
    // Clear would otherwise wipe the source before it is copied.
    if (&other == this)
        return true;
    Clear();
    if (ownStorage && other.mTable != nullptr) {
        CrcIndexPair* copy = AllocPairs(other.mSlots);
        if (copy == nullptr)
            return false;
        std::memcpy(copy, other.mTable, size_t(other.mSlots) * sizeof *copy);
        mTable = mStorage = copy;
        mOwnsStorage = true;
    } else {
        // Ownership stays false, so other must outlive this map and keep its table unchanged
        // meanwhile.
        mTable = other.mTable;
    }
    mSlots = other.mSlots;
    mCount = other.mCount;
    mSorted = other.mSorted;
    mModulus = other.mModulus;
    mLongestRun = other.mLongestRun;
    return true;
}

int CrcIndexMap::Find(uint32_t crc) const
{
    if (mTable == nullptr || mSlots == 0)
        return -1;
    if (mSorted) {
        const CrcIndexPair* end = mTable + mCount;
        const CrcIndexPair* it =
            std::lower_bound(mTable, end, crc, [](CrcIndexPair const& p, uint32_t c) { return p.crc < c; });
        return it != end && it->crc == crc ? it->index : -1;
    }
    // Empty slots also hold CRC 0 and would match, with index 0.
    if (crc == 0)
        return -1;
    int slot = int((crc % mModulus) % uint32_t(mSlots));
    // No key lies further from its start than the longest run, so this bound is enough and empty
    // slots need no check.
    for (int n = 0; n < mLongestRun; ++n) {
        if (mTable[slot].crc == crc)
            return mTable[slot].index;
        slot = (slot + 1) % mSlots;
    }
    return -1;
}

} // namespace Morvek::Animation
