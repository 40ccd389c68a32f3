// Climbable edges as a frame uses them: a full pool of 8,192 edges of 1 to 3
// units scattered over 256 x 256 (half of them a little above the ground),
// walked by 2,000 FindEdges queries of radius 2 with room for eight answers;
// and the recompute of 200 entities of four edges each that moved this frame
// (their location changes, the component is queued as the location hook
// queues it, and the think pass moves the edges and re-files them in the
// tree). One iteration is one frame. "found" is the mean number of edges a
// query returns; "allocs" counts the blocks of the program's and the engine's
// allocators a frame.
#include "simulation/destruction/EdgeSystemManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include "bench/BenchAllocations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

constexpr int kQueries = 2000;
constexpr int kMovers = 200;
constexpr int kEdgesPerMover = 4;
constexpr float kArea = 256.0f;

void CountEngineAllocation(void*, size_t, uint32_t, const char*) { ++gBenchAllocations; }
void IgnoreEngineFree(void*) {}
constexpr jov::AllocObserver kCountingObserver{&CountEngineAllocation, &IgnoreEngineFree};

// A small fixed generator: the benchmark is the same every run.
struct BenchRandom {
    uint32_t seed = 12345;
    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

// The entity table, the location manager and the edge manager of one run.
class EdgeWorld {
public:
    EdgeWorld()
    {
        Morvek::RenInitTable(false);
        Morvek::ResetLocationHooks();
        Morvek::gpLocationManager = new Morvek::LocationManager();
        manager = std::make_unique<Morvek::EdgeSystemManager>();
        Morvek::gpEdgeSystemManager = manager.get();
    }
    ~EdgeWorld()
    {
        manager.reset();
        Morvek::gpEdgeSystemManager = nullptr;
        Morvek::gpLocationManager->DestroyAllComps();
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetLocationHooks();
    }
    EdgeWorld(const EdgeWorld&) = delete;
    EdgeWorld& operator=(const EdgeWorld&) = delete;

    // One edge of 1 to 3 units in a random direction on the ground or a
    // little above it, placed for m.
    bool AddRandomEdge(BenchRandom& random, Morvek::EdgeSystemComp* comp, float x, float z)
    {
        const float length = 1.0f + 2.0f * random.Next();
        const float angle = 6.2831853f * random.Next();
        const float y = random.Next() < 0.5f ? 0.0f : 1.5f * random.Next();
        const Vec4 a(x, y, z, 1.0f);
        const Vec4 b(x + length * std::cos(angle), y, z + length * std::sin(angle), 1.0f);
        return comp->AddEdge(0, a, b, random.Next() < 0.5f ? 0x4u : 0xCu);
    }

    std::unique_ptr<Morvek::EdgeSystemManager> manager;
};

// The full pool: the movers' edges about their entities, the rest on one
// entity at the origin.
void FillPool(EdgeWorld& world, BenchRandom& random, std::vector<Morvek::Ren*>* movers)
{
    if (movers) {
        for (int i = 0; i < kMovers; ++i) {
            Morvek::Ren* ren = Morvek::RenCreate("mover", 0);
            Morvek::LocationComp* location = Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
            location->matrix.m[3][0] = kArea * random.Next();
            location->matrix.m[3][2] = kArea * random.Next();
            location->UpdatePrevPosition();
            Morvek::EdgeSystemComp* comp = world.manager->GetOrCreateComp(ren->renID);
            for (int k = 0; k < kEdgesPerMover; ++k)
                world.AddRandomEdge(random, comp, 2.0f * random.Next() - 1.0f, 2.0f * random.Next() - 1.0f);
            world.manager->InitComp(ren->renID);
            movers->push_back(ren);
        }
    }
    Morvek::Ren* level = Morvek::RenCreate("level", 0);
    Morvek::gpLocationManager->GetOrCreateLocationComp(level->renID);
    Morvek::EdgeSystemComp* comp = world.manager->GetOrCreateComp(level->renID);
    while (world.manager->EdgeCount() < Morvek::kEdgePoolSize)
        if (!world.AddRandomEdge(random, comp, kArea * random.Next(), kArea * random.Next()))
            break;
    world.manager->InitComp(level->renID);
}

void BM_EdgeFindEdgesPerFrame(benchmark::State& state)
{
    EdgeWorld world;
    BenchRandom random;
    FillPool(world, random, nullptr);
    if (world.manager->EdgeCount() != Morvek::kEdgePoolSize) {
        state.SkipWithError("the pool did not fill");
        return;
    }
    std::vector<Vec4> points;
    for (int i = 0; i < kQueries; ++i)
        points.emplace_back(kArea * random.Next(), 1.0f, kArea * random.Next(), 1.0f);
    int ids[8];
    uint64_t found = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = gBenchAllocations;
        jov::SetAllocObserver(&kCountingObserver);
        for (const Vec4& point : points)
            found += world.manager->FindEdges(ids, 8, point, 2.0f, 0x4, nullptr);
        jov::SetAllocObserver(nullptr);
        allocations += gBenchAllocations - before;
        benchmark::DoNotOptimize(ids);
    }
    const double frames = double(state.iterations() ? state.iterations() : 1);
    state.counters["found"] = benchmark::Counter(double(found) / double(kQueries) / frames);
    state.counters["allocs"] = benchmark::Counter(double(allocations) / frames);
}
BENCHMARK(BM_EdgeFindEdgesPerFrame)->Unit(benchmark::kMicrosecond);

void BM_EdgeRecomputeOfMovedEntities(benchmark::State& state)
{
    EdgeWorld world;
    BenchRandom random;
    std::vector<Morvek::Ren*> movers;
    FillPool(world, random, &movers);
    if (world.manager->EdgeCount() != Morvek::kEdgePoolSize) {
        state.SkipWithError("the pool did not fill");
        return;
    }
    std::vector<Morvek::LocationComp*> locations;
    std::vector<Morvek::EdgeSystemComp*> comps;
    for (Morvek::Ren* ren : movers) {
        locations.push_back(Morvek::gpLocationManager->GetLocationCompMatrix(ren->renID));
        comps.push_back(world.manager->GetEdgeSystemComp(ren->renID));
    }
    int frame = 0;
    long allocations = 0;
    for (auto _ : state) {
        // Every mover steps half a unit, back and forth along x.
        const float step = (frame++ % 2) ? -0.5f : 0.5f;
        const long before = gBenchAllocations;
        jov::SetAllocObserver(&kCountingObserver);
        for (int i = 0; i < kMovers; ++i) {
            const Mat44 previous = locations[size_t(i)]->matrix;
            locations[size_t(i)]->matrix.m[3][0] += step;
            comps[size_t(i)]->QueueRecompute(previous);
        }
        world.manager->ThinkAll();
        jov::SetAllocObserver(nullptr);
        allocations += gBenchAllocations - before;
    }
    const double frames = double(state.iterations() ? state.iterations() : 1);
    state.counters["allocs"] = benchmark::Counter(double(allocations) / frames);
    state.counters["edges"] = benchmark::Counter(double(world.manager->EdgeCount()));
}
BENCHMARK(BM_EdgeRecomputeOfMovedEntities)->Unit(benchmark::kMicrosecond);

} // namespace
