#include "JovTech/System/UI/Screen2D.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"

namespace Morvek {

void Screen2D::SetVirtualScreen(float width, float height)
{
    const Device* device = Device::Instance();
    if (!device || device->GetBackBufferWidth() == 0 || device->GetBackBufferHeight() == 0)
        return;
    SetVirtualScreen(width, height, float(device->GetBackBufferWidth()), float(device->GetBackBufferHeight()));
}

void Screen2D::SetVirtualScreen(float width, float height, float w, float h)
{
    // A virtual or real screen without an area has no scale: nothing changes.
    if (!(width > 0.0f && height > 0.0f && w > 0.0f && h > 0.0f))
        return;
    virtualAspect = width / height;
    backBufferAspect = w / h;
    xScale = w / width;
    yScale = h / height;
    aspectCorrection = backBufferAspect / virtualAspect;
    xScaleAspect = yScale * aspectCorrection;
}

} // namespace Morvek
