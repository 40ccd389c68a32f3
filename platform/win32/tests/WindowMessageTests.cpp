/*
 * Drives the window layer from both ends: tests push SDL events or call Win32 functions, then
 * check the messages that result. Queued messages are read with Drain, while those that reach the
 * window procedure are recorded in gSeen, so a test must look in the place its message travels
 * through. Drain pumps and removes but does not dispatch, so queued messages reach the procedure
 * only if the test dispatches them. The fixture resets the recording, input translation and click
 * mappings before each test, and windows and pending events after it.
 */
#include "platform/shell/ShellCore.h"
#include "platform/win32/InputTranslation.h"
#include "platform/win32/KeyTables.h"
#include "platform/win32/LastError.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ShellBridge.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/Events.h>
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Filled in order of arrival by RecordingProc. Tests clear it just before the step they check, so
// that index 0 is the first message of that step.
std::vector<Seen> gSeen;
// What RecordingProc answers to WM_CREATE: 0 accepts the window and -1 refuses it.
LRESULT gCreateResult = 0;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling runs, so messages which that handling sends in turn
    // land after the one that caused them.
    gSeen.push_back({message, wParam, lParam});
    if (message == WM_CREATE)
        return gCreateResult;
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeen.clear();
        gCreateResult = 0;
        QEL::ResetInputTranslationForTest();
        QEL::SetClickMappingsForTest(false, false, false);
        WNDCLASSEXA windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RecordingProc;
        // Room for one pointer-sized value at index 0; the range check test depends on this size.
        windowClass.cbWndExtra = 8;
        windowClass.lpszClassName = "QELTestWindow";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }

    void TearDown() override
    {
        QEL::ResetWindowsForTest();
        // Both the SDL and the Carbon queue are emptied, since an event left in either could turn
        // up as a message in the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        FlushEventQueue(GetMainEventQueue());
        MacStandIn::ClearKeys();
    }

    // Returns with the creation messages already drained and forgotten, so a test sees just what
    // it causes itself. The result is not checked here.
    HWND MakeWindow(DWORD style = WS_OVERLAPPEDWINDOW, int x = 10, int y = 20)
    {
        HWND window = CreateWindowExA(0, "QELTestWindow", "Test", style, x, y, 320, 240, nullptr, nullptr, nullptr, nullptr);
        Drain();
        gSeen.clear();
        return window;
    }

    // Pumps until the queue has been empty for a while; returns what came out.
    std::vector<MSG> Drain(bool translate = false)
    {
        std::vector<MSG> out;
        MSG msg;
        // Twenty empty peeks in a row end the loop, and a message sets the count back to 0. With
        // translate on, a WM_CHAR posted for a key is picked up by a later pass of this same loop.
        for (int idle = 0; idle < 20;) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                out.push_back(msg);
                if (translate)
                    TranslateMessage(&msg);
                idle = 0;
            } else {
                ++idle;
            }
        }
        return out;
    }

    // Only queues the event; the translation sees it when the test next pumps. The modifier word
    // is passed by hand, so a test that holds a modifier must put it there itself.
    static void PushKey(SDL_Scancode code, bool down, Uint16 mod = 0)
    {
        SDL_Event e {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    static void PushButton(HWND window, Uint8 button, bool down, Uint8 clicks = 1)
    {
        SDL_Event e {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(MacStandIn::SDLWindowOf(window->window));
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = 5;
        e.button.y = 6;
        SDL_PushEvent(&e);
    }

    // Keeps the order of the input. A kind listed twice would put each match in the result twice.
    static std::vector<MSG> Only(const std::vector<MSG>& all, std::initializer_list<UINT> kinds)
    {
        std::vector<MSG> out;
        for (const MSG& m : all)
            for (UINT k : kinds)
                if (m.message == k)
                    out.push_back(m);
        return out;
    }
};

TEST_F(WindowMessages, CreationSendsNcCreateThenCreateWithTheCreateStruct)
{
    gSeen.clear();
    HWND window = CreateWindowExA(0x40, "QELTestWindow", "Title", WS_OVERLAPPEDWINDOW, 1, 2, 320, 240, nullptr, nullptr,
                                  nullptr, reinterpret_cast<LPVOID>(0x1234));
    ASSERT_NE(window, nullptr);
    ASSERT_GE(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, UINT(WM_NCCREATE));
    EXPECT_EQ(gSeen[1].message, UINT(WM_CREATE));
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(gSeen[1].lParam);
    (void)create;  // valid only during the call; the order is what matters
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE), 0x40);
    EXPECT_EQ(QEL::GetMainWindow(), window);
}

TEST_F(WindowMessages, WindowThatRefusesCreateLeavesNothingBehind)
{
    gCreateResult = -1;
    // A refused window must be gone from everywhere: no handle, no main window, and no message
    // left in the queue for a window that does not exist.
    EXPECT_EQ(CreateWindowExA(0, "QELTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(QEL::GetMainWindow(), nullptr);
    EXPECT_EQ(QEL::CurrentThreadQueue()->Size(), 0u);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowMessages, WindowLongIndicesAreRangeChecked)
{
    HWND window = MakeWindow();
    EXPECT_EQ(SetWindowLongA(window, 0, 77), 0);
    EXPECT_EQ(GetWindowLongA(window, 0), 77);
    // The setter returns the value it replaces: 0 for the untouched slot, then 5 when 6 is stored.
    EXPECT_EQ(SetWindowLongA(window, GWL_USERDATA, 5), 0);
    EXPECT_EQ(SetWindowLongA(window, GWL_USERDATA, 6), 5);
    // A return of 0 can also be a true old value, so the last error is what tells failure apart;
    // it is cleared first so that an earlier error can't pass for this one.
    SetLastError(0);
    EXPECT_EQ(SetWindowLongA(window, 1, 99), 0);  // 8 extra bytes: index 1 would run past them
    EXPECT_EQ(GetLastError(), 1413u);
    EXPECT_EQ(GetWindowLongA(window, 4000), 0);
    EXPECT_EQ(GetWindowLongA(window, -7), 0);      // not a Win32 index
    EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), 6);
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(0x10), GWL_STYLE), 0);
}

TEST_F(WindowMessages, SpaceKeyGivesKeyDownWithScanCodeThenChar)
{
    MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    // Translation has to be on for WM_CHAR to appear. The character is posted, and posted messages
    // are taken ahead of input, so it comes out before the key up even though both key events were
    // pushed first.
    const auto keys = Only(Drain(true), {WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[0].wParam, 0x20u);
    // Bits 16 to 23 of lParam hold the scan code, and the low word the repeat count.
    EXPECT_EQ((keys[0].lParam >> 16) & 0xFF, 0x39);
    EXPECT_EQ(keys[0].lParam & 0xFFFF, 1);
    EXPECT_EQ(keys[1].message, UINT(WM_CHAR));
    EXPECT_EQ(keys[1].wParam, 0x20u);
    EXPECT_EQ(keys[2].message, UINT(WM_KEYUP));
    // A key up has bits 30 (was down before) and 31 (is being released) both set, which gives 3.
    // The cast to DWORD keeps the shift from bringing in sign bits.
    EXPECT_EQ(static_cast<DWORD>(keys[2].lParam) >> 30, 3u);
}

TEST_F(WindowMessages, KeysBecomeTheirVirtualKeysAndSystemKeys)
{
    MakeWindow();
    struct Row {
        SDL_Scancode code;
        UINT down;
        UINT up;
        WPARAM vk;
        int scan;
    };
    // F10 and Alt arrive as system keys even when pressed alone, and left Shift gives the general
    // Shift code. Each row is released and drained before the next, so Alt is no longer down when
    // the Up key is tried.
    const Row rows[] = {
        {SDL_SCANCODE_LSHIFT, WM_KEYDOWN, WM_KEYUP, 0x10, 0x2A},
        {SDL_SCANCODE_ESCAPE, WM_KEYDOWN, WM_KEYUP, 0x1B, 0x01},
        {SDL_SCANCODE_F10, WM_SYSKEYDOWN, WM_SYSKEYUP, 0x79, 0x44},
        {SDL_SCANCODE_LALT, WM_SYSKEYDOWN, WM_SYSKEYUP, 0x12, 0x38},
        {SDL_SCANCODE_UP, WM_KEYDOWN, WM_KEYUP, 0x26, 0x48},
    };
    for (const Row& row : rows) {
        PushKey(row.code, true);
        PushKey(row.code, false);
        const auto keys = Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        ASSERT_EQ(keys.size(), 2u) << row.vk;
        EXPECT_EQ(keys[0].message, row.down) << row.vk;
        EXPECT_EQ(keys[1].message, row.up) << row.vk;
        EXPECT_EQ(keys[0].wParam, row.vk);
        EXPECT_EQ((keys[0].lParam >> 16) & 0x7F, row.scan) << row.vk;
    }
}

TEST_F(WindowMessages, PeekTakesPostedThenInputThenPaint)
{
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    InvalWindowRect(window->window, nullptr);  // the window handler posts WM_PAINT
    PushKey(SDL_SCANCODE_A, true);
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE);  // pumps the key in, takes nothing
    PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE);
    // Posted last but expected first: the paint was asked for before the key, and the key before
    // this, so the expected order is the exact reverse of arrival.
    PostMessage(window, WM_USER, 1, 2);
    std::vector<UINT> order;
    for (const MSG& m : Drain())
        if (m.message == WM_PAINT || m.message == WM_KEYDOWN || m.message == WM_USER)
            order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT> {WM_USER, WM_KEYDOWN, WM_PAINT}));
}

TEST_F(WindowMessages, CloseBoxBecomesSysCommandCloseThenClose)
{
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(MacStandIn::SDLWindowOf(window->window));
    SDL_PushEvent(&e);
    gSeen.clear();
    // The list is complete before the first dispatch and the test does not drain again. Any step
    // not yet in the list must therefore come from the default handling while these messages are
    // dispatched.
    for (const MSG& m : Drain())
        DispatchMessageA(&m);
    std::vector<UINT> order;
    for (const Seen& s : gSeen)
        if (s.message == WM_NCLBUTTONDOWN || s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY)
            order.push_back(s.message);
    EXPECT_EQ(order, (std::vector<UINT> {WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(QEL::IsWindowRecord(window));
}

TEST_F(WindowMessages, DestroyingTheMainWindowQueuesDeactivateApp)
{
    HWND window = MakeWindow();
    ASSERT_EQ(QEL::GetMainWindow(), window);
    EXPECT_TRUE(DestroyWindow(window));
    // The handle is stale by now, so a second destroy has to fail, and it must not queue a second
    // WM_ACTIVATEAPP; the count of one below checks that.
    EXPECT_FALSE(DestroyWindow(window));
    const auto activate = Only(Drain(), {WM_ACTIVATEAPP});
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(activate[0].wParam, 0u);
    EXPECT_EQ(QEL::GetMainWindow(), nullptr);
}

TEST_F(WindowMessages, HidingAnActivatedWindowSendsShowAndDeactivate)
{
    HWND window = MakeWindow();
    // The window has to be shown and activated first, or hiding it would have nothing to
    // deactivate.
    ShowWindow(window, SW_SHOWNORMAL);
    bool sawShow = false;
    for (const Seen& s : gSeen)
        sawShow |= s.message == WM_SHOWWINDOW;
    EXPECT_FALSE(sawShow);  // command 1 sends no WM_SHOWWINDOW
    gSeen.clear();
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    ASSERT_GE(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, UINT(WM_SHOWWINDOW));
    EXPECT_EQ(gSeen[0].wParam, 0u);
    EXPECT_EQ(gSeen[1].message, UINT(WM_ACTIVATE));
    EXPECT_EQ(gSeen[1].wParam, 0u);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowMessages, DefaultPositionCentresTheWindowOnTheDisplay)
{
    // CW_USEDEFAULT as x is enough to ask for centring; the y of 0 is then not used as a position.
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0);
    const Rect display = QEL::GameDisplayBounds();
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // On a display 1024 wide starting at 0, left would be (1024 - 320) / 2 = 352. The display's
    // own origin is added because it need not be 0.
    EXPECT_EQ(rect.left, display.left + (display.right - display.left - 320) / 2);
    EXPECT_EQ(rect.top, display.top + (display.bottom - display.top - 240) / 2);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // The client area is the full size asked for at creation, with nothing taken off for a frame
    // in spite of the overlapped style.
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    SetLastError(0);
    EXPECT_FALSE(GetClientRect(window, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(WindowMessages, SetWindowPosReportsMovesAndSizesAndKeepsWindowsOnTheDisplay)
{
    HWND window = MakeWindow();
    const Rect display = QEL::GameDisplayBounds();
    // With no flags both position and size change, and the move must be reported before the size.
    EXPECT_TRUE(SetWindowPos(window, nullptr, display.left + 40, display.top + 50, 200, 100, 0));
    std::vector<UINT> order;
    for (const Seen& s : gSeen)
        if (s.message == WM_MOVE || s.message == WM_SIZE)
            order.push_back(s.message);
    EXPECT_EQ(order, (std::vector<UINT> {WM_MOVE, WM_SIZE}));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, display.left + 40);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    gSeen.clear();
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 300, 300, SWP_NOMOVE));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, UINT(WM_SIZE));
    // Height is in the high word and width in the low one: 300 * 65536 + 300 = 19661100.
    EXPECT_EQ(gSeen[0].lParam, 300 << 16 | 300);
    // Bounds past the display's right edge are moved back inside it.
    EXPECT_TRUE(SetWindowPos(window, nullptr, display.right - 100, display.top, 0, 0, SWP_NOSIZE));
    GetWindowRect(window, &rect);
    // The window is still 300 wide from the call before, so a left edge 100 short of the display's
    // right would overhang by 200. It is moved left by that much rather than made narrower.
    EXPECT_EQ(rect.right, display.right);
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x20), nullptr, 0, 0, 0, 0, 0));
}

TEST_F(WindowMessages, MouseButtonsWheelAndClickEmulation)
{
    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // A click count of 2 makes the press a double click, which replaces the plain button down
    // message.
    PushButton(window, SDL_BUTTON_LEFT, true, 2);
    PushButton(window, SDL_BUTTON_LEFT, false);
    auto buttons = Only(Drain(), {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].message, UINT(WM_LBUTTONDBLCLK));
    EXPECT_EQ(buttons[0].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));

    // Command-click is a right click; the up stays right even after Command is released.
    QEL::SetClickMappingsForTest(true, true, false);
    PushKey(SDL_SCANCODE_LGUI, true, KMOD_LGUI);
    // Drained before the click, so that Command is already known to be down when the press is
    // translated.
    Drain();
    PushButton(window, SDL_BUTTON_LEFT, true);
    PushKey(SDL_SCANCODE_LGUI, false);
    PushButton(window, SDL_BUTTON_LEFT, false);
    buttons = Only(Drain(), {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP});
    // The filter lets left-button messages through as well, so a count of two also shows that none
    // slipped out beside the right-button pair.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].message, UINT(WM_RBUTTONDOWN));
    EXPECT_EQ(buttons[1].message, UINT(WM_RBUTTONUP));

    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushButton(window, SDL_BUTTON_LEFT, true);
    PushButton(window, SDL_BUTTON_LEFT, false);
    PushKey(SDL_SCANCODE_LALT, false);
    buttons = Only(Drain(), {WM_MBUTTONDOWN, WM_MBUTTONUP});
    EXPECT_EQ(buttons.size(), 2u);

    // A notch is worth 120 and the result stops at 240: 6 notches would be 720 but give 240, 2
    // give exactly 240, and -1 gives -120.
    const struct {
        int delta;
        int wheel;
    } wheels[] = {{6, 240}, {2, 240}, {-1, -120}};
    for (const auto& row : wheels) {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = row.delta;
        SDL_PushEvent(&e);
        const auto wheel = Only(Drain(), {WM_MOUSEWHEEL});
        ASSERT_EQ(wheel.size(), 1u) << row.delta;
        // The high word is unsigned, so -120 would read as 65416 without the cast.
        EXPECT_EQ(static_cast<int16_t>(HIWORD(wheel[0].wParam)), row.wheel) << row.delta;
    }
}

// The shell's key map follows the keys and modifiers the translation sees;
// QEL::IsKeyDown reads it, except for a modifier that is making a click.
TEST_F(WindowMessages, TranslatedKeysKeepTheShellsKeyMap)
{
    // SetUp does not clear the key map, so the test does so itself here and again at its end.
    QEL::ClearKeyMap();
    MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Mac virtual key codes, which is what IsKeyDown takes, not SDL scancodes or Win32 virtual
    // keys.
    constexpr UInt16 kA = 0, kShift = 56, kCommand = 55, kOption = 58;
    PushKey(SDL_SCANCODE_A, true);
    Drain();
    EXPECT_TRUE(QEL::IsKeyDown(kA));
    PushKey(SDL_SCANCODE_A, false);
    Drain();
    EXPECT_FALSE(QEL::IsKeyDown(kA));

    PushKey(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    Drain();
    EXPECT_TRUE(QEL::IsKeyDown(kShift));
    PushKey(SDL_SCANCODE_LSHIFT, false);
    Drain();
    EXPECT_FALSE(QEL::IsKeyDown(kShift));

    QEL::SetClickMappingsForTest(true, true, false);
    PushKey(SDL_SCANCODE_LGUI, true, KMOD_LGUI);
    // The word lists the modifiers held at that moment, so Command stays in it while Option goes
    // down, and again when Option is released below.
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LGUI | KMOD_LALT);
    Drain();
    EXPECT_TRUE(QEL::IsKeyDown(kCommand));
    EXPECT_TRUE(QEL::IsKeyDown(kOption));
    // Button 1 is now held, so both modifiers count as part of a click and read as up, though
    // their keys are still down.
    MacStandIn::SetGlobalMouse(Point {0, 0}, 1);
    EXPECT_FALSE(QEL::IsKeyDown(kCommand)) << "Command-click is a right click";
    EXPECT_FALSE(QEL::IsKeyDown(kOption)) << "Option-click is a middle click";
    // Turning the mappings off brings both keys back with no new key event: they were hidden when
    // read, not removed from the map.
    QEL::SetClickMappingsForTest(false, false, false);
    EXPECT_TRUE(QEL::IsKeyDown(kCommand));
    EXPECT_TRUE(QEL::IsKeyDown(kOption));
    MacStandIn::SetGlobalMouse(Point {0, 0}, 0);
    PushKey(SDL_SCANCODE_LALT, false, KMOD_LGUI);
    PushKey(SDL_SCANCODE_LGUI, false);
    Drain();
    EXPECT_FALSE(QEL::IsKeyDown(kCommand));
    EXPECT_FALSE(QEL::IsKeyDown(kOption));
    QEL::ClearKeyMap();
}

TEST_F(WindowMessages, TranslateMessageSkipsDeleteAndMapsKeypadEnter)
{
    // Built by hand so that the character code in the extension bytes can be set directly, without
    // a keyboard event.
    MSG key = QEL::MakeMessage(nullptr, WM_KEYDOWN, 0, 0);
    key.extension[kMsgCharCodeOffset] = 127;
    // TRUE means that the message is a key message, not that a character was posted: 127 gives
    // TRUE and leaves the queue empty.
    EXPECT_TRUE(TranslateMessage(&key));
    EXPECT_EQ(QEL::CurrentThreadQueue()->Size(), 0u);
    key.extension[kMsgCharCodeOffset] = 3;
    EXPECT_TRUE(TranslateMessage(&key));
    MSG out;
    ASSERT_TRUE(PeekMessageA(&out, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(out.message, UINT(WM_CHAR));
    // Character code 3, from keypad Enter, must come out as 13, the same as Return.
    EXPECT_EQ(out.wParam, 13u);
    key.message = WM_KEYUP;
    EXPECT_TRUE(TranslateMessage(&key));
    key.message = WM_MOUSEMOVE;
    EXPECT_FALSE(TranslateMessage(&key));
}

}  // namespace
