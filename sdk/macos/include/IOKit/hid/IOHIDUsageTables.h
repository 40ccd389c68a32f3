// HID usage pages and the usages the stand-ins and the platform layer name.
#pragma once

#include <CoreServices/MacTypes.h>

enum : UInt32 {
    kHIDPage_GenericDesktop = 0x01,
    kHIDPage_Simulation = 0x02,
    kHIDPage_Button = 0x09,
    kHIDUsage_GD_Joystick = 0x04,
    kHIDUsage_GD_GamePad = 0x05,
    kHIDUsage_GD_X = 0x30,
    kHIDUsage_GD_Y = 0x31,
    kHIDUsage_GD_Z = 0x32,
    kHIDUsage_GD_Rx = 0x33,
    kHIDUsage_GD_Ry = 0x34,
    kHIDUsage_GD_Rz = 0x35,
    kHIDUsage_GD_Slider = 0x36,
    kHIDUsage_GD_Dial = 0x37,
    kHIDUsage_GD_Wheel = 0x38,
    kHIDUsage_GD_Hatswitch = 0x39,
    kHIDUsage_Sim_Rudder = 0xBA,
    kHIDUsage_Sim_Throttle = 0xBB,
};
