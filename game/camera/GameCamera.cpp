#include "game/camera/GameCamera.h"

#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

namespace Morvek {

GameCamera::GameCamera() = default;
GameCamera::~GameCamera() = default;

void GameCamera::Update(float)
{
    UpdateView();
}

void GameCamera::UpdateView()
{
    const float eye[3] = {m_eye[0], m_eye[1], m_eye[2]};
    const float target[3] = {m_target[0], m_target[1], m_target[2]};
    const float up[3] = {m_up[0], m_up[1], m_up[2]};
    VintraMath::Mat44 view;
    BuildLookAt(&view, eye, target, up);
    camera.BuildPerspective(m_fov, camera.aspectRatio, camera.nearPlane, camera.farPlane, false);
    camera.SetViewMatrix(view);   // the products, inverses and planes follow
    // The eye as rendered and the view direction: the camera-to-world's translation row and its negated third row.
    const float* position = camera.cameraToWorld.m[3];
    const float* back = camera.cameraToWorld.m[2];
    camera.eye = VintraMath::Vec4(position[0], position[1], position[2], 1.0f);
    camera.direction = VintraMath::Vec4(-back[0], -back[1], -back[2], 1.0f);
}

VintraMath::V4 GameCamera::GetFwd() const
{
    const VintraMath::V4 d = VintraMath::V4Sub(m_target, m_eye);
    const float length = std::sqrt(VintraMath::V4Dot3(d, d));
    if (!(length > 0.0f))
        return VintraMath::V4(0, 0, 1, 0);
    return VintraMath::V4(d[0] / length, d[1] / length, d[2] / length, 0.0f);
}

void GameCamera::SetAltMode(float a, float b, bool c)
{
    m_altMode = true;
    m_modeType = 1;
    m_altParams[0] = a;
    m_altParams[1] = b;
    m_altFlag = c;
}

} // namespace Morvek
