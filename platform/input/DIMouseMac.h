// The DirectInput mouse: a Carbon event handler on the application target
// buffers button, wheel and movement events (at most 128, the oldest
// dropped); state reads sum the movement since the last read, and give a
// button clicked down and up since the last read as down for that read.
#pragma once

#include "platform/input/DirectInputMac.h"
#include "platform/shell/PressJournal.h"

#include <Carbon/CarbonEvents.h>

#include <deque>

struct Win32DInput_InputEvent {
    enum Kind : DWORD { kButton = 0, kWheel = 1, kAxis = 2 };
    DWORD kind;
    DWORD timestamp;  // milliseconds
    DWORD index;      // button 0..7, or the axis offset (0 x, 4 y)
    LONG value;       // button state 0x80 / 0, wheel step, axis delta
};

class IDirectInputDeviceA_MacMouse : public DirectInputDevice_Mac {
public:
    static constexpr size_t kQueueLimit = 128;

    IDirectInputDeviceA_MacMouse();
    ~IDirectInputDeviceA_MacMouse() override;
    static IDirectInputDeviceA_MacMouse* Singleton();

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) override;  // S_OK
    HRESULT GetProperty(DIPROPERTY property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(DIPROPERTY property, LPCDIPROPHEADER header) override;  // S_OK
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetEventNotification(HANDLE event) override;  // S_OK
    HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD objectId, DWORD how) override;
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA instance) override;

    void SetClicksEnabled(bool enabled);  // adds or removes the button kinds of the handler
    void ReleaseCursor();                 // exclusive: mouse and cursor move together again
    void Recentre();                      // exclusive: back to the park point, dissociated
    size_t QueuedEvents() const { return mQueue.size(); }

private:
    static OSStatus HandleEvent(EventHandlerCallRef call, EventRef event, void* self);
    OSStatus Handle(EventRef event);
    void Queue(const Win32DInput_InputEvent& event);
    void Pump();                          // takes at most one pending mouse event
    bool Exclusive() const { return (mCooperativeFlags & DISCL_EXCLUSIVE) != 0; }

    LONG mButtons[8] = {};
    QEL::PressJournal mClicks;   // each button's changes, for the state reads
    LONG mDeltaX = 0;
    LONG mDeltaY = 0;
    LONG mWheelStep = 0;
    bool mSkipNextMove = false;
    EventHandlerRef mHandler = nullptr;
    std::deque<Win32DInput_InputEvent> mQueue;
};
