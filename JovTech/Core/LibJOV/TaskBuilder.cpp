/*
 * Lays tasks end to end in one word buffer and hands each to a list. BeginTask marks where a task
 * starts, the Add calls append its words, and PushTask passes on that range. A failed write sets a
 * flag that later writes don't clear, so PushTask still refuses the task.
 */
#include "JovTech/Core/LibJOV/TaskBuilder.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

namespace jov {

TaskBuilder::TaskBuilder(uint32_t words)
{
    // At least 128 words: 0 or 100 gives 128, 129 gives 256.
    const uint32_t capacity = ((words ? words : 1) + 127) / 128 * 128;
    mStart = static_cast<Task::Word*>(jov_alloc_heap(128, size_t(capacity) * sizeof(Task::Word), jov_current_heap(), "", "", 0));
    mEnd = mStart + capacity;
    mCursor = mStart;
}

TaskBuilder::~TaskBuilder() { jov_free(mStart); }

void TaskBuilder::Rewind()
{
    // The list keeps only the address of a task's words, so tasks pushed earlier must have
    // finished before the buffer is written again.
    mCursor = mStart;
    mMark = nullptr;
    mTaskFailed = false;
    mTaskCounters = 0;
}

void TaskBuilder::BeginTask()
{
    mMark = mCursor;
    mTaskFailed = false;
    mTaskCounters = 0;
}

bool TaskBuilder::Fail()
{
    mTaskFailed = true;
    return false;
}

bool TaskBuilder::Append(const Task::Word& word)
{
    if (mCursor >= mEnd)
        return Fail();
    *mCursor++ = word;
    return true;
}

bool TaskBuilder::AddParameter(uint32_t index, uintptr_t value)
{
    if (index >= Task::kParameterCount)
        return Fail();
    return Append(Task::MakeWord(Task::kOpParameter, index, value));
}

bool TaskBuilder::AddLocalBuffer(uint32_t slot, uint32_t size, uint32_t pad)
{
    if (slot >= Task::kSlotCount || pad > 0xFF)
        return Fail();
    // The pad sits above the slot, from bit 16: slot 3 with pad 2 gives 0x20003.
    return Append(Task::MakeWord(Task::kOpLocalBuffer, slot | (pad << 16), size));
}

bool TaskBuilder::AddInput(uint32_t slot, const void* address)
{
    if (slot >= Task::kSlotCount)
        return Fail();
    return Append(Task::MakeWord(Task::kOpInput, slot, reinterpret_cast<uintptr_t>(address)));
}

bool TaskBuilder::AddOutput(uint32_t slot, void* address)
{
    if (slot >= Task::kSlotCount)
        return Fail();
    return Append(Task::MakeWord(Task::kOpOutput, slot, reinterpret_cast<uintptr_t>(address)));
}

bool TaskBuilder::AddCounter(uint32_t* counter)
{
    if (mTaskCounters >= Task::kCounterCount)
        return Fail();
    ++mTaskCounters;
    return Append(Task::MakeWord(Task::kOpCounter, 0, reinterpret_cast<uintptr_t>(counter)));
}

bool TaskBuilder::AddRun()
{
    mTaskCounters = 0;  // the run resets the context's counters
    return Append(Task::MakeWord(Task::kOpRun, 0, 0));
}

bool TaskBuilder::PushTask(TaskList& list)
{
    // Without a mark the task begins at the buffer's start, not behind the last pushed one, so
    // each later task of a batch needs its own BeginTask.
    Task::Word* begin = mMark ? mMark : mStart;
    const bool ok = !mTaskFailed && mCursor > begin && list.PushTask(begin, uint32_t(mCursor - begin));
    if (!ok)
        mCursor = begin;  // drop the task's words
    mMark = nullptr;
    mTaskFailed = false;
    mTaskCounters = 0;
    return ok;
}

} // namespace jov
