// Making a view the one the frame draws: the active view, the visibility
// system's view, the current camera record and the draw lists' sort camera.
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

} // namespace Morvek
