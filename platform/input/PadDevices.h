// Game pads over IOKit: the pad tables, discovery notifications, opening USB
// and HID pads, their reports and the four pad slots that XInput reads.
#pragma once

#include <IOKit/hid/IOHIDLib.h>
#include <IOKit/usb/IOUSBLib.h>

#include <cstdint>

namespace QEL {

enum PadType : uint8_t { kPadGamePad = 0, kPadGuitar = 1, kPadGuitarOther = 2, kPadDrumKit = 3 };
enum PadFlag : uint8_t { kPadFlagWhammy = 0x01, kPadFlagDrumVelocities = 0x02 };
constexpr int kPadSlotCount = 4;
constexpr int kPadCookieCount = 19;
constexpr size_t kPadReportSize = 16;

uint8_t LookupPadType(uint16_t vendor, uint16_t product);  // 0 when the pair is unknown
uint8_t LookupPadFlags(uint16_t vendor, uint16_t product); // 0 when the pair is unknown
bool IsUsbPad(uint16_t vendor, uint16_t product);          // in the USB pad table
bool IsHidPad(uint16_t vendor, uint16_t product);          // in the HID pad table

struct PadDevice;
typedef void (*PadReportCallback)(PadDevice* device);

struct PadDevice {
    uint8_t kind = 0; // 1 USB, 0 HID
    uint8_t padFlags = 0;
    uint8_t padType = 0;
    PadReportCallback reportCallback = nullptr;
    CFRunLoopSourceRef eventSource = nullptr;
    uint8_t report[kPadReportSize] = {}; // the wired pad's input report layout
    // USB pads.
    uint8_t outPipe = 0;
    uint8_t inPipe = 0;
    uint16_t inMaxPacketSize = 0;
    uint8_t* readBuffer = nullptr;
    IOUSBInterfaceInterface* usbInterface = nullptr;
    IOUSBDeviceInterface* usbDevice = nullptr;
    // HID pads.
    IOHIDDeviceInterface122* hidDevice = nullptr;
    IOHIDQueueInterface* hidQueue = nullptr;
    IOHIDElementCookie cookies[kPadCookieCount] = {};
};

struct PadSlot {
    PadDevice* device = nullptr;
    uint8_t report[kPadReportSize] = {};
    uint8_t padType = 0;
    uint32_t location = 0;
    uint32_t packetNumber = 0;
};

typedef void (*PadNotificationCallback)(io_service_t service, uint32_t location, int kind, int arrived);

void InitPads(); // once: slots, platform mutex, notifications on this thread's run loop
bool PadsInitialised();
PadSlot& GetPadSlot(int index);
// The slot's sixteen buttons (the report's bytes 2 and 3) for one read: each
// report's changes are kept in order (PressJournal.h), so a press let go
// again by the next report before the read still reads as down once.
uint16_t ReadPadSlotButtons(int index);
// Installs the callback for pad arrivals and removals (null only tears down).
void StartPadNotifications(PadNotificationCallback callback);
void OnPadNotification(io_service_t service, uint32_t location, int kind, int arrived);
PadDevice* OpenPadDevice(io_service_t service, int kind); // null on failure
void ClosePadDevice(PadDevice* device);

// Applies one HID element value (cookie-table index 0..18) to the device's report.
void TranslatePadElement(PadDevice& device, int index, int32_t value);
// The output packets; HID pads ignore them. 0 or an IOKit error.
int SendPadRumble(PadDevice& device, uint8_t left, uint8_t right);
int SendPadLight(PadDevice& device, uint8_t pattern);

} // namespace QEL
