#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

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
