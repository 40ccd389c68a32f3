// The poll over the real devices: SDL keyboard and mouse events through the
// DirectInput keyboard and mouse, the stand-in wired pad behind XInput, and an
// SDL virtual joystick behind DirectInput.
#include "input/tests/InputTestSupport.h"

#include "platform/input/XInput.h"
#include "platform/shell/ShellCore.h"
#include "platform/win32/Cursors.h"
#include "platform/win32/ShellBridge.h"

#include <Carbon/Events.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFRunLoop.h>
#include <IOKit/StandInDevices.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using namespace InputTesting;

constexpr int kJump = 10;   // "x360_btn_A", the virtual pad's button of the Jump key

// The base SetUp() leaves the application inactive, so SetAppActive(true) has to come after it;
// otherwise Update() would not poll the devices. Tests send SDL events through Deliver(), and the
// next Update() turns them into pad states.
class InputDevices : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        QEL::gApplicationInactive = false;
        QEL::SetClickMappingsForTest(false, false, false);
        MacStandIn::ClearKeys();
        MacStandIn::EnableInputEvents();
        SetAppActive(true);
    }

    void TearDown() override
    {
        // The input object goes away first. Events still waiting in the Carbon or SDL queue are
        // then dropped, so that they cannot reach the next test.
        InputTest::TearDown();
        FlushEventQueue(GetMainEventQueue());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MacStandIn::ClearKeys();
    }

    static void Deliver(SDL_Event& e)
    {
        SDL_PushEvent(&e);
        EventRef event = nullptr;
        // Passing true takes the event off the queue and gives its reference to the caller, hence
        // ReleaseEvent(). With false the loop would receive the same event again and again.
        while (ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event) == noErr) {
            SendEventToEventTarget(event, GetEventDispatcherTarget());   // as the event loop does
            ReleaseEvent(event);
        }
    }

    static void Key(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        Deliver(e);
    }

    static void MouseButton(Uint8 button, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.clicks = 1;
        Deliver(e);
    }

    // The default maps of the tests: Jump on the pad's A button.
    void OpenDefaultMaps()
    {
        // "menu" has no Jump mapping, which lets a test tell whether a map on top hides the one
        // below it.
        OpenMaps({{MapPath(kPlenkFolder, "default"),
                   MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}, {"Pause", "<BUTTON id=\"x360_btn_start\"/>"}})},
                  {MapPath(kPlenkFolder, "menu"), MapText({{"Back", "<BUTTON id=\"x360_btn_B\"/>"}})}});
    }

    float StickX(int stick = 0)
    {
        float v = 0;
        mInput->GetStickX(&v, 0, stick);
        return v;
    }
    float StickY(int stick = 0)
    {
        float v = 0;
        mInput->GetStickY(&v, 0, stick);
        return v;
    }
};

// Space reaches Jump by way of the pad: the gameplay key bindings turn it into button 10, and the
// "default" map turns that button into the action. Both the pushed map and context 2 are needed.
TEST_F(InputDevices, SpaceJumpsForOneFrameInPlayAndAnExclusiveMapHidesIt)
{
    OpenDefaultMaps();
    MorvekInput& input = Start();
    ASSERT_TRUE(input.IsUsingKeyboardAndMouse());
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    input.SetInputContext(2);
    input.Update(0.016f);   // the gameplay set takes over from the next update
    ASSERT_TRUE(input.GetKeyboardAndMouseBindings().IsGameplaySetActive());
    uint32_t status = 0;
    input.GetControllerStatus(&status, 0);
    EXPECT_EQ(status, 2u) << "keyboard and mouse connect port 0";

    Key(SDL_SCANCODE_SPACE, true);
    std::vector<std::pair<bool, bool>> frames;   // (pressed, down)
    for (int frame = 0; frame < 3; ++frame) {
        input.Update(0.016f);
        frames.emplace_back(Pressed("Jump"), Down("Jump"));
    }
    EXPECT_EQ(frames, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, true}}));

    Key(SDL_SCANCODE_SPACE, false);
    input.Update(0.016f);
    EXPECT_TRUE(Released("Jump"));
    input.Update(0.016f);
    EXPECT_FALSE(Released("Jump"));

    Key(SDL_SCANCODE_SPACE, true);
    input.Update(0.016f);
    EXPECT_TRUE(Down("Jump"));
    // No Update() follows. The "menu" map, pushed with true as its third argument, blocks the map
    // below it at once, although Space is still held.
    input.PushInputMap("menu", 0, true);
    EXPECT_FALSE(Down("Jump"));
    EXPECT_FALSE(Pressed("Jump"));
}

TEST_F(InputDevices, MovementKeysGiveFullDeflectionInEightDirections)
{
    OpenDefaultMaps();
    MorvekInput& input = Start();
    input.SetInputContext(2);
    input.Update(0.016f);

    // W and D together ask for (1, 1), which has length 1.414. Scaled to length 1 that is 0.7071
    // on each axis, so diagonals deflect no further than straight moves.
    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_D, true);
    input.Update(0.016f);
    EXPECT_NEAR(StickX(), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(StickY(), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::hypot(StickX(), StickY()), 1.0f, 1e-5f);

    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_A, true);
    input.Update(0.016f);
    EXPECT_EQ(StickX(), 0.0f) << "A and D cancel";
    EXPECT_EQ(StickY(), 0.0f);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_D, false);
}

TEST_F(InputDevices, ConfiguredMouseButtonPressesTheJumpButton)
{
    OpenDefaultMaps();
    // Written before Start(), as the assertion right after it expects the configured binding.
    // TearDown() forgets the key again through ConfigKeys().
    Tessary::Win::SetConfigString("Jump", "MOUSE_B2");
    MorvekInput& input = Start();
    ASSERT_EQ(input.GetKeyboardAndMouseBindings().GetGameplayBindings()[kJump].source,
              KeyboardAndMouseBindingManager::kSourceMouseButton);
    input.PushInputMap("default", 0);
    input.SetInputContext(2);
    input.Update(0.016f);

    Key(SDL_SCANCODE_SPACE, true);
    input.Update(0.016f);
    EXPECT_FALSE(Down("Jump")) << "Space no longer jumps";
    Key(SDL_SCANCODE_SPACE, false);

    MouseButton(SDL_BUTTON_MIDDLE, true);
    input.Update(0.016f);
    EXPECT_EQ(input.GetPadButtonState(0, kJump), kInputPressed);
    EXPECT_TRUE(Pressed("Jump"));
    MouseButton(SDL_BUTTON_MIDDLE, false);
    input.Update(0.016f);
    EXPECT_TRUE(Released("Jump"));
}

TEST_F(InputDevices, AKeyHeldBeforeAMovieDoesNotSkipIt)
{
    MorvekInput& input = Start();
    // The test does not own this handler, so the flag is cleared before use and again at the end,
    // and the handler is taken off the input object before that goes away.
    MorvekMovieInputHandler& movie = MorvekGetMovieInputHandler();
    Key(SDL_SCANCODE_RETURN, true);
    input.Update(0.016f);

    movie.skipRequested = false;
    ASSERT_EQ(input.AddInputHandler(&movie), kInputOk);
    input.Update(0.016f);
    input.Update(0.016f);
    EXPECT_FALSE(movie.skipRequested) << "a held key is reported as held";

    Pad(0.9f, 0.0f, 0.5f, 0.5f);   // stick and mouse movement
    const uint8_t none[8] = {};
    input.SetMouseMode(2);
    input.SetMouseState(20, 5, 0, none, 8);
    EXPECT_FALSE(movie.skipRequested) << "movement never skips";
    // The release needs an update of its own. Without it the poll would find the key down both
    // times and report no new press.
    Key(SDL_SCANCODE_RETURN, false);
    input.Update(0.016f);
    Key(SDL_SCANCODE_RETURN, true);
    input.Update(0.016f);
    EXPECT_TRUE(movie.skipRequested);
    Key(SDL_SCANCODE_RETURN, false);
    input.RemoveInputHandler(&movie);
    movie.skipRequested = false;
}

// Follows one key through a pause: pressed while active, let go while inactive, and reported as
// released at the first update after activation, because the poll then reads the current key
// state.
TEST_F(InputDevices, InactiveApplicationFreezesTheStates)
{
    OpenDefaultMaps();
    MorvekInput& input = Start();
    input.PushInputMap("default", 0);
    input.SetInputContext(2);
    input.Update(0.016f);

    Key(SDL_SCANCODE_SPACE, true);
    input.Update(0.016f);
    EXPECT_TRUE(Pressed("Jump"));
    SetAppActive(false);
    Key(SDL_SCANCODE_SPACE, false);
    input.Update(0.016f);
    EXPECT_FALSE(Pressed("Jump")) << "the transition still decays";
    EXPECT_TRUE(Down("Jump")) << "but the release is not seen";
    SetAppActive(true);
    input.Update(0.016f);
    EXPECT_TRUE(Released("Jump"));
}

TEST_F(InputDevices, AWindowBehindOthersDoesNotRaiseTheCursorCountEveryFrame)
{
    // A window that is not the front one (no window is in front here); the
    // device layer only passes it along.
    alignas(16) static char notInFront[64];
    mInput = std::make_unique<MorvekInput>();
    ASSERT_EQ(mInput->Initialize(true, false, true, true, true, reinterpret_cast<HWND_Mac*>(notInFront)), kInputOk);
    mInput->SetMouseMode(2);
    mInput->Update(0.016f);
    // The baseline is taken after one update, so what that update does to the count is left out.
    // The next five must add nothing.
    const int shown = QEL::GetCursorShowCount();
    for (int frame = 0; frame < 5; ++frame)
        mInput->Update(0.016f);
    EXPECT_EQ(QEL::GetCursorShowCount(), shown);
}

// Steps are n/19 for whole n from 1 to 19. Step 11 sets 1.0, step 1 sets 0.85 and step 19 sets
// 1.08; 0.5 (9.5 steps) and 0.0 match no step and keep the last value. Before the first set the
// getter returns 11/19 itself.
TEST(MouseSensitivity, OnlyTheNineteenSliderStepsChangeIt)
{
    MorvekInput input;
    EXPECT_FLOAT_EQ(input.GetMouseSensitivity(), 11.0f / 19.0f);
    input.SetMouseSensitivity(11.0f / 19.0f);
    EXPECT_EQ(input.GetMouseSensitivity(), 1.0f);
    input.SetMouseSensitivity(0.5f);
    EXPECT_EQ(input.GetMouseSensitivity(), 1.0f);
    input.SetMouseSensitivity(0.0f);
    EXPECT_EQ(input.GetMouseSensitivity(), 1.0f);
    input.SetMouseSensitivity(1.0f / 19.0f);
    EXPECT_EQ(input.GetMouseSensitivity(), 0.85f);
    input.SetMouseSensitivity(1.0f);
    EXPECT_EQ(input.GetMouseSensitivity(), 1.08f);
}

// ---------------------------------------------------------------------------
// The wired pad of the IOKit stand-in, behind XInput pad 0.

using Packet = std::vector<UInt8>;

class InputPads : public InputTest {
protected:
    static void SetUpTestSuite()
    {
        InputTest::SetUpTestSuite();
        // The switch outlasts this suite, so InputJoystick turns it on again in its own suite
        // setup.
        MacStandIn::SetSdlPadsEnabled(false);
    }

    void SetUp() override
    {
        InputTest::SetUp();
        Tessary::Win::SetConfigString("IsKBAndMouse", "FALSE");
        SetAppActive(true);
        XINPUT_STATE state{};
        XInputGetState(0, &state);   // starts pad discovery on this thread
    }

    void TearDown() override
    {
        // The input object is destroyed before its devices. The final Pump() lets the removals
        // arrive within this test, not the next.
        InputTest::TearDown();
        for (io_service_t service : mAdded)
            MacStandIn::RemoveTestDevice(service);
        Pump();
    }

    static void Pump()
    {
        // With a timeout of 0 each call makes one pass over the run loop. Ten passes also cover
        // callbacks that schedule more work.
        for (int i = 0; i < 10; ++i)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    }

    io_service_t Plug()
    {
        MacStandIn::PadDeviceDescription d;
        d.vendor = 0x045E;
        d.product = 0x028E;
        d.location = 0x100;
        mAdded.push_back(MacStandIn::AddTestDevice(d));
        Pump();
        return mAdded.back();
    }

    void Unplug(io_service_t pad)
    {
        MacStandIn::RemoveTestDevice(pad);
        // The pad must come from Plug(), because erase() needs a found element. Taking it off the
        // list keeps TearDown() from removing it a second time.
        mAdded.erase(std::find(mAdded.begin(), mAdded.end(), pad));
        Pump();
    }

    // Builds a 20-byte report whose second byte is its length. Buttons and sticks go low byte
    // first: 32767 becomes FF 7F and -32768 becomes 00 80. The cast to uint16_t makes the shift
    // work on the bit pattern of negative values.
    static Packet Report(UInt16 buttons, UInt8 lt, UInt8 rt, int16_t lx, int16_t ly)
    {
        Packet p(20, 0);
        p[1] = 20;
        p[2] = UInt8(buttons);
        p[3] = UInt8(buttons >> 8);
        p[4] = lt;
        p[5] = rt;
        p[6] = UInt8(uint16_t(lx));
        p[7] = UInt8(uint16_t(lx) >> 8);
        p[8] = UInt8(uint16_t(ly));
        p[9] = UInt8(uint16_t(ly) >> 8);
        return p;
    }

    std::vector<io_service_t> mAdded;
};

struct ButtonLog : MorvekInputHandler {
    void OnButton(int controller, int button, uint32_t state) override { log.push_back({controller, button, int(state)}); }
    std::vector<std::array<int, 3>> log;
};

TEST_F(InputPads, ButtonsTriggersAndUnpluggingReachControllerZero)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"), MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}})}});
    MorvekInput& input = Start();
    ASSERT_FALSE(input.IsUsingKeyboardAndMouse());
    input.PushInputMap("default", 0);
    // A local object, so it has to be removed before the test returns; the input object lives on
    // in the fixture until TearDown().
    ButtonLog buttons;
    input.AddInputHandler(&buttons);

    const io_service_t pad = Plug();
    MacStandIn::FeedUsbPacket(pad, Report(XINPUT_GAMEPAD_A, 0, 200, 32767, 0));
    input.Update(0.016f);
    uint32_t status = 0;
    input.GetControllerStatus(&status, 0);
    EXPECT_EQ(status, 2u);
    EXPECT_TRUE(Pressed("Jump"));
    float x = 0;
    input.GetStickX(&x, 0, 0);
    EXPECT_FLOAT_EQ(x, 1.0f);

    input.Update(0.016f);
    EXPECT_EQ(input.GetPadButtonState(0, 10), kInputDown) << "held across frames";
    bool inRange = false;
    // Button 15 is the right trigger. The bounds are fractions of 255 cut to whole numbers: 0.75 x
    // 255 = 191.25 gives 191, which 200 reaches, and 0.8 x 255 gives 204, which it does not.
    EXPECT_EQ(input.IsButtonPressureInRange(&inRange, 15, 0.75f, 1.0f, 0), kInputOk);
    EXPECT_TRUE(inRange) << "200 lies in [191, 255]";
    EXPECT_EQ(input.IsButtonPressureInRange(&inRange, 15, 0.8f, 1.0f, 0), kInputOk);
    EXPECT_FALSE(inRange) << "200 lies below 204";

    Unplug(pad);
    // Cleared after unplugging, so the log shows what the loss causes: one entry for A (10) and
    // one for the trigger (15), not one per update.
    buttons.log.clear();
    input.Update(0.016f);
    input.Update(0.016f);
    input.Update(0.016f);
    EXPECT_EQ(buttons.log, (std::vector<std::array<int, 3>>{{0, 10, 3}, {0, 15, 3}})) << "zeroed once";
    input.GetStickX(&x, 0, 0);
    EXPECT_EQ(x, 0.0f);
    input.GetControllerStatus(&status, 0);
    EXPECT_EQ(status, 0u);

    Plug();
    input.Update(0.016f);
    input.GetControllerStatus(&status, 0);
    EXPECT_EQ(status, 2u) << "connected again after the capability query";
    input.RemoveInputHandler(&buttons);
}

TEST_F(InputPads, RumbleOfBothMotorsKeepsBothRunningUntilItsTimeIsUp)
{
    MorvekInput& input = Start();
    const io_service_t pad = Plug();
    input.Update(0.016f);
    const size_t before = MacStandIn::WrittenUsbPackets(pad).size();

    // Both motors at strength 1.0, sent as 255, for 0.5 seconds. The packet goes out without an
    // Update(). At 0.3 s the motors still run; at 0.6 s the time is up and zeros are written.
    EXPECT_EQ(input.Rumble(2, 1.0f, 0.5f, 0), kInputOk);
    Pump();
    const auto written = MacStandIn::WrittenUsbPackets(pad);
    ASSERT_GT(written.size(), before);
    EXPECT_EQ(written.back(), (Packet{0x00, 0x08, 0x00, 255, 255, 0, 0, 0}));

    input.Update(0.3f);
    Pump();
    EXPECT_EQ(MacStandIn::WrittenUsbPackets(pad).back(), (Packet{0x00, 0x08, 0x00, 255, 255, 0, 0, 0}));
    input.Update(0.3f);
    Pump();
    EXPECT_EQ(MacStandIn::WrittenUsbPackets(pad).back(), (Packet{0x00, 0x08, 0x00, 0, 0, 0, 0, 0}));

    input.SetRumbleDisabled(true);
    const size_t quiet = MacStandIn::WrittenUsbPackets(pad).size();
    EXPECT_EQ(input.Rumble(0, 1.0f, 1.0f, 0), kInputOk);
    Pump();
    EXPECT_EQ(MacStandIn::WrittenUsbPackets(pad).size(), quiet);
}

// ---------------------------------------------------------------------------
// An SDL virtual joystick behind DirectInput, with "ControllerConfig.txt".

class InputJoystick : public InputTest {
protected:
    static void SetUpTestSuite()
    {
        InputTest::SetUpTestSuite();
        MacStandIn::SetSdlPadsEnabled(true);
    }

    void SetUp() override
    {
        InputTest::SetUp();
        Tessary::Win::SetConfigString("IsKBAndMouse", "FALSE");
        SetAppActive(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        mIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 8, 1);
        ASSERT_GE(mIndex, 0) << SDL_GetError();
        mSdl = SDL_JoystickOpen(mIndex);
        ASSERT_NE(mSdl, nullptr);
        // Every virtual stick has the same vendor and product, so the calibration
        // an earlier test's stick saved would be loaded for this one: a stick swept
        // one way only then reads full deflection at rest. Start with none.
        char key[32];
        std::snprintf(key, sizeof key, "Joystick %08x:%08x", SDL_JoystickGetVendor(mSdl), SDL_JoystickGetProduct(mSdl));
        ForgetConfig(key);
    }

    void TearDown() override
    {
        // The input object goes before the joystick it reads. The rest undoes SetUp() in reverse
        // order, with SDL_QuitSubSystem() balancing the counted SDL_InitSubSystem().
        InputTest::TearDown();
        SDL_JoystickClose(mSdl);
        SDL_JoystickDetachVirtual(mIndex);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // One layout record: the name, then buttons 0-5, 7-15 and the four stick slots.
    static std::string Record(const std::string& name, const std::vector<std::string>& elements)
    {
        std::string text = "Name:" + name + "\n";
        // 6 + 9 + 4 = 19 slots. Button 6 has none, so slot 6 is button 7, and slots 15 to 18 are
        // the sticks. Slots past the end of the list become NULL; an empty string is written as it
        // is.
        for (size_t i = 0; i < 19; ++i)
            text += "Slot " + std::to_string(i) + ":" + (i < elements.size() ? elements[i] : "NULL") + "\n";
        return text;
    }

    void Settle()
    {
        // The first update after a change reports a transition. The further ones let it decay, so
        // tests can expect plain kInputDown or kInputUp.
        for (int i = 0; i < 3; ++i)
            mInput->Update(0.016f);
    }

    int mIndex = -1;
    SDL_Joystick* mSdl = nullptr;
};

TEST_F(InputJoystick, LayoutOfTheProductMapsHatsAndAxes)
{
    // The stream is a temporary, so the file is closed at the end of this statement, before
    // Start() runs. The empty strings fill the button slots left over, which puts LX, LY, LRX and
    // SLIDER_2 in the stick slots.
    std::ofstream("ControllerConfig.txt")
        << Record(SDL_JoystickName(mSdl), {"POV_1_UP", "BUTTON_3", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                           "LX", "LY", "LRX", "SLIDER_2"});
    MorvekInput& input = Start();
    ASSERT_TRUE(input.GetDirectInputBindings().GetDevice() != nullptr);
    Settle();
    ASSERT_TRUE(input.GetDirectInputBindings().IsActive());

    SDL_JoystickSetVirtualHat(mSdl, 0, SDL_HAT_UP);
    // Virtual buttons count from 0 but the names count from 1: index 2 is BUTTON_3, mapped to pad
    // button 1.
    SDL_JoystickSetVirtualButton(mSdl, 2, 1);
    SDL_JoystickSetVirtualAxis(mSdl, 1, -32768);
    SDL_JoystickSetVirtualAxis(mSdl, 1, -32768);
    Settle();
    EXPECT_EQ(input.GetPadButtonState(0, 0), kInputDown) << "straight up";
    EXPECT_EQ(input.GetPadButtonState(0, 1), kInputDown) << "BUTTON_3";
    float y = 0;
    input.GetStickY(&y, 0, 0);
    EXPECT_NEAR(y, 1.0f, 1e-3f) << "up on the device is +1 after the negation";

    SDL_JoystickSetVirtualHat(mSdl, 0, SDL_HAT_RIGHTUP);
    Settle();
    EXPECT_EQ(input.GetPadButtonState(0, 0), kInputUp) << "a diagonal is no direction";
}

TEST_F(InputJoystick, UnknownProductUsesTheEmptyDefault)
{
    std::ofstream("ControllerConfig.txt") << Record("Some Other Stick", {"BUTTON_1", "BUTTON_2"});
    MorvekInput& input = Start();
    Settle();
    // Moves BUTTON_1 and the first axis to the full. The record is for another product name, so
    // neither may reach the pad.
    SDL_JoystickSetVirtualButton(mSdl, 0, 1);
    SDL_JoystickSetVirtualAxis(mSdl, 0, 32767);
    Settle();
    EXPECT_EQ(input.GetPadButtonState(0, 0), kInputUp);
    float x = 1;
    input.GetStickX(&x, 0, 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(input.GetDirectInputBindings().GetLayouts().count("Default"), 1u);
}

} // namespace
