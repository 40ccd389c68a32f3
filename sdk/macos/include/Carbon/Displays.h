// The Display Manager's graphics devices: one device stands for every
// active display.
#pragma once

#include <Carbon/QuickDraw.h>

typedef UInt32 DisplayIDType;
enum : OSErr { kDMDisplayNotFoundErr = -6230 };

OSErr DMGetGDeviceByDisplayID(DisplayIDType displayID, GDHandle* device, Boolean failToMain);
