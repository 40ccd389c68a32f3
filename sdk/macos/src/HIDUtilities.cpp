// HID Utilities stand-in over SDL2's joystick API (SDL_JoystickOpen and the
// axis, hat and button reads; SDL's virtual joysticks serve the tests).
#include <HID_Utilities/HID_Utilities_External.h>

#include <SDL2/SDL.h>

#include "sdk/macos/src/SdlHatSwitch.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Presents SDL joysticks as linked lists of HID devices and elements. HIDBuildMultiDeviceList
// opens the matching joysticks, and DescribeElements makes an element for each axis, hat and
// button. gDevices owns all records, while pNext links and the pointers given to callers only
// borrow, so a release or rebuild invalidates them. Reading through HIDGetElementValue widens an
// element's calibration range; HIDCalibrateValue stretches raw values from that range to the
// logical one, and HIDScaleValue maps the result to the user range. The shared state has no lock.
struct DeviceRecord {
    recDevice device {};
    SDL_Joystick* joystick = nullptr;
    // Held by pointer so that an element's address survives growth of the vector; pNext and
    // callers keep raw pointers to it.
    std::vector<std::unique_ptr<recElement>> elements;
    // What each element reads: 0 axis, 1 hat, 2 button; and its SDL index.
    std::vector<std::pair<int, int>> sources;
};

// Records are held by pointer for the same reason: callers keep the address of the device inside.
std::vector<std::unique_ptr<DeviceRecord>> gDevices;
bool gHaveList = false;

// Compares addresses without dereferencing the argument, so null or a pointer that is not in the
// list simply gives nullptr.
DeviceRecord* RecordOf(pRecDevice device)
{
    for (auto& record : gDevices)
        if (&record->device == device)
            return record.get();
    return nullptr;
}

recElement* AddElement(DeviceRecord& record, UInt32 type, UInt32 page, UInt32 usage, SInt32 min, SInt32 max,
                       const char* name, int kind, int index)
{
    auto element = std::make_unique<recElement>();
    *element = {};
    element->type = type;
    element->usagePage = page;
    element->usage = usage;
    // The cookie is the element's position counted from 1, so the first one is not null.
    element->cookie = reinterpret_cast<void*>(static_cast<uintptr_t>(record.elements.size() + 1));
    element->min = element->scaledMin = element->userMin = min;
    element->max = element->scaledMax = element->userMax = max;
    element->preferredState = true;
    element->calMin = max;  // empty until values widen it
    element->calMax = min;
    element->calCenter = kHIDCalibrationCentreUnset;
    std::snprintf(element->name, sizeof element->name, "%s", name);
    // Linking must come before the push, while back() is still the previous element.
    if (!record.elements.empty())
        record.elements.back()->pNext = element.get();
    record.elements.push_back(std::move(element));
    // sources runs parallel to elements, and HIDGetElementValue uses one index for both, so the
    // two must grow together.
    record.sources.emplace_back(kind, index);
    return record.elements.back().get();
}

void DescribeElements(DeviceRecord& record)
{
    static const UInt32 kAxisUsages[] = {kHIDUsage_GD_X, kHIDUsage_GD_Y, kHIDUsage_GD_Z, kHIDUsage_GD_Rx, kHIDUsage_GD_Ry, kHIDUsage_GD_Rz};
    static const char* kAxisNames[] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation"};
    SDL_Joystick* joystick = record.joystick;
    for (int a = 0; a < SDL_JoystickNumAxes(joystick); ++a) {
        // Six is the length of both tables above; any further axis becomes a slider.
        const bool named = a < 6;
        AddElement(record, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, named ? kAxisUsages[a] : kHIDUsage_GD_Slider,
                   -32768, 32767, named ? kAxisNames[a] : "Slider", 0, a);
    }
    for (int h = 0; h < SDL_JoystickNumHats(joystick); ++h)
        AddElement(record, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, kHIDUsage_GD_Hatswitch, 0, 7, "Hat Switch", 1, h);
    for (int b = 0; b < SDL_JoystickNumButtons(joystick); ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "Button %d", b + 1);
        // HID button usages start at 1 and SDL indexes at 0, so SDL button 0 is usage 1, "Button
        // 1".
        AddElement(record, kIOHIDElementTypeInput_Button, kHIDPage_Button, static_cast<UInt32>(b + 1), 0, 1, name, 2, b);
    }
    record.device.pListElements = record.elements.empty() ? nullptr : record.elements.front().get();
}

// pages and usages are parallel arrays of count entries. A usage of 0 accepts any usage on its
// page, and a count of 0 matches nothing.
bool Matches(UInt32 page, UInt32 usage, const UInt32* pages, const UInt32* usages, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
        if (pages[i] == page && (usages[i] == 0 || usages[i] == usage))
            return true;
    return false;
}

// Depends on the input element types having consecutive values, with the button type between Misc
// and Axis.
bool TypeMatches(const recElement* element, HIDElementTypeMask mask)
{
    return (mask & kHIDElementTypeInput) != 0 && element->type >= kIOHIDElementTypeInput_Misc &&
           element->type <= kIOHIDElementTypeInput_Axis;
}

// Uses 64 bits because two 16-bit axis spans multiply to more than 32 bits hold. Division
// truncates: 50 from 0..100 to 0..255 gives 127. An empty source range returns the value unmapped,
// which avoids dividing by zero.
SInt64 MapLinear(SInt64 value, SInt64 fromMin, SInt64 fromMax, SInt64 toMin, SInt64 toMax)
{
    if (fromMax == fromMin)
        return value;
    return toMin + (value - fromMin) * (toMax - toMin) / (fromMax - fromMin);
}

} // namespace

Boolean HIDBuildMultiDeviceList(const UInt32* usagePages, const UInt32* usages, UInt32 count)
{
    // Any earlier list goes first, even if the build then fails, so device and element pointers
    // from before this call are dead.
    HIDReleaseDeviceList();
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    SDL_JoystickUpdate();
    gHaveList = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const UInt32 usage = SDL_IsGameController(i) ? kHIDUsage_GD_GamePad : kHIDUsage_GD_Joystick;
        if (!Matches(kHIDPage_GenericDesktop, usage, usagePages, usages, count))
            continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick)
            continue;
        auto record = std::make_unique<DeviceRecord>();
        record->joystick = joystick;
        record->device.vendorID = SDL_JoystickGetVendor(joystick);
        record->device.productID = SDL_JoystickGetProduct(joystick);
        std::snprintf(record->device.product, sizeof record->device.product, "%s",
                      SDL_JoystickName(joystick) ? SDL_JoystickName(joystick) : "Joystick");
        record->device.usagePage = kHIDPage_GenericDesktop;
        record->device.usage = usage;
        DescribeElements(*record);
        // Linked before the push, so back() is still the preceding device.
        if (!gDevices.empty())
            gDevices.back()->device.pNext = &record->device;
        gDevices.push_back(std::move(record));
    }
    return !gDevices.empty();
}

Boolean HIDBuildDeviceList(UInt32 usagePage, UInt32 usage) { return HIDBuildMultiDeviceList(&usagePage, &usage, 1); }

void HIDReleaseDeviceList()
{
    // SDL's joystick handles do not outlive its joystick subsystem, so they are closed only while
    // it is running.
    for (auto& record : gDevices)
        if (record->joystick && SDL_WasInit(SDL_INIT_JOYSTICK) != 0)
            SDL_JoystickClose(record->joystick);
    gDevices.clear();
    gHaveList = false;
}

// True after a build that found no matching device, although that build itself returned false.
Boolean HIDHaveDeviceList() { return gHaveList; }
UInt32 HIDCountDevices() { return static_cast<UInt32>(gDevices.size()); }
pRecDevice HIDGetFirstDevice() { return gDevices.empty() ? nullptr : &gDevices.front()->device; }
pRecDevice HIDGetNextDevice(pRecDevice device) { return device ? device->pNext : nullptr; }

// A mask without the input bit finds nothing, as the elements built here are all inputs.
pRecElement HIDGetFirstDeviceElement(pRecDevice device, HIDElementTypeMask typeMask)
{
    pRecElement element = device ? device->pListElements : nullptr;
    while (element && !TypeMatches(element, typeMask))
        element = element->pNext;
    return element;
}

pRecElement HIDGetNextDeviceElement(pRecElement element, HIDElementTypeMask typeMask)
{
    element = element ? element->pNext : nullptr;
    while (element && !TypeMatches(element, typeMask))
        element = element->pNext;
    return element;
}

// Returns 0 for an unknown device or element, which cannot be told from a real reading of 0.
SInt32 HIDGetElementValue(pRecDevice device, pRecElement element)
{
    DeviceRecord* record = RecordOf(device);
    if (!record || !element)
        return 0;
    size_t index = 0;
    while (index < record->elements.size() && record->elements[index].get() != element)
        ++index;
    if (index == record->elements.size())
        return 0;
    // Refreshes SDL's state so the reading is current even if the caller does not pump events.
    SDL_JoystickUpdate();
    const auto [kind, sdlIndex] = record->sources[index];
    SInt32 value = 0;
    switch (kind) {
    case 0: value = SDL_JoystickGetAxis(record->joystick, sdlIndex); break;
    case 1: value = MacStandIn::HidHatValue(SDL_JoystickGetHat(record->joystick, sdlIndex)); break;
    default: value = SDL_JoystickGetButton(record->joystick, sdlIndex); break;
    }
    if (value < element->calMin)
        element->calMin = value;
    // Not an else branch: calMin starts at the maximum and calMax at the minimum, so a first
    // reading of 100 has to set both to 100.
    if (value > element->calMax)
        element->calMax = value;
    return value;
}

SInt32 HIDCalibrateValue(SInt32 value, pRecElement element)
{
    // Until two different values have been read there is no range to stretch, and the raw value is
    // returned.
    if (!element || element->calMax <= element->calMin)
        return value;
    SInt64 result;
    if (element->hasCenter) {
        // The first value calibrated becomes the centre and is kept from then on, so it should
        // come from a stick at rest.
        if (element->calCenter == kHIDCalibrationCentreUnset)
            element->calCenter = value;
        const SInt64 logicalCentre = (static_cast<SInt64>(element->min) + element->max) / 2;
        // Each side of the centre is stretched separately. With min -32768 and max 32767 the
        // logical centre is 0; with calCenter 1000 and calMax 30000, a value of 15500 maps to
        // 14500 * 32767 / 29000 = 16383.
        if (value <= element->calCenter)
            result = MapLinear(value, element->calMin, element->calCenter, element->min, logicalCentre);
        else
            result = MapLinear(value, element->calCenter, element->calMax, logicalCentre, element->max);
    } else {
        result = MapLinear(value, element->calMin, element->calMax, element->min, element->max);
    }
    // A value that was not read through HIDGetElementValue can lie outside the observed range and
    // map past the limits.
    if (result < element->min)
        result = element->min;
    if (result > element->max)
        result = element->max;
    return static_cast<SInt32>(result);
}

// Changes nothing until userMin or userMax is altered, as they start equal to min and max. With an
// axis and a user range of 0..255, 0 gives 32768 * 255 / 65535 = 127. The result is not clamped,
// so values outside min..max land outside the user range.
SInt32 HIDScaleValue(SInt32 value, pRecElement element)
{
    if (!element || element->max == element->min)
        return value;
    return static_cast<SInt32>(MapLinear(value, element->min, element->max, element->userMin, element->userMax));
}
