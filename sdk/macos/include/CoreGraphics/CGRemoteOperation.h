// Cursor moves, mouse association and cursor visibility, over SDL's mouse
// (warps go to the window under the point; the association is SDL's
// relative mouse mode).
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>

CGError CGWarpMouseCursorPosition(CGPoint point);            // global coordinates
CGError CGAssociateMouseAndMouseCursorPosition(boolean_t connected);
CGError CGSetLocalEventsSuppressionInterval(double seconds);
boolean_t CGCursorIsVisible();
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);

namespace MacStandIn {
bool IsMouseAssociated(); // for tests
}
