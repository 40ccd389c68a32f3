#pragma once
// A benchmark program's Direct3D device on a 64 x 64 window, on llvmpipe
// through SDL's off-screen driver. The window's class is registered under
// windowClass; the back buffer's size, format and windowed mode are set here
// and the rest of the parameters come from the caller. Null when no device
// could be made.
#include "platform/d3d9/d3d9.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WinUserApi.h"

#include <cstdlib>

namespace bench_support {

inline LRESULT BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

inline IDirect3DDevice9* CreateBenchDevice(const char* windowClass, D3DPRESENT_PARAMETERS parameters = {})
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    WNDCLASSA windowClassInfo{};
    windowClassInfo.lpfnWndProc = BenchWindowProc;
    windowClassInfo.lpszClassName = windowClass;
    RegisterClassA(&windowClassInfo);
    HWND window = CreateWindowExA(0, windowClass, "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    parameters.BackBufferWidth = parameters.BackBufferHeight = 64;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    if (d3d != nullptr)
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &parameters, &device);
    return device;
}

}  // namespace bench_support
