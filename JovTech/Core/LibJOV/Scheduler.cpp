#include "JovTech/Core/LibJOV/Scheduler.h"

#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <chrono>
#include <cstdio>

#include <windows.h>

namespace jov {

namespace {

struct SchedulerState {
    // Read on every visit and written only by Create: kept off the lines
    // that the threads write.
    std::atomic<TaskList*>* slots = nullptr;
    uint32_t slotCount = 0;
    SchedulerThread* threads = nullptr;
    uint32_t threadCount = 0;
    // Each of these is written by every thread: a line each.
    alignas(64) std::atomic<uint32_t> rotor{0};
    alignas(64) Task::ContextPool pool;
    alignas(64) std::atomic<uint64_t> tasksRun{0};
    // Watch places taken now, of watchPlaces (the cores), and the most ever
    // taken at once.
    alignas(64) std::atomic<uint32_t> watching{0};
    std::atomic<uint32_t> mostWatching{0};
    uint32_t watchPlaces = 1;
    // Kicks and idle threads meet here, apart from the takers' lines.
    alignas(64) std::atomic<uint32_t> kicks{0};  // bumped by every kick
    // Sleepers a kick still wants woken; each thread it wakes passes the
    // wake-up on to up to two more while entries wait to be taken.
    std::atomic<uint32_t> wakesWanted{0};
    // The scheduler's own threads among the watchers: a kick that finds one
    // leaves the wake-ups to them, and the kicking thread makes no call.
    std::atomic<uint32_t> threadsWatching{0};
};

std::atomic<SchedulerState*> gScheduler{nullptr};
thread_local SchedulerThread* tSchedulerThread = nullptr;

// The address sanitizer's instrumentation makes frames many times larger
// (the cloth solve's grows from under 1 KB to about 15 KB), so its builds
// give the scheduler's threads four times the stack the scheduler asks for.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSchedulerStackSize = 0x20000 * 4;
#else
constexpr size_t kSchedulerStackSize = 0x20000;
#endif

// A scheduler thread leaves the last place to a waiter (reserve 1): the
// thread that kicked a batch then watches for its done, not sleeps, while
// the threads that ran it go idle.
bool ClaimWatchPlace(SchedulerState& s, uint32_t reserve)
{
    const uint32_t before = s.watching.fetch_add(1);
    if (before + reserve >= s.watchPlaces) {
        s.watching.fetch_sub(1);
        return false;
    }
    uint32_t most = s.mostWatching.load(std::memory_order_relaxed);
    while (before + 1 > most && !s.mostWatching.compare_exchange_weak(most, before + 1, std::memory_order_relaxed)) {
    }
    return true;
}

// How long an idle thread watches for the next kick before it sleeps: long
// enough to span a client's reset, push and kick of a few hundred tasks
// between two batches, so that a frame's bursts of tasks cost no kernel
// wake-ups; short enough that idle threads soon leave the processors to
// the others on a loaded machine (the batch benchmarks ran as fast with a
// watch of 2 to 50 microseconds).
constexpr std::chrono::microseconds kIdleSpin{10};

// A thread that finds every watch place taken looks for a kick between
// yields for kShortLook when its last round began less than kKickLikely ago
// (a batch of a few hundred short tasks, its reset, push and kick, takes
// about 10 µs): each such look saves the kick a wake-up and the thread the
// kernel's round trip, 1 to 2 µs a batch on four cores.
constexpr std::chrono::microseconds kKickLikely{50};
constexpr std::chrono::microseconds kShortLook{5};

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Returns once the thread should run another round: a kick came since its
// last round began, or it is to stop. A waker claims a sleeper by exchanging
// its sleeping flag to 0 and then notifies the flag; a thread that finds a
// kick after raising its flag takes itself back unless a waker already
// claimed it, and then waits until the flag is 0. Either way no
// kick goes unseen: the kick count is bumped before wakers read the sleeping
// flags, and a flag is raised before its thread reads the kick count.
void AwaitKick(SchedulerState& s, SchedulerThread& t)
{
    auto kicked = [&] { return s.kicks.load() != t.seenKicks || t.state.load() != 0; };
    // With every watch place taken (as many watchers as cores, one of them
    // kept for a waiter) it sleeps, after the short look below at most.
    if (!kicked() && ClaimWatchPlace(s, 1)) {
        s.threadsWatching.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + kIdleSpin;
        for (uint32_t n = 1; !kicked(); ++n) {
            if (n % 64 == 0) {
                if (std::chrono::steady_clock::now() >= until)
                    break;
                // Give the processor up now and then: on a busy machine the
                // thread about to kick may be the one waiting for it.
                jov::sys::Yield();
            }
            Pause();
        }
        s.threadsWatching.fetch_sub(1);
        s.watching.fetch_sub(1);
    } else if (!kicked() && std::chrono::steady_clock::now() - t.roundStart < kKickLikely) {
        // No place free, but the round just run began a moment ago: batches
        // follow one another quickly, and the next kick is likely to come
        // before a wake-up would. The thread looks for it between yields for
        // a short while instead of going to sleep at once. It takes no
        // place: a yield gives the processor to any thread ready on it, so
        // the look keeps no core from a thread with work.
        const auto until = std::chrono::steady_clock::now() + kShortLook;
        while (!kicked() && std::chrono::steady_clock::now() < until)
            jov::sys::Yield();
    }
    t.sleeping.store(1);
    if (kicked() && t.sleeping.exchange(0) == 1)
        return;
    // The flag itself is the thing slept on: a wake-up is one futex call, not
    // a lock, a broadcast and a second wake for the lock's waiter. A waker
    // that cleared the flag before this wait begins makes it return at once.
    while (t.sleeping.load() == 1)
        t.sleeping.wait(1);
}

// Wakes up to count sleeping threads; the number woken.
uint32_t WakeSleepers(SchedulerState& s, uint32_t count)
{
    uint32_t woken = 0;
    for (uint32_t i = 0; i < s.threadCount && woken < count; ++i) {
        SchedulerThread& t = s.threads[i];
        if (t.sleeping.load() == 1 && t.sleeping.exchange(0) == 1) {
            t.sleeping.notify_one();
            ++woken;
        }
    }
    return woken;
}

// Looks at each scheduled list as Execute does: the visit is announced and
// the slot checked again before the list is read, so a list unscheduled
// meanwhile (and perhaps freed after WaitUntilNotVisited) is never touched.
bool AnyEntriesToTake(SchedulerState& s, SchedulerThread& t)
{
    bool any = false;
    for (uint32_t i = 0; i < s.slotCount && !any; ++i) {
        TaskList* list = s.slots[i].load();
        if (!list)
            continue;
        t.visiting.store(list);
        any = s.slots[i].load() == list && list->HasEntriesToTake();
        t.visiting.store(nullptr);
    }
    return any;
}

// A thread that a kick woke, or that saw it while watching, wakes up to two
// of the sleepers the kick still wants, as long as something is left to
// take: the wake-ups spread over the woken threads instead of queueing on
// the kicking one, and stop once the work is gone.
void PassOnWakes(SchedulerState& s, SchedulerThread& t)
{
    for (int k = 0; k < 2; ++k) {
        uint32_t wanted = s.wakesWanted.load();
        do {
            if (wanted == 0)
                return;
        } while (!s.wakesWanted.compare_exchange_weak(wanted, wanted - 1));
        if (!AnyEntriesToTake(s, t) || WakeSleepers(s, 1) == 0) {
            s.wakesWanted.store(0);  // nothing left to take, or nobody left asleep
            return;
        }
    }
}

DWORD WINAPI SchedulerThreadMain(LPVOID parameter)
{
    auto* t = static_cast<SchedulerThread*>(parameter);
    tSchedulerThread = t;
    SchedulerState& s = *gScheduler.load(std::memory_order_acquire);
    for (;;) {
        AwaitKick(s, *t);
        if (t->state.load() != 0)
            break;
        t->roundStart = std::chrono::steady_clock::now();
        PassOnWakes(s, *t);
        t->seenKicks = s.kicks.load();
        t->entry();
    }
    t->state.store(2);
    return 0;
}

} // namespace

uint32_t Scheduler::ThreadCountForCores(int cores) { return cores + 1 > 3 ? uint32_t(cores + 1) : 3u; }

bool Scheduler::Create(uint32_t slots)
{
    if (slots == 0 || slots > kMaxSlots || gScheduler.load())
        return false;
    auto* s = new SchedulerState;
    uint32_t threads = ThreadCountForCores(jov::sys::CpuCoreCount());
    if (threads > 32)
        threads = 32;  // one context per thread, claimed through a 32-bit mask
    s->pool.Create(threads);
    s->watchPlaces = uint32_t(jov::sys::CpuCoreCount());
    s->slots = new std::atomic<TaskList*>[slots];
    for (uint32_t i = 0; i < slots; ++i)
        s->slots[i].store(nullptr);
    s->slotCount = slots;
    s->threads = new SchedulerThread[threads];
    s->threadCount = threads;
    for (uint32_t i = 0; i < threads; ++i) {
        s->threads[i].entry = &Scheduler::Execute;
        s->threads[i].index = i;
    }
    gScheduler.store(s, std::memory_order_release);
    for (uint32_t i = 0; i < threads; ++i) {
        DWORD id = 0;
        s->threads[i].thread = CreateThread(nullptr, kSchedulerStackSize, SchedulerThreadMain, &s->threads[i], 0, &id);
        s->threads[i].threadId = id;
        if (!s->threads[i].thread) {
            // Without all its threads scheduled lists would never run.
            Destroy();
            return false;
        }
    }
    return true;
}

void Scheduler::Destroy()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s)
        return;
    for (uint32_t i = 0; i < s->threadCount; ++i) {
        SchedulerThread& t = s->threads[i];
        t.state.store(1);
        t.sleeping.store(0);
        t.sleeping.notify_one();
        while (t.thread && t.state.load() != 2)
            JovSleep(0);
        if (t.thread) {
            WaitForSingleObject(t.thread, INFINITE);
            CloseHandle(t.thread);
        }
        t.thread = nullptr;
    }
    gScheduler.store(nullptr, std::memory_order_release);
    delete[] s->threads;
    delete[] s->slots;
    s->pool.Destroy();
    delete s;
}

bool Scheduler::IsCreated() { return gScheduler.load() != nullptr; }

uint64_t Scheduler::TasksRun()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    return s ? s->tasksRun.load(std::memory_order_relaxed) : 0;
}

bool Scheduler::ClaimWatch()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    return !s || ClaimWatchPlace(*s, 0);
}

void Scheduler::ReleaseWatch()
{
    // Never below 0: a place claimed before the scheduler was made is none of its places.
    if (SchedulerState* s = gScheduler.load(std::memory_order_acquire)) {
        uint32_t n = s->watching.load();
        while (n > 0 && !s->watching.compare_exchange_weak(n, n - 1)) {
        }
    }
}

uint32_t Scheduler::WatchPlaces()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    return s ? s->watchPlaces : 0;
}

uint32_t Scheduler::MostWatchingAtOnce()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    return s ? s->mostWatching.load(std::memory_order_relaxed) : 0;
}

uint32_t Scheduler::ThreadCount()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    return s ? s->threadCount : 0;
}

void Scheduler::Execute()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s)
        return;
    Task::Context* context = s->pool.Acquire();
    Task::SetCurrentContext(context);
    SchedulerThread* self = tSchedulerThread;
    const uint32_t n = s->slotCount;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = s->rotor.load();
        // Empty slots from the rotor on are visits that run nothing: they are
        // passed over here, counted, and the rotor is moved past them in the
        // same step as past the list visited after them, instead of one
        // contended step each.
        uint32_t b = a;
        TaskList* list = s->slots[b].load();
        while (!list && i + 1 < n) {
            b = b + 1 == n ? 0 : b + 1;
            ++i;
            list = s->slots[b].load();
        }
        if (list && self) {
            // Announce the visit, then check the list is still scheduled, so
            // that Unschedule can wait for visitors to leave.
            self->visiting.store(list);
            if (s->slots[b].load() != list)
                list = nullptr;
        }
        if (list && list->Drain(self ? &s->tasksRun : nullptr) == 0)
            i = 0;
        if (self)
            self->visiting.store(nullptr, std::memory_order_release);
        // Moved only from where this visit found it: a thread that sees it
        // moved already leaves the line alone.
        uint32_t expected = a;
        if (s->rotor.load(std::memory_order_relaxed) == a)
            s->rotor.compare_exchange_strong(expected, b + 1 == n ? 0 : b + 1);
    }
    Task::SetCurrentContext(nullptr);
    s->pool.Release(context);
}

void Scheduler::ReplaceSlot(TaskList* oldList, TaskList* newList)
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s)
        return;
    for (;;) {
        for (uint32_t i = 0; i < s->slotCount; ++i) {
            TaskList* expected = oldList;
            if (s->slots[i].load() == oldList && s->slots[i].compare_exchange_strong(expected, newList))
                return;
        }
        jov::sys::Yield();
    }
}

void Scheduler::WakeThreads()
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s)
        return;
    // Threads awake now see the count move and go round once more.
    s->kicks.fetch_add(1);
    WakeSleepers(*s, s->threadCount);
}

void Scheduler::WakeForWork(uint32_t entries)
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s || entries == 0)
        return;
    s->kicks.fetch_add(1);
    // Spinning threads and threads inside a round see the count move. Of the
    // sleepers, as many as there are entries are wanted, at most one for
    // each thread: this thread wakes the first, and each woken thread wakes
    // more while entries are left (PassOnWakes).
    const uint32_t wanted = entries < s->threadCount ? entries : s->threadCount;
    // Threads of its own that watch see the count move (the one that was
    // leaving to sleep sees it after raising its flag and stays) and wake
    // the rest of what is wanted as they start.
    if (const uint32_t watchers = s->threadsWatching.load(); watchers > 0) {
        if (wanted > watchers)
            s->wakesWanted.fetch_add(wanted - watchers);
        return;
    }
    if (wanted > 1)
        s->wakesWanted.fetch_add(wanted - 1);
    if (WakeSleepers(*s, 1) == 0 && wanted > 1) {
        // Nobody asleep: nobody to pass the wake-ups on either.
        uint32_t left = s->wakesWanted.load();
        while (!s->wakesWanted.compare_exchange_weak(left, left > wanted - 1 ? left - (wanted - 1) : 0)) {
        }
    }
}

void Scheduler::WaitUntilNotVisited(TaskList* list)
{
    SchedulerState* s = gScheduler.load(std::memory_order_acquire);
    if (!s)
        return;
    for (uint32_t i = 0; i < s->threadCount; ++i)
        while (s->threads[i].visiting.load() == list)
            jov::sys::Yield();
}

} // namespace jov
