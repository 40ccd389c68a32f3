// Cursor moves, mouse association and cursor visibility, over SDL's mouse
// (warps go to the window under the point; the association is SDL's
// relative mouse mode); posted keyboard and mouse events join SDL's event
// queue, so they arrive as the user's own do.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>

CGError CGWarpMouseCursorPosition(CGPoint point);            // global coordinates
CGError CGAssociateMouseAndMouseCursorPosition(boolean_t connected);
CGError CGSetLocalEventsSuppressionInterval(double seconds);

typedef uint16_t CGCharCode;
typedef uint16_t CGKeyCode;
typedef uint32_t CGButtonCount;
// A key of the virtual key code going down or up; keyChar is not used.
// kCGErrorIllegalArgument for a code no key has.
CGError CGPostKeyboardEvent(CGCharCode keyChar, CGKeyCode virtualKey, boolean_t keyDown);
// The mouse at the point (global coordinates), moved there from where it was
// when updateMouseCursorPosition is set, with the primary button's state and,
// when buttonCount asks for them, the secondary's and the third's after it
// (each a boolean_t; buttons past the third are not used).
CGError CGPostMouseEvent(CGPoint mouseCursorPosition, boolean_t updateMouseCursorPosition, CGButtonCount buttonCount,
                         boolean_t mouseButtonDown, ...);
boolean_t CGCursorIsVisible();
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);

namespace MacStandIn {
bool IsMouseAssociated(); // for tests
}
