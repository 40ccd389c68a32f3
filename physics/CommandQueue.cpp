#include "physics/CommandQueue.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

QueuedCommand::QueuedCommand(uint32_t priority_, uint32_t subPriority_, float time_, uint32_t order_, const char* name)
    : priority(priority_), subPriority(subPriority_), time(time_), order(order_), nameCrc(NameCrc(name ? name : ""))
{
}

bool QueuedCommand::RunsBefore(QueuedCommand const& other) const
{
    if (priority != other.priority)
        return priority < other.priority;
    if (subPriority != other.subPriority)
        return subPriority < other.subPriority;
    if (time < other.time)
        return true;
    if (!(time == other.time))
        return false;   // later, or the two do not compare
    return order < other.order;
}

CommandQueue& CommandQueue::Get()
{
    static CommandQueue queue;
    return queue;
}

CommandQueue::~CommandQueue() = default;

void CommandQueue::Init()
{
    // The lock is a member and exists from construction; nothing else to set up.
}

void CommandQueue::AddCommand(QueuedCommand* command)
{
    if (!command)
        return;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    mPending.push_back(command);
}

size_t CommandQueue::GetCount() const
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return mPending.size();
}

void CommandQueue::SortPending()
{
    // std::list::sort is stable: equal keys keep the order they were added in.
    mPending.sort([](QueuedCommand const* a, QueuedCommand const* b) { return a->RunsBefore(*b); });
}

void CommandQueue::Drain(bool execute)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    SortPending();
    // A command may add others while it runs (same thread, the lock is
    // re-entrant): they land behind the sorted ones and the walk reaches them.
    // It is off the list before it runs, so a flush it starts never runs it twice.
    while (!mPending.empty()) {
        QueuedCommand* command = mPending.front();
        mPending.pop_front();
        if (execute)
            command->Execute();
        delete command;
    }
}

void CommandQueue::Flush() { Drain(true); }

void CommandQueue::Discard() { Drain(false); }

} // namespace Morvek
