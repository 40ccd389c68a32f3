// Over POSIX threads (pthread_create, sched_getaffinity), dl_iterate_phdr, Linux membarrier and C++ mutexes and condition variables: Multiprocessing Services.
#include "CoreServices/Multiprocessing.h"

#include "MPDeadline.h"

#include <link.h>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

struct OpaqueMPTaskID {
    TaskProc entry = nullptr;
    void* parameter = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's task record: made by MPCreateTask for its tasks and
// on first request for every other thread; freed when the thread ends.
thread_local std::unique_ptr<OpaqueMPTaskID> tTask;
thread_local OpaqueMPTaskID* tSelf = nullptr;  // tTask.get(), read without the destructor's guard

// Waits on `cv` until `ready()` holds or the timeout passes. Returns false on
// time-out. The lock is held on entry and on return.
template <typename Ready>
bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout, Ready ready)
{
    if (ready())
        return true;
    if (timeout == kDurationImmediate)
        return false;
    if (timeout == kDurationForever) {
        cv.wait(lock, ready);
        return true;
    }
    // The deadline is fixed once, so waking for nothing does not extend it.
    // steady_clock counts CLOCK_MONOTONIC.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = MPDeadlineAfter(now, timeout);
    const Clock::time_point until(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(deadline.tv_sec) + std::chrono::nanoseconds(deadline.tv_nsec)));
    return cv.wait_until(lock, until, ready);
}

// What every waitable MP object shares: its lock, its condition, and the
// count of waiters that deletion lets out before the memory goes.
struct Waitable {
    std::mutex lock;
    std::condition_variable changed;
    unsigned waiters = 0;
    bool deleted = false;

    template <typename Ready> OSStatus Wait(Duration timeout, Ready ready)
    {
        std::unique_lock<std::mutex> held(lock);
        ++waiters;
        const bool ok = WaitFor(held, changed, timeout, [&] { return deleted || ready(); });
        --waiters;
        if (deleted) {
            changed.notify_all();
            return kMPDeletedErr;
        }
        return ok ? OSStatus(noErr) : OSStatus(kMPTimeoutErr);
    }

    // Lets every waiter out with kMPDeletedErr and returns once none is left.
    void Retire()
    {
        std::unique_lock<std::mutex> held(lock);
        deleted = true;
        changed.notify_all();
        changed.wait(held, [&] { return waiters == 0; });
    }
};

void* TaskThreadMain(void* argument)
{
    tTask.reset(static_cast<OpaqueMPTaskID*>(argument));
    tSelf = tTask.get();
    tTask->entry(tTask->parameter);
    return nullptr;
}

constexpr size_t kTaskStorageSlots = 64;
std::mutex gStorageLock;
std::array<bool, kTaskStorageSlots> gStorageUsed {};
thread_local std::array<TaskStorageValue, kTaskStorageSlots> tStorage {};

}  // namespace

struct OpaqueMPEventID : Waitable {
    MPEventFlags flags = 0;
};

// Messages in a singly linked list, first to last.
struct OpaqueMPQueueID : Waitable {
    struct Message {
        Message* next;
        void* params[3];
    };
    Message* first = nullptr;
    Message* last = nullptr;

    ~OpaqueMPQueueID()
    {
        while (first != nullptr) {
            Message* gone = first;
            first = gone->next;
            delete gone;
        }
    }
};

struct OpaqueMPSemaphoreID : Waitable {
    MPSemaphoreCount count = 0;
    MPSemaphoreCount maximum = 0;
};

namespace {

// Whether a thread about to sleep on a critical region can make every
// running thread of the process pass a full memory barrier (Linux's private
// expedited membarrier, registered once per process).
bool RegisterBarrierOnOthers()
{
    const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    return supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Decided once, before the first region exists (MPCreateCriticalRegion asks).
std::atomic<int> gBarrierOnOthers{-1};  // -1 not asked yet, 0 no, 1 yes

bool HaveBarrierOnOthers()
{
    const int known = gBarrierOnOthers.load(std::memory_order_relaxed);
    if (__builtin_expect(known >= 0, 1))
        return known == 1;
    static const bool registered = RegisterBarrierOnOthers();
    gBarrierOnOthers.store(registered ? 1 : 0, std::memory_order_relaxed);
    return registered;
}

}  // namespace

// Entered by one compare-and-swap of the owner word and left by one plain
// store while nobody sleeps on it. A thread that is to sleep counts itself
// in `sleeping` and then has every running thread of the process pass a
// full barrier: a holder that leaves after that barrier reads the count and
// wakes a sleeper; one that left before it has its release seen by the
// sleeper's next look. Without that barrier the release is an exchange (a
// full barrier of its own) followed by the same read of the count.
struct OpaqueMPCriticalRegionID : Waitable {
    std::atomic<uintptr_t> owner{0};
    UInt32 depth = 0;                  // touched by the owner only
    std::atomic<unsigned> sleeping{0}; // threads inside WaitToTake

    // A sleeper's look is ordered after its count with every holder's release.
    bool TryTake(MPTaskID self, std::memory_order order = std::memory_order_acquire)
    {
        uintptr_t expected = 0;
        if (!owner.compare_exchange_strong(expected, reinterpret_cast<uintptr_t>(self), order,
                                           order == std::memory_order_seq_cst ? order : std::memory_order_relaxed))
            return false;
        depth = 1;
        return true;
    }

    // As Waitable::Wait, counted among the sleepers from before the first look.
    OSStatus WaitToTake(MPTaskID self, Duration timeout)
    {
        std::unique_lock<std::mutex> held(lock);
        ++waiters;
        sleeping.fetch_add(1, std::memory_order_seq_cst);
        if (HaveBarrierOnOthers())
            syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
        const bool ok = WaitFor(held, changed, timeout, [&] { return deleted || TryTake(self, std::memory_order_seq_cst); });
        sleeping.fetch_sub(1, std::memory_order_relaxed);
        --waiters;
        if (deleted) {
            changed.notify_all();
            return kMPDeletedErr;
        }
        return ok ? OSStatus(noErr) : OSStatus(kMPTimeoutErr);
    }

    // The holder's last exit.
    void Release()
    {
        if (HaveBarrierOnOthers()) {
            owner.store(0, std::memory_order_release);
            std::atomic_signal_fence(std::memory_order_seq_cst);  // the count is read after the store, as written
        } else {
            owner.exchange(0, std::memory_order_seq_cst);
        }
        if (sleeping.load(std::memory_order_seq_cst) != 0) {
            std::lock_guard<std::mutex> held(lock);
            changed.notify_one();
        }
    }

    bool HeldBy(MPTaskID self) const { return owner.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(self); }
};

namespace {

template <typename Object> OSStatus CreateObject(Object** made)
{
    if (made == nullptr)
        return paramErr;
    *made = new Object;
    return noErr;
}

template <typename Object> OSStatus DeleteObject(Object* object)
{
    if (object == nullptr)
        return kMPInvalidIDErr;
    object->Retire();
    delete object;
    return noErr;
}

}  // namespace

Boolean MPLibraryIsLoaded()
{
    return true;
}

// A process confined to some of the machine's processors (taskset, a
// container's cpuset) sees those as its machine: every pool that sizes
// itself from the processor count would otherwise start threads that only
// wait for the few processors it has.
ItemCount MPProcessors()
{
    return MPProcessorsScheduled();
}

ItemCount MPProcessorsScheduled()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return ItemCount(CPU_COUNT(&set));
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? ItemCount(count) : 1;
}

namespace {

// The bytes of a new thread's stack that the C library keeps for itself: it
// places every loaded module's static thread-local data and the thread's
// control block at the top of the stack it is given. Summed once over the
// modules' thread-local segments, with room for the control block and the
// library's reserve for modules loaded later.
ByteCount ThreadStorageOnStack()
{
    static const ByteCount bytes = [] {
        ByteCount sum = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_TLS)
                        continue;
                    const ByteCount align = segment.p_align > 1 ? ByteCount(segment.p_align) : 1;
                    *static_cast<ByteCount*>(data) += (ByteCount(segment.p_memsz) + align - 1) / align * align;
                }
                return 0;
            },
            &sum);
        constexpr ByteCount kControlBlockRoom = 0x4000;
        return sum + kControlBlockRoom;
    }();
    return bytes;
}

}  // namespace

OSStatus MPCreateTask(TaskProc entryPoint, void* parameter, ByteCount stackSize, MPQueueID, void*, void*,
                      MPTaskOptions, MPTaskID* task)
{
    if (entryPoint == nullptr || task == nullptr)
        return paramErr;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return kMPInsufficientResourcesErr;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        // The task gets the whole stack it asks for, over what the C library takes from it.
        const ByteCount page = ByteCount(sysconf(_SC_PAGESIZE));
        const ByteCount kept = ThreadStorageOnStack();
        ByteCount size = stackSize < ByteCount(PTHREAD_STACK_MIN) ? ByteCount(PTHREAD_STACK_MIN) : stackSize;
        if (size > ULONG_MAX - kept - page) {
            pthread_attr_destroy(&attributes);
            return kMPInsufficientResourcesErr;
        }
        size = (size + kept + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, size);
    }
    auto* record = new OpaqueMPTaskID { entryPoint, parameter };
    // The id is published before the thread runs so that the new task can
    // find itself in its creator's tables.
    *task = record;
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, TaskThreadMain, record);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete record;
        *task = nullptr;
        return kMPInsufficientResourcesErr;
    }
    return noErr;
}

namespace {

// A thread's first request makes its record, out of the critical regions' way.
__attribute__((noinline)) MPTaskID MakeCurrentTask()
{
    if (!tTask)
        tTask = std::make_unique<OpaqueMPTaskID>();
    tSelf = tTask.get();
    return tSelf;
}

inline MPTaskID CurrentTask() { return tSelf ? tSelf : MakeCurrentTask(); }

}  // namespace

MPTaskID MPCurrentTaskID()
{
    return CurrentTask();
}

void MPExit(OSStatus)
{
    pthread_exit(nullptr);
}

void MPYield()
{
    sched_yield();
}

OSStatus MPDelayUntil(AbsoluteTime* expirationTime)
{
    if (expirationTime == nullptr)
        return paramErr;
    for (;;) {
        const AbsoluteTime now = UpTime();
        if (now >= *expirationTime)
            return noErr;
        const AbsoluteTime left = *expirationTime - now;
        timespec pause { time_t(left / 1000000000ull), long(left % 1000000000ull) };
        nanosleep(&pause, nullptr);
    }
}

OSStatus MPCreateQueue(MPQueueID* queue)
{
    return CreateObject(queue);
}

OSStatus MPDeleteQueue(MPQueueID queue)
{
    return DeleteObject(queue);
}

OSStatus MPNotifyQueue(MPQueueID queue, void* param1, void* param2, void* param3)
{
    if (queue == nullptr)
        return kMPInvalidIDErr;
    auto* message = new (std::nothrow) OpaqueMPQueueID::Message { nullptr, { param1, param2, param3 } };
    if (message == nullptr)
        return memFullErr;
    std::lock_guard<std::mutex> held(queue->lock);
    if (queue->last != nullptr)
        queue->last->next = message;
    else
        queue->first = message;
    queue->last = message;
    queue->changed.notify_all();
    return noErr;
}

OSStatus MPWaitOnQueue(MPQueueID queue, void** param1, void** param2, void** param3, Duration timeout)
{
    if (queue == nullptr)
        return kMPInvalidIDErr;
    OpaqueMPQueueID::Message* taken = nullptr;
    const OSStatus result = queue->Wait(timeout, [&] {
        if (queue->first == nullptr)
            return false;
        taken = queue->first;
        queue->first = taken->next;
        if (queue->first == nullptr)
            queue->last = nullptr;
        return true;
    });
    if (taken == nullptr)
        return result;
    void** const out[3] = { param1, param2, param3 };
    for (int i = 0; i < 3; ++i)
        if (out[i] != nullptr)
            *out[i] = taken->params[i];
    delete taken;
    return noErr;
}

OSStatus MPCreateEvent(MPEventID* event)
{
    return CreateObject(event);
}

OSStatus MPDeleteEvent(MPEventID event)
{
    return DeleteObject(event);
}

OSStatus MPSetEvent(MPEventID event, MPEventFlags flags)
{
    if (event == nullptr)
        return kMPInvalidIDErr;
    std::lock_guard<std::mutex> held(event->lock);
    if ((event->flags & flags) == flags)
        return noErr;  // every bit already set: nobody new to wake
    event->flags |= flags;
    event->changed.notify_all();
    return noErr;
}

OSStatus MPWaitForEvent(MPEventID event, MPEventFlags* flags, Duration timeout)
{
    if (event == nullptr)
        return kMPInvalidIDErr;
    MPEventFlags taken = 0;
    const OSStatus result = event->Wait(timeout, [&] {
        if (event->flags == 0)
            return false;
        taken = event->flags;
        event->flags = 0;
        return true;
    });
    if (flags != nullptr)
        *flags = taken;
    return result;
}

OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue, MPSemaphoreID* semaphore)
{
    if (semaphore == nullptr || initialValue > maximumValue)
        return paramErr;
    auto* created = new OpaqueMPSemaphoreID;
    created->count = initialValue;
    created->maximum = maximumValue;
    *semaphore = created;
    return noErr;
}

OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore)
{
    return DeleteObject(semaphore);
}

OSStatus MPSignalSemaphore(MPSemaphoreID semaphore)
{
    if (semaphore == nullptr)
        return kMPInvalidIDErr;
    std::lock_guard<std::mutex> held(semaphore->lock);
    if (semaphore->count >= semaphore->maximum)
        return kMPInsufficientResourcesErr;
    ++semaphore->count;
    semaphore->changed.notify_one();
    return noErr;
}

OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout)
{
    if (semaphore == nullptr)
        return kMPInvalidIDErr;
    return semaphore->Wait(timeout, [&] {
        if (semaphore->count == 0)
            return false;
        --semaphore->count;
        return true;
    });
}

OSStatus MPCreateCriticalRegion(MPCriticalRegionID* criticalRegion)
{
    HaveBarrierOnOthers();
    return CreateObject(criticalRegion);
}

OSStatus MPDeleteCriticalRegion(MPCriticalRegionID criticalRegion)
{
    return DeleteObject(criticalRegion);
}

OSStatus MPEnterCriticalRegion(MPCriticalRegionID criticalRegion, Duration timeout)
{
    if (criticalRegion == nullptr)
        return kMPInvalidIDErr;
    const MPTaskID self = CurrentTask();
    if (criticalRegion->TryTake(self))
        return noErr;
    if (criticalRegion->HeldBy(self)) {
        ++criticalRegion->depth;
        return noErr;
    }
    if (timeout == kDurationImmediate)
        return kMPTimeoutErr;
    // A short spin covers a holder that is about to leave.
    for (int spin = 0; spin < 100; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (criticalRegion->owner.load(std::memory_order_relaxed) == 0 && criticalRegion->TryTake(self))
            return noErr;
    }
    return criticalRegion->WaitToTake(self, timeout);
}

OSStatus MPExitCriticalRegion(MPCriticalRegionID criticalRegion)
{
    if (criticalRegion == nullptr)
        return kMPInvalidIDErr;
    if (!criticalRegion->HeldBy(CurrentTask())) {
        if (criticalRegion->owner.load(std::memory_order_relaxed) == 0)
            return kMPInsufficientResourcesErr;  // nobody holds it
        return kMPInvalidIDErr;                  // another task does; it stays held
    }
    if (--criticalRegion->depth == 0)
        criticalRegion->Release();
    return noErr;
}

OSStatus MPAllocateTaskStorageIndex(TaskStorageIndex* index)
{
    if (index == nullptr)
        return paramErr;
    std::lock_guard<std::mutex> held(gStorageLock);
    for (size_t slot = 0; slot < kTaskStorageSlots; ++slot) {
        if (!gStorageUsed[slot]) {
            gStorageUsed[slot] = true;
            *index = slot;
            return noErr;
        }
    }
    return kMPInsufficientResourcesErr;
}

OSStatus MPDeallocateTaskStorageIndex(TaskStorageIndex index)
{
    std::lock_guard<std::mutex> held(gStorageLock);
    if (index >= kTaskStorageSlots || !gStorageUsed[index])
        return paramErr;
    gStorageUsed[index] = false;
    return noErr;
}

OSStatus MPSetTaskStorageValue(TaskStorageIndex index, TaskStorageValue value)
{
    if (index >= kTaskStorageSlots)
        return paramErr;
    tStorage[index] = value;
    return noErr;
}

TaskStorageValue MPGetTaskStorageValue(TaskStorageIndex index)
{
    return index < kTaskStorageSlots ? tStorage[index] : nullptr;
}
