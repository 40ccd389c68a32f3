// One frame of 64 active bolts of 128 samples: both displacement layers of
// every bolt advanced through the table noise, then the bolt's vertices
// placed along its frame (start to end, displaced across it by the two
// layers). One core; the table filled with a fixed pattern.

#include "fx/lightning/LightningBolt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Morvek::fx::Lightning;
using VintraMath::V4;

constexpr int kBolts = 64;
constexpr int kSamples = 128;

struct BenchBolt {
    Noise<V4>::State layers[2];
    V4 start, end;
    std::vector<Spark::Vertex> vertices = std::vector<Spark::Vertex>(kSamples);
};

void FillBenchTable()
{
    auto& table = Noise<V4>::Table();
    table.assign(Noise<V4>::kTableSize, V4(0, 0, 0, 0));
    LCG lcg(7);
    for (int i = 64; i < Noise<V4>::kTableSize; ++i)
        table[size_t(i)] = V4(lcg.RandomFloat(-1, 1), lcg.RandomFloat(-1, 1), lcg.RandomFloat(-1, 1), 0);
}

void BM_LightningBoltsFrame(benchmark::State& state)
{
    FillBenchTable();
    Noise<V4>::Def first, second;
    first.mInterpolationType = 3;
    first.mInterpolationPeriod = 0.2f;
    first.mParams.mRange = 0.1f;
    second.mInterpolationType = 2;
    second.mInterpolationPeriod = 0.05f;
    second.mParams.mRange = 0.02f;
    std::vector<BenchBolt> bolts(kBolts);
    LCG lcg(11);
    for (int b = 0; b < kBolts; ++b) {
        BenchBolt& bolt = bolts[size_t(b)];
        bolt.start = V4(float(b), 0, 0, 1);
        bolt.end = V4(float(b) + lcg.RandomFloat(-2, 2), 5, lcg.RandomFloat(-2, 2), 1);
        for (int l = 0; l < 2; ++l) {
            bolt.layers[l].definition = l == 0 ? &first : &second;
            bolt.layers[l].sampleCount = kSamples;
            bolt.layers[l].seed = lcg.Next() - 1;
        }
    }
    alignas(16) V4 offsets[2][kSamples];
    for (auto _ : state) {
        for (BenchBolt& bolt : bolts) {
            const V4 along = VintraMath::V4Sub(bolt.end, bolt.start);
            const float length = std::sqrt(VintraMath::V4Dot3(along, along));
            bolt.layers[0].Update(1.0f / 60.0f, offsets[0], length);
            bolt.layers[1].Update(1.0f / 60.0f, offsets[1], length);
            mat3x3 frame;
            frame.ConstructFromZ(along);
            const V4 step = VintraMath::V4Mul(along, VintraMath::V4Splat(1.0f / float(kSamples - 1)));
            V4 at = bolt.start;
            for (int i = 0; i < kSamples; ++i) {
                const V4 d = VintraMath::V4Add(offsets[0][i], offsets[1][i]);
                V4 p = VintraMath::V4MulAdd(frame.X, VintraMath::V4SplatX(d), at);
                p = VintraMath::V4MulAdd(frame.Y, VintraMath::V4SplatY(d), p);
                bolt.vertices[size_t(i)].position = p;
                at = VintraMath::V4Add(at, step);
            }
        }
        benchmark::DoNotOptimize(bolts.data());
        benchmark::ClobberMemory();
    }
    state.counters["bolts"] = kBolts;
    Noise<V4>::Table().clear();
}
BENCHMARK(BM_LightningBoltsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
