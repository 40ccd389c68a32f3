// Pads that SDL sees (here a virtual game controller) reach XInput through
// the IOKit stand-in's SDL listing. A program of its own: the listing is
// switched off in the other pad tests.
#include "platform/input/XInput.h"

#include "CoreFoundation/CFRunLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

bool PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
    }
    return true;
}

// A virtual game controller attached, opened and seen by XInput in slot 0
// for each test; detached again, and gone from XInput, after it.
class SdlPads : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x045E;
        desc.product_id = 0x028E;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "test pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(nullptr, joystick);
        XInputGetState(0, &state); // starts discovery on this thread's run loop
        ASSERT_TRUE(PumpUntil([&] { return XInputGetState(0, &state) == 0; }));
    }

    void TearDown() override
    {
        if (joystick)
            SDL_JoystickClose(joystick);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        EXPECT_TRUE(PumpUntil([&] { return XInputGetState(0, &state) == ERROR_DEVICE_NOT_CONNECTED; }));
    }

    int index = -1;
    SDL_Joystick* joystick = nullptr;
    XINPUT_STATE state{};
};

TEST_F(SdlPads, VirtualControllerPlaysAsTheWiredPad)
{
    XINPUT_CAPABILITIES caps{};
    ASSERT_EQ(0u, XInputGetCapabilities(0, 0, &caps));
    EXPECT_EQ(XINPUT_DEVSUBTYPE_GAMEPAD, caps.SubType);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 12000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 8000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ASSERT_TRUE(PumpUntil([&] { return XInputGetState(0, &state) == 0 && (state.Gamepad.wButtons & XINPUT_GAMEPAD_A); }));
    EXPECT_EQ(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT, state.Gamepad.wButtons);
    EXPECT_EQ(12000, state.Gamepad.sThumbLX);
    EXPECT_EQ(-8000, state.Gamepad.sThumbLY) << "XInput's Y axes point up";
    EXPECT_EQ(255, state.Gamepad.bRightTrigger);
    EXPECT_GT(state.dwPacketNumber, 0u);
}

// A press the pad's driver reports down and up again between two reads (a
// tap shorter than a frame): the read after it shows the button down once,
// the next read up, however many passes the run loop made in between.
TEST_F(SdlPads, AButtonPressedAndLetGoBetweenTwoReadsIsDownForOneRead)
{
    std::vector<bool> reads;
    for (int read = 0; read < 3; ++read) {
        if (read == 0) {
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
            SDL_GameControllerUpdate();
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
            SDL_GameControllerUpdate();
        }
        for (int pass = 0; pass < 10; ++pass)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
        ASSERT_EQ(0u, XInputGetState(0, &state));
        reads.push_back((state.Gamepad.wButtons & XINPUT_GAMEPAD_B) != 0);
    }
    EXPECT_EQ(reads, (std::vector<bool>{true, false, false}));
}

} // namespace
