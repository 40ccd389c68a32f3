#pragma once
// Name CRC to index, for bone look-ups: either an open-addressing table
// probed linearly from (CRC mod modulus) mod size, or, when no modulus of
// the built-in prime table places every key within the probe limit, a
// sorted array of (CRC, index) pairs searched by binary search.

#include <cstdint>

namespace Morvek::Animation {

struct CrcIndexPair {
    uint32_t crc;
    int32_t index;
};

class CrcIndexMap {
public:
    CrcIndexMap() = default;                 // empty and sorted
    ~CrcIndexMap();
    CrcIndexMap(CrcIndexMap const&) = delete;
    CrcIndexMap& operator=(CrcIndexMap const&) = delete;

    // Index i of the map is position i of `keys`. Tries up to `tries`
    // consecutive primes from the first above `count`, each key at most
    // `maxProbes` steps from its slot, in a table of max(tableSize, count)
    // slots; falls back to the sorted array. False when memory runs out.
    bool Build(const uint32_t* keys, int count, int tries, int maxProbes, int tableSize);
    bool BuildSorted(const uint32_t* keys, int count);
    // A copy of `other` in storage of its own, or sharing other's table.
    bool Assign(CrcIndexMap const& other, bool ownStorage);
    void Clear();
    int Find(uint32_t crc) const;            // −1 when absent

    bool IsSorted() const { return mSorted; }
    int Count() const { return mCount; }
    int LongestRun() const { return mLongestRun; }
    uint32_t Modulus() const { return mModulus; }

private:
    const CrcIndexPair* mTable = nullptr;    // in use: owned or borrowed
    CrcIndexPair* mStorage = nullptr;        // owned
    int mSlots = 0;
    int mCount = 0;
    bool mOwnsStorage = false;
    bool mSorted = true;
    uint32_t mModulus = 0x7FFFFFFF;
    int mLongestRun = 0;
};

} // namespace Morvek::Animation
