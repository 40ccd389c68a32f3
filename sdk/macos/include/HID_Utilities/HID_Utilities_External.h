// The HID Utilities' device and element lists over SDL joysticks and game
// controllers. Each SDL joystick is a Generic Desktop device (usage 5 game
// pad when SDL knows it as a game controller, else 4 joystick) whose input
// elements are its axes (X, Y, Z, Rx, Ry, Rz, then sliders), its hats and
// its buttons. Tests inject devices through SDL's virtual joysticks
// (SDL_JoystickAttachVirtual) and set their values there.
#pragma once

#include <CoreServices/MacTypes.h>
#include <IOKit/hid/IOHIDUsageTables.h>

typedef UInt32 HIDElementTypeMask;

enum : HIDElementTypeMask {
    kHIDElementTypeInput = 1 << 1,
    kHIDElementTypeOutput = 1 << 2,
    kHIDElementTypeFeature = 1 << 3,
    kHIDElementTypeCollection = 1 << 4,
    kHIDElementTypeIO = kHIDElementTypeInput | kHIDElementTypeOutput | kHIDElementTypeFeature,
    kHIDElementTypeAll = kHIDElementTypeIO | kHIDElementTypeCollection,
};

// Element types (the IOHIDElementType values).
enum : UInt32 {
    kIOHIDElementTypeInput_Misc = 1,
    kIOHIDElementTypeInput_Button = 2,
    kIOHIDElementTypeInput_Axis = 3,
};

constexpr SInt32 kHIDCalibrationCentreUnset = static_cast<SInt32>(0x80000000u);

struct recElement {
    UInt32 type;
    UInt32 usagePage;
    UInt32 usage;
    void* cookie;
    SInt32 min;          // logical range
    SInt32 max;
    SInt32 scaledMin;
    SInt32 scaledMax;
    Boolean relative;
    Boolean preferredState;
    SInt32 units;
    SInt32 unitExp;
    char name[256];
    SInt32 userMin;      // the range HIDScaleValue maps onto
    SInt32 userMax;
    SInt32 calMin;       // widened by every HIDGetElementValue
    SInt32 calMax;
    SInt32 calCenter;    // kHIDCalibrationCentreUnset until the first value is seen
    Boolean hasCenter;
    recElement* pNext;
};
typedef recElement* pRecElement;

struct recDevice {
    UInt32 vendorID;
    UInt32 productID;
    char product[256];
    UInt32 usagePage;
    UInt32 usage;
    pRecElement pListElements;
    recDevice* pNext;
};
typedef recDevice* pRecDevice;

// Lists the devices of the page and usage (usage 0: every usage of the
// page); false when none. The list replaces the previous one.
Boolean HIDBuildDeviceList(UInt32 usagePage, UInt32 usage);
Boolean HIDBuildMultiDeviceList(const UInt32* usagePages, const UInt32* usages, UInt32 count);
void HIDReleaseDeviceList();
Boolean HIDHaveDeviceList();
UInt32 HIDCountDevices();
pRecDevice HIDGetFirstDevice();
pRecDevice HIDGetNextDevice(pRecDevice device);
pRecElement HIDGetFirstDeviceElement(pRecDevice device, HIDElementTypeMask typeMask);
pRecElement HIDGetNextDeviceElement(pRecElement element, HIDElementTypeMask typeMask);
SInt32 HIDGetElementValue(pRecDevice device, pRecElement element); // also widens the calibration range
SInt32 HIDCalibrateValue(SInt32 value, pRecElement element);
SInt32 HIDScaleValue(SInt32 value, pRecElement element);
