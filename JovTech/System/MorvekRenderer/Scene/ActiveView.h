// The view the frame draws now and the current camera: the active view, its
// id, and the camera record the frame's passes read. Making a view active,
// with the visibility system's part, is the frame's (ViewActivation.h).
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class View;

// The camera the renderer draws the current view with.
struct CameraRecord {
    VintraMath::Mat44 view, projection, viewProjection;
    VintraMath::Mat44 cameraToWorld;     // rows: X, Y, Z (the viewing axis), then the eye
    VintraMath::V4 eye{0, 0, 0, 1};
};
CameraRecord& GetCurrentCameraRecord();

// The view becomes the active one under a new view id; nothing else.
void SetActiveViewRecord(View* view);
View* GetActiveView();   // null until a view is activated, and after the active view is destroyed
// Called by a view being destroyed: if it is the active view, no view is active.
void ForgetActiveView(const View* view);
uint32_t GetCurrentViewId(); // changes with every activation; 0 before the first

// Hands the view camera's view and camera-to-world matrices, and the eye they
// place, to the current camera record.
void SetCurrentCameraRecord(const View& view);

// The renderer's main view (its first player's scene view), or null without
// a renderer. The frame installs the lookup it answers with.
View* GetMainView();
void SetMainViewLookup(View* (*lookup)());

} // namespace Morvek
