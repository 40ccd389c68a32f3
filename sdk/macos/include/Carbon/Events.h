// Keyboard and mouse state as the Event and Script Managers report it: the
// key map of keys held down and the mouse position and buttons (kept by the
// stand-in's SDL event translation), and KeyTranslate over one fixed layout
// (a U.S. keyboard; no dead keys).
#pragma once

#include <Carbon/QuickDraw.h>
#include <CoreServices/MacTypes.h>

// Key code k is bit k % 8 of byte k / 8.
typedef UInt32 KeyMap[4];

void GetKeys(KeyMap keys);

// Character of a Mac virtual key code (low 7 bits of keyCode) under the
// modifier bits in keyCode's high byte (cmdKey, shiftKey, alphaLock,
// optionKey, controlKey >> 0 as in the modifier word): the character in the
// low byte, a dead key's first character in bits 16-23 (never, here).
UInt32 KeyTranslate(const void* transData, UInt16 keyCode, UInt32* state);

enum : short { smKCHRCache = 38, smKeyScript = -2, smScriptLang = 2, smSystemScript = -1 };
enum : short { langEnglish = 0, langFrench = 1 };

void GetGlobalMouse(Point* where);  // desktop coordinates
void GetMouse(Point* where);        // in the current port
Boolean Button();                   // the primary button is down
UInt32 GetCurrentKeyModifiers();    // cmdKey, shiftKey, alphaLock, optionKey, controlKey

long GetScriptManagerVariable(short selector);     // smKCHRCache: the layout KeyTranslate takes; smRegionCode
long GetScriptVariable(short script, short selector); // smScriptLang: langEnglish

namespace MacStandIn {

// Virtual key codes of the keys the stand-in knows.
enum : UInt16 {
    kVKReturn = 0x24, kVKTab = 0x30, kVKSpace = 0x31, kVKDelete = 0x33, kVKEscape = 0x35,
    kVKCommand = 0x37, kVKShift = 0x38, kVKCapsLock = 0x39, kVKOption = 0x3A, kVKControl = 0x3B,
    kVKKeypadEnter = 0x4C, kVKF10 = 0x6D, kVKNone = 0xFFFF
};

void SetKeyDown(UInt16 keyCode, bool down); // keeps GetKeys' map
void ClearKeys();
void SetModifiers(UInt32 modifiers);
void SetGlobalMouse(Point where, UInt32 buttons); // buttons: bit n for button n + 1
UInt16 MacKeyCodeForSDLScancode(int scancode); // kVKNone for keys without one

} // namespace MacStandIn
