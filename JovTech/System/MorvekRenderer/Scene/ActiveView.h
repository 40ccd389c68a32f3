// Making a view the one the frame draws: the renderer's active view, the
// visibility system's view and the renderer core's current camera.
#pragma once

#include <cstdint>

namespace Morvek {

class View;

// Squared distance within which the main view's camera counts as not moved.
constexpr float kMainViewStillDistanceSqr = 25.0f;

// Activates the view and returns the mode handed to the visibility system:
// for the renderer's main view 2 when useDistance is set and its camera
// moved at most 5 units since the last activation, else 1; 0 for any other view.
int SetActiveView(View* view, uint8_t activation, uint8_t useDistance);
View* GetActiveView();   // null until a view is activated, and after the active view is destroyed
// Called by a view being destroyed: if it is the active view, no view is active.
void ForgetActiveView(const View* view);
uint32_t GetCurrentViewId(); // changes with every activation; 0 before the first

// Hands the view camera's view and camera-to-world matrices, and the eye they
// place, to the renderer core's current camera (GetCurrentCameraRecord).
void SetCurrentCameraRecord(const View& view);

} // namespace Morvek
