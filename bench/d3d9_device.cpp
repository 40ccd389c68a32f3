// The device's per-frame costs on llvmpipe through SDL's off-screen driver:
// render states set again with the value GL already has (the cache answers),
// render states that change every time (one GL call each), and a clear and
// present of a 64 x 64 back buffer, alone (llvmpipe rasterises on threads of
// its own) and waited for with glFinish; and frames of 1,000 small triangles,
// each drawn after a state change, from a vertex buffer and through
// DrawPrimitiveUP (transformed and pre-transformed vertices); and an
// off-screen target paired with the window's depth buffer and back.
#include "bench/BenchDevice.h"
#include "platform/d3d9/d3d9.h"

#include <OpenGL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One device for the whole program, with a depth-stencil buffer and presents
// that do not wait for a refresh.
IDirect3DDevice9* TheDevice()
{
    static IDirect3DDevice9* device = [] {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return bench_support::CreateBenchDevice("QELBenchWindow", parameters);
    }();
    return device;
}

// A frame's worth of typical states.
const std::pair<D3DRENDERSTATETYPE, DWORD> kStates[] = {
    {D3DRS_ZENABLE, TRUE},          {D3DRS_ZWRITEENABLE, TRUE},         {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHATESTENABLE, TRUE},     {D3DRS_ALPHAREF, 128},
    {D3DRS_COLORWRITEENABLE, 0xF},
};

void RedundantRenderStates(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        for (const auto& [renderState, value] : kStates)
            device->SetRenderState(renderState, value);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kStates)));
}
BENCHMARK(RedundantRenderStates);

void ChangingRenderStates(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    DWORD flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        device->SetRenderState(D3DRS_ZENABLE, flip);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, flip ^ 1);
        device->SetRenderState(D3DRS_CULLMODE, flip ? D3DCULL_CW : D3DCULL_CCW);
        device->SetRenderState(D3DRS_ZFUNC, flip ? D3DCMP_LESS : D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_SRCBLEND, flip ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_ALPHAREF, flip ? 64 : 128);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, flip ? 0x7 : 0xF);
        device->SetRenderState(D3DRS_STENCILENABLE, flip);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(ChangingRenderStates);

// Clear and present a 64x64 back buffer. Without waiting, the figure is the
// submission alone (llvmpipe rasterises on its own threads); waiting with
// glFinish adds the rasterisation.
void ClearAndPresent64(benchmark::State& state, bool waitForFinish)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    DWORD colour = 0;
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour += 0x010203, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (waitForFinish)
            glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(ClearAndPresent64, submit, false);
BENCHMARK_CAPTURE(ClearAndPresent64, finish, true);

// An off-screen target paired with the window's depth buffer and back again,
// as a frame does for each of its off-screen passes: the depth rows go into
// the target's stand-in buffer and back each time.
void OffscreenTargetWithTheWindowsDepth(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    IDirect3DTexture9* texture = nullptr;
    if (!device || device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr) != D3D_OK) {
        state.SkipWithError("no device or target");
        return;
    }
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    texture->GetSurfaceLevel(0, &target);
    device->GetRenderTarget(0, &back);
    for (auto _ : state) {
        device->SetRenderTarget(0, target);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetRenderTarget(0, back);
    }
    glFinish();
    back->Release();
    target->Release();
    texture->Release();
}
BENCHMARK(OffscreenTargetWithTheWindowsDepth);

// Frames of small triangles: every draw follows a change of the texture
// factor and of blending, so the draw cannot reuse the last one's state.
constexpr int kTrianglesPerFrame = 1000;

struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

std::vector<Vertex> SmallTriangles()
{
    std::vector<Vertex> vertices;
    for (int i = 0; i < kTrianglesPerFrame; ++i) {
        const float x = -1.0f + 2.0f * static_cast<float>(i % 32) / 32.0f;
        const float y = -1.0f + 2.0f * static_cast<float>(i / 32 % 32) / 32.0f;
        const D3DCOLOR colour = 0xFF000000u | static_cast<DWORD>(i * 2654435761u >> 8);
        vertices.push_back(Vertex{x, y, 0.5f, colour});
        vertices.push_back(Vertex{x + 0.06f, y, 0.5f, colour});
        vertices.push_back(Vertex{x, y + 0.06f, 0.5f, colour});
    }
    return vertices;
}

// Stage 1 adds the texture factor, so changing it changes what is drawn.
void PrepareDraws(IDirect3DDevice9* device, DWORD fvf)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetFVF(fvf);
}

void ChangeState(IDirect3DDevice9* device, int i)
{
    device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(i) * 0x00010101u);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, static_cast<DWORD>(i & 1));
}

// Clears, draws kTrianglesPerFrame triangles each after a state change, and
// presents, once an iteration; items per second are draw calls per second.
template <typename Draw>
void DrawFrames(benchmark::State& state, IDirect3DDevice9* device, DWORD fvf, Draw draw)
{
    PrepareDraws(device, fvf);
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        for (int i = 0; i < kTrianglesPerFrame; ++i) {
            ChangeState(device, i);
            draw(i);
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    state.SetItemsProcessed(state.iterations() * kTrianglesPerFrame);
}

void DrawsFromAVertexBuffer(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Vertex> vertices = SmallTriangles();
    const auto bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    IDirect3DVertexBuffer9* buffer = nullptr;
    void* data = nullptr;
    if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer, nullptr) != D3D_OK ||
        buffer->Lock(0, 0, &data, 0) != D3D_OK) {
        state.SkipWithError("no vertex buffer");
        return;
    }
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    DrawFrames(state, device, D3DFVF_XYZ | D3DFVF_DIFFUSE,
               [&](int i) { device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(3 * i), 1); });
    buffer->Release();
}
BENCHMARK(DrawsFromAVertexBuffer)->Unit(benchmark::kMillisecond);

// The same triangles through a default-pool index buffer: every draw's
// indices are checked against the vertices it names before GL reads them.
void IndexedDrawsFromAnIndexBuffer(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Vertex> vertices = SmallTriangles();
    const auto bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    std::vector<uint16_t> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i);
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    void* data = nullptr;
    if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer, nullptr) != D3D_OK ||
        device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer,
                                  nullptr) != D3D_OK) {
        state.SkipWithError("no buffers");
        return;
    }
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    indexBuffer->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    indexBuffer->Unlock();
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    device->SetIndices(indexBuffer);
    const auto all = static_cast<UINT>(vertices.size());
    // Argument 0: every call its own range of indices, scanned each time;
    // 1: four ranges drawn over and over, as the pieces of a static mesh are.
    const int ranges = state.range(0) == 0 ? kTrianglesPerFrame : 4;
    DrawFrames(state, device, D3DFVF_XYZ | D3DFVF_DIFFUSE, [&](int i) {
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, all, static_cast<UINT>(3 * (i % ranges)), 1);
    });
    device->SetIndices(nullptr);
    indexBuffer->Release();
    buffer->Release();
}
BENCHMARK(IndexedDrawsFromAnIndexBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DrawsThroughDrawPrimitiveUP(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Vertex> vertices = SmallTriangles();
    DrawFrames(state, device, D3DFVF_XYZ | D3DFVF_DIFFUSE, [&](int i) {
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &vertices[3 * static_cast<size_t>(i)], sizeof(Vertex));
    });
}
BENCHMARK(DrawsThroughDrawPrimitiveUP)->Unit(benchmark::kMillisecond);

void PretransformedDrawsThroughDrawPrimitiveUP(benchmark::State& state)
{
    IDirect3DDevice9* device = TheDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<ScreenVertex> vertices;
    for (const Vertex& v : SmallTriangles())
        vertices.push_back(ScreenVertex{(v.x + 1) * 32, (1 - v.y) * 32, v.z, 1, v.colour});
    DrawFrames(state, device, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, [&](int i) {
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &vertices[3 * static_cast<size_t>(i)], sizeof(ScreenVertex));
    });
}
BENCHMARK(PretransformedDrawsThroughDrawPrimitiveUP)->Unit(benchmark::kMillisecond);

} // namespace
