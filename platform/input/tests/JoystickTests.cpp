/*
 * Drives a virtual SDL joystick and checks what the DirectInput interface reports for it. SetUp
 * attaches and opens the stick and creates the interface; Open then finds the device, sets axis
 * ranges and a data format and acquires it, after which a test moves the stick through SDL and
 * reads it back with GetDeviceState. Calibration is kept in the preferences and outlives a device,
 * so it is erased before and after each test.
 */
#include "platform/input/DIJoystickMac.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// A virtual SDL joystick: six axes, 41 buttons and one hat.
class Joystick : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::filesystem::create_directories(Folder());
        setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }

    static std::filesystem::path Folder()
    {
        // The process id keeps two runs at the same time from sharing, and at the end deleting,
        // one folder.
        return std::filesystem::temp_directory_path() / ("qel-joystick-" + std::to_string(getpid()));
    }

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        mIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 41, 1);
        ASSERT_GE(mIndex, 0) << SDL_GetError();
        mSdl = SDL_JoystickOpen(mIndex);
        ASSERT_NE(mSdl, nullptr);
        ForgetCalibration();  // every test starts with a stick never seen before
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&mInput), nullptr), S_OK);
    }

    void TearDown() override
    {
        // googletest calls TearDown even when an ASSERT ended SetUp or Open early, so either
        // pointer can still be null here.
        if (mDevice)
            mDevice->Release();
        if (mInput)
            mInput->Release();
        // Has to come before SDL_JoystickClose, since the key is built from the open stick's
        // vendor and product.
        ForgetCalibration();
        SDL_JoystickClose(mSdl);
        SDL_JoystickDetachVirtual(mIndex);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // The preference key under which the stick's calibration is kept.
    CFStringRef CopyCalibrationKey() const
    {
        char name[64];
        std::snprintf(name, sizeof name, "Joystick %08x:%08x", SDL_JoystickGetVendor(mSdl), SDL_JoystickGetProduct(mSdl));
        return CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    }

    void ForgetCalibration() const
    {
        CFStringRef key = CopyCalibrationKey();
        CFPreferencesSetAppValue(key, nullptr, kCFPreferencesCurrentApplication);
        CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
        CFRelease(key);
    }

    // Takes the stick enumerated last and expects its name to carry the count, so "Joystick 2"
    // when two are found. ASSERT does not compile in a function that returns a value, so the empty
    // list needs its own return before back() is used.
    GUID FindJoystick()
    {
        std::vector<DIDEVICEINSTANCEA> found;
        mInput->EnumDevices(DI8DEVCLASS_GAMECTRL, [](LPCDIDEVICEINSTANCEA instance, LPVOID reference) -> BOOL {
            static_cast<std::vector<DIDEVICEINSTANCEA>*>(reference)->push_back(*instance);
            return DIENUM_CONTINUE;
        }, &found, 0);
        EXPECT_FALSE(found.empty());
        if (found.empty())
            return GUID_Joystick;
        EXPECT_STREQ(found.back().tszInstanceName, ("Joystick " + std::to_string(found.size())).c_str());
        EXPECT_EQ(found.back().dwDevType, 0x14u);
        return found.back().guidInstance;
    }

    // Creates the device, sets every axis to -1000..1000 by ID and picks the format.
    void Open(LPCDIDATAFORMAT format)
    {
        ASSERT_EQ(mInput->CreateDevice(FindJoystick(), &mDevice, nullptr), S_OK);
        // A test may open a second device, and the callback only appends.
        mObjects.clear();
        mDevice->EnumObjects([](LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference) -> BOOL {
            static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(reference)->push_back(*object);
            return DIENUM_CONTINUE;
        }, &mObjects, DIDFT_ALL);
        for (const auto& object : mObjects) {
            if (!(object.dwType & DIDFT_AXIS))
                continue;
            DIPROPRANGE range {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object.dwType, DIPH_BYID}, -1000, 1000};
            EXPECT_EQ(mDevice->SetProperty(DIPROP_RANGE, &range.diph), S_OK);
        }
        // Acquire needs a data format and GetDeviceState needs an acquired device, which fixes
        // this order.
        ASSERT_EQ(mDevice->SetDataFormat(format), S_OK);
        ASSERT_EQ(mDevice->Acquire(), S_OK);
    }

    int mIndex = -1;
    SDL_Joystick* mSdl = nullptr;
    LPDIRECTINPUT8A mInput = nullptr;
    LPDIRECTINPUTDEVICE8A mDevice = nullptr;
    std::vector<DIDEVICEOBJECTINSTANCEA> mObjects;
};

TEST_F(Joystick, ReadsAxesInTheSetRangeAndHatsAsAngles)
{
    Open(&c_dfDIJoystick);
    DIDEVCAPS caps {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(mDevice->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.dwAxes, 6u);
    EXPECT_EQ(caps.dwButtons, 41u);
    EXPECT_EQ(caps.dwPOVs, 1u);

    SDL_JoystickSetVirtualAxis(mSdl, 0, 32767);
    SDL_JoystickSetVirtualAxis(mSdl, 1, -32768);
    // Zero lies half a step above the middle of -32768..32767, hence the tolerance of 1 in the
    // check of lRz.
    SDL_JoystickSetVirtualAxis(mSdl, 5, 0);
    SDL_JoystickSetVirtualButton(mSdl, 2, 1);
    SDL_JoystickSetVirtualHat(mSdl, 0, SDL_HAT_RIGHT);
    DIJOYSTATE state {};
    ASSERT_EQ(mDevice->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_NEAR(state.lRz, 0, 1);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[3], 0);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);

    // Angles run clockwise from up in hundredths of a degree: left-up is 315 degrees, so 31500. A
    // centred hat has no angle and gives all bits set.
    const struct {
        Uint8 hat;
        DWORD angle;
    } hats[] = {{SDL_HAT_UP, 0}, {SDL_HAT_RIGHTUP, 4500}, {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTUP, 31500},
                {SDL_HAT_CENTERED, 0xFFFFFFFFu}};
    for (const auto& row : hats) {
        SDL_JoystickSetVirtualHat(mSdl, 0, row.hat);
        ASSERT_EQ(mDevice->GetDeviceState(sizeof state, &state), S_OK);
        EXPECT_EQ(state.rgdwPOV[0], row.angle) << int(row.hat);
        // The stick has one hat; the unused slot stays 0 and does not take the centred value.
        EXPECT_EQ(state.rgdwPOV[1], 0u);
    }
}

// DIJOYSTATE holds 32 buttons and DIJOYSTATE2 holds 128, so 9 of the stick's 41 buttons can be
// reached only through the wider format.
TEST_F(Joystick, ButtonsBeyondTheBasicFormatAreNeitherEnumeratedNorReported)
{
    Open(&c_dfDIJoystick);
    mObjects.clear();
    mDevice->EnumObjects([](LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference) -> BOOL {
        static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(reference)->push_back(*object);
        return DIENUM_CONTINUE;
    }, &mObjects, DIDFT_BUTTON);
    size_t buttons = 0;
    for (const auto& object : mObjects)
        buttons += (object.dwType & DIDFT_BUTTON) ? 1 : 0;
    EXPECT_EQ(buttons, 32u);
    DIJOYSTATE2 wide {};
    // The size passed has to match the format in force: the wide state is refused here, the narrow
    // one after the switch.
    EXPECT_EQ(mDevice->GetDeviceState(sizeof wide, &wide), E_INVALIDARG);

    ASSERT_EQ(mDevice->SetDataFormat(&c_dfDIJoystick2), S_OK);
    DIJOYSTATE narrow {};
    EXPECT_EQ(mDevice->GetDeviceState(sizeof narrow, &narrow), E_INVALIDARG);
    SDL_JoystickSetVirtualButton(mSdl, 40, 1);
    ASSERT_EQ(mDevice->GetDeviceState(sizeof wide, &wide), S_OK);
    // Buttons start at byte 48, after eight 4-byte axis and slider values and four 4-byte hats, so
    // button 40 is byte 88.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&wide)[88], 0x80);
    mDevice->Unacquire();
    EXPECT_EQ(mDevice->GetDeviceState(sizeof wide, &wide), DIERR_NOTACQUIRED);
    // Starts at 5 so that the 0 below shows the failing call cleared it.
    DWORD count = 5;
    EXPECT_EQ(mDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(count, 0u);
}

TEST_F(Joystick, CalibrationStartsAfterATenthOfTheRangeAndSurvivesRelease)
{
    Open(&c_dfDIJoystick);
    DIJOYSTATE state {};
    // A stick that only ever moved a little is not calibrated yet.
    SDL_JoystickSetVirtualAxis(mSdl, 0, 1000);
    ASSERT_EQ(mDevice->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 30);  // -1000 + (1000 + 32768) * 2000 / 65535, uncalibrated
    // After a sweep of -16000..16000 the swept range maps onto the whole range.
    SDL_JoystickSetVirtualAxis(mSdl, 0, -16000);
    // This read lets the device see -16000 before the next call replaces it.
    mDevice->GetDeviceState(sizeof state, &state);
    SDL_JoystickSetVirtualAxis(mSdl, 0, 16000);
    // Uncalibrated, 16000 would give -1000 + 48768 * 2000 / 65535 = 488.
    ASSERT_EQ(mDevice->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 1000);
    mDevice->Release();
    mDevice = nullptr;
    mInput->Release();  // forgets the device list and its elements
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&mInput), nullptr), S_OK);

    // The next device of the same vendor and product starts calibrated.
    Open(&c_dfDIJoystick);
    SDL_JoystickSetVirtualAxis(mSdl, 0, 16000);
    // The new device has seen just this one position, so 1000 instead of 488 has to come from the
    // stored calibration.
    ASSERT_EQ(mDevice->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 1000);
    CFStringRef key = CopyCalibrationKey();
    CFPropertyListRef saved = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    CFRelease(key);
    // Stops the test on null, since CFGetTypeID and CFRelease both need a real object.
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(CFGetTypeID(saved), CFDictionaryGetTypeID());
    CFRelease(saved);
}

}  // namespace
