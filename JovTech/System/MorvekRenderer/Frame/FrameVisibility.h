// What the frame asks of the visibility system: the views it registers for
// the frame's players, and the drawer through which the scene passes draw
// the items the system found visible.
#pragma once

namespace Morvek {

class FrameContext;
class SceneItemDrawer;

// How the scene passes draw the items the visibility system decided on:
// visible in a view when its bit of the view's record is set; drawn lit or plain.
SceneItemDrawer* GetVisibilityItemDrawer();

// The views of the frame's players handed to the visibility system: each
// scene view with its fades, player 0's also drawing the 0x1000000 list, its
// three shadow slot views while shadows are on and its reflection view while
// reflections are; then player 0's UI view and the full-screen UI view.
void RegisterPlayerViews(const FrameContext& frame);

} // namespace Morvek
