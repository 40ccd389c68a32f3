/*
 * Emulates the DirectInput entry point on the Mac: callers get one shared object from
 * DirectInput8Create, enumerate input devices through it and ask it for a mouse, keyboard or
 * joystick. A controller's place in the HID list travels inside its instance GUID, from
 * EnumDevices through the caller to CreateDevice and on to the new device, and
 * GamingDeviceWithIdentity turns such a number back into a record. The list is built on the first
 * walk and is released when the DirectInput object is destroyed. Creating that object also
 * installs the hooks that free the mouse before a modal window and take it back afterwards.
 */
#include "platform/input/DirectInputMac.h"

#include "platform/input/DIJoystickMac.h"
#include "platform/input/DIKeyboardMac.h"
#include "platform/input/DIMouseMac.h"

#include "platform/shell/Alerts.h"
#include "platform/win32/Cursors.h"
#include "platform/win32/ShellBridge.h"

#include <cstdio>
#include <cstring>

const IID IID_IDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// A template for controller GUIDs: EnumDevices overwrites the first four bytes of Data4 with the
// controller's identity, so code that tests for a joystick must not compare the whole value.
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
#define QEL_OBJECT_GUID(name, first) const GUID name = {first, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}}
QEL_OBJECT_GUID(GUID_XAxis, 0xA36D02E0);
QEL_OBJECT_GUID(GUID_YAxis, 0xA36D02E1);
QEL_OBJECT_GUID(GUID_ZAxis, 0xA36D02E2);
QEL_OBJECT_GUID(GUID_RxAxis, 0xA36D02F4);
QEL_OBJECT_GUID(GUID_RyAxis, 0xA36D02F5);
QEL_OBJECT_GUID(GUID_RzAxis, 0xA36D02E3);
QEL_OBJECT_GUID(GUID_Slider, 0xA36D02E4);
QEL_OBJECT_GUID(GUID_Button, 0xA36D02F0);
QEL_OBJECT_GUID(GUID_POV, 0xA36D02F2);
QEL_OBJECT_GUID(GUID_Unknown, 0xA36D02F3);
#undef QEL_OBJECT_GUID

// Recognised by address only; the contents are never read.
const DIDATAFORMAT c_dfDIMouse = {24, 0, 0, 0, 0, nullptr};
// Equal contents do no harm, since each object has its own address. A caller has to pass these
// very objects, because a copy would not be recognised.
const DIDATAFORMAT c_dfDIMouse2 = {24, 0, 0, 0, 0, nullptr};
const DIDATAFORMAT c_dfDIKeyboard = {24, 0, 0, 0, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {24, 0, 0, 0, 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {24, 0, 0, 0, 0, nullptr};

namespace {

// Does not own a reference: the callers' references alone keep the object alive, and its
// destructor clears this pointer.
IDirectInput_Mac* gDirectInput = nullptr;
bool gDeviceListBuilt = false;

}  // namespace

// ---- the DirectInput object ---------------------------------------------

HRESULT IDirectInput_Mac::QueryInterface(REFIID, void** object)
{
    // The requested id is ignored. The cast matters because the class has two bases and the result
    // is a void pointer, so a bare this could store the address of the wrong base.
    if (!object)
        return E_POINTER;
    *object = static_cast<IDirectInputA*>(this);
    AddRef();
    return S_OK;
}

HRESULT IDirectInput_Mac::CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN)
{
    if (!device)
        return E_POINTER;
    DirectInputDevice_Mac* created = nullptr;
    // Mouse and keyboard exist once each. A second request shares the existing device with one
    // more reference and skips Initialize, so its state carries over to the new caller.
    if (guid == GUID_SysMouse) {
        if (IDirectInputDeviceA_MacMouse* mouse = IDirectInputDeviceA_MacMouse::Singleton()) {
            mouse->AddRef();
            *device = mouse;
            return S_OK;
        }
        created = new IDirectInputDeviceA_MacMouse;
    } else if (guid == GUID_SysKeyboard) {
        if (IDirectInputDeviceA_MacKeyboard* keyboard = IDirectInputDeviceA_MacKeyboard::Singleton()) {
            keyboard->AddRef();
            *device = keyboard;
            return S_OK;
        }
        created = new IDirectInputDeviceA_MacKeyboard;
    } else if (std::memcmp(&guid, &GUID_Joystick, 8) == 0) {
        // Only the first 8 bytes were compared (Data1 to Data3), as the next four hold the
        // identity. The device learns which controller it stands for from the full guid passed to
        // Initialize below.
        created = new IDirectInputDeviceA_MacJoystick;
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    const HRESULT result = created->Initialize(nullptr, 0x800, guid);
    // A device that cannot be set up is dropped here and the caller's pointer stays unwritten.
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *device = created;
    return S_OK;
}

// Calls back once per device of the requested class. DI8DEVCLASS_ALL is answered with the game
// controllers alone, and an unknown class or a null callback yields S_OK without a single call.
HRESULT IDirectInput_Mac::EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD)
{
    if (!callback)
        return S_OK;
    DIDEVICEINSTANCEA instance {};
    instance.dwSize = sizeof instance;
    switch (deviceType) {
    case DI8DEVCLASS_ALL:
    case DI8DEVCLASS_GAMECTRL: {
        DWORD identity = 0;
        int number = 1;
        for (pRecDevice device = QEL::NextGamingDevice(nullptr, &identity); device;
             device = QEL::NextGamingDevice(device, &identity), ++number) {
            // Starts each round from zeroes, so nothing the callback wrote into the shared record,
            // and no part of a longer earlier name, reaches the next device.
            instance = {};
            instance.dwSize = sizeof instance;
            instance.dwDevType = 0x14;
            instance.guidInstance = GUID_Joystick;
            // The second controller in the list gets identity 2 here and the name "Joystick 2".
            // The GUID stays usable only while the list keeps its order.
            std::memcpy(instance.guidInstance.Data4, &identity, 4);  // bytes 8 to 11
            std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "Joystick %d", number);
            std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "%s", device->product);
            instance.wUsagePage = static_cast<WORD>(device->usagePage);
            instance.wUsage = static_cast<WORD>(device->usage);
            if (callback(&instance, reference) != DIENUM_CONTINUE)
                break;
        }
        break;
    }
    case DI8DEVCLASS_POINTER:
        instance.dwDevType = 0x12;
        instance.guidInstance = GUID_SysMouse;
        std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "Mouse 1");
        std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "Mouse");
        // With a single record to report, the callback's wish to stop or continue makes no
        // difference.
        callback(&instance, reference);
        break;
    case DI8DEVCLASS_KEYBOARD:
        instance.dwDevType = 0x13;
        instance.guidInstance = GUID_SysKeyboard;
        std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "Keyboard 1");
        std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "Keyboard");
        callback(&instance, reference);
        break;
    default: break;
    }
    return S_OK;
}

HRESULT IDirectInput_Mac::GetDeviceStatus(REFGUID) { return E_NOTIMPL; }
HRESULT IDirectInput_Mac::RunControlPanel(HWND, DWORD) { return E_NOTIMPL; }
HRESULT IDirectInput_Mac::Initialize(HINSTANCE, DWORD) { return S_OK; }

// The comparison spares the registered object when another one goes, such as one whose Initialize
// failed before it was registered. Records taken from the controller list must not be used after
// this.
IDirectInput_Mac::~IDirectInput_Mac()
{
    if (gDirectInput == this)
        gDirectInput = nullptr;
    QEL::ReleaseGamingDevices();
}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, LPVOID* out, LPUNKNOWN)
{
    if (!(interfaceId == IID_IDirectInputA) && !(interfaceId == IID_IDirectInput8A))
        return E_NOTIMPL;
    if (!out)
        return E_POINTER;
    // Later calls share the first object and ignore their own instance and version. Each still
    // takes a reference that the caller has to release.
    if (gDirectInput) {
        gDirectInput->AddRef();
        *out = static_cast<IDirectInputA*>(gDirectInput);
        return S_OK;
    }
    auto* object = new IDirectInput_Mac;
    const HRESULT result = object->Initialize(instance, version);
    if (FAILED(result)) {
        object->Release();
        return result;
    }
    // Registered only after Initialize succeeded, so a failed attempt leaves the next call free to
    // start afresh.
    gDirectInput = object;
    QEL::SetModalInputLink({QEL::ReleaseInputForModalUI, QEL::CaptureInputAfterModalUI});
    *out = static_cast<IDirectInputA*>(object);
    return S_OK;
}

// ---- the device base ------------------------------------------------------

HRESULT DirectInputDevice_Mac::QueryInterface(REFIID, void** object)
{
    if (!object)
        return E_POINTER;
    *object = static_cast<IDirectInputDevice7A*>(this);
    AddRef();
    return S_OK;
}

// More than a test: it also drops the acquisition, and nothing here restores it when the
// application becomes active again. A device without DISCL_FOREGROUND gets false and keeps its
// state.
bool DirectInputDevice_Mac::LostToBackground()
{
    if ((mCooperativeFlags & DISCL_FOREGROUND) && QEL::ApplicationIsInactive()) {
        mAcquired = false;
        return true;
    }
    return false;
}

// Fields without a parameter stay zero. Names go through "%s", so a percent sign in a product name
// is copied as text, and names too long for the record are cut with the terminator kept.
DIDEVICEINSTANCEA DirectInputDevice_Mac::DeviceInstance(const GUID& instance, const GUID& product, DWORD type,
                                                        const char* instanceName, const char* productName, WORD usagePage,
                                                        WORD usage)
{
    DIDEVICEINSTANCEA record {};
    record.dwSize = sizeof record;
    record.guidInstance = instance;
    record.guidProduct = product;
    record.dwDevType = type;
    std::snprintf(record.tszInstanceName, sizeof record.tszInstanceName, "%s", instanceName);
    std::snprintf(record.tszProductName, sizeof record.tszProductName, "%s", productName);
    record.wUsagePage = usagePage;
    record.wUsage = usage;
    return record;
}

HRESULT DirectInputDevice_Mac::GetCapabilities(LPDIDEVCAPS) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetProperty(DIPROPERTY, LPDIPROPHEADER) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::SetProperty(DIPROPERTY, LPCDIPROPHEADER) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::Acquire() { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::Unacquire() { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetDeviceState(DWORD, LPVOID) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::SetDataFormat(LPCDIDATAFORMAT) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::SetEventNotification(HANDLE) { return E_NOTIMPL; }

// Each call replaces the flags, and the window is not used. Until the first call they are 0, so
// LostToBackground treats the device as a background one.
HRESULT DirectInputDevice_Mac::SetCooperativeLevel(HWND, DWORD flags)
{
    mCooperativeFlags = flags;
    return S_OK;
}

HRESULT DirectInputDevice_Mac::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetDeviceInfo(LPDIDEVICEINSTANCEA) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::RunControlPanel(HWND, DWORD) { return E_NOTIMPL; }
// Has to succeed, unlike most of the base's slots: CreateDevice calls it on each new device and
// releases the device if it fails.
HRESULT DirectInputDevice_Mac::Initialize(HINSTANCE, DWORD, REFGUID) { return S_OK; }
HRESULT DirectInputDevice_Mac::CreateEffect(REFGUID, const void*, void**, LPUNKNOWN) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::EnumEffects(void*, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetEffectInfo(void*, REFGUID) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::GetVurorFeedbackState(LPDWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::SendVurorFeedbackCommand(DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::EnumCreatedEffectObjects(void*, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::Escape(void*) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::Poll() { return S_OK; }
HRESULT DirectInputDevice_Mac::SendDeviceData(DWORD, const DIDEVICEOBJECTDATA*, LPDWORD, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::EnumEffectsInFile(LPCSTR, void*, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DirectInputDevice_Mac::WriteEffectToFile(LPCSTR, DWORD, void*, DWORD) { return E_NOTIMPL; }

// ---- the game-controller list and shell hooks ----------------------------

namespace QEL {

// Steps to the record after device and works out its identity by counting again from the head of
// the list. With three controllers, passing the first returns the second with identity 2, and
// passing the third returns null with identity 0.
pRecDevice NextGamingDevice(pRecDevice device, DWORD* identity)
{
    if (!gDeviceListBuilt) {
        // The two arrays are read in pairs, so they need equal lengths and the count 2 must follow
        // any change. The flag stops a rebuild on later walks, which would pull the list from
        // under records in use.
        const UInt32 pages[] = {kHIDPage_GenericDesktop, kHIDPage_GenericDesktop};
        const UInt32 usages[] = {kHIDUsage_GD_Joystick, kHIDUsage_GD_GamePad};
        HIDBuildMultiDeviceList(pages, usages, 2);
        gDeviceListBuilt = true;
    }
    pRecDevice next = device ? HIDGetNextDevice(device) : HIDGetFirstDevice();
    if (identity) {
        DWORD n = 0;
        for (pRecDevice d = HIDGetFirstDevice(); d; d = HIDGetNextDevice(d)) {
            ++n;
            if (d == next)
                break;
        }
        *identity = next ? n : 0;
    }
    return next;
}

// The count is raised before the comparison, so identity 0 matches nothing. The walk starts
// through NextGamingDevice because that builds the list if need be.
pRecDevice GamingDeviceWithIdentity(DWORD identity)
{
    DWORD n = 0;
    for (pRecDevice d = NextGamingDevice(nullptr, nullptr); d; d = HIDGetNextDevice(d))
        if (++n == identity)
            return d;
    return nullptr;
}

// May be called repeatedly: the flag guards the release, and clearing it makes the next walk build
// a new list.
void ReleaseGamingDevices()
{
    if (gDeviceListBuilt)
        HIDReleaseDeviceList();
    gDeviceListBuilt = false;
}


// Like the three other mouse hooks here, does nothing when no mouse device exists, so the shell
// can call it at any time.
void DisableDirectInputMouseClicks()
{
    if (IDirectInputDeviceA_MacMouse* mouse = IDirectInputDeviceA_MacMouse::Singleton())
        mouse->SetClicksEnabled(false);
}

void ReleaseDirectInputMouseCursor()
{
    if (IDirectInputDeviceA_MacMouse* mouse = IDirectInputDeviceA_MacMouse::Singleton())
        mouse->ReleaseCursor();
}

void RecentreDirectInputMouse()
{
    if (IDirectInputDeviceA_MacMouse* mouse = IDirectInputDeviceA_MacMouse::Singleton())
        mouse->Recentre();
}

void EnableDirectInputMouseClicks()
{
    if (IDirectInputDeviceA_MacMouse* mouse = IDirectInputDeviceA_MacMouse::Singleton())
        mouse->SetClicksEnabled(true);
}

namespace {
// Room for one count only, so ReleaseInputForModalUI and CaptureInputAfterModalUI must be paired
// without nesting. A second release would replace the saved count with the 0 set by the first.
int gCursorCountBeforeModal = 0;
}

void ReleaseInputForModalUI()
{
    DisableDirectInputMouseClicks();
    ReleaseDirectInputMouseCursor();
    // The cursor is set to a known count of 0 for the modal window, whatever the game had, and the
    // old count is kept for the way back.
    gCursorCountBeforeModal = SetCursorShowCount(0);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void CaptureInputAfterModalUI()
{
    RecentreDirectInputMouse();
    EnableDirectInputMouseClicks();
    SetCursorShowCount(gCursorCountBeforeModal);
}

}  // namespace QEL
