// The cost of one empty task through a task list, run at once on the
// calling thread and on the scheduler's threads, beside oneTBB running the
// same empty work (task_group on one thread, parallel_for with grain 1 on
// all of them).

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "bench/BenchSideBySide.h"
#include "platform/win32/ShellSupport.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <thread>
#include <vector>

namespace {

const jov::Task::Word kEmptyTask[] = {jov::Task::MakeWord(jov::Task::kOpRun, 0, 0)};

// count one-word empty tasks side by side, for PushTasks.
std::vector<jov::Task::Word> EmptyTasks(int count) { return std::vector<jov::Task::Word>(size_t(count), kEmptyTask[0]); }

// Pushed one call per task, run at once on the calling thread.
void BM_ExecuteNow_EmptyTask(benchmark::State& state)
{
    const int batch = int(state.range(0));
    jov::TaskList list{uint32_t(batch)};
    for (auto _ : state) {
        list.Reset();
        for (int i = 0; i < batch; ++i)
            list.PushTask(kEmptyTask, 1);
        list.ExecuteNow();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_ExecuteNow_EmptyTask)->Arg(256);

// The same with the whole range pushed in one call.
void BM_ExecuteNow_EmptyTaskRange(benchmark::State& state)
{
    const int batch = int(state.range(0));
    const std::vector<jov::Task::Word> tasks = EmptyTasks(batch);
    jov::TaskList list{uint32_t(batch)};
    for (auto _ : state) {
        list.Reset();
        list.PushTasks(tasks.data(), 1, uint32_t(batch));
        list.ExecuteNow();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_ExecuteNow_EmptyTaskRange)->Arg(256);

void BM_Tbb_TaskGroup_OneThread(benchmark::State& state)
{
    const int batch = int(state.range(0));
    tbb::task_arena arena(1);
    arena.execute([&] {
        tbb::task_group group;
        for (auto _ : state) {
            for (int i = 0; i < batch; ++i)
                group.run([] {});
            group.wait();
        }
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_Tbb_TaskGroup_OneThread)->Arg(256);

// A scheduled list: push, kick, wait.
void ScheduledBatch(benchmark::State& state, bool range)
{
    const int batch = int(state.range(0));
    const std::vector<jov::Task::Word> tasks = EmptyTasks(batch);
    QEL::CoreInitialisedForTest core;  // the scheduler's threads are made only once the shell has started
    jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
    {
        jov::TaskList list{uint32_t(batch)};
        list.Schedule();
        for (auto _ : state) {
            list.Reset();
            if (range) {
                list.PushTasks(tasks.data(), 1, uint32_t(batch));
            } else {
                for (int i = 0; i < batch; ++i)
                    list.PushTask(kEmptyTask, 1);
            }
            list.Kick();
            list.WaitUntilDone();
        }
        list.Unschedule();
    }
    const double threads = double(jov::Scheduler::ThreadCount());
    jov::Scheduler::Destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
    state.counters["threads"] = threads;
}

void BM_Scheduled_EmptyTask(benchmark::State& state) { ScheduledBatch(state, false); }
BENCHMARK(BM_Scheduled_EmptyTask)->Arg(256)->Arg(16384)->UseRealTime();

void BM_Scheduled_EmptyTaskRange(benchmark::State& state) { ScheduledBatch(state, true); }
BENCHMARK(BM_Scheduled_EmptyTaskRange)->Arg(256)->Arg(16384)->UseRealTime();

void BM_Tbb_ParallelFor_Grain1(benchmark::State& state)
{
    const int batch = int(state.range(0));
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<int>(0, batch, 1), [](const tbb::blocked_range<int>& r) { benchmark::DoNotOptimize(r.begin()); },
                          tbb::simple_partitioner());
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_Tbb_ParallelFor_Grain1)->Arg(256)->Arg(16384)->UseRealTime();

// Both in turns in one benchmark, with the ratio: a block of batches pushed
// one task a call through a scheduled list, then a block of the same
// batches through parallel_for. A block is long beside the time either
// pool's idle threads watch for more work after it.
void BM_SideBySide_Scheduled_TbbParallelFor(benchmark::State& state)
{
    const int batch = int(state.range(0));
    const int64_t batchesPerBlock = batch >= 4096 ? 8 : 200;
    QEL::CoreInitialisedForTest core;
    jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
    {
        jov::TaskList list{uint32_t(batch)};
        list.Schedule();
        bench_support::RunSideBySide(
            state, batchesPerBlock,
            [&] {
                list.Reset();
                for (int i = 0; i < batch; ++i)
                    list.PushTask(kEmptyTask, 1);
                list.Kick();
                list.WaitUntilDone();
            },
            [&] {
                tbb::parallel_for(tbb::blocked_range<int>(0, batch, 1),
                                  [](const tbb::blocked_range<int>& r) { benchmark::DoNotOptimize(r.begin()); }, tbb::simple_partitioner());
            });
        list.Unschedule();
    }
    state.counters["threads"] = double(jov::Scheduler::ThreadCount());
    jov::Scheduler::Destroy();
}
BENCHMARK(BM_SideBySide_Scheduled_TbbParallelFor)->Arg(256)->Arg(16384)->UseRealTime();

} // namespace
