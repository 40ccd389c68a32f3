// The deferred-command queue: work that must not run where it is asked for
// (inside an animation event callback, say) is added as a command and runs
// at a fixed point of the frame. A flush sorts the commands by their four
// keys, ascending (priority, sub-priority, time, order; equal keys in the
// order they were added), runs each and deletes it. One queue per process;
// any thread may add, and a command run by a flush may add more on the
// flushing thread, which run last in that same flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

namespace Morvek {

class QueuedCommand {
public:
    // The name is only kept as its name CRC.
    QueuedCommand(uint32_t priority, uint32_t subPriority, float time, uint32_t order, const char* name);
    virtual ~QueuedCommand() = default;
    QueuedCommand(QueuedCommand const&) = delete;
    QueuedCommand& operator=(QueuedCommand const&) = delete;

    virtual void Execute() = 0;

    // True when this command runs before the other; times that do not
    // compare (NaN) count as equal.
    bool RunsBefore(QueuedCommand const& other) const;

    uint32_t priority;
    uint32_t subPriority;
    float time;
    uint32_t order;
    uint32_t nameCrc;
};

class CommandQueue {
public:
    static CommandQueue& Get();   // the process's queue, made on first use

    CommandQueue() = default;
    virtual ~CommandQueue();      // commands still queued are not deleted
    CommandQueue(CommandQueue const&) = delete;
    CommandQueue& operator=(CommandQueue const&) = delete;

    void Init();                              // once, before the first command; the queue works without it too
    void AddCommand(QueuedCommand* command);  // the queue owns it from here on; null is ignored
    void Flush();                             // runs and deletes every command in command order
    void Discard();                           // deletes every command without running it
    size_t GetCount() const;

private:
    void SortPending();
    void Drain(bool execute);

    mutable std::recursive_mutex mLock;
    std::list<QueuedCommand*> mPending;
};

} // namespace Morvek
