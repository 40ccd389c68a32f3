// Costs of the Win32 layer's synchronisation on the paths the core library
// takes most: an uncontended critical section (its mutex), interlocked
// operations (task lists), event and semaphore hand-offs (worker pool) and
// thread-local access (memory categories).
#include <windows.h>

#include "platform/win32/ThreadLocal.h"
#include "bench/BenchSideBySide.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

namespace {

const int kZero = 0;
const uint32_t gCounter = QEL::RegisterThreadLocal(sizeof(int), &kZero);

void CriticalSectionUncontended(benchmark::State& state)
{
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, DWORD(state.range(0)));
    for (auto _ : state) {
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
    }
    DeleteCriticalSection(&section);
}
BENCHMARK(CriticalSectionUncontended)->Arg(0)->Arg(4000);

// The same with glibc's mutex (one locked instruction each way, as ours).
// glibc leaves the lock prefix out while a process has never had a second
// thread, so one is started first: the game always has several.
void StdMutexUncontended(benchmark::State& state)
{
    std::thread([] {}).join();
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(StdMutexUncontended);

// The two in turns in one benchmark, with their ratio (spin count 0).
void SideBySide_CriticalSection_StdMutex(benchmark::State& state)
{
    std::thread([] {}).join();
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 0);
    std::mutex mutex;
    bench_support::RunSideBySide(
        state, 1024,
        [&] {
            EnterCriticalSection(&section);
            LeaveCriticalSection(&section);
        },
        [&] {
            mutex.lock();
            mutex.unlock();
        });
    DeleteCriticalSection(&section);
}
BENCHMARK(SideBySide_CriticalSection_StdMutex);

void CriticalSectionContended(benchmark::State& state)
{
    static CRITICAL_SECTION section;
    static long shared = 0;
    if (state.thread_index() == 0)
        InitializeCriticalSectionAndSpinCount(&section, 4000);
    for (auto _ : state) {
        EnterCriticalSection(&section);
        benchmark::DoNotOptimize(++shared);
        LeaveCriticalSection(&section);
    }
    if (state.thread_index() == 0)
        DeleteCriticalSection(&section);
}
BENCHMARK(CriticalSectionContended)->Threads(2)->Threads(4);

void InterlockedIncrementLoop(benchmark::State& state)
{
    volatile LONG value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(InterlockedIncrement(&value));
}
BENCHMARK(InterlockedIncrementLoop);

void CompareExchange64Loop(benchmark::State& state)
{
    volatile LONGLONG value = 0;
    LONGLONG expected = 0;
    for (auto _ : state) {
        expected = InterlockedCompareExchange64(&value, expected + 1, expected) + 1;
        benchmark::DoNotOptimize(expected);
    }
}
BENCHMARK(CompareExchange64Loop);

void AutoResetEventSetThenWait(benchmark::State& state)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        SetEvent(event);
        benchmark::DoNotOptimize(WaitForSingleObject(event, INFINITE));
    }
    CloseHandle(event);
}
BENCHMARK(AutoResetEventSetThenWait);

void SemaphoreReleaseThenWait(benchmark::State& state)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    for (auto _ : state) {
        ReleaseSemaphore(semaphore, 1, nullptr);
        benchmark::DoNotOptimize(WaitForSingleObject(semaphore, INFINITE));
    }
    CloseHandle(semaphore);
}
BENCHMARK(SemaphoreReleaseThenWait);

void ThreadLocalAccess(benchmark::State& state)
{
    for (auto _ : state) {
        int& counter = *static_cast<int*>(QEL::ThreadLocalAddress(gCounter));
        benchmark::DoNotOptimize(++counter);
    }
}
BENCHMARK(ThreadLocalAccess);

void TickCount(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTickCount());
}
BENCHMARK(TickCount);

}  // namespace
