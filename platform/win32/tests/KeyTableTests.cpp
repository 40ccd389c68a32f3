/*
 * Checks the tables that translate Mac key codes to virtual keys, scan codes, DirectInput codes
 * and characters, and back again. The tables are global and the Command/Control remap changes them
 * in place, so the fixture resets them before and after a test; without that, a remap could leak
 * into the next one.
 */
#include "platform/win32/KeyTables.h"

#include <gtest/gtest.h>

namespace {

class KeyTables : public ::testing::Test {
protected:
    void SetUp() override { QEL::ResetKeyTablesForTest(); }
    void TearDown() override { QEL::ResetKeyTablesForTest(); }
};

TEST_F(KeyTables, MacKeysGiveVirtualKeysAndScanCodes)
{
    struct Row {
        uint16_t macKey;
        BYTE virtualKey;
        BYTE scanCode;
    };
    // Scan codes of extended keys carry the bit 0x80: Up is 0x48 with that bit, so 0xC8.
    const Row rows[] = {
        {0x31, 0x20, 0x39},  // Space
        {0x35, 0x1B, 0x01},  // Escape
        {0x38, 0x10, 0x2A},  // Shift
        {0x00, 0x41, 0x1E},  // A
        {0x6D, 0x79, 0x44},  // F10
        {0x7E, 0x26, 0xC8},  // Up arrow, extended
        {0x4C, 0x0D, 0x9C},  // keypad Enter, extended
        {0x18, 0xBB, 0x0D},  // = and +
        {0x2B, 0xBC, 0x33},  // comma
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QEL::MacKeyToVirtualKey(row.macKey), row.virtualKey) << row.macKey;
        EXPECT_EQ(QEL::MacKeyToScanCode(row.macKey), row.scanCode) << row.macKey;
        EXPECT_EQ(QEL::ScanCodeToMacKey(row.scanCode), row.macKey) << row.macKey;
    }
    // The reverse table also takes the right-hand keys, which share the Mac code of the left ones,
    // so these do not survive a round trip.
    EXPECT_EQ(QEL::ScanCodeToMacKey(0x36), 56);   // right Shift reads as Shift
    EXPECT_EQ(QEL::ScanCodeToMacKey(0xB8), 58);   // right Alt as Option
    EXPECT_EQ(QEL::ScanCodeToMacKey(0x00), QEL::kNoMacKey);
}

TEST_F(KeyTables, DirectInputTableDiffersFromMessageScanCodesWhereItShould)
{
    EXPECT_EQ(QEL::MacKeyCodeToDIK(0x31), 0x39);
    EXPECT_EQ(QEL::MacKeyCodeToDIK(55), 0xDB);  // Command is the left Windows key
    EXPECT_EQ(QEL::MacKeyToScanCode(55), 0x00);
    // For key 71 the two tables differ only in the extended bit, 0x45 against 0xC5, so one cannot
    // stand in for the other.
    EXPECT_EQ(QEL::MacKeyCodeToDIK(71), 0x45);
    EXPECT_EQ(QEL::MacKeyToScanCode(71), 0xC5);
}

TEST_F(KeyTables, MapVirtualKeyConvertsBothWaysAndToCharacters)
{
    EXPECT_EQ(MapVirtualKeyA(0x41, 0), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyA(0x26, 0), 0x48u);   // Up: extended bit dropped
    EXPECT_EQ(MapVirtualKeyA(0x1E, 1), 0x41u);
    EXPECT_EQ(MapVirtualKeyA(0x48, 1), 0x68u);   // keypad 8 in the lower half
    // Bit 0x100 selects the extended key: 0x148 stands for scan code 0xC8, which is Up, while
    // plain 0x48 is keypad 8.
    EXPECT_EQ(MapVirtualKeyA(0x148, 1), 0x26u);  // Up in the upper half
    EXPECT_EQ(MapVirtualKeyA(0x41, 2), UINT('a'));
    // A mode the function does not handle gives zero.
    EXPECT_EQ(MapVirtualKeyA(0x41, 3), 0u);
}

TEST_F(KeyTables, ToAsciiFollowsShiftAndCapsLock)
{
    BYTE state[256] = {};
    WORD c = 0;
    EXPECT_EQ(ToAscii(0x41, 0x1E, state, &c, 0), 1);
    EXPECT_EQ(c, 'a');
    // The high bit means the key is held down. Caps Lock below uses the low bit, which means it is
    // switched on.
    state[VK_SHIFT] = 0x80;
    EXPECT_EQ(ToAscii(0x31, 0x02, state, &c, 0), 1);
    EXPECT_EQ(c, '!');
    state[VK_SHIFT] = 0;
    state[VK_CAPITAL] = 0x01;
    EXPECT_EQ(ToAscii(0x41, 0x1E, state, &c, 0), 1);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(ToAscii(0x70, 0x3B, state, &c, 0), 1);  // F1 gives the function-key character
    EXPECT_EQ(ToAscii(0x00, 0x00, state, &c, 0), 0);
}

TEST_F(KeyTables, CommandControlRemapSwapsTheKeysAndRebuildsTheReverseTable)
{
    QEL::ApplyCommandControlRemap(true);
    EXPECT_EQ(QEL::MacKeyToVirtualKey(55), VK_CONTROL);
    EXPECT_EQ(QEL::MacKeyToScanCode(55), 0x1D);
    // Control's own key gives nothing while Command plays its part, so the two never both report
    // VK_CONTROL.
    EXPECT_EQ(QEL::MacKeyToVirtualKey(59), 0);
    // 0x9D is the extended form of 0x1D; the reverse table must follow the remap for it as well.
    EXPECT_EQ(QEL::ScanCodeToMacKey(0x9D), 55);
    EXPECT_EQ(QEL::VirtualKeyToMacKey(VK_CONTROL), 55);
    QEL::ApplyCommandControlRemap(false);
    EXPECT_EQ(QEL::MacKeyToVirtualKey(59), VK_CONTROL);
    EXPECT_EQ(QEL::MacKeyToVirtualKey(55), 0);
    EXPECT_EQ(QEL::ScanCodeToMacKey(0x1D), 59);
}

TEST_F(KeyTables, MacRomanCharactersBecomeWindowsLatin)
{
    EXPECT_EQ(QEL::MacRomanToWindows1252(0x8E), 0xE9);  // é
    // Plain ASCII is the same in both character sets and must pass through unchanged.
    EXPECT_EQ(QEL::MacRomanToWindows1252('A'), 'A');
}

}  // namespace
