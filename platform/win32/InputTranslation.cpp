/*
 * Turns a Carbon event into one Win32 message, and looks up the display names of keys.
 * TranslateEventToMessage clears the message, sets its point and hands it to a translator chosen
 * by event class. gClicks carries button, click-emulation and modifier state from one event to the
 * next, so events have to come in the order they happened. The key-name functions share
 * CopyKeyName, which reads the scan code and extended bit from the same lParam positions that
 * KeyLParam fills.
 */
#include "platform/win32/InputTranslation.h"

#include "platform/win32/Cursors.h"
#include "platform/win32/KeyTables.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ShellBridge.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/Events.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGRemoteOperation.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Input state that must outlive a single event; the index into down is the Carbon button number
// minus one.
struct ClickState {
    bool down[5] = {};            // left, right, middle, fourth, fifth
    // Set by a press that was turned into a right click and cleared by its release, so the release
    // is turned too even if the modifier key was let go first.
    bool rightEmulation = false;
    bool middleEmulation = false;
    UInt32 lastModifiers = 0;
};

ClickState gClicks;

struct ModifierKey {
    UInt32 bit;
    UInt16 key;
};
// A modifier event yields at most one message, for the first changed bit in this order. The second
// member is the Mac key code that the key tables are indexed by.
constexpr ModifierKey kModifierOrder[] = {{shiftKey, 56}, {cmdKey, 55}, {optionKey, 58}, {controlKey, 59}, {alphaLock, 57}};

// Second source of the extended flag, for virtual keys whose scan code may lack bit 7; KeyLParam
// accepts either sign.
bool IsExtendedVirtualKey(BYTE vk)
{
    return vk == 0x0C || vk == 0x13 || (vk >= 0x21 && vk <= 0x28) || (vk >= 0x2C && vk <= 0x2E) || vk == 0x6F || vk == 0x90 ||
           vk == 0x91 || vk == 0xA3 || vk == 0xA5;
}

HWND KeyboardWindow()
{
    HWND focus = QEL::GetFocusWindow();
    return QEL::IsWindowRecord(focus) ? focus : QEL::FrontWindowWithRecord();
}

void SetExtension(MSG* msg, BYTE character, UInt32 modifiers)
{
    std::memset(msg->extension, 0, sizeof msg->extension);
    msg->extension[kMsgCharCodeOffset] = character;
    // Keeps just the low 16 modifier bits, the width of the field in the extension.
    const UInt16 word = static_cast<UInt16>(modifiers);
    std::memcpy(msg->extension + kMsgModifiersOffset, &word, sizeof word);
}

LPARAM KeyLParam(UInt16 macKey, bool up)
{
    const BYTE scan = QEL::MacKeyToScanCode(macKey);
    const BYTE vk = QEL::MacKeyToVirtualKey(macKey);
    // Repeat count 1 in the low word, scan code in bits 16 to 22, extended flag in bit 24. Scan
    // code 0xCB is split into 0x4B and the flag, so a press gives 0x014B0001; a release adds bits
    // 30 and 31 and gives 0xC14B0001.
    LPARAM lParam = 1 | static_cast<LPARAM>(scan & 0x7F) << 16;
    if ((scan & 0x80) || IsExtendedVirtualKey(vk))
        lParam |= 1 << 24;
    if (up)
        lParam |= static_cast<LPARAM>(3u << 30);
    return lParam;
}

// The event's mouse position for the message: global, confined, then
// relative to the captured display or local to the current port.
POINT MessagePoint(EventRef event, Point* global)
{
    HIPoint where {0, 0};
    if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof where, nullptr, &where) != noErr) {
        GetGlobalMouse(global);
    } else {
        global->h = static_cast<SInt16>(where.x);
        global->v = static_cast<SInt16>(where.y);
    }
    // Must come before the conversion below, so that the returned point and the caller's global
    // point both describe the confined position.
    QEL::ConfineMousePoint(global);
    Point point = *global;
    if (QEL::IsGameDisplayCaptured()) {
        const Rect display = QEL::GameDisplayBounds();
        // With a captured display whose left edge is 1440, a global x of 1500 becomes 60.
        point.h = static_cast<SInt16>(point.h - display.left);
        point.v = static_cast<SInt16>(point.v - display.top);
    } else {
        GlobalToLocal(&point);
    }
    return {point.h, point.v};
}

OSStatus TranslateKeyboard(EventRef event, MSG* msg)
{
    // The order matters: the remap call adapts the tables for English if nothing has adapted them
    // yet, after which the game language would be ignored. Both calls return early once their work
    // is done, so repeating them for each key event is cheap.
    QEL::InitKeyTables(QEL::GameLanguageCode());
    QEL::ApplyCommandControlRemap(QEL::RemapCommandToControlOn());
    UInt32 modifiers = 0;
    if (GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers) == noErr)
        QEL::SetShellModifierKeys(modifiers);
    msg->hwnd = KeyboardWindow();
    const UInt32 kind = GetEventKind(event);
    if (kind == kEventRawKeyModifiersChanged) {
        // Modifier events carry the whole new state, not the key that moved. If Shift was held and
        // Command joins it, the XOR leaves only cmdKey, and its bit in modifiers tells that it
        // went down.
        const UInt32 changed = modifiers ^ gClicks.lastModifiers;
        gClicks.lastModifiers = modifiers;
        for (const ModifierKey& m : kModifierOrder) {
            if (!(changed & m.bit))
                continue;
            const bool down = (modifiers & m.bit) != 0;
            const bool option = m.bit == optionKey;
            msg->message = down ? (option ? WM_SYSKEYDOWN : WM_KEYDOWN) : (option ? WM_SYSKEYUP : WM_KEYUP);
            msg->wParam = QEL::MacKeyToVirtualKey(m.key);
            msg->lParam = KeyLParam(m.key, !down);
            SetExtension(msg, 0, modifiers);
            return noErr;
        }
        return eventNotHandledErr;
    }
    if (kind != kEventRawKeyDown && kind != kEventRawKeyRepeat && kind != kEventRawKeyUp)
        return eventNotHandledErr;
    UInt32 keyCode = 0;
    char character = 0;
    if (GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode) != noErr)
        return eventNotHandledErr;
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &character);
    // Keeps the code inside the 128-entry key tables.
    const UInt16 key = static_cast<UInt16>(keyCode & 0x7F);
    const BYTE vk = QEL::MacKeyToVirtualKey(key);
    const bool up = kind == kEventRawKeyUp;
    QEL::SetShellKeyDown(key, !up);
    // Repeats take the same path as first presses and get the same message; F10 and Alt use the
    // WM_SYSKEY forms, as in Windows.
    const bool system = vk == VK_F10 || vk == VK_MENU;
    msg->message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    msg->wParam = vk;
    msg->lParam = KeyLParam(key, up);
    SetExtension(msg, static_cast<BYTE>(character), modifiers);
    return noErr;
}

WPARAM KeyStateBits(UInt32 modifiers, UINT message)
{
    WPARAM bits = 0;
    if (modifiers & shiftKey)
        bits |= MK_SHIFT;
    // With the remap on, Command stands in for Control here too, in line with the key tables.
    if (modifiers & (QEL::RemapCommandToControlOn() ? cmdKey : controlKey))
        bits |= MK_CONTROL;
    // Reads the stored button state, so TranslateMouse has to update gClicks.down first: a press
    // then includes its own button and a release no longer does.
    if (gClicks.down[0])
        bits |= MK_LBUTTON;
    if (gClicks.down[1])
        bits |= MK_RBUTTON;
    if (gClicks.down[2])
        bits |= MK_MBUTTON;
    if (gClicks.down[3])
        bits |= MK_XBUTTON1;
    if (gClicks.down[4])
        bits |= MK_XBUTTON2;
    if (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK) {
        if (gClicks.down[3])
            bits |= 0x10000;
        if (gClicks.down[4])
            bits |= 0x20000;
    }
    return bits;
}

OSStatus TranslateMouse(EventRef event, MSG* msg)
{
    WindowRef window = nullptr;
    GetEventParameter(event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof window, nullptr, &window);
    msg->hwnd = QEL::WindowOfCarbonWindow(window);
    if (!msg->hwnd)
        msg->hwnd = QEL::FrontWindowWithRecord();
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    Point global;
    POINT where = MessagePoint(event, &global);
    const UInt32 kind = GetEventKind(event);
    switch (kind) {
    case kEventMouseDown:
    case kEventMouseUp: {
        const bool down = kind == kEventMouseDown;
        // Zero is not a valid button, so an event without the button parameter is turned down by
        // the range check below.
        EventMouseButton button = 0;
        UInt32 clicks = 1;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        GetEventParameter(event, kEventParamClickCount, typeUInt32, nullptr, sizeof clicks, nullptr, &clicks);
        if (button == 1) {
            const UInt32 rightModifier = QEL::CommandClickIsRightClickOn() ? cmdKey : controlKey;
            // Only a press can start the emulation, but once started it holds until the release.
            // Right emulation is tested first and wins when both modifiers are held.
            if (gClicks.rightEmulation || (down && (modifiers & rightModifier))) {
                gClicks.rightEmulation = down;
                // The modifier has been used up by the emulation; left in place it could show up
                // as MK_CONTROL in wParam.
                modifiers &= ~rightModifier;
                button = 2;
            } else if (gClicks.middleEmulation || (down && (modifiers & optionKey) && QEL::OptionClickIsMiddleClickOn())) {
                gClicks.middleEmulation = down;
                modifiers &= ~optionKey;
                button = 3;
            }
        }
        static const UINT kMessages[5][3] = {
            {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
            {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP}, {WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP},
            {WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP}};
        if (button < 1 || button > 5)
            return eventNotHandledErr;
        // Columns are press, double click and release. A click count other than 1 selects the
        // double click, so the third press of a quick series is sent as a double click as well.
        msg->message = down ? kMessages[button - 1][clicks != 1 ? 1 : 0] : kMessages[button - 1][2];
        gClicks.down[button - 1] = down;
        break;
    }
    case kEventMouseMoved:
    case kEventMouseDragged: {
        // While the cursor is hidden, the movement since the last event is added to the point and
        // also passed on to the hidden-mouse total. Fractions of a pixel are cut off in both.
        if (!CGCursorIsVisible()) {
            HIPoint delta {0, 0};
            GetEventParameter(event, kEventParamMouseDelta, typeHIPoint, nullptr, sizeof delta, nullptr, &delta);
            where.x += static_cast<LONG>(delta.x);
            where.y += static_cast<LONG>(delta.y);
            QEL::AddHiddenMouseDelta(static_cast<int>(delta.x), static_cast<int>(delta.y));
        }
        msg->message = WM_MOUSEMOVE;
        break;
    }
    case kEventMouseWheelMoved: {
        SInt32 delta = 0;
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr, &delta);
        if (delta == 0)
            return eventNotHandledErr;
        // Scales down large steps with integer division: 3 becomes 1, 7 becomes 2 and -3 becomes
        // -1, while 1 and 2 stay as they are.
        if (delta > 2 || delta < -2)
            delta /= 3;
        msg->message = WM_MOUSEWHEEL;
        // The signed step goes in the high word: 1 gives 0x00780000 and -1 gives 0xFF880000. Wheel
        // messages carry screen coordinates in Win32, so the global point replaces the local one.
        msg->wParam = static_cast<WPARAM>(static_cast<DWORD>(delta * WHEEL_DELTA) << 16);
        where = {global.h, global.v};
        break;
    }
    default: return eventNotHandledErr;
    }
    // Or-ing keeps the wheel step already in the high word; for the other messages wParam is still
    // zero from the initial clearing.
    msg->wParam |= KeyStateBits(modifiers, msg->message);
    // The mask stops a negative x from spilling into the y half: x -5 and y 10 pack to 0x000AFFFB.
    msg->lParam = static_cast<LPARAM>(static_cast<DWORD>(where.y) << 16 | (static_cast<DWORD>(where.x) & 0xFFFF));
    msg->pt = where;
    return noErr;
}

OSStatus TranslateWindow(EventRef event, MSG* msg)
{
    WindowRef window = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window, nullptr, &window);
    HWND record = QEL::WindowOfCarbonWindow(window);
    switch (GetEventKind(event)) {
    case kEventWindowUpdate:
        if (!record) {
            // No message will lead to painting this window, so the empty update pair clears its
            // update region; otherwise Carbon would keep sending the same update event.
            BeginUpdate(window);
            EndUpdate(window);
            return eventNotHandledErr;
        }
        msg->hwnd = record;
        msg->message = WM_PAINT;
        return noErr;
    case kEventWindowActivated:
    case kEventWindowDeactivated:
        // Unlike painting, activation is reported even when no window record was found, with a
        // null hwnd.
        msg->hwnd = record;
        msg->message = WM_ACTIVATE;
        msg->wParam = GetEventKind(event) == kEventWindowActivated ? 1 : 0;
        return noErr;
    default: return eventNotHandledErr;
    }
}

}  // namespace

namespace QEL {

OSStatus TranslateEventToMessage(EventRef event, MSG* msg)
{
    if (!event || !msg)
        return eventNotHandledErr;
    *msg = MakeMessage(nullptr, 0, 0, 0);
    Point global;
    // Gives keyboard and window messages their point; TranslateMouse later overwrites it with its
    // own adjusted one. Because this runs before the class is checked, the cursor may be confined
    // even for an event that yields no message.
    msg->pt = MessagePoint(event, &global);
    switch (GetEventClass(event)) {
    case kEventClassKeyboard: return TranslateKeyboard(event, msg);
    case kEventClassMouse: return TranslateMouse(event, msg);
    case kEventClassWindow: return TranslateWindow(event, msg);
    default: return eventNotHandledErr;
    }
}

bool ConfineMousePoint(Point* global)
{
    // Read once per process: a later change of the preference has no effect.
    static const int clip = ClipMousePreference();
    if (clip <= 0 || !IsGameDisplayCaptured() || !global)
        return false;
    const Rect display = GameDisplayBounds();
    Point clamped = *global;
    // Right and bottom lie just outside the rectangle, so a display from 0 to 800 allows x from 0
    // to 799. std::clamp needs the lower bound not to exceed the upper one, so the display must
    // not be empty.
    clamped.h = std::clamp<SInt16>(clamped.h, display.left, static_cast<SInt16>(display.right - 1));
    clamped.v = std::clamp<SInt16>(clamped.v, display.top, static_cast<SInt16>(display.bottom - 1));
    // A point already inside leaves without warping the cursor.
    if (clamped.h == global->h && clamped.v == global->v)
        return false;
    // Without this, the system holds back local mouse input for a moment after a warp and the
    // pointer seems to stick.
    CGSetLocalEventsSuppressionInterval(0);
    CGWarpMouseCursorPosition(CGPoint {static_cast<double>(clamped.h), static_cast<double>(clamped.v)});
    *global = clamped;
    return true;
}

void ResetInputTranslationForTest() { gClicks = ClickState {}; }

}  // namespace QEL

namespace {

// The localised name of the key of a key message's lParam; null when none.
CFStringRef CopyKeyName(LONG lParam)
{
    // Rebuilds the table form of the scan code, with the extended flag back in bit 7: lParam
    // 0x014B0001 gives 0xCB, looked up as "ScanCode_203". The caller owns the returned string and
    // must release it.
    int code = (lParam >> 16) & 0xFF;
    if (lParam & (1 << 24))
        code |= 0x80;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char key[32];
        std::snprintf(key, sizeof key, "ScanCode_%d", code);
        CFStringRef cfKey = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFStringRef name = QEL::CopyShellLocalizedString(cfKey);
        CFRelease(cfKey);
        if (name && CFStringGetLength(name) > 0)
            return name;
        if (name)
            CFRelease(name);
        if (!(lParam & (1 << 23)))
            break;
        code &= 0x7F;
    }
    return nullptr;
}

}  // namespace

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size)
{
    // The buffer is emptied before the lookup, so a key without a name leaves an empty string and
    // the result 0. A null buffer or a size below 1 is never written to.
    CFStringRef name = size > 0 && buffer ? (buffer[0] = 0, CopyKeyName(lParam)) : nullptr;
    if (!name)
        return 0;
    // Converted in full before it is cut, because CFStringGetCString fails rather than truncates
    // when its buffer is too small. A size of 4 turns "Shift" into "Shi" and returns 3, the
    // terminator not counted.
    char whole[1024] = {};
    if (!CFStringGetCString(name, whole, sizeof whole, kCFStringEncodingMacRoman))
        whole[0] = 0;
    CFRelease(name);
    const size_t length = std::min(std::strlen(whole), static_cast<size_t>(size - 1));
    std::memcpy(buffer, whole, length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

int GetKeyNameTextW(LONG lParam, LPWSTR buffer, int size)
{
    CFStringRef name = size > 0 && buffer ? (buffer[0] = 0, CopyKeyName(lParam)) : nullptr;
    if (!name)
        return 0;
    // Leaves room for the terminator; the length counts UTF-16 units.
    const CFIndex length = std::min<CFIndex>(CFStringGetLength(name), size - 1);
    std::vector<UniChar> characters(static_cast<size_t>(length));
    CFStringGetCharacters(name, CFRangeMake(0, length), characters.data());
    CFRelease(name);
    // Copied one unit at a time, which works whether or not WCHAR has the width of UniChar.
    for (CFIndex i = 0; i < length; ++i)
        buffer[i] = static_cast<WCHAR>(characters[static_cast<size_t>(i)]);
    buffer[length] = 0;
    return static_cast<int>(length);
}
