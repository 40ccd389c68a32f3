// The DirectInput keyboard: the system key map at each read, with the keys
// that went down and up again since the read before (the shell's record of
// each change) down for that read; its buffered data is the difference from
// the previous snapshot.
#pragma once

#include "platform/input/DirectInputMac.h"

class IDirectInputDeviceA_MacKeyboard : public DirectInputDevice_Mac {
public:
    IDirectInputDeviceA_MacKeyboard();
    ~IDirectInputDeviceA_MacKeyboard() override;
    static IDirectInputDeviceA_MacKeyboard* Singleton();

    HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) override;  // S_OK
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    // Every change up to the caller's count; changes beyond it stay for the next read.
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;
    HRESULT EnumCreatedEffectObjects(void* callback, LPVOID reference, DWORD flags) override;

private:
    BYTE mPrevious[16] = {};
    BYTE mCurrent[16] = {};
};
