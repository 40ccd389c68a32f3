#include "JovTech/Core/LibJOV/JOVMemPool.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pool = JOVPoolAllocator;

// The behaviours of one thread's use hold alike for a pool shared by any
// threads and for one made for one thread at a time.
class JOVPoolAllocatorEitherThreading : public testing::TestWithParam<Pool::Threading> {};
class JOVMemPoolEitherThreading : public testing::TestWithParam<Pool::Threading> {};

TEST_P(JOVPoolAllocatorEitherThreading, TinyElementsUseFourBytes)
{
    Pool pool(4, 2, 4, 9, Pool::kReturnNullQuiet, "tiny", GetParam());
    EXPECT_EQ(pool.ElementSize(), 4u);
    auto* a = static_cast<unsigned char*>(pool.Alloc());
    auto* b = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(b - a, 4);
}

TEST_P(JOVPoolAllocatorEitherThreading, FullPoolReturnsNullAndReusesTheLastFreedSlot)
{
    Pool pool(4, 16, 16, 9, Pool::kReturnNullQuiet, "behaviour 1", GetParam());
    std::set<void*> slots;
    for (int i = 0; i < 4; ++i) {
        void* p = pool.Alloc();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        slots.insert(p);
    }
    EXPECT_EQ(slots.size(), 4u);
    EXPECT_EQ(pool.Alloc(), nullptr);
    void* second = *std::next(slots.begin());
    EXPECT_TRUE(pool.Free(second));
    EXPECT_EQ(pool.Alloc(), second);
    EXPECT_EQ(pool.UsedCount(), 4u);
    EXPECT_EQ(pool.PeakUsed(), 4u);
}

TEST_P(JOVPoolAllocatorEitherThreading, GrowingPoolAddsChunksOfHalfTheInitialCount)
{
    Pool pool(4, 8, 4, 9, Pool::kGrow, "behaviour 3", GetParam());
    EXPECT_EQ(pool.GrowthCount(), 2u);
    std::vector<void*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(pool.Alloc());
    EXPECT_EQ(pool.ChunkCount(), 1u);
    taken.push_back(pool.Alloc());  // fifth: a chunk of 2
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(pool.FreeCount(), 1);
    taken.push_back(pool.Alloc());
    EXPECT_EQ(pool.ChunkCount(), 2u);
    taken.push_back(pool.Alloc());  // seventh: another chunk of 2
    EXPECT_EQ(pool.ChunkCount(), 3u);
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), 7u);
    for (void* p : taken)
        EXPECT_TRUE(pool.Free(p));
    EXPECT_EQ(pool.UsedCount(), 0u);
    EXPECT_EQ(Pool(1, 8, 4, 9, Pool::kGrow, "one", GetParam()).GrowthCount(), 1u);
}

TEST_P(JOVPoolAllocatorEitherThreading, HeapFallbackPoolHandsOutAndTakesBackHeapBlocks)
{
    Pool pool(2, 32, 16, 9, Pool::kAllocFromHeap, "behaviour 2", GetParam());
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* extra = pool.Alloc();
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(pool.Owns(extra));
    EXPECT_EQ(pool.UsedCount(), 2u);  // the heap block does not count
    EXPECT_TRUE(pool.Free(extra));     // back to the heap (ASan checks it is released)
    EXPECT_TRUE(pool.Free(a));
    EXPECT_TRUE(pool.Free(b));
}

TEST_P(JOVPoolAllocatorEitherThreading, SlotIndexWithinTheChunk)
{
    Pool pool(8, 12, 4, 9, Pool::kReturnNull, "indices", GetParam());
    void* slots[3] = {pool.Alloc(), pool.Alloc(), pool.Alloc()};
    EXPECT_EQ(pool.ConvertPtrToIndex(slots[2]), 2u);
    EXPECT_EQ(pool.ConvertPtrToIndex(static_cast<unsigned char*>(slots[2]) + 5), 2u);
    int outside = 0;
    EXPECT_EQ(pool.ConvertPtrToIndex(&outside), 0u);
    Pool growing(8, 12, 4, 9, Pool::kGrow, "growing", GetParam());
    growing.Alloc();
    EXPECT_EQ(growing.ConvertPtrToIndex(growing.Alloc()), 0u);
}

TEST(JOVPoolAllocator, ConcurrentAllocAndFreeKeepCountsExact)
{
    Pool pool(64, 16, 16, 9, Pool::kGrow, "threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool] {
            std::vector<void*> mine;
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 20; ++i)
                    mine.push_back(pool.Alloc());
                for (void* p : mine)
                    ASSERT_TRUE(pool.Free(p));
                mine.clear();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(pool.UsedCount(), 0u);
    EXPECT_LE(pool.PeakUsed(), 80u);
}

// Eight threads allocating, handing slots to each other and freeing them,
// on a full-able pool and a growing one: no slot is ever held twice, a full
// pool refuses instead of handing out a held slot, and the counts come out
// exact.
TEST(JOVPoolAllocator, ManyThreadsAllocatingAndFreeingOneAnothersSlots)
{
    for (auto behavior : {Pool::kReturnNull, Pool::kGrow}) {
        Pool pool(64, 32, 16, 9, behavior, "threads");
        constexpr int kThreads = 8;
        std::atomic<int> faults{0};
        std::vector<std::atomic<void*>> mailbox(kThreads);
        for (auto& m : mailbox)
            m = nullptr;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::vector<unsigned*> mine;
                for (int round = 0; round < 3000; ++round) {
                    if (auto* p = static_cast<unsigned*>(pool.Alloc())) {
                        for (int w = 1; w < 8; ++w)
                            p[w] = unsigned(t);  // the free link lives in word 0
                        mine.push_back(p);
                    }
                    if (mine.size() > 6 || (!mine.empty() && round % 3 == 0)) {
                        unsigned* p = mine.back();
                        mine.pop_back();
                        for (int w = 1; w < 8; ++w)
                            faults += p[w] != unsigned(t);
                        // Every other slot is freed by the next thread.
                        void* expected = nullptr;
                        if (round % 2 == 0 && mailbox[(t + 1) % kThreads].compare_exchange_strong(expected, p))
                            continue;
                        faults += !pool.Free(p);
                    }
                    if (void* handed = mailbox[t].exchange(nullptr))
                        faults += !pool.Free(handed);
                }
                for (unsigned* p : mine)
                    faults += !pool.Free(p);
            });
        }
        for (auto& t : threads)
            t.join();
        for (auto& m : mailbox)
            if (void* left = m.exchange(nullptr))
                faults += !pool.Free(left);
        EXPECT_EQ(faults.load(), 0) << behavior;
        EXPECT_EQ(pool.UsedCount(), 0u) << behavior;
        EXPECT_EQ(pool.FreeCount(), int32_t(64 + (pool.ChunkCount() - 1) * 32)) << behavior;
        if (behavior == Pool::kReturnNull) {
            EXPECT_LE(pool.PeakUsed(), 64u);
            EXPECT_EQ(pool.ChunkCount(), 1u);
        }
        // Every slot can be taken once more, and each is distinct.
        std::set<void*> all;
        for (int32_t i = pool.FreeCount(); i > 0; --i)
            all.insert(pool.Alloc());
        EXPECT_EQ(all.size(), size_t(64 + (pool.ChunkCount() - 1) * 32));
        EXPECT_EQ(all.count(nullptr), 0u);
        for (void* p : all)
            pool.Free(p);
    }
}

// Slots another thread freed wait in that thread's cache: a full-able pool
// still hands every one of them out before it refuses, a growing pool adds
// no chunk while they are there, and the counts stay exact throughout.
TEST_P(JOVPoolAllocatorEitherThreading, SlotsFreedOnAnotherThreadAreHandedOutBeforeThePoolIsFull)
{
    for (auto behavior : {Pool::kReturnNull, Pool::kGrow}) {
        constexpr int kCount = 40;
        Pool pool(kCount, 16, 16, 9, behavior, "cached", GetParam());
        std::thread([&pool] {
            std::vector<void*> mine;
            for (int i = 0; i < kCount; ++i)
                mine.push_back(pool.Alloc());
            for (void* p : mine)
                pool.Free(p);
        }).join();
        EXPECT_EQ(pool.UsedCount(), 0u) << behavior;
        EXPECT_EQ(pool.FreeCount(), kCount) << behavior;
        std::set<void*> all;
        for (int i = 0; i < kCount; ++i)
            all.insert(pool.Alloc());
        EXPECT_EQ(all.size(), size_t(kCount)) << behavior;
        EXPECT_EQ(all.count(nullptr), 0u) << behavior;
        EXPECT_EQ(pool.ChunkCount(), 1u) << behavior;
        EXPECT_EQ(pool.UsedCount(), uint32_t(kCount)) << behavior;
        EXPECT_EQ(pool.FreeCount(), 0) << behavior;
        EXPECT_EQ(pool.PeakUsed(), uint32_t(kCount)) << behavior;
        void* more = pool.Alloc();
        EXPECT_EQ(more != nullptr, behavior == Pool::kGrow) << behavior;
        if (more)
            all.insert(more);
        for (void* p : all)
            EXPECT_TRUE(pool.Free(p)) << behavior;
        EXPECT_EQ(pool.UsedCount(), 0u) << behavior;
    }
}

struct Tracked {
    static inline int live = 0;
    int value = 42;
    Tracked() { ++live; }
    ~Tracked() { --live; }
};

TEST_P(JOVMemPoolEitherThreading, ConstructsOnAllocAndDestroysOnFree)
{
    JOVMemPool<Tracked> pool(4, 4, 9, Pool::kReturnNullQuiet, "Tracked Pool", GetParam());
    Tracked* t = pool.Alloc();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 42);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_TRUE(pool.Free(t));
    EXPECT_EQ(Tracked::live, 0);
}

TEST_P(JOVMemPoolEitherThreading, ForeignPointerIsRefusedWithoutRunningTheDestructor)
{
    for (auto behavior : {Pool::kReturnNull, Pool::kReturnNullQuiet, Pool::kGrow}) {
        JOVMemPool<Tracked> mine(4, 4, 9, behavior, "mine", GetParam());
        JOVMemPool<Tracked> other(4, 4, 9, behavior, "other", GetParam());
        Tracked* foreign = other.Alloc();
        EXPECT_FALSE(mine.Free(foreign));
        EXPECT_EQ(Tracked::live, 1);
        EXPECT_EQ(foreign->value, 42);
        EXPECT_TRUE(other.Free(foreign));
        EXPECT_EQ(Tracked::live, 0);
    }
    JOVMemPool<Tracked> odd(4, 4, 9, static_cast<Pool::AllocationFailureBehavior>(7), "odd", GetParam());
    Tracked* t = odd.Alloc();
    EXPECT_FALSE(odd.Free(t));
    t->~Tracked();
}

// The pools' lock: eight threads adding to a plain counter under it lose no
// update (ThreadSanitizer also sees the exclusion), and TryLock refuses a
// held lock.
TEST(JovSpinLock, ExcludesOtherThreadsAndRefusesTryLockWhileHeld)
{
    jov::SpinLock lock;
    uint64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                jov::AutoSpinLock held(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8u * 20000u);

    ASSERT_TRUE(lock.TryLock());
    bool taken = true;
    std::thread([&] { taken = lock.TryLock(); }).join();
    EXPECT_FALSE(taken);
    lock.Unlock();
    std::thread([&] { taken = lock.TryLock(); }).join();
    EXPECT_TRUE(taken);
    lock.Unlock();
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a slot is unreadable from its release until the
// pool hands it out again, in the first chunk and in grown ones alike; a
// pool a task copies whole keeps every slot readable.
TEST_P(JOVPoolAllocatorEitherThreading, FreedSlotsArePoisonedUntilHandedOutAgain)
{
    struct Case {
        Pool::AllocationFailureBehavior behavior;
        int allocations;   // more than the first chunk's 2 grows the pool
        bool keepReadable;
    };
    for (const Case& c : {Case{Pool::kReturnNull, 2, false}, Case{Pool::kGrow, 5, false}, Case{Pool::kGrow, 5, true}}) {
        SCOPED_TRACE(c.allocations);
        Pool pool(2, 24, 8, 9, c.behavior, "poisoned", GetParam());
        if (c.keepReadable)
            pool.KeepFreeSlotsReadable();
        std::vector<void*> taken;
        for (int i = 0; i < c.allocations; ++i)
            taken.push_back(pool.Alloc());
        for (void* p : taken)
            EXPECT_EQ(__asan_region_is_poisoned(p, 24), nullptr);
        for (void* p : taken)
            EXPECT_TRUE(pool.Free(p));
        for (void* p : taken)
            EXPECT_EQ(__asan_address_is_poisoned(static_cast<char*>(p) + 12) != 0, !c.keepReadable);
        void* again = pool.Alloc();
        EXPECT_EQ(__asan_region_is_poisoned(again, 24), nullptr);
        EXPECT_TRUE(pool.Free(again));
    }
}

// A component used after its pool took it back is reported where the use happens.
TEST(JOVPoolAllocatorDeathTest, ReadingAFreedObjectIsReported)
{
    struct Comp {
        int health = 100;
    };
    JOVMemPool<Comp> pool(4, 8, 9, Pool::kReturnNull, "components");
    Comp* comp = pool.Alloc();
    ASSERT_TRUE(pool.Free(comp));
    EXPECT_DEATH((void)*static_cast<volatile int*>(&comp->health), "use-after-poison");
}
#endif

std::string ThreadingName(const testing::TestParamInfo<Pool::Threading>& info)
{
    return info.param == Pool::kOneThread ? "OneThread" : "AnyThread";
}
INSTANTIATE_TEST_SUITE_P(Threadings, JOVPoolAllocatorEitherThreading, testing::Values(Pool::kAnyThread, Pool::kOneThread), ThreadingName);
INSTANTIATE_TEST_SUITE_P(Threadings, JOVMemPoolEitherThreading, testing::Values(Pool::kAnyThread, Pool::kOneThread), ThreadingName);

} // namespace
