// QuickTime's image-compression calls the platform layer uses: a GWorld over
// a caller's pixel buffer, made by QuickDraw's GWorld stand-in.
#pragma once

#include <Carbon/QuickDraw.h>

inline OSErr QTNewGWorldFromPtr(GWorldPtr* world, OSType pixelFormat, const Rect* bounds, CTabHandle table, GDHandle device,
                                GWorldFlags flags, void* baseAddress, long rowBytes)
{
    return NewGWorldFromPtr(world, pixelFormat, bounds, table, device, flags, static_cast<Ptr>(baseAddress), static_cast<SInt32>(rowBytes));
}
