/*
 * Answers the three XInput calls from the four pad slots. ConnectedSlot is the gate to all of
 * them: it starts pad discovery if needed, checks the index and yields a slot only while a pad
 * sits in it. XInputGetState first lets the run loop deliver pending pad events, then picks fields
 * out of the slot's report by pad type. The capabilities are fixed per pad type, save for the axes
 * that depend on the pad's flags, and rumble goes straight to the slot's device.
 */
#include "platform/input/XInput.h"

#include "platform/input/PadDevices.h"
#include "platform/input/PlatformMutexLock.h"

#include <cstring>

namespace {

// Joins two bytes, low byte first, and reads them as signed: 0x00 then 0x80 gives 0x8000, which is
// -32768.
int16_t Read16(const uint8_t* report, size_t offset)
{
    return int16_t(uint16_t(report[offset] | (report[offset + 1] << 8)));
}

// The slot of a connected pad, or null.
QEL::PadSlot* ConnectedSlot(DWORD userIndex)
{
    QEL::InitPads();
    if (userIndex >= DWORD(QEL::kPadSlotCount))
        return nullptr;
    QEL::PadSlot& slot = QEL::GetPadSlot(int(userIndex));
    return slot.device ? &slot : nullptr;
}

} // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    if (!ConnectedSlot(userIndex))
        return ERROR_DEVICE_NOT_CONNECTED;
    {
        QEL::PlatformMutexLock lock;
        // Zero seconds means no waiting: the loop handles what is already due and returns.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
    }
    // The pad may have gone while its events were delivered.
    QEL::PadSlot* slot = ConnectedSlot(userIndex);
    if (!slot)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (!state)
        return ERROR_BAD_ARGUMENTS;
    const uint8_t* r = slot->report;
    // Reading the buttons uses up a kept change, so it comes after the checks that can still fail.
    const uint16_t buttons = QEL::ReadPadSlotButtons(int(userIndex));
    XINPUT_GAMEPAD& pad = state->Gamepad;
    pad = XINPUT_GAMEPAD{};
    switch (slot->padType) {
    case QEL::kPadGamePad:
        pad = {uint16_t(buttons & ~0x0C00), r[4], r[5], Read16(r, 6), Read16(r, 8), Read16(r, 10), Read16(r, 12)};
        break;
    case QEL::kPadGuitar:
    case QEL::kPadGuitarOther:
        // The mask drops bits 6, 7, 10 and 11, so both thumb buttons read as up while the shoulder
        // buttons stay.
        pad = {uint16_t(buttons & 0xF33F), r[4], r[5], Read16(r, 6), 0, Read16(r, 10), Read16(r, 12)};
        break;
    default:
        pad = {uint16_t(buttons & 0xF33F), 0, 0, 0, Read16(r, 8), Read16(r, 10), Read16(r, 12)};
        break;
    }
    state->dwPacketNumber = slot->packetNumber;
    return 0;
}

DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities)
{
    const QEL::PadSlot* slot = ConnectedSlot(userIndex);
    if (!slot)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (!capabilities)
        return ERROR_BAD_ARGUMENTS;
    const uint8_t padFlags = slot->device->padFlags;
    XINPUT_CAPABILITIES& c = *capabilities;
    c = XINPUT_CAPABILITIES{};
    c.Type = XINPUT_DEVTYPE_GAMEPAD;
    switch (slot->padType) {
    case QEL::kPadGamePad:
        c.SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
        c.Gamepad = {0xF3FF, 0xFF, 0xFF, SHORT(0xFFC0), SHORT(0xFFC0), SHORT(0xFFC0), SHORT(0xFFC0)};
        c.Vibration = {0x00FF, 0x00FF};
        break;
    case QEL::kPadGuitar:
    case QEL::kPadGuitarOther:
        c.SubType = XINPUT_DEVSUBTYPE_GUITAR;
        c.Gamepad = {0xF33F, 0xFF, 0xFF, SHORT((padFlags & QEL::kPadFlagWhammy) ? 0xFFC0 : 0), 0, SHORT(0xFFC0), SHORT(0xFFC0)};
        break;
    default: {
        const SHORT axis = SHORT((padFlags & QEL::kPadFlagDrumVelocities) ? 0xFFC0 : 0);
        c.SubType = XINPUT_DEVSUBTYPE_DRUM_KIT;
        c.Gamepad = {0xF33F, 0, 0, 0, axis, axis, axis};
        break;
    }
    }
    if (flags == 0xFFFF)
        c.Flags = padFlags;
    return 0;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration)
{
    QEL::PadSlot* slot = ConnectedSlot(userIndex);
    if (!slot)
        return ERROR_DEVICE_NOT_CONNECTED;
    if (!vibration)
        return ERROR_BAD_ARGUMENTS;
    // Scales 0..65535 to 0..255 and cuts the fraction: 32768 gives 127.
    const auto motor = [](WORD speed) { return uint8_t(int(speed / 65535.0 * 255.0)); };
    QEL::SendPadRumble(*slot->device, motor(vibration->wLeftMotorSpeed), motor(vibration->wRightMotorSpeed));
    return 0;
}
