/*
 * Checks the order in which queued commands run and that each is deleted, using commands that
 * write their label to a shared list and count how many are alive. The queue is a single shared
 * object, so the fixture empties it before and after each test. A command belongs to the queue
 * once added: a flush runs and deletes it, a discard deletes it unrun. The last test adds from
 * several threads while the main thread flushes.
 */
#include "physics/CommandQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Morvek::CommandQueue;
using Morvek::QueuedCommand;

namespace {

std::vector<std::string> gRan;

struct RecordCommand : QueuedCommand {
    // Time comes before sub-priority here, unlike in the base constructor, so the short calls can
    // leave the rest out. The base is built before the label member, so c_str() reads the
    // parameter before std::move empties it.
    RecordCommand(std::string label, uint32_t priority, float time = 0.0f, uint32_t subPriority = 0, uint32_t order = 0)
        : QueuedCommand(priority, subPriority, time, order, label.c_str()), label(std::move(label))
    {
        ++alive;
    }
    ~RecordCommand() override { --alive; }
    void Execute() override { gRan.push_back(label); }
    std::string label;
    static inline int alive = 0;
};

// Adds a follower when it runs, from inside the flush.
struct ChainCommand : RecordCommand {
    using RecordCommand::RecordCommand;
    // The follower has priority 0, which would put it ahead of the others if it were sorted in
    // among them.
    void Execute() override
    {
        RecordCommand::Execute();
        CommandQueue::Get().AddCommand(new RecordCommand("added while flushing", 0));
    }
};

class CommandQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Discard comes before the reset: deleting leftovers lowers alive, which would otherwise
        // start below zero.
        CommandQueue::Get().Discard();
        gRan.clear();
        RecordCommand::alive = 0;
    }
    void TearDown() override { CommandQueue::Get().Discard(); }
    CommandQueue& queue = CommandQueue::Get();
};

TEST_F(CommandQueueTest, FlushRunsByPriorityThenSubPriorityThenTimeThenOrder)
{
    struct Case {
        const char* name;
        std::vector<RecordCommand*> added;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"priority, then time",
         {new RecordCommand("2", 2), new RecordCommand("1@0.5", 1, 0.5f), new RecordCommand("1@0.2", 1, 0.2f)},
         {"1@0.2", "1@0.5", "2"}},
        {"sub-priority before time",
         {new RecordCommand("s2@0", 1, 0.0f, 2), new RecordCommand("s1@9", 1, 9.0f, 1)},
         {"s1@9", "s2@0"}},
        {"order last",
         {new RecordCommand("o3", 1, 0.5f, 1, 3), new RecordCommand("o1", 1, 0.5f, 1, 1)},
         {"o1", "o3"}},
        {"equal keys in the order added",
         {new RecordCommand("first", 4, 1.0f, 4, 4), new RecordCommand("second", 4, 1.0f, 4, 4),
          new RecordCommand("third", 4, 1.0f, 4, 4)},
         {"first", "second", "third"}},
    };
    for (const Case& c : cases) {
        gRan.clear();
        // The table creates ten commands before the loop starts, so the first case begins at 10
        // and must end at 10 - 3 = 7. An absolute count of 0 would hold for the last case only.
        const int alive = RecordCommand::alive;   // every case's commands exist from the start
        for (RecordCommand* command : c.added)
            queue.AddCommand(command);
        queue.Flush();
        EXPECT_EQ(gRan, c.ran) << c.name;
        EXPECT_EQ(queue.GetCount(), 0u) << c.name;
        EXPECT_EQ(RecordCommand::alive, alive - int(c.added.size())) << c.name << ": every command is deleted after it ran";
    }
}

TEST_F(CommandQueueTest, DiscardDeletesWithoutRunningAndAnEmptyFlushDoesNothing)
{
    queue.Flush();
    EXPECT_TRUE(gRan.empty());
    queue.AddCommand(new RecordCommand("a", 1));
    queue.AddCommand(new RecordCommand("b", 0));
    // A null command is ignored, so the count stays at 2.
    queue.AddCommand(nullptr);
    EXPECT_EQ(queue.GetCount(), 2u);
    queue.Discard();
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(RecordCommand::alive, 0);
    queue.Flush();
    EXPECT_TRUE(gRan.empty()) << "nothing discarded comes back";
}

TEST_F(CommandQueueTest, ACommandAddedWhileFlushingRunsLastInTheSameFlush)
{
    queue.AddCommand(new RecordCommand("late", 9));
    queue.AddCommand(new ChainCommand("chain", 1));
    queue.AddCommand(new RecordCommand("middle", 5));
    queue.Flush();
    EXPECT_EQ(gRan, (std::vector<std::string>{"chain", "middle", "late", "added while flushing"}));
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(RecordCommand::alive, 0);
}

// Workers add while the main thread flushes; every command runs exactly once.
struct CountCommand : QueuedCommand {
    explicit CountCommand(std::atomic<int>& runs) : QueuedCommand(0, 0, 0.0f, 0, "count"), runs(runs) {}
    // Relaxed is enough, as only the total matters and it is read after the workers have joined.
    void Execute() override { runs.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int>& runs;
};

TEST_F(CommandQueueTest, CommandsAddedFromWorkersWhileTheMainThreadFlushesAllRunOnce)
{
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 500;
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i)
                queue.AddCommand(new CountCommand(runs));
            // Raised after a worker's last add, so a value of 4 means that nothing more will come.
            finished.fetch_add(1);
        });
    while (finished.load() < kWorkers)
        queue.Flush();
    for (std::thread& worker : workers)
        worker.join();
    // Commands added after the loop's last flush are still waiting. They hold a reference to runs,
    // so they must run before it goes out of scope; the total is then 4 * 500 = 2000.
    queue.Flush();
    EXPECT_EQ(runs.load(), kWorkers * kPerWorker);
    EXPECT_EQ(queue.GetCount(), 0u);
}

} // namespace
