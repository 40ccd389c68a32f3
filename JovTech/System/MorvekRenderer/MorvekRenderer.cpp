#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/View.h"

#include <algorithm>

namespace Morvek {

MorvekRenderer* gpMorvekRenderer = nullptr;

MorvekRenderer* MorvekRenderer::Create()
{
    if (!gpMorvekRenderer)
        gpMorvekRenderer = new MorvekRenderer;
    return gpMorvekRenderer;
}

MorvekRenderer::MorvekRenderer() : m_frame(this) {}

MorvekRenderer::~MorvekRenderer()
{
    for (View* view : m_viewList)
        delete view;
}

void MorvekRenderer::Init(int players, bool split, int dynamicDrawSize, bool)
{
    m_skyFade = skyFadeOutRate = skyFadeInRate = 1.0f;
    m_currentCamera = nullptr;
    m_players = players;
    m_split = split;
    m_dynamicDrawSize = dynamicDrawSize;
    m_frame.playerCount = players;
    m_frame.splitOrientation = split;
    m_frame.ResetLayout();
}

void MorvekRenderer::Think(float dt)
{
    UpdateSkyFade(dt);
}

void MorvekRenderer::UpdateSkyFade(float dt)
{
    if (m_frame.skyVisible) {
        m_skyFade += dt * skyFadeInRate * (1.0f - m_skyFade);
        if (m_skyFade > 0.999f)
            m_skyFade = 1.0f;
    } else {
        m_skyFade += dt * skyFadeOutRate * (0.0f - m_skyFade);
        if (!(m_skyFade >= 0.001f))
            m_skyFade = 0.0f;
    }
    m_skyFade = std::clamp(m_skyFade, 0.0f, 1.0f);
    m_frame.settings.motionBlurEffective = m_frame.settings.motionBlurEnabled;
}

void MorvekRenderer::RenderFrame(float) {}
void MorvekRenderer::ClearSubmissionFlags() {}

void MorvekRenderer::WorldUnload()
{
    m_frame.ResetClearColour();
    m_skyFade = skyFadeOutRate = skyFadeInRate = 1.0f;
    m_currentCamera = nullptr;
}

void MorvekRenderer::RegisterView(View* view)
{
    if (!view)
        return;
    m_viewMap[view->nameCrc] = view;
    m_viewList.push_back(view);
}

View* MorvekRenderer::LookupView(uint32_t nameCrc) const
{
    auto it = m_viewMap.find(nameCrc);
    return it == m_viewMap.end() ? nullptr : it->second;
}

View* MorvekRenderer::GetPlayerView(int slot) const
{
    return slot >= 0 && slot < kViewSlotCount ? m_frame.viewSlots[slot] : nullptr;
}

CameraRecord& GetCurrentCameraRecord()
{
    static CameraRecord record;
    return record;
}

void GetScreenViewport(int* x, int* y, int* width, int* height)
{
    *x = 0;
    *y = 0;
    *width = gpMorvekGfx ? gpMorvekGfx->backBufferWidth : 0;
    *height = gpMorvekGfx ? gpMorvekGfx->backBufferHeight : 0;
}

void GameVisibilitySystem::BeginFrame() {}
void GameVisibilitySystem::ActivateView(View*, uint8_t, uint8_t, int) {}

void ResetRenderItemFrameFlags() {}

} // namespace Morvek
