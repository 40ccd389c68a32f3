// Win32 cursors over theme cursors and named pixel-map cursors: loading by
// resource id (with the bundle's resource overrides) or from cursor files in
// the bundle's "Cursors" folder, the display counter of ShowCursor, and the
// mouse position with the movement gathered while the cursor is hidden.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <CoreServices/MacTypes.h>

#include <string>

struct HCURSOR_Mac {
    int theme = 0;          // a theme cursor number, or -1 for a named pixel-map cursor
    std::string name;       // the named cursor
    uintptr_t resourceId = 0;
};

namespace QEL {

HCURSOR GetArrowCursor();              // the current cursor; the arrow when none is set
int SetCursorShowCount(int count);     // returns the counter as it was
int GetCursorShowCount();
void AddHiddenMouseDelta(int dx, int dy);  // movement while the cursor is hidden
// Loads a cursor file into a named pixel-map cursor registered under the
// name; 0 or a File Manager error (also for a damaged file: -39).
OSStatus LoadCursorFile(const char* path, const char* name);
void ResetCursorsForTest();

}  // namespace QEL

