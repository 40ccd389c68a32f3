#include "JovTech/Core/LibJOV/JOVHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr size_t H = JOVHeap::kHeaderSize;

struct HeapFixture : ::testing::Test {
    alignas(64) unsigned char memory[1024];
    JOVHeap heap;
    unsigned char* base = memory;
    HeapFixture() { heap.Init(memory, sizeof(memory)); }
};

TEST_F(HeapFixture, FreshHeapIsOneFreeBlock)
{
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.LargestFreeBlock(), 1024 - H);
}

TEST_F(HeapFixture, AllocationIsCarvedFromTheEndOfTheBlock)
{
    int tag = 0;
    void* p = heap.Alloc(16, 16, &tag);
    EXPECT_EQ(p, base + 1024 - 16);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.LargestFreeBlock(), 1024 - 2 * H - 16);  // the front part keeps its place at the base
    void* q = heap.Alloc(20, 16, &tag);                     // rounded up to 32
    EXPECT_EQ(q, base + 1024 - 16 - H - 32);
    EXPECT_EQ(heap.PayloadSize(q), 32u);
}

TEST_F(HeapFixture, AlignmentIsHonoured)
{
    for (size_t a : {16u, 32u, 64u, 128u}) {
        void* p = heap.Alloc(24, a, nullptr);
        ASSERT_NE(p, nullptr) << a;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % a, 0u) << a;
        std::memset(p, 0x5A, 24);
    }
}

TEST_F(HeapFixture, FreeingInAddressOrderMergesOnlyAfterCompact)
{
    void* high = heap.Alloc(64, 16, nullptr);
    void* low = heap.Alloc(64, 16, nullptr);  // carved in front of high
    ASSERT_EQ(static_cast<unsigned char*>(low) + 64 + H, high);
    // [front][low][high]: freeing low merges nothing (high is in use), and
    // freeing high has nothing free behind it. Merging is forward only.
    EXPECT_TRUE(heap.Free(low));
    EXPECT_TRUE(heap.Free(high));
    EXPECT_EQ(heap.FreeBlockCount(), 3u);
    heap.Compact(false);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.LargestFreeBlock(), 1024 - H);
}

TEST_F(HeapFixture, FreeingInReverseAddressOrderMergesAtOnce)
{
    void* high = heap.Alloc(64, 16, nullptr);
    void* low = heap.Alloc(64, 16, nullptr);
    void* lowest = heap.Alloc(64, 16, nullptr);
    EXPECT_TRUE(heap.Free(high));
    EXPECT_TRUE(heap.Free(low));  // takes high in
    EXPECT_EQ(heap.FreeBlockCount(), 2u);
    EXPECT_TRUE(heap.Free(lowest));  // takes low in; the front block is not merged backwards
    EXPECT_EQ(heap.FreeBlockCount(), 2u);
    // The merged block has a payload of exactly 256 bytes (list 16), which a
    // 256-byte request never looks at: it is carved from the front block.
    ASSERT_EQ(3 * 64 + 2 * H, 256u);
    void* again = heap.Alloc(256, 16, nullptr);
    EXPECT_LT(again, lowest);
}

TEST_F(HeapFixture, DoubleFreeAndForeignPointersAreRefused)
{
    void* p = heap.Alloc(64, 16, nullptr);
    void* q = heap.Alloc(64, 16, nullptr);
    int outside = 0;
    EXPECT_FALSE(heap.Free(&outside));
    EXPECT_FALSE(heap.Free(static_cast<unsigned char*>(p) + 16));  // inside a block, not its start
    EXPECT_FALSE(heap.Free(nullptr));
    EXPECT_TRUE(heap.Free(p));
    EXPECT_FALSE(heap.Free(p));  // double free
    // A forged header inside a live payload is not a block boundary.
    JOVHeap::HeapBlockHeader forged{JOVHeap::kMagic, 16 | JOVHeap::kInUse | JOVHeap::kBlockBit, 0, 0};
    std::memcpy(q, &forged, sizeof(forged));
    EXPECT_FALSE(heap.Free(static_cast<unsigned char*>(q) + H));
    EXPECT_TRUE(heap.Free(q));
    heap.Compact(false);
    EXPECT_EQ(heap.LargestFreeBlock(), 1024 - H);
}

TEST_F(HeapFixture, ExhaustionReturnsNull)
{
    EXPECT_EQ(heap.Alloc(2048, 16, nullptr), nullptr);
    EXPECT_NE(heap.Alloc(1024 - H, 16, nullptr), nullptr);  // exactly the whole block
    EXPECT_EQ(heap.Alloc(16, 16, nullptr), nullptr);
}

TEST_F(HeapFixture, ReallocCopiesAndReportsWhetherThePointerIsOurs)
{
    bool inHeap = false;
    auto* p = static_cast<unsigned char*>(heap.Alloc(32, 16, nullptr));
    for (int i = 0; i < 32; ++i)
        p[i] = static_cast<unsigned char>(i);
    auto* q = static_cast<unsigned char*>(heap.Realloc(p, 100, 16, &inHeap, nullptr));
    EXPECT_TRUE(inHeap);
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(q[i], i);
    int outside = 0;
    EXPECT_EQ(heap.Realloc(&outside, 10, 16, &inHeap, nullptr), &outside);
    EXPECT_FALSE(inHeap);
    EXPECT_EQ(heap.Realloc(q, 4096, 16, &inHeap, nullptr), q);  // does not fit: old block kept
    EXPECT_FALSE(inHeap);
    EXPECT_EQ(heap.Realloc(q, 0, 16, &inHeap, nullptr), nullptr);
    EXPECT_TRUE(inHeap);
    heap.Compact(false);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
}

TEST(JOVHeap, RandomAllocFreeKeepsBlocksDisjointAndCompactRestoresOneBlock)
{
    std::vector<unsigned char> memory(64 * 1024 + 16);
    JOVHeap heap;
    heap.Init(memory.data(), memory.size());
    const size_t whole = heap.LargestFreeBlock();
    std::mt19937 rng(7);
    struct Live {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            const size_t size = 1 + rng() % 700;
            const size_t align = size_t(16) << (rng() % 4);
            auto* p = static_cast<unsigned char*>(heap.Alloc(size, align, nullptr));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            const auto fill = static_cast<unsigned char>(rng());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        } else {
            const size_t i = rng() % live.size();
            for (size_t k = 0; k < live[i].size; ++k)
                ASSERT_EQ(live[i].p[k], live[i].fill) << "block overwritten";
            ASSERT_TRUE(heap.Free(live[i].p));
            ASSERT_FALSE(heap.Free(live[i].p)) << "double free taken";
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 500 == 0)
            heap.Compact(false);
        if (!live.empty()) {
            // A pointer into the middle of a live payload is never a block.
            const Live& l = live[rng() % live.size()];
            if (l.size > 16) {
                ASSERT_FALSE(heap.Free(l.p + 16 * (1 + rng() % (l.size / 16))));
            }
        }
    }
    for (const Live& l : live)
        ASSERT_TRUE(heap.Free(l.p));
    heap.Compact(false);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.LargestFreeBlock(), whole);
}

// Threads sharing one heap under its lock: every block stays intact while
// it lives, every second free of a block is refused, and when all is freed
// the range is one block again.
TEST(JOVHeap, ThreadsAllocatingAndFreeingUnderTheLockKeepBlocksIntact)
{
    std::vector<unsigned char> memory(256 * 1024 + 16);
    JOVHeap heap;
    heap.Init(memory.data(), memory.size());
    const size_t whole = heap.LargestFreeBlock();
    constexpr int kThreads = 8;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(t + 1);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int step = 0; step < 3000; ++step) {
                if (live.size() < 40 && (live.empty() || rng() % 2 == 0)) {
                    const size_t size = 1 + rng() % 300;
                    heap.Lock();
                    auto* p = static_cast<unsigned char*>(heap.Alloc(size, 16, nullptr));
                    heap.Unlock();
                    if (!p)
                        continue;
                    std::memset(p, t + 1, size);
                    live.push_back({p, size});
                } else {
                    const size_t i = rng() % live.size();
                    auto [p, size] = live[i];
                    for (size_t k = 0; k < size; ++k)
                        faults[t] += p[k] != t + 1;
                    heap.Lock();
                    faults[t] += !heap.Free(p);
                    faults[t] += heap.Free(p);
                    heap.Unlock();
                    live[i] = live.back();
                    live.pop_back();
                }
            }
            heap.Lock();
            for (auto [p, size] : live)
                faults[t] += !heap.Free(p);
            heap.Unlock();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    heap.Compact(false);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.LargestFreeBlock(), whole);
}

} // namespace
