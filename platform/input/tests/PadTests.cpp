#include "platform/input/PadDevices.h"
#include "platform/input/XInput.h"

#include <CoreServices/Power.h>
#include <IOKit/StandInDevices.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Packet = std::vector<UInt8>;

class PadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MacStandIn::SetSdlPadsEnabled(false); }

    void TearDown() override
    {
        for (io_service_t service : added_)
            MacStandIn::RemoveTestDevice(service);
        Pump();
    }

    // Delivers pending notifications and reports on this thread's run loop.
    static void Pump()
    {
        for (int i = 0; i < 10; ++i)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    }

    io_service_t AddUsb(UInt16 vendor, UInt16 product, UInt32 location)
    {
        MacStandIn::PadDeviceDescription d;
        d.vendor = vendor;
        d.product = product;
        d.location = location;
        added_.push_back(MacStandIn::AddTestDevice(d));
        Pump();
        return added_.back();
    }

    io_service_t AddHid(UInt16 vendor, UInt16 product, UInt32 location)
    {
        MacStandIn::PadDeviceDescription d;
        d.usb = false;
        d.vendor = vendor;
        d.product = product;
        d.location = location;
        // The first number of each element is the one SetHidElementValue takes, so in the guitar
        // test 4 is the whammy on Rz and 1 is the button read as A.
        d.elements = {
            {1, kHIDPage_Button, 2}, {2, kHIDPage_Button, 3}, {3, kHIDPage_GenericDesktop, kHIDUsage_GD_Hatswitch},
            {4, kHIDPage_GenericDesktop, kHIDUsage_GD_Rz}, {5, kHIDPage_GenericDesktop, kHIDUsage_GD_Z},
        };
        added_.push_back(MacStandIn::AddTestDevice(d));
        Pump();
        return added_.back();
    }

    // Builds the 20-byte wired report: length in byte 1, buttons low byte first in 2 and 3,
    // triggers in 4 and 5, then four stick axes of two bytes each in 6 to 13. A left Y of -2000 is
    // 0xF830, so byte 8 is 0x30 and byte 9 is 0xF8.
    static Packet WiredReport(UInt16 buttons, UInt8 lt, UInt8 rt, int16_t lx, int16_t ly, int16_t rx, int16_t ry)
    {
        Packet p(20, 0);
        p[1] = 20;
        p[2] = UInt8(buttons);
        p[3] = UInt8(buttons >> 8);
        p[4] = lt;
        p[5] = rt;
        const int16_t sticks[4] = {lx, ly, rx, ry};
        for (int i = 0; i < 4; ++i) {
            p[6 + 2 * i] = UInt8(uint16_t(sticks[i]));
            p[7 + 2 * i] = UInt8(uint16_t(sticks[i]) >> 8);
        }
        return p;
    }

    std::vector<io_service_t> added_;
};

const Packet kRumbleOff = {0x00, 0x08, 0x00, 0, 0, 0, 0, 0};

// Byte 2 picks the light: 6 for slot 0 up to 9 for slot 3.
Packet Light(UInt8 pattern)
{
    return {0x01, 0x08, pattern, 0, 0, 0, 0, 0};
}

TEST_F(PadTest, NoPadAnswersNotConnectedForEveryIndex)
{
    // Indices 4 and 5 lie past the four slots and give the same answer as an empty slot.
    for (DWORD index = 0; index < 6; ++index) {
        XINPUT_STATE state{};
        XINPUT_CAPABILITIES caps{};
        XINPUT_VIBRATION rumble{1, 1};
        EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputGetState(index, &state));
        EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputGetCapabilities(index, 0, &caps));
        EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputSetState(index, &rumble));
    }
}

TEST_F(PadTest, WiredPadReportsButtonsAndSticksUntilUnplugged)
{
    XINPUT_STATE state{};
    XInputGetState(0, &state); // starts discovery on this thread
    const io_service_t pad = AddUsb(0x045E, 0x028E, 0x100);
    EXPECT_EQ((std::vector<Packet>{kRumbleOff, Light(6)}), MacStandIn::WrittenUsbPackets(pad));

    const unsigned long activity = MacStandIn::UserActivityCount();
    // The buttons add up to 0x1C01; the mask 0xF3FF, also reported in the capabilities, drops
    // 0x0400 and 0x0800 and leaves 0x1001.
    MacStandIn::FeedUsbPacket(pad, WiredReport(0x1000 | 0x0400 | 0x0800 | 0x0001, 10, 200, 1000, -2000, 32767, -32768));
    ASSERT_EQ(0u, XInputGetState(0, &state));
    EXPECT_EQ(0x1001, state.Gamepad.wButtons) << "the guide button is not reported";
    EXPECT_EQ(10, state.Gamepad.bLeftTrigger);
    EXPECT_EQ(200, state.Gamepad.bRightTrigger);
    EXPECT_EQ(1000, state.Gamepad.sThumbLX);
    EXPECT_EQ(-2000, state.Gamepad.sThumbLY);
    EXPECT_EQ(32767, state.Gamepad.sThumbRX);
    EXPECT_EQ(-32768, state.Gamepad.sThumbRY);
    EXPECT_EQ(1u, state.dwPacketNumber);
    EXPECT_EQ(activity + 1, MacStandIn::UserActivityCount());
    ASSERT_EQ(0u, XInputGetState(0, &state));
    EXPECT_EQ(1u, state.dwPacketNumber) << "packets count reports, not reads";

    Packet status = WiredReport(0x2000, 0, 0, 0, 0, 0, 0);
    // Both reports carry the same buttons, so only the packet number, 2 and not 3, shows that this
    // one was skipped.
    status[0] = 1; // the pad's status report is ignored
    MacStandIn::FeedUsbPacket(pad, status);
    MacStandIn::FeedUsbPacket(pad, WiredReport(0x2000, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(0u, XInputGetState(0, &state));
    EXPECT_EQ(0x2000, state.Gamepad.wButtons);
    EXPECT_EQ(2u, state.dwPacketNumber);

    XINPUT_CAPABILITIES caps{};
    ASSERT_EQ(0u, XInputGetCapabilities(0, 0, &caps));
    EXPECT_EQ(XINPUT_DEVSUBTYPE_GAMEPAD, caps.SubType);
    EXPECT_EQ(0xF3FF, caps.Gamepad.wButtons);
    EXPECT_EQ(0x00FF, caps.Vibration.wLeftMotorSpeed);

    XINPUT_VIBRATION rumble{65535, 32768};
    ASSERT_EQ(0u, XInputSetState(0, &rumble));
    Pump();
    // Each 16-bit speed is scaled to a byte: 32768 * 255 / 65535 is 127.5, cut to 127, where the
    // high byte alone would be 128.
    EXPECT_EQ((Packet{0x00, 0x08, 0x00, 255, 127, 0, 0, 0}), MacStandIn::WrittenUsbPackets(pad).back());

    MacStandIn::RemoveTestDevice(pad);
    Pump();
    EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputGetState(0, &state));
    EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputSetState(0, &rumble));
}

TEST_F(PadTest, PadsFillFourSlotsAndTheFifthIsIgnored)
{
    XINPUT_STATE state{};
    XInputGetState(0, &state);
    AddUsb(0x1234, 0x5678, 0x50); // not a pad: ignored
    std::vector<io_service_t> pads;
    for (UInt32 i = 0; i < 5; ++i)
        pads.push_back(AddUsb(0x045E, 0x028E, 0x200 + i));
    for (DWORD slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(0u, XInputGetState(slot, &state)) << slot;
        EXPECT_EQ(Light(UInt8(6 + slot)), MacStandIn::WrittenUsbPackets(pads[slot]).at(1));
    }
    EXPECT_TRUE(MacStandIn::WrittenUsbPackets(pads[4]).empty());
    // Unplugging frees slot 1 alone: the pad in slot 2 keeps its place, and the ignored fifth pad
    // does not move in.
    MacStandIn::RemoveTestDevice(pads[1]);
    Pump();
    EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, XInputGetState(1, &state));
    EXPECT_EQ(0u, XInputGetState(2, &state));
}

TEST_F(PadTest, HidGuitarTranslatesWhammyHatAndButtons)
{
    XINPUT_STATE state{};
    XInputGetState(0, &state);
    const io_service_t guitar = AddHid(0x12BA, 0x0100, 0x300); // guitar with whammy
    XINPUT_CAPABILITIES caps{};
    ASSERT_EQ(0u, XInputGetCapabilities(0, 0xFFFF, &caps));
    EXPECT_EQ(XINPUT_DEVSUBTYPE_GUITAR, caps.SubType);
    // The cast makes 0xFFC0 the signed -64 that the field holds; as an int it would be 65472 and
    // never match.
    EXPECT_EQ(SHORT(0xFFC0), caps.Gamepad.sThumbLX);
    EXPECT_EQ(QEL::kPadFlagWhammy, caps.Flags);

    // The whammy becomes (value - 128) * 256, so 128 gives 0 and 255 gives 32512. As 0 could also
    // mean that nothing arrived, the packet number is checked too.
    MacStandIn::SetHidElementValue(guitar, 4, 128);
    ASSERT_EQ(0u, XInputGetState(0, &state));
    EXPECT_EQ(0, state.Gamepad.sThumbLX);
    EXPECT_EQ(1u, state.dwPacketNumber);
    MacStandIn::SetHidElementValue(guitar, 4, 255);
    MacStandIn::SetHidElementValue(guitar, 3, 2);
    MacStandIn::SetHidElementValue(guitar, 1, 1);
    ASSERT_EQ(0u, XInputGetState(0, &state));
    EXPECT_EQ(32512, state.Gamepad.sThumbLX);
    EXPECT_EQ(XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_A, state.Gamepad.wButtons);
    EXPECT_EQ(0, state.Gamepad.sThumbLY) << "guitars report no LY";
}

// The offsets follow the wired report: 2 is the buttons, 6 left X, 10 right X and 12 right Y. The
// expected value is the unsigned 16-bit reading, which is why negative results are cast to
// uint16_t.
struct Translation {
    uint8_t type, flags;
    int index;
    int32_t value;
    size_t offset; // report bytes checked: 16-bit value at offset
    int32_t expected;
};

TEST(PadElementTranslation, FollowsTheElementTable)
{
    // Index 9 is the whammy only with its flag set: 200 without it leaves 0. With drum velocities
    // the same index is stored unscaled, 77 as 77. Index 10 on guitars gives 0 at 191 and 192 and
    // 63 * 512 = 32256 at 255. Index 11 at 600 gives -92 * 256 = -23552, read back as 41984.
    const Translation cases[] = {
        {QEL::kPadGuitar, QEL::kPadFlagWhammy, 9, 128, 6, 0},
        {QEL::kPadGuitar, QEL::kPadFlagWhammy, 9, 255, 6, 32512},
        {QEL::kPadGuitar, QEL::kPadFlagWhammy, 9, 0, 6, uint16_t(-32768)},
        {QEL::kPadGuitar, 0, 9, 200, 6, 0},
        {QEL::kPadDrumKit, QEL::kPadFlagDrumVelocities, 9, 77, 6, 77},
        {QEL::kPadGuitar, 0, 10, 192, 10, 0},
        {QEL::kPadGuitar, 0, 10, 255, 10, 32256},
        {QEL::kPadGuitarOther, 0, 10, 191, 10, 0},
        {QEL::kPadGuitarOther, 0, 10, 255, 10, 32256},
        {QEL::kPadDrumKit, 0, 10, 255, 10, 0},
        {QEL::kPadGuitar, 0, 11, 600, 12, uint16_t((508 - 600) * 256)},
        {QEL::kPadGuitar, 0, 11, 500, 12, (15 * 256) | 0xFF},
        {QEL::kPadDrumKit, 0, 11, 600, 12, 0},
        {QEL::kPadGamePad, 0, 8, 0, 2, 0x1},
        {QEL::kPadGamePad, 0, 8, 2, 2, 0x4},
        {QEL::kPadGamePad, 0, 8, 5, 2, 0x2 | 0x8},
        {QEL::kPadGamePad, 0, 8, 8, 2, 0},
        {QEL::kPadGamePad, 0, 12, 1, 2, 0x0400},
        {QEL::kPadGamePad, 0, 6, 1, 2, 0x0020},
    };
    for (const Translation& c : cases) {
        // The device is new for each row, so a report byte set by one row cannot satisfy another.
        QEL::PadDevice device;
        device.padType = c.type;
        device.padFlags = c.flags;
        QEL::TranslatePadElement(device, c.index, c.value);
        const int32_t got = device.report[c.offset] | (device.report[c.offset + 1] << 8);
        EXPECT_EQ(c.expected, got) << "type " << int(c.type) << " index " << c.index << " value " << c.value;
    }
    QEL::PadDevice drum;
    drum.padType = QEL::kPadDrumKit;
    drum.padFlags = QEL::kPadFlagDrumVelocities;
    const int bytes[6] = {10, 9, 8, 11, 13, 12};
    for (int i = 0; i < 6; ++i) {
        // Only the low byte is stored, and indices 13 to 18 do not fill the bytes in order: index
        // 15 with 0x142 puts 0x42 in byte 8.
        QEL::TranslatePadElement(drum, 13 + i, 0x140 + i);
        EXPECT_EQ(0x40 + i, drum.report[bytes[i]]) << "velocity " << i;
    }
}

TEST(PadTables, LookUpUsbThenHidAndGiveZeroForStrangers)
{
    EXPECT_EQ(QEL::kPadGamePad, QEL::LookupPadType(0x045E, 0x028E));
    EXPECT_EQ(QEL::kPadDrumKit, QEL::LookupPadType(0x1BAD, 0x0003));
    EXPECT_EQ(QEL::kPadGuitarOther, QEL::LookupPadType(0x12BA, 0x0200));
    EXPECT_EQ(QEL::kPadFlagDrumVelocities, QEL::LookupPadFlags(0x12BA, 0x0120));
    EXPECT_EQ(0, QEL::LookupPadType(0x1234, 0x5678));
    EXPECT_TRUE(QEL::IsUsbPad(0x1430, 0x4748));
    // One product number away from the USB pad above, this one is known as a HID pad only.
    EXPECT_FALSE(QEL::IsUsbPad(0x1430, 0x4749));
    EXPECT_TRUE(QEL::IsHidPad(0x1430, 0x4749));
}

} // namespace
