// Pools and the block heap beside the standard library's pool resources and
// glibc malloc: one 64-byte object allocated and freed at a time, and the
// cost of freeing a heap block with many blocks live. The side-by-side rows
// run a pool and its standard anchor in turns in one benchmark and report
// their ratio.

#include "JovTech/Core/LibJOV/JOVHeap.h"
#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "bench/BenchSideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <random>
#include <vector>

namespace {

struct Object64 {
    unsigned char bytes[64];
};

// Arg: the pool's threading (0 any thread, 1 one thread at a time).
void BM_JOVMemPool_AllocFree64(benchmark::State& state)
{
    JOVMemPool<Object64> pool(1024, 16, 0, JOVPoolAllocator::kReturnNull, "bench", JOVPoolAllocator::Threading(state.range(0)));
    for (auto _ : state) {
        Object64* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
}
BENCHMARK(BM_JOVMemPool_AllocFree64)->Arg(0)->Arg(1);

// A one-thread pool beside the standard unsynchronized pool, a shared pool
// beside the synchronized one.
template <class PoolResource>
void SideBySidePools(benchmark::State& state, JOVPoolAllocator::Threading threading)
{
    JOVMemPool<Object64> pool(1024, 16, 0, JOVPoolAllocator::kReturnNull, "bench", threading);
    PoolResource anchor;
    bench_support::RunSideBySide(
        state, 256,
        [&] {
            Object64* p = pool.Alloc();
            benchmark::DoNotOptimize(p);
            pool.Free(p);
        },
        [&] {
            void* p = anchor.allocate(64, 16);
            benchmark::DoNotOptimize(p);
            anchor.deallocate(p, 64, 16);
        });
}

void BM_SideBySide_OneThreadPool_Unsynchronized(benchmark::State& state)
{
    SideBySidePools<std::pmr::unsynchronized_pool_resource>(state, JOVPoolAllocator::kOneThread);
}
BENCHMARK(BM_SideBySide_OneThreadPool_Unsynchronized);

void BM_SideBySide_SharedPool_Synchronized(benchmark::State& state)
{
    SideBySidePools<std::pmr::synchronized_pool_resource>(state, JOVPoolAllocator::kAnyThread);
}
BENCHMARK(BM_SideBySide_SharedPool_Synchronized);

void BM_JOVPoolAllocator_AllocFree64(benchmark::State& state)
{
    JOVPoolAllocator pool(1024, 64, 16, 0, JOVPoolAllocator::kReturnNull, "bench");
    for (auto _ : state) {
        void* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.FreeSafe(p);
    }
}
BENCHMARK(BM_JOVPoolAllocator_AllocFree64);

// The standard pools, with and without their own lock.
template <class PoolResource>
void BM_Pmr_AllocFree64(benchmark::State& state)
{
    PoolResource pool;
    for (auto _ : state) {
        void* p = pool.allocate(64, 16);
        benchmark::DoNotOptimize(p);
        pool.deallocate(p, 64, 16);
    }
}
BENCHMARK_TEMPLATE(BM_Pmr_AllocFree64, std::pmr::unsynchronized_pool_resource);
BENCHMARK_TEMPLATE(BM_Pmr_AllocFree64, std::pmr::synchronized_pool_resource);

void BM_Malloc_AllocFree64(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = std::malloc(64);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Malloc_AllocFree64);

// Several threads on one pool at once.
JOVPoolAllocator* gSharedPool = nullptr;

void BM_JOVPoolAllocator_Shared(benchmark::State& state)
{
    if (state.thread_index() == 0)
        gSharedPool = new JOVPoolAllocator(4096, 64, 16, 0, JOVPoolAllocator::kReturnNull, "bench");
    for (auto _ : state) {
        void* p = gSharedPool->Alloc();
        benchmark::DoNotOptimize(p);
        gSharedPool->FreeSafe(p);
    }
    if (state.thread_index() == 0) {
        delete gSharedPool;
        gSharedPool = nullptr;
    }
}
BENCHMARK(BM_JOVPoolAllocator_Shared)->Threads(1)->Threads(4)->UseRealTime();

// Each thread that uses the standard synchronized pool gets pools of its
// own, which the thread gives back as it exits, after its benchmark loop:
// the resource must outlive every thread of its run. A run's resource is
// replaced by the next run's (whose threads start after the last run's have
// been joined), and the last one is destroyed at exit.
std::unique_ptr<std::pmr::synchronized_pool_resource> gSharedPmr;

void BM_Pmr_Synchronized_Shared(benchmark::State& state)
{
    if (state.thread_index() == 0)
        gSharedPmr = std::make_unique<std::pmr::synchronized_pool_resource>();
    for (auto _ : state) {
        void* p = gSharedPmr->allocate(64, 16);
        benchmark::DoNotOptimize(p);
        gSharedPmr->deallocate(p, 64, 16);
    }
}
BENCHMARK(BM_Pmr_Synchronized_Shared)->Threads(1)->Threads(4)->UseRealTime();

// Free one of n live 64-byte blocks and allocate it again, under the lock.
void BM_JOVHeap_FreeAlloc_LiveBlocks(benchmark::State& state)
{
    const size_t live = size_t(state.range(0));
    std::vector<unsigned char> memory(live * 128 + 4096);
    JOVHeap heap;
    heap.Init(memory.data(), memory.size());
    std::vector<void*> blocks;
    for (size_t i = 0; i < live; ++i)
        blocks.push_back(heap.Alloc(64, 16, nullptr));
    std::mt19937 rng(3);
    std::vector<size_t> order(4096);
    for (size_t& i : order)
        i = rng() % live;
    size_t k = 0;
    for (auto _ : state) {
        const size_t i = order[k++ & 4095];
        heap.Lock();
        heap.Free(blocks[i]);
        blocks[i] = heap.Alloc(64, 16, nullptr);
        heap.Unlock();
    }
}
BENCHMARK(BM_JOVHeap_FreeAlloc_LiveBlocks)->Arg(16)->Arg(1024)->Arg(16384);

} // namespace
