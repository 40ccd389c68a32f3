// The device's per-frame costs on llvmpipe through SDL's off-screen driver:
// render states set again with the value GL already has (the cache answers),
// render states that change every time (one GL call each), and a clear and
// present of a 64 x 64 back buffer, alone (llvmpipe rasterises on threads of
// its own) and waited for with glFinish.
#include "platform/d3d9/d3d9.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WinUserApi.h"

#include <OpenGL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// One device for the whole program, on a 64 x 64 window.
struct Device {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;

    Device()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        QEL::gRendererAuxBufferCount = 0;
        QEL::gRendererHardwareOnly = false;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = "QELBenchWindow";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "QELBenchWindow", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = parameters.BackBufferHeight = 64;
        parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (d3d)
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &parameters, &device);
    }
};

IDirect3DDevice9* TheDevice()
{
    static Device device;
    return device.device;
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

void ClearAndPresent64(benchmark::State& state)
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
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ClearAndPresent64);

void ClearPresentAndFinish64(benchmark::State& state)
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
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ClearPresentAndFinish64);

} // namespace
