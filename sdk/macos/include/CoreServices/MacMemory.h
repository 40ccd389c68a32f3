// The Memory Manager's relocatable blocks (handles) over the C heap (stand-in):
// a handle is a master pointer to a block that remembers its size.
#pragma once

#include <CoreServices/MacTypes.h>

typedef SInt32 Size;

Handle NewHandle(Size size);          // zero-filled; null when size < 0 or out of memory
void DisposeHandle(Handle handle);    // null is ignored
Size GetHandleSize(Handle handle);    // 0 for null
OSErr SetHandleSize(Handle handle, Size size); // keeps the leading bytes; memFullErr (-108) or nilHandleErr (-109)
void HLock(Handle handle);            // blocks never move here
void HUnlock(Handle handle);
