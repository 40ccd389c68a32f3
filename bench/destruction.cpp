// The destructible-object spatial index as a frame uses it: three hundred
// objects of 1 to 6 units scattered over 700 x 700, each nudged a little
// every frame (so the insertion sort has work), one re-sort, then a thousand
// queries with boxes of 2 to 12 units walked to their end. One iteration is
// one frame; "owners" is the mean number of owners a query returns.
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 300;
constexpr int kQueries = 1000;
constexpr float kArea = 700.0f;

// A small fixed generator: the benchmark is the same every run.
struct BenchRandom {
    uint32_t seed = 12345;
    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

void BM_DMMBoxQueriesPerFrame(benchmark::State& state)
{
    BenchRandom random;
    std::vector<std::unique_ptr<Morvek::DMMComp>> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto comp = std::make_unique<Morvek::DMMComp>(Morvek::kNoRen);
        const float x = random.Next() * kArea, z = random.Next() * kArea, size = 1.0f + 5.0f * random.Next();
        comp->mWorldBox = VintraMath::BoundingBox({x, 0, z, 0}, {x + size, size, z + size, 0});
        comp->ResetSortNodes();
        Morvek::DMMInsertIntoSpatialIndex(comp.get());
        comp->mFlags |= Morvek::kDMMInSpatialIndex;
        objects.push_back(std::move(comp));
    }
    std::vector<VintraMath::BoundingBox> boxes;
    for (int q = 0; q < kQueries; ++q) {
        const float x = random.Next() * kArea, z = random.Next() * kArea, size = 2.0f + 10.0f * random.Next();
        boxes.emplace_back(VintraMath::Vec4{x, 0, z, 0}, VintraMath::Vec4{x + size, size, z + size, 0});
    }
    Morvek::DMMResortSpatialIndex();
    int64_t owners = 0;
    int frame = 0;
    for (auto _ : state) {
        for (int i = frame % 10; i < kObjects; i += 10) {  // a tenth of them move a little
            Morvek::DMMComp& c = *objects[size_t(i)];
            const float dx = (frame & 1) ? 0.3f : -0.3f;
            c.mWorldBox.min.x += dx;
            c.mWorldBox.max.x += dx;
            c.RefreshSortKeys();
        }
        Morvek::DMMResortSpatialIndex();
        for (const VintraMath::BoundingBox& box : boxes) {
            Morvek::DMMCollisionIterator it(box);
            while (Morvek::DMMAxisSortNode* node = it.Next()) {
                benchmark::DoNotOptimize(node->owner);
                ++owners;
            }
        }
        ++frame;
    }
    state.counters["owners"] = benchmark::Counter(double(owners) / double(kQueries) / double(state.iterations()));
    objects.clear();
    Morvek::DMMClearSpatialIndex();
}
BENCHMARK(BM_DMMBoxQueriesPerFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
