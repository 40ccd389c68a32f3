// The game-pad devices of the IOKit stand-in: every joystick SDL2 sees is
// listed twice with one location ID, as an "IOHIDDevice" whose elements are
// its buttons, axes and hats, and as an "IOUSBDevice" whose interrupt-in pipe
// speaks the wired pad's 20-byte input report built from SDL's
// game-controller mapping; SDL is polled on each pass of a run loop that holds
// a notification port's source. Tests add devices of their own here and feed
// their reports.
#pragma once

#include <IOKit/hid/IOHIDLib.h>
#include <IOKit/usb/IOUSBLib.h>

#include <vector>

namespace MacStandIn {

// A device that tests add: one IOUSBDevice or IOHIDDevice entry.
struct PadDeviceDescription {
    bool usb = true;
    UInt16 vendor = 0;
    UInt16 product = 0;
    UInt32 location = 0;
    std::vector<IOHIDElementInfo> elements; // HID devices only
};

io_service_t AddTestDevice(const PadDeviceDescription& description);
void RemoveTestDevice(io_service_t service);
// USB: one input packet for the interrupt-in pipe (the next read takes it).
void FeedUsbPacket(io_service_t service, const std::vector<UInt8>& packet);
// HID: a new element value, queued to every started queue that holds it.
void SetHidElementValue(io_service_t service, IOHIDElementCookie cookie, SInt32 value);
// Every packet written to the device's out pipe, oldest first.
std::vector<std::vector<UInt8>> WrittenUsbPackets(io_service_t service);
// Turns the SDL joystick listing on or off (on by default); tests turn it off.
void SetSdlPadsEnabled(bool enabled);

} // namespace MacStandIn
