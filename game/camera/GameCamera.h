// The game camera: where the player's view is, its projection, its mode and
// its per-frame update.
#pragma once

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <cmath>

namespace Morvek {

class GameCamera {
public:
    GameCamera();
    virtual ~GameCamera();

    // The frame's update ends with the view output: the render record takes
    // the look-at of eye, target and up and the camera's field of view.
    virtual void Update(float dt);
    void UpdateView();
    VintraMath::V4 GetEye() const { return m_eye; }
    VintraMath::V4 GetTarget() const { return m_target; }
    VintraMath::V4 GetUp() const { return m_up; }
    VintraMath::V4 GetFwd() const;                   // unit vector from the eye to the target
    void SetEye(const VintraMath::V4& eye) { m_eye = eye; }
    void SetTarget(const VintraMath::V4& target) { m_target = target; }
    int GetModeType() const { return m_modeType; }
    float GetFov() const { return m_fov; }           // vertical, degrees
    void SetFov(float degrees) { m_fov = degrees; }
    void SetModeType(int type) { m_modeType = type; }

    // The alternate start mode and its three parameters.
    void SetAltMode(float a, float b, bool c);
    bool IsAltMode() const { return m_altMode; }

    bool twoPlayers = false;
    Camera camera;                                   // the render record the views copy

private:
    // A new camera flies at (0, 3, 10) looking at the origin.
    VintraMath::V4 m_eye{0, 3, 10, 1};
    VintraMath::V4 m_target{0, 0, 0, 1};
    VintraMath::V4 m_up{0, 1, 0, 0};
    float m_fov = 43.0f;
    int m_modeType = 1;
    bool m_altMode = false;
    float m_altParams[2] = {};
    bool m_altFlag = false;
};

} // namespace Morvek
