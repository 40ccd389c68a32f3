// The demo's debug font: a bitmap font file (".r2f") and its glyph texture,
// glyphs of our own on a 5 x 7 grid drawn at twice the size into 12 x 16
// cells of a 256 x 128 texture.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

constexpr uint32_t kFontTextureWidth = 256, kFontTextureHeight = 128;
constexpr uint32_t kFontCellWidth = 12, kFontCellHeight = 16;

constexpr int kGlyphColumns = 5, kGlyphRows = 7;

// Whether the pixel (column, row) of the glyph for a character is lit, on
// its 5 x 7 grid; an unknown character is drawn as '?'.
bool GlyphPixel(char character, int column, int row);

// A8R8G8B8 texels, rows from the top: white glyphs on transparent black.
std::vector<uint32_t> FontTexels();
// The font file whose glyphs address those texels.
std::vector<uint8_t> FontFile();
// The same glyphs as a UI font's glyph table (".a2f"): a 16-bit glyph number
// for each of the first 256 character codes, 12 x 16 pixel glyphs, lines of 18.
std::vector<uint8_t> UIFontFile();

} // namespace demo
