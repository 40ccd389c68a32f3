// Over C++ threads, mutexes and condition variables: CoreFoundation run loops (CFRunLoop.h).
//
// One process-wide mutex guards every loop, source, timer and observer; the
// callbacks themselves always run with it released, so they may add, remove
// or signal anything, including themselves.
#include "CoreFoundation/CFRunLoop.h"
#include "CoreFoundation/CFString.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Built on first use, so a run loop can be used from another static initialiser whatever the order
// of initialisation.
std::mutex& LoopLock()
{
    static std::mutex lock;
    return lock;
}

// Signalled whenever a callback that another thread may be waiting for ends.
std::condition_variable& CallbackDone()
{
    // One condition serves sources, timers and observers alike, so finishing a callback has to
    // notify all waiters, and each waiter rechecks its own busy state.
    static std::condition_variable done;
    return done;
}

bool IsProcessMainThread()
{
    // On Linux the first thread's id equals the process id; threads started later get ids of their
    // own.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

Clock::duration Seconds(double s)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

} // namespace

// The lists hold bare pointers and own nothing, while attached sources, timers and observers hold
// the loop by shared_ptr. A loop therefore outlives its thread while something is attached, and no
// ownership cycle forms.
struct __CFRunLoop : std::enable_shared_from_this<__CFRunLoop> {
    std::condition_variable wake;
    std::vector<CFRunLoopSourceRef> sources;
    std::vector<CFRunLoopTimerRef> timers;
    std::vector<CFRunLoopObserverRef> observers;
    // Remembers a wake that arrives while the loop is busy with callbacks. Without it that
    // notification would be lost and the next wait would sleep through it.
    bool woken = false;
    // Stays set until a run consumes it, so a stop sent before the loop starts ends the next run
    // at once.
    bool stopRequested = false;
    bool serviced = false;
};

struct __CFRunLoopSource {
    CFRunLoopSourceContext context{};
    std::vector<std::shared_ptr<__CFRunLoop>> loops;
    // One flag shared by all loops holding the source: the first loop to reach it clears it and
    // performs.
    bool signalled = false;
    bool valid = true;
    // A count and not a flag, because a signal sent during perform lets a nested run enter perform
    // again.
    int performing = 0;
    bool disposeWhenDone = false;
    std::thread::id performer;
};

struct __CFRunLoopTimer {
    std::shared_ptr<__CFRunLoop> loop;
    CFRunLoopTimerCallBack callback = nullptr;
    void* info = nullptr;
    // Measured on the steady clock, so changes to the wall clock do not move it.
    Clock::time_point due;
    // Zero marks a one-shot timer.
    Clock::duration interval{};
    bool valid = true;
    bool firing = false;
    bool disposeWhenDone = false; // disposed from inside its own callback
    // Lets invalidation recognise a call made from the timer's own callback, where waiting for
    // that callback to end would deadlock.
    std::thread::id firer;
};

struct __CFRunLoopObserver {
    CFOptionFlags activities = 0;
    CFRunLoopObserverCallBack callback = nullptr;
    void* info = nullptr;
    std::shared_ptr<__CFRunLoop> loop;
    int running = 0;
    std::thread::id runner;
};

const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

namespace {

std::shared_ptr<__CFRunLoop>& MainLoop()
{
    static std::shared_ptr<__CFRunLoop> loop = std::make_shared<__CFRunLoop>();
    return loop;
}

// Creates a thread's loop on first request. The main thread takes the shared main loop instead, so
// CFRunLoopGetCurrent and CFRunLoopGetMain agree there, and other threads can reach that loop
// before the main thread has asked for it.
std::shared_ptr<__CFRunLoop>& CurrentLoopHolder()
{
    thread_local std::shared_ptr<__CFRunLoop> loop;
    if (!loop)
        loop = IsProcessMainThread() ? MainLoop() : std::make_shared<__CFRunLoop>();
    return loop;
}

// The caller must hold LoopLock, as for every helper here whose name ends in Locked.
void WakeLocked(__CFRunLoop* rl)
{
    rl->woken = true;
    rl->wake.notify_all();
}

template <typename T>
void Erase(std::vector<T>& list, const T& item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Leaves timer->loop set, which is what stops an invalidated timer from being attached again. The
// wake makes a sleeping loop work out its deadline anew, or finish if this was the last thing
// attached.
void RemoveTimerLocked(CFRunLoopTimerRef timer)
{
    timer->valid = false;
    if (timer->loop) {
        Erase(timer->loop->timers, timer);
        WakeLocked(timer->loop.get());
    }
}

// Both state arguments are references because they change while the wait has the lock released;
// copies would never show the callback ending. A call from the thread running the callback returns
// at once.
void WaitWhileBusy(std::unique_lock<std::mutex>& lock, const bool& busy, const std::thread::id& who)
{
    while (busy && who != std::this_thread::get_id())
        CallbackDone().wait(lock);
}

void RunObservers(std::unique_lock<std::mutex>& lock, __CFRunLoop* rl, CFOptionFlags activity)
{
    // Iterates over a copy, as callbacks may change the list while the lock is released. An
    // observer removed by an earlier callback is skipped, and one added now waits for the next
    // activity.
    const std::vector<CFRunLoopObserverRef> observers = rl->observers;
    for (CFRunLoopObserverRef observer : observers) {
        if (!(observer->activities & activity) || std::find(rl->observers.begin(), rl->observers.end(), observer) == rl->observers.end())
            continue;
        ++observer->running;
        observer->runner = std::this_thread::get_id();
        lock.unlock();
        observer->callback(observer, activity, observer->info);
        lock.lock();
        --observer->running;
        CallbackDone().notify_all();
    }
}

// Fires every timer of the loop that is due; returns whether one fired.
bool FireDueTimers(std::unique_lock<std::mutex>& lock, __CFRunLoop* rl)
{
    bool fired = false;
    // Read once for the whole pass: a timer that becomes due while other callbacks run is left for
    // the next pass, so slow callbacks cannot keep this loop going forever.
    const Clock::time_point now = Clock::now();
    const std::vector<CFRunLoopTimerRef> timers = rl->timers;
    for (CFRunLoopTimerRef timer : timers) {
        // Membership is tested before any field is read, since an earlier callback may have
        // removed and freed a timer that is still in the copy.
        if (std::find(rl->timers.begin(), rl->timers.end(), timer) == rl->timers.end() || !timer->valid || timer->due > now)
            continue;
        // The next due time is set before the callback, so a delay the callback sets itself is
        // kept. With an interval of 1 s, due at 10.0 and now at 13.5, adding one interval gives
        // 11.0, still past, so the timer moves to 14.5 and fires once, not four times.
        if (timer->interval > Clock::duration::zero()) {
            // A repeating timer that fell behind skips the ticks it missed.
            timer->due += timer->interval;
            if (timer->due <= now)
                timer->due = now + timer->interval;
        }
        timer->firing = true;
        timer->firer = std::this_thread::get_id();
        lock.unlock();
        timer->callback(timer, timer->info);
        lock.lock();
        timer->firing = false;
        CallbackDone().notify_all();
        // The callback disposed of its own timer, which is already off the list. Freeing had to
        // wait until here because the fields above are still written after the callback returns.
        if (timer->disposeWhenDone) {
            delete timer;
            fired = true;
            continue;
        }
        // A one-shot timer stays valid during its callback and is retired afterwards, even if the
        // callback gave it a new delay.
        if (timer->valid && timer->interval <= Clock::duration::zero())
            RemoveTimerLocked(timer);
        fired = true;
    }
    return fired;
}

bool PerformSignalledSources(std::unique_lock<std::mutex>& lock, __CFRunLoop* rl)
{
    bool handled = false;
    const std::vector<CFRunLoopSourceRef> sources = rl->sources;
    for (CFRunLoopSourceRef source : sources) {
        // As with timers, the list is searched first so that a freed source is never dereferenced.
        if (std::find(rl->sources.begin(), rl->sources.end(), source) == rl->sources.end() || !source->valid || !source->signalled)
            continue;
        // Cleared before perform runs, so a signal sent during perform survives and is handled on
        // a later pass.
        source->signalled = false;
        ++source->performing;
        source->performer = std::this_thread::get_id();
        lock.unlock();
        // A source without a perform callback still counts as handled.
        if (source->context.perform)
            source->context.perform(source->context.info);
        lock.lock();
        --source->performing;
        CallbackDone().notify_all();
        handled = true;
        // With nested performs only the outermost one to finish may free the source.
        if (source->disposeWhenDone && source->performing == 0)
            delete source;
    }
    return handled;
}

// Returns nothing when no valid timer is attached. The result may lie in the past if a timer is
// overdue, which makes the wait in CFRunLoopRunInMode end immediately.
std::optional<Clock::time_point> EarliestTimerLocked(const __CFRunLoop* rl)
{
    std::optional<Clock::time_point> earliest;
    for (CFRunLoopTimerRef timer : rl->timers)
        if (timer->valid && (!earliest || timer->due < *earliest))
            earliest = timer->due;
    return earliest;
}

} // namespace

// The returned pointer carries no ownership; the thread's holder and attached items keep the loop
// alive.
CFRunLoopRef CFRunLoopGetCurrent()
{
    return CurrentLoopHolder().get();
}

CFRunLoopRef CFRunLoopGetMain()
{
    return MainLoop().get();
}

// Each pass runs observers, due timers and signalled sources, then sleeps until the deadline, the
// next timer or a wake. The mode is ignored, so everything attached takes part in every run. With
// seconds at zero or below, one pass is made without sleeping.
SInt32 CFRunLoopRunInMode(CFStringRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    __CFRunLoop* rl = CFRunLoopGetCurrent();
    const Clock::time_point deadline = Clock::now() + Seconds(std::max(seconds, 0.0));
    std::unique_lock<std::mutex> lock(LoopLock());
    rl->serviced = true;
    for (;;) {
        // Consumes the request, so one stop ends one run; nested runs each need their own.
        if (rl->stopRequested) {
            rl->stopRequested = false;
            return kCFRunLoopRunStopped;
        }
        // Checked on every pass, so a loop whose last one-shot timer has fired ends here and does
        // not sleep until the deadline. An observer alone is enough to keep it running.
        if (rl->sources.empty() && rl->timers.empty() && rl->observers.empty())
            return kCFRunLoopRunFinished;
        RunObservers(lock, rl, kCFRunLoopBeforeTimers);
        FireDueTimers(lock, rl);
        RunObservers(lock, rl, kCFRunLoopBeforeSources);
        // Only a source ends the run early; a fired timer does not.
        if (PerformSignalledSources(lock, rl) && returnAfterSourceHandled)
            return kCFRunLoopRunHandledSource;
        // Goes back to the top to consume the stop, which therefore wins over an expired deadline
        // and avoids a sleep.
        if (rl->stopRequested)
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return kCFRunLoopRunTimedOut;
        // With 5 s left and a timer due in 2 s, the wait lasts at most 2 s and the next pass fires
        // the timer.
        Clock::time_point until = deadline;
        if (const auto timer = EarliestTimerLocked(rl); timer && *timer < until)
            until = *timer;
        // Sources are signalled and timers added through WakeLocked.
        rl->wake.wait_until(lock, until, [rl] { return rl->woken; });
        // Cleared under the lock before the lists are looked at again, so any change made up to
        // this point is seen by the coming pass.
        rl->woken = false;
    }
}

void CFRunLoopStop(CFRunLoopRef rl)
{
    if (!rl)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    rl->stopRequested = true;
    WakeLocked(rl);
}

void CFRunLoopWakeUp(CFRunLoopRef rl)
{
    if (!rl)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    WakeLocked(rl);
}

// The context struct is copied, so the caller need not keep its own. The order argument has no
// effect: sources are performed in the order they were added.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex, CFRunLoopSourceContext* context)
{
    if (!context)
        return nullptr;
    auto* source = new __CFRunLoopSource;
    source->context = *context;
    return source;
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    source->signalled = true;
    for (const auto& rl : source->loops)
        WakeLocked(rl.get());
}

// Detaches the source from every loop and waits for a perform on another thread, so that cancel
// does not run alongside it. Called from within perform it does not wait, and cancel then runs
// before perform has returned.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    std::vector<std::shared_ptr<__CFRunLoop>> loops;
    {
        std::unique_lock<std::mutex> lock(LoopLock());
        source->valid = false;
        for (const auto& rl : source->loops)
            Erase(rl->sources, source);
        // The local list keeps the loops alive for the cancel calls and leaves the source's own
        // list empty, so a second invalidation, such as the one made by CFRunLoopSourceDispose,
        // cancels nothing twice.
        loops.swap(source->loops);
        while (source->performing > 0 && source->performer != std::this_thread::get_id())
            CallbackDone().wait(lock);
    }
    if (source->context.cancel)
        for (const auto& rl : loops)
            source->context.cancel(source->context.info, rl.get(), kCFRunLoopDefaultMode);
}

void CFRunLoopSourceDispose(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    CFRunLoopSourceInvalidate(source);
    std::lock_guard<std::mutex> lock(LoopLock());
    if (source->performing > 0)
        source->disposeWhenDone = true; // freed when its own perform returns
    else
        delete source;
}

// Adding a source twice to the same loop changes nothing and does not call schedule again. The
// wake lets a source that was signalled before being added be performed promptly.
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode)
{
    if (!rl || !source)
        return;
    {
        std::lock_guard<std::mutex> lock(LoopLock());
        if (!source->valid || std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end())
            return;
        rl->sources.push_back(source);
        source->loops.push_back(rl->shared_from_this());
        WakeLocked(rl);
    }
    if (source->context.schedule)
        source->context.schedule(source->context.info, rl, mode);
}

// The source stays valid and may be added again. Unlike CFRunLoopSourceInvalidate, this does not
// wait for a perform in progress, and cancel is called only if the source was really attached.
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode)
{
    if (!rl || !source)
        return;
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(LoopLock());
        removed = std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end();
        Erase(rl->sources, source);
        auto& loops = source->loops;
        loops.erase(std::remove_if(loops.begin(), loops.end(), [rl](const auto& held) { return held.get() == rl; }), loops.end());
    }
    if (removed && source->context.cancel)
        source->context.cancel(source->context.info, rl, mode);
}

Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef)
{
    if (!rl || !source)
        return false;
    std::lock_guard<std::mutex> lock(LoopLock());
    return std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end();
}

// The first delay counts from creation, not from the moment the timer is added. Negative times
// become zero: a negative delay is due at once, a negative interval gives a one-shot timer.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFTimeInterval fireDelay, CFTimeInterval interval, CFOptionFlags, CFIndex,
                                       CFRunLoopTimerCallBack callback, void* info)
{
    if (!callback)
        return nullptr;
    auto* timer = new __CFRunLoopTimer;
    timer->callback = callback;
    timer->info = info;
    timer->due = Clock::now() + Seconds(std::max(fireDelay, 0.0));
    timer->interval = Seconds(std::max(interval, 0.0));
    return timer;
}

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef)
{
    if (!rl || !timer)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    if (!timer->valid || timer->loop)
        return; // a timer belongs to one loop for its whole life
    timer->loop = rl->shared_from_this();
    rl->timers.push_back(timer);
    WakeLocked(rl);
}

// On return the callback is not running on another thread, so the caller may release what info
// points to, unless the call comes from the callback itself.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    std::unique_lock<std::mutex> lock(LoopLock());
    RemoveTimerLocked(timer);
    WaitWhileBusy(lock, timer->firing, timer->firer);
}

void CFRunLoopTimerDispose(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    CFRunLoopTimerInvalidate(timer);
    std::lock_guard<std::mutex> lock(LoopLock());
    if (timer->firing)
        timer->disposeWhenDone = true; // freed when its own callback returns
    else
        delete timer;
}

// Moves only the next firing and keeps the interval. The wake is needed because a sleeping loop
// computed its wait from the old due time.
void CFRunLoopTimerSetNextFireDelay(CFRunLoopTimerRef timer, CFTimeInterval delay)
{
    if (!timer)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    timer->due = Clock::now() + Seconds(std::max(delay, 0.0));
    if (timer->loop)
        WakeLocked(timer->loop.get());
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    if (!timer)
        return false;
    std::lock_guard<std::mutex> lock(LoopLock());
    return timer->valid;
}

CFRunLoopObserverRef CFRunLoopObserverCreateWithCallback(CFOptionFlags activities, CFRunLoopObserverCallBack callback, void* info)
{
    if (!callback)
        return nullptr;
    auto* observer = new __CFRunLoopObserver;
    observer->activities = activities;
    observer->callback = callback;
    observer->info = info;
    return observer;
}

void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFStringRef)
{
    if (!rl || !observer)
        return;
    std::lock_guard<std::mutex> lock(LoopLock());
    if (observer->loop)
        return;
    observer->loop = rl->shared_from_this();
    rl->observers.push_back(observer);
    WakeLocked(rl);
}

// Once detached, the observer can be added to a loop again. The wait covers a callback running on
// another thread.
void CFRunLoopRemoveObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFStringRef)
{
    if (!rl || !observer)
        return;
    std::unique_lock<std::mutex> lock(LoopLock());
    Erase(rl->observers, observer);
    if (observer->loop.get() == rl)
        observer->loop.reset();
    while (observer->running > 0 && observer->runner != std::this_thread::get_id())
        CallbackDone().wait(lock);
}

void CFRunLoopObserverDispose(CFRunLoopObserverRef observer)
{
    if (!observer)
        return;
    if (CFRunLoopRef rl = observer->loop.get())
        CFRunLoopRemoveObserver(rl, observer, kCFRunLoopDefaultMode);
    delete observer;
}

namespace MacStandIn {

// The main loop always counts as serviced; any other counts from its first run onwards, even after
// that run has ended.
bool RunLoopIsServiced(CFRunLoopRef rl)
{
    if (!rl)
        return false;
    std::lock_guard<std::mutex> lock(LoopLock());
    return rl == MainLoop().get() || rl->serviced;
}

// Gives seconds: 0.25 for a timer due in 250 ms, 0 for an overdue one, and -1 for a null loop or
// one with no valid timer.
double RunLoopNextTimerDelay(CFRunLoopRef rl)
{
    if (!rl)
        return -1.0;
    std::lock_guard<std::mutex> lock(LoopLock());
    const auto earliest = EarliestTimerLocked(rl);
    if (!earliest)
        return -1.0;
    return std::max(0.0, std::chrono::duration<double>(*earliest - Clock::now()).count());
}

} // namespace MacStandIn
