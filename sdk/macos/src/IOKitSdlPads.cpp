// Over SDL2's joysticks and game controllers: the devices that the IOKit
// stand-in lists for them (IOKitLib.h), refreshed on each run-loop pass, a
// wired pad's report sent for each of its buttons' changes as a pad would.
#include "sdk/macos/src/IOKitSdlPads.h"
#include "sdk/macos/src/EventTargets.h"
#include "sdk/macos/src/SdlHatSwitch.h"

#include <IOKit/StandInDevices.h>

#include <SDL.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace MacStandIn {

namespace {

// A run-loop observer opens SDL's pads as they appear, lists each as two devices, one USB and one
// HID, and turns changes in SDL's state into USB packets and HID element values.
// StartSdlPadPolling starts SDL and hangs Poll on a run loop; Poll updates SDL, gathers button
// events, drops detached pads, adds new ones and then sends what changed. gPads, keyed by SDL's
// instance ID, remembers what each pad's devices were last sent. gPollLock guards the pads,
// observers and ready flag, gButtonLock the queue that the event loop fills.
struct SdlPad {
    // Borrowed from controller when that is set, and then closed through it; otherwise this handle
    // is the one to close.
    SDL_Joystick* joystick = nullptr;
    // Null for a joystick without a game-controller mapping, which gets HID values but no USB
    // packets.
    SDL_GameController* controller = nullptr;
    io_service_t usb = 0;
    io_service_t hid = 0;
    // Empty until the first full state is read, so a new pad's first packet counts as a change.
    std::vector<UInt8> lastPacket;
    std::vector<SInt32> lastValues; // by element, in cookie order
};

// Held through the whole of Poll, which takes gButtonLock inside it; KeepButtonChange takes
// gButtonLock alone, so the order cannot be reversed there.
std::mutex gPollLock;
std::map<CFRunLoopRef, CFRunLoopObserverRef> gObservers;
std::map<SDL_JoystickID, SdlPad> gPads;
bool gSdlReady = false;

// The game-controller buttons' changes that the event loop's pump came by
// (SDL updates its pads there too), kept for the next poll: SDL's state
// holds only the last of them, a pad's reports each one.
std::mutex gButtonLock;
std::vector<SDL_ControllerButtonEvent> gButtonChanges;
// When the queue is full, further changes are dropped; the full-state comparison at the end of
// Poll still brings the pad to its current buttons.
constexpr size_t kMostButtonChanges = 256;

bool KeepButtonChange(const SDL_Event& e)
{
    if (e.type != SDL_CONTROLLERBUTTONDOWN && e.type != SDL_CONTROLLERBUTTONUP)
        return false;
    std::lock_guard<std::mutex> lock(gButtonLock);
    if (gButtonChanges.size() < kMostButtonChanges)
        gButtonChanges.push_back(e.cbutton);
    return true;
}

// The wired pad's report bit of each game-controller button.
const struct {
    SDL_GameControllerButton button;
    // The 16-bit word goes out low byte first in packet bytes 2 and 3, so 0x1000 for A becomes
    // 0x10 in byte 3.
    UInt16 bit;
} kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010}, {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_GUIDE, 0x0400}, {SDL_CONTROLLER_BUTTON_A, 0x1000}, {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000}, {SDL_CONTROLLER_BUTTON_Y, 0x8000},
};

// Moves the signed range up to 0..65535 and keeps the top byte: -32768 gives 0, 0 gives 128, 32767
// gives 255.
SInt32 AxisByte(Sint16 value)
{
    return (int(value) + 32768) >> 8;
}

// Cookies run from 1 without gaps over buttons, axes and hats: 10 buttons, 4 axes and a hat take
// 1-10, 11-14 and 15. ValuesOf must walk the same order, because Poll derives a cookie from a
// value's index.
std::vector<IOHIDElementInfo> ElementsOf(SDL_Joystick* joystick)
{
    static const UInt32 kAxisUsages[] = {kHIDUsage_GD_X, kHIDUsage_GD_Y, kHIDUsage_GD_Z, kHIDUsage_GD_Rx, kHIDUsage_GD_Ry, kHIDUsage_GD_Rz};
    std::vector<IOHIDElementInfo> elements;
    IOHIDElementCookie cookie = 1;
    for (int b = 0; b < SDL_JoystickNumButtons(joystick); ++b)
        elements.push_back({cookie++, kHIDPage_Button, UInt32(b + 1)});
    // Six is the length of kAxisUsages. ValuesOf has the same limit; were they to differ, the
    // hats' values would land on the wrong cookies.
    for (int a = 0; a < SDL_JoystickNumAxes(joystick) && a < 6; ++a)
        elements.push_back({cookie++, kHIDPage_GenericDesktop, kAxisUsages[a]});
    for (int h = 0; h < SDL_JoystickNumHats(joystick); ++h)
        elements.push_back({cookie++, kHIDPage_GenericDesktop, kHIDUsage_GD_Hatswitch});
    return elements;
}

std::vector<SInt32> ValuesOf(SDL_Joystick* joystick)
{
    std::vector<SInt32> values;
    for (int b = 0; b < SDL_JoystickNumButtons(joystick); ++b)
        values.push_back(SDL_JoystickGetButton(joystick, b));
    for (int a = 0; a < SDL_JoystickNumAxes(joystick) && a < 6; ++a)
        values.push_back(AxisByte(SDL_JoystickGetAxis(joystick, a)));
    for (int h = 0; h < SDL_JoystickNumHats(joystick); ++h)
        values.push_back(HidHatValue(SDL_JoystickGetHat(joystick, h)));
    return values;
}

// The wired pad's input report from SDL's game-controller mapping.
std::vector<UInt8> PacketOf(SDL_GameController* c)
{
    UInt16 buttons = 0;
    for (const auto& b : kButtonBits)
        if (SDL_GameControllerGetButton(c, b.button))
            buttons |= b.bit;
    const auto axis = [c](SDL_GameControllerAxis a) { return int(SDL_GameControllerGetAxis(c, a)); };
    // Multiplies before dividing, since dividing first would give 0 below full travel: 16384 * 255
    // / 32767 is 127.
    const auto trigger = [&](SDL_GameControllerAxis a) { return UInt8(std::clamp(axis(a), 0, 32767) * 255 / 32767); };
    // XInput's Y axes point up, SDL's down.
    const auto up = [&](SDL_GameControllerAxis a) { return Sint16(std::clamp(-axis(a), -32768, 32767)); };
    const Sint16 sticks[4] = {Sint16(axis(SDL_CONTROLLER_AXIS_LEFTX)), up(SDL_CONTROLLER_AXIS_LEFTY),
                              Sint16(axis(SDL_CONTROLLER_AXIS_RIGHTX)), up(SDL_CONTROLLER_AXIS_RIGHTY)};
    // Byte 1 repeats the packet's length, the sticks fill bytes 6 to 13, and the bytes not written
    // below stay zero.
    std::vector<UInt8> packet(20, 0);
    packet[1] = 20;
    packet[2] = UInt8(buttons & 0xFF);
    packet[3] = UInt8(buttons >> 8);
    packet[4] = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    packet[5] = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // Low byte first, in the order left X, left Y, right X, right Y: a value of -2 is 0xFFFE and
    // goes out as FE FF.
    for (int i = 0; i < 4; ++i) {
        packet[6 + 2 * i] = UInt8(UInt16(sticks[i]) & 0xFF);
        packet[7 + 2 * i] = UInt8(UInt16(sticks[i]) >> 8);
    }
    return packet;
}

void Poll(CFRunLoopObserverRef, CFOptionFlags, void*)
{
    std::lock_guard<std::mutex> lock(gPollLock);
    if (!gSdlReady)
        return;
    SDL_GameControllerUpdate();
    // The button changes since the last poll in order: those the event loop
    // came by, then those of this update.
    std::vector<SDL_ControllerButtonEvent> changes;
    {
        // The swap empties the queue in one short hold, so the event loop need not wait while
        // reports are fed.
        std::lock_guard<std::mutex> lock(gButtonLock);
        changes.swap(gButtonChanges);
    }
    SDL_Event taken[32];
    // Takes up to 32 at a time until none are left or SDL reports an error; events of other types
    // stay queued for the event loop.
    for (int n; (n = SDL_PeepEvents(taken, 32, SDL_GETEVENT, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP)) > 0;)
        for (int i = 0; i < n; ++i)
            changes.push_back(taken[i].cbutton);
    for (auto it = gPads.begin(); it != gPads.end();) {
        if (SDL_JoystickGetAttached(it->second.joystick)) {
            ++it;
            continue;
        }
        RemoveTestDevice(it->second.usb);
        RemoveTestDevice(it->second.hid);
        // Closing a controller also closes its joystick, so closing both would release the
        // joystick twice.
        if (it->second.controller)
            SDL_GameControllerClose(it->second.controller);
        else
            SDL_JoystickClose(it->second.joystick);
        it = gPads.erase(it);
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // The index i shifts as pads come and go, whereas the instance ID stays with one
        // connection, which is why it is the map's key.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || gPads.count(id))
            continue;
        SdlPad pad;
        if (SDL_IsGameController(i)) {
            pad.controller = SDL_GameControllerOpen(i);
            pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : nullptr;
        } else {
            pad.joystick = SDL_JoystickOpen(i);
        }
        // A pad that fails to open is not recorded, so the next pass tries it again.
        if (!pad.joystick)
            continue;
        PadDeviceDescription d;
        d.vendor = SDL_JoystickGetVendor(pad.joystick);
        d.product = SDL_JoystickGetProduct(pad.joystick);
        // Both devices of a pad share this location: instance ID 3 gives 0x14000003.
        d.location = 0x14000000u | UInt32(id & 0xFFFF);
        d.usb = true;
        pad.usb = AddTestDevice(d);
        d.usb = false;
        d.elements = ElementsOf(pad.joystick);
        pad.hid = AddTestDevice(d);
        gPads[id] = pad;
    }
    // A report for each change, as the pad itself sends them: a press let go
    // again since the last poll is two reports, not none.
    for (const SDL_ControllerButtonEvent& change : changes) {
        const auto found = gPads.find(change.which);
        // Without a previous packet there is nothing to apply the change to; the full-state step
        // below sends a new pad's first one.
        if (found == gPads.end() || !found->second.controller || found->second.lastPacket.size() < 4)
            continue;
        SdlPad& pad = found->second;
        for (const auto& b : kButtonBits) {
            if (b.button != change.button)
                continue;
            // Starting from the last packet keeps sticks and triggers as they were. With no
            // buttons down, A pressed and let go sends 0x1000 and then 0x0000.
            std::vector<UInt8> packet = pad.lastPacket;
            UInt16 buttons = UInt16(packet[2] | packet[3] << 8);
            buttons = change.state == SDL_PRESSED ? UInt16(buttons | b.bit) : UInt16(buttons & ~b.bit);
            packet[2] = UInt8(buttons & 0xFF);
            packet[3] = UInt8(buttons >> 8);
            if (packet != pad.lastPacket)
                FeedUsbPacket(pad.usb, packet);
            pad.lastPacket = std::move(packet);
        }
    }
    for (auto& [id, pad] : gPads) {
        if (pad.controller) {
            std::vector<UInt8> packet = PacketOf(pad.controller);
            if (packet != pad.lastPacket)
                FeedUsbPacket(pad.usb, packet);
            pad.lastPacket = std::move(packet);
        }
        const std::vector<SInt32> values = ValuesOf(pad.joystick);
        // On a pad's first pass lastValues is empty, so each element is set once, whatever its
        // value.
        for (size_t e = 0; e < values.size(); ++e)
            if (e >= pad.lastValues.size() || values[e] != pad.lastValues[e])
                SetHidElementValue(pad.hid, IOHIDElementCookie(e + 1), values[e]);
        pad.lastValues = values;
    }
}

} // namespace

void StartSdlPadPolling(CFRunLoopRef rl)
{
    std::lock_guard<std::mutex> lock(gPollLock);
    if (!gSdlReady) {
        // Set before the subsystem starts; it lets joystick events arrive while the application
        // has no focused window.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // A failed start leaves the flag false, so a later call tries again, and the translator is
        // added once, after success.
        gSdlReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (gSdlReady)
            AddSDLEventTranslator(KeepButtonChange);
    }
    if (!gSdlReady || gObservers.count(rl))
        return;
    CFRunLoopObserverRef observer = CFRunLoopObserverCreateWithCallback(kCFRunLoopBeforeSources, Poll, nullptr);
    gObservers[rl] = observer;
    CFRunLoopAddObserver(rl, observer, kCFRunLoopDefaultMode);
}

// Removes just the loop's observer; the pads stay open and listed in gPads. An unknown loop is
// ignored.
void StopSdlPadPolling(CFRunLoopRef rl)
{
    CFRunLoopObserverRef observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPollLock);
        const auto found = gObservers.find(rl);
        if (found == gObservers.end())
            return;
        observer = found->second;
        gObservers.erase(found);
    }
    // Called with gPollLock released, since Poll takes that lock too.
    CFRunLoopObserverDispose(observer);
}

} // namespace MacStandIn
