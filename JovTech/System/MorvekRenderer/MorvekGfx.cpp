#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <algorithm>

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
    frameCounter = 1;
    return true;
}

bool MorvekGfx::Init()
{
    if (!m_hasDevice)
        return false;
    if (m_initialised)
        return true;
    m_initialised = true;
    if (gpMorvekRenderer)
        gpMorvekRenderer->Init(playerCount, splitLayout, dynamicDrawSize, true);
    LoadDefaultMaterials();
    m_highlightCount = m_latchedCount = 0;
    std::fill(std::begin(m_highlights), std::end(m_highlights), nullptr);
    std::fill(std::begin(m_latched), std::end(m_latched), nullptr);
    return true;
}

uint32_t MorvekGfx::NextFrameId()
{
    uint32_t id = frameCounter + 1;
    if (id == 0xFFFFFFFEu)
        id = 1;
    frameCounter = id;
    m_frameId = id;
    return id;
}

bool MorvekGfx::AddModelInstance(ModelInstance* instance)
{
    if (!instance || m_highlightCount >= kMaxHighlights)
        return false;
    if (std::find(m_highlights, m_highlights + m_highlightCount, instance) != m_highlights + m_highlightCount)
        return true;
    m_highlights[m_highlightCount++] = instance;
    return true;
}

void MorvekGfx::RemoveModelInstance(ModelInstance* instance)
{
    if (!instance)
        return;
    ModelInstance** const end = m_highlights + m_highlightCount;
    ModelInstance** const it = std::find(m_highlights, end, instance);
    if (it == end)
        return;
    --m_highlightCount;
    *it = m_highlights[m_highlightCount];
    m_highlights[m_highlightCount] = nullptr;
}

void MorvekGfx::LatchInstanceList()
{
    m_latchedCount = m_highlightCount;
    std::copy(m_highlights, m_highlights + kMaxHighlights, m_latched);
}

void MorvekGfx::ResetInstanceLists()
{
    targetInstance = latchedTargetInstance = nullptr;
    m_highlightCount = m_latchedCount = 0;
    std::fill(std::begin(m_highlights), std::end(m_highlights), nullptr);
    std::fill(std::begin(m_latched), std::end(m_latched), nullptr);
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
