/*
 * Translates between Mac key codes, Windows virtual keys, scan codes and characters. One shared
 * Tables object starts from constant tables, is adapted once to the keyboard layout and is changed
 * again when the Command/Control remap switches. Lookups that involve virtual keys adapt it on
 * demand, assuming English, so InitKeyTables must run first for another language to count.
 * MapVirtualKeyA and ToAscii chain these lookups to answer the Win32 calls.
 */
#include "platform/win32/KeyTables.h"

#include <Carbon/Events.h>
#include <CoreFoundation/CFString.h>

#include <array>
#include <cctype>
#include <cstring>

namespace {

// Indexed by Mac key code; an entry of 0 means the key has no counterpart.
typedef std::array<BYTE, 128> KeyTable;

constexpr KeyTable kInitialVirtualKeys = {
    0x41, 0x53, 0x44, 0x46, 0x48, 0x47, 0x5A, 0x58, 0x43, 0x56, 0x00, 0x42, 0x51, 0x57, 0x45, 0x52,
    0x59, 0x54, 0x31, 0x32, 0x33, 0x34, 0x36, 0x35, 0xBB, 0x39, 0x37, 0xBD, 0x38, 0x30, 0xDD, 0x4F,
    0x55, 0xDB, 0x49, 0x50, 0x0D, 0x4C, 0x4A, 0xDE, 0x4B, 0xBA, 0xDC, 0xBC, 0xBF, 0x4E, 0x4D, 0xBE,
    0x09, 0x20, 0xC0, 0x08, 0x00, 0x1B, 0x00, 0x00, 0x10, 0x14, 0x12, 0x11, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x6E, 0x00, 0x6A, 0x00, 0x6B, 0x00, 0x90, 0x00, 0x00, 0x00, 0x6F, 0x0D, 0x00, 0x6D, 0x00,
    0x00, 0xBB, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x00, 0x68, 0x69, 0x00, 0x00, 0x00,
    0x74, 0x75, 0x76, 0x72, 0x77, 0x78, 0x00, 0x7A, 0x00, 0x2C, 0x00, 0x91, 0x00, 0x79, 0x00, 0x7B,
    0x00, 0x13, 0x2D, 0x24, 0x21, 0x2E, 0x73, 0x23, 0x71, 0x22, 0x70, 0x25, 0x27, 0x28, 0x26, 0x00,
};

constexpr KeyTable kInitialScanCodes = {
    0x1E, 0x1F, 0x20, 0x21, 0x23, 0x22, 0x2C, 0x2D, 0x2E, 0x2F, 0x00, 0x30, 0x10, 0x11, 0x12, 0x13,
    0x15, 0x14, 0x02, 0x03, 0x04, 0x05, 0x07, 0x06, 0x0D, 0x0A, 0x08, 0x0C, 0x09, 0x0B, 0x1B, 0x18,
    0x16, 0x1A, 0x17, 0x19, 0x1C, 0x26, 0x24, 0x28, 0x25, 0x27, 0x2B, 0x33, 0x35, 0x31, 0x32, 0x34,
    0x0F, 0x39, 0x29, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x2A, 0x3A, 0x38, 0x1D, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x53, 0x00, 0x37, 0x00, 0x4E, 0x00, 0xC5, 0x00, 0x00, 0x00, 0xB5, 0x9C, 0x00, 0x4A, 0x00,
    0x00, 0x8D, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x00, 0x48, 0x49, 0x00, 0x00, 0x00,
    0x3F, 0x40, 0x41, 0x3D, 0x42, 0x43, 0x00, 0x57, 0x00, 0xB7, 0x00, 0x46, 0x00, 0x44, 0x00, 0x58,
    0x00, 0x45, 0xD2, 0xC7, 0xC9, 0xD3, 0x3E, 0xCF, 0x3C, 0xD1, 0x3B, 0xCB, 0xCD, 0xD0, 0xC8, 0x00,
};

// Constant and read directly, so neither the layout nor the Command/Control remap changes these
// codes.
constexpr KeyTable kDirectInputCodes = {
    0x1E, 0x1F, 0x20, 0x21, 0x23, 0x22, 0x2C, 0x2D, 0x2E, 0x2F, 0x00, 0x30, 0x10, 0x11, 0x12, 0x13,
    0x15, 0x14, 0x02, 0x03, 0x04, 0x05, 0x07, 0x06, 0x0D, 0x0A, 0x08, 0x0C, 0x09, 0x0B, 0x1B, 0x18,
    0x16, 0x1A, 0x17, 0x19, 0x1C, 0x26, 0x24, 0x28, 0x25, 0x27, 0x2B, 0x33, 0x35, 0x31, 0x32, 0x34,
    0x0F, 0x39, 0x29, 0x0E, 0x9C, 0x01, 0x00, 0xDB, 0x2A, 0x3A, 0x38, 0x1D, 0x36, 0xB8, 0x9D, 0x00,
    0x00, 0x53, 0x00, 0x37, 0x00, 0x4E, 0x00, 0x45, 0x00, 0x00, 0x00, 0xB5, 0x9C, 0x00, 0x4A, 0x00,
    0x00, 0x8D, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x00, 0x48, 0x49, 0x00, 0x00, 0x00,
    0x3F, 0x40, 0x41, 0x3D, 0x42, 0x43, 0x00, 0x57, 0x00, 0x64, 0x00, 0x65, 0x00, 0x44, 0x00, 0x58,
    0x00, 0x66, 0xD2, 0xC7, 0xC9, 0xD3, 0x3E, 0xCF, 0x3C, 0xD1, 0x3B, 0xCB, 0xCD, 0xD0, 0xC8, 0x00,
};

constexpr uint16_t kCommandKey = 55;
constexpr uint16_t kControlKey = 59;

// The reverse tables are derived from the forward ones, so whoever changes virtualKeys must call
// RebuildB afterwards.
struct Tables {
    KeyTable virtualKeys = kInitialVirtualKeys;   // A
    KeyTable scanCodes = kInitialScanCodes;       // C
    std::array<uint16_t, 256> macKeys {};         // D
    std::array<uint16_t, 256> byVirtualKey {};    // B
    bool adapted = false;
    // -1 equals neither false nor true, so the first remap call after a reset is carried out
    // whichever value it gets.
    int remap = -1;                               // the Command/Control state applied last

    Tables() { Reset(); }

    void Reset()
    {
        virtualKeys = kInitialVirtualKeys;
        scanCodes = kInitialScanCodes;
        adapted = false;
        remap = -1;
        macKeys.fill(QEL::kNoMacKey);
        for (uint16_t key = 0; key < 128; ++key)
            if (scanCodes[key] != 0)
                macKeys[scanCodes[key]] = key;
        // These scan codes lead to the same Mac keys as their left-hand partners. They are set
        // after the loop because the fill above would wipe them.
        macKeys[0x36] = 56;  // right Shift
        macKeys[0x9D] = 59;  // right Control
        macKeys[0xB8] = 58;  // right Alt
        RebuildB();
    }

    void RebuildB()
    {
        byVirtualKey.fill(QEL::kNoMacKey);
        // Stops before 127, which is kNoMacKey. When two keys share a virtual key the higher one
        // wins: 0x0D sits at 36 and 76 in the initial table and maps back to 76.
        for (uint16_t key = 0; key < 127; ++key)
            if (virtualKeys[key] != 0)
                byVirtualKey[virtualKeys[key]] = key;
    }
};

Tables& KeyTables()
{
    static Tables tables;
    return tables;
}

BYTE TranslatedCharacter(uint16_t macKey, UInt32 modifiers)
{
    // Starting from zero each time keeps a dead key from one call from affecting the next.
    UInt32 state = 0;
    const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
    const UInt32 result = KeyTranslate(layout, static_cast<UInt16>((macKey & 0x7F) | modifiers), &state);
    if (result & 0x00FF0000)  // a dead key
        return 0;
    return static_cast<BYTE>(result & 0xFF);
}

void Adapt(Tables& tables, int languageCode)
{
    tables.adapted = true;
    for (uint16_t key = 0; key < 128; ++key) {
        const BYTE plain = TranslatedCharacter(key, 0);
        const BYTE shifted = TranslatedCharacter(key, 0x200);
        bool settled = false;
        // Keys above 64 include the numeric keypad, which also produces digits but must keep its
        // separate virtual keys.
        if (key <= 64) {
            if (std::isdigit(plain)) {
                tables.virtualKeys[key] = plain;
                settled = true;
            } else if (std::isdigit(shifted)) {
                // Covers layouts where digits need Shift: a key giving '&' plain and '1' shifted
                // gets 0x31, since digit virtual keys equal their ASCII codes.
                tables.virtualKeys[key] = shifted;
                settled = true;
            } else if (languageCode == 1) {
                for (const BYTE c : {plain, shifted}) {
                    if (c == '+' || c == ',' || c == '-' || c == '.') {
                        // Moves the four characters onto their Windows codes: '+' 0x2B becomes
                        // 0xBB, ',' 0xBC, '-' 0xBD and '.' 0xBE. The plain character is tried
                        // before the shifted one.
                        tables.virtualKeys[key] = static_cast<BYTE>(c + 0x90);
                        settled = true;
                        break;
                    }
                }
            }
        }
        // Letter virtual keys equal the upper-case ASCII codes, hence the shifted character. A key
        // that matches no rule keeps its initial entry.
        if (!settled && shifted >= 'A' && shifted <= 'Z')
            tables.virtualKeys[key] = shifted;
    }
    tables.RebuildB();
}

Tables& Adapted()
{
    Tables& tables = KeyTables();
    if (!tables.adapted)
        Adapt(tables, 1);
    return tables;
}

std::array<BYTE, 256> BuildMacRomanTable()
{
    std::array<BYTE, 256> table {};
    for (int c = 0; c < 256; ++c) {
        const UInt8 byte = static_cast<UInt8>(c);
        CFStringRef text = CFStringCreateWithBytes(nullptr, &byte, 1, kCFStringEncodingMacRoman, false);
        if (!text)
            continue;
        char converted[4] = {};
        // Characters that Windows Latin 1 lacks fail to convert and keep the table's 0. MacRoman
        // 0x8E, an e with acute accent, becomes 0xE9.
        if (CFStringGetCString(text, converted, sizeof converted, kCFStringEncodingWindowsLatin1))
            table[c] = static_cast<BYTE>(converted[0]);
        CFRelease(text);
    }
    return table;
}

}  // namespace

namespace QEL {

void InitKeyTables(int languageCode)
{
    Tables& tables = KeyTables();
    if (!tables.adapted)
        Adapt(tables, languageCode);
}

void ResetKeyTablesForTest() { KeyTables().Reset(); }

BYTE MacKeyToVirtualKey(uint16_t macKey) { return Adapted().virtualKeys[macKey & 0x7F]; }
uint16_t VirtualKeyToMacKey(BYTE virtualKey) { return Adapted().byVirtualKey[virtualKey]; }
// Needs no adaptation, because the layout changes only virtual keys; the Command/Control remap
// does change scan codes.
BYTE MacKeyToScanCode(uint16_t macKey) { return KeyTables().scanCodes[macKey & 0x7F]; }
uint16_t ScanCodeToMacKey(BYTE scanCode) { return KeyTables().macKeys[scanCode]; }
BYTE MacKeyCodeToDIK(uint16_t macKey) { return kDirectInputCodes[macKey & 0x7F]; }

void ApplyCommandControlRemap(bool on)
{
    Tables& tables = Adapted();
    if (tables.remap == static_cast<int>(on))
        return;
    tables.remap = on;
    // Control's virtual key and scan code move to a single key and the other key loses both: on,
    // key 55 has them and key 59 has 0; off, the reverse. Both Control scan codes then lead back
    // to the key that holds them.
    const uint16_t to = on ? kCommandKey : kControlKey;
    const uint16_t from = on ? kControlKey : kCommandKey;
    tables.virtualKeys[to] = VK_CONTROL;
    tables.scanCodes[to] = 0x1D;
    tables.virtualKeys[from] = 0;
    tables.scanCodes[from] = 0;
    tables.macKeys[0x1D] = to;
    tables.macKeys[0x9D] = to;
    tables.RebuildB();
}

BYTE CharacterOfVirtualKey(BYTE virtualKey, bool shift, bool command, bool option, bool upperCase)
{
    const uint16_t macKey = VirtualKeyToMacKey(virtualKey);
    BYTE c;
    if (virtualKey == 0x4D && GetScriptVariable(GetScriptManagerVariable(smKeyScript), smScriptLang) == langFrench) {
        c = 'm';
    } else {
        const UInt32 modifiers = (shift ? 0x200u : 0u) | (command ? 0x100u : 0u) | (option ? 0x800u : 0u);
        c = TranslatedCharacter(macKey, modifiers);
    }
    // Applied to the finished character, so caps lock raises letters but leaves digits and
    // punctuation alone, unlike Shift. The conversion to Windows-1252 comes last because the
    // layout yields MacRoman.
    if (upperCase && std::isalpha(c))
        c = static_cast<BYTE>(std::toupper(c));
    return MacRomanToWindows1252(c);
}

BYTE MacRomanToWindows1252(BYTE character)
{
    static const std::array<BYTE, 256> table = BuildMacRomanTable();
    return table[character];
}

}  // namespace QEL

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    switch (mapType) {
    // A virtual key without a Mac key passes through kNoMacKey, whose scan code is 0, so the
    // result is 0. The mask removes the extended mark.
    case 0: return QEL::MacKeyToScanCode(QEL::VirtualKeyToMacKey(static_cast<BYTE>(code))) & 0x7F;
    case 1: {
        // Any bit above the low seven marks the code as extended: 0x14B and 0xCB both become 0xCB,
        // while 0x4B stays 0x4B.
        const BYTE scanCode = static_cast<BYTE>((code & ~0x7Fu) ? (code | 0x80) : (code & 0x7F));
        return QEL::MacKeyToVirtualKey(QEL::ScanCodeToMacKey(scanCode));
    }
    case 2: return QEL::CharacterOfVirtualKey(static_cast<BYTE>(code), false, false, false, false);
    default: return 0;
    }
}

int ToAscii(UINT virtualKey, UINT, const BYTE* keyState, WORD* buffer, UINT)
{
    // The high bit of a key state means held down, the low bit toggled on. Without a state array,
    // neither Shift nor caps lock applies.
    const bool shift = keyState && (keyState[VK_SHIFT] & 0x80);
    const bool upper = keyState && (keyState[VK_CAPITAL] & 0x01);
    const BYTE c = QEL::CharacterOfVirtualKey(static_cast<BYTE>(virtualKey), shift, false, false, upper);
    // No character: the buffer is left untouched.
    if (c == 0)
        return 0;
    if (buffer)
        *buffer = c;
    return 1;
}
