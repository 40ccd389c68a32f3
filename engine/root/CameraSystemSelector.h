// The engine's cameras: one game camera per view, the camera controller and
// the entities the cameras keep track of.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class GameCamera;
class QVCameraController;
struct EngineStartupOptions;

class CameraSystemSelector {
public:
    static constexpr int kMaxViews = 4;

    CameraSystemSelector();
    ~CameraSystemSelector();

    // Makes the game's camera (player 0) as the first camera, with the
    // two-player flag from the options; with cameraAltStart it starts flying
    // (its fly flag set, then an immediate fly request). Binds the teleport
    // hand-off. Returns the two-player flag.
    bool Create(const EngineStartupOptions& options);
    void Destroy();

    GameCamera* GetCamera(int view) const;   // null out of range or before Create
    void SetCamera(int view, GameCamera* camera);
    GameCamera* GetGameCamera() const { return m_own; }   // the camera Create made, whatever view shows it
    // The game camera's eye (x, y, z; w left as it was); nothing before Create.
    void GetFullScreenCameraEye(VintraMath::Vec4& out) const;
    // Player 0's view matrix (world to view) from the game camera's render
    // record. Other players have no camera of their own: out is left as it was.
    void GetSpecifiedCameraMatrix(VintraMath::Mat44& out, int playerIndex) const;
    QVCameraController* controller = nullptr;
    std::vector<uint32_t> trackedRens;

private:
    GameCamera* m_cameras[kMaxViews] = {};
    GameCamera* m_own = nullptr;
};

} // namespace Morvek
