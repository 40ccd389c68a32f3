/*
 * Tests the pooled allocator: which pool a size goes to, what falls through to the heap, and how
 * the statistics, the report and the manager registry follow it. Most tests build their own
 * manager, so that counts start from zero and are not mixed with other users of the global one.
 * Where shared state can't be avoided, they compare with a value taken beforehand. The last tests
 * cover the heap hooks and the containers that sit on top of the pools.
 */
#include "ui_runtime/kernel/MemoryPool.h"
#include "ui_runtime/kernel/PoolAllocator.h"
#include "ui_runtime/kernel/tests/CountingHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kivra::CMemoryPoolManager;
using Kivra::SMemoryStatistics;

// A manager with the global manager's pools, its own for each test.
std::unique_ptr<CMemoryPoolManager> MakeGlobalLikeManager()
{
    // The caller owns the manager, and destroying it returns its pools to the heap and gives up
    // its registry slot.
    auto manager = std::make_unique<CMemoryPoolManager>();
    manager->Initialize("TestManager", CMemoryPoolManager::kGlobalElementSizes, CMemoryPoolManager::kGlobalElementCounts);
    return manager;
}

// Reads set 1, the one that Reset leaves alone. The result is 32 bits wide, so totals past 2^31
// must be read through Get instead.
int32_t Count(const SMemoryStatistics& s, int counter) { return s.Get(counter, 1); }

TEST(UiMemoryPools, SizesChooseTheFirstPoolLargeEnoughAndTheLargestOverflowsToTheHeap)
{
    auto manager = MakeGlobalLikeManager();
    struct Case {
        size_t size;
        int pool;   // -1: the heap, counted as oversize
    };
    // The sizes sit on both sides of the pool limits: 8 still fits pool 0 and 9 moves to pool 1,
    // 20 fills an element of pool 3 and 21 moves to pool 4, and 280 is the last size served by a
    // pool. Pool 0 gets the sizes 0, 1 and 8, of which two are counted at the end.
    const Case cases[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {12, 1}, {20, 3}, {21, 4}, {81, 8}, {280, 8}, {281, -1}, {4096, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The manager is shared by the rows, so the oversize count is compared before and after;
        // 281 and 4096 each add one.
        const int32_t oversizeBefore = Count(manager->GetOversizeStatistics(), SMemoryStatistics::kAllocations);
        void* block = manager->Allocate(c.size, "test", __FILE__, "Case", __LINE__);
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < CMemoryPoolManager::kPoolCount; ++i)
            EXPECT_EQ(manager->GetPool(i).Contains(block), i == c.pool) << "pool " << i;
        EXPECT_EQ(Count(manager->GetOversizeStatistics(), SMemoryStatistics::kAllocations) - oversizeBefore,
                  c.pool < 0 ? 1 : 0);
        manager->Free(block, c.size);
    }
    EXPECT_EQ(Count(manager->GetOversizeStatistics(), SMemoryStatistics::kLiveBytes), 0);
    // A size of 0 takes a pool element but the served record counts nothing.
    EXPECT_EQ(Count(manager->GetPoolData(0).served, SMemoryStatistics::kAllocations), 2);
}

TEST(UiMemoryPools, AnExhaustedPoolSpillsToTheHeapAndCountsTheMissAndItsFree)
{
    auto manager = MakeGlobalLikeManager();
    std::vector<void*> blocks;
    // Takes each of the 34141 elements of the 20-byte pool. The pool is then empty but has not yet
    // missed a request, so the spilled count is still 0.
    for (int i = 0; i < 34141; ++i)
        blocks.push_back(manager->Allocate(20, "test", __FILE__, "Fill", __LINE__));
    EXPECT_EQ(manager->GetPool(3).GetAvailableCount(), 0u);
    EXPECT_EQ(Count(manager->GetPoolData(3).spilled, SMemoryStatistics::kAllocations), 0);

    void* spilled = manager->Allocate(20, "test", __FILE__, "Spill", __LINE__);
    EXPECT_FALSE(manager->GetPool(3).Contains(spilled));
    EXPECT_FALSE(manager->GetPool(4).Contains(spilled)) << "a larger pool is never used instead";
    EXPECT_EQ(Count(manager->GetPoolData(3).spilled, SMemoryStatistics::kAllocations), 1);
    EXPECT_EQ(Count(manager->GetPoolData(3).spilled, SMemoryStatistics::kLiveBytes), 20);

    // The size alone would point to pool 3, but the block came from the heap. The free must be
    // booked as spilled.
    manager->Free(spilled, 20);
    EXPECT_EQ(Count(manager->GetPoolData(3).spilled, SMemoryStatistics::kFrees), 1);
    EXPECT_EQ(Count(manager->GetPoolData(3).spilled, SMemoryStatistics::kLiveBytes), 0);
    for (void* block : blocks)
        manager->Free(block, 20);
    EXPECT_EQ(Count(manager->GetPoolData(3).served, SMemoryStatistics::kLive), 0);
    // Exactly the pool's own elements are on the free list; the spilled block did not join them.
    EXPECT_EQ(manager->GetPool(3).GetFreeListCount(), 34141u);
}

TEST(UiMemoryPools, AFreedElementIsHandedOutBeforeNeverUsedOnes)
{
    auto manager = MakeGlobalLikeManager();
    void* first = manager->Allocate(16, "test", __FILE__, "A", __LINE__);
    void* second = manager->Allocate(16, "test", __FILE__, "B", __LINE__);
    manager->Free(first, 16);
    // The used count tells how many elements were ever handed out, not how many are live. It stays
    // at 2 after the free and also when the freed element is reused.
    EXPECT_EQ(manager->GetPool(2).GetUsedCount(), 2u);
    EXPECT_EQ(manager->GetPool(2).GetFreeListCount(), 1u);
    void* again = manager->Allocate(16, "test", __FILE__, "C", __LINE__);
    EXPECT_EQ(again, first);
    EXPECT_EQ(manager->GetPool(2).GetUsedCount(), 2u);
    manager->Free(again, 16);
    manager->Free(second, 16);
}

TEST(UiMemoryPools, ReallocateMovesToTheNewSizesPoolAndCopiesTheSmallerSize)
{
    auto manager = MakeGlobalLikeManager();
    auto* block = static_cast<unsigned char*>(manager->Allocate(10, "test", __FILE__, "A", __LINE__));
    ASSERT_TRUE(manager->GetPool(1).Contains(block));
    for (int i = 0; i < 10; ++i)
        block[i] = static_cast<unsigned char>(i + 1);
    // Growing from 10 to 40 bytes moves the block from pool 1 to pool 7 and copies the 10 old
    // bytes. The old element is given back, so pool 1 ends with nothing live.
    auto* moved = static_cast<unsigned char*>(manager->Reallocate(block, 10, 40, "test", __FILE__, "B", __LINE__));
    ASSERT_TRUE(manager->GetPool(7).Contains(moved));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(moved[i], i + 1);
    EXPECT_EQ(Count(manager->GetPoolData(1).served, SMemoryStatistics::kLive), 0);
    // A new size of 0 frees the block and returns null.
    EXPECT_EQ(manager->Reallocate(moved, 40, 0, "test", __FILE__, "C", __LINE__), nullptr);
    EXPECT_EQ(Count(manager->GetPoolData(7).served, SMemoryStatistics::kLive), 0);
}

TEST(UiMemoryPools, StatisticsKeepPeaksAndResetOnlyTheFirstSet)
{
    SMemoryStatistics s;
    // Two live blocks reach a peak of 150 bytes; freeing the first leaves 1 block and 50 bytes,
    // while the peaks stay. Sizes of zero or less change no counter.
    s.RecordAlloc(100);
    s.RecordAlloc(50);
    s.RecordFree(100);
    s.RecordAlloc(0);   // nothing
    s.RecordFree(-5);   // nothing
    for (int set : {0, 1}) {
        EXPECT_EQ(s.Get(SMemoryStatistics::kAllocations, set), 2);
        EXPECT_EQ(s.Get(SMemoryStatistics::kFrees, set), 1);
        EXPECT_EQ(s.Get(SMemoryStatistics::kPeakLive, set), 2);
        EXPECT_EQ(s.Get(SMemoryStatistics::kLive, set), 1);
        EXPECT_EQ(s.Get(SMemoryStatistics::kPeakLiveBytes, set), 150);
        EXPECT_EQ(s.Get(SMemoryStatistics::kLiveBytes, set), 50);
    }
    s.Reset();
    EXPECT_EQ(s.Get(SMemoryStatistics::kLiveBytes, 0), 0);
    EXPECT_EQ(s.Get(SMemoryStatistics::kLiveBytes, 1), 50);

    // The overhead is the memory taken by the counters of the statistics objects now alive. Two
    // more objects raise it by twice the size of their words, and the inner scope destroys them so
    // that it falls back.
    const int32_t overhead = SMemoryStatistics::TrackingOverhead();
    { SMemoryStatistics more[2]; EXPECT_EQ(SMemoryStatistics::TrackingOverhead(), overhead + int32_t(2 * sizeof(s.words))); }
    EXPECT_EQ(SMemoryStatistics::TrackingOverhead(), overhead);
}

// Every presentation read reserves 800,000 bytes and gives them back: the
// 2,685th read in one process takes the byte totals past 2^31.
TEST(UiMemoryPools, StatisticsCountPastTwoGigabytes)
{
    // 2684 reads make 2,147,200,000 bytes, just under 2^31, and the next one makes 2,148,000,000.
    constexpr int64_t kReserve = 800000, kReads = 2685;
    SMemoryStatistics s;
    s.RecordAlloc(100);
    for (int64_t i = 0; i < kReads; ++i) {
        s.RecordAlloc(kReserve);
        s.RecordFree(kReserve);
    }
    // This one block is 2,400,000,000 bytes. Until now the peak was 800,100, so the new live total
    // is also the new peak. The allocations are the first 100 bytes, the 2685 reads and this
    // block, which gives kReads + 2.
    s.RecordAlloc(kReserve * 3000);   // one block past 2^31 bytes
    for (int set : {0, 1}) {
        EXPECT_EQ(s.Get(SMemoryStatistics::kBytesAllocated, set), 100 + kReserve * (kReads + 3000));
        EXPECT_EQ(s.Get(SMemoryStatistics::kBytesFreed, set), kReserve * kReads);
        EXPECT_EQ(s.Get(SMemoryStatistics::kLiveBytes, set), 100 + kReserve * 3000);
        EXPECT_EQ(s.Get(SMemoryStatistics::kPeakLiveBytes, set), 100 + kReserve * 3000);
        EXPECT_EQ(s.Get(SMemoryStatistics::kAllocations, set), kReads + 2);
    }
    SMemoryStatistics sum;
    // Adding the same record twice gives 9,096,000,200 bytes, which would not fit in 32 unsigned
    // bits either.
    sum.Add(s);
    sum.Add(s);
    EXPECT_EQ(sum.Get(SMemoryStatistics::kBytesAllocated, 1), 2 * (100 + kReserve * (kReads + 3000)));
}

TEST(UiMemoryPools, TheHistogramKeepsTheTwentyMostRequestedSizesAndPadsWithZeroEntries)
{
    // The index is the requested size and the value is how often it was asked for.
    uint16_t histogram[CMemoryPoolManager::kHistogramSize] = {};
    histogram[12] = 5;
    histogram[300] = 9;
    histogram[4] = 5;
    Kivra::SMemoryReport::SHistogramEntry top[20];
    Kivra::TopHistogram(histogram, top);
    EXPECT_EQ(top[0].size, 300);
    EXPECT_EQ(top[0].count, 9);
    EXPECT_EQ(top[1].count, 5);
    EXPECT_EQ(top[2].count, 5);
    // Sizes 12 and 4 tie at a count of 5 and may come in either order, so their sum is checked.
    EXPECT_EQ(top[1].size + top[2].size, 16);
    for (int i = 3; i < 20; ++i)
        EXPECT_TRUE(top[i].size == 0 && top[i].count == 0) << i;

    // More than twenty used sizes: the smallest counts fall out.
    for (int size = 0; size < 30; ++size)
        histogram[size] = uint16_t(100 + size);
    // Sizes 0 to 29 now have counts 100 to 129, which overwrites the entries for 4 and 12. The
    // twenty largest are the sizes 29 down to 10, and size 300 with its count of 9 drops out.
    Kivra::TopHistogram(histogram, top);
    EXPECT_EQ(top[0].size, 29);
    EXPECT_EQ(top[19].size, 10);
}

TEST(UiMemoryPools, TheReportCountsRequestedBytesAndNeverRunsPastItsBuffer)
{
    auto manager = MakeGlobalLikeManager();
    Kivra::SMemoryReport before;
    // The report covers the registered managers together, so what they already hold is measured
    // first.
    const int32_t baseline = Kivra::BuildMemoryReport(before, false, 1);
    void* a = manager->Allocate(18, "test", __FILE__, "A", __LINE__);
    void* b = manager->Allocate(400, "test", __FILE__, "B", __LINE__);
    Kivra::SMemoryReport report;
    // The rise is 18 + 400, the bytes asked for. The 20-byte element that holds the 18 is not what
    // counts.
    EXPECT_EQ(Kivra::BuildMemoryReport(report, false, 1), baseline + 418);
    const Kivra::SMemoryReport::SManager* mine = nullptr;
    // The manager's place in the registry depends on what else is registered, so it is looked up
    // by its name, which the report indents by two spaces.
    for (int i = 0; i < report.managerCount; ++i) {
        if (std::string(report.managers[i].total.name) == "  TestManager")
            mine = &report.managers[i];
    }
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine->pools[3].name, "    3:   20b x 34141");
    EXPECT_EQ(mine->pools[3].count, 1);
    EXPECT_EQ(mine->pools[3].fillPercent, 90);   // 18 of 20 bytes
    EXPECT_EQ(mine->pools[0].fillPercent, 100);  // nothing in it
    EXPECT_EQ(mine->histogram[0].count, 1);

    // The text is made while both blocks are still live, and it must stay under 2048 characters.
    const char* text = Kivra::FormatMemoryReport();
    EXPECT_LT(std::strlen(text), 2048u);
    EXPECT_NE(std::strstr(text, "=POOLS="), nullptr);
    EXPECT_NE(std::strstr(text, "  TestManager"), nullptr);
    manager->Free(a, 18);
    manager->Free(b, 400);
}

TEST(UiMemoryPools, ASeventhManagerIsNotRegistered)
{
    // The global manager holds one slot; fill the rest and one more.
    std::vector<std::unique_ptr<CMemoryPoolManager>> managers;
    for (int i = 0; i < CMemoryPoolManager::kRegistrySize; ++i)
        managers.push_back(std::make_unique<CMemoryPoolManager>());
    int registered = 0;
    for (int i = 0; i < CMemoryPoolManager::kRegistrySize; ++i)
        registered += CMemoryPoolManager::GetRegistry()[i] != nullptr;
    EXPECT_EQ(registered, CMemoryPoolManager::kRegistrySize);
    const CMemoryPoolManager* last = managers.back().get();
    for (int i = 0; i < CMemoryPoolManager::kRegistrySize; ++i)
        EXPECT_NE(CMemoryPoolManager::GetRegistry()[i], last);
    // Destroying the managers must clear their slots. A slot left set would point to a dead
    // manager and be lost to later ones.
    managers.clear();
    for (int i = 0; i < CMemoryPoolManager::kRegistrySize; ++i)
        EXPECT_TRUE(CMemoryPoolManager::GetRegistry()[i] == nullptr ||
                    CMemoryPoolManager::GetRegistry()[i] == &CMemoryPoolManager::GetGlobalManager());
}

TEST(UiMemoryPools, PoolBlocksAndHeapBlocksGoThroughTheGamesHooks)
{
    // Has to exist before the manager, so that the blocks taken by Initialize are counted. The
    // inner scope then destroys the manager before the live blocks are checked.
    KivraTest::CountingHeap heap;
    {
        auto manager = MakeGlobalLikeManager();
        EXPECT_EQ(heap.byFunction["Initialize"], 9) << "one block a pool";
        // 1000 bytes are more than the largest pool holds, so the request goes to the heap under
        // the caller's function name.
        void* big = manager->Allocate(1000, "test", __FILE__, "BigBlock", __LINE__);
        EXPECT_EQ(heap.byFunction["BigBlock"], 1);
        EXPECT_EQ(heap.lastSize, 1000u);
        void* small = manager->Allocate(10, "test", __FILE__, "SmallBlock", __LINE__);
        EXPECT_EQ(heap.byFunction.count("SmallBlock"), 0u) << "served by a pool";
        manager->Free(small, 10);
        manager->Free(big, 1000);
    }
    EXPECT_EQ(heap.liveBlocks, 0) << "a destroyed manager gives its pools back";
}

TEST(UiMemoryPools, TheGlobalManagerIsOneManagerForEveryThread)
{
    // Each thread writes its own entry, and both are joined before the entries are read, so no
    // lock is needed.
    CMemoryPoolManager* seen[2] = {};
    std::thread first([&] { seen[0] = &CMemoryPoolManager::GetGlobalManager(); });
    std::thread second([&] { seen[1] = &CMemoryPoolManager::GetGlobalManager(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_STREQ(seen[0]->GetName(), "GlobalManager");
    EXPECT_EQ(seen[0]->GetPool(8).GetElementSize(), 280u);
    EXPECT_EQ(seen[0]->GetPool(3).GetElementCount(), 34141u);
}

TEST(UiMemoryPools, ALightweightVectorKeepsAZeroSlotAfterItsLastElement)
{
    KivraTest::CountingHeap heap;
    {
        Kivra::CLightweightVector<int*> list;
        int values[5] = {};
        for (int& v : values)
            list.Push(&v);
        EXPECT_EQ(list.Count(), 5u);
        EXPECT_GT(list.GetCapacity(), 5u);
        EXPECT_EQ(list[5], nullptr);
        // Removing the first element moves the other four down by one and puts a zero in the slot
        // the last one left.
        list.Remove(0);
        EXPECT_EQ(list[0], &values[1]);
        EXPECT_EQ(list[4], nullptr);
        list.Capacity(2);   // never below the count
        EXPECT_EQ(list.GetCapacity(), 4u);
        // Drops the pointer to the last value; three elements remain and slot 3 reads as zero.
        list.Remove(3);
        EXPECT_EQ(list[2], &values[3]);
        EXPECT_EQ(list[3], nullptr);
    }
    EXPECT_EQ(heap.liveBlocks, 0);
}

TEST(UiMemoryPools, TheContainerAllocatorServesFromTheGlobalPools)
{
    CMemoryPoolManager& global = CMemoryPoolManager::GetGlobalManager();
    // The global manager is shared by the whole process, so the test looks at the difference.
    const int32_t before = Count(global.GetPoolData(2).served, SMemoryStatistics::kAllocations);
    {
        Kivra::AkVector<uint32_t> v;
        // Four values of 4 bytes go to pool 2. The push fits in the reserved room and allocates
        // nothing more, so the count rises by exactly one, and the free at the end of the scope
        // doesn't lower it.
        v.reserve(4);   // 16 bytes
        v.push_back(1);
    }
    EXPECT_EQ(Count(global.GetPoolData(2).served, SMemoryStatistics::kAllocations), before + 1);
}

} // namespace
