/*
 * Checks the Multiprocessing Services calls (events, semaphores, critical regions, queues, tasks
 * and delays), the deadline arithmetic in MPDeadlineAfter, and the Mach time and OSAtomic
 * functions. Small tests pin down exact status codes, often using a helper thread joined at once
 * so its result can be read without a lock. The contention tests run many threads and then check
 * totals that a lost wake-up, lost message or broken exclusion would upset. Timeouts are
 * Durations: positive values are milliseconds, negative ones microseconds, beside the immediate
 * and forever constants.
 */
#include "sdk/macos/src/MPDeadline.h"

#include <CoreServices/CoreServices.h>
#include <libkern/OSAtomic.h>
#include <mach/mach_time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Flags set before a wait are ORed together, so 0x1 and 0x4 arrive as 0x5 in one wait. That wait
// clears them, which is why both the immediate and the 5 ms wait after it time out.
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

// The maximum comes first and the initial count second, so (1, 2) is refused for starting above
// its maximum. With (2, 1) the count goes 1 to 2, refuses to reach 3, then two waits bring it to 0
// and the third times out after 3 ms.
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
    // Another thread has to make this try, since the holder itself would simply be let in again.
    std::thread([&] { other = MPEnterCriticalRegion(region, kDurationImmediate); }).join();
    EXPECT_EQ(other, kMPTimeoutErr);
    OSStatus notHeld = noErr;
    std::thread([&] { notHeld = MPExitCriticalRegion(region); }).join();
    EXPECT_EQ(notHeld, kMPInvalidIDErr);  // held by this thread, not by that one
    // One exit for each of the two entries; only after the second can another thread enter.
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
    // Deliberately a plain long: only the region protects it, so two holders at once could lose an
    // increment.
    long counter = 0;
    std::atomic<int> inside{0}, overlaps{0}, immediateMisses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // About one round in seven tries without waiting, staggered by thread. Of the
                // rest, each fifth round waits at most a second and the others forever: for thread
                // 0, round 7 is immediate, round 5 timed and round 1 unlimited.
                const bool immediate = (i + t) % 7 == 0;
                const Duration timeout = immediate ? kDurationImmediate : (i % 5 == 0 ? 1000 * kDurationMillisecond : kDurationForever);
                const OSStatus status = MPEnterCriticalRegion(region, timeout);
                if (status != noErr) {
                    // Only a timeout of an immediate try counts as an allowed miss. Any other
                    // failure also skips the increment but is not counted, so the final sum comes
                    // out short and the test fails.
                    immediateMisses += status == kMPTimeoutErr && immediate;
                    continue;
                }
                ASSERT_EQ(MPEnterCriticalRegion(region, kDurationImmediate), noErr);  // nested
                // fetch_add returns the value before the addition; anything but 0 means another
                // thread was inside as well.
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
    // Repeats the choice made in the threads to bound the misses: 22858 of the 160000 rounds are
    // immediate.
    const int immediateTries = [&] {
        int n = 0;
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kRounds; ++i)
                n += (i + t) % 7 == 0;
        return n;
    }();
    // Each round either added one or was a counted miss, so the two together must make 160000.
    EXPECT_EQ(counter, long(kThreads) * kRounds - immediateMisses.load());
    EXPECT_LE(immediateMisses.load(), immediateTries);
    EXPECT_EQ(MPEnterCriticalRegion(region, kDurationImmediate), noErr);  // nobody holds it now
    MPExitCriticalRegion(region);
    MPDeleteCriticalRegion(region);
}

// The region counts its holder's entries. An exit by a stranger must fail without lowering that
// count, and an exit with no holder gives a different error from an exit by the wrong thread.
TEST(Multiprocessing, CriticalRegionExitCountsDownAndRefusesOthers)
{
    MPCriticalRegionID region = nullptr;
    ASSERT_EQ(MPCreateCriticalRegion(&region), noErr);
    EXPECT_EQ(MPExitCriticalRegion(region), kMPInsufficientResourcesErr);  // never entered
    ASSERT_EQ(MPEnterCriticalRegion(region, kDurationForever), noErr);
    ASSERT_EQ(MPEnterCriticalRegion(region, kDurationForever), noErr);

    OSStatus strangerExit = noErr, strangerEnter = noErr;
    std::thread([&] {
        strangerExit = MPExitCriticalRegion(region);
        strangerEnter = MPEnterCriticalRegion(region, kDurationImmediate);
    }).join();
    EXPECT_EQ(strangerExit, kMPInvalidIDErr);
    EXPECT_EQ(strangerEnter, kMPTimeoutErr);  // still held after the stranger's exit

    // Two entries allow exactly two exits; the third finds the region free and is refused.
    EXPECT_EQ(MPExitCriticalRegion(region), noErr);
    EXPECT_EQ(MPExitCriticalRegion(region), noErr);
    EXPECT_EQ(MPExitCriticalRegion(region), kMPInsufficientResourcesErr);
    std::thread([&] {
        strangerEnter = MPEnterCriticalRegion(region, kDurationImmediate);
        MPExitCriticalRegion(region);
    }).join();
    EXPECT_EQ(strangerEnter, noErr);
    EXPECT_EQ(MPDeleteCriticalRegion(region), noErr);
    EXPECT_EQ(MPEnterCriticalRegion(nullptr, kDurationImmediate), kMPInvalidIDErr);
    EXPECT_EQ(MPExitCriticalRegion(nullptr), kMPInvalidIDErr);
}

// The count starts at its maximum of 1, so a signal has no room until a wait takes it to 0.
TEST(Multiprocessing, SemaphoreCreatedFullRefusesASignal)
{
    MPSemaphoreID semaphore = nullptr;
    ASSERT_EQ(MPCreateSemaphore(1, 1, &semaphore), noErr);
    EXPECT_EQ(MPSignalSemaphore(semaphore), kMPInsufficientResourcesErr);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), noErr);
    EXPECT_EQ(MPSignalSemaphore(semaphore), noErr);
    MPDeleteSemaphore(semaphore);
    EXPECT_EQ(MPCreateSemaphore(1, 1, nullptr), paramErr);
}

// Flags are bits, not a count: setting 0x3 twice still leaves 0x3, received by a single wait.
TEST(Multiprocessing, EventSetAgainWithTheSameFlagsIsReceivedOnceAndCleared)
{
    MPEventID event = nullptr;
    ASSERT_EQ(MPCreateEvent(&event), noErr);
    EXPECT_EQ(MPSetEvent(event, 0x3), noErr);
    EXPECT_EQ(MPSetEvent(event, 0x3), noErr);
    MPEventFlags received = 0;
    // Starts at a value other than noErr, so the check below proves that the wait itself
    // succeeded.
    OSStatus waited = -1;
    // The flags are set before the thread starts, so even a wait without limit returns.
    std::thread([&] { waited = MPWaitForEvent(event, &received, kDurationForever); }).join();
    EXPECT_EQ(waited, noErr);
    EXPECT_EQ(received, 0x3u);
    EXPECT_EQ(MPWaitForEvent(event, nullptr, kDurationImmediate), kMPTimeoutErr);  // flags now 0
    MPDeleteEvent(event);
}

TEST(Multiprocessing, QueueDeliversMessagesInOrderAndTimesOutAtOnceWhenEmpty)
{
    MPQueueID queue = nullptr;
    EXPECT_EQ(MPCreateQueue(nullptr), paramErr);
    ASSERT_EQ(MPCreateQueue(&queue), noErr);

    // A recognisable value, to show that a wait that times out leaves the caller's variable alone.
    void* a = reinterpret_cast<void*>(1);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(MPWaitOnQueue(queue, &a, nullptr, nullptr, kDurationImmediate), kMPTimeoutErr);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));  // no wait at all
    EXPECT_EQ(a, reinterpret_cast<void*>(1));                                       // untouched

    // The three parameters differ by factors of ten, so a swapped pair would show: message 2
    // carries 2, 20 and 200.
    for (intptr_t m = 1; m <= 3; ++m)
        ASSERT_EQ(MPNotifyQueue(queue, reinterpret_cast<void*>(m), reinterpret_cast<void*>(m * 10),
                                reinterpret_cast<void*>(m * 100)),
                  noErr);
    for (intptr_t m = 1; m <= 3; ++m) {
        void *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
        ASSERT_EQ(MPWaitOnQueue(queue, &p1, &p2, &p3, kDurationImmediate), noErr);
        EXPECT_EQ(p1, reinterpret_cast<void*>(m));
        EXPECT_EQ(p2, reinterpret_cast<void*>(m * 10));
        EXPECT_EQ(p3, reinterpret_cast<void*>(m * 100));
    }
    // Any parameter pointer may be missing; the message is still taken.
    MPNotifyQueue(queue, nullptr, reinterpret_cast<void*>(7), nullptr);
    void* second = nullptr;
    EXPECT_EQ(MPWaitOnQueue(queue, nullptr, &second, nullptr, kDurationImmediate), noErr);
    EXPECT_EQ(second, reinterpret_cast<void*>(7));
    EXPECT_EQ(MPWaitOnQueue(queue, nullptr, nullptr, nullptr, 5), kMPTimeoutErr);

    // Messages still pending go with the queue.
    MPNotifyQueue(queue, nullptr, nullptr, nullptr);
    MPNotifyQueue(queue, nullptr, nullptr, nullptr);
    EXPECT_EQ(MPDeleteQueue(queue), noErr);
    EXPECT_EQ(MPNotifyQueue(nullptr, nullptr, nullptr, nullptr), kMPInvalidIDErr);
    EXPECT_EQ(MPWaitOnQueue(nullptr, nullptr, nullptr, nullptr, kDurationImmediate), kMPInvalidIDErr);
    EXPECT_EQ(MPDeleteQueue(nullptr), kMPInvalidIDErr);
}

// Several senders and receivers on one queue, receivers sleeping forever or
// on short timeouts: every message arrives exactly once, and each sender's
// messages arrive in the order sent.
TEST(Multiprocessing, QueueUnderManySendersAndReceiversLosesAndReordersNothing)
{
    MPQueueID queue = nullptr;
    ASSERT_EQ(MPCreateQueue(&queue), noErr);
    constexpr int kSenders = 4, kReceivers = 3, kMessages = 5000;
    // One list for each pair of receiver and sender, so no two threads append to the same list and
    // no lock is needed. Receiver 2 and sender 1 use 2 * 4 + 1, slot 9 of 12.
    std::vector<std::vector<intptr_t>> seen(kReceivers * kSenders);
    std::vector<std::thread> threads;
    for (int r = 0; r < kReceivers; ++r) {
        threads.emplace_back([&, r] {
            for (;;) {
                void *from = nullptr, *index = nullptr, *stop = nullptr;
                // Receiver 0 wakes every 2 ms and tries again while the others sleep until a
                // message comes, which mixes expiring waits with indefinite ones.
                const OSStatus status = MPWaitOnQueue(queue, &from, &index, &stop, r == 0 ? 2 : kDurationForever);
                if (status == kMPTimeoutErr)
                    continue;
                ASSERT_EQ(status, noErr);
                // The third parameter alone marks the end. Sender 0's first message has null for
                // both other parameters and must still count as an ordinary message.
                if (stop != nullptr)
                    return;
                seen[r * kSenders + reinterpret_cast<intptr_t>(from)].push_back(reinterpret_cast<intptr_t>(index));
            }
        });
    }
    std::vector<std::thread> senders;
    for (intptr_t s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (intptr_t i = 0; i < kMessages; ++i)
                ASSERT_EQ(MPNotifyQueue(queue, reinterpret_cast<void*>(s), reinterpret_cast<void*>(i), nullptr), noErr);
        });
    }
    // The senders finish first, so the stop messages queue up behind every real one. Each receiver
    // leaves at its first stop message, hence one for each receiver.
    for (std::thread& t : senders)
        t.join();
    for (int r = 0; r < kReceivers; ++r)
        MPNotifyQueue(queue, nullptr, nullptr, reinterpret_cast<void*>(1));
    for (std::thread& t : threads)
        t.join();

    for (int s = 0; s < kSenders; ++s) {
        std::vector<bool> arrived(kMessages, false);
        for (int r = 0; r < kReceivers; ++r) {
            const std::vector<intptr_t>& got = seen[r * kSenders + s];
            // Order can be checked only within what one receiver took from one sender; how the
            // receivers interleaved is not recorded. Being sorted does not exclude repeats, so
            // arrived catches those across all receivers.
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "sender " << s << ", receiver " << r;
            for (intptr_t i : got) {
                EXPECT_FALSE(arrived[i]) << "message " << i << " of sender " << s << " twice";
                arrived[i] = true;
            }
        }
        EXPECT_EQ(std::count(arrived.begin(), arrived.end(), true), kMessages) << "sender " << s;
    }
    MPDeleteQueue(queue);
}

TEST(Multiprocessing, DeletingAQueueLetsItsWaitersOut)
{
    MPQueueID queue = nullptr;
    ASSERT_EQ(MPCreateQueue(&queue), noErr);
    std::atomic<int> waiting{0};
    std::vector<OSStatus> results(2, noErr);
    std::vector<std::thread> waiters;
    for (int w = 0; w < 2; ++w) {
        waiters.emplace_back([&, w] {
            ++waiting;
            // One waiter has no limit and the other a minute, so neither can end by timeout within
            // the short time before the delete. Each writes only its own element of results.
            results[w] = MPWaitOnQueue(queue, nullptr, nullptr, nullptr, w == 0 ? kDurationForever : 60000);
        });
    }
    // The counter rises just before the wait begins, so reaching 2 does not yet prove that both
    // are waiting; the short sleep below gives them time to get there.
    while (waiting.load() < 2)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them reach the wait
    EXPECT_EQ(MPDeleteQueue(queue), noErr);
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(results[0], kMPDeletedErr);
    EXPECT_EQ(results[1], kMPDeletedErr);
}

// Nanoseconds must stay below 1000000000, so a sum of exactly that much carries. For 5.5 s plus
// 2500 ms, 500000000 + 500000000 becomes 0 with one second carried: 5 + 2 + 1 = 8.
TEST(Multiprocessing, DeadlineNanosecondsCarryIntoTheSeconds)
{
    struct Case {
        timespec now;
        Duration timeout;
        timespec deadline;
    };
    const Case cases[] = {
        { { 5, 999000000 }, 1, { 6, 0 } },                                  // exactly 1,000,000,000 ns
        { { 5, 999999999 }, -1, { 6, 999 } },                               // 1 microsecond
        { { 5, 0 }, 1500, { 6, 500000000 } },                               // 1.5 seconds
        { { 5, 500000000 }, 2500, { 8, 0 } },
        { { 5, 1 }, 999, { 5, 999000001 } },                                // no carry
    };
    for (const Case& c : cases) {
        const timespec got = MPDeadlineAfter(c.now, c.timeout);
        EXPECT_EQ(got.tv_sec, c.deadline.tv_sec) << c.now.tv_sec << "." << c.now.tv_nsec << " + " << c.timeout;
        EXPECT_EQ(got.tv_nsec, c.deadline.tv_nsec) << c.now.tv_sec << "." << c.now.tv_nsec << " + " << c.timeout;
    }
}

// A storage index is shared by all tasks, but each has its own value under it. The new task must
// therefore read null although this thread has already stored &here, and this thread's value must
// survive the task.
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
        // seenBefore starts as &here, so finding null later proves that the task really read its
        // own empty slot.
        MPTaskID self;
    } shared { index, nullptr, &here, nullptr };
    ASSERT_EQ(MPCreateSemaphore(1, 0, &shared.done), noErr);
    MPTaskID task = nullptr;
    // Without captures the lambda converts to the plain function pointer a task entry needs;
    // everything it uses comes through the parameter.
    auto entry = [](void* parameter) -> OSStatus {
        auto* s = static_cast<Shared*>(parameter);
        s->seenBefore = MPGetTaskStorageValue(s->index);
        s->self = MPCurrentTaskID();
        // Signalled after both fields are written, so the waiting test reads finished values.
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
    // 20 ms is 20000000 ns. The wait may overrun but must not end early, so only the lower bound
    // is checked.
    EXPECT_GE(AbsoluteToNanoseconds(UpTime() - start), 20000000u);
    // Absolute time counts nanoseconds here: a microsecond is 1000 units and 3 ms is 3000000.
    EXPECT_EQ(DurationToAbsolute(kDurationMicrosecond), 1000u);
    EXPECT_EQ(DurationToAbsolute(3), 3000000u);
    EXPECT_GE(MPProcessorsScheduled(), 1u);
    EXPECT_GE(MPProcessors(), MPProcessorsScheduled());
}

// A ratio of 1 to 1 means that ticks need no conversion to nanoseconds. Two readings may be equal,
// but the later one must not be smaller.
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

// Four threads of 10000 rounds add 1 to one counter and 3 to the other, so lost updates would
// leave less than 40000 or 120000.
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
                    // Reads the 64-bit value atomically while other threads change it. If one of
                    // them gets in before the swap, the swap fails and the loop starts over from a
                    // fresh value.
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
    // A swap whose expected value does not match reports false and leaves the variable as it was.
    EXPECT_FALSE(OSAtomicCompareAndSwap32Barrier(4, 9, &value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(OSAtomicCompareAndSwap32Barrier(5, 9, &value));
    EXPECT_EQ(value, 9);
    // The add returns the new value, 9 - 2 = 7, not the one before it.
    EXPECT_EQ(OSAtomicAdd32Barrier(-2, &value), 7);
}

}  // namespace
