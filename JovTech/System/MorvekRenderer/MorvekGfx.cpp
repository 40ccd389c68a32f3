#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

namespace Morvek {

MorvekGfx* gpMorvekGfx = nullptr;

MorvekGfx::MorvekGfx() = default;
MorvekGfx::~MorvekGfx() = default;

bool MorvekGfx::CreateDevice(const DeviceSettings& settings)
{
    DeviceSettings device = settings;
    if (device.displayMode == 2)
        device.width = device.height = 8;
    if (device.width <= 0 || device.height <= 0 || device.width > kMaxBackBuffer || device.height > kMaxBackBuffer)
        return false;
    if (device.title.size() > 150)
        device.title.resize(150);
    m_device = device;
    backBufferWidth = device.width;
    backBufferHeight = device.height;
    wideScreen = float(device.width) / float(device.height) > 1.3666666f;
    m_hasDevice = true;
    return true;
}

bool MorvekGfx::Init()
{
    return m_hasDevice;
}

void MorvekGfx::BeginFrame()
{
    m_frameOpen = true;
}

void MorvekGfx::EndFrame()
{
    m_frameOpen = false;
}

void MorvekGfx::UpdateFrame(float) {}

void MorvekGfx::SetWindowPosition(int x, int y)
{
    windowX = x;
    windowY = y;
}

void MorvekGfx::SetViewportOverride(int x, int y, int width, int height)
{
    viewportOverride = true;
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
}

} // namespace Morvek
