// The per-frame renderer: its think step, the frame's submission flags and
// the frame it renders.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/Camera.h"

namespace Morvek {

// The camera the renderer draws the current view with.
struct CameraRecord {
    VintraMath::Mat44 view, projection, viewProjection;
    VintraMath::Mat44 cameraToWorld;     // rows: X, Y, Z (the viewing axis), then the eye
    VintraMath::V4 eye{0, 0, 0, 1};
};
CameraRecord& GetCurrentCameraRecord();
void GetScreenViewport(int* x, int* y, int* width, int* height);  // 0, 0 and the back buffer's size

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

// Visibility of sectors for the frame.
class GameVisibilitySystem {
public:
    static void BeginFrame();
};

void ResetRenderItemFrameFlags();

} // namespace Morvek
