#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

namespace Morvek {

MorvekRenderer* gpMorvekRenderer = nullptr;

MorvekRenderer* MorvekRenderer::Create()
{
    if (!gpMorvekRenderer)
        gpMorvekRenderer = new MorvekRenderer;
    return gpMorvekRenderer;
}

MorvekRenderer::MorvekRenderer() = default;
MorvekRenderer::~MorvekRenderer() = default;

void MorvekRenderer::Think(float) {}
void MorvekRenderer::RenderFrame(float) {}
void MorvekRenderer::ClearSubmissionFlags() {}
void MorvekRenderer::WorldUnload() {}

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

void ResetRenderItemFrameFlags() {}

} // namespace Morvek
