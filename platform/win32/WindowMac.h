// Win32 windows over Carbon windows: HWND_Mac records with their window
// longs, window classes by name and atom, creation and destruction, the
// window event handler that turns Carbon window events into messages, and
// the USER calls that move, show, focus and measure windows.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/WinUser.h"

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

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
HWND GetParent(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
int GetSystemMetrics(int index);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
