// The Win32 last-error value: one for the whole process, not one per thread,
// because the game reads it only right after the call that set it.
#pragma once

#include "platform/win32/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);
