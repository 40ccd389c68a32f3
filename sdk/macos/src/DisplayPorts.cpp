// Ports and graphics devices of the displays over the CoreGraphics display
// stand-in (SDL's displays or the virtual one).
#include <Carbon/Displays.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGDirectDisplay.h>
#include <CoreServices/MacErrors.h>

CGrafPtr CreateNewPortForCGDisplayID(UInt32 displayID)
{
    if (!CGDisplayIsActive(displayID))
        return nullptr;
    const CGRect bounds = CGDisplayBounds(displayID);
    const Rect local{0, 0, static_cast<SInt16>(bounds.size.height), static_cast<SInt16>(bounds.size.width)};
    return MacStandIn::NewDisplayPort(displayID, local);
}

OSErr DMGetGDeviceByDisplayID(DisplayIDType displayID, GDHandle* device, Boolean failToMain)
{
    if (!device)
        return paramErr;
    if (!CGDisplayIsActive(displayID) && !failToMain) {
        *device = nullptr;
        return kDMDisplayNotFoundErr;
    }
    *device = GetMainDevice();
    return noErr;
}
