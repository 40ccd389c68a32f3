// Name CRC throughput and the cost of one empty task through a task list,
// both on scheduler threads and run at once on the calling thread.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SampleNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i)
        names.push_back("Textures\\Levels\\Sector" + std::to_string(i) + "\\Wall_Diffuse.dds");
    return names;
}

void BM_NameCrc(benchmark::State& state)
{
    const std::vector<std::string> names = SampleNames();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& n : names) {
            benchmark::DoNotOptimize(NameCrc(n.c_str()));
            bytes += n.size();
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations() * names.size()));
}
BENCHMARK(BM_NameCrc);

constexpr int kBatch = 256;
const jov::Task::Word kEmptyTask[] = {jov::Task::MakeWord(jov::Task::kOpRun, 0, 0)};

// Push a batch of empty tasks, kick the scheduled list and wait for it.
void BM_ScheduleEmptyTask(benchmark::State& state)
{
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
