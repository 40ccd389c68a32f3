// One frame of 64 active bolts of 128 samples: both displacement layers of
// every bolt advanced through the table noise, then the bolt's vertices
// placed along its frame (start to end, displaced across it by the two
// layers). One core; the table filled with a fixed pattern.
//
// And a frame of the whole lightning system: UpdateAll and SubmitAll with
// 64 running effects of three targets each (192 visible bolts), the
// ribbons written to a counting stand-in for the draw batches.

#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"
#include "fx/lightning/LightningBolt.h"
#include "fx/lightning/LightningSystem.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Morvek::fx::Lightning;
using VintraMath::V4;

constexpr int kBolts = 64;
constexpr int kSamples = 128;

// One bolt with its two noise layers and end points. The vertices are allocated with the bolt, so
// the timed loop only overwrites them.
struct BenchBolt {
    Noise<V4>::State layers[2];
    V4 start, end;
    std::vector<Spark::Vertex> vertices = std::vector<Spark::Vertex>(kSamples);
};

// Fills the shared noise table from a fixed seed, so runs are repeatable. The first 64 entries
// stay zero and the rest get x, y and z between -1 and 1, with w left at zero.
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
    // A slower, wider layer under a faster, finer one, with different interpolation types so that
    // the frame covers two of them.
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
        // The end is 5 units up and at most 2 away in x and z, so bolt lengths lie between 5 and
        // the root of 33, about 5.74. Both points have w = 1, which cancels in the subtraction
        // that gives the direction.
        bolt.end = V4(float(b) + lcg.RandomFloat(-2, 2), 5, lcg.RandomFloat(-2, 2), 1);
        for (int l = 0; l < 2; ++l) {
            // The layers keep pointers to the two definitions, which are declared before the bolts
            // and so outlive them.
            bolt.layers[l].definition = l == 0 ? &first : &second;
            bolt.layers[l].sampleCount = kSamples;
            bolt.layers[l].seed = lcg.Next() - 1;
        }
    }
    // Scratch shared by all bolts: each overwrites it, so its vertices have to be placed before
    // the next bolt updates.
    alignas(16) V4 offsets[2][kSamples];
    for (auto _ : state) {
        for (BenchBolt& bolt : bolts) {
            const V4 along = VintraMath::V4Sub(bolt.end, bolt.start);
            const float length = std::sqrt(VintraMath::V4Dot3(along, along));
            bolt.layers[0].Update(1.0f / 60.0f, offsets[0], length);
            bolt.layers[1].Update(1.0f / 60.0f, offsets[1], length);
            mat3x3 frame;
            // Z of the frame runs along the bolt, which leaves X and Y as the directions across
            // it.
            frame.ConstructFromZ(along);
            // 128 samples have 127 gaps, so dividing by kSamples - 1 puts the first vertex's base
            // point on the start and the last on the end, up to rounding.
            const V4 step = VintraMath::V4Mul(along, VintraMath::V4Splat(1.0f / float(kSamples - 1)));
            V4 at = bolt.start;
            for (int i = 0; i < kSamples; ++i) {
                const V4 d = VintraMath::V4Add(offsets[0][i], offsets[1][i]);
                // Only x and y of the summed offsets are used; z would slide the sample along the
                // bolt. The offset goes into p and not into at, so displacements do not add up
                // from one sample to the next.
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
    // The table is shared by the whole program, so it is emptied for whatever runs next.
    Noise<V4>::Table().clear();
}
BENCHMARK(BM_LightningBoltsFrame)->Unit(benchmark::kMicrosecond);

// At namespace scope so that the drawing callbacks can count without capturing anything.
uint64_t gVerticesWritten = 0;

void BM_LightningSystemFrame(benchmark::State& state)
{
    Morvek::MorvekGfx gfx;
    gfx.backBufferWidth = 1280;
    gfx.backBufferHeight = 720;
    Morvek::gpMorvekGfx = &gfx;
    Morvek::CameraRecord& record = Morvek::GetCurrentCameraRecord();
    // Depth terms for a near plane at 0.1 and a far plane at 1000, with w taken from z: at z =
    // 0.1, a × 0.1 + b is 0, and at z = 1000, (a × 1000 + b) / 1000 is 1.
    const float far = 1000.0f, a = far / (far - 0.1f), b = -0.1f * far / (far - 0.1f);
    record.viewProjection = VintraMath::Mat44(V4(1, 0, 0, 0), V4(0, 1.7f, 0, 0), V4(0, 0, a, 1), V4(0, 0, b, 0));
    record.cameraToWorld = VintraMath::Mat44(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, -1, 0), V4(0, 0, 0, 1));
    record.eye = V4(0, 0, 0, 1);
    Morvek::fx::FxDraw counting;
    counting.begin = [](const Morvek::fx::FxBatch&) -> uint32_t { return 1; };
    counting.vertexBytes = [](const void*, uint32_t, const float*) { ++gVerticesWritten; };
    counting.end = [](uint32_t) {};
    counting.setMatrix = [](const VintraMath::Mat44&) {};
    counting.setMatrixIdentity = [] {};
    Morvek::fx::GetFxDraw() = counting;

    LightningSystemInitialize();
    static AssetCatalogItem material;
    SparkDef spark;
    spark.mEnabled = 1;
    spark.mMinSegmentsPerWorldUnit = 3.0f;
    spark.mTargetType = 1;
    // Long against steps of 1/60, so that the bolts last while they are measured: 1000 units of
    // time are 60,000 steps.
    spark.mLifetime = {1000, 1000};
    spark.mFadeTime = {1, 1};
    spark.mOuterGlowThickness = {6, 8};
    spark.mInnerCoreThickness = {2, 3};
    spark.mThicknessTransitionTargetScale = spark.mThicknessFadeExponent = 1.0f;
    spark.mOuterGlowIntensity = spark.mInnerCoreIntensity = {1, 1};
    spark.mIntensityTransitionTargetScale = spark.mIntensityTransitionMidAirScale = 1.0f;
    spark.mAirJumpDistanceMax = 0.0f;   // every target gets a root bolt of its own
    spark.mDisplacement1.mInterpolationType = 3;
    spark.mDisplacement1.mInterpolationPeriod = 0.2f;
    spark.mDisplacement2.mInterpolationType = 2;
    spark.mDisplacement2.mInterpolationPeriod = 0.05f;
    spark.materialItem = &material;
    SparkEffectDef effect;
    effect.mEnabled = 1;
    effect.mLifetime = {1000, 1000};
    effect.mFadeTime = {1, 1};
    effect.mSegsPerWorldUnitScale = effect.mBranchLengthScale = 1.0f;
    effect.mOuterGlowThicknessScale = effect.mInnerCoreThicknessScale = 1.0f;
    effect.mOuterGlowIntensityScale = effect.mInnerCoreIntensityScale = 1.0f;
    effect.mDisplacementScale1 = 0.1f;
    effect.mDisplacementScale2 = 0.03f;
    effect.mDisplacementInterpolationTimeScale1 = effect.mDisplacementInterpolationTimeScale2 = 1.0f;
    effect.firstSpark = &spark;
    // Activate takes the addresses of these points, so they are kept in static storage and not in
    // a temporary of the loop.
    static V4 ends[64][4];
    for (int e = 0; e < 64; ++e) {
        SparkEffect* running = SparkEffectDef::Spawn(&effect, "BENCH", 1000.0f, 1.0f);
        // The effects stand on an 8 × 8 grid centred on the view axis; e = 10 gives x = -1.5 and y
        // = -2.5.
        const float x = float(e % 8) - 3.5f, y = float(e / 8) - 3.5f;
        for (int k = 0; k < 4; ++k) {
            // Marker 0 is the source and the other three are targets, half a unit deeper and 0.6
            // higher, at x - 0.8, x and x + 0.8. For e = 10 they are at x = -2.3, -1.5 and -0.7.
            ends[e][k] = k == 0 ? V4(x, y, 12, 1) : V4(x + 0.8f * float(k - 2), y + 0.6f, 12.5f, 1);
            SparkEffect::AddMarker(running)->Activate(&ends[e][k], 0);
        }
    }
    LevelOfDetailEye() = V4(0, 0, 0, 0);
    const Morvek::fx::Lightning::Camera camera;
    UpdateAll(1.0f / 60.0f);   // the bolts are made in the first frame
    // Cleared after the warm-up update, so the average covers only frames of the loop.
    gVerticesWritten = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        UpdateAll(1.0f / 60.0f);
        SubmitAll(camera, 0, 0, 1.0f);
        ++frames;
    }
    // The counters are read before Shutdown, while the system still holds the sparks of the last
    // frame.
    state.counters["visible_sparks"] = double(FrameSparks().size());
    state.counters["vertices_per_frame"] = frames ? double(gVerticesWritten) / double(frames) : 0.0;
    // The spark is a local that the effect merely points to; the link is cut before the system
    // shuts down and the effect is destroyed.
    effect.firstSpark = nullptr;
    Shutdown();
    // Both globals were redirected for this benchmark. The drawing table goes back to the
    // renderer's, and the pointer to gfx is cleared because gfx ends with this function.
    Morvek::fx::GetFxDraw() = Morvek::fx::RendererFxDraw();
    Morvek::gpMorvekGfx = nullptr;
}
BENCHMARK(BM_LightningSystemFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
