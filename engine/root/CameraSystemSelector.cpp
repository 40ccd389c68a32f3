/*
 * Owns the one game camera and keeps a table of the camera each view shows. Create builds the
 * camera, puts it in view 0 and hooks teleports up to the active camera; Destroy deletes it and
 * empties the table. Cameras placed with SetCamera are only borrowed and are never deleted here.
 */
#include "engine/root/CameraSystemSelector.h"

#include "engine/entity/LocationManager.h"
#include "engine/root/EngineStartupOptions.h"
#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"

namespace Morvek {

CameraSystemSelector::CameraSystemSelector() = default;

CameraSystemSelector::~CameraSystemSelector()
{
    Destroy();
}

bool CameraSystemSelector::Create(const EngineStartupOptions& options)
{
    Destroy();
    GameCamera* camera = new QVGameCamera;
    camera->twoPlayers = options.twoPlayers;
    camera->SetPlayerIndex(0);
    camera->AddDebugMenus();   // "Camera" and "QV Camera", bound to this camera
    if (options.cameraAltStart) {   // the fly camera from the start
        camera->SetFlyFlag(true, nullptr);
        camera->SetupCamera(GameCamera::PosParams(kImmediate, 0.4f, GameCamera::kFly));
    }
    m_cameras[0] = m_own = camera;
    // A teleported Ren that the camera follows makes it cut.
    GetLocationHooks().teleported[size_t(LocationTeleportStep::CameraSystem)] = [](Ren* ren, LocationComp*, int) {
        // The hook captures nothing and asks for the active camera at each teleport, so it keeps
        // no pointer to a camera that Destroy has deleted.
        if (GameCamera* active = GetActiveGameCamera())
            active->NotifyTeleported(ren->renID);
    };
    return camera->twoPlayers;
}

void CameraSystemSelector::Destroy()
{
    delete m_own;
    m_own = nullptr;
    // All views are cleared, since more than one may show the camera just deleted.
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

void CameraSystemSelector::GetFullScreenCameraEye(VintraMath::Vec4& out) const
{
    if (m_own)
        m_own->GetEye(out);
}

void CameraSystemSelector::GetSpecifiedCameraMatrix(VintraMath::Mat44& out, int playerIndex) const
{
    if (m_own && playerIndex == 0)
        out = m_own->mCamera.GetViewMatrix();
}

} // namespace Morvek
