#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <vector>

namespace {

using namespace jov::Task;

constexpr int kTasks = 500;
constexpr int kHalf = kTasks / 2;
constexpr int kValues = 16;

// Scales slot 0 in its work buffer: v = v * 3 + parameter 0. Tasks of the
// second half check that the first half's counter reached 0 before they ran.
struct ScaleTask : jov::TaskProgram<ScaleTask> {
    static constexpr const char* kTaskName = "ScaleTask";
    static inline std::atomic<int> orderViolations{0};
    static void Main(uintptr_t* p)
    {
        auto* v = reinterpret_cast<int32_t*>(CurrentContext()->slots[0].work);
        for (int i = 0; i < kValues; ++i)
            v[i] = v[i] * 3 + int32_t(p[0]);
        if (p[1] && std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p[1])).load() != 0)
            orderViolations.fetch_add(1);
    }
};

// 500 tasks: even ones work in place, odd ones copy back to a second buffer.
// The second half takes its input from the first half's results and waits
// for them behind a wait point.
struct Workload {
    std::vector<std::array<int32_t, kValues>> source, result;
    uint32_t all = kTasks, firstHalf = kHalf;
    jov::TaskBuilder builder{kTasks * 12};
    std::unique_ptr<jov::TaskList> list{new jov::TaskList(kTasks + 8)};

    Workload() : source(kTasks), result(kTasks)
    {
        for (int k = 0; k < kTasks; ++k)
            for (int i = 0; i < kValues; ++i) {
                source[k][i] = k * 100 + i;
                result[k][i] = -1;
            }
    }

    // Where task k reads and writes its values.
    int32_t* Input(int k) { return k < kHalf ? source[k].data() : Output(k - kHalf); }
    int32_t* Output(int k) { return (k % 2 == 0) ? Input(k) : result[k].data(); }

    bool Build()
    {
        for (int k = 0; k < kTasks; ++k) {
            if (k == kHalf && !list->PushWaitPoint(&firstHalf))
                return false;
            builder.BeginTask();
            bool ok = builder.InsertLoadProg<ScaleTask>();
            ok &= builder.AddParameter(0, uintptr_t(k));
            ok &= builder.AddParameter(1, k >= kHalf ? reinterpret_cast<uintptr_t>(&firstHalf) : 0);
            ok &= builder.AddLocalBuffer(0, kValues * 4, 16);
            ok &= builder.AddInput(0, Input(k));
            ok &= builder.AddOutput(0, Output(k));
            ok &= builder.AddCounter(&all);
            if (k < kHalf)
                ok &= builder.AddCounter(&firstHalf);
            ok &= builder.AddRun();
            if (!ok || !builder.PushTask(*list))
                return false;
        }
        return true;
    }

    void Check()
    {
        EXPECT_EQ(all, 0u);
        EXPECT_EQ(firstHalf, 0u);
        EXPECT_EQ(ScaleTask::orderViolations.load(), 0);
        // Task k of the second half worked on the result of task k - 250 (in
        // that buffer: programs work in their input), so both buffers end with
        // the two steps applied in order.
        for (int k = kHalf; k < kTasks; ++k) {
            const int first = k - kHalf;
            for (int i = 0; i < kValues; ++i) {
                const int32_t expected = ((first * 100 + i) * 3 + first) * 3 + k;
                ASSERT_EQ(Output(k)[i], expected) << "task " << k << " value " << i;
                ASSERT_EQ(Output(first)[i], expected) << "task " << first << " value " << i;
            }
        }
        const auto c = list->ReadCounters();
        EXPECT_EQ(c.inFlight, 0u);
        EXPECT_EQ(c.read, kTasks + 1);
        EXPECT_EQ(c.end, kTasks + 1);
        EXPECT_EQ(c.pushed, kTasks + 1);
    }
};

TEST(Scheduler, ThreadCountIsCoresPlusOneAtLeastThree)
{
    const int table[][2] = {{1, 3}, {2, 3}, {3, 4}, {8, 9}};
    for (const auto& row : table)
        EXPECT_EQ(jov::Scheduler::ThreadCountForCores(row[0]), uint32_t(row[1]));
}

TEST(Scheduler, IsNotCreatedWithoutItsThreads)
{
    ASSERT_FALSE(QEL::IsCoreInitialised());  // so CreateThread makes no thread
    EXPECT_FALSE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    EXPECT_FALSE(jov::Scheduler::IsCreated());
}

TEST(Scheduler, ScheduledListRunsEveryTaskWithExactResults)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    EXPECT_FALSE(jov::Scheduler::Create(16));
    EXPECT_GE(jov::Scheduler::ThreadCount(), 3u);
    {
        Workload w;
        w.list->Schedule();
        EXPECT_TRUE(w.list->IsScheduled());
        ASSERT_TRUE(w.Build());
        w.list->Kick();
        EXPECT_EQ(w.list->WaitUntilDone(), kTasks + 1);
        w.Check();

        // Reuse: reset, rewind and run the same list again.
        w.list->Reset();
        w.builder.Rewind();
        Workload again;
        again.list.swap(w.list);
        ASSERT_TRUE(again.Build());
        again.list->Kick();
        again.list->WaitUntilDone();
        again.Check();
        again.list->Unschedule();
        EXPECT_FALSE(again.list->IsScheduled());
    }
    jov::Scheduler::Destroy();
    EXPECT_FALSE(jov::Scheduler::IsCreated());
}

TEST(Scheduler, ExecuteNowGivesTheSameResults)
{
    Workload w;
    ASSERT_TRUE(w.Build());
    w.list->ExecuteNow();
    w.Check();
}

TEST(Scheduler, ExecuteNowFromSeveralThreadsAtOnce)
{
    std::vector<std::unique_ptr<Workload>> loads;
    for (int i = 0; i < 4; ++i) {
        loads.push_back(std::make_unique<Workload>());
        ASSERT_TRUE(loads.back()->Build());
    }
    std::vector<std::thread> threads;
    for (auto& w : loads)
        threads.emplace_back([&w] { w->list->ExecuteNow(); });
    for (auto& t : threads)
        t.join();
    for (auto& w : loads)
        w->Check();
}

TEST(Scheduler, SeveralScheduledListsAndExecuteWithNothingToRun)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    ASSERT_TRUE(jov::Scheduler::Create(4));
    jov::Scheduler::Execute();  // nothing scheduled: one round and back
    {
        std::vector<std::unique_ptr<Workload>> loads;
        for (int i = 0; i < 3; ++i) {
            loads.push_back(std::make_unique<Workload>());
            loads.back()->list->Schedule();
            ASSERT_TRUE(loads.back()->Build());
        }
        for (auto& w : loads)
            w->list->Kick();
        for (auto& w : loads) {
            w->list->WaitUntilDone();
            w->Check();
        }
        // Destroying a scheduled list takes it out of its slot first.
    }
    jov::Scheduler::Destroy();
}

// Counts how often each task ran.
struct CountTask : jov::TaskProgram<CountTask> {
    static constexpr const char* kTaskName = "CountTask";
    static inline std::vector<std::atomic<int>>* hits = nullptr;
    static void Main(uintptr_t* p) { (*hits)[p[0]].fetch_add(1, std::memory_order_relaxed); }
};

// Eight threads push single tasks and ranges into one scheduled list and
// kick it after every push, while the scheduler's threads take from it:
// every task runs exactly once and the counters come out exact.
TEST(Scheduler, ManyThreadsPushingAndKickingWhileTheSchedulerTakes)
{
    constexpr int kPushers = 8, kPerPusher = 600, kRange = 50, kTotal = kPushers * kPerPusher;
    std::vector<std::atomic<int>> hits(kTotal);
    CountTask::hits = &hits;
    std::vector<std::array<Word, 3>> words(kTotal);
    for (int k = 0; k < kTotal; ++k)
        words[k] = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&CountTask::Main)), MakeWord(kOpParameter, 0, uintptr_t(k)),
                    MakeWord(kOpRun, 0, 0)};
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    {
        jov::TaskList list(kTotal);
        list.Schedule();
        std::atomic<int> refused{0};
        std::vector<std::thread> pushers;
        for (int t = 0; t < kPushers; ++t) {
            pushers.emplace_back([&, t] {
                const int first = t * kPerPusher;
                for (int k = first; k < first + kPerPusher;) {
                    if ((k / kRange) % 2 == 0) {
                        refused += !list.PushTasks(words[k].data(), 3, kRange);
                        k += kRange;
                    } else {
                        refused += !list.PushTask(words[k].data(), 3);
                        ++k;
                    }
                    list.Kick();
                }
            });
        }
        for (auto& t : pushers)
            t.join();
        list.Kick();
        EXPECT_EQ(list.WaitUntilDone(), uint16_t(kTotal));
        EXPECT_EQ(refused.load(), 0);
        const auto c = list.ReadCounters();
        EXPECT_EQ(c.inFlight, 0u);
        EXPECT_EQ(c.pushed, uint16_t(kTotal));
        EXPECT_EQ(c.end, uint16_t(kTotal));
        list.Unschedule();
    }
    jov::Scheduler::Destroy();
    int wrong = 0;
    for (int k = 0; k < kTotal; ++k)
        wrong += hits[k].load() != 1;
    EXPECT_EQ(wrong, 0);
    CountTask::hits = nullptr;
}

// Lists in some slots of eight, empty slots before, between and after them
// (the threads pass runs of empty slots in one step, the rotor wrapping past
// the last slot): every task of every list runs once, round after round.
TEST(Scheduler, ListsRunWhicheverSlotsTheyHoldWithEmptySlotsBetween)
{
    constexpr uint32_t kSlots = 8;
    constexpr int kPerList = 40, kRounds = 4;
    std::vector<std::atomic<int>> hits(kSlots * kPerList);
    CountTask::hits = &hits;
    std::vector<std::array<Word, 3>> words(hits.size());
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&CountTask::Main)), MakeWord(kOpParameter, 0, uintptr_t(k)),
                    MakeWord(kOpRun, 0, 0)};
    QEL::CoreInitialisedForTest core;
    ASSERT_TRUE(jov::Scheduler::Create(kSlots));
    for (const uint32_t held : {0x01u, 0x80u, 0x81u, 0x08u, 0x24u, 0xFEu, 0x7Fu, 0xFFu}) {
        // Scheduled in turn, list i takes slot i; the others leave theirs.
        std::vector<std::unique_ptr<jov::TaskList>> lists;
        for (uint32_t i = 0; i < kSlots; ++i) {
            lists.push_back(std::make_unique<jov::TaskList>(kPerList));
            lists.back()->Schedule();
        }
        for (uint32_t i = 0; i < kSlots; ++i)
            if (!(held & (1u << i)))
                lists[i]->Unschedule();
        for (int round = 0; round < kRounds; ++round) {
            for (uint32_t i = 0; i < kSlots; ++i) {
                if (!(held & (1u << i)))
                    continue;
                lists[i]->Reset();
                ASSERT_TRUE(lists[i]->PushTasks(words[i * kPerList].data(), 3, kPerList));
                lists[i]->Kick();
            }
            // A list its visitors never reach would hang WaitUntilDone: the
            // bound turns that into a failure.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (uint32_t i = 0; i < kSlots; ++i) {
                if (!(held & (1u << i)))
                    continue;
                for (;;) {
                    const auto c = lists[i]->ReadCounters();
                    if ((c.read == kPerList && c.inFlight == 0) || std::chrono::steady_clock::now() > bound)
                        break;
                    std::this_thread::yield();
                }
                const auto c = lists[i]->ReadCounters();
                ASSERT_EQ(c.read, kPerList) << "slots " << held << " list " << i << " round " << round;
                ASSERT_EQ(c.inFlight, 0u);
                int wrong = 0;
                for (int k = 0; k < kPerList; ++k)
                    wrong += hits[i * kPerList + k].exchange(0) != 1;
                EXPECT_EQ(wrong, 0) << "slots " << held << " list " << i << " round " << round;
            }
        }
    }
    jov::Scheduler::Destroy();
    CountTask::hits = nullptr;
}

// Batches of 0 to 5 tasks kicked and waited on from several threads at once,
// into lists of their own, now and then after a pause long enough for the
// scheduler's threads to fall asleep: a lost wake-up would leave a wait
// hanging. A wait point whose counter another thread clears, followed by a
// kick that opens nothing new, brings the takers back too. A taker held up
// since the last round, holding that round's counter word and its wait
// point, must not pass the task now at the wait point's index.
TEST(Scheduler, KickAndWaitUnderContentionLoseNoWakeUp)
{
    constexpr int kClients = 4, kRounds = 400, kMost = 5;
    std::vector<std::atomic<int>> hits(kClients * kMost);
    CountTask::hits = &hits;
    std::vector<std::array<Word, 3>> words(kClients * kMost);
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&CountTask::Main)), MakeWord(kOpParameter, 0, uintptr_t(k)),
                    MakeWord(kOpRun, 0, 0)};
    QEL::CoreInitialisedForTest core;
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            jov::TaskList list(kMost + 1);
            list.Schedule();
            uint32_t gate = 0;  // a held-up taker may still read it: only ever touched atomically
            for (int round = 0; round < kRounds; ++round) {
                const int n = (round * 7 + c) % (kMost + 1);
                list.Reset();
                std::atomic_ref<uint32_t>(gate).store(1);
                const bool gated = round % 3 == 0;
                if (gated)
                    list.PushWaitPoint(&gate);
                for (int k = 0; k < n; ++k)
                    list.PushTask(words[size_t(c * kMost + k)].data(), 3);
                list.Kick();
                if (gated) {
                    std::atomic_ref<uint32_t>(gate).store(0);
                    list.Kick();
                }
                list.WaitUntilDone();
                for (int k = 0; k < n; ++k)
                    wrong += hits[size_t(c * kMost + k)].exchange(0) != 1;
                if (round % 50 == 49)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            list.Unschedule();
        });
    }
    for (auto& t : clients)
        t.join();
    jov::Scheduler::Destroy();
    EXPECT_EQ(wrong.load(), 0);
    CountTask::hits = nullptr;
}

// Each task holds its thread until every task of the batch has started, so
// a batch of n runs only when n threads are awake at once.
struct MeetTask : jov::TaskProgram<MeetTask> {
    static constexpr const char* kTaskName = "MeetTask";
    static inline std::atomic<int> arrived{0};
    static inline std::atomic<int> expected{0};
    static inline std::atomic<int> gaveUp{0};
    static void Main(uintptr_t*)
    {
        arrived.fetch_add(1);
        // The bound only keeps a broken wake-up from hanging the suite.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < expected.load()) {
            if (std::chrono::steady_clock::now() > bound) {
                gaveUp.fetch_add(1);
                return;
            }
            std::this_thread::yield();
        }
    }
};

// One kick of n tasks, pushed while every scheduler thread sleeps, wakes a
// thread for each of them: the kicker wakes one and the woken pass the
// wake-up on. Two tasks, half the threads and all of them, several rounds.
TEST(Scheduler, OneKickWakesAsManySleepersAsItHasTasks)
{
    QEL::CoreInitialisedForTest core;
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    const int threads = int(jov::Scheduler::ThreadCount());
    const Word meet[] = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&MeetTask::Main)), MakeWord(kOpRun, 0, 0)};
    {
        jov::TaskList list{uint32_t(threads)};
        list.Schedule();
        for (const int n : {2, threads / 2, threads, threads}) {
            MeetTask::arrived = 0;
            MeetTask::expected = n;
            MeetTask::gaveUp = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // long past the idle threads' watch
            list.Reset();
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE(list.PushTask(meet, 2));
            list.Kick();
            EXPECT_EQ(list.WaitUntilDone(), uint16_t(n));
            EXPECT_EQ(MeetTask::arrived.load(), n) << n << " tasks";
            EXPECT_EQ(MeetTask::gaveUp.load(), 0) << n << " tasks met on fewer threads";
        }
        list.Unschedule();
    }
    jov::Scheduler::Destroy();
}

} // namespace

namespace {

// Holds its thread for parameter 0 microseconds.
struct HoldTask : jov::TaskProgram<HoldTask> {
    static constexpr const char* kTaskName = "HoldTask";
    static void Main(uintptr_t* p) { std::this_thread::sleep_for(std::chrono::microseconds(p[0])); }
};

} // namespace

// A wait that outlasts its watch and its yields falls asleep, and whatever
// makes the list done wakes it: the last of a batch of long tasks to
// finish, or a taker that passes a wait point another thread opened late
// (then kicked). Each row several rounds, so that every stage of the wait
// meets the done.
TEST(Scheduler, AWaitThatFallsAsleepIsWokenByWhatMakesTheListDone)
{
    QEL::CoreInitialisedForTest core;
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    const int threads = int(jov::Scheduler::ThreadCount());
    struct Row {
        const char* what;
        int tasks;
        uint32_t holdUs;   // each task's run
        uint32_t openUs;   // a wait point in front, opened this late; 0: none
    };
    const Row rows[] = {
        {"long tasks, more than threads", 2 * threads, 3000, 0},
        {"one long task", 1, 5000, 0},
        {"a wait point opened late", 3, 0, 5000},
        {"short tasks", 4 * threads, 20, 0},
    };
    for (const Row& row : rows) {
        std::vector<std::array<Word, 3>> words(size_t(row.tasks));
        for (auto& w : words)
            w = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&HoldTask::Main)), MakeWord(kOpParameter, 0, row.holdUs),
                 MakeWord(kOpRun, 0, 0)};
        jov::TaskList list{uint32_t(row.tasks + 1)};
        list.Schedule();
        for (int round = 0; round < 4; ++round) {
            uint32_t gate = row.openUs ? 1u : 0u;
            list.Reset();
            if (row.openUs) {
                ASSERT_TRUE(list.PushWaitPoint(&gate));
            }
            for (const auto& w : words)
                ASSERT_TRUE(list.PushTask(w.data(), 3));
            list.Kick();
            std::thread opener;
            if (row.openUs) {
                opener = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::microseconds(row.openUs));
                    std::atomic_ref<uint32_t>(gate).store(0);
                    list.Kick();
                });
            }
            const uint16_t read = list.WaitUntilDone();
            const auto c = list.ReadCounters();
            EXPECT_EQ(read, uint16_t(row.tasks + (row.openUs ? 1 : 0))) << row.what;
            EXPECT_EQ(c.inFlight, 0u) << row.what;
            EXPECT_EQ(c.read, c.end) << row.what;
            if (opener.joinable())
                opener.join();
        }
        list.Unschedule();
    }
    jov::Scheduler::Destroy();
}

// No more threads watch at once than the process has cores: the
// scheduler's threads (one more than the cores) going idle after each batch
// and several waiters watching their lists meet the same limit.
TEST(Scheduler, NoMoreThreadsWatchAtOnceThanThereAreCores)
{
    QEL::CoreInitialisedForTest core;
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));
    const Word hold[] = {MakeWord(kOpProgram, 0, reinterpret_cast<uintptr_t>(&HoldTask::Main)), MakeWord(kOpParameter, 0, 30),
                         MakeWord(kOpRun, 0, 0)};
    constexpr int kWaiters = 3;
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.emplace_back([&] {
            jov::TaskList list{64};
            list.Schedule();
            for (int round = 0; round < 40; ++round) {
                list.Reset();
                for (int k = 0; k < 64; ++k)
                    list.PushTask(hold, 3);
                list.Kick();
                list.WaitUntilDone();
                std::this_thread::sleep_for(std::chrono::microseconds(round % 4 == 0 ? 300 : 5));
            }
            list.Unschedule();
        });
    for (std::thread& t : waiters)
        t.join();
    EXPECT_GE(jov::Scheduler::MostWatchingAtOnce(), 1u);
    EXPECT_LE(jov::Scheduler::MostWatchingAtOnce(), jov::Scheduler::WatchPlaces());
    EXPECT_EQ(jov::Scheduler::WatchPlaces(), uint32_t(jov::sys::CpuCoreCount()));
    jov::Scheduler::Destroy();
}
