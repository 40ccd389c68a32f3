// The navigation graph of a 100 × 100 grid of nodes 4 apart, each linked to
// its right and lower neighbours: a kind-0 path from one corner to the
// other (the direct walk gives up after ten links, so A* does the work),
// and closest-node queries at points spread over the grid, without a hint.

#include "engine/entity/PathTable.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 100;
constexpr float kSpacing = 4.0f;

std::string GridName(int column, int row)
{
    return "g_" + std::to_string(column) + "_" + std::to_string(row);
}

// The graph, built once and kept for every benchmark of the process.
struct Grid {
    std::deque<NavPointDef> markers;
    std::deque<std::vector<std::string>> texts;
    std::deque<std::vector<char*>> pointers;

    Grid()
    {
        Morvek::gpNavManager = new Morvek::NavManager;
        Morvek::gpNavManager->Start();
        Morvek::gpNavManager->SetSkipLinkBuild(false);
        const uint32_t folder = Morvek::GetPathTable().RegisterFolders("level", true);
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                NavPointDef& m = markers.emplace_back();
                m = NavPointDef{};
                m.mfRadius = 1.5f;
                m.mfHeight = 2.0f;
                std::vector<std::string>& links = texts.emplace_back();
                if (column + 1 < kSide)
                    links.push_back(GridName(column + 1, row));
                if (row + 1 < kSide)
                    links.push_back(GridName(column, row + 1));
                std::vector<char*>& p = pointers.emplace_back();
                for (std::string& link : links)
                    p.push_back(link.data());
                m.mpEdgesCount = uint32_t(p.size());
                m.mpEdges = p.data();
                Morvek::gpNavManager->AddNavComp(Morvek::kNoRen, NameCrc(GridName(column, row).c_str()), folder,
                                                 VintraMath::Vec4(column * kSpacing, 0.0f, row * kSpacing), &m, 0);
            }
        }
        Morvek::gpNavManager->InitPostWorldLoad();
    }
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
