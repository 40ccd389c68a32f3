// The cost of one empty task through a task list, on scheduler threads and
// run at once on the calling thread.

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "platform/win32/ShellSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 256;
const jov::Task::Word kEmptyTask[] = {jov::Task::MakeWord(jov::Task::kOpRun, 0, 0)};

// Push a batch of empty tasks, kick the scheduled list and wait for it.
void BM_ScheduleEmptyTask(benchmark::State& state)
{
    QEL::CoreInitialisedForTest core;  // the scheduler's threads are made only once the shell has started
    jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
    {
        jov::TaskList list(kBatch);
        list.Schedule();
        for (auto _ : state) {
            list.Reset();
            for (int i = 0; i < kBatch; ++i)
                list.PushTask(kEmptyTask, 1);
            list.Kick();
            list.WaitUntilDone();
        }
        list.Unschedule();
    }
    jov::Scheduler::Destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_ScheduleEmptyTask)->UseRealTime();

// The same batch run at once on the calling thread.
void BM_ExecuteNowEmptyTask(benchmark::State& state)
{
    jov::TaskList list(kBatch);
    for (auto _ : state) {
        list.Reset();
        for (int i = 0; i < kBatch; ++i)
            list.PushTask(kEmptyTask, 1);
        list.ExecuteNow();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_ExecuteNowEmptyTask);

} // namespace
