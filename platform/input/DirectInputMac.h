// The DirectInput object (IDirectInput_Mac), the common base of the
// emulated devices (every slot answers E_NOTIMPL unless a device says
// otherwise), the game-controller list and the shell's hooks around modal
// windows.
#pragma once

#include "platform/input/dinput.h"

#include <HID_Utilities/HID_Utilities_External.h>

class IDirectInput_Mac : public IUnknown_Mac, public IDirectInputA {
public:
    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) override;
    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD flags) override;
    HRESULT GetDeviceStatus(REFGUID instance) override;  // E_NOTIMPL
    HRESULT RunControlPanel(HWND owner, DWORD flags) override;  // E_NOTIMPL
    HRESULT Initialize(HINSTANCE instance, DWORD version) override;  // S_OK
    ~IDirectInput_Mac() override;  // clears the singleton and releases the controller list
};

class DirectInputDevice_Mac : public IUnknown_Mac, public IDirectInputDevice7A {
public:
    HRESULT QueryInterface(REFIID interfaceId, void** object) override;  // answers itself for every id
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) override;
    HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetEventNotification(HANDLE event) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD objectId, DWORD how) override;
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
    HRESULT RunControlPanel(HWND owner, DWORD flags) override;
    HRESULT Initialize(HINSTANCE instance, DWORD version, REFGUID guid) override;
    HRESULT CreateEffect(REFGUID effect, const void* parameters, void** created, LPUNKNOWN outer) override;
    HRESULT EnumEffects(void* callback, LPVOID reference, DWORD type) override;
    HRESULT GetEffectInfo(void* info, REFGUID effect) override;
    HRESULT GetVurorFeedbackState(LPDWORD state) override;
    HRESULT SendVurorFeedbackCommand(DWORD command) override;
    HRESULT EnumCreatedEffectObjects(void* callback, LPVOID reference, DWORD flags) override;
    HRESULT Escape(void* escape) override;
    HRESULT Poll() override;
    HRESULT SendDeviceData(DWORD recordSize, const DIDEVICEOBJECTDATA* records, LPDWORD count, DWORD flags) override;
    HRESULT EnumEffectsInFile(LPCSTR fileName, void* callback, LPVOID reference, DWORD flags) override;
    HRESULT WriteEffectToFile(LPCSTR fileName, DWORD count, void* effects, DWORD flags) override;

protected:
    // Acquire, GetDeviceState and GetDeviceData of the keyboard and mouse:
    // a foreground device loses acquisition while the application is inactive.
    bool LostToBackground();
    // A device record of the published size with the fields the devices fill.
    static DIDEVICEINSTANCEA DeviceInstance(const GUID& instance, const GUID& product, DWORD type, const char* instanceName,
                                            const char* productName, WORD usagePage, WORD usage);

    bool mAcquired = false;
    DWORD mSequence = 0;
    DWORD mCooperativeFlags = 0;
};

namespace QEL {

// The game-controller list, built on first use; identities count from 1.
pRecDevice NextGamingDevice(pRecDevice device, DWORD* identity);  // null starts the walk
pRecDevice GamingDeviceWithIdentity(DWORD identity);
void ReleaseGamingDevices();

void DisableDirectInputMouseClicks();
void ReleaseDirectInputMouseCursor();
void RecentreDirectInputMouse();
void EnableDirectInputMouseClicks();

// The shell's modal alerts and dialogs call these around their modal loop
// (installed when the DirectInput object is created): the mouse stops
// taking clicks and gives the cursor back, shown as the arrow; afterwards
// the mouse is recentred and takes clicks again, and the cursor's display
// counter is what it was.
void ReleaseInputForModalUI();
void CaptureInputAfterModalUI();

}  // namespace QEL
