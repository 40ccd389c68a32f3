#pragma once
// A list of tasks (and wait points) that any number of threads take from at
// once. Takers share one 64-bit counter word: a take moves the read index by
// compare-and-swap (a run of several tasks at once when there are many), a
// finish subtracts from the in-flight count. Pushers are serialised by a
// spin lock and keep the pushed count apart from the takers' word; Kick
// copies it into the word's end index. Entries are valid from Push until
// the next Reset.

#include "JovTech/Core/LibJOV/JovTask.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace jov {

class TaskList {
public:
    enum EntryKind : uint32_t {
        kBeingWritten = 2,
        kTask = 4,          // arg: number of command words; operand: the first word
        kWaitPoint = 8,     // operand: a 32-bit counter; takers pass only when it is 0
    };

    struct Entry {
        uint32_t control;   // kind | arg << 8
        uintptr_t operand;
    };

    // Fields of the counter word.
    struct Counters {
        uint16_t inFlight;  // taken, not yet finished
        uint16_t read;      // next entry to take
        uint16_t end;       // entries below it may be taken
        uint16_t pushed;    // entries written
    };

    explicit TaskList(uint32_t capacity);   // at most 65535 entries
    ~TaskList();                            // waits until done, then frees the entries
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    static void* operator new(size_t size);     // 16-byte aligned, current heap
    static void operator delete(void* p);

    void Reset();                                                  // all four counters 0
    bool Push(uint32_t control, uintptr_t operand, uint32_t* index = nullptr);  // false (nothing pushed) when the list is full
    bool PushTask(const Task::Word* words, uint32_t count);        // a task of count words
    bool PushTasks(const Task::Word* words, uint32_t wordsPerTask, uint32_t taskCount);  // tasks at words + i * wordsPerTask; all or none
    bool PushWaitPoint(uint32_t* counter);
    void Kick();                                                   // makes pushed entries takeable and wakes the scheduler
    void Schedule();                                               // into a free scheduler slot (waits for one)
    void Unschedule();                                             // out of its slot; no scheduler thread touches it afterwards
    uint16_t WaitUntilDone();                                      // until read >= end and nothing in flight; returns read
    void ExecuteNow();                                             // runs everything pushed on the calling thread
    Counters ReadCounters() const;
    bool HasEntriesToTake() const;                                 // kicked entries not yet taken (a wait point may still hold them)

    bool TakeNext(Entry* entry);                                   // false when nothing can be taken now
    uint32_t TakeRun(Entry* entries, uint32_t most);               // up to most consecutive entries at once (only the first may be other than a task); 0 when none
    void FinishOne();
    void Finish(uint32_t count);                                   // count taken entries are done
    int Drain(std::atomic<uint64_t>* tasksRun = nullptr);         // 0 when a task ran, -1 otherwise; counts each task before finishing it

    uint32_t Capacity() const { return mCapacity; }
    bool IsScheduled() const { return mScheduled.load(); }

private:
    uint32_t TakeRunFinishing(Entry* entries, uint32_t largest, uint32_t finished, uint32_t spread);
    void LockPush();
    bool PushRun(uint32_t count, uint32_t control, uintptr_t operand, uintptr_t step);
    uint32_t OpenPushed();
    void NotifyIfDone(uint64_t counters);
    Entry EntryAt(uint32_t index, uint32_t span) const;

    // Takers' side: the counter word (in flight, read, end; its top field
    // counts resets) and the entries.
    std::atomic<uint64_t> mCounters{0};
    struct Slot {
        std::atomic<uint32_t> control{0};
        std::atomic<uintptr_t> operand{0};
    };
    Slot* mEntries;
    std::atomic<bool> mScheduled{false};
    // Set by a push of anything but a task, before the pushed count moves
    // (so before a kick can open the entry); cleared by Reset.
    std::atomic<bool> mMixed{false};
    uint32_t mCapacity;
    // The first run of tasks pushed in one call since the reset, kept as its
    // first task and the distance between tasks instead of entry by entry:
    // the span is the first index | count << 16 (0 when there is none). Set
    // under the push lock before the pushed count moves past it.
    std::atomic<uint32_t> mRunSpan{0};
    std::atomic<uint32_t> mRunControl{0};
    std::atomic<uintptr_t> mRunOperand{0};
    std::atomic<uintptr_t> mRunStep{0};
    char mApart[64];  // keeps pushers' writes off the takers' cache line
    // Moved each time the list becomes done (and by Reset): a waiter watches
    // it here instead of the takers' word.
    std::atomic<uint32_t> mDone{0};
    char mApartToo[60];
    // Pushers' side: the pushed count, moved only under the push lock.
    std::atomic<uint32_t> mPushed{0};
    std::atomic<uint32_t> mPushLock{0};
};

} // namespace jov
