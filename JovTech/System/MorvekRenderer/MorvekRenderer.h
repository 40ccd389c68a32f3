// The per-frame renderer: its think step, the frame's submission flags and
// the frame it renders.
#pragma once

namespace Morvek {

class MorvekRenderer {
public:
    static MorvekRenderer* Create(); // makes the process-wide renderer once and returns it

    MorvekRenderer();
    virtual ~MorvekRenderer();

    virtual void Think(float dt);
    virtual void RenderFrame(float dt);
    virtual void ClearSubmissionFlags();
    virtual void WorldUnload();
    bool skipMainPass = false;
};

extern MorvekRenderer* gpMorvekRenderer; // null until created

// The game camera's projection.
struct Camera {
    float fieldOfView = 45.0f; // degrees
    float aspectRatio = 4.0f / 3.0f;
    float nearPlane = 0.15f, farPlane = 1000.0f;
    bool mirror = false;
    void SetPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirrored);
};

// Visibility of sectors for the frame.
class GameVisibilitySystem {
public:
    static void BeginFrame();
};

void ResetRenderItemFrameFlags();

} // namespace Morvek
