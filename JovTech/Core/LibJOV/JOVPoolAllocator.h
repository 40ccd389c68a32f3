#pragma once
// Equal-sized slots handed out from chunks of memory taken once per pool.
// Free slots form an intrusive list through their first 32-bit word. What
// happens when every chunk is full is the pool's failure behaviour.
// Threads take and return slots through small caches of their own (one of
// a few per pool, picked by thread), which refill from and spill to the
// chunks in batches; the counts stay exact, kept in one word of their own.
// A pool made for one thread at a time (a main-thread manager's components)
// keeps one cache, which it never locks, and plain counts: no atomic
// operation on its common paths.

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovMutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class JOVPoolAllocator {
public:
    enum AllocationFailureBehavior : int32_t {
        kReturnNull = 0,
        kReturnNullQuiet = 1,
        kAllocFromHeap = 2,     // single slots from the general heap
        kGrow = 3,              // add chunks of the growth count, within the byte limit
    };

    enum Threading : uint8_t {
        kAnyThread = 0,         // any number of threads at once
        kOneThread = 1,         // one thread at a time (hand-overs ordered by the callers)
    };

    struct MemChunk {
        uint32_t elementSize = 0;     // bytes, at least 4
        uint32_t count = 0;
        unsigned char* storage = nullptr;
        bool ownsStorage = false;
        int32_t freeIndex = -1;       // first free slot, -1 when full
        std::atomic<MemChunk*> next{nullptr};  // added chunks follow the embedded first chunk; only ever added while the pool lives
        unsigned char* end = nullptr;         // storage + count * elementSize
        uint64_t reciprocal = 0;              // 2^64 / elementSize rounded up: exact slot indices for offsets below 2^32

        void Setup(uint32_t count, uint32_t size, size_t alignment, jov::GameHeapID heap, const char* name);
        static MemChunk* CreateAndSetup(uint32_t count, uint32_t size, size_t alignment, jov::GameHeapID heap, const char* name);  // null when growth is not permitted
        bool Holds(const void* p) const                                   // p inside the storage
        {
            const auto* c = static_cast<const unsigned char*>(p);
            return c >= storage && c < end;
        }
        uint32_t IndexOf(const void* p) const                             // slot of a held p
        {
            const uint64_t offset = uint64_t(static_cast<const unsigned char*>(p) - storage) & ~uint64_t(3);
            return uint32_t((static_cast<unsigned __int128>(offset) * reciprocal) >> 64);
        }
        void SetShape(uint32_t n, uint32_t size, unsigned char* at);
    };

    static constexpr uint64_t kByteLimit = 2000000000u;

    JOVPoolAllocator(uint32_t count, uint32_t elementSize, size_t alignment, jov::GameHeapID heap, AllocationFailureBehavior behavior, const char* name,
                     Threading threading = kAnyThread);
    ~JOVPoolAllocator();
    JOVPoolAllocator(const JOVPoolAllocator&) = delete;
    JOVPoolAllocator& operator=(const JOVPoolAllocator&) = delete;

    void* Alloc();                                   // null when the behaviour refuses
    bool Free(void* p);                              // same as FreeSafe
    bool FreeSafe(void* p);                          // true when p went back to the pool (or, behaviour 2, to the heap)
    uint32_t ConvertPtrToIndex(const void* p) const; // slot index within its chunk; 0 outside the pool and for growing pools
    bool Owns(const void* p) const { return mFirst.Holds(p) || ChunkHolding(p); }  // p lies in one of the pool's chunks (reads the chunk list without the lock)

    // A task that copies the pool's storage as one block reads the free
    // slots with the live ones, so AddressSanitizer must not see those as freed.
    void KeepFreeSlotsReadable();

    uint32_t ElementSize() const { return mFirst.elementSize; }
    unsigned char* FirstChunkSlots() const { return mBehavior == kGrow ? nullptr : mFirst.storage; }  // slot i at i * ElementSize(); null for a growing pool
    int32_t FreeCount() const { return int32_t(uint32_t(mCounts.load(std::memory_order_acquire))); }
    uint32_t UsedCount() const { return uint32_t(mCounts.load(std::memory_order_acquire) >> 32); }
    uint32_t PeakUsed() const { return mPeak.load(std::memory_order_acquire); }
    uint32_t GrowthCount() const { return mGrowthCount; }
    uint32_t ChunkCount() const;
    AllocationFailureBehavior Behavior() const { return mBehavior; }
    Threading ThreadingOf() const { return mThreading; }
    const char* Name() const { return mName; }

private:
    static constexpr uint32_t kCaches = 8;
    static constexpr uint32_t kCacheSlots = 16;
    static constexpr uint32_t kBatch = kCacheSlots / 2;   // slots moved between a cache and the chunks at once

    // Padded rather than aligned, so that pools stay placeable wherever
    // they were before; two threads' caches never share a cache line.
    struct Cache {
        jov::SpinLock lock;
        uint32_t count = 0;
        void* slots[kCacheSlots];                         // the last one is handed out first
        char apart[64];
    };

    void* TakeFrom(MemChunk* chunk);                      // a free slot of chunk, under mSection
    void* TakeSlotLocked();                               // a free slot of any chunk, null when all are full
    void ReturnSlotLocked(void* p);                       // back onto its chunk's list, under mSection
    void Refill(Cache& cache);                            // up to kBatch slots from the chunks
    void Spill(Cache& cache, uint32_t count);             // count of the cache's oldest slots back to the chunks
    void SpillAll();                                      // every cache's slots back to the chunks
    void* AllocWhenFull();                                // the failure behaviour, once the caches are spilled
    void CountTaken();
    void CountReturned() { mCounts.fetch_add(1 - (uint64_t(1) << 32), std::memory_order_acq_rel); }
    void CountTakenOneThread();                           // plain loads and stores: nobody else moves the counts
    void CountReturnedOneThread()
    {
        mCounts.store(mCounts.load(std::memory_order_relaxed) + 1 - (uint64_t(1) << 32), std::memory_order_relaxed);
    }
    Cache& MyCache();
    // The calling thread's cache, held for the scope. A one-thread pool keeps
    // the first cache as its own and never locks it: nobody else touches it
    // between this thread's calls.
    struct CacheHold {
        explicit CacheHold(JOVPoolAllocator& pool)
            : cache(pool.mThreading == kOneThread ? pool.mCaches[0] : pool.MyCache()), locked(pool.mThreading != kOneThread)
        {
            if (locked)
                cache.lock.Lock();
        }
        ~CacheHold()
        {
            if (locked)
                cache.lock.Unlock();
        }
        CacheHold(const CacheHold&) = delete;
        CacheHold& operator=(const CacheHold&) = delete;
        Cache& cache;
        bool locked;
    };
    MemChunk* ChunkHolding(const void* p) const;
    uint64_t TotalBytes() const;

    jov::SpinLock mSection;  // the chunks' lists are changed only under it
    jov::GameHeapID mHeap;
    // Slots handed out (high half) and free slots, in caches or on the
    // chunks (low half), moved by one atomic step on every hand-out and return.
    char mApart[64];  // off the lock's line
    std::atomic<uint64_t> mCounts{0};
    char mApartToo[56];
    std::atomic<uint32_t> mPeak{0};
    size_t mAlignment;
    uint32_t mGrowthCount;
    uint64_t mByteLimit = kByteLimit;
    MemChunk* mCurrent = nullptr;
    const char* mName;
    AllocationFailureBehavior mBehavior;
    Threading mThreading;
    std::atomic<bool> mPoisonFreeSlots{true};
    MemChunk mFirst;
    Cache mCaches[kCaches];
};
