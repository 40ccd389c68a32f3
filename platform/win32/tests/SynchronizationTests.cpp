/*
 * Exercises threads, critical sections, events, semaphores, waits and interlocked operations
 * through their Win32 calls, partly on one thread with zero timeouts and partly with real
 * contention. Worker threads receive a pointer to a small record on the test's stack, do their
 * part and report through counters or exit codes. The test therefore waits for them before it
 * reads the totals or lets the record go. Tests that use CreateThread first hold an object that
 * marks the shell core as initialised, while those that need only a second caller use std::thread.
 * Handles are closed once the waiting is done, except where early closing is itself being tested.
 */
#include <windows.h>

#include "platform/win32/ShellSupport.h"
#include "platform/win32/ThreadHandle.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// One record is shared by every worker of a round. It only borrows its pointers, so the section
// and the total must outlive the workers.
struct CountingJob {
    CRITICAL_SECTION* section;
    long* total;
    int rounds;
};

DWORD CountUnderSection(LPVOID parameter)
{
    auto* job = static_cast<CountingJob*>(parameter);
    for (int i = 0; i < job->rounds; ++i) {
        EnterCriticalSection(job->section);
        EnterCriticalSection(job->section);  // recursive for the holder
        // The total is a plain long, so the section alone keeps increments from being lost.
        // Entering twice means that leaving once must not yet let another worker in.
        ++*job->total;
        LeaveCriticalSection(job->section);
        LeaveCriticalSection(job->section);
    }
    // A value other than 0, so that the exit code read later is known to come from here.
    return 7;
}

TEST(Win32Threads, EightWorkersUnderOneCriticalSectionReachTheExactTotal)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    // The same work runs with and without a spin count, which may change how a thread waits but
    // not the result.
    for (const DWORD spin : { 0u, 4000u }) {
        CRITICAL_SECTION section;
        ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, spin));
        long total = 0;
        CountingJob job { &section, &total, 2000 };
        std::vector<HANDLE> threads;
        for (int i = 0; i < 8; ++i) {
            DWORD id = 0;
            // The second argument is the stack size. Odd workers ask for 64 KiB and even ones take
            // the default, so both ways of creating a thread are used.
            HANDLE thread = CreateThread(nullptr, i % 2 ? 0x10000 : 0, CountUnderSection, &job, 0, &id);
            ASSERT_NE(thread, nullptr);
            EXPECT_NE(id, 0u);
            threads.push_back(thread);
        }
        // Waiting for all eight makes it valid to read the total without the section, and then to
        // delete the section.
        EXPECT_EQ(WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
        for (HANDLE thread : threads) {
            DWORD code = 0;
            EXPECT_TRUE(GetExitCodeThread(thread, &code));
            EXPECT_EQ(code, 7u);
            EXPECT_TRUE(CloseHandle(thread));
        }
        EXPECT_EQ(total, 8 * 2000);
        DeleteCriticalSection(&section);
    }
}

TEST(Win32Threads, TryEnterSucceedsOnlyWhenTheSectionWasTaken)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    ASSERT_TRUE(TryEnterCriticalSection(&section));
    BOOL other = TRUE;
    // The attempt runs on another thread because the section can be entered again by its holder,
    // which would succeed here and prove nothing.
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&section);
    std::thread([&] {
        other = TryEnterCriticalSection(&section);
        // A section must be left by the thread that entered it, so the release happens inside this
        // thread and only if it got in.
        if (other)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(other);
    DeleteCriticalSection(&section);
}

// The pointer itself carries the number of milliseconds, so there is no record that has to be kept
// alive.
DWORD SleepThenReturn(LPVOID parameter)
{
    Sleep(DWORD(reinterpret_cast<uintptr_t>(parameter)));
    return 0;
}

TEST(Win32Threads, ThreadWaitGivesObjectOrTimeout)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    struct Case {
        DWORD threadMs;
        DWORD waitMs;
        DWORD expected;
    };
    // The columns are the running time, the wait limit and the result. A thread of 100 ms ends
    // well within 2000 ms, and one of 3000 ms outlasts it.
    const Case cases[] = {
        { 100, 2000, WAIT_OBJECT_0 },
        { 3000, 2000, WAIT_TIMEOUT },
        { 50, INFINITE, WAIT_OBJECT_0 },
    };
    for (const Case& c : cases) {
        HANDLE thread = CreateThread(nullptr, 0, SleepThenReturn, reinterpret_cast<LPVOID>(uintptr_t(c.threadMs)), 0,
                                     nullptr);
        ASSERT_NE(thread, nullptr);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(thread, c.waitMs), c.expected) << c.threadMs << " / " << c.waitMs;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (c.expected == WAIT_TIMEOUT) {
            // A timeout must not come early. The thread is still running then, so its exit code
            // reads as STILL_ACTIVE.
            EXPECT_GE(waited, std::chrono::milliseconds(c.waitMs));
            DWORD code = 0;
            GetExitCodeThread(thread, &code);
            EXPECT_EQ(code, STILL_ACTIVE);
            // A timed-out wait leaves the handle usable, and a second wait sees the thread through
            // its remaining second or so.
            EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        }
        // Closing a handle while the thread still runs must not free it under the thread.
        CloseHandle(thread);
    }
}

TEST(Win32Threads, CreateThreadMakesNoThreadUntilTheShellCoreIsInitialised)
{
    // This needs a process in which no earlier test has left the core initialised; otherwise the
    // first CreateThread below would succeed.
    ASSERT_FALSE(QEL::IsCoreInitialised());
    std::atomic<int> runs{0};
    const LPTHREAD_START_ROUTINE count = [](LPVOID p) -> DWORD {
        static_cast<std::atomic<int>*>(p)->fetch_add(1);
        return 0;
    };
    // A value that can be recognised afterwards, to show that a refused call does not write the
    // id.
    DWORD id = 7;
    EXPECT_EQ(CreateThread(nullptr, 0, count, &runs, 0, &id), nullptr);
    EXPECT_EQ(id, 7u);  // untouched: there is no thread
    {
        // The inner scope limits how long the core counts as initialised. Creation works inside it
        // and is refused again after it.
        QEL::CoreInitialisedForTest core;
        HANDLE thread = CreateThread(nullptr, 0, count, &runs, 0, &id);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    EXPECT_EQ(CreateThread(nullptr, 0, count, &runs, 0, nullptr), nullptr);  // shut down again
    // Gives a thread that was started in spite of the refusal time to run and show up in the
    // count, which must be 1 from the thread in the scope.
    Sleep(20);
    EXPECT_EQ(runs.load(), 1);
}

TEST(Win32Threads, ClosingARunningThreadHandleLeavesTheThreadAlone)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    struct Waiter {
        HANDLE event;
        std::atomic<bool> woken{false};
    } waiter{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* w = static_cast<Waiter*>(p);
        WaitForSingleObject(w->event, INFINITE);
        w->woken = true;
        return 0;
    }, &waiter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread cannot pass its wait before SetEvent below, so it is certain to be unfinished
    // when its handle is closed.
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(waiter.event);
    // The event and the waiter record stay until the thread is past its wait,
    // however slowly it is scheduled.
    for (int i = 0; i < 500 && !waiter.woken; ++i)
        Sleep(10);
    // With the handle closed the thread can no longer be waited for, so the flag was polled for up
    // to 500 times 10 ms, about five seconds.
    EXPECT_TRUE(waiter.woken) << "the thread ran on after its handle was closed";
    CloseHandle(waiter.event);
}

// The four waiters of a round share this record; the counter is atomic because they may wake at
// the same moment.
struct WaiterJob {
    HANDLE event;
    std::atomic<int>* woken;
};

DWORD WaitOnEvent(LPVOID parameter)
{
    auto* job = static_cast<WaiterJob*>(parameter);
    // The limit of 3 seconds lets waiters that are not released finish on their own, so the test
    // can wait for every thread without hanging.
    if (WaitForSingleObject(job->event, 3000) == WAIT_OBJECT_0)
        ++*job->woken;
    return 0;
}

TEST(Win32Events, AutoResetWakesOneWaiterAndManualResetWakesAll)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    struct Case {
        BOOL manualReset;
        int expectedWoken;
    };
    // The auto-reset event lets one of the four through and the other three time out, so that
    // round lasts about three seconds. The manual one stays set and releases all four.
    for (const Case c : { Case { FALSE, 1 }, Case { TRUE, 4 } }) {
        HANDLE event = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        std::atomic<int> woken { 0 };
        WaiterJob job { event, &woken };
        std::vector<HANDLE> threads;
        for (int i = 0; i < 4; ++i)
            threads.push_back(CreateThread(nullptr, 0, WaitOnEvent, &job, 0, nullptr));
        // Gives the threads time to reach their wait. The count of 0 then shows that nobody passes
        // before the event is set.
        Sleep(50);
        EXPECT_EQ(woken.load(), 0);
        SetEvent(event);
        for (HANDLE thread : threads) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        EXPECT_EQ(woken.load(), c.expectedWoken) << "manual reset " << c.manualReset;
        CloseHandle(event);
    }
}

TEST(Win32Events, ManualResetStaysSetUntilResetAndAutoResetLetsOneThrough)
{
    // Created already set, so two waits in a row succeed without a SetEvent; only ResetEvent stops
    // them.
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);

    HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    SetEvent(automatic);
    // Setting an event that is already set adds nothing. Two calls let one wait through and the
    // next one times out, unlike a semaphore, which would count both.
    SetEvent(automatic);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 10), WAIT_TIMEOUT);
    CloseHandle(automatic);
}

TEST(Win32Events, NamedObjectsAreSharedWithinTheirKind)
{
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "Shared Name");
    ASSERT_NE(first, nullptr);
    // The name already exists, so the same handle comes back and the last error tells the caller
    // that nothing new was made.
    HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "Shared Name");
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Events and semaphores share one set of names. A name taken by an event cannot be used for a
    // semaphore, and the call fails instead of returning the wrong kind of object.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 1, "Shared Name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetEvent(second);
    // Each creation counts as one use, so each needs its own CloseHandle, even though both handles
    // have the same value.
    CloseHandle(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);  // still alive after one close
    CloseHandle(first);
    // The last close has freed the name. This is a new object: it is not set, although the old one
    // was, and the last error no longer says that it exists.
    HANDLE fresh = CreateEventA(nullptr, FALSE, FALSE, "Shared Name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
}

TEST(Win32Semaphores, BadCountsGiveNullAndBadArguments)
{
    struct Case {
        LONG initial;
        LONG maximum;
    };
    // The rows are a negative start, a maximum of zero, a negative maximum, and a start above the
    // maximum.
    for (const Case c : { Case { -1, 1 }, Case { 0, 0 }, Case { 0, -3 }, Case { 3, 2 } }) {
        // Cleared each time so that an error left by the row before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
        EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
    }
}

TEST(Win32Semaphores, ReleaseSemaphoreReportsPreviousCountAndRefusesPastTheMaximum)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    // The count is 2 and adding 2 would pass the maximum of 3, so the whole release is refused.
    // After the wait takes one, the next release reports 1 as the previous count, which shows that
    // the refused call added nothing.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    // The count is now 1 + 2 = 3, so exactly three waits succeed and the fourth times out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
    CloseHandle(semaphore);
}

TEST(Win32Semaphores, ProducerAndConsumersHandOverEveryCount)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    // The maximum equals the number of releases, so none is refused even if no consumer has run
    // yet.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
    std::atomic<int> taken { 0 };
    struct Job {
        HANDLE semaphore;
        std::atomic<int>* taken;
    } job { semaphore, &taken };
    std::vector<HANDLE> consumers;
    for (int i = 0; i < 4; ++i) {
        consumers.push_back(CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            auto* j = static_cast<Job*>(p);
            // Four consumers taking 250 each use up exactly the 1000 counts released. A lost count
            // would leave one of them waiting for good.
            for (int k = 0; k < 250; ++k) {
                if (WaitForSingleObject(j->semaphore, INFINITE) == WAIT_OBJECT_0)
                    ++*j->taken;
            }
            return 0;
        }, &job, 0, nullptr));
    }
    for (int i = 0; i < 1000; ++i)
        ReleaseSemaphore(semaphore, 1, nullptr);
    // The limit of 10 seconds turns a lost count into a failed check at this point.
    EXPECT_EQ(WaitForMultipleObjects(DWORD(consumers.size()), consumers.data(), TRUE, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(taken.load(), 1000);
    for (HANDLE consumer : consumers)
        CloseHandle(consumer);
    CloseHandle(semaphore);
}

// A zero timeout tests the object and returns: the engine's job dispatch
// polls every worker's semaphore this way, many times a frame, and a poll
// that gave up the processor made the main thread's frame several times
// longer. Counted by the thread's voluntary context switches, not by time.
TEST(Win32Semaphores, AZeroTimeoutPollTakesWhatIsThereAndNeverSleeps)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 2, nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(semaphore, nullptr);
    ASSERT_NE(event, nullptr);
    // The two polls use up the starting count of 2, which the previous count of 0 below confirms.
    // The extra count and the event are then taken as well, so both objects are empty when the
    // measured loop begins.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    LONG previous = -1;
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);  // both polls took a count
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    constexpr int kPolls = 2000;
    // RUSAGE_THREAD counts this thread alone, so switches made by other threads do not disturb the
    // result.
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    int timeouts = 0;
    for (int i = 0; i < kPolls; ++i) {
        timeouts += WaitForSingleObject(semaphore, 0) == WAIT_TIMEOUT;
        timeouts += WaitForSingleObject(event, 0) == WAIT_TIMEOUT;
    }
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    // Every poll has to find nothing; a success would mean that the loop had not measured the
    // empty case. The limit of 40 on switches leaves room for a few that have other causes.
    EXPECT_EQ(timeouts, 2 * kPolls);
    // A poll that waited until its (past) deadline slept once each: 4,000 here.
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 40);
    CloseHandle(event);
    CloseHandle(semaphore);
}

TEST(Win32Handles, NullAndInvalidHandlesAreHarmless)
{
    EXPECT_TRUE(CloseHandle(nullptr));
    EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
    // A wait on a null handle counts as satisfied at once, although a time limit is given. The
    // wait on several objects differs: with only a null handle in its list it fails.
    EXPECT_EQ(WaitForSingleObject(nullptr, 10), WAIT_OBJECT_0);
    EXPECT_TRUE(SetEvent(nullptr));
    EXPECT_TRUE(ResetEvent(nullptr));
    HANDLE none[] = { nullptr };
    EXPECT_EQ(WaitForMultipleObjects(1, none, FALSE, 0), WAIT_FAILED);
}

TEST(Win32Handles, WaitForAnyReportsTheObjectThatIsReady)
{
    HANDLE events[3] = { CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                         CreateEventA(nullptr, FALSE, FALSE, nullptr) };
    // With no event set the wait has to run out, which also shows that all three start unset.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(events[2]);
    });
    // The result is WAIT_OBJECT_0 plus the index of the ready object, here 2 for the third event.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 5000), WAIT_OBJECT_0 + 2);
    // The setter must be finished with the events before they are closed.
    setter.join();
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(Win32Interlocked, OperationsReturnTheDocumentedValues)
{
    volatile LONG value = 5;
    // Increment and decrement return the new value, while the exchange calls return the one they
    // found. Mixing the two up puts a caller off by one step.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(InterlockedExchange(&value, 2), 15);
    // The new value comes second and the expected one third. The value is 2 and not 3, so nothing
    // is stored.
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 3), 2);  // differs: unchanged, returns what it found
    EXPECT_EQ(value, 2);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 2), 2);
    EXPECT_EQ(value, 9);
    // A value that needs more than 32 bits, so a comparison of only the low half would be noticed.
    volatile LONGLONG wide = 1LL << 40;
    EXPECT_EQ(InterlockedCompareExchange64(&wide, 7, 1LL << 40), 1LL << 40);
    EXPECT_EQ(wide, 7);
    EXPECT_EQ(InterlockedCompareExchange64(&wide, 8, 6), 7);
}

TEST(Win32Interlocked, CountersStayExactAcrossThreads)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    volatile LONG counter = 0;
    volatile LONGLONG packed = 0;
    std::vector<HANDLE> threads;
    struct Shared {
        volatile LONG* counter;
        volatile LONGLONG* packed;
    } shared { &counter, &packed };
    for (int i = 0; i < 6; ++i) {
        threads.push_back(CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            for (int k = 0; k < 5000; ++k) {
                InterlockedIncrement(s->counter);
                // Exchanging 0 for 0 changes nothing and works as an atomic 64-bit read.
                LONGLONG seen = InterlockedCompareExchange64(s->packed, 0, 0);
                // The new value is stored only if nobody changed it since it was read; otherwise
                // it is read again and retried. Six threads with 5000 rounds each must therefore
                // reach exactly 30000.
                while (InterlockedCompareExchange64(s->packed, seen + 1, seen) != seen)
                    seen = InterlockedCompareExchange64(s->packed, 0, 0);
            }
            return 0;
        }, &shared, 0, nullptr));
    }
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_EQ(counter, 30000);
    EXPECT_EQ(packed, 30000);
}

TEST(Win32Sleep, SleepWaitsAtLeastTheGivenTime)
{
    const auto start = std::chrono::steady_clock::now();
    Sleep(0);
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // The result 0 means that the full time passed, even though the sleep may be interrupted.
    EXPECT_EQ(SleepEx(5, TRUE), 0u);
}

TEST(Win32Threads, EveryThreadHasItsOwnRecordAndId)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    // This thread is not made by CreateThread, so an id must also be given to threads that were
    // started in another way.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
    EXPECT_NE(QEL::CurrentThreadInfo(), nullptr);
}

}  // namespace
