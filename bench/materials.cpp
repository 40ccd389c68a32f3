// The material system's work per draw. Variation choice: a draw routine's
// vertex and pixel variations for a draw's shader flags, from a pack of 8
// vertex and 48 pixel variations (exact hits, count fall-backs and misses
// that end at the base variation). Pass application: a wired pass's eight
// attributes (floats, vectors, a bool, two matrices and a vector array)
// uploaded into a Direct3D device's constant registers on llvmpipe through
// SDL's off-screen driver; the device stores them until a draw.
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/PassApply.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "bench/BenchDevice.h"
#include "platform/d3d9/d3d9.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

IDirect3DDevice9* TheDevice()
{
    static IDirect3DDevice9* device = bench_support::CreateBenchDevice("QELMaterialBench");
    return device;
}

// A pack of variations without device shaders: the choice reads flags only.
struct Pack {
    Morvek::ShaderVariationPack pack;
    std::vector<Morvek::VertexShaderVariation> vertex = std::vector<Morvek::VertexShaderVariation>(8);
    std::vector<Morvek::PixelShaderVariation> pixel = std::vector<Morvek::PixelShaderVariation>(48);
    AssetCatalogItem item;
    Morvek::DrawRoutine routine;

    Pack()
    {
        pack.ownVertices = pack.vertices = new Morvek::VertexShaderVariationPack();
        pack.pixels = new Morvek::PixelShaderVariationPack();
        for (size_t i = 0; i < vertex.size(); ++i) {
            vertex[i].flags.bits = i == 0 ? 1u : uint32_t(1 | i << 1);
            pack.vertices->AddVariation(vertex[i].flags.bits, &vertex[i]);
        }
        for (size_t i = 0; i < pixel.size(); ++i) {
            // Counts 0, 1, 2, 4 and 8 of lights over combinations of shadows and fog.
            static const uint32_t counts[] = {0, 1, 2, 4, 8, 3};
            pixel[i].flags.bits = i == 0 ? 1u : uint32_t(counts[i % 6] << 6 | (i / 6) << 10 | 0x20);
            pack.pixels->AddVariation(pixel[i].flags.bits, &pixel[i]);
        }
        item.mData = &pack;
        routine.shaderItem = &item;
    }
    ~Pack()
    {
        delete pack.pixels;
        delete pack.ownVertices;
        pack.pixels = nullptr;
        pack.ownVertices = pack.vertices = nullptr;
    }
};

void BM_VariationChoicePerDraw(benchmark::State& state)
{
    static Pack pack;
    const uint32_t draws[] = {0x20 | 2 << 6 | 1 << 10, 0x20 | 3 << 6, 0x20 | 5 << 6 | 2 << 10, 0x4 | 0x20, 0x123456};
    size_t i = 0;
    for (auto _ : state) {
        Morvek::VertexShaderVariation* v = nullptr;
        Morvek::PixelShaderVariation* p = nullptr;
        pack.routine.GetVariations(&v, &p, ShaderFlags(draws[i++ % 5]));
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(p);
    }
    state.SetLabel("ns per draw: both variations");
}
BENCHMARK(BM_VariationChoicePerDraw);

void BM_PassApplicationPerDraw(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    Mattrib::MattribPool& pool = Mattrib::MattribPool::Instance();
    const float one = 1.0f;
    const bool yes = true;
    const VintraMath::Vec4 tint(1, 0.5f, 0.25f, 1);
    const VintraMath::Mat44 identity;
    std::vector<Mattrib*> pixel = {
        pool.AllocMattrib<float>(MATTRIB_FLOAT, "gFade", &one, 1, nullptr, true),
        pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4, "gTint", &tint, 1, nullptr, true),
        pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4, "gGlow", &tint, 1, nullptr, true),
        pool.AllocMattrib<bool>(MATTRIB_BOOL, "gFlag", &yes, 1, nullptr, true),
        pool.AllocMattrib<VintraMath::Vec4>(MATTRIB_VEC4_ARRAY, "gRows", nullptr, 4, nullptr, true),
    };
    std::vector<Mattrib*> vertex = {
        pool.AllocMattrib<VintraMath::Mat44>(MATTRIB_MAT44, "gWorld", &identity, 1, nullptr, true),
        pool.AllocMattrib<VintraMath::Mat44>(MATTRIB_MAT44, "gView", &identity, 1, nullptr, true),
        pool.AllocMattrib<float>(MATTRIB_FLOAT, "gTime", &one, 1, nullptr, true),
    };
    int reg = 0;
    for (Mattrib* a : pixel)
        a->constantIndex = (reg += 4);
    reg = 0;
    for (Mattrib* a : vertex)
        a->vertexIndex = (reg += 4);
    for (auto _ : state) {
        Morvek::SetVertexShaderMattribs(device, vertex, nullptr, nullptr);
        Morvek::SetPixelShaderMattribs(device, pixel, nullptr, nullptr);
    }
    state.SetLabel("ns per draw: 8 attributes, 19 registers");
    for (Mattrib* a : pixel)
        pool.FreeMattrib(a);
    for (Mattrib* a : vertex)
        pool.FreeMattrib(a);
}
BENCHMARK(BM_PassApplicationPerDraw);

} // namespace
