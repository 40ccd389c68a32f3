// The UI runtime's one pool manager: nine fixed-size pools serve the small
// blocks, everything else goes to the game's allocation hooks, and every
// request is counted. Main thread only: nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kivra {

// Sixteen counters in two sets of eight: set 1 can be reset, set 2 runs
// from process start. They count in 64 bits: a process that reads many
// presentations passes 2^31 bytes allocated long before it ends.
struct SMemoryStatistics {
    enum Counter : int {
        kAllocations = 0, kFrees = 1, kPeakLive = 2, kLive = 3,
        kBytesAllocated = 8, kBytesFreed = 9, kPeakLiveBytes = 10, kLiveBytes = 11,
    };
    static constexpr int kSet2 = 4;   // add to a counter for its set-2 twin

    SMemoryStatistics();
    SMemoryStatistics(const SMemoryStatistics& other);
    SMemoryStatistics& operator=(const SMemoryStatistics& other) = default;
    ~SMemoryStatistics();

    void RecordAlloc(int64_t bytes);   // nothing for bytes < 1
    void RecordFree(int64_t bytes);    // nothing for bytes <= 0
    void Reset();                      // zeroes set 1
    void Zero();                       // zeroes all sixteen
    int64_t Get(int counter, int set) const { return words[counter + (set ? kSet2 : 0)]; }
    void Add(const SMemoryStatistics& other);   // counter by counter

    int64_t words[16];

    static int32_t TrackingOverhead();   // the counters' bytes for every record alive
};

class CMemoryPool {
public:
    CMemoryPool() = default;
    CMemoryPool(const CMemoryPool&) = delete;
    CMemoryPool& operator=(const CMemoryPool&) = delete;

    void Initialize(const char* name, uint32_t elementSize, uint32_t elementCount);
    void Release();   // gives the block back and leaves the pool empty
    void* Allocate();                  // null when exhausted
    void Free(void* element);
    bool Contains(const void* address) const { return address >= mStart && address < mEnd; }
    uint32_t GetAvailableCount() const;
    uint32_t GetFreeListCount() const;
    uint32_t GetUsedCount() const;     // elements ever handed out

    uint32_t GetElementSize() const { return mElementSize; }
    uint32_t GetElementCount() const { return mElementCount; }
    const SMemoryStatistics& GetStatistics() const { return mStatistics; }
    void ZeroStatistics() { mStatistics.Zero(); }   // the counters only: elements and free list stay

private:
    uint32_t mElementSize = 0;          // a multiple of 4
    uint32_t mElementCount = 0;
    unsigned char* mEnd = nullptr;
    unsigned char* mStart = nullptr;
    unsigned char* mNextNeverUsed = nullptr;
    void* mFreeList = nullptr;          // a free element's first word links to the next
    SMemoryStatistics mStatistics;
};

class CMemoryPoolManager {
public:
    static constexpr int kPoolCount = 9;
    static constexpr int kHistogramSize = 512;
    static constexpr int kRegistrySize = 6;

    struct SPoolData {
        SMemoryStatistics served;    // blocks this pool gave out, at their requested size
        SMemoryStatistics spilled;   // requests of this size class the exhausted pool sent to the heap
    };

    // The global manager's pools, smallest first.
    static const uint32_t kGlobalElementSizes[kPoolCount];
    static const uint32_t kGlobalElementCounts[kPoolCount];

    CMemoryPoolManager();
    ~CMemoryPoolManager();
    CMemoryPoolManager(const CMemoryPoolManager&) = delete;
    CMemoryPoolManager& operator=(const CMemoryPoolManager&) = delete;

    static CMemoryPoolManager& GetGlobalManager();   // "GlobalManager", built on first use

    void Initialize(const char* name, const uint32_t sizes[kPoolCount], const uint32_t counts[kPoolCount]);
    void* Allocate(size_t size, const char* name, const char* file, const char* function, int line);
    void Free(void* block, size_t size);   // size: what the block was allocated with
    void* Reallocate(void* block, size_t oldSize, size_t newSize, const char* name, const char* file,
                     const char* function, int line);

    const char* GetName() const { return mName; }
    const CMemoryPool& GetPool(int index) const { return mPools[index]; }
    const SPoolData& GetPoolData(int index) const { return mPoolData[index]; }
    const SMemoryStatistics& GetOversizeStatistics() const { return mOversize; }
    const uint16_t* GetHistogram() const { return mHistogram; }
    SMemoryStatistics GetPoolTotals() const;   // the nine pools' own records summed
    void ZeroPoolStatistics(int index) { mPools[index].ZeroStatistics(); }   // index 0 to 8

    // The managers that exist, in the order they were registered (null in empty slots).
    static CMemoryPoolManager* const* GetRegistry();

private:
    int PoolForSize(size_t size) const;   // the first pool large enough, or -1
    void FillSizeClasses();

    static constexpr int kSizeClassTableSize = 512;

    char mName[32] = {};
    CMemoryPool mPools[kPoolCount];
    SPoolData mPoolData[kPoolCount];
    SMemoryStatistics mOversize;
    uint16_t mHistogram[kHistogramSize] = {};
    int8_t mSizeClass[kSizeClassTableSize] = {};   // PoolForSize of each small size, filled by Initialize
};

// Every block that goes to the game's hooks through the tracked path: pool
// blocks, spills and oversized requests.
SMemoryStatistics& HeapStatistics();

void* PoolAlloc(size_t size, const char* name, const char* file, const char* function, int line);
void PoolFree(void* block, size_t size);
void* TrackedHeapAlloc(size_t size, const char* name, const char* file, const char* function, int line);
void TrackedHeapFree(void* block, size_t size);   // null is ignored
// The game's hooks without statistics.
void* HeapAllocTagged(size_t size, const char* name, const char* file, const char* function, int line);
void HeapFree(void* block);
// The allocation routine of the script engine ("Lua").
void* LuaRealloc(void* block, size_t oldSize, size_t newSize, const char* file, int line, const char* function);
void LuaFree(void* block, size_t size);

// The memory report: counters chosen by the peak flag (peak live or live)
// and the counter set (0: since the last reset, 1: since process start).
struct SMemoryReport {
    struct SRow {
        char name[40];
        int32_t poolBytes;   // element size x count
        int32_t count;       // the chosen count
        int32_t usedPercent;
        int32_t fillPercent;
        int32_t misses;
        int32_t requestedBytes;   // the served record's chosen bytes
    };
    struct SHistogramEntry {
        uint16_t size;
        uint16_t count;
    };
    struct SManager {
        SRow total;
        SRow pools[CMemoryPoolManager::kPoolCount];
        SHistogramEntry histogram[20];
    };
    int64_t heapBytes, heapCount;
    int64_t allocationsCount, allocationsBytes;
    SRow allManagers;
    int managerCount;
    SManager managers[5];
};
// The sum of the bytes requested from the pools, the spilled bytes and the oversize bytes.
int32_t BuildMemoryReport(SMemoryReport& report, bool peak, int counterSet);
// The top 20 requested sizes of a histogram, by count, largest first; zero entries pad.
void TopHistogram(const uint16_t* histogram, SMemoryReport::SHistogramEntry out[20]);
const char* FormatMemoryReport();   // one static buffer of 2048 bytes

} // namespace Kivra
