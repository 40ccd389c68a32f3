// Carbon keyboard, mouse and window events into Win32 message records:
// virtual keys and scan codes, right- and middle-click emulation, wheel
// steps, key-state bits and mouse confinement.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/QuickDraw.h>

namespace QEL {

// Fills msg and returns 0, or eventNotHandledErr when the event gives no message.
OSStatus TranslateEventToMessage(EventRef event, MSG* msg);
// Clamps a global point into the captured display when "ClipMouse" asks for it
// (warping the cursor there); true when it moved.
bool ConfineMousePoint(Point* global);
void ResetInputTranslationForTest();

}  // namespace QEL

