// The device cursor's image: a surface's pixels registered as a named
// QuickDraw cursor.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <Carbon/QuickDraw.h>

namespace QEL {

// Reverses the bytes of every pixel of a 32-bit pixel map, turning BGRA into
// ARGB; only 'BGRA' maps are swapped unless forced (a forced swap of an ARGB
// map turns it back into BGRA).
void SwapPixMapByteOrder(PixMapHandle map, bool force);

// Registers the A8R8G8B8 surface's image as the cursor called name. -43 for
// a missing surface, one of another layer or another format; the QuickDraw
// error otherwise. The surface keeps its bytes.
OSStatus SetCursorFromSurface(const char* name, UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* surface);

} // namespace QEL
