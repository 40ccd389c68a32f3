// Game code reaches all of this through <windows.h> and <dinput.h>, beside the shell's front ends.
#include <dinput.h>
#include <windows.h>

#include "platform/shell/Alerts.h"
#include "platform/shell/GameInternal.h"
#include "platform/input/DIKeyboardMac.h"
#include "platform/input/DIMouseMac.h"
#include "platform/input/DirectInputMac.h"

#include "platform/win32/Cursors.h"
#include "platform/shell/ShellCore.h"
#include "platform/win32/ShellBridge.h"

#include <Carbon/Events.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGRemoteOperation.h>
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test a fresh reference to the DirectInput object and, on request, an acquired
// keyboard or mouse. Key and SendMouse feed in input, and Read takes buffered records out. The key
// map, the click mappings, the inactive flag and the event queues are shared by the whole process,
// so SetUp and TearDown put them back to a known state around each test.
class DirectInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before any device is acquired: a foreground keyboard refuses Acquire while this
        // is set, and a test that stopped halfway could have left it so.
        QEL::gApplicationInactive = false;
        QEL::SetClickMappingsForTest(false, false, false);
        MacStandIn::ClearKeys();
        QEL::ClearKeyMap();
        MacStandIn::EnableInputEvents();
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&mInput), nullptr), S_OK);
    }

    void TearDown() override
    {
        if (mKeyboard)
            mKeyboard->Release();
        if (mMouse) {
            // An exclusive mouse hides the cursor and unlinks it from the mouse. Unacquire undoes
            // both, so it runs while the test still holds its reference, before the cursor state
            // can leak into the next test.
            mMouse->Unacquire();
            mMouse->Release();
        }
        mInput->Release();
        // Empties both the Carbon queue and the SDL queue that feeds it, so that input left unread
        // by one test is not delivered to the next.
        FlushEventQueue(GetMainEventQueue());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MacStandIn::ClearKeys();
        QEL::ClearKeyMap();
    }

    // Call it once per test: the pointer is overwritten by a second call, while TearDown releases
    // just one reference. The checks are EXPECT because the ASSERT macros return without a value
    // and so cannot stand in a function that returns one.
    LPDIRECTINPUTDEVICE8A Keyboard()
    {
        EXPECT_EQ(mInput->CreateDevice(GUID_SysKeyboard, &mKeyboard, nullptr), S_OK);
        EXPECT_EQ(mKeyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
        EXPECT_EQ(mKeyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), S_OK);
        EXPECT_EQ(mKeyboard->Acquire(), S_OK);
        return mKeyboard;
    }

    // Same rules as Keyboard. The default level shares the mouse and leaves the cursor alone;
    // tests of cursor hiding pass DISCL_EXCLUSIVE instead.
    LPDIRECTINPUTDEVICE8A Mouse(DWORD flags = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)
    {
        EXPECT_EQ(mInput->CreateDevice(GUID_SysMouse, &mMouse, nullptr), S_OK);
        EXPECT_EQ(mMouse->SetDataFormat(&c_dfDIMouse2), S_OK);
        EXPECT_EQ(mMouse->SetCooperativeLevel(nullptr, flags), S_OK);
        EXPECT_EQ(mMouse->Acquire(), S_OK);
        return mMouse;
    }

    // Puts an SDL key through the Carbon event translation, as the event loop does.
    static void Key(SDL_Scancode code, bool down)
    {
        SDL_Event e {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
        EventRef event = nullptr;
        // Pulls events until the queue is empty and sends them nowhere: the key state is updated
        // by the translation on the way out of the queue. Pulling an event passes its reference to
        // the caller, hence the release.
        while (ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event) == noErr)
            ReleaseEvent(event);
    }

    // Builds one Carbon mouse event and hands it directly to the application's handlers, past the
    // queue, so its effect is in place on return. dx and dy are movements, not positions, and
    // buttons count from 1. Every parameter is set whatever the kind, with zero for those a test
    // leaves out.
    static void SendMouse(UInt32 kind, float dx = 0, float dy = 0, EventMouseButton button = 0, UInt32 modifiers = 0,
                          SInt32 wheel = 0)
    {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kind, 0, kEventAttributeNone, &event);
        const HIPoint delta {dx, dy};
        SetEventParameter(event, kEventParamMouseDelta, typeHIPoint, sizeof delta, &delta);
        SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
        const EventMouseWheelAxis axis = kEventMouseWheelAxisY;
        SetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof axis, &axis);
        SetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, sizeof wheel, &wheel);
        SendEventToEventTarget(event, GetApplicationEventTarget());
        ReleaseEvent(event);
    }

    std::vector<DIDEVICEOBJECTDATA> Read(LPDIRECTINPUTDEVICE8A device, DWORD count, HRESULT* result = nullptr)
    {
        std::vector<DIDEVICEOBJECTDATA> records(count);
        // Goes in as the room available and comes back as the number of records delivered, to
        // which the vector is then cut. A size below the count asked for therefore means that the
        // device had no more to give.
        DWORD got = count;
        const HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &got, 0);
        if (result)
            *result = hr;
        records.resize(got);
        return records;
    }

    LPDIRECTINPUT8A mInput = nullptr;
    LPDIRECTINPUTDEVICE8A mKeyboard = nullptr;
    LPDIRECTINPUTDEVICE8A mMouse = nullptr;
};

TEST_F(DirectInput, CreateReturnsTheOneObjectAndRejectsOtherInterfaces)
{
    LPDIRECTINPUT8A second = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInputA, reinterpret_cast<LPVOID*>(&second), nullptr), S_OK);
    EXPECT_EQ(second, mInput);
    // Release returns the references left. The second create added one to the fixture's own, so 1
    // remains; 0 would mean the object was handed out without being counted.
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IUnknown, reinterpret_cast<LPVOID*>(&second), nullptr), E_NOTIMPL);
    LPDIRECTINPUTDEVICE8A device = nullptr;
    // IID_IUnknown is used here simply as an identifier that names no device.
    EXPECT_EQ(mInput->CreateDevice(IID_IUnknown, &device, nullptr), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(mInput->CreateDevice(GUID_Joystick, &device, nullptr), REGDB_E_CLASSNOTREG);  // no device identity
}

TEST_F(DirectInput, KeyboardIsASingletonWithFormatAndSizeChecks)
{
    Keyboard();
    LPDIRECTINPUTDEVICE8A again = nullptr;
    ASSERT_EQ(mInput->CreateDevice(GUID_SysKeyboard, &again, nullptr), S_OK);
    EXPECT_EQ(again, mKeyboard);
    // CreateDevice counted a reference even though it returned the existing object, so this one is
    // given back at once and the fixture's stays valid.
    again->Release();
    EXPECT_EQ(mKeyboard->SetDataFormat(&c_dfDIMouse), E_INVALIDARG);
    DIDEVICEINSTANCEA info {};
    // Any size other than the record's true 580 bytes will do to provoke the refusal.
    info.dwSize = 500;
    EXPECT_EQ(mKeyboard->GetDeviceInfo(&info), E_INVALIDARG);
    info.dwSize = sizeof info;
    ASSERT_EQ(mKeyboard->GetDeviceInfo(&info), S_OK);
    EXPECT_EQ(info.dwDevType, 0x13u);
    EXPECT_STREQ(info.tszProductName, "Keyboard");
    EXPECT_EQ(info.wUsagePage, 7);
    BYTE state[256];
    // The keyboard state is one byte for each of 256 key codes, and a buffer one byte short is
    // refused. This is checked while the keyboard is still acquired, so that the error can only
    // come from the size.
    EXPECT_EQ(mKeyboard->GetDeviceState(255, state), E_INVALIDARG);
    mKeyboard->Unacquire();
    EXPECT_EQ(mKeyboard->GetDeviceState(256, state), DIERR_NOTACQUIRED);
}

TEST_F(DirectInput, KeyboardStateMarksSpaceWhileItIsDown)
{
    Keyboard();
    BYTE state[256];
    Key(SDL_SCANCODE_SPACE, true);
    ASSERT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
    // The state is indexed by DirectInput key code, 0x39 for the space bar, not by SDL scancode. A
    // key that is down has the byte 0x80.
    EXPECT_EQ(state[0x39], 0x80);
    Key(SDL_SCANCODE_SPACE, false);
    ASSERT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[0x39], 0);
}

// Presses shorter than a frame, as a quick click or a masher's tap gives
// them: the keys go through the program's own loop (the message pump, whose
// keyboard translation keeps the shell's key map) and the clicks through the
// mouse's handler, all of a row's changes between two state reads. Each read
// shows a key or button at most one change on: a press let go before the
// read is down for it and up for the next, a second press a read later.
TEST_F(DirectInput, APressLetGoBetweenTwoStateReadsIsDownForOneRead)
{
    Keyboard();
    Mouse();
    // Takes up to sixteen messages without waiting, well above the four changes that the longest
    // row makes before one read. The messages are thrown away, as only the key map that the pump
    // keeps up to date matters here.
    const auto loop = [] {
        MSG message;
        for (int i = 0; i < 16; ++i)
            PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    };
    // Entry i of changes is applied just before read i. In the double tap, all four changes come
    // before the first read, yet the reads give down, up, down, up, up: one change for each read
    // until none is left.
    struct Row {
        const char* what;
        std::vector<std::vector<bool>> changes;   // before each read, the changes in order (true down)
        std::vector<bool> reads;                   // down in each read
    };
    const Row rows[] = {
        {"a tap between two reads", {{true, false}, {}, {}}, {true, false, false}},
        {"a press held over a read", {{true}, {}, {false}, {}}, {true, true, false, false}},
        {"a double tap between two reads", {{true, false, true, false}, {}, {}, {}, {}}, {true, false, true, false, false}},
        {"a release and a new press between two reads", {{true}, {false, true}, {}, {false}, {}},
         {true, false, true, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Keyboard and mouse run through the same row. Each row ends with the key or button let go
        // and with a last read that shows it up, so the next run starts with nothing held and no
        // change pending.
        for (const bool keyboard : {true, false}) {
            SCOPED_TRACE(keyboard ? "the Q key" : "the left button");
            std::vector<bool> seen;
            for (size_t read = 0; read < row.reads.size(); ++read) {
                for (const bool down : read < row.changes.size() ? row.changes[read] : std::vector<bool>{}) {
                    if (keyboard) {
                        SDL_Event e {};
                        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                        e.key.keysym.scancode = SDL_SCANCODE_Q;
                        SDL_PushEvent(&e);
                    } else {
                        SendMouse(down ? kEventMouseDown : kEventMouseUp, 0, 0, 1);
                    }
                }
                // Run for the mouse too, though its clicks have already reached the handler, so
                // that both devices are read under the same conditions.
                loop();
                if (keyboard) {
                    BYTE state[256];
                    ASSERT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
                    seen.push_back(state[0x10] == 0x80);
                } else {
                    DIMOUSESTATE2 state {};
                    ASSERT_EQ(mMouse->GetDeviceState(sizeof state, &state), S_OK);
                    seen.push_back(state.rgbButtons[0] == 0x80);
                }
            }
            // Compares the whole sequence, so a failure shows at which read a press was lost,
            // repeated or came late.
            EXPECT_EQ(seen, row.reads);
        }
    }
}

// Posted keyboard and mouse events go the way the user's own do: through
// the event queue into the keyboard's state and the mouse's movement.
TEST_F(DirectInput, PostedKeysAndMouseMovesArriveAsTheUsersOwn)
{
    Keyboard();
    Mouse();
    // The application's loop: each queued event goes to its targets.
    const auto pump = [] {
        EventRef event = nullptr;
        while (ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event) == noErr) {
            // Dispatching is needed here, unlike in Key: mouse movement and buttons reach the
            // device through an event handler, which pulling an event from the queue does not
            // call.
            SendEventToEventTarget(event, GetEventDispatcherTarget());
            ReleaseEvent(event);
        }
    };
    BYTE state[256];
    // The posted code is the Mac virtual key code, 0x0D for W, while the state below is indexed by
    // the DirectInput code of the same key, 0x11.
    ASSERT_EQ(CGPostKeyboardEvent(0, 0x0D, true), kCGErrorSuccess);   // W
    pump();
    ASSERT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[0x11], 0x80);
    ASSERT_EQ(CGPostKeyboardEvent(0, 0x0D, false), kCGErrorSuccess);
    pump();
    ASSERT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
    EXPECT_EQ(state[0x11], 0);
    EXPECT_EQ(CGPostKeyboardEvent(0, 0x7F, true), kCGErrorIllegalArgument) << "no key has that code";

    Point at;
    GetGlobalMouse(&at);
    // The call takes an absolute position, so the target is worked out from where the pointer is
    // now. From (400, 300) it would post (700, 280), and the mouse must report the difference, 300
    // and -20.
    ASSERT_EQ(CGPostMouseEvent(CGPoint{double(at.h) + 300.0, double(at.v) - 20.0}, true, 1, false), kCGErrorSuccess);
    pump();
    DIMOUSESTATE2 moved {};
    ASSERT_EQ(mMouse->GetDeviceState(sizeof moved, &moved), S_OK);
    EXPECT_EQ(moved.lX, 300);
    EXPECT_EQ(moved.lY, -20);
    EXPECT_EQ(CGPostMouseEvent(CGPoint{0.0, 0.0}, true, 0, false), kCGErrorIllegalArgument);

    // The buttons after the primary one, each a state of its own, posted
    // twice over before the queue is read and once the same again.
    struct Buttons {
        bool left, right;
        BYTE wantLeft, wantRight;
    };
    // Each row changes one button against the row before: right down, left down, right up, left
    // up. A button that wrongly followed its neighbour would show in the other column.
    for (const Buttons& b : {Buttons{false, true, 0, 0x80}, Buttons{true, true, 0x80, 0x80}, Buttons{true, false, 0x80, 0},
                             Buttons{false, false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(b.left) + " " + std::to_string(b.right));
        GetGlobalMouse(&at);
        // The pointer's present position is posted with the move flag off, so only the buttons
        // matter. The second, equal post describes a state already reached and must leave the
        // reading as it is.
        ASSERT_EQ(CGPostMouseEvent(CGPoint{double(at.h), double(at.v)}, false, 2, boolean_t(b.left), boolean_t(b.right)),
                  kCGErrorSuccess);
        ASSERT_EQ(CGPostMouseEvent(CGPoint{double(at.h), double(at.v)}, false, 2, boolean_t(b.left), boolean_t(b.right)),
                  kCGErrorSuccess);
        pump();
        DIMOUSESTATE2 pressed {};
        ASSERT_EQ(mMouse->GetDeviceState(sizeof pressed, &pressed), S_OK);
        EXPECT_EQ(pressed.rgbButtons[0], b.wantLeft);
        EXPECT_EQ(pressed.rgbButtons[1], b.wantRight);
    }
}

TEST_F(DirectInput, ForegroundKeyboardIsLostWhileTheApplicationIsInactive)
{
    Keyboard();
    BYTE state[256];
    QEL::gApplicationInactive = true;
    EXPECT_EQ(mKeyboard->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    EXPECT_EQ(mKeyboard->Acquire(), DIERR_NOTACQUIRED);
    // Becoming active again does not bring the keyboard back: the next read still fails, and reads
    // work only after a new Acquire. A game loop must therefore answer DIERR_NOTACQUIRED by
    // acquiring again.
    QEL::gApplicationInactive = false;
    EXPECT_EQ(mKeyboard->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    EXPECT_EQ(mKeyboard->Acquire(), S_OK);
    EXPECT_EQ(mKeyboard->GetDeviceState(256, state), S_OK);
}

TEST_F(DirectInput, BufferedKeyboardReportsPressesReleasesAndCapsLockToggles)
{
    Keyboard();
    Read(mKeyboard, 16);  // start from the current keys
    Key(SDL_SCANCODE_A, true);
    auto records = Read(mKeyboard, 16);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dwOfs, 0x1Eu);
    EXPECT_EQ(records[0].dwData, 0x80u);
    Key(SDL_SCANCODE_A, false);
    records = Read(mKeyboard, 16);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dwData, 0u);
    // Only required to be above zero; the exact number depends on the events that came before.
    EXPECT_GT(records[0].dwSequence, 0u);

    // Caps Lock pressed twice: each toggle reads as a press and a release.
    for (int toggle = 0; toggle < 2; ++toggle) {
        // One press and release of the key is one toggle. The first turns the lock on and the
        // second turns it off, and both must give the same two records, or a game would see a key
        // held down for as long as the lock is on.
        Key(SDL_SCANCODE_CAPSLOCK, true);
        Key(SDL_SCANCODE_CAPSLOCK, false);
        records = Read(mKeyboard, 16);
        ASSERT_EQ(records.size(), 2u) << toggle;
        EXPECT_EQ(records[0].dwOfs, 0x3Au);
        EXPECT_EQ(records[0].dwData, 0x80u);
        EXPECT_EQ(records[1].dwOfs, 0x3Au);
        EXPECT_EQ(records[1].dwData, 0u);
    }
}

TEST_F(DirectInput, BufferedKeyboardKeepsChangesBeyondTheCountForTheNextRead)
{
    Keyboard();
    Read(mKeyboard, 16);
    for (SDL_Scancode code : {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T})
        Key(code, true);
    // Five keys are down and there is room for three, so the other two must wait for the next
    // read.
    auto first = Read(mKeyboard, 3);
    EXPECT_EQ(first.size(), 3u);  // all of the count, not one short
    auto rest = Read(mKeyboard, 16);
    EXPECT_EQ(rest.size(), 2u);   // nothing lost
    DWORD count = 4;
    // With no record buffer the call still succeeds, and the count drops from 4 to 0 because both
    // reads above have emptied the queue. A count of zero, tried next, is an error.
    EXPECT_EQ(mKeyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), S_OK);
    EXPECT_EQ(count, 0u);
    count = 0;
    EXPECT_EQ(mKeyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), E_INVALIDARG);
}

TEST_F(DirectInput, MouseQueueHoldsTheNewest128EventsThenReportsOverflow)
{
    Mouse();
    // Each move is one event on the X axis with its own number as the distance. 130 moves into 128
    // places push out 1 and 2, so the oldest one left is 3.
    for (int i = 1; i <= 130; ++i)
        SendMouse(kEventMouseMoved, static_cast<float>(i), 0);
    // The cast reaches the concrete mouse class, because the interface has no call that gives the
    // queue's length without reading it.
    EXPECT_EQ(static_cast<IDirectInputDeviceA_MacMouse*>(mMouse)->QueuedEvents(), 128u);
    HRESULT result = S_OK;
    auto records = Read(mMouse, 100, &result);
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 100u);
    EXPECT_EQ(records[0].dwOfs, DWORD(DIMOFS_X));
    EXPECT_EQ(records[0].dwData, 3u);  // the two oldest were dropped
    // 128 - 100 leaves 28 records. The overflow was reported by the first read and is not reported
    // again.
    records = Read(mMouse, 100, &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(records.size(), 28u);
    DWORD count = 2;
    // Unlike the keyboard, the mouse refuses a missing record buffer.
    EXPECT_EQ(mMouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), E_INVALIDARG);
}

TEST_F(DirectInput, MouseDataHonoursTheCallersRecordSize)
{
    Mouse();
    SendMouse(kEventMouseDown, 0, 0, 1);
    SendMouse(kEventMouseUp, 0, 0, 1);
    // 28 bytes, a record and 8 of the caller's own. If the device stepped by 20, the second record
    // would land in the first one's extra field and records[1] would not hold the release.
    struct Wide {
        DIDEVICEOBJECTDATA data;
        DWORD extra[2];
    } records[4];
    DWORD count = 4;
    ASSERT_EQ(mMouse->GetDeviceData(sizeof(Wide), &records[0].data, &count, 0), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].data.dwOfs, DWORD(DIMOFS_BUTTON0));
    EXPECT_EQ(records[0].data.dwData, 0x80u);
    EXPECT_EQ(records[1].data.dwOfs, DWORD(DIMOFS_BUTTON0));
    EXPECT_EQ(records[1].data.dwData, 0u);
    count = 4;
    // 12 bytes cannot hold a 20-byte record, so a size below it is refused while a larger one is
    // accepted.
    EXPECT_EQ(mMouse->GetDeviceData(12, &records[0].data, &count, 0), E_INVALIDARG);
}

TEST_F(DirectInput, MouseStateSumsMovementAndReportsButtonsByStateSize)
{
    // Turns on the Command and Option mappings that SetUp switched off. With them, a primary click
    // carrying the modifier counts as another button.
    QEL::SetClickMappingsForTest(true, true, false);
    Mouse();
    SendMouse(kEventMouseMoved, 3, -2);
    SendMouse(kEventMouseMoved, 4, 1);
    SendMouse(kEventMouseDown, 0, 0, 1, cmdKey);     // Command-click: button 1
    SendMouse(kEventMouseDown, 0, 0, 1, optionKey);  // Option-click: button 2
    // Event buttons count from 1 and the state array from 0, so button 5 is checked at index 4. No
    // release is sent for any button in this test, so all three stay down for both reads.
    SendMouse(kEventMouseDown, 0, 0, 5);
    SendMouse(kEventMouseWheelMoved, 0, 0, 0, 0, 3);
    SendMouse(kEventMouseWheelMoved, 0, 0, 0, 0, -2);
    DIMOUSESTATE2 state2 {};
    ASSERT_EQ(mMouse->GetDeviceState(sizeof state2, &state2), S_OK);
    EXPECT_EQ(state2.lX, 7);
    EXPECT_EQ(state2.lY, -1);
    // X and Y add up, 3 + 4 and -2 + 1, but the wheel does not: a sum would be 1. The last event's
    // -2 is reported as -1.
    EXPECT_EQ(state2.lZ, -1);  // only the last step
    EXPECT_EQ(state2.rgbButtons[1], 0x80);
    EXPECT_EQ(state2.rgbButtons[2], 0x80);
    EXPECT_EQ(state2.rgbButtons[4], 0x80);
    DIMOUSESTATE state {};
    ASSERT_EQ(mMouse->GetDeviceState(sizeof state, &state), S_OK);
    // The first read used up the movement, so X starts again from 0, while a held button goes on
    // reading as down.
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    // Room for the three axes and no buttons, which is neither of the two mouse state sizes.
    BYTE small[12];
    EXPECT_EQ(mMouse->GetDeviceState(sizeof small, small), E_INVALIDARG);
}

TEST_F(DirectInput, ExclusiveMouseHidesTheCursorParksItAndSkipsTheFirstMove)
{
    Mouse(DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    // The cursor shows at a count of 0 or more, so one hide takes it from 0 to -1.
    EXPECT_EQ(QEL::GetCursorShowCount(), -1);
    EXPECT_FALSE(MacStandIn::IsMouseAssociated());
    Point where;
    GetGlobalMouse(&where);
    const Rect display = QEL::GameDisplayBounds();
    // The parking place is measured from the corner of the game's display, which need not be at
    // the origin of the global coordinates.
    EXPECT_EQ(where.h, display.left + 320);
    EXPECT_EQ(where.v, display.top + 240);
    // This move must be swallowed: counted, it would make the sums below 51 and 52 instead of 1
    // and 2.
    SendMouse(kEventMouseMoved, 50, 50);
    SendMouse(kEventMouseMoved, 1, 2);
    DIMOUSESTATE state {};
    ASSERT_EQ(mMouse->GetDeviceState(sizeof state, &state), S_OK);
    EXPECT_EQ(state.lX, 1);
    EXPECT_EQ(state.lY, 2);
    // Giving up the mouse must undo both effects of the exclusive level, the hidden cursor and the
    // broken link.
    EXPECT_EQ(mMouse->Unacquire(), S_OK);
    EXPECT_EQ(QEL::GetCursorShowCount(), 0);
    EXPECT_TRUE(MacStandIn::IsMouseAssociated());
}

TEST_F(DirectInput, EnumeratesTheSystemMouseAndKeyboard)
{
    std::vector<DIDEVICEINSTANCEA> seen;
    // Captures nothing, so it converts to the plain function pointer that EnumDevices takes; the
    // vector travels through the reference argument. Each record is copied, as the pointer is good
    // only during the callback.
    auto collect = [](LPCDIDEVICEINSTANCEA instance, LPVOID reference) -> BOOL {
        static_cast<std::vector<DIDEVICEINSTANCEA>*>(reference)->push_back(*instance);
        return DIENUM_CONTINUE;
    };
    EXPECT_EQ(mInput->EnumDevices(DI8DEVCLASS_POINTER, collect, &seen, 0), S_OK);
    EXPECT_EQ(mInput->EnumDevices(DI8DEVCLASS_KEYBOARD, collect, &seen, 0), S_OK);
    // Both calls add to the same vector, so the mouse comes first and the keyboard second, with
    // one device found for each class.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(seen[0].tszInstanceName, "Mouse 1");
    EXPECT_EQ(seen[0].dwDevType, 0x12u);
    EXPECT_TRUE(seen[1].guidInstance == GUID_SysKeyboard);
}

}  // namespace

TEST_F(DirectInput, ModalAlertHandsTheMouseBackAndTakesItAgain)
{
    Mouse(DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_EQ(QEL::GetCursorShowCount(), -1);

    // While a modal alert runs: no clicks reach the game, the cursor is
    // associated with the mouse again and shown.
    QEL::ReleaseInputForModalUI();
    EXPECT_EQ(QEL::GetCursorShowCount(), 0);
    EXPECT_TRUE(MacStandIn::IsMouseAssociated());
    SendMouse(kEventMouseDown, 0, 0, 1);
    // The click made during the alert must not be queued, or the game would act on it once the
    // alert is closed.
    EXPECT_TRUE(Read(mMouse, 4).empty());
    QEL::CaptureInputAfterModalUI();
    EXPECT_EQ(QEL::GetCursorShowCount(), -1);
    EXPECT_FALSE(MacStandIn::IsMouseAssociated());

    // The shell's alerts go through the same link (without a display the
    // alert takes its default button at once).
    QEL::ShowAlert(kAlertNoteAlert, CFSTR("TestAlert"), kQELStandardButton, nullptr, false);
    EXPECT_EQ(QEL::GetCursorShowCount(), -1);
    EXPECT_FALSE(MacStandIn::IsMouseAssociated());
    SendMouse(kEventMouseDown, 0, 0, 1);
    const auto records = Read(mMouse, 4);
    // Exactly one record: the click after the alert arrives, and the one made while the input was
    // released has not been kept for later.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dwOfs, DWORD(DIMOFS_BUTTON0));
}
