// The Win32 USER and GDI functions of the platform layer as game code calls
// them: windows, messages, keys, cursors and device contexts. The records
// behind the handles (HWND_Mac, HDC_Mac, ...) have headers of their own.
#pragma once

#include "platform/win32/WinUser.h"

// Windows and classes.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Under the Win32 contract param reaches the window procedure as lpCreateParams of the
// CREATESTRUCTA sent with WM_NCCREATE and WM_CREATE, before this call returns.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
LONG_PTR GetWindowLongA(HWND window, int index);
// The value is pointer-sized rather than a 32-bit LONG, so a window procedure or object address
// fits whole. That is why the Ptr names below can be plain aliases.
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
// Win32 expects one call for each GetDC; a context from BeginPaint goes back through EndPaint
// instead.
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
int GetSystemMetrics(int index);
// In Win32 this returns the window procedure's result, so the handler has finished by then;
// PostMessage just queues.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define PostMessageA PostMessage
void PostQuitMessage(int exitCode);
// A filter range of 0 to 0 means no filtering in Win32.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// The message is const, so a character made from a key press cannot be returned in it; Win32
// queues a separate WM_CHAR. Call this before DispatchMessageA.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// Keys.
UINT MapVirtualKeyA(UINT code, UINT mapType);
int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* buffer, UINT flags);
int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size);
int GetKeyNameTextW(LONG lParam, LPWSTR buffer, int size);

// Cursors.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
// Win32 keeps a counter rather than a flag: two hides need two shows.
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT point);

// GDI.
int GetDeviceCaps(HDC dc, int index);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// Returns the object that was selected before. Keep it and select it back before passing the new
// one to DeleteObject.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HPEN CreatePen(int style, int width, COLORREF colour);
// The parameters follow the fields of LOGFONTA in the same order, so the two ways of describing a
// font can be checked against each other.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirectA(const LOGFONTA* description);
