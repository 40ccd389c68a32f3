// The UI font tests' glyph table: four glyphs on a 16 x 16 texture.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace UITest {

// A font of four glyphs on a 16 x 16 texture: 'A' 4 pixels wide, 'B' 6,
// the space 2 and the button picture at 0x80 4; every glyph 8 pixels high;
// lines of 10. The character table covers the codes 0 to 0x80.
struct FontBytes {
    static constexpr uint32_t kCharacters = 0x81;
    static constexpr uint32_t kTableAt = 68;
    static constexpr uint32_t kGlyphsAt = kTableAt + kCharacters * 2 + 2;   // 4-byte aligned
    std::vector<uint8_t> bytes;

    FontBytes() : bytes(kGlyphsAt + 4 * 32, 0)
    {
        Put(36, 16.0f);
        Put(40, 16.0f);
        Put(48, int32_t(10));
        Put(52, int32_t(kCharacters));
        Put(56, kTableAt - 16);
        Put(60, int32_t(4));
        Put(64, kGlyphsAt - 16);
        // Codes without a glyph of their own show the space.
        for (uint32_t c = 0; c < kCharacters; ++c)
            Character(c, 2);
        Character('A', 0);
        Character('B', 1);
        Character(0x80, 3);
        const float u[5] = {0.0f, 0.25f, 0.625f, 0.75f, 1.0f};
        const int order[4] = {0, 1, 2, 3};
        for (int g : order) {
            const float left = u[g], right = u[g + 1];
            const float corners[8] = {left, 0.0f, left, 0.5f, right, 0.5f, right, 0.0f};
            std::memcpy(bytes.data() + kGlyphsAt + 32 * g, corners, sizeof corners);
        }
    }
    template <class T> void Put(size_t at, T value) { std::memcpy(bytes.data() + at, &value, sizeof value); }
    void Character(uint32_t c, uint16_t glyph) { Put(kTableAt + 2 * c, glyph); }
};

} // namespace UITest
