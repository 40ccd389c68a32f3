/*
 * These tests drive event loop timers and run loop sources by running a thread's loop for short,
 * bounded turns and then reading what the callbacks recorded. Each callback gets a log struct
 * through its untyped data pointer, counts into it and, in some cases, notes the thread it ran on.
 * The tests outside the worker threads share one loop per process, so each removes its own timers
 * and sources before it ends. Clock limits are loose where a loaded machine could delay a thread.
 */
#include "Carbon/EventLoopTimers.h"
#include "CoreFoundation/CFRunLoop.h"
#include "CoreFoundation/CFString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The count is atomic because one test reads it while another thread's loop runs the callback. The
// thread id is plain, so it may be read only on the thread that runs the loop.
struct TickLog {
    std::atomic<int> ticks{0};
    std::thread::id lastThread;
    EventLoopTimerRef removeOnTick = nullptr;
};

void CountTick(EventLoopTimerRef, void* data)
{
    auto* log = static_cast<TickLog*>(data);
    log->lastThread = std::this_thread::get_id();
    ++log->ticks;
}

void RemoveSelfOnTick(EventLoopTimerRef timer, void* data)
{
    auto* log = static_cast<TickLog*>(data);
    ++log->ticks;
    // This runs inside the timer's own callback, so a removal that waited here for the running
    // callback would wait for itself.
    RemoveEventLoopTimer(timer);
}

TEST(EventLoopTimers, FireOnlyWhileTheInstallingThreadRunsItsLoop)
{
    TickLog log;
    EventLoopTimerRef timer = nullptr;
    std::thread worker([&] {
        // A failed ASSERT in this lambda leaves only the lambda; the test body still reaches the
        // join.
        ASSERT_EQ(0, InstallEventLoopTimer(GetCurrentEventLoop(), 0.0, 0.01, NewEventLoopTimerUPP(CountTick), &log, &timer));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(0, log.ticks.load()) << "a loop nobody runs fires nothing";
        // The loop runs in short turns until the timer has fired three
        // times, however long a loaded machine keeps this thread waiting.
        const auto start = std::chrono::steady_clock::now();
        while (log.ticks.load() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
        // Time counts from after the 50 ms sleep, which spans about five intervals. A run of 0.045
        // s allows 2 + 4 = 6 ticks, while catching up the missed ones would give about ten.
        const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(std::this_thread::get_id(), log.lastThread);
        RemoveEventLoopTimer(timer);
        EXPECT_GE(log.ticks.load(), 3) << "a repeating timer fires again while its loop runs";
        // First at once, then at most one tick per 10 ms run: missed ticks
        // are skipped, never caught up.
        EXPECT_LE(log.ticks.load(), 2 + static_cast<int>(ran / 0.01)) << "ran " << ran << " s";
    });
    worker.join();
}

TEST(EventLoopTimers, ZeroTimeoutRunFiresWhatIsDueAndReturns)
{
    TickLog log;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetCurrentEventLoop(), 0.0, 10.0, CountTick, &log, &timer);
    const auto start = std::chrono::steady_clock::now();
    // The timer fires during this call, yet the result is still a timeout, since only a handled
    // source ends the run early.
    EXPECT_EQ(kCFRunLoopRunTimedOut, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(1, log.ticks.load());
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
    EXPECT_EQ(1, log.ticks.load()) << "next tick is 10 s away";
    RemoveEventLoopTimer(timer);
}

TEST(EventLoopTimers, RemovingInsideItsOwnCallbackStopsIt)
{
    TickLog log;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetCurrentEventLoop(), 0.0, 0.001, RemoveSelfOnTick, &log, &timer);
    // The run has room for about twenty ticks at 1 ms, so a count of one shows that the removal
    // took effect.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
    EXPECT_EQ(1, log.ticks.load());
}

// Counts once on entry and once on exit, so an odd count means a callback is under way.
void SlowTick(EventLoopTimerRef, void* data)
{
    auto* log = static_cast<TickLog*>(data);
    ++log->ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++log->ticks;
}

TEST(EventLoopTimers, RemovalFromAnotherThreadWaitsForARunningCallback)
{
    // On the heap so that it can be freed while the worker still runs its loop.
    auto* log = new TickLog;
    EventLoopTimerRef timer = nullptr;
    std::atomic<bool> installed{false}, done{false};
    std::thread worker([&] {
        InstallEventLoopTimer(GetCurrentEventLoop(), 0.0, 0.001, SlowTick, log, &timer);
        // Set only after the install has filled in the timer, so the other thread may read it once
        // it sees true.
        installed = true;
        while (!done)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
    });
    // Waiting for the first count puts the removal most likely inside the 50 ms sleep, with the
    // count at 1; it should then return at 2.
    while (!installed || log->ticks.load() == 0)
        std::this_thread::yield();
    RemoveEventLoopTimer(timer);
    EXPECT_EQ(0, log->ticks.load() % 2) << "removal returned in the middle of a callback";
    delete log; // the callback must not touch it any more
    done = true;
    worker.join();
}

struct SourceLog {
    std::atomic<int> performs{0};
    std::thread::id thread;
};

void Perform(void* info)
{
    auto* log = static_cast<SourceLog*>(info);
    log->thread = std::this_thread::get_id();
    ++log->performs;
}

TEST(RunLoopSources, SignalFromAnotherThreadWakesTheLoopAndPerformsOnIt)
{
    SourceLog log;
    CFRunLoopSourceContext context{};
    context.info = &log;
    context.perform = Perform;
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    std::thread signaller([source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CFRunLoopSourceSignal(source);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kCFRunLoopRunHandledSource, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Joined before the source is disposed, so the signalling thread can no longer be using it.
    signaller.join();
    EXPECT_EQ(1, log.performs.load());
    EXPECT_EQ(std::this_thread::get_id(), log.thread);
    EXPECT_EQ(kCFRunLoopRunTimedOut, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true)) << "performed once per signal";
    CFRunLoopSourceDispose(source);
    // With its source gone the mode is empty and the run finishes instead of timing out. A timer
    // left on this loop by an earlier test would change that result.
    EXPECT_EQ(kCFRunLoopRunFinished, CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true));
}

TEST(RunLoops, MainLoopIsServicedAndOtherThreadsOnlyAfterRunningTheirs)
{
    EXPECT_TRUE(MacStandIn::RunLoopIsServiced(CFRunLoopGetMain()));
    std::thread worker([] {
        EXPECT_NE(CFRunLoopGetMain(), CFRunLoopGetCurrent());
        // Must come before this thread's first run; even the zero-length run below changes the
        // answer.
        EXPECT_FALSE(MacStandIn::RunLoopIsServiced(CFRunLoopGetCurrent()));
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
        EXPECT_TRUE(MacStandIn::RunLoopIsServiced(CFRunLoopGetCurrent()));
    });
    worker.join();
}

} // namespace

TEST(RunLoopModes, ModeNamesAreRealStrings)
{
    // Callers retain, compare and measure mode names like any other string.
    CFRetain(kCFRunLoopDefaultMode);
    CFRelease(kCFRunLoopDefaultMode);
    EXPECT_TRUE(CFEqual(kCFRunLoopDefaultMode, CFSTR("kCFRunLoopDefaultMode")));
    EXPECT_FALSE(CFEqual(kCFRunLoopDefaultMode, kCFRunLoopCommonModes));
    // 21 is the number of characters in the constant's own name.
    EXPECT_EQ(CFStringGetLength(kCFRunLoopCommonModes), 21);
}
