#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

namespace Morvek {

MorvekRenderer* gMorvekRenderer = nullptr;

MorvekRenderer* MorvekRenderer::Create()
{
    if (!gMorvekRenderer)
        gMorvekRenderer = new MorvekRenderer;
    return gMorvekRenderer;
}

MorvekRenderer::MorvekRenderer() = default;
MorvekRenderer::~MorvekRenderer() = default;

void MorvekRenderer::Think(float) {}
void MorvekRenderer::RenderFrame(float) {}
void MorvekRenderer::ClearSubmissionFlags() {}
void MorvekRenderer::WorldUnload() {}

void Camera::SetPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirrored)
{
    fieldOfView = fovDegrees;
    aspectRatio = aspect;
    nearPlane = nearZ;
    farPlane = farZ;
    mirror = mirrored;
}

void GameVisibilitySystem::BeginFrame() {}

void ResetRenderItemFrameFlags() {}

} // namespace Morvek
