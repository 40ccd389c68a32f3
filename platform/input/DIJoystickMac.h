// A HID joystick or game pad as a DirectInput device: elements become
// DirectInput objects (axes, then buttons, then hats), axis values are
// calibrated and scaled to the range the game sets, hats read as POV
// angles, and each device's calibration is kept in the preferences.
#pragma once

#include "platform/input/DirectInputMac.h"

#include <vector>

class IDirectInputDeviceA_MacJoystick : public DirectInputDevice_Mac {
public:
    ~IDirectInputDeviceA_MacJoystick() override;  // saves the calibration

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) override;
    HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) override;      // S_OK
    HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;                // S_OK
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
    HRESULT Initialize(HINSTANCE instance, DWORD version, REFGUID guid) override;
    HRESULT EnumCreatedEffectObjects(void* callback, LPVOID reference, DWORD flags) override;  // S_OK

private:
    struct ObjectRecord {
        pRecElement element = nullptr;
        SInt32 threshold = 0;
        DIDEVICEOBJECTINSTANCEA instance {};
        LONG offset = -1;
    };

    ObjectRecord* FindObject(LPCDIPROPHEADER header);
    void LoadCalibration();
    void SaveCalibration();

    pRecDevice mDevice = nullptr;
    LPCDIDATAFORMAT mFormat = nullptr;
    size_t mAxes = 0;
    size_t mButtons = 0;
    size_t mHats = 0;
    std::vector<ObjectRecord> mObjects;  // axes, buttons, hats
    ObjectRecord* mAxisSlots[8] = {};    // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
    ObjectRecord* mPovSlots[4] = {};
};

namespace QEL {

// The element classes of a device, in element order; stored when given.
size_t CountAxes(pRecDevice device, std::vector<pRecElement>* elements);
size_t CountButtons(pRecDevice device, std::vector<pRecElement>* elements);
size_t CountHatSwitches(pRecDevice device, std::vector<pRecElement>* elements);

}  // namespace QEL
