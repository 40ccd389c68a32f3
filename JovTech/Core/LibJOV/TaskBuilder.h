#pragma once
// Writes the command words of tasks into a buffer and pushes finished tasks
// into a task list. Every write is checked against what it writes into
// (the word buffer, the 4 parameters, the 32 slots, the 9 counters); a task
// with a write that did not fit is refused by PushTask.

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <cstdint>

namespace jov {

class TaskBuilder {
public:
    explicit TaskBuilder(uint32_t words);   // capacity rounded up to a multiple of 128 words
    ~TaskBuilder();
    TaskBuilder(const TaskBuilder&) = delete;
    TaskBuilder& operator=(const TaskBuilder&) = delete;

    template <class T>
    bool InsertLoadProgPpu();               // {1, entry}, {3, name CRC}, {0}
    template <class T>
    bool InsertLoadProg() { return InsertLoadProgPpu<T>(); }

    void Rewind();                                          // cursor to the start for a new batch
    void BeginTask();                                       // mark := cursor
    bool Append(const Task::Word& word);                    // false when the buffer is full
    bool AddParameter(uint32_t index, uintptr_t value);
    bool AddLocalBuffer(uint32_t slot, uint32_t size, uint32_t pad = 0);
    bool AddInput(uint32_t slot, const void* address);
    bool AddOutput(uint32_t slot, void* address);
    bool AddCounter(uint32_t* counter);
    bool AddRun();
    bool PushTask(TaskList& list);                          // pushes mark..cursor; false (and the task dropped) when a write failed or the list is full

    Task::Word* Start() const { return mStart; }
    Task::Word* Cursor() const { return mCursor; }
    Task::Word* Mark() const { return mMark; }
    uint32_t CapacityWords() const { return uint32_t(mEnd - mStart); }
    bool TaskFailed() const { return mTaskFailed; }

private:
    bool Fail();

    Task::Word* mStart;
    Task::Word* mEnd;
    Task::Word* mCursor;
    Task::Word* mMark = nullptr;
    bool mFlag = true;
    bool mTaskFailed = false;
    uint32_t mTaskCounters = 0;
};

template <class T>
bool TaskBuilder::InsertLoadProgPpu()
{
    const bool a = Append(Task::MakeWord(Task::kOpProgram, 0, reinterpret_cast<uintptr_t>(&T::Main)));
    const bool b = Append(Task::MakeWord(Task::kOpName, 0, T::Runtime::GetNameCrc()));
    const bool c = Append(Task::MakeWord(Task::kOpNothing, 0, 0));
    return a && b && c;
}

} // namespace jov
