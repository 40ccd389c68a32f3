// UI text drawn the way the frame draws it, read back from the device: each
// glyph's quad in the text's colour at its place, lines one line height
// apart, and the box cutting what lies outside it.
#include "JovTech/System/UI/KivraFont.h"

#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/tests/ImmediateDrawSupport.h"
#include "JovTech/System/UI/tests/FontBytes.h"

#include <gtest/gtest.h>

namespace {

using Morvek::KivraTextLayout;
using renderer_test::Pixel;

class KivraTextDrawTest : public immediate_test::ImmediateDrawTest {
protected:
    void SetUp() override
    {
        ImmediateDrawTest::SetUp();
        ASSERT_TRUE(font.glyphs.Parse(table.bytes.data(), table.bytes.size()));
        font.assetKey = 1;
        font.wiredMaterial = plain;   // the glyphs as solid quads of the vertex colour
    }
    // Draws the text with its anchor at (8, 8) and reads the frame back.
    void Draw(const wchar_t* text, const KivraTextLayout& layout)
    {
        VintraMath::Mat44 at;
        at.m[3][0] = 8.0f;
        at.m[3][1] = 8.0f;
        Morvek::DrawSetMatrix(at);
        fonts.DrawText(&font, text, layout);
        Morvek::DrawFlush();
        DrawPrimitives(Morvek::GetDrawState().primitivesUsed);
    }
    UITest::FontBytes table;
    Morvek::KivraFont font;
    Morvek::KivraFontManager fonts;
};

TEST_F(KivraTextDrawTest, GlyphsShowInTheTextsColourAtTheirPlaces)
{
    KivraTextLayout layout;
    layout.colour = 0xFFFF0000u;
    Draw(L"AB\nB", layout);
    const Pixel red{255, 0, 0, 255}, black{0, 0, 0, 255};
    const struct {
        const char* name;
        int x, y;
        Pixel expected;
    } cases[] = {
        {"A", 10, 12, red},           {"B after A", 15, 12, red},   {"past B", 19, 12, black},
        {"below the glyphs", 10, 17, black}, {"second line", 10, 22, red}, {"past the second B", 15, 22, black},
        {"before the anchor", 6, 12, black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadPixel(c.x, c.y), c.expected) << c.name;
}

TEST_F(KivraTextDrawTest, TheBoxCutsWhatLiesOutsideIt)
{
    KivraTextLayout layout;
    layout.colour = 0xFF00FF00u;
    layout.flags = KivraTextLayout::kUseBox;
    layout.boxWidth = 6.0f;
    layout.boxHeight = 6.0f;
    Draw(L"AB", layout);
    const Pixel green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(ReadPixel(9, 9), green);
    EXPECT_EQ(ReadPixel(13, 13), green);   // B inside the box
    EXPECT_EQ(ReadPixel(15, 10), black);   // B past the box's right edge
    EXPECT_EQ(ReadPixel(9, 15), black);    // below the box's bottom
}

} // namespace
