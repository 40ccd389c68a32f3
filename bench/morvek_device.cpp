// The renderer device's cost per draw on llvmpipe through SDL's off-screen
// driver: frames of 1,000 one-triangle draws from a vertex-buffer record,
// each draw after eight revertable render states (a material's pass) and
// followed by the revert to the defaults, as the frame renderer draws an
// item; and the same frames with the draws alone, for the tables' share.
// Items per second are draws per second (compare bench_d3d9_device's
// DrawsFromAVertexBuffer, the layer's own draws after two state changes).
#include "bench/BenchMorvekDevice.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kDrawsPerFrame = 1000;

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// The device on a 64 x 64 window, one vertex buffer of kDrawsPerFrame small
// triangles and the table defaults the renderer's start-up sets.
struct Setup {
    Morvek::Device* device = nullptr;
    Morvek::VertexFormat format;
    Morvek::VertexBuffer* vertices = nullptr;
    uint32_t stride = 0;

    Setup()
    {
        Morvek::Device* made = bench_support::CreateBenchMorvekDevice();
        if (!made)
            return;
        format.CreateFromFlags(Morvek::kFormatPosition3 | Morvek::kFormatColour, &stride);
        vertices = Morvek::VertexBuffer::Create(3 * kDrawsPerFrame, stride, 0, false);
        void* data = nullptr;
        if (!vertices || !vertices->Lock(0, 0, &data, 0))
            return;
        std::vector<Vertex> triangles;
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i % 32) / 32.0f;
            const float y = -1.0f + 2.0f * static_cast<float>(i / 32 % 32) / 32.0f;
            const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
            triangles.insert(triangles.end(), {{x, y, 0.5f, colour}, {x + 0.06f, y, 0.5f, colour}, {x, y + 0.06f, 0.5f, colour}});
        }
        std::memcpy(data, triangles.data(), triangles.size() * sizeof(Vertex));
        vertices->Unlock();
        device = made;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// A pass's states: eight that differ from their defaults on every draw.
void SetPassStates(Morvek::Device* device, int i)
{
    const auto odd = static_cast<uint32_t>(i & 1);
    device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRevertableRenderState(D3DRS_SRCBLEND, odd ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
    device->SetRevertableRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRevertableRenderState(D3DRS_ALPHAREF, 64 + odd);
    device->SetRevertableRenderState(D3DRS_COLORWRITEENABLE, 0x7);
    device->SetRevertableRenderState(D3DRS_TEXTUREFACTOR, static_cast<uint32_t>(i) * 0x00010101u);
}

void Frames(benchmark::State& state, bool withStates)
{
    Setup& setup = TheSetup();
    if (!setup.device) {
        state.SkipWithError("no device");
        return;
    }
    Morvek::Device* device = setup.device;
    for (auto _ : state) {
        device->BeginScene();
        device->Clear(Morvek::kClearTarget, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            if (withStates)
                SetPassStates(device, i);
            const Morvek::ImmediatePrimitive primitive{D3DPT_TRIANGLELIST, static_cast<uint32_t>(3 * i), 1, setup.stride, setup.vertices,
                                                       &setup.format};
            device->DrawImmediate(primitive);
            if (withStates)
                device->RevertToDefaultRenderStates();
        }
        device->EndScene();
        device->Present();
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}
BENCHMARK_CAPTURE(Frames, eight_revertable_states, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frames, draws_alone, false)->Unit(benchmark::kMillisecond);

} // namespace
