#include <CoreServices/CoreServices.h>
#include <libkern/OSAtomic.h>
#include <mach/mach_time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Multiprocessing, EventWaitReturnsAndClearsEveryFlagSet)
{
    MPEventID event = nullptr;
    ASSERT_EQ(MPCreateEvent(&event), noErr);
    MPSetEvent(event, 0x1);
    MPSetEvent(event, 0x4);
    MPEventFlags flags = 0;
    EXPECT_EQ(MPWaitForEvent(event, &flags, kDurationImmediate), noErr);
    EXPECT_EQ(flags, 0x5u);
    EXPECT_EQ(MPWaitForEvent(event, &flags, kDurationImmediate), kMPTimeoutErr);
    EXPECT_EQ(MPWaitForEvent(event, &flags, 5), kMPTimeoutErr);
    MPDeleteEvent(event);
}

TEST(Multiprocessing, SemaphoreCountsBetweenZeroAndItsMaximum)
{
    MPSemaphoreID semaphore = nullptr;
    EXPECT_EQ(MPCreateSemaphore(1, 2, &semaphore), paramErr);
    ASSERT_EQ(MPCreateSemaphore(2, 1, &semaphore), noErr);
    EXPECT_EQ(MPSignalSemaphore(semaphore), noErr);
    EXPECT_EQ(MPSignalSemaphore(semaphore), kMPInsufficientResourcesErr);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), noErr);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), noErr);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, 3), kMPTimeoutErr);
    MPDeleteSemaphore(semaphore);
}

TEST(Multiprocessing, CriticalRegionIsRecursiveForItsHolderAndExcludesOthers)
{
    MPCriticalRegionID region = nullptr;
    ASSERT_EQ(MPCreateCriticalRegion(&region), noErr);
    ASSERT_EQ(MPEnterCriticalRegion(region, kDurationForever), noErr);
    ASSERT_EQ(MPEnterCriticalRegion(region, kDurationImmediate), noErr);
    OSStatus other = noErr;
    std::thread([&] { other = MPEnterCriticalRegion(region, kDurationImmediate); }).join();
    EXPECT_EQ(other, kMPTimeoutErr);
    OSStatus notHeld = noErr;
    std::thread([&] { notHeld = MPExitCriticalRegion(region); }).join();
    EXPECT_EQ(notHeld, kMPInsufficientResourcesErr);
    MPExitCriticalRegion(region);
    MPExitCriticalRegion(region);
    std::thread([&] {
        other = MPEnterCriticalRegion(region, kDurationImmediate);
        MPExitCriticalRegion(region);
    }).join();
    EXPECT_EQ(other, noErr);
    MPDeleteCriticalRegion(region);
}

// Many threads entering one region, nested, with timed and immediate tries
// among them: no increment is lost, no two holders overlap and no one is
// left asleep. A holder that sleeps inside makes the others go to sleep too.
TEST(Multiprocessing, CriticalRegionUnderManyThreadsLosesNoWakeUp)
{
    MPCriticalRegionID region = nullptr;
    ASSERT_EQ(MPCreateCriticalRegion(&region), noErr);
    constexpr int kThreads = 8, kRounds = 20000;
    long counter = 0;
    std::atomic<int> inside{0}, overlaps{0}, immediateMisses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const bool immediate = (i + t) % 7 == 0;
                const Duration timeout = immediate ? kDurationImmediate : (i % 5 == 0 ? 1000 * kDurationMillisecond : kDurationForever);
                const OSStatus status = MPEnterCriticalRegion(region, timeout);
                if (status != noErr) {
                    immediateMisses += status == kMPTimeoutErr && immediate;
                    continue;
                }
                ASSERT_EQ(MPEnterCriticalRegion(region, kDurationImmediate), noErr);  // nested
                overlaps += inside.fetch_add(1) != 0;
                ++counter;
                if (i % 1000 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                inside.fetch_sub(1);
                MPExitCriticalRegion(region);
                MPExitCriticalRegion(region);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    const int immediateTries = [&] {
        int n = 0;
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kRounds; ++i)
                n += (i + t) % 7 == 0;
        return n;
    }();
    EXPECT_EQ(counter, long(kThreads) * kRounds - immediateMisses.load());
    EXPECT_LE(immediateMisses.load(), immediateTries);
    EXPECT_EQ(MPEnterCriticalRegion(region, kDurationImmediate), noErr);  // nobody holds it now
    MPExitCriticalRegion(region);
    MPDeleteCriticalRegion(region);
}

TEST(Multiprocessing, TaskRunsItsEntryAndKeepsItsOwnStorageValue)
{
    TaskStorageIndex index = 0;
    ASSERT_EQ(MPAllocateTaskStorageIndex(&index), noErr);
    int here = 0;
    MPSetTaskStorageValue(index, &here);
    const MPTaskID mine = MPCurrentTaskID();

    struct Shared {
        TaskStorageIndex index;
        MPSemaphoreID done;
        TaskStorageValue seenBefore;
        MPTaskID self;
    } shared { index, nullptr, &here, nullptr };
    ASSERT_EQ(MPCreateSemaphore(1, 0, &shared.done), noErr);
    MPTaskID task = nullptr;
    auto entry = [](void* parameter) -> OSStatus {
        auto* s = static_cast<Shared*>(parameter);
        s->seenBefore = MPGetTaskStorageValue(s->index);
        s->self = MPCurrentTaskID();
        MPSignalSemaphore(s->done);
        return noErr;
    };
    ASSERT_EQ(MPCreateTask(entry, &shared, 0x10000, nullptr, nullptr, nullptr, 0, &task), noErr);
    ASSERT_EQ(MPWaitOnSemaphore(shared.done, 5000), noErr);
    EXPECT_EQ(shared.seenBefore, nullptr);
    EXPECT_EQ(shared.self, task);
    EXPECT_NE(mine, task);
    EXPECT_EQ(MPCurrentTaskID(), mine);
    EXPECT_EQ(MPGetTaskStorageValue(index), &here);
    MPDeleteSemaphore(shared.done);
    MPDeallocateTaskStorageIndex(index);
}

TEST(Multiprocessing, DelayUntilWaitsForTheGivenUptime)
{
    const AbsoluteTime start = UpTime();
    AbsoluteTime until = AddDurationToAbsolute(20, start);
    EXPECT_EQ(MPDelayUntil(&until), noErr);
    EXPECT_GE(AbsoluteToNanoseconds(UpTime() - start), 20000000u);
    EXPECT_EQ(DurationToAbsolute(kDurationMicrosecond), 1000u);
    EXPECT_EQ(DurationToAbsolute(3), 3000000u);
    EXPECT_GE(MPProcessorsScheduled(), 1u);
    EXPECT_GE(MPProcessors(), MPProcessorsScheduled());
}

TEST(MachTime, TimebaseCountsNanoseconds)
{
    mach_timebase_info_data_t info {};
    ASSERT_EQ(mach_timebase_info(&info), 0);
    EXPECT_EQ(info.numer, 1u);
    EXPECT_EQ(info.denom, 1u);
    const uint64_t a = mach_absolute_time();
    const uint64_t b = mach_absolute_time();
    EXPECT_LE(a, b);
}

TEST(OSAtomic, AddAndCompareAndSwapAreExactUnderContention)
{
    volatile int32_t counter = 0;
    volatile int64_t wide = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                OSAtomicAdd32Barrier(1, &counter);
                int64_t seen;
                do {
                    seen = std::atomic_ref<int64_t>(*const_cast<int64_t*>(&wide)).load();
                } while (!OSAtomicCompareAndSwap64Barrier(seen, seen + 3, &wide));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(wide, 120000);
    volatile int32_t value = 5;
    EXPECT_FALSE(OSAtomicCompareAndSwap32Barrier(4, 9, &value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(OSAtomicCompareAndSwap32Barrier(5, 9, &value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(OSAtomicAdd32Barrier(-2, &value), 7);
}

}  // namespace
