// What the front end's menu rows share: the highlight bar's colour, which
// line a menu's bar lies behind, and the save file of a run's user folder.
#pragma once

#include "app/tests/DemoFrameFixture.h"

namespace DemoFrameTests {

// The main menu's highlight bar, 300 x 34 pixels about the middle of the
// 800 x 600 window behind line n (1 to 7, 36 pixels apart from y 194).
inline constexpr int kMainMenuLines = 7, kMainMenuBarLeft = 250, kMainMenuBarRight = 550;
inline int MainMenuBarMiddle(int line) { return 194 + 36 * (line - 1); }

inline bool BarBlue(const Rgb& c) { return std::abs(c.r - 48) < 12 && std::abs(c.g - 84) < 12 && std::abs(c.b - 150) < 12; }

// The line whose band the bar covers, 0 when none or more than one.
inline int HighlightedLine(const Picture& picture, int lines, int (*middle)(int), int left, int right)
{
    int found = 0;
    for (int line = 1; line <= lines; ++line) {
        const int y = middle(line);
        const int n = CountPixels(picture, left, y - 16, right, y + 16, BarBlue);
        if (n > (right - left) * 32 / 2) {
            if (found)
                return 0;
            found = line;
        }
    }
    return found;
}

// The save file of the runs' user folder, and what its header and slots say.
struct SaveFile {
    std::string bytes;
    static constexpr size_t kHeaderSize = 208, kSlotSize = 33440;
    bool Whole() const { return bytes.size() == kHeaderSize + 8 * kSlotSize; }
    int32_t Word(size_t at) const
    {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    int LastCommit() const { return Word(24); }
    int SlotsInUse() const { return Word(28); }
    bool InUse(int slot) const { return bytes[32 + 8 * size_t(slot) + 4] != 0; }
    std::string Slot(int slot) const { return bytes.substr(kHeaderSize + kSlotSize * size_t(slot), kSlotSize); }
};
inline SaveFile ReadSave(const fs::path& root)
{
    std::ifstream in(root / "user" / "Documents" / "Tessary" / "QuorvaneOvertide" / "QVOVT.BIN", std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

} // namespace DemoFrameTests
