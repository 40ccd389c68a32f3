// Pads that SDL sees (here a virtual game controller) reach XInput through
// the IOKit stand-in's SDL listing. A program of its own: the listing is
// switched off in the other pad tests.
#include "platform/input/XInput.h"

#include "CoreFoundation/CFRunLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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

TEST(SdlPads, VirtualControllerPlaysAsTheWiredPad)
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
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(nullptr, joystick);

    XINPUT_STATE state{};
    XInputGetState(0, &state); // starts discovery on this thread's run loop
    ASSERT_TRUE(PumpUntil([&] { return XInputGetState(0, &state) == 0; }));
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

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    EXPECT_TRUE(PumpUntil([&] { return XInputGetState(0, &state) == ERROR_DEVICE_NOT_CONNECTED; }));
}

} // namespace
