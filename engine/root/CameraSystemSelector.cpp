#include "engine/root/CameraSystemSelector.h"

#include "engine/root/EngineStartupOptions.h"
#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"

namespace Morvek {

CameraSystemSelector::CameraSystemSelector() = default;

CameraSystemSelector::~CameraSystemSelector()
{
    Destroy();
}

bool CameraSystemSelector::Create(const EngineStartupOptions& options)
{
    Destroy();
    GameCamera* camera = new GameCamera;
    camera->twoPlayers = options.twoPlayers;
    if (options.cameraAltStart)
        camera->SetAltMode(0.0f, 0.4f, true);
    m_cameras[0] = m_own = camera;
    return camera->twoPlayers;
}

void CameraSystemSelector::Destroy()
{
    delete m_own;
    m_own = nullptr;
    for (GameCamera*& camera : m_cameras)
        camera = nullptr;
    delete controller;
    controller = nullptr;
    trackedRens.clear();
}

GameCamera* CameraSystemSelector::GetCamera(int view) const
{
    return view >= 0 && view < kMaxViews ? m_cameras[view] : nullptr;
}

void CameraSystemSelector::SetCamera(int view, GameCamera* camera)
{
    if (view >= 0 && view < kMaxViews)
        m_cameras[view] = camera;
}

} // namespace Morvek
