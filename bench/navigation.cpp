// The navigation graph of a 100 × 100 grid of nodes 4 apart, each linked to
// its right and lower neighbours: a kind-0 path from one corner to the
// other (the direct walk gives up after ten links, so A* does the work),
// and closest-node queries at points spread over the grid, without a hint.
// Beside the path request, a plain A* with a binary heap over the same
// nodes and links, from the same start node to the same goal node.

#include "bench/NavGridBench.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The plain search: open entries carry their own estimate in a binary heap,
// and an entry whose node was closed since it was pushed is skipped.
struct PlainAStar {
    struct Open {
        float estimate;
        int node;
        bool operator<(const Open& o) const { return estimate > o.estimate; }
    };
    std::vector<float> cost;
    std::vector<int> parent;
    std::vector<unsigned char> closed;
    std::vector<Open> heap;

    static float Distance(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    // The number of nodes on the path, 0 when there is none.
    int Find(const jov::vectorAligned<Morvek::NavComp>& nodes, int start, int goal, float clearance)
    {
        const size_t n = nodes.size();
        cost.assign(n, INFINITY);
        parent.assign(n, -1);
        closed.assign(n, 0);
        heap.clear();
        const VintraMath::Vec4& target = nodes[size_t(goal)].position;
        const Morvek::NavComp* base = nodes.data();
        cost[size_t(start)] = 0.0f;
        heap.push_back({Distance(nodes[size_t(start)].position, target), start});
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end());
            const int at = heap.back().node;
            heap.pop_back();
            if (closed[size_t(at)])
                continue;
            if (at == goal)
                break;
            closed[size_t(at)] = 1;
            for (const Morvek::NavLink& link : nodes[size_t(at)].links) {
                const Morvek::NavComp& to = *link.to;
                if (link.blockCount != 0 || clearance > to.radius)
                    continue;
                const int index = int(&to - base);
                const float c = cost[size_t(at)] + link.length + to.entryCost;
                if (closed[size_t(index)] || !(c < cost[size_t(index)]))
                    continue;
                cost[size_t(index)] = c;
                parent[size_t(index)] = at;
                heap.push_back({c + Distance(to.position, target), index});
                std::push_heap(heap.begin(), heap.end());
            }
        }
        int count = 0;
        for (int at = parent[size_t(goal)] >= 0 || goal == start ? goal : -1; at >= 0; at = parent[size_t(at)])
            ++count;
        return count;
    }
};

void BM_PlainAStarCornerToCorner(benchmark::State& state)
{
    TheGrid();
    const auto& nodes = Morvek::gpNavManager->GetNodes();
    int start = -1, goal = -1;
    const float far = (kSide - 1) * kSpacing;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].flags & Morvek::kFreeSlot)
            continue;  // the dynamic nodes' pool
        if (nodes[i].position.x == 0.0f && nodes[i].position.z == 0.0f)
            start = int(i);
        if (nodes[i].position.x == far && nodes[i].position.z == far)
            goal = int(i);
    }
    PlainAStar search;
    int count = 0;
    for (auto _ : state) {
        count = search.Find(nodes, start, goal, 0.5f);
        benchmark::DoNotOptimize(count);
    }
    if (count == 0)
        state.SkipWithError("no path across the grid");
    state.counters["nodes"] = double(count);
}
BENCHMARK(BM_PlainAStarCornerToCorner)->Unit(benchmark::kMicrosecond);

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
