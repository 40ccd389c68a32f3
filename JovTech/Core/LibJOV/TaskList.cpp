#include "JovTech/Core/LibJOV/TaskList.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovSemaphore.h"
#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/Scheduler.h"

#include <mutex>
#include <new>

namespace jov {

namespace {

constexpr uint64_t kFieldMask = 0xFFFFu;

inline uint16_t InFlight(uint64_t c) { return uint16_t(c); }
inline uint16_t ReadIndex(uint64_t c) { return uint16_t(c >> 16); }
inline uint16_t EndIndex(uint64_t c) { return uint16_t(c >> 32); }
inline uint16_t Pushed(uint64_t c) { return uint16_t(c >> 48); }

inline uint64_t With(uint64_t c, int shift, uint16_t value) { return (c & ~(kFieldMask << shift)) | (uint64_t(value) << shift); }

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

void TaskList::Reset() { mCounters.store(0, std::memory_order_release); }

TaskList::Counters TaskList::ReadCounters() const
{
    const uint64_t c = mCounters.load(std::memory_order_acquire);
    return Counters{InFlight(c), ReadIndex(c), EndIndex(c), Pushed(c)};
}

bool TaskList::Push(uint32_t control, uintptr_t operand, uint32_t* index)
{
    uint32_t unlocked = 0;
    while (!mPushLock.compare_exchange_weak(unlocked, 1, std::memory_order_acquire))
        unlocked = 0;
    uint64_t c = mCounters.load(std::memory_order_acquire);
    const uint16_t i = Pushed(c);
    if (i >= mCapacity) {
        mPushLock.store(0, std::memory_order_release);
        return false;  // would overwrite entries that takers may still read
    }
    mEntries[i].control.store(kBeingWritten, std::memory_order_release);
    while (!mCounters.compare_exchange_weak(c, With(c, 48, uint16_t(Pushed(c) + 1)), std::memory_order_acq_rel)) {
    }
    mEntries[i].operand.store(operand, std::memory_order_relaxed);
    mEntries[i].control.store(control, std::memory_order_release);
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

bool TaskList::PushWaitPoint(uint32_t* counter) { return counter && Push(kWaitPoint, reinterpret_cast<uintptr_t>(counter)); }

void TaskList::Kick()
{
    uint64_t c = mCounters.load(std::memory_order_acquire);
    while (!mCounters.compare_exchange_weak(c, With(c, 32, Pushed(c)), std::memory_order_acq_rel)) {
    }
    Scheduler::WakeThreads();
}

void TaskList::Schedule()
{
    uint64_t c = mCounters.load(std::memory_order_acquire);
    mCounters.compare_exchange_strong(c, With(c, 16, EndIndex(c)), std::memory_order_acq_rel);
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
    for (;;) {
        const uint64_t c = mCounters.load(std::memory_order_acquire);
        if (ReadIndex(c) >= EndIndex(c) && InFlight(c) == 0)
            return ReadIndex(c);
        JovSleep(0);
    }
}

bool TaskList::TakeNext(Entry* entry)
{
    for (;;) {
        uint64_t c = mCounters.load(std::memory_order_acquire);
        const uint16_t read = ReadIndex(c);
        if (read >= EndIndex(c))
            return false;
        const uint32_t control = mEntries[read].control.load(std::memory_order_acquire);
        const uintptr_t operand = mEntries[read].operand.load(std::memory_order_relaxed);
        const uint32_t kind = control & 0xFFu;
        if (kind == kWaitPoint) {
            if (std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(operand)).load(std::memory_order_acquire) != 0)
                return false;
            mCounters.compare_exchange_strong(c, With(c, 16, uint16_t(read + 1)), std::memory_order_acq_rel);
            continue;
        }
        if (kind == kBeingWritten) {
            jov::sys::Yield();
            continue;
        }
        const uint64_t taken = With(With(c, 16, uint16_t(read + 1)), 0, uint16_t(InFlight(c) + 1));
        if (mCounters.compare_exchange_strong(c, taken, std::memory_order_acq_rel)) {
            entry->control = control;
            entry->operand = operand;
            return true;
        }
    }
}

void TaskList::FinishOne()
{
    uint64_t c = mCounters.load(std::memory_order_acquire);
    while (!mCounters.compare_exchange_weak(c, With(c, 0, uint16_t(InFlight(c) - 1)), std::memory_order_acq_rel)) {
    }
}

int TaskList::Drain()
{
    bool ran = false;
    Entry e;
    while (TakeNext(&e)) {
        if ((e.control & 0xFFu) == kTask) {
            Task::Interpret(reinterpret_cast<const Task::Word*>(e.operand), e.control >> 8);
            ran = true;
        }
        FinishOne();
    }
    return ran ? 0 : -1;
}

void TaskList::ExecuteNow()
{
    Task::ContextPool& pool = ExecuteNowPool();
    Task::Context* context = pool.Acquire();
    Task::Context* previous = Task::CurrentContext();
    Task::SetCurrentContext(context);
    uint64_t c = mCounters.load(std::memory_order_acquire);
    while (!mCounters.compare_exchange_weak(c, With(c, 32, Pushed(c)), std::memory_order_acq_rel)) {
    }
    Drain();
    Task::SetCurrentContext(previous);
    pool.Release(context);
}

} // namespace jov
