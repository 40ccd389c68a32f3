// Win32 windows over Carbon windows: HWND_Mac records with their window
// longs, window classes by name and atom, creation and destruction, the
// window event handler that turns Carbon window events into messages, and
// the USER calls that move, show, focus and measure windows.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <Carbon/MacWindows.h>

#include <vector>

class ThreadHANDLE;

class HWND_Mac {
public:
    GrafPtr port = nullptr;              // null for a record without a window
    std::vector<BYTE> longs;             // the class's extra bytes, then 32 bytes of Win32 longs
    HDC_Mac* dc = nullptr;
    HWND_Mac* parent = nullptr;
    ThreadHANDLE* thread = nullptr;
    WindowRef window = nullptr;
    EventHandlerRef handler = nullptr;
    bool hasWindow = false;
    bool child = false;
    bool activated = false;
    bool activateAppPending = false;

    // Reads and writes a window long; false for an index outside the record.
    bool ReadLong(int index, LONG_PTR* value) const;
    bool WriteLong(int index, LONG_PTR value, LONG_PTR* previous);
    WNDPROC Procedure() const;
};

namespace QEL {

HWND GetMainWindow();
HWND GetFocusWindow();
bool IsWindowRecord(HWND window);            // a live record
HWND WindowOfCarbonWindow(WindowRef window); // from the window's property; null for none
HWND FrontWindowWithRecord();                // the front-most visible window that has a record
void ResetWindowsForTest();                  // destroys every window and forgets the classes

}  // namespace QEL

