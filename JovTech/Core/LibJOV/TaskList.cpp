#include "JovTech/Core/LibJOV/TaskList.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovSemaphore.h"
#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/Scheduler.h"

#include <chrono>
#include <mutex>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace jov {

namespace {

constexpr uint64_t kFieldMask = 0xFFFFu;

inline uint16_t InFlight(uint64_t c) { return uint16_t(c); }
inline uint16_t ReadIndex(uint64_t c) { return uint16_t(c >> 16); }
inline uint16_t EndIndex(uint64_t c) { return uint16_t(c >> 32); }

inline uint64_t With(uint64_t c, int shift, uint16_t value) { return (c & ~(kFieldMask << shift)) | (uint64_t(value) << shift); }

// A cheap clock for sizing runs of tasks: the time-stamp counter where
// there is one (a few thousand counts are about a microsecond), else
// nanoseconds.
#if defined(__x86_64__) || defined(__i386__)
inline uint64_t RunClock() { return __rdtsc(); }
constexpr uint64_t kQuickRun = 2000;
#else
inline uint64_t RunClock() { return uint64_t(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1)); }
constexpr uint64_t kQuickRun = 1000;
#endif

// Asks for the line of a slot to be written soon. The takers read last
// round's entries on their own cores, so each line a push writes would
// otherwise be fetched back from them while the push lock's
// compare-and-swap waits for the store to land: one line in four pushes,
// each a whole trip between cores.
inline void PrepareToWrite(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Slots a push prepares ahead of the one it writes (four to a line).
constexpr uint32_t kWriteAhead = 64;

// ExecuteNow serialises all its callers on one shared context.
Task::ContextPool& ExecuteNowPool()
{
    static Task::ContextPool* pool = [] {
        auto* p = new Task::ContextPool;
        p->Create(1);
        return p;
    }();
    return *pool;
}

} // namespace

void* TaskList::operator new(size_t size) { return jov_alloc_heap(16, size, jov_current_heap(), "", "", __LINE__); }
void TaskList::operator delete(void* p) { jov_free(p); }

TaskList::TaskList(uint32_t capacity) : mCapacity(capacity > 0xFFFF ? 0xFFFF : capacity)
{
    mEntries = new Slot[mCapacity ? mCapacity : 1];
    Reset();
}

TaskList::~TaskList()
{
    WaitUntilDone();
    if (mScheduled.load())
        Unschedule();
    delete[] mEntries;
}

// The word's top field counts resets: a taker still holding a word read
// before the reset cannot take from the new round by a compare-and-swap
// that finds the same indices again.
void TaskList::Reset()
{
    mPushed.store(0, std::memory_order_relaxed);
    mMixed.store(false, std::memory_order_relaxed);
    mRunSpan.store(0, std::memory_order_relaxed);
    const uint64_t round = (mCounters.load(std::memory_order_relaxed) >> 48) + 1;
    mCounters.store((round & kFieldMask) << 48, std::memory_order_release);
    mDone.fetch_add(1, std::memory_order_release);
    mDone.notify_all();
    for (uint32_t i = 0; i < kWriteAhead && i < mCapacity; i += 4)
        PrepareToWrite(&mEntries[i]);
}

// WaitUntilDone watches and sleeps on the done count; whatever makes the
// list done moves it and wakes the sleepers.
void TaskList::NotifyIfDone(uint64_t c)
{
    if (ReadIndex(c) >= EndIndex(c) && InFlight(c) == 0) {
        mDone.fetch_add(1, std::memory_order_release);
        mDone.notify_all();
    }
}

TaskList::Counters TaskList::ReadCounters() const
{
    const uint64_t c = mCounters.load(std::memory_order_acquire);
    return Counters{InFlight(c), ReadIndex(c), EndIndex(c), uint16_t(mPushed.load(std::memory_order_acquire))};
}

bool TaskList::HasEntriesToTake() const
{
    const uint64_t c = mCounters.load(std::memory_order_acquire);
    return ReadIndex(c) < EndIndex(c);
}

// Pushers hold the push lock. Entries are written first and the pushed
// count moved after them, so every entry below the count that Kick reads is
// whole.
void TaskList::LockPush()
{
    uint32_t unlocked = 0;
    while (!mPushLock.compare_exchange_weak(unlocked, 1, std::memory_order_acquire)) {
        unlocked = 0;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// count entries: control, and operand, operand + step, ...
bool TaskList::PushRun(uint32_t count, uint32_t control, uintptr_t operand, uintptr_t step)
{
    LockPush();
    const uint32_t first = mPushed.load(std::memory_order_relaxed);
    if (count > mCapacity || first > mCapacity - count) {
        mPushLock.store(0, std::memory_order_release);
        return false;  // would overwrite entries that takers may still read
    }
    if ((control & 0xFFu) != kTask)
        mMixed.store(true, std::memory_order_relaxed);
    if ((control & 0xFFu) == kTask && count > 1 && mRunSpan.load(std::memory_order_relaxed) == 0) {
        // Kept whole: no entry line is written, so none has to be taken back
        // from the threads that read it last round.
        mRunControl.store(control, std::memory_order_relaxed);
        mRunOperand.store(operand, std::memory_order_relaxed);
        mRunStep.store(step, std::memory_order_relaxed);
        mRunSpan.store(first | (count << 16), std::memory_order_release);
        mPushed.store(first + count, std::memory_order_release);
        mPushLock.store(0, std::memory_order_release);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        mEntries[first + i].operand.store(operand + i * step, std::memory_order_relaxed);
        mEntries[first + i].control.store(control, std::memory_order_release);
    }
    mPushed.store(first + count, std::memory_order_release);
    mPushLock.store(0, std::memory_order_release);
    return true;
}

bool TaskList::Push(uint32_t control, uintptr_t operand, uint32_t* index)
{
    LockPush();
    const uint32_t i = mPushed.load(std::memory_order_relaxed);
    if (i >= mCapacity) {
        mPushLock.store(0, std::memory_order_release);
        return false;
    }
    if ((control & 0xFFu) != kTask)
        mMixed.store(true, std::memory_order_relaxed);
    if (i % 4 == 0 && i + kWriteAhead < mCapacity)
        PrepareToWrite(&mEntries[i + kWriteAhead]);
    mEntries[i].operand.store(operand, std::memory_order_relaxed);
    mEntries[i].control.store(control, std::memory_order_release);
    mPushed.store(i + 1, std::memory_order_release);
    mPushLock.store(0, std::memory_order_release);
    if (index)
        *index = i;
    return true;
}

bool TaskList::PushTask(const Task::Word* words, uint32_t count)
{
    if (!words || count == 0 || count > 0xFFFFFF)
        return false;
    return Push(kTask | (count << 8), reinterpret_cast<uintptr_t>(words));
}

bool TaskList::PushTasks(const Task::Word* words, uint32_t wordsPerTask, uint32_t taskCount)
{
    if (!words || wordsPerTask == 0 || wordsPerTask > 0xFFFFFF)
        return false;
    if (taskCount == 0)
        return true;
    return PushRun(taskCount, kTask | (wordsPerTask << 8), reinterpret_cast<uintptr_t>(words), wordsPerTask * sizeof(Task::Word));
}

bool TaskList::PushWaitPoint(uint32_t* counter) { return counter && Push(kWaitPoint, reinterpret_cast<uintptr_t>(counter)); }

// Entries below the pushed count become takeable; the number of entries
// then waiting to be taken.
uint32_t TaskList::OpenPushed()
{
    const uint16_t pushed = uint16_t(mPushed.load(std::memory_order_acquire));
    uint64_t c = mCounters.load(std::memory_order_acquire);
    while (!mCounters.compare_exchange_weak(c, With(c, 32, pushed), std::memory_order_acq_rel)) {
    }
    return ReadIndex(c) < pushed ? uint32_t(pushed - ReadIndex(c)) : 0u;
}

void TaskList::Kick()
{
    // Counting what waits, not what was just pushed: a kick after a wait
    // point's counter fell to 0 must bring takers back to the entries behind it.
    Scheduler::WakeForWork(OpenPushed());
}

void TaskList::Schedule()
{
    uint64_t c = mCounters.load(std::memory_order_acquire);
    if (mCounters.compare_exchange_strong(c, With(c, 16, EndIndex(c)), std::memory_order_acq_rel))
        NotifyIfDone(With(c, 16, EndIndex(c)));
    Scheduler::ReplaceSlot(nullptr, this);
    mScheduled.store(true);
}

void TaskList::Unschedule()
{
    Scheduler::ReplaceSlot(this, nullptr);
    Scheduler::WaitUntilNotVisited(this);
    mScheduled.store(false);
}

uint16_t TaskList::WaitUntilDone()
{
    // Three stages, each for a batch longer than the one before:
    // - watch the word with pauses: a frame's burst of a few hundred short
    //   tasks ends sooner than a yield or a wake-up would take;
    // - then look between yields: the takers, who may share this thread's
    //   processors, get them while a long batch runs;
    // - then sleep on the done count, which whatever makes the list done
    //   moves before it wakes the sleepers.
    // The first two take a watch place of the scheduler's: with as many
    // threads watching as there are cores, the wait sleeps at once.
    constexpr std::chrono::microseconds kWatch{30};
    constexpr std::chrono::microseconds kYielding{200};
    auto done = [](uint64_t c) { return ReadIndex(c) >= EndIndex(c) && InFlight(c) == 0; };
    uint64_t c = mCounters.load(std::memory_order_acquire);
    if (done(c))
        return ReadIndex(c);
    if (Scheduler::ClaimWatch()) {
        const auto start = std::chrono::steady_clock::now();
        // The watch looks at the done count, on a line of its own, and reads the
        // takers' word only when it moves (and now and then, for a done that
        // came before the count was first read): each look at the word would
        // take its line away from the takers, who move it.
        uint32_t seen = mDone.load(std::memory_order_acquire);
        c = mCounters.load(std::memory_order_acquire);
        for (uint32_t spin = 1; !done(c); ++spin) {
            if (spin % 16 == 0 && std::chrono::steady_clock::now() - start >= kWatch)
                break;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            const uint32_t now = mDone.load(std::memory_order_acquire);
            if (now != seen || spin % 256 == 0) {
                seen = now;
                c = mCounters.load(std::memory_order_acquire);
            }
        }
        for (uint32_t look = 1; !done(c); ++look) {
            if (look % 8 == 0 && std::chrono::steady_clock::now() - start >= kYielding)
                break;
            JovSleep(0);
            c = mCounters.load(std::memory_order_acquire);
        }
        Scheduler::ReleaseWatch();
    }
    // The count is read before the word: a done that the word does not show
    // yet moves the count past what the sleep is given.
    while (!done(c)) {
        const uint32_t seen = mDone.load(std::memory_order_acquire);
        c = mCounters.load(std::memory_order_acquire);
        if (!done(c))
            mDone.wait(seen, std::memory_order_acquire);
    }
    return ReadIndex(c);
}

// The entry at index, from the run kept whole when span holds it.
TaskList::Entry TaskList::EntryAt(uint32_t index, uint32_t span) const
{
    const uint32_t inRun = index - (span & 0xFFFFu);
    if (inRun < (span >> 16))
        return Entry{mRunControl.load(std::memory_order_relaxed),
                     mRunOperand.load(std::memory_order_relaxed) + inRun * mRunStep.load(std::memory_order_relaxed)};
    const uint32_t control = mEntries[index].control.load(std::memory_order_acquire);
    return Entry{control, mEntries[index].operand.load(std::memory_order_relaxed)};
}

bool TaskList::TakeNext(Entry* entry) { return TakeRun(entry, 1) == 1; }

uint32_t TaskList::TakeRun(Entry* entries, uint32_t most) { return TakeRunFinishing(entries, most, 0, 0); }

// As TakeRun; the same compare-and-swap that takes the run also finishes
// the finished count of entries this thread took before (only a take of
// tasks carries it, so the caller finishes them itself when 0 comes back).
// With spread, a run is at most that fraction of what is left, and at least
// one entry.
uint32_t TaskList::TakeRunFinishing(Entry* entries, uint32_t largest, uint32_t finished, uint32_t spread)
{
    if (largest == 0)
        return 0;
    for (;;) {
        uint64_t c = mCounters.load(std::memory_order_acquire);
        const uint16_t read = ReadIndex(c);
        const uint16_t end = EndIndex(c);
        if (read >= end)
            return 0;
        // Spread: a share of what is left, so that the last tasks still go
        // one at a time to whichever threads are free.
        uint32_t most = largest;
        if (spread) {
            const uint32_t share = uint32_t(end - read) / spread;
            most = share < 1 ? 1 : share < largest ? share : largest;
        }
        if (!mMixed.load(std::memory_order_relaxed)) {
            // Nothing but tasks since the reset: the run is known from the
            // word alone, so the take is decided before any entry is read,
            // and the entries, fixed while this thread has them in flight,
            // are copied after it.
            const uint32_t n = most < uint32_t(end - read) ? most : uint32_t(end - read);
            const uint64_t taken = With(With(c, 16, uint16_t(read + n)), 0, uint16_t(InFlight(c) + n - finished));
            if (!mCounters.compare_exchange_weak(c, taken, std::memory_order_acq_rel))
                continue;
            const uint32_t span = mRunSpan.load(std::memory_order_acquire);
            for (uint32_t i = 0; i < n; ++i)
                entries[i] = EntryAt(read + i, span);
            return n;
        }
        const uint32_t span = mRunSpan.load(std::memory_order_acquire);
        const Entry first = EntryAt(read, span);
        const uint32_t control = first.control;
        const uintptr_t operand = first.operand;
        const uint32_t kind = control & 0xFFu;
        if (kind == kWaitPoint) {
            if (std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(operand)).load(std::memory_order_acquire) != 0)
                return 0;
            const uint64_t passed = With(c, 16, uint16_t(read + 1));
            if (mCounters.compare_exchange_strong(c, passed, std::memory_order_acq_rel))
                NotifyIfDone(passed);
            continue;
        }
        if (kind == kBeingWritten) {
            jov::sys::Yield();
            continue;
        }
        entries[0].control = control;
        entries[0].operand = operand;
        // Further tasks directly behind it go along in the same take.
        uint32_t n = 1;
        const uint32_t limit = most < uint32_t(end - read) ? most : uint32_t(end - read);
        for (; n < limit; ++n) {
            const Entry next = EntryAt(read + n, span);
            if ((next.control & 0xFFu) != kTask)
                break;
            entries[n] = next;
        }
        const uint64_t taken = With(With(c, 16, uint16_t(read + n)), 0, uint16_t(InFlight(c) + n - finished));
        if (mCounters.compare_exchange_strong(c, taken, std::memory_order_acq_rel))
            return n;
    }
}

void TaskList::FinishOne() { Finish(1); }

void TaskList::Finish(uint32_t count)
{
    // The in-flight count is the word's low field and is at least count here.
    const uint64_t after = mCounters.fetch_sub(count, std::memory_order_acq_rel) - count;
    NotifyIfDone(after);
}

int TaskList::Drain(std::atomic<uint64_t>* tasksRun)
{
    // Takes runs of tasks when many are waiting, so that the threads that
    // share the list meet on its counter word less often; one at a time
    // near the end, so that the last tasks still spread over the threads.
    // A run is finished by the compare-and-swap that takes the next one.
    //
    // A run's size follows how long the last one took. At first, and after
    // any run that took long, a run is a thirty-second of what is left: with
    // tasks of real work no thread holds much more than its share. After a
    // run that was over within about a microsecond the next may be twice its
    // size, up to a quarter of what is left: tasks that cheap cost less than
    // the line of the counter word that every take moves between the threads.
    constexpr uint32_t kMostPerTake = 64;
    constexpr uint32_t kSpreadSlow = 32;
    constexpr uint32_t kSpreadQuick = 4;
    bool ran = false;
    Entry run[kMostPerTake];
    uint32_t finished = 0;
    uint32_t largest = kMostPerTake;
    uint32_t spread = kSpreadSlow;
    Task::Context* const context = Task::CurrentContext();  // fetched once, not per task
    for (;;) {
        const uint32_t n = TakeRunFinishing(run, largest, finished, spread);
        if (n == 0)
            break;
        const uint64_t started = RunClock();
        uint32_t tasks = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if ((run[i].control & 0xFFu) == kTask) {
                Task::Interpret(context, reinterpret_cast<const Task::Word*>(run[i].operand), run[i].control >> 8);
                ++tasks;
            }
        }
        if (RunClock() - started < kQuickRun) {
            largest = 2 * n < kMostPerTake ? 2 * n : kMostPerTake;
            spread = kSpreadQuick;
        } else {
            largest = kMostPerTake;
            spread = kSpreadSlow;
        }
        // Counted once a run, not once a task: every thread shares the count.
        if (tasks) {
            ran = true;
            if (tasksRun)
                tasksRun->fetch_add(tasks, std::memory_order_relaxed);
        }
        finished = n;
    }
    if (finished)
        Finish(finished);
    return ran ? 0 : -1;
}

void TaskList::ExecuteNow()
{
    Task::ContextPool& pool = ExecuteNowPool();
    Task::Context* context = pool.Acquire();
    Task::Context* previous = Task::CurrentContext();
    Task::SetCurrentContext(context);
    OpenPushed();
    Drain();
    Task::SetCurrentContext(previous);
    pool.Release(context);
}

} // namespace jov
