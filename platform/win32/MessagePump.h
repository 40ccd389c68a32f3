// The Win32 message loop over the Carbon event queue: PeekMessageA pumps one
// Carbon event (translating what no handler took) and then reads the
// thread's message queue; TranslateMessage makes character messages;
// DispatchMessageA calls the window procedure.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"


namespace QEL {
void PumpOneCarbonEvent();
}
