#pragma once
// A benchmark program's renderer device (Morvek::Device) on a 64 x 64
// window, on llvmpipe through SDL's off-screen driver, with vertex colours
// unlit, unculled and without depth. Null when no device could be made.
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "platform/shell/RendererSettings.h"

#include <cstdlib>

namespace bench_support {

inline Morvek::Device* CreateBenchMorvekDevice()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    const Morvek::DeviceTargetEntry targets[3] = {
        {Morvek::kTargetWindow, 64, 64, 32}, {Morvek::kTargetColour, 64, 64, 32}, {Morvek::kTargetDepth, 64, 64, 32}};
    Morvek::DeviceInitParams params;
    params.targetCount = 3;
    params.targets = targets;
    Morvek::Device* device = Morvek::Device::Instance();
    if (!device->Init(params, nullptr, 0, "bench"))
        return nullptr;
    device->SetDefaultRenderState(D3DRS_LIGHTING, FALSE);
    device->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetDefaultRenderState(D3DRS_ZENABLE, FALSE);
    return device;
}

}  // namespace bench_support
