#include "tools/gtowrite/DemoFont.h"

#include <cstring>
#include <string>

namespace demo {

namespace {

// Each glyph: its characters, then seven rows of five columns ('#' lit).
struct Glyph {
    const char* characters;
    const char* rows[7];
};

const Glyph kGlyphs[] = {
    {" \n", {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {"1", {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {"3", {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {"5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {"6", {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {"7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {"8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {"9", {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {"Aa", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"Bb", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {"Cc", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"Dd", {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {"Ee", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"Ff", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {"Gg", {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {"Hh", {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"Ii", {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {"Jj", {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {"Kk", {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {"Ll", {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {"Mm", {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {"Nn", {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {"Oo", {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"Pp", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {"Qq", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {"Rr", {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {"Ss", {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {"Tt", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {"Uu", {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"Vv", {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {"Ww", {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {"Xx", {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {"Yy", {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {"Zz", {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {".", {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {",", {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {":", {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {";", {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {"!", {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {"?", {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {"-", {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {"+", {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {"=", {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {"/", {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {"\\", {"#....", "#....", ".#...", "..#..", "...#.", "....#", "....#"}},
    {"(", {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {")", {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {"[", {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {"]", {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {"_", {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {"'", {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {"\"", {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {"%", {"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},
    {"*", {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
    {"#", {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {"<", {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {">", {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
};
constexpr uint32_t kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];
constexpr uint32_t kColumns = kFontTextureWidth / kFontCellWidth;
constexpr uint32_t kUnknownGlyph = 42; // '?'

void CellOf(uint32_t glyph, uint32_t* x, uint32_t* y)
{
    *x = glyph % kColumns * kFontCellWidth;
    *y = glyph / kColumns * kFontCellHeight;
}

template <class T> void Put(std::vector<uint8_t>& file, uint32_t at, T value)
{
    std::memcpy(file.data() + at, &value, sizeof value);
}

// A glyph record: the texture coordinates of its cell's corners, top-left,
// bottom-left, bottom-right, top-right.
void PutCorners(std::vector<uint8_t>& file, uint32_t at, uint32_t glyph)
{
    uint32_t cx, cy;
    CellOf(glyph, &cx, &cy);
    const float u0 = float(cx) / kFontTextureWidth, u1 = float(cx + kFontCellWidth) / kFontTextureWidth;
    const float v0 = float(cy) / kFontTextureHeight, v1 = float(cy + kFontCellHeight) / kFontTextureHeight;
    const float uv[8] = {u0, v0, u0, v1, u1, v1, u1, v0};
    std::memcpy(file.data() + at, uv, sizeof uv);
}

uint32_t GlyphOf(char character)
{
    for (uint32_t g = 0; g < kGlyphCount; ++g)
        if (std::strchr(kGlyphs[g].characters, character) && character != '\0')
            return g;
    return kUnknownGlyph;
}

} // namespace

bool GlyphPixel(char character, int column, int row)
{
    if (column < 0 || column >= kGlyphColumns || row < 0 || row >= kGlyphRows)
        return false;
    return kGlyphs[GlyphOf(character)].rows[row][column] == '#';
}

std::vector<uint32_t> FontTexels()
{
    std::vector<uint32_t> texels(kFontTextureWidth * kFontTextureHeight, 0);
    for (uint32_t g = 0; g < kGlyphCount; ++g) {
        uint32_t cx, cy;
        CellOf(g, &cx, &cy);
        // Each lit grid point is 2 x 2 texels, one texel in from the cell's corner.
        for (uint32_t row = 0; row < 7; ++row) {
            for (uint32_t column = 0; column < 5; ++column) {
                if (kGlyphs[g].rows[row][column] != '#')
                    continue;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        texels[(cy + 1 + 2 * row + dy) * kFontTextureWidth + cx + 1 + 2 * column + dx] = 0xFFFFFFFFu;
            }
        }
    }
    return texels;
}

std::vector<uint8_t> FontFile()
{
    // Header (68 bytes), the character map (256 bytes), then the glyph table.
    constexpr uint32_t kMapAt = 68, kTableAt = kMapAt + 256;
    std::vector<uint8_t> file(kTableAt + kGlyphCount * 32, 0);
    std::memcpy(file.data(), "R2F debug font", 14);
    Put(file, 36, float(kFontTextureWidth));
    Put(file, 40, float(kFontTextureHeight));
    Put(file, 44, int32_t(kFontCellHeight - 3)); // from a line's top to its base line
    Put(file, 56, kMapAt - 16);
    Put(file, 60, kGlyphCount);
    Put(file, 64, kTableAt - 16);
    std::memset(file.data() + kMapAt, int(kUnknownGlyph), 256);
    for (uint32_t g = 0; g < kGlyphCount; ++g) {
        for (const char* c = kGlyphs[g].characters; *c; ++c)
            file[kMapAt + uint8_t(*c)] = uint8_t(g);
        PutCorners(file, kTableAt + 32 * g, g);
    }
    return file;
}

std::vector<uint8_t> UIFontFile()
{
    // Header (68 bytes), the character table (256 codes of 2 bytes), then the
    // glyph records; table offsets count from byte 16.
    constexpr uint32_t kCodes = 256, kTableAt = 68, kGlyphsAt = kTableAt + 2 * kCodes;
    std::vector<uint8_t> file(kGlyphsAt + kGlyphCount * 32, 0);
    std::memcpy(file.data(), "A2F demo UI font", 16);
    Put(file, 36, float(kFontTextureWidth));
    Put(file, 40, float(kFontTextureHeight));
    Put(file, 48, int32_t(kFontCellHeight + 2));   // the line height
    Put(file, 52, int32_t(kCodes));
    Put(file, 56, kTableAt - 16);
    Put(file, 60, int32_t(kGlyphCount));
    Put(file, 64, kGlyphsAt - 16);
    for (uint32_t c = 0; c < kCodes; ++c)
        Put(file, kTableAt + 2 * c, uint16_t(kUnknownGlyph));
    for (uint32_t g = 0; g < kGlyphCount; ++g) {
        for (const char* c = kGlyphs[g].characters; *c; ++c)
            Put(file, kTableAt + 2 * uint8_t(*c), uint16_t(g));
        PutCorners(file, kGlyphsAt + 32 * g, g);
    }
    return file;
}

} // namespace demo
