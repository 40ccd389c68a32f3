// Image-based lighting over a level of 2,048 probes (two storeys of 32 × 32
// probes, 80 × 80 units, 3,844 triangles between them): evaluations at
// points spread over the level, a quarter of them outside it. Then the box
// tests of visibility against a 90° camera, over 4,096 boxes scattered in
// and around its view. Rates are evaluations or tests per second.

#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "tests/support/IblProbeWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

// Repeatable random floats in [0, 1). The state wraps modulo 2^32 and its top 24 bits are divided
// by 2^24; a float holds 24 bits exactly, so the largest result is 16777215 / 16777216 and never
// rounds up to 1.
struct Lcg {
    uint32_t seed = 12345;
    float Next() { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1u << 24); }
};

std::unique_ptr<IBL> MakeLevel()
{
    const float ground[3] = {0.8f, 0.7f, 0.6f}, upper[3] = {0.2f, 0.3f, 0.9f};
    // Two sheets, at heights 0 and 6, with 31 cells along each side: 32 × 32 = 1024 probes and 31
    // × 31 × 2 = 1922 triangles per sheet.
    const std::vector<uint8_t> bytes = IblProbeWriter::Write(
        {IblProbeWriter::Sheet(0, 0, -40, -40, 80, 31, ground), IblProbeWriter::Sheet(1, 6, -40, -40, 80, 31, upper)});
    auto ibl = std::make_unique<IBL>();
    ibl->LoadProbesFromData(bytes.data(), bytes.size(), "bench.ibl");
    return ibl;
}

void EvaluateProbes(benchmark::State& state)
{
    const std::unique_ptr<IBL> ibl = MakeLevel();
    Lcg random;
    std::vector<Vec4> points(1024);
    // x and z range from -50 to 50 while the level ends at -40 and 40, so some points fall outside
    // it; y stays between the storeys.
    for (Vec4& p : points)
        p = Vec4(random.Next() * 100.0f - 50.0f, random.Next() * 6.0f, random.Next() * 100.0f - 50.0f, 1.0f);
    // The coefficients are not reset in the loop: each evaluation is handed what the one before
    // left in them.
    IBLCoefficients c = ibl->DefaultCoefficients();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index and works because the number of points, 1024, is a power of
        // two.
        ibl->EvaluateProbes(points[i++ & 1023], c, 0.9f);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(EvaluateProbes);

struct Boxes {
    Boxes()
    {
        BuildPerspectiveFov(&viewProjection, 90.0f, 16.0f / 9.0f, 0.5f, 500.0f);
        Lcg random;
        for (int i = 0; i < 4096; ++i) {
            // Centres lie within 200 to either side, 20 up or down, and between -300 and 100 in z.
            // Extents run from 0.5 to 5.5, so no box is flat.
            const Vec4 centre(random.Next() * 400.0f - 200.0f, random.Next() * 40.0f - 20.0f,
                              random.Next() * 400.0f - 300.0f, 1.0f);
            const Vec4 extent(random.Next() * 5.0f + 0.5f, random.Next() * 5.0f + 0.5f, random.Next() * 5.0f + 0.5f, 0.0f);
            boxes.push_back(centre);
            boxes.push_back(extent);
        }
    }
    VintraMath::Mat44 world, viewProjection;
    // Box k is at 2k with its extent at 2k + 1, 8192 entries for 4096 boxes. The tests pass the
    // address of the centre, so the two must stay adjacent.
    std::vector<Vec4> boxes;  // centre, extent pairs
};

void BoxVisibleMaskTest(benchmark::State& state)
{
    const Boxes b;
    size_t i = 0;
    for (auto _ : state) {
        // Walks the boxes in order and starts over after the last: for i = 4097 the mask gives box
        // 1, entries 2 and 3.
        benchmark::DoNotOptimize(BoxVisibleMask(&b.boxes[2 * (i++ & 4095)], b.world, b.viewProjection));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BoxVisibleMaskTest);

void BoxVisibilityMasksTest(benchmark::State& state)
{
    const Boxes b;
    size_t i = 0;
    VintraMath::V4 crossing;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BoxVisibilityMasks(&b.boxes[2 * (i++ & 4095)], b.world, b.viewProjection, &crossing));
        // The second result comes back through a pointer and needs its own guard, or the work
        // behind it could be optimised away.
        benchmark::DoNotOptimize(crossing);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BoxVisibilityMasksTest);

void IsBoundsInViewTest(benchmark::State& state)
{
    const Boxes b;
    size_t i = 0;
    uint32_t mask = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsBoundsInView(&b.boxes[2 * (i++ & 4095)], &b.world, b.viewProjection, &mask));
        benchmark::DoNotOptimize(mask);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(IsBoundsInViewTest);

void SphereInFrustumTest(benchmark::State& state)
{
    const Boxes b;
    Vec4 planes[kFrustumPlaneCount];
    // The planes are extracted once, before the loop, so the rate is that of the sphere test
    // alone. The spheres use the box centres with a fixed radius of 3 and leave the extents
    // unread.
    ExtractFrustumPlanes(b.viewProjection, planes);
    size_t i = 0;
    for (auto _ : state) {
        const Vec4& c = b.boxes[2 * (i++ & 4095)];
        benchmark::DoNotOptimize(SphereInFrustum(VintraMath::Sphere(c.x, c.y, c.z, 3.0f), planes));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(SphereInFrustumTest);

} // namespace

// Defines main, so this source cannot be linked into one program with another that does the same.
BENCHMARK_MAIN();
