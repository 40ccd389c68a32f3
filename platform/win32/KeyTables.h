// The key-code tables of the keyboard translation: Mac key codes to Windows
// virtual keys (table A, adapted to the keyboard layout) and back (table B),
// Mac key codes to DirectInput key codes, the scan codes of Win32 messages
// (table C) and back (table D), and the DirectInput keyboard's own table.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <cstdint>

namespace QEL {

constexpr uint16_t kNoMacKey = 127;

// Adapts table A to the current keyboard layout for the game language
// (1 English). Done once; the first lookup does it with English otherwise.
void InitKeyTables(int languageCode);
void ResetKeyTablesForTest();                   // back to the initial tables, not adapted

BYTE MacKeyToVirtualKey(uint16_t macKey);       // table A; 0 for none
uint16_t VirtualKeyToMacKey(BYTE virtualKey);   // table B; kNoMacKey for none
BYTE MacKeyToScanCode(uint16_t macKey);         // table C; bit 7 marks an extended key
uint16_t ScanCodeToMacKey(BYTE scanCode);       // table D; kNoMacKey for none
BYTE MacKeyCodeToDIK(uint16_t macKey);          // the DirectInput keyboard's table

// Command and Control swap roles while on (the RemapCommandToControl
// preference); nothing changes when the value is the one applied last.
void ApplyCommandControlRemap(bool on);

// The character the key gives under the Mac KeyTranslate modifier bits
// (shift 0x200, command 0x100, option 0x800), in Windows-1252; 0 for none.
BYTE CharacterOfVirtualKey(BYTE virtualKey, bool shift, bool command, bool option, bool upperCase);
BYTE MacRomanToWindows1252(BYTE character);     // 0 for characters without one

}  // namespace QEL

