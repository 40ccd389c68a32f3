// Keyboard and mouse state stand-in: the key map, modifiers and mouse are
// kept in memory by our SDL event translation; KeyTranslate uses one fixed U.S. layout; SDL scancodes map
// onto Mac virtual key codes.
#include <Carbon/Events.h>
#include <CoreServices/Script.h>

#include "sdk/macos/src/ScriptRegion.h"


#include <SDL2/SDL_scancode.h>

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<UInt8>, 16> gKeyMap {};
std::atomic<UInt32> gModifiers {0};
std::atomic<SInt32> gMouseH {0};
std::atomic<SInt32> gMouseV {0};
std::atomic<UInt32> gMouseButtons {0};

// Characters of key codes 0x00-0x7F without and with Shift; 0 for keys
// that give no character. Function keys give 0x10, as the system's
// layouts do; arrows 0x1C-0x1F; the keypad Enter 3.
struct KeyChars {
    UInt8 plain;
    UInt8 shifted;
};

constexpr std::array<KeyChars, 128> MakeLayout()
{
    std::array<KeyChars, 128> t {};
    const char* plain = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\rlj'k;\\,/nm.\t `\b";
    const char* shifted = "ASDFHGZXCV\0BQWERYT!@#$^%+(&_*)}OU{IP\rLJ\"K:|<?NM>\t ~\b";
    for (int i = 0; i < 0x34; ++i)
        t[i] = {static_cast<UInt8>(plain[i]), static_cast<UInt8>(shifted[i])};
    t[0x34] = {3, 3};   // the PowerBook's Enter
    t[0x35] = {27, 27}; // Escape
    t[0x41] = {'.', '.'};
    t[0x43] = {'*', '*'};
    t[0x45] = {'+', '+'};
    t[0x47] = {27, 27}; // Clear
    t[0x4B] = {'/', '/'};
    t[0x4C] = {3, 3};   // keypad Enter
    t[0x4E] = {'-', '-'};
    t[0x51] = {'=', '='};
    const UInt8 keypadDigits[10] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};
    for (int d = 0; d < 10; ++d)
        t[keypadDigits[d]] = {static_cast<UInt8>('0' + d), static_cast<UInt8>('0' + d)};
    const UInt8 functionKeys[] = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x67, 0x69, 0x6A, 0x6B, 0x6D, 0x6F,
                                  0x71, 0x76, 0x78, 0x7A, 0x40, 0x4F, 0x50, 0x5A};
    for (UInt8 key : functionKeys)
        t[key] = {0x10, 0x10};
    t[0x72] = {5, 5};     // Help
    t[0x73] = {1, 1};     // Home
    t[0x74] = {11, 11};   // Page Up
    t[0x75] = {127, 127}; // forward Delete
    t[0x77] = {4, 4};     // End
    t[0x79] = {12, 12};   // Page Down
    t[0x7B] = {28, 28};
    t[0x7C] = {29, 29};
    t[0x7D] = {31, 31};
    t[0x7E] = {30, 30};
    return t;
}

constexpr std::array<KeyChars, 128> kLayout = MakeLayout();
const int kLayoutTag = 0;

} // namespace

void GetKeys(KeyMap keys)
{
    auto* bytes = reinterpret_cast<UInt8*>(keys);
    for (int i = 0; i < 16; ++i)
        bytes[i] = gKeyMap[i].load(std::memory_order_relaxed);
}

void GetGlobalMouse(Point* where)
{
    if (where)
        *where = {static_cast<SInt16>(gMouseV.load()), static_cast<SInt16>(gMouseH.load())};
}

void GetMouse(Point* where)
{
    GetGlobalMouse(where);
    GlobalToLocal(where);
}

Boolean Button() { return (gMouseButtons.load() & 1) != 0; }
UInt32 GetCurrentKeyModifiers() { return gModifiers.load(); }

UInt32 KeyTranslate(const void*, UInt16 keyCode, UInt32* state)
{
    if (state)
        *state = 0;
    const KeyChars& chars = kLayout[keyCode & 0x7F];
    const bool shift = (keyCode & 0x0200) != 0;
    UInt8 c = shift ? chars.shifted : chars.plain;
    if ((keyCode & 0x0400) && c >= 'a' && c <= 'z')
        c = static_cast<UInt8>(c - 32);
    return c;
}

long GetScriptManagerVariable(short selector)
{
    switch (selector) {
    case smKCHRCache: return reinterpret_cast<long>(&kLayoutTag);
    case smRegionCode: return MacStandIn::CurrentRegion();
    default: return 0;
    }
}

long GetScriptVariable(short, short selector) { return selector == smScriptLang ? langEnglish : 0; }

namespace MacStandIn {

void SetKeyDown(UInt16 keyCode, bool down)
{
    if (keyCode > 127)
        return;
    const UInt8 bit = static_cast<UInt8>(1u << (keyCode % 8));
    if (down)
        gKeyMap[keyCode / 8].fetch_or(bit, std::memory_order_relaxed);
    else
        gKeyMap[keyCode / 8].fetch_and(static_cast<UInt8>(~bit), std::memory_order_relaxed);
}

void ClearKeys()
{
    for (auto& byte : gKeyMap)
        byte.store(0, std::memory_order_relaxed);
}

void SetModifiers(UInt32 modifiers) { gModifiers.store(modifiers); }

void SetGlobalMouse(Point where, UInt32 buttons)
{
    gMouseH.store(where.h);
    gMouseV.store(where.v);
    gMouseButtons.store(buttons);
}

UInt16 MacKeyCodeForSDLScancode(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_A: return 0x00;
    case SDL_SCANCODE_S: return 0x01;
    case SDL_SCANCODE_D: return 0x02;
    case SDL_SCANCODE_F: return 0x03;
    case SDL_SCANCODE_H: return 0x04;
    case SDL_SCANCODE_G: return 0x05;
    case SDL_SCANCODE_Z: return 0x06;
    case SDL_SCANCODE_X: return 0x07;
    case SDL_SCANCODE_C: return 0x08;
    case SDL_SCANCODE_V: return 0x09;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x0A;
    case SDL_SCANCODE_B: return 0x0B;
    case SDL_SCANCODE_Q: return 0x0C;
    case SDL_SCANCODE_W: return 0x0D;
    case SDL_SCANCODE_E: return 0x0E;
    case SDL_SCANCODE_R: return 0x0F;
    case SDL_SCANCODE_Y: return 0x10;
    case SDL_SCANCODE_T: return 0x11;
    case SDL_SCANCODE_1: return 0x12;
    case SDL_SCANCODE_2: return 0x13;
    case SDL_SCANCODE_3: return 0x14;
    case SDL_SCANCODE_4: return 0x15;
    case SDL_SCANCODE_6: return 0x16;
    case SDL_SCANCODE_5: return 0x17;
    case SDL_SCANCODE_EQUALS: return 0x18;
    case SDL_SCANCODE_9: return 0x19;
    case SDL_SCANCODE_7: return 0x1A;
    case SDL_SCANCODE_MINUS: return 0x1B;
    case SDL_SCANCODE_8: return 0x1C;
    case SDL_SCANCODE_0: return 0x1D;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1E;
    case SDL_SCANCODE_O: return 0x1F;
    case SDL_SCANCODE_U: return 0x20;
    case SDL_SCANCODE_LEFTBRACKET: return 0x21;
    case SDL_SCANCODE_I: return 0x22;
    case SDL_SCANCODE_P: return 0x23;
    case SDL_SCANCODE_RETURN: return 0x24;
    case SDL_SCANCODE_L: return 0x25;
    case SDL_SCANCODE_J: return 0x26;
    case SDL_SCANCODE_APOSTROPHE: return 0x27;
    case SDL_SCANCODE_K: return 0x28;
    case SDL_SCANCODE_SEMICOLON: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2A;
    case SDL_SCANCODE_COMMA: return 0x2B;
    case SDL_SCANCODE_SLASH: return 0x2C;
    case SDL_SCANCODE_N: return 0x2D;
    case SDL_SCANCODE_M: return 0x2E;
    case SDL_SCANCODE_PERIOD: return 0x2F;
    case SDL_SCANCODE_TAB: return 0x30;
    case SDL_SCANCODE_SPACE: return 0x31;
    case SDL_SCANCODE_GRAVE: return 0x32;
    case SDL_SCANCODE_BACKSPACE: return 0x33;
    case SDL_SCANCODE_ESCAPE: return 0x35;
    // The system reports modifier keys by their modifier bit, one key per bit.
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI: return 0x37;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return 0x38;
    case SDL_SCANCODE_CAPSLOCK: return 0x39;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x3A;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x3B;
    case SDL_SCANCODE_F17: return 0x40;
    case SDL_SCANCODE_KP_PERIOD: return 0x41;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x43;
    case SDL_SCANCODE_KP_PLUS: return 0x45;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x47;
    case SDL_SCANCODE_KP_DIVIDE: return 0x4B;
    case SDL_SCANCODE_KP_ENTER: return 0x4C;
    case SDL_SCANCODE_KP_MINUS: return 0x4E;
    case SDL_SCANCODE_F18: return 0x4F;
    case SDL_SCANCODE_F19: return 0x50;
    case SDL_SCANCODE_KP_EQUALS: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_1: return 0x53;
    case SDL_SCANCODE_KP_2: return 0x54;
    case SDL_SCANCODE_KP_3: return 0x55;
    case SDL_SCANCODE_KP_4: return 0x56;
    case SDL_SCANCODE_KP_5: return 0x57;
    case SDL_SCANCODE_KP_6: return 0x58;
    case SDL_SCANCODE_KP_7: return 0x59;
    case SDL_SCANCODE_F20: return 0x5A;
    case SDL_SCANCODE_KP_8: return 0x5B;
    case SDL_SCANCODE_KP_9: return 0x5C;
    case SDL_SCANCODE_F5: return 0x60;
    case SDL_SCANCODE_F6: return 0x61;
    case SDL_SCANCODE_F7: return 0x62;
    case SDL_SCANCODE_F3: return 0x63;
    case SDL_SCANCODE_F8: return 0x64;
    case SDL_SCANCODE_F9: return 0x65;
    case SDL_SCANCODE_F11: return 0x67;
    case SDL_SCANCODE_F13:
    case SDL_SCANCODE_PRINTSCREEN: return 0x69;
    case SDL_SCANCODE_F16: return 0x6A;
    case SDL_SCANCODE_F14:
    case SDL_SCANCODE_SCROLLLOCK: return 0x6B;
    case SDL_SCANCODE_F10: return 0x6D;
    case SDL_SCANCODE_F12: return 0x6F;
    case SDL_SCANCODE_F15:
    case SDL_SCANCODE_PAUSE: return 0x71;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_HELP: return 0x72;
    case SDL_SCANCODE_HOME: return 0x73;
    case SDL_SCANCODE_PAGEUP: return 0x74;
    case SDL_SCANCODE_DELETE: return 0x75;
    case SDL_SCANCODE_F4: return 0x76;
    case SDL_SCANCODE_END: return 0x77;
    case SDL_SCANCODE_F2: return 0x78;
    case SDL_SCANCODE_PAGEDOWN: return 0x79;
    case SDL_SCANCODE_F1: return 0x7A;
    case SDL_SCANCODE_LEFT: return 0x7B;
    case SDL_SCANCODE_RIGHT: return 0x7C;
    case SDL_SCANCODE_DOWN: return 0x7D;
    case SDL_SCANCODE_UP: return 0x7E;
    default: return kVKNone;
    }
}

} // namespace MacStandIn
