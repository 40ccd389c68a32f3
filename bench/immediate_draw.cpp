// Immediate-mode batches on llvmpipe through SDL's off-screen driver: frames
// of 10,000 screen-space quads, each opened, written and closed on its own
// the way text and sprites are, merged into one batch and flushed into one
// immediate primitive at the frame's reset; once without drawing (the
// batching alone) and once with the primitive drawn and the GPU waited for.
// Items per second are quads per second.
#include "bench/BenchMorvekDevice.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"

#include <benchmark/benchmark.h>

#include <OpenGL/gl.h>

#include <cstring>

namespace {

constexpr int kQuadsPerFrame = 10000;

// The device on a 64 x 64 window, the render-item pool, a front object, the
// dynamic buffers and a material item that needs no catalog.
struct Setup {
    Morvek::Device* device = nullptr;
    Morvek::MorvekGfx gfx;
    Morvek::Material material;
    AssetCatalogItem item;

    Setup()
    {
        Morvek::Device* made = bench_support::CreateBenchMorvekDevice();
        if (!made)
            return;
        Morvek::gpMorvekGfx = &gfx;
        Morvek::InitRenderItemPool();
        if (!Morvek::InitDynamicDraw(Morvek::kDefaultDynamicDrawSize))
            return;
        item.mAssetType = Morvek::kMaterialAssetType;
        item.mData = &material;
        device = made;
    }
};

Setup& GetSetup()
{
    static Setup setup;
    return setup;
}

void WriteFrame()
{
    static const D3DXVECTOR2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    AssetCatalogItem* material = &GetSetup().item;
    for (int i = 0; i < kQuadsPerFrame; ++i) {
        const uint32_t batch = Morvek::DrawBegin("quads", Morvek::kPrimitiveQuadList, Morvek::kDrawFormatTextured, 4, 1,
                                                 material, true, nullptr, 0, nullptr, 0.0f, false, ~0u, 0);
        Morvek::DrawQuad(VintraMath::Vec4(float(i % 64), float(i / 64 % 64), 0.0f), 1.0f, 1.0f, uv, colours);
        Morvek::DrawEnd(false, batch);
    }
}

void NextFrame()
{
    GetSetup().gfx.NextFrameId();
    Morvek::ClearSubmittedList();
}

// Frames of merged quads; with draw set the primitive is drawn and waited for.
void RunFrames(benchmark::State& state, bool draw)
{
    Setup& setup = GetSetup();
    if (!setup.device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        WriteFrame();
        Morvek::DrawReset();
        if (draw) {
            setup.device->BeginScene();
            const Morvek::ImmediatePrimitive& primitive = Morvek::GetImmediatePrimitive(0);
            D3DMATRIX projection;
            std::memcpy(&projection, &primitive.renderItem->localToProjection, sizeof projection);
            setup.device->GetDeviceInterface()->SetTransform(D3DTS_PROJECTION, &projection);
            setup.device->DrawImmediate(primitive);
            glFinish();
            setup.device->EndScene();
        }
        NextFrame();
    }
    if (Morvek::GetDrawState().primitivesUsed != 1)
        state.SkipWithError("the quads did not merge into one primitive");
    state.SetItemsProcessed(state.iterations() * kQuadsPerFrame);
}

void MergedQuads(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(MergedQuads)->Unit(benchmark::kMicrosecond);

void MergedQuadsDrawn(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(MergedQuadsDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
