#pragma once
// The task scheduler: max(cores + 1, 3) threads visit a small array of task
// list slots in turn and run whatever the scheduled lists hold. A thread
// that finds nothing watches briefly for the next kick, then sleeps on its
// sleeping flag; a TaskList::Kick that leaves entries to take wakes as
// many sleepers as there are entries (passed on from woken thread to woken
// thread while entries are left), while the watching threads see it without
// a wake-up. With threads of its own watching, the kick itself wakes nobody:
// the watchers wake what more it wants as they start.
//
// Watching (the idle threads' look for a kick, a TaskList::WaitUntilDone's
// look for the done) takes one of as many watch places as the process has
// cores, the scheduler's threads leaving the last one to waiters: a thread
// that finds them all taken sleeps, so no more threads spin than there are
// cores to run them (right after a round that began a moment ago it first
// looks for the next kick between yields for a few microseconds, which
// takes no place: a yield gives the processor to whoever is ready).

#include "JovTech/Core/LibJOV/JovSemaphore.h"
#include "JovTech/Core/LibJOV/JovTask.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace jov {

class TaskList;
class Scheduler;

// A line of its own: each thread writes its visits here on every slot it
// looks at, and wakers read the sleeping flags of all.
struct alignas(64) SchedulerThread {
    void (*entry)() = nullptr;                    // Scheduler::Execute
    void* thread = nullptr;                       // the platform's thread handle
    uint32_t threadId = 0;
    uint32_t index = 0;
    std::atomic<uint32_t> state{0};               // 0 running, 1 stop requested, 2 stopped
    std::atomic<TaskList*> visiting{nullptr};     // the list this thread is draining
    std::atomic<uint32_t> sleeping{0};            // 1 while asleep on it (or about to be); a waker claims it by exchange to 0 and notifies it
    uint32_t seenKicks = 0;                       // the kick count its last round started from
    std::chrono::steady_clock::time_point roundStart;  // when its last round began (after its kick)
};

class Scheduler {
public:
    static constexpr uint32_t kDefaultSlots = 16;
    static constexpr uint32_t kMaxSlots = 64;

    static uint32_t ThreadCountForCores(int cores);      // max(cores + 1, 3)
    static bool Create(uint32_t slots);                  // false when already created or slots is 0 or above kMaxSlots
    static void Destroy();                               // stops and joins the threads
    static bool IsCreated();
    static uint32_t ThreadCount();
    static void Execute();                               // one round over the slots on the calling thread
    static void ReplaceSlot(TaskList* oldList, TaskList* newList);  // waits until a slot holding oldList is found
    static void WakeThreads();                           // every thread runs Execute once more
    static void WakeForWork(uint32_t entries);           // a kick that leaves entries to take: every awake thread runs Execute once more, and up to entries sleepers are woken
    static void WaitUntilNotVisited(TaskList* list);     // no scheduler thread is inside list any more
    static uint64_t TasksRun();                          // tasks the scheduler's own threads ran since Create; 0 without one
    static bool ClaimWatch();                            // a watch place, or false when as many threads as cores watch already (true without a scheduler)
    static void ReleaseWatch();                          // gives back what ClaimWatch gave
    static uint32_t WatchPlaces();                       // the cores; 0 without a scheduler
    static uint32_t MostWatchingAtOnce();                // the most watch places taken at one time since Create
};

} // namespace jov
