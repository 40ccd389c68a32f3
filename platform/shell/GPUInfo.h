// Identification of the graphics card behind a display, from the I/O
// registry.
#pragma once

#include <CoreGraphics/CGDirectDisplay.h>
#include <IOKit/IOKitLib.h>

namespace QEL {

struct GPUInfo {
    UInt32 deviceID;
    UInt32 vendorID;
    UInt32 revisionID;  // 0 when absent
    UInt32 subsystemID; // 0 when absent
    char model[64];
};

// Display 0 is the main display. 0, or an I/O Kit error (kIOReturnError when
// no card with a vendor ID, a device ID and a model was found).
IOReturn GetDisplayGPUInfo(CGDirectDisplayID display, GPUInfo* info);

} // namespace QEL
