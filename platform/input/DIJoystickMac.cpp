/*
 * Presents a HID game controller through the DirectInput 5-style device interface, as a polled
 * joystick. Initialize finds the device and lays its input elements out in one array, axes first,
 * then buttons, then hats; the other methods index that array by these counts. Each element gets a
 * byte offset into DIJOYSTATE, and GetDeviceState writes values at those offsets. A caller
 * initialises, chooses a data format and acquires before reading state. Axis calibration is loaded
 * from the application's preferences at initialisation and written back by the destructor.
 */
#include "platform/input/DIJoystickMac.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

#include <cstdio>
#include <cstring>

namespace {

// The range test relies on the desktop usages from X to Wheel being consecutive. Hat switch is the
// next usage after Wheel and so stays outside.
bool IsAxis(const recElement* e)
{
    return (e->usagePage == kHIDPage_GenericDesktop && e->usage >= kHIDUsage_GD_X && e->usage <= kHIDUsage_GD_Wheel) ||
           (e->usagePage == kHIDPage_Simulation && (e->usage == kHIDUsage_Sim_Rudder || e->usage == kHIDUsage_Sim_Throttle));
}

// Goes by the element type, not by usage page, so Initialize tests the page separately when it
// picks the type GUID.
bool IsButton(const recElement* e) { return e->type == kIOHIDElementTypeInput_Button; }
bool IsHat(const recElement* e) { return e->usagePage == kHIDPage_GenericDesktop && e->usage == kHIDUsage_GD_Hatswitch; }

// Appends to the vector without clearing it, which lets Initialize collect three kinds in a row
// into one array. A null vector means count only.
size_t CountOf(pRecDevice device, std::vector<pRecElement>* elements, bool (*matches)(const recElement*))
{
    size_t count = 0;
    for (pRecElement e = HIDGetFirstDeviceElement(device, kHIDElementTypeInput); e;
         e = HIDGetNextDeviceElement(e, kHIDElementTypeInput)) {
        if (!matches(e))
            continue;
        ++count;
        if (elements)
            elements->push_back(e);
    }
    return count;
}

// Type GUID and slot of an axis element (-1: no slot of its own; 6: a slider).
const GUID& AxisGuid(const recElement* e, int* slot)
{
    *slot = -1;
    // The comma expressions set the slot and then yield the GUID. A rudder shares slot 2 with a Z
    // axis and a throttle shares slot 6 with the sliders; Initialize settles who gets the place.
    if (e->usagePage == kHIDPage_Simulation)
        return e->usage == kHIDUsage_Sim_Rudder ? (*slot = 2, GUID_ZAxis) : (*slot = 6, GUID_Slider);
    switch (e->usage) {
    case kHIDUsage_GD_X: *slot = 0; return GUID_XAxis;
    case kHIDUsage_GD_Y: *slot = 1; return GUID_YAxis;
    case kHIDUsage_GD_Z: *slot = 2; return GUID_ZAxis;
    case kHIDUsage_GD_Rx: *slot = 3; return GUID_RxAxis;
    case kHIDUsage_GD_Ry: *slot = 4; return GUID_RyAxis;
    case kHIDUsage_GD_Rz: *slot = 5; return GUID_RzAxis;
    case kHIDUsage_GD_Slider:
    case kHIDUsage_GD_Dial:
    case kHIDUsage_GD_Wheel: *slot = 6; return GUID_Slider;
    default: return GUID_Unknown;
    }
}

// Byte offsets of the eight LONG axes at the start of DIJOYSTATE: X, Y, Z, three rotations and two
// sliders.
constexpr LONG kSlotOffsets[8] = {0, 4, 8, 12, 16, 20, 24, 28};

// The caller owns the string and must release it. Formats with a single conversion ignore b:
// cookie 5 with "%08x calMin" gives "00000005 calMin".
CFStringRef MakeKey(const char* format, UInt32 a, UInt32 b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// Returns false for a missing key, a value of another type or a number that does not fit, and
// callers use the output only on true. The number is borrowed from the dictionary and is not
// released.
bool ReadNumber(CFDictionaryRef dictionary, const char* format, UInt32 cookie, SInt32* value)
{
    CFStringRef key = MakeKey(format, cookie);
    const void* number = CFDictionaryGetValue(dictionary, key);
    CFRelease(key);
    return number && CFGetTypeID(number) == CFNumberGetTypeID() &&
           CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, value);
}

void WriteNumber(CFMutableDictionaryRef dictionary, const char* format, UInt32 cookie, SInt32 value)
{
    CFStringRef key = MakeKey(format, cookie);
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dictionary, key, number);
    // The dictionary made in SaveCalibration retains keys and values, so the local references can
    // be dropped at once.
    CFRelease(number);
    CFRelease(key);
}

UInt32 CookieOf(const recElement* e) { return static_cast<UInt32>(reinterpret_cast<uintptr_t>(e->cookie)); }

}  // namespace

namespace QEL {

size_t CountAxes(pRecDevice device, std::vector<pRecElement>* elements) { return CountOf(device, elements, IsAxis); }
size_t CountButtons(pRecDevice device, std::vector<pRecElement>* elements) { return CountOf(device, elements, IsButton); }
size_t CountHatSwitches(pRecDevice device, std::vector<pRecElement>* elements) { return CountOf(device, elements, IsHat); }

}  // namespace QEL

IDirectInputDeviceA_MacJoystick::~IDirectInputDeviceA_MacJoystick()
{
    // An object whose Initialize found no device, or a device without axes, has no calibration to
    // store.
    if (mDevice && mAxes > 0)
        SaveCalibration();
}

HRESULT IDirectInputDeviceA_MacJoystick::Initialize(HINSTANCE, DWORD, REFGUID guid)
{
    DWORD identity = 0;
    // The device identity travels in the first four bytes of the GUID's last field. The generic
    // joystick GUID names no particular device, so it is refused along with a zero identity.
    std::memcpy(&identity, guid.Data4, 4);
    if (guid == GUID_Joystick || identity == 0)
        return REGDB_E_CLASSNOTREG;
    mDevice = QEL::GamingDeviceWithIdentity(identity);
    if (!mDevice)
        return REGDB_E_CLASSNOTREG;
    std::vector<pRecElement> elements;
    // The order of these three calls fixes the layout: buttons start at mAxes and hats at mAxes +
    // mButtons. Changing it would break every lookup in the class.
    mAxes = QEL::CountAxes(mDevice, &elements);
    mButtons = QEL::CountButtons(mDevice, &elements);
    mHats = QEL::CountHatSwitches(mDevice, &elements);
    // The array gets its final size here, before pointers to its records go into the axis and hat
    // slots. Growing it later would leave those pointers dangling.
    mObjects.assign(elements.size(), ObjectRecord {});
    for (size_t i = 0; i < elements.size(); ++i) {
        ObjectRecord& record = mObjects[i];
        pRecElement e = elements[i];
        record.element = e;
        DWORD type = 0;
        GUID guidType = GUID_Unknown;
        int slot = -1;
        if (IsHat(e)) {
            guidType = GUID_POV;
            type = DIDFT_POV;
        } else if (e->usagePage == kHIDPage_Button) {
            guidType = GUID_Button;
            type = e->preferredState ? DIDFT_PSHBUTTON : DIDFT_TGLBUTTON;
        } else if (IsAxis(e)) {
            guidType = AxisGuid(e, &slot);
            if (!(guidType == GUID_Unknown))
                type = e->relative ? DIDFT_RELAXIS : DIDFT_ABSAXIS;
        }
        DIDEVICEOBJECTINSTANCEA& instance = record.instance;
        instance.dwSize = sizeof instance;
        instance.guidType = guidType;
        // The array index goes above the low type byte, so index 3 gives 0x300 plus the type bits.
        // FindObject uses it to find an object by ID.
        instance.dwType = static_cast<DWORD>(i) << 8 | type;
        instance.dwFlags = DIDOI_POLLED;
        instance.wUsagePage = static_cast<WORD>(e->usagePage);
        instance.wUsage = static_cast<WORD>(e->usage);
        instance.dwDimension = static_cast<DWORD>(e->units);
        instance.wExponent = static_cast<WORD>(e->unitExp);
        std::snprintf(instance.tszName, sizeof instance.tszName, "%s", e->name);
        // A tenth of the element's range; the 64-bit step keeps max minus min from overflowing.
        // For 0 to 255 the threshold is 25.
        record.threshold = static_cast<SInt32>((static_cast<SInt64>(e->max) - e->min) / 10);
        e->hasCenter = false;
        if (i < mAxes && slot >= 0) {
            // The second slider, dial, wheel or throttle moves to slot 7. A third finds that taken
            // and gets no slot, as does a second claimant for any other axis: the first element in
            // device order wins.
            if (slot == 6 && mAxisSlots[6])
                slot = 7;
            if (!mAxisSlots[slot]) {
                mAxisSlots[slot] = &record;
                record.offset = kSlotOffsets[slot];
            }
        }
    }
    // Must follow the loop above, which resets hasCenter on every element and would wipe out a
    // loaded value.
    LoadCalibration();
    for (size_t j = 0; j < mButtons; ++j)
        mObjects[mAxes + j].offset = static_cast<LONG>(48 + j);
    for (size_t k = 0; k < mHats; ++k) {
        ObjectRecord& hat = mObjects[mAxes + mButtons + k];
        // The state structure has room for four hats at offsets 32, 36, 40 and 44. Further hats
        // are still counted in the capabilities but are not read.
        if (k < 4) {
            hat.offset = static_cast<LONG>(32 + 4 * k);
            mPovSlots[k] = &hat;
        }
    }
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::GetCapabilities(LPDIDEVCAPS caps)
{
    if (!caps)
        return E_POINTER;
    // The caller's size field is saved across the clearing and put back.
    const DWORD size = caps->dwSize;
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = size;
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwAxes = static_cast<DWORD>(mAxes);
    caps->dwButtons = static_cast<DWORD>(mButtons);
    caps->dwPOVs = static_cast<DWORD>(mHats);
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags)
{
    if (mObjects.empty())
        return DIERR_NOTINITIALIZED;
    if (!callback)
        return E_INVALIDARG;
    for (ObjectRecord& record : mObjects) {
        // Records with a negative offset have no place in the chosen format and are not reported.
        // A flags value of 0 lets all types through.
        if (record.offset < 0 || (flags != 0 && (record.instance.dwType & flags) == 0))
            continue;
        // Filled in at each enumeration because SetDataFormat can change the button offsets.
        record.instance.dwOfs = static_cast<DWORD>(record.offset);
        if (callback(&record.instance, reference) != DIENUM_CONTINUE)
            break;
    }
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::GetProperty(DIPROPERTY, LPDIPROPHEADER) { return S_OK; }

IDirectInputDeviceA_MacJoystick::ObjectRecord* IDirectInputDeviceA_MacJoystick::FindObject(LPCDIPROPHEADER header)
{
    // An offset is resolved by region: 0 to 28 in steps of four are axis slots, 32 to 44 are hats,
    // and anything else is compared with the button offsets. Offset 36 gives hat slot 1. An empty
    // slot returns null, which SetProperty reports as E_INVALIDARG.
    if (header->dwHow == DIPH_BYOFFSET) {
        if (header->dwObj <= 28 && header->dwObj % 4 == 0)
            return mAxisSlots[header->dwObj / 4];
        if (header->dwObj >= 32 && header->dwObj <= 44 && header->dwObj % 4 == 0)
            return mPovSlots[(header->dwObj - 32) / 4];
        ObjectRecord* found = nullptr;
        for (size_t j = 0; j < mButtons; ++j)
            if (mObjects[mAxes + j].offset == static_cast<LONG>(header->dwObj))
                found = &mObjects[mAxes + j];
        return found;
    }
    if (header->dwHow == DIPH_BYID) {
        for (ObjectRecord& record : mObjects)
            if (((record.instance.dwType >> 8) & 0xFFFF) == ((header->dwObj >> 8) & 0xFFFF))
                return &record;
    }
    return nullptr;
}

HRESULT IDirectInputDeviceA_MacJoystick::SetProperty(DIPROPERTY property, LPCDIPROPHEADER header)
{
    if (property == DIPROP_BUFFERSIZE)
        return DI_POLLEDDEVICE;
    // The size check comes before the cast further down, because the header is only the start of
    // the larger range structure.
    if (property != DIPROP_RANGE || !header || header->dwSize < sizeof(DIPROPRANGE))
        return E_INVALIDARG;
    ObjectRecord* object = FindObject(header);
    if (!object)
        return E_INVALIDARG;
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // The range is kept on the element itself, which GetDeviceState later hands to HIDScaleValue.
    object->element->userMin = range->lMin;
    object->element->userMax = range->lMax;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::Acquire()
{
    mAcquired = true;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::Unacquire()
{
    mAcquired = false;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::GetDeviceState(DWORD size, LPVOID data)
{
    if (!mAcquired)
        return DIERR_NOTACQUIRED;
    if (!data)
        return E_INVALIDARG;
    // The buffer size must belong to the format chosen in SetDataFormat. This also keeps the
    // writes below inside the caller's buffer.
    if (!((mFormat == &c_dfDIJoystick && size == sizeof(DIJOYSTATE)) || (mFormat == &c_dfDIJoystick2 && size == sizeof(DIJOYSTATE2))))
        return E_INVALIDARG;
    auto* bytes = static_cast<BYTE*>(data);
    std::memset(bytes, 0, size);
    for (ObjectRecord* slot : mAxisSlots) {
        if (!slot)
            continue;
        pRecElement e = slot->element;
        SInt32 value = HIDGetElementValue(mDevice, e);
        // Calibration is applied only once the recorded span exceeds a tenth of the element's
        // range; a smaller span would stretch tiny movements over the whole axis. With 0 to 255
        // that takes a span of at least 26.
        if (e->calMax - e->calMin > slot->threshold)
            value = HIDCalibrateValue(value, e);
        const LONG scaled = HIDScaleValue(value, e);
        std::memcpy(bytes + slot->offset, &scaled, sizeof scaled);
    }
    for (ObjectRecord* slot : mPovSlots) {
        if (!slot)
            continue;
        pRecElement e = slot->element;
        const SInt32 value = HIDGetElementValue(mDevice, e);
        // All bits set means the hat is centred, and it stays so for a value outside the element's
        // range. Otherwise the angle is in hundredths of a degree: a hat reporting 0 to 7 has
        // steps of 4500, so value 2 gives 9000.
        DWORD angle = 0xFFFFFFFFu;
        if (value >= e->min && value <= e->max)
            angle = static_cast<DWORD>((value - e->min) * (36000 / (e->max - e->min + 1)));
        std::memcpy(bytes + slot->offset, &angle, sizeof angle);
    }
    for (size_t j = 0; j < mButtons; ++j) {
        const ObjectRecord& button = mObjects[mAxes + j];
        if (button.offset > 0 && static_cast<DWORD>(button.offset) < size)
            bytes[button.offset] = HIDGetElementValue(mDevice, button.element) ? 0x80 : 0;
    }
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD count, DWORD)
{
    if (count)
        *count = 0;
    return DIERR_NOTACQUIRED;
}

HRESULT IDirectInputDeviceA_MacJoystick::SetDataFormat(LPCDIDATAFORMAT format)
{
    size_t firstOutside;
    // Formats are recognised by address, so a caller's own copy with equal content is refused.
    // Buttons past the 32 or 128 that the structure holds get offset -1, which hides them from
    // EnumObjects and GetDeviceState.
    if (format == &c_dfDIJoystick)
        firstOutside = 32;
    else if (format == &c_dfDIJoystick2)
        firstOutside = 128;
    else
        return E_INVALIDARG;
    mFormat = format;
    for (size_t j = 0; j < mButtons; ++j)
        mObjects[mAxes + j].offset = j < firstOutside ? static_cast<LONG>(48 + j) : -1;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::SetCooperativeLevel(HWND, DWORD) { return S_OK; }

HRESULT IDirectInputDeviceA_MacJoystick::GetDeviceInfo(LPDIDEVICEINSTANCEA instance)
{
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA))
        return E_INVALIDARG;
    *instance = DeviceInstance({0x7292B53E, 0x2315, 0x41AC, {0x8D, 0xA8, 0x2E, 0xAF, 0x24, 0x36, 0x26, 0x32}},
                               {0x49DBCC5B, 0x5E31, 0x49BA, {0x8D, 0x11, 0x97, 0x62, 0x9B, 0x05, 0x10, 0xB8}}, 0x14, "Joystick",
                               mDevice ? mDevice->product : "", 1, 4);
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacJoystick::EnumCreatedEffectObjects(void*, LPVOID, DWORD) { return S_OK; }

void IDirectInputDeviceA_MacJoystick::LoadCalibration()
{
    if (mAxes == 0)
        return;
    // The key is built from vendor and product, so two controllers of the same model share one
    // entry. SaveCalibration must use the same format.
    CFStringRef key = MakeKey("Joystick %08x:%08x", mDevice->vendorID, mDevice->productID);
    CFPropertyListRef value = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    CFRelease(key);
    if (!value)
        return;
    // Preferences can hold any property list type, so the type is checked before the cast. The
    // copied value is released on both paths.
    if (CFGetTypeID(value) == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        for (size_t i = 0; i < mAxes; ++i) {
            pRecElement e = mObjects[i].element;
            const UInt32 cookie = CookieOf(e);
            // Set only when ReadNumber succeeds; a key that is absent leaves the element's current
            // setting in place.
            SInt32 number;
            if (ReadNumber(dictionary, "%08x calMin", cookie, &number))
                e->calMin = number;
            if (ReadNumber(dictionary, "%08x calMax", cookie, &number))
                e->calMax = number;
            if (ReadNumber(dictionary, "%08x hasCenter", cookie, &number))
                e->hasCenter = number != 0;
            if (ReadNumber(dictionary, "%08x calCenter", cookie, &number))
                e->calCenter = number;
        }
    }
    CFRelease(value);
}

void IDirectInputDeviceA_MacJoystick::SaveCalibration()
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (size_t i = 0; i < mAxes && i < 32; ++i) {
        const pRecElement e = mObjects[i].element;
        const UInt32 cookie = CookieOf(e);
        WriteNumber(dictionary, "%08x calMin", cookie, e->calMin);
        WriteNumber(dictionary, "%08x calMax", cookie, e->calMax);
        WriteNumber(dictionary, "%08x hasCenter", cookie, e->hasCenter ? 1 : 0);
        WriteNumber(dictionary, "%08x calCenter", cookie, e->calCenter);
    }
    CFStringRef key = MakeKey("Joystick %08x:%08x", mDevice->vendorID, mDevice->productID);
    CFPreferencesSetAppValue(key, dictionary, kCFPreferencesCurrentApplication);
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    CFRelease(key);
    CFRelease(dictionary);
}
