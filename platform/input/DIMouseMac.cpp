/*
 * Turns Carbon mouse events into DirectInput mouse input. Handle translates each event and passes
 * it to Queue, which both appends it to the buffer and updates running button, movement and wheel
 * values. GetDeviceState drains the running values and GetDeviceData drains the buffer, so neither
 * read takes anything from the other; both first call Pump to fetch a waiting event. Nothing is
 * recorded until Acquire succeeds. In exclusive mode Acquire also parks the cursor and cuts its
 * link to the mouse, and Unacquire restores the link.
 */
#include "platform/input/DIMouseMac.h"

#include "platform/win32/ShellBridge.h"
#include "platform/win32/ShellSupport.h"
#include "platform/win32/Cursors.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGRemoteOperation.h>
#include <CoreFoundation/CFString.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

IDirectInputDeviceA_MacMouse* gMouse = nullptr;

const EventTypeSpec kClickKinds[] = {{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}};
// SetClicksEnabled picks entries 2 to 4 by position as the kinds that are not clicks, so the two
// button kinds must stay first.
const EventTypeSpec kMouseKinds[] = {{kEventClassMouse, kEventMouseDown},
                                     {kEventClassMouse, kEventMouseUp},
                                     {kEventClassMouse, kEventMouseWheelMoved},
                                     {kEventClassMouse, kEventMouseMoved},
                                     {kEventClassMouse, kEventMouseDragged}};

// The point lies 320 right of and 240 below the top left corner of the main window's content, or
// of the game display when there is no visible window or its bounds cannot be read. Content
// starting at (100, 50) gives (420, 290).
CGPoint ParkPoint()
{
    HWND main = QEL::GetMainWindow();
    if (main && IsWindowVisible(main)) {
        Rect content;
        if (GetWindowBounds(main->window, kWindowContentRgn, &content) == noErr)
            return CGPoint {content.left + 320.0, content.top + 240.0};
    }
    const Rect display = QEL::GameDisplayBounds();
    return CGPoint {display.left + 320.0, display.top + 240.0};
}

// Rounds to the nearest millisecond and clamps to the DWORD range, since converting a double
// outside that range is undefined: 1.2346 seconds gives 1235.
DWORD Milliseconds(EventTime seconds)
{
    const double value = seconds * 1000.0 + 0.5;
    // Written as a negated test so that a NaN also ends here as 0.
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(value);
}

const char* const kButtonNames[] = {"Primary Button", "Secondary Button", "Tertiary Button", "Button 4",
                                    "Button 5",       "Button 6",         "Button 7",        "Button 8"};

}  // namespace

IDirectInputDeviceA_MacMouse::IDirectInputDeviceA_MacMouse()
{
    gMouse = this;
    // The handler keeps this object's address as its user data, so it must be removed before the
    // object goes away.
    InstallEventHandler(GetApplicationEventTarget(), HandleEvent, std::size(kMouseKinds), kMouseKinds, this, &mHandler);
}

IDirectInputDeviceA_MacMouse::~IDirectInputDeviceA_MacMouse()
{
    if (mHandler)
        RemoveEventHandler(mHandler);
    if (gMouse == this)
        gMouse = nullptr;
}

IDirectInputDeviceA_MacMouse* IDirectInputDeviceA_MacMouse::Singleton() { return gMouse; }

OSStatus IDirectInputDeviceA_MacMouse::HandleEvent(EventHandlerCallRef, EventRef event, void* self)
{
    return static_cast<IDirectInputDeviceA_MacMouse*>(self)->Handle(event);
}

OSStatus IDirectInputDeviceA_MacMouse::Handle(EventRef event)
{
    // While the device is not acquired, events go on to other handlers unrecorded.
    if (!mAcquired || GetEventClass(event) != kEventClassMouse)
        return eventNotHandledErr;
    const DWORD time = Milliseconds(GetEventTime(event));
    switch (GetEventKind(event)) {
    case kEventMouseDown:
    case kEventMouseUp: {
        EventMouseButton button = 0;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        // Carbon counts buttons from 1. If the parameter cannot be read, button stays 0 and the
        // index of -1 fails the range check below.
        int index = static_cast<int>(button) - 1;
        // Only the primary button is remapped: with the matching setting on, a Command click
        // becomes index 1 and an Option click index 2.
        if (index == 0) {
            UInt32 modifiers = 0;
            GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
            if (QEL::CommandClickIsRightClickOn() && (modifiers & cmdKey))
                index = 1;
            if (QEL::OptionClickIsMiddleClickOn() && (modifiers & optionKey))
                index += 2;
        }
        if (index >= 0 && index < 8)
            Queue({Win32DInput_InputEvent::kButton, time, static_cast<DWORD>(index),
                   GetEventKind(event) == kEventMouseDown ? 0x80 : 0});
        break;
    }
    case kEventMouseMoved:
    case kEventMouseDragged: {
        HIPoint delta {0, 0};
        GetEventParameter(event, kEventParamMouseDelta, typeHIPoint, nullptr, sizeof delta, nullptr, &delta);
        // Acquire sets this after it warps the cursor, so that the first movement event, which may
        // hold the jump to the park point, does not reach the game.
        if (mSkipNextMove) {
            mSkipNextMove = false;
            break;
        }
        // Indexes 0 and 4 are the byte offsets of lX and lY in the mouse state, which lets
        // GetDeviceData copy them straight into dwOfs.
        if (delta.x != 0)
            Queue({Win32DInput_InputEvent::kAxis, time, 0, static_cast<LONG>(delta.x)});
        if (delta.y != 0)
            Queue({Win32DInput_InputEvent::kAxis, time, 4, static_cast<LONG>(delta.y)});
        break;
    }
    case kEventMouseWheelMoved: {
        EventMouseWheelAxis axis = 0;
        SInt32 delta = 0;
        GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof axis, nullptr, &axis);
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr, &delta);
        // Only the direction of a vertical turn is kept: a delta of 5 is queued as 1, and a delta
        // of -3 as -1.
        if (axis == kEventMouseWheelAxisY && delta != 0)
            Queue({Win32DInput_InputEvent::kWheel, time, 0, delta > 0 ? 1 : -1});
        break;
    }
    default: return eventNotHandledErr;
    }
    // A nonexclusive device lets other handlers see the event too; otherwise it stops here.
    return (mCooperativeFlags & DISCL_NONEXCLUSIVE) ? OSStatus(eventNotHandledErr) : OSStatus(noErr);
}

// The running values change at once, so an event dropped from a full buffer is lost to
// GetDeviceData but still counts in the next GetDeviceState.
void IDirectInputDeviceA_MacMouse::Queue(const Win32DInput_InputEvent& event)
{
    mQueue.push_back(event);
    switch (event.kind) {
    case Win32DInput_InputEvent::kButton:
        mButtons[event.index] = event.value;
        mClicks.Record(int(event.index), event.value != 0);
        break;
    case Win32DInput_InputEvent::kAxis: (event.index == 0 ? mDeltaX : mDeltaY) += event.value; break;
    // Movement adds up, but the wheel holds just the latest step: two steps up between state reads
    // give an lZ of 1.
    default: mWheelStep = event.value; break;
    }
    if (mQueue.size() > kQueueLimit)
        mQueue.pop_front();
}

// Lets mouse input arrive even when the game reads the device without running an event loop. The
// event is removed from the queue without waiting and sent through the dispatcher, which brings it
// to HandleEvent.
void IDirectInputDeviceA_MacMouse::Pump()
{
    QEL::InitPlatformMutex();
    EventRef event = nullptr;
    pthread_mutex_lock(&QEL::gPlatformMutex);
    const OSStatus received = ReceiveNextEvent(std::size(kMouseKinds), kMouseKinds, kEventDurationNoWait, true, &event);
    // The lock covers only the receive, so handlers run without this call holding it.
    pthread_mutex_unlock(&QEL::gPlatformMutex);
    if (received != noErr || !event)
        return;
    SendEventToEventTarget(event, GetEventDispatcherTarget());
    // Receiving with the pull flag set makes this code the owner of the event.
    ReleaseEvent(event);
}

HRESULT IDirectInputDeviceA_MacMouse::GetCapabilities(LPDIDEVCAPS caps)
{
    // The full structure is 44 bytes: the 4 of dwSize, which is kept, and the 40 cleared below.
    if (!caps || caps->dwSize < 44)
        return S_FALSE;
    const DWORD size = caps->dwSize;
    std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, 40);
    caps->dwSize = size;
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwAxes = 3;
    caps->dwButtons = 8;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) { return S_OK; }

HRESULT IDirectInputDeviceA_MacMouse::GetProperty(DIPROPERTY property, LPDIPROPHEADER header)
{
    if (property == DIPROP_GRANULARITY && header && header->dwSize >= sizeof(DIPROPDWORD))
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = 1;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::SetProperty(DIPROPERTY, LPCDIPROPHEADER) { return S_OK; }

HRESULT IDirectInputDeviceA_MacMouse::Acquire()
{
    if (LostToBackground())
        return DIERR_NOTACQUIRED;
    if (Exclusive())
        ShowCursor(FALSE);
    // Acquiring again while held returns before the warp, so the cursor stays put and unread
    // movement survives.
    if (mAcquired)
        return S_OK;
    if (Exclusive()) {
        CGWarpMouseCursorPosition(ParkPoint());
        if (CGAssociateMouseAndMouseCursorPosition(false) != kCGErrorSuccess)
            return E_NOTIMPL;
        // Movement gathered before this point must not show up in the first state read.
        mDeltaX = mDeltaY = 0;
        mSkipNextMove = true;
    }
    mAcquired = true;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::Unacquire()
{
    if (mAcquired && Exclusive()) {
        ShowCursor(TRUE);
        if (CGAssociateMouseAndMouseCursorPosition(true) != kCGErrorSuccess)
            return E_NOTIMPL;
    }
    mAcquired = false;
    // Clicks not yet read are forgotten, so they cannot appear as presses after a later Acquire.
    mClicks.Clear();
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::GetDeviceState(DWORD size, LPVOID data)
{
    if (LostToBackground() || !mAcquired)
        return DIERR_NOTACQUIRED;
    // 16 bytes is DIMOUSESTATE: three 4-byte axes and four buttons.
    if (size < 16 || !data)
        return E_INVALIDARG;
    std::memset(data, 0, size);
    Pump();
    auto* state = static_cast<DIMOUSESTATE2*>(data);
    state->lX = mDeltaX;
    state->lY = mDeltaY;
    state->lZ = mWheelStep;
    // Resetting makes each read relative: movements of 3 and 4 read as 7 once, then as 0.
    mDeltaX = mDeltaY = mWheelStep = 0;
    bool current[QEL::PressJournal::kKeys] = {}, shown[QEL::PressJournal::kKeys];
    for (int b = 0; b < 8; ++b)
        current[b] = mButtons[b] != 0;
    mClicks.Read(current, shown);
    // A size that matches neither structure gets the axes but no buttons.
    const int buttons = size == sizeof(DIMOUSESTATE) ? 4 : size == sizeof(DIMOUSESTATE2) ? 8 : 0;
    for (int b = 0; b < buttons; ++b)
        state->rgbButtons[b] = shown[b] ? 0x80 : 0;
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD count, DWORD flags)
{
    if (LostToBackground() || !mAcquired)
        return DIERR_NOTACQUIRED;
    if (!count || *count < 3)
        return E_INVALIDARG;
    // Records are written at the caller's stride, which must hold the 20-byte record.
    if (records && recordSize < sizeof(DIDEVICEOBJECTDATA))
        return E_INVALIDARG;
    Pump();
    if (mQueue.empty()) {
        *count = 0;
        return S_OK;
    }
    const DWORD wanted = *count;
    if (records)
        std::memset(records, 0, static_cast<size_t>(recordSize) * wanted);
    // All records of one call share a sequence number; an empty read does not use one up.
    ++mSequence;
    const bool peek = (flags & DIGDD_PEEK) != 0;
    DWORD produced = 0;
    size_t next = 0;
    while (produced < wanted && next < mQueue.size()) {
        const Win32DInput_InputEvent& event = mQueue[next];
        if (records) {
            auto* record = reinterpret_cast<DIDEVICEOBJECTDATA*>(reinterpret_cast<BYTE*>(records) + static_cast<size_t>(produced) * recordSize);
            switch (event.kind) {
            case Win32DInput_InputEvent::kButton: record->dwOfs = DIMOFS_BUTTON0 + event.index; break;
            case Win32DInput_InputEvent::kWheel: record->dwOfs = DIMOFS_Z; break;
            default: record->dwOfs = event.index; break;
            }
            record->dwData = static_cast<DWORD>(event.value);
            record->dwTimeStamp = event.timestamp;
            record->dwSequence = mSequence;
        }
        ++produced;
        ++next;
    }
    // Without the peek flag the events are consumed even when no record buffer was given, so a
    // caller can flush the buffer that way.
    if (!peek)
        mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(next));
    *count = produced;
    // Overflow means the caller's count was filled and more is waiting: 10 events with a count of
    // 4 give DI_BUFFEROVERFLOW, while exactly 4 events give S_OK.
    const bool remaining = peek ? next < mQueue.size() : !mQueue.empty();
    return produced == wanted && remaining ? DI_BUFFEROVERFLOW : S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::SetDataFormat(LPCDIDATAFORMAT format)
{
    // Compared by address, so only the library's two mouse format objects are accepted.
    return format == &c_dfDIMouse || format == &c_dfDIMouse2 ? S_OK : E_INVALIDARG;
}

HRESULT IDirectInputDeviceA_MacMouse::SetEventNotification(HANDLE) { return S_OK; }

HRESULT IDirectInputDeviceA_MacMouse::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD objectId, DWORD how)
{
    if (!object || object->dwSize != sizeof(DIDEVICEOBJECTINSTANCEA))
        return E_INVALIDARG;
    // Only the eight buttons can be described, and only by offset; this check also keeps the index
    // into kButtonNames in range.
    if (how != DIPH_BYOFFSET || objectId < DIMOFS_BUTTON0 || objectId > DIMOFS_BUTTON0 + 7)
        return E_NOTIMPL;
    // The English name serves as the lookup key for the localized one. Both strings are released
    // here.
    CFStringRef key = CFStringCreateWithCString(nullptr, kButtonNames[objectId - DIMOFS_BUTTON0], kCFStringEncodingUTF8);
    CFStringRef name = QEL::CopyShellLocalizedString(key);
    CFRelease(key);
    object->tszName[0] = 0;
    if (name) {
        // A name that does not fit or has no MacRoman form is returned as an empty string, still
        // with S_OK.
        if (!CFStringGetCString(name, object->tszName, sizeof object->tszName, kCFStringEncodingMacRoman))
            object->tszName[0] = 0;
        CFRelease(name);
    }
    return S_OK;
}

HRESULT IDirectInputDeviceA_MacMouse::GetDeviceInfo(LPDIDEVICEINSTANCEA instance)
{
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA))
        return E_INVALIDARG;
    *instance = DeviceInstance({0x1CC3FF70, 0xF78C, 0x41EA, {0x8A, 0x56, 0x83, 0xAB, 0x70, 0xE9, 0x92, 0xC2}},
                               {0x4DC1D31D, 0x3F87, 0x40AB, {0x81, 0xD6, 0x97, 0x9E, 0x41, 0x78, 0x93, 0x51}}, 0x12, "Mouse", "Mouse",
                               0, 0);
    return S_OK;
}

void IDirectInputDeviceA_MacMouse::SetClicksEnabled(bool enabled)
{
    if (!mHandler)
        return;
    if (enabled) {
        AddEventTypesToHandler(mHandler, std::size(kClickKinds), kClickKinds);
        return;
    }
    // Removing kinds: the handler is installed again without them.
    RemoveEventHandler(mHandler);
    // Cleared first, so that if the new installation fails the destructor does not remove the old
    // handler twice.
    mHandler = nullptr;
    const EventTypeSpec withoutClicks[] = {kMouseKinds[2], kMouseKinds[3], kMouseKinds[4]};
    InstallEventHandler(GetApplicationEventTarget(), HandleEvent, std::size(withoutClicks), withoutClicks, this, &mHandler);
}

// The device stays acquired and keeps recording events; Recentre parks the cursor and cuts the
// link again.
void IDirectInputDeviceA_MacMouse::ReleaseCursor()
{
    if (mAcquired && Exclusive())
        CGAssociateMouseAndMouseCursorPosition(true);
}

void IDirectInputDeviceA_MacMouse::Recentre()
{
    if (mAcquired && Exclusive()) {
        CGWarpMouseCursorPosition(ParkPoint());
        CGAssociateMouseAndMouseCursorPosition(false);
    }
}
