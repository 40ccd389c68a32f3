// A full frame of 4,213 submitted headers with a mix of opaque, alpha,
// refractive, decal and shadow flags spread over a 200-unit square: the sort
// task that fills the nine lists, then the scene order of the opaque list
// and the sweep order of the alpha list, as the frame renderer runs them.
// Times are per frame.

#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Morvek;

const uint32_t kFlagMix[] = {0x1, 0x1, 0x1 | 0x20000, 0x11, 0x10, 0x1 | 0x8, 0x100, 0x800001, 0x1 | 0x40, 0x200, 0x400};

void FillFrame()
{
    InitRenderItemPool();
    ClearSubmittedList();
    uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return float(seed >> 8) / float(1u << 24); };
    for (uint32_t i = 0; i < kDrawListSlots; ++i) {
        RenderItem* item = AllocRenderItem(kFlagMix[i % (sizeof kFlagMix / sizeof kFlagMix[0])]);
        RenderItemHeader* h = item->header;
        h->world.m[3][0] = next() * 200.0f - 100.0f;
        h->world.m[3][1] = next() * 20.0f;
        h->world.m[3][2] = next() * 200.0f - 100.0f;
        h->halfExtents = VintraMath::Vec4(next() * 4.0f, next() * 4.0f, next() * 4.0f, 0.0f);
        h->sortKey = next();
        h->sortBias = float(i % 3);
        SubmitRenderItemHeader(h);
    }
    VintraMath::Mat44 worldToView, cameraToWorld;
    DrawListSort::SetSortCamera(worldToView, cameraToWorld);
}

void BM_SortTask(benchmark::State& state)
{
    FillFrame();
    const float camera[4] = {0.0f, 5.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        RunSortTask(camera);
        benchmark::DoNotOptimize(LatchDrawList(3).count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawListSlots);
}
BENCHMARK(BM_SortTask)->Unit(benchmark::kMicrosecond);

void SortPassList(benchmark::State& state, uint32_t list, int kind, bool sweep)
{
    FillFrame();
    const float camera[4] = {0.0f, 5.0f, 0.0f, 1.0f};
    RunSortTask(camera);
    const LatchedDrawList sorted = LatchDrawList(list);
    const std::vector<RenderItemHeader*> source(sorted.headers, sorted.headers + sorted.count);
    std::vector<RenderItemHeader*> work;
    DrawListSort::SetSweepEnabled(sweep);
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        DrawListSort::Sort(work.data(), work.data() + work.size(), kind);
        benchmark::DoNotOptimize(work.data());
    }
    DrawListSort::SetSweepEnabled(false);
    state.counters["headers"] = double(source.size());
}

void BM_SceneOrderOfOpaqueList(benchmark::State& state) { SortPassList(state, 3, DrawListSort::kScene, false); }
BENCHMARK(BM_SceneOrderOfOpaqueList)->Unit(benchmark::kMicrosecond);

void BM_SweepOrderOfAlphaList(benchmark::State& state) { SortPassList(state, 5, DrawListSort::kSweep, true); }
BENCHMARK(BM_SweepOrderOfAlphaList)->Unit(benchmark::kMicrosecond);

} // namespace

