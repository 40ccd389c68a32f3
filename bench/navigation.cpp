// The navigation graph of a 100 × 100 grid of nodes 4 apart, each linked to
// its right and lower neighbours: a kind-0 path from one corner to the
// other (the direct walk gives up after ten links, so A* does the work),
// and closest-node queries at points spread over the grid, without a hint.

#include "bench/NavGridBench.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 100;
constexpr float kSpacing = 4.0f;

// The graph, built once and kept for every benchmark of the process.
struct Grid : NavGridBench {
    Grid() : NavGridBench("g", kSide, kSpacing, 1.5f) {}
};

Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

void BM_PathCornerToCorner(benchmark::State& state)
{
    TheGrid();
    Morvek::PathFinder finder;
    const float far = (kSide - 1) * kSpacing;
    const Morvek::PathRequest request(0, Morvek::kPathToPosition, VintraMath::Vec4(0, 0.5f, 0),
                                      VintraMath::Vec4(far, 0.5f, far), -1, -1, 0.5f, 1.8f, 5000.0f, 0.0f,
                                      Morvek::kDisabled_Mask);
    Morvek::PathResult result;
    for (auto _ : state) {
        finder.FindPath(result, request);
        benchmark::DoNotOptimize(result.points.data());
    }
    if (!result.found)
        state.SkipWithError("no path across the grid");
    state.counters["points"] = double(result.points.size());
}
BENCHMARK(BM_PathCornerToCorner)->Unit(benchmark::kMicrosecond);

void BM_ClosestNode(benchmark::State& state)
{
    TheGrid();
    std::vector<VintraMath::Vec4> points;
    for (int i = 0; i < 1024; ++i)
        points.emplace_back(float((i * 37) % 397), 1.0f, float((i * 91) % 397));
    size_t i = 0;
    VintraMath::Vec4 out;
    for (auto _ : state) {
        const Morvek::NavComp* node = Morvek::gpNavManager->FindClosestNavComp(&out, points[i], 13.0f, 0, 0.5f,
                                                                                nullptr, true);
        benchmark::DoNotOptimize(node);
        i = (i + 1) % points.size();
    }
}
BENCHMARK(BM_ClosestNode)->Unit(benchmark::kMicrosecond);

} // namespace
