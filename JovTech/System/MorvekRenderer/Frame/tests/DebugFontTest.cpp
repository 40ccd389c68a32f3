// Bitmap text: the font file checked and read in place, texts measured,
// laid out one quad per character with the gradient colours, aligned on a
// point, and refused batches.
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// The character map follows 68 header bytes and holds one byte per character, so the glyph table
// starts at 68 + 256 = 324.
constexpr uint32_t kMapAt = 68, kTableAt = kMapAt + 256;

// A font of three glyphs at 256 pixels per texture unit: 'A' 10 x 14,
// 'B' 8 x 14, newline 3 x 16; every other character maps to glyph 7, past
// the table. Line offset 12.
std::vector<uint8_t> MakeFont(uint32_t glyphCount = 3)
{
    // 324 + 3 * 32 = 420 bytes: the last glyph ends exactly at the end of the file, so one glyph
    // more or a table moved further back no longer fits.
    std::vector<uint8_t> file(kTableAt + 3 * 32, 0);
    auto put = [&](uint32_t at, auto value) { std::memcpy(file.data() + at, &value, sizeof value); };
    // Non-zero on purpose: a later test checks that OnLoaded clears this word.
    put(32, 0xDEADBEEFu);
    put(36, 256.0f);
    put(40, 256.0f);
    put(44, int32_t(12));
    // Both table offsets are stored 16 less than the position in the file: the map at 68 is
    // written as 52, the glyph table at 324 as 308.
    put(56, kMapAt - 16);
    put(60, glyphCount);
    put(64, kTableAt - 16);
    std::memset(file.data() + kMapAt, 7, 256);
    file[kMapAt + 'A'] = 0;
    file[kMapAt + 'B'] = 1;
    file[kMapAt + '\n'] = 2;
    auto glyph = [&](int index, float u0, float width, float height) {
        const float v0 = 0.5f;
        // Corners run top-left, bottom-left, bottom-right, top-right. Dividing by 256, a power of
        // two, is exact in floats, so a width of 10 comes back as exactly 10 and the tests can
        // compare with EXPECT_EQ.
        const float uv[8] = {u0, v0, u0, v0 + height / 256, u0 + width / 256, v0 + height / 256, u0 + width / 256, v0};
        std::memcpy(file.data() + kTableAt + 32 * index, uv, sizeof uv);
    };
    glyph(0, 0.0f, 10, 14);
    glyph(1, 0.25f, 8, 14);
    glyph(2, 0.5f, 3, 16);
    return file;
}

// Takes the place of the real batch writer and keeps what the font code sends, so tests can check
// batches, quads and the closing call without drawing.
class RecordingWriter : public TextBatchWriter {
public:
    bool Begin(const char* name, uint32_t quadCount, AssetCatalogItem* material, uint32_t drawFlags) override
    {
        // Recorded before the answer is given, so a refused batch also appears in begun.
        begun.push_back({name, quadCount, material, drawFlags});
        return accept;
    }
    void Quad(const TextQuad& quad) override { quads.push_back(quad); }
    void End() override { ++ended; }

    struct Batch {
        std::string name;
        uint32_t quads;
        AssetCatalogItem* material;
        uint32_t flags;
    };
    bool accept = true;
    std::vector<Batch> begun;
    std::vector<TextQuad> quads;
    int ended = 0;
};

// Writer, font colours and text scale are static state shared between tests, so SetUp puts them
// back to known values each time. TearDown takes the writer out because it is a member that dies
// with the fixture.
class DebugFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = MakeFont();
        // The view points into the bytes of file, so that vector must not be resized or replaced
        // while font is in use.
        ASSERT_TRUE(font.Parse(file.data(), uint32_t(file.size())));
        SetTextBatchWriter(&writer);
        Font::SetFontColor(1, 1, 1, 1);
        Font::SetTextScale(1.0f);
    }
    void TearDown() override { SetTextBatchWriter(nullptr); }

    float Draw(const char* text, float x, float y, uint32_t alignment = 0)
    {
        return Font::DrawTextAligned("text", &font, material, text, x, y, alignment, Font::FontColor(), Font::ShadeColor(), 0x40);
    }

    std::vector<uint8_t> file;
    FontView font;
    RecordingWriter writer;
    // A made-up address: the recording writer only stores it for comparison and does not follow
    // it.
    AssetCatalogItem* material = reinterpret_cast<AssetCatalogItem*>(0x1000);
};

// Mutated fonts, each in a block of exactly its length: refused with the
// view left empty, or read so that every character measures within the
// texture's bounds (a glyph may be mirrored, so widths may be negative).
TEST_F(DebugFontTest, MutatedFontsAreRefusedOrMeasureEveryCharacter)
{
    // Both outcomes are counted and must occur at least once; otherwise a parser that refused
    // everything, or accepted everything, would leave half of the checks unused.
    int read = 0, refused = 0;
    Mutate::Mutator(MakeFont()).ForEach(3000, [&](const Mutate::Copy& copy) {
        FontView view;
        if (!view.Parse(copy.data(), uint32_t(copy.size()))) {
            ++refused;
            EXPECT_EQ(view.characterMap, nullptr) << copy.what();
            EXPECT_EQ(view.glyphs, nullptr) << copy.what();
            return;
        }
        ++read;
        char text[256];
        // Characters 1 to 255 fill the text; 0 is left out because it would end the string.
        for (int c = 1; c < 256; ++c)
            text[c - 1] = char(c);
        text[255] = 0;
        // Each glyph spans at most the texture, so a line of 255 at most 255 textures.
        int width = 0, height = 0;
        Font::MeasureText(&view, text, &width, &height);
        EXPECT_LE(std::abs(double(width)), 255.0 * view.horizontalScale + 1) << copy.what();
        // Height is that of the tallest glyph and not a sum, so unlike the width bound this one
        // does not grow with the length of the text.
        EXPECT_LE(std::abs(double(height)), 2.0 * view.verticalScale + 1) << copy.what();
    });
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(DebugFontTest, AFontWhoseTablesLieOutsideItsFileIsRefused)
{
    // Each case overwrites one 4-byte field of a good font. An offset of 0 means no field is
    // changed and only the size passed to Parse is cut.
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
        uint32_t size;   // 0: the whole file
    };
    // The map case stores 149, so the map starts at 165 and ends at 421, one byte past the 420 of
    // the file. The wrapping cases would pass a check done in 32 bits: 0xFFFFFFF0 + 16 becomes 0,
    // and 0x08000001 glyphs of 32 bytes become 32 bytes.
    const Case cases[] = {
        {"short header", 0, 0, 60},
        {"map past the end", 56, kTableAt + 96 - 16 - 255, 0},
        {"table past the end", 64, kTableAt - 16 + 33, 0},
        {"too many glyphs", 60, 4, 0},
        {"offset wrapping around", 64, 0xFFFFFFF0u, 0},
        {"glyph count wrapping around", 60, 0x08000001u, 0},
        {"horizontal scale NaN", 36, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()), 0},
        {"vertical scale infinite", 40, std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()), 0},
        {"horizontal scale 3e9", 36, std::bit_cast<uint32_t>(3e9f), 0},
        {"vertical scale zero", 40, std::bit_cast<uint32_t>(0.0f), 0},
        {"horizontal scale negative", 36, std::bit_cast<uint32_t>(-256.0f), 0},
        {"glyph coordinate NaN", kTableAt + 4, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()), 0},
        {"glyph coordinate minus infinity", kTableAt + 32 + 16, std::bit_cast<uint32_t>(-std::numeric_limits<float>::infinity()), 0},
        {"glyph coordinate past the texture", kTableAt + 64 + 28, std::bit_cast<uint32_t>(1.5f), 0},
        {"glyph coordinate before the texture", kTableAt, std::bit_cast<uint32_t>(-0.25f), 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = MakeFont();
        if (c.at)
            std::memcpy(bad.data() + c.at, &c.value, 4);
        FontView view;
        EXPECT_FALSE(view.Parse(bad.data(), c.size ? c.size : uint32_t(bad.size()))) << c.name;
        EXPECT_EQ(view.characterMap, nullptr) << c.name;
    }
    EXPECT_EQ(font.lineOffset, 12);
    EXPECT_EQ(font.glyphCount, 3u);
    EXPECT_EQ(font.GlyphWidth(font.Glyph('A')), 10.0f);
    // 'x' maps to glyph 7 while the table has 3, so there is no glyph to return.
    EXPECT_EQ(font.Glyph('x'), nullptr);

    Font::OnLoaded(file.data(), uint32_t(file.size()));
    // Starts at 1 so that the zero expected below can only come from the file.
    uint32_t runtime = 1;
    std::memcpy(&runtime, file.data() + 32, 4);
    EXPECT_EQ(runtime, 0u);
}

TEST_F(DebugFontTest, TextIsLaidOutFromTheLineTopOneQuadPerCharacter)
{
    // The result is the pen position after the last character: 100 + 10 + 8 = 118.
    EXPECT_EQ(Draw("AB", 100, 50), 118.0f);
    ASSERT_EQ(writer.begun.size(), 1u);
    EXPECT_EQ(writer.begun[0].name, "text");
    EXPECT_EQ(writer.begun[0].quads, 2u);
    EXPECT_EQ(writer.begun[0].material, material);
    EXPECT_EQ(writer.begun[0].flags, 0x40u);
    ASSERT_EQ(writer.quads.size(), 2u);
    EXPECT_EQ(writer.ended, 1);
    const TextQuad& a = writer.quads[0];
    EXPECT_EQ(a.x, 100.0f);
    // The top of the quad lies one line offset above the given y: 50 - 12 = 38.
    EXPECT_EQ(a.y, 38.0f);
    EXPECT_EQ(a.width, 10.0f);
    EXPECT_EQ(a.height, 14.0f);
    EXPECT_EQ(a.uv[2][0], 10.0f / 256);   // bottom-right
    EXPECT_EQ(a.uv[1][1], 0.5f + 14.0f / 256);
    EXPECT_EQ(writer.quads[1].x, 110.0f);
    EXPECT_EQ(writer.quads[1].uv[0][0], 0.25f);

    // A newline's glyph is drawn, then the pen goes back to x, its height lower.
    writer.quads.clear();
    // 'A' moves the pen to 110, the newline's own quad is drawn there, then the pen returns to 100
    // and goes down by that glyph's height of 16; 'B' ends at 108.
    EXPECT_EQ(Draw("A\nB", 100, 50), 108.0f);
    ASSERT_EQ(writer.quads.size(), 3u);
    EXPECT_EQ(writer.quads[1].x, 110.0f);
    EXPECT_EQ(writer.quads[1].width, 3.0f);
    EXPECT_EQ(writer.quads[2].x, 100.0f);
    EXPECT_EQ(writer.quads[2].y, 38.0f + 16.0f);

    // Characters past the glyph table take neither room nor vertices.
    writer.quads.clear();
    EXPECT_EQ(Draw("AxB", 100, 50), 118.0f);
    // The count given to Begin must already leave out the undrawable 'x', or it would not match
    // the quads that follow. back() is used because begun still holds the earlier batches.
    EXPECT_EQ(writer.begun.back().quads, 2u);
    EXPECT_EQ(writer.quads.size(), 2u);

    // The text scale changes drawn sizes, not measurements.
    Font::SetTextScale(2.0f);
    // Centring uses the unscaled width, so the text starts at 100 - 10 / 2 = 95 and, drawn 20
    // wide, ends at 115.
    EXPECT_EQ(Draw("A", 100, 50, kTextCentreX), 115.0f);
}

TEST_F(DebugFontTest, AlignmentFlagsPlaceTheTextOnThePoint)
{
    struct Case {
        uint32_t flags;
        float x, y; // the first quad's top-left corner; the text is 18 x 14
    };
    // Horizontally, centring gives 100 - 9 = 91 and right alignment 100 - 18 = 82; with both
    // flags, 0x12, centring wins. Vertically, 0x04 gives 50 - 14 = 36 and 0x20 gives 50 - 7 = 43,
    // both measured from the point itself, without the line offset that puts the other cases at
    // 38. In 0x24 centring wins again.
    for (const Case& c : {Case{0x30, 91, 43}, Case{0x10, 91, 38}, Case{0x12, 91, 38}, Case{0x02, 82, 38},
                          Case{0x04, 100, 36}, Case{0x24, 100, 43}, Case{0x01, 100, 38}}) {
        writer.quads.clear();
        Draw("AB", 100, 50, c.flags);
        ASSERT_EQ(writer.quads.size(), 2u) << c.flags;
        EXPECT_EQ(writer.quads[0].x, c.x) << c.flags;
        EXPECT_EQ(writer.quads[0].y, c.y) << c.flags;
    }
}

TEST_F(DebugFontTest, MeasuringAddsTruncatedWidthsAndKeepsTheTallestGlyph)
{
    // -1 is no possible result for these texts, so finding it afterwards shows that an empty text,
    // a null text and a null font leave the outputs alone.
    int width = -1, height = -1;
    Font::MeasureText(&font, "", &width, &height);
    Font::MeasureText(&font, nullptr, &width, &height);
    Font::MeasureText(nullptr, "AB", &width, &height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // A newline counts as an ordinary glyph here and does not start a new line: 10 + 8 + 3 = 21
    // wide, with nothing for 'x', and its height of 16 is the largest.
    Font::MeasureText(&font, "AB\nx", &width, &height);
    EXPECT_EQ(width, 21);
    EXPECT_EQ(height, 16);
}

TEST_F(DebugFontTest, MeasuringTheWidestTextStopsAtTheLargestInt)
{
    // The widest glyph a font may have: the whole of a 16384-pixel texture.
    std::vector<uint8_t> wide = MakeFont();
    const float scale = 16384.0f, whole[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    std::memcpy(wide.data() + 36, &scale, 4);
    std::memcpy(wide.data() + kTableAt, whole, sizeof whole);
    FontView view;
    ASSERT_TRUE(view.Parse(wide.data(), uint32_t(wide.size())));
    // 200000 * 16384 is 3276800000, above the largest int of 2147483647, so the sum has to stop
    // there instead of wrapping to a negative width.
    const std::string text(200000, 'A');
    int width = 0, height = 0;
    Font::MeasureText(&view, text.c_str(), &width, &height);
    EXPECT_EQ(width, std::numeric_limits<int>::max());
    // Only the horizontal scale was raised, so a glyph covering the whole texture is still 256
    // high.
    EXPECT_EQ(height, 256);

    // A view filled in by hand is not checked, but measuring it stays defined.
    view.horizontalScale = 3e9f;
    view.verticalScale = std::numeric_limits<float>::quiet_NaN();
    Font::MeasureText(&view, "AAAA", &width, &height);
    // A character counts for at most 16384 pixels whatever the scale, and a height that is not a
    // number counts as 0.
    EXPECT_EQ(width, 4 * 16384);
    EXPECT_EQ(height, 0);

    // Text scales that are not numbers leave the last one in place.
    Font::SetTextScale(2.0f);
    Font::SetTextScale(std::numeric_limits<float>::infinity());
    Font::SetTextScale(std::numeric_limits<float>::quiet_NaN());
    Font::DrawText("text", &font, material, "A", 0, 0, nullptr, nullptr, 0);
    ASSERT_EQ(writer.quads.size(), 1u);
    // 10 * 2: the scale of 2 outlived both refused values.
    EXPECT_EQ(writer.quads[0].width, 20.0f);
    Font::SetTextScale(1.0f);
}

TEST_F(DebugFontTest, ColoursArePackedWithAGradientFromFontToShade)
{
    const float over[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    // Packed with alpha in the top byte, then red, green and blue. 1.5 is held to 1 (FF), -0.2 to
    // 0, and 0.5 * 255 = 127.5 is cut to 127 (7F).
    EXPECT_EQ(Font::PackColor(over), 0xFFFF007Fu);

    // SetFontColor also sets the shade: had it stayed at the white from SetUp, the bottom corners
    // would not be red.
    Font::SetFontColor(1, 0, 0, 1);
    Draw("AB", 0, 0);
    for (const TextQuad& quad : writer.quads)
        for (uint32_t colour : quad.colours)
            EXPECT_EQ(colour, 0xFFFF0000u);

    writer.quads.clear();
    const float white[4] = {1, 1, 1, 1};
    // The shade is half the colour, so the bottom corners get 7F per channel while their alpha
    // stays FF.
    Font::SetFontColorAutoShade(white, 0.5f, 1.0f);
    Draw("A", 0, 0);
    ASSERT_EQ(writer.quads.size(), 1u);
    const uint32_t* c = writer.quads[0].colours;
    EXPECT_EQ(c[0], 0xFFFFFFFFu); // top-left
    EXPECT_EQ(c[1], 0xFF7F7F7Fu); // bottom-left
    EXPECT_EQ(c[2], 0xFF7F7F7Fu);
    EXPECT_EQ(c[3], 0xFFFFFFFFu);

    // No colours given: white, and the shade follows the colour.
    writer.quads.clear();
    // The stored shade is still the grey set above, so white bottom corners show that null colours
    // do not fall back to it.
    Font::DrawText("text", &font, material, "A", 0, 0, nullptr, nullptr, 0);
    for (uint32_t colour : writer.quads.at(0).colours)
        EXPECT_EQ(colour, 0xFFFFFFFFu);
}

TEST_F(DebugFontTest, ARefusedBatchOrNoFontDrawsNothing)
{
    writer.accept = false;
    // A refused batch gives back the starting x and gets neither quads nor End, so a writer that
    // returns false from Begin must not wait for the closing call.
    EXPECT_EQ(Draw("AB", 100, 50), 100.0f);
    EXPECT_TRUE(writer.quads.empty());
    EXPECT_EQ(writer.ended, 0);
    writer.accept = true;
    // With nothing to draw, DrawText returns 0, while the aligned call used by Draw returns the x
    // it was given.
    EXPECT_EQ(Font::DrawText("text", nullptr, material, "AB", 100, 50, nullptr, nullptr, 0), 0.0f);
    EXPECT_EQ(Font::DrawText("text", &font, material, "", 100, 50, nullptr, nullptr, 0), 0.0f);
    EXPECT_EQ(Draw("", 100, 50), 100.0f);
    EXPECT_EQ(Draw("xyz", 100, 50), 100.0f); // nothing drawable: no batch
    // Still only the refused batch: none of the later calls reached Begin.
    EXPECT_EQ(writer.begun.size(), 1u);
    EXPECT_TRUE(writer.quads.empty());
}

// The engine's font through the asset catalog, drawn at screen and world points.
class ScreenTextTest : public DebugFontTest {
protected:
    void SetUp() override
    {
        // Runs first because it builds the file that is registered below and installs the
        // recording writer.
        DebugFontTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(data.Open("debugfont"));
        TempCatalogRoot::StartCatalog();
        // The item is given the fixture's own bytes, so file has to stay alive until TearDown
        // removes the item.
        item = AssetCatalog::GetOrAddItem(AssetCatalog::AssetNameCrc("Shared/Fonts/Tahoma14.r2f", false), ASSET_TYPE_FONT, 0,
                                          file.data(), uint32_t(file.size()));
        ASSERT_NE(item, nullptr);
        // The camera record is shared state and one test overwrites it, so it is saved here and
        // put back in TearDown.
        savedCamera = GetCurrentCameraRecord();
    }
    void TearDown() override
    {
        GetCurrentCameraRecord() = savedCamera;
        // The current font is dropped before its catalog item is removed, so it does not go on
        // naming an item that is gone.
        ForgetDebugFont();
        AssetCatalog::RemoveItem(AssetCatalog::AssetNameCrc("Shared/Fonts/Tahoma14.r2f", false), ASSET_TYPE_FONT);
        data.Close();
        DebugFontTest::TearDown();
    }
    TempCatalogRoot data;
    AssetCatalogItem* item = nullptr;
    CameraRecord savedCamera;
};

TEST_F(ScreenTextTest, TheLoadedFontDrawsAndMeasuresScreenText)
{
    int width = -1, height = -1;
    MeasureScreenText("AB", &width, &height);
    EXPECT_EQ(width, -1) << "no font yet: outputs unchanged";
    EXPECT_EQ(DrawScreenText("hud", "AB", 100, 50, 0, 0), 0.0f);
    EXPECT_TRUE(writer.begun.empty());

    // Name and size together form the path, here Shared/Fonts/Tahoma14.r2f, whose hash must match
    // the item registered in SetUp.
    LoadDebugFonts("Tahoma", 14);
    EXPECT_EQ(CurrentDebugFont(), AssetCatalog::AssetNameCrc("Shared/Fonts/Tahoma14.r2f", false));
    MeasureScreenText("AB", &width, &height);
    EXPECT_EQ(width, 18);
    EXPECT_EQ(height, 14);
    Font::SetFontColor(0, 1, 0, 1);
    // Centred, the 18-pixel text starts at 91 and ends at 109.
    EXPECT_EQ(DrawScreenText("hud", "AB", 100, 50, kTextCentreX, 0), 109.0f);
    ASSERT_EQ(writer.quads.size(), 2u);
    EXPECT_EQ(writer.quads[0].x, 91.0f);
    EXPECT_EQ(writer.quads[0].colours[1], 0xFF00FF00u);
    EXPECT_EQ(writer.begun[0].name, "hud");
    EXPECT_EQ(writer.begun[0].material, DebugFontMaterial());

    // A font file that does not hold together draws nothing.
    uint32_t tooMany = 1000;
    // Changed in the registered bytes after the font has already drawn once: 1000 glyphs would
    // need 32000 bytes, and the next draw must notice, so an earlier good parse cannot be relied
    // on.
    std::memcpy(file.data() + 60, &tooMany, 4);
    EXPECT_EQ(DrawScreenText("hud", "AB", 100, 50, 0, 0), 0.0f);
    EXPECT_EQ(writer.quads.size(), 2u);
}

TEST_F(ScreenTextTest, WorldTextIsDrawnAtTheProjectedPointInFrontOfTheCamera)
{
    LoadDebugFonts("Tahoma", 14);
    CameraRecord& camera = GetCurrentCameraRecord();
    camera = CameraRecord{};
    camera.cameraToWorld.m[3][2] = -10.0f; // eye at z = -10, looking along +z
    // The view matrix is the inverse of cameraToWorld, so its translation has the opposite sign;
    // changing one without the other would describe two different cameras.
    camera.view.m[3][2] = 10.0f;
    int vx, vy, vw, vh;
    GetScreenViewport(&vx, &vy, &vw, &vh);

    const float behind[4] = {0, 0, -11, 1};
    // Level with the eye, so its depth is 0 and a perspective divide would have no result; it must
    // be refused like the point behind.
    const float beside[4] = {5, 0, -10, 1};
    EXPECT_EQ(DrawWorldText("world", "AB", behind, 0), 0.0f);
    EXPECT_EQ(DrawWorldText("world", "AB", beside, 0), 0.0f);
    EXPECT_TRUE(writer.quads.empty());

    // On the viewing axis, so it lands in the middle of the screen whatever its depth; the text
    // starts there, 12 higher for the line offset, and ends 18 further right.
    const float ahead[4] = {0, 0, 0.5f, 1};
    EXPECT_EQ(DrawWorldText("world", "AB", ahead, 0), float(vw) / 2 + 18);
    ASSERT_EQ(writer.quads.size(), 2u);
    EXPECT_EQ(writer.quads[0].x, float(vw) / 2);
    EXPECT_EQ(writer.quads[0].y, float(vh) / 2 - 12);
}

} // namespace
