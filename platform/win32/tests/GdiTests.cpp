/*
 * Checks the GDI layer that is built on QuickDraw ports: capabilities, bitmaps, pens, brushes,
 * fonts and their selection into a device context. Objects are created or taken from the shared
 * stock table, selected into a context around a port, and compared by identity with what
 * SelectObject hands back. The first selection of a kind has no earlier object to return, so the
 * context makes one from its own or the port's state. Stock objects outlive a single test, so
 * their reference counts are compared only relative to an earlier reading. Tests that set up a
 * port make it current for a moment and then restore the old one, since the current port is
 * global.
 */
#include "platform/win32/Gdi.h"

#include <Carbon/QuickdrawText.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Gdi, DeviceCapsDescribeTheDisplayPort)
{
    HDC dc = QEL::ScreenDeviceContext();
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 72);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    // An index the layer does not know gives zero, not an error.
    EXPECT_EQ(GetDeviceCaps(dc, 999), 0);
}

TEST(Gdi, CreateDIBitmapNeedsInit)
{
    BITMAPINFO info {};
    info.bmiHeader = {40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    const uint8_t bits[16] = {};
    // The CBM_INIT flag is missing, so no bitmap is made even though valid bits and a description
    // are passed.
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, 0, bits, &info, DIB_RGB_COLORS), nullptr);
}

TEST(Gdi, TwentyFourBitImageBecomesOpaqueBGRAWithRowsFlipped)
{
    BITMAPINFO info {};
    // Header size 40, 2 by 2 pixels, one plane, 24 bits. The positive height means that the source
    // rows run from bottom to top.
    info.bmiHeader = {40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    // Two bottom-up rows of two pixels, each row padded to 8 bytes.
    const uint8_t bits[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    PixMapHandle map = GetGWorldPixMap(bitmap->world);
    EXPECT_EQ((*map)->pixelSize, 32);
    EXPECT_EQ((*map)->pixelFormat, static_cast<OSType>(k32BGRAPixelFormat));
    // The result is stored from top to bottom, so the second source row, starting with 7, comes
    // first. A pixel now takes four bytes instead of three, which puts the second pixel of that
    // row, starting with 10, at index 4.
    const uint8_t* top = bitmap->pixels.data();
    const uint8_t* bottom = top + bitmap->rowBytes;
    EXPECT_EQ(bottom[0], 1);   // the first source row is the last row
    EXPECT_EQ(top[0], 7);
    EXPECT_EQ(top[4], 10);
    // The source has no alpha, so it must be filled in as 255 for the image to be opaque.
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(top[x * 4 + 3], 255);
        EXPECT_EQ(bottom[x * 4 + 3], 255);
    }
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(Gdi, IndexedImageTakesItsColoursWidened)
{
    // BITMAPINFO declares room for one colour only, so the header and a table of two are laid out
    // in an aligned byte buffer.
    alignas(BITMAPINFO) uint8_t storage[sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD)] = {};
    auto* info = reinterpret_cast<BITMAPINFO*>(storage);
    info->bmiHeader = {40, 8, 1, 1, 1, 0, 0, 0, 0, 2, 0};
    info->bmiColors[0] = {0x10, 0x20, 0x30, 0};
    // The second colour lies beyond the declared array and is therefore reached through the raw
    // storage.
    reinterpret_cast<RGBQUAD*>(storage + sizeof(BITMAPINFOHEADER))[1] = {0xFF, 0x80, 0x00, 0};
    // Eight pixels of one bit fill one byte, and rows are padded to four bytes.
    const uint8_t bits[4] = {0xF0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    const ColorTable& table = **(*GetGWorldPixMap(bitmap->world))->pmTable;
    // RGBQUAD runs blue, green, red, so the third value 0x30 is the red one. Multiplying by 257
    // repeats the byte: 0x30 becomes 0x3030.
    EXPECT_EQ(table.ctTable[0].rgb.red, 0x30 * 257);
    EXPECT_EQ(table.ctTable[1].rgb.green, 0x80 * 257);
    EXPECT_EQ(bitmap->pixels[0], 0xF0);
    DeleteObject(bitmap);
}

TEST(Gdi, ReleasingOneExtraReferenceLeavesTheContext)
{
    auto* dc = new HDC_Mac(nullptr);
    // The context starts with one reference, so this makes two and the first Release leaves one.
    // The last Release gives up the final reference, so dc must not be used after it.
    dc->Retain();
    EXPECT_TRUE(dc->Release());
    EXPECT_EQ(dc->references, 1);
    dc->Release();
}

TEST(Gdi, FirstBrushSelectedReturnsOneMadeFromThePen)
{
    HDC_Mac dc(nullptr);
    // Nothing was selected before, yet callers expect an object they can select again later, so
    // the context returns its own penBrush. The second selection returns exactly the brush that
    // was selected first.
    HGDIOBJ previous = SelectObject(&dc, GetStockObject(GRAY_BRUSH));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous, dc.penBrush);
    EXPECT_EQ(SelectObject(&dc, GetStockObject(BLACK_BRUSH)), GetStockObject(GRAY_BRUSH));
}

// The pen and font rows of the stock table, and the indices with no object.
TEST(Gdi, StockPensAndFontsFollowTheirTable)
{
    struct PenRow {
        int index;
        SInt16 width;
        UInt16 grey;
    };
    // The null pen differs by its width of 0; its pattern is solid like that of the others.
    for (const PenRow& row : {PenRow {WHITE_PEN, 1, 0xFFFF}, PenRow {BLACK_PEN, 1, 0}, PenRow {NULL_PEN, 0, 0}}) {
        auto* pen = dynamic_cast<HPEN_Mac*>(GetStockObject(row.index));
        ASSERT_NE(pen, nullptr) << row.index;
        EXPECT_EQ(pen->width, row.width) << row.index;
        EXPECT_EQ(pen->colour.red, row.grey) << row.index;
        EXPECT_EQ(pen->colour.blue, row.grey) << row.index;
        EXPECT_EQ(pen->pattern.pat[3], 0xFF) << row.index;  // solid
    }
    // These are Pascal strings: the first byte holds the length, 6 for Monaco and 5 for Arial.
    Str255 monaco = "\006Monaco", arial = "\005Arial";
    const FMFontFamily monacoFamily = FMGetFontFamilyFromName(monaco);
    const FMFontFamily arialFamily = FMGetFontFamilyFromName(arial);
    ASSERT_NE(monacoFamily, kInvalidFontFamily);
    ASSERT_NE(arialFamily, kInvalidFontFamily);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                      DEFAULT_GUI_FONT}) {
        auto* font = dynamic_cast<HFONT_Mac*>(GetStockObject(index));
        ASSERT_NE(font, nullptr) << index;
        const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
        EXPECT_EQ(font->family, fixed ? monacoFamily : arialFamily) << index;
        EXPECT_EQ(font->size, 12) << index;
        EXPECT_EQ(font->style, 0) << index;
    }
    // 9 is the gap between the pens and the fonts, 18 lies just past DEFAULT_GUI_FONT, and -1
    // tests the lower bound.
    for (int index : {9, DEFAULT_PALETTE, 18, -1})
        EXPECT_EQ(GetStockObject(index), nullptr) << index;
}

TEST(Gdi, EveryStockRequestAddsAReferenceToTheSameObject)
{
    HGDIOBJ first = GetStockObject(BLACK_PEN);
    // Read after the first request, so the second one must raise it by exactly one.
    const int32_t count = first->References();
    HGDIOBJ second = GetStockObject(BLACK_PEN);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->References(), count + 1);
    // Deleting what was handed out leaves the stock object in place.
    DeleteObject(first);
    DeleteObject(second);
    EXPECT_EQ(GetStockObject(BLACK_PEN), first);
    HGDIOBJ brush = GetStockObject(GRAY_BRUSH);
    // One request followed by two deletions: even the extra one must not remove the shared object
    // from the table.
    DeleteObject(brush);
    DeleteObject(brush);
    EXPECT_EQ(GetStockObject(GRAY_BRUSH), brush);
}

TEST(Gdi, FontsTakeTheirFamilyStyleAndSizeFromTheDescription)
{
    struct Case {
        const char* face;
        LONG height, weight;
        bool italic, underlined;
        // Null means that the application font is expected as the fallback.
        const char* family;
        SInt16 size;
        Style style;
    };
    // The sign of the height is dropped, so -16 gives size 16. Of the weights tried only FW_BOLD,
    // 700, sets bold: neither 600 nor 800 does.
    const Case cases[] = {
        {"No Such Face", -16, FW_NORMAL, false, false, nullptr, 16, 0},   // the application font
        {"", 10, FW_NORMAL, false, false, nullptr, 10, 0},
        {"Monaco", 9, 600, false, false, "Monaco", 9, 0},                 // 600 is not bold
        {"Arial", 12, FW_BOLD, false, false, "Arial", 12, bold},
        {"Arial", -20, 800, true, true, "Arial", 20, italic | underline},
        {"arial", 12, FW_NORMAL, false, false, nullptr, 12, 0},           // names are matched exactly
    };
    for (const Case& c : cases) {
        HFONT font = CreateFontA(c.height, 0, 0, 0, c.weight, c.italic, c.underlined, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                                 0, c.face);
        ASSERT_NE(font, nullptr) << c.face;
        Str255 name {};
        ASSERT_EQ(FMGetFontFamilyName(font->family, name), noErr) << c.face;
        Str255 expected {};
        FMGetFontFamilyName(GetAppFont(), expected);
        // The length is in the first byte and the text starts at the second, with no need for a
        // terminator.
        const std::string familyName(reinterpret_cast<const char*>(name + 1), name[0]);
        EXPECT_EQ(familyName, c.family ? c.family : std::string(reinterpret_cast<const char*>(expected + 1), expected[0]))
            << c.face;
        EXPECT_EQ(font->size, c.size) << c.face;
        EXPECT_EQ(font->style, c.style) << c.face;
        DeleteObject(font);
    }
    LOGFONTA described {};
    described.lfHeight = -14;
    described.lfWeight = FW_BOLD;
    described.lfStrikeOut = 1;
    // Seven bytes are the six letters and the terminator.
    std::memcpy(described.lfFaceName, "Monaco", 7);
    HFONT font = CreateFontIndirectA(&described);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family, FMGetFontFamilyFromName(reinterpret_cast<ConstStringPtr>("\006Monaco")));
    EXPECT_EQ(font->size, 14);
    EXPECT_EQ(font->style, bold);
    // QuickDraw's Style has no bit for strike-through, so the font keeps it in a field of its own.
    EXPECT_TRUE(font->strikeOut);
    DeleteObject(font);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST(Gdi, PenStylesGiveTheirPatternsAndColoursWiden)
{
    struct Case {
        int style;
        int brush;
    };
    // Pen patterns are compared with those of stock brushes: dashes look like dark grey and dots
    // like light grey. Style 5 gets the same solid pattern as PS_SOLID.
    for (const Case& c : {Case {PS_SOLID, BLACK_BRUSH}, Case {PS_DASH, DKGRAY_BRUSH}, Case {PS_DOT, LTGRAY_BRUSH},
                          Case {5, BLACK_BRUSH}}) {
        HPEN pen = CreatePen(c.style, 3, RGB(0x10, 0x80, 0xFF));
        ASSERT_NE(pen, nullptr);
        auto* brush = static_cast<HBRUSH_Mac*>(GetStockObject(c.brush));
        EXPECT_EQ(std::memcmp(pen->pattern.pat, brush->pattern.pat, 8), 0) << c.style;
        EXPECT_EQ(pen->width, 3);
        EXPECT_EQ(pen->colour.red, 0x10 * 257);
        EXPECT_EQ(pen->colour.green, 0x80 * 257);
        // 0xFF times 257 is 0xFFFF, so full intensity stays full after widening.
        EXPECT_EQ(pen->colour.blue, 0xFFFF);
        // Gives back the reference that GetStockObject added in this pass of the loop.
        DeleteObject(brush);
        DeleteObject(pen);
    }
}

TEST(Gdi, FirstPenSelectedReturnsOneMadeFromThePort)
{
    GrafPtr port = NewPortForBounds({0, 0, 20, 20}, 32);
    {
        CGrafPtr saved = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&saved, &device);
        // The pen is set while this port is current, and the old port is restored before the
        // context exists. The values found below must therefore come from the context's port, not
        // from the current one.
        SetGWorld(port, nullptr);
        PenSize(4, 4);
        const RGBColor orange {0xFFFF, 0x8000, 0};
        RGBForeColor(&orange);
        SetGWorld(saved, device);
    }
    HDC_Mac dc(port);
    HPEN mine = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    auto* previous = dynamic_cast<HPEN_Mac*>(SelectObject(&dc, mine));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->width, 4);
    EXPECT_EQ(previous->colour.red, 0xFFFF);
    EXPECT_EQ(previous->colour.green, 0x8000);
    EXPECT_EQ(previous->colour.blue, 0);
    EXPECT_EQ(SelectObject(&dc, previous), mine);
    // Returns the same object as the first time, so the port's state is not turned into a second
    // pen.
    EXPECT_EQ(SelectObject(&dc, GetStockObject(BLACK_PEN)), previous);  // the port's pen is made once
    DeleteObject(mine);
    DisposePort(port);
}

TEST(Gdi, SelectedFontIsAppliedToThePortAndThePortFontComesBackFirst)
{
    GrafPtr port = NewPortForBounds({0, 0, 20, 20}, 32);
    Str255 monaco = "\006Monaco";
    const FMFontFamily monacoFamily = FMGetFontFamilyFromName(monaco);
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    SetGWorld(port, nullptr);
    TextFont(monacoFamily);
    TextFace(bold);
    TextSize(18);
    FontInfo info {};
    // GetFontInfo measures the current port, so it has to run before the old port is restored.
    GetFontInfo(&info);
    SetGWorld(saved, device);
    ASSERT_GT(info.ascent, 0);

    HDC_Mac dc(port);
    HFONT arial = CreateFontA(-20, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    auto* previous = dynamic_cast<HFONT_Mac*>(SelectObject(&dc, arial));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->family, monacoFamily);
    EXPECT_EQ(previous->style, bold);
    // The size comes from the measured ascent, not from the 18 set above: an ascent of 18, for
    // example, would give 18 * 96 / 72 = 24.
    EXPECT_EQ(previous->size, info.ascent * 96 / 72);  // the ascent in points at 96 per inch
    EXPECT_EQ(GetPortTextFont(port), arial->family);
    EXPECT_EQ(GetPortTextFace(port), italic);
    EXPECT_EQ(GetPortTextSize(port), 20);

    EXPECT_EQ(SelectObject(&dc, previous), arial);
    EXPECT_EQ(GetPortTextFont(port), monacoFamily);
    // Selecting the port's own font again applies that derived size, so the port does not
    // necessarily return to 18.
    EXPECT_EQ(GetPortTextSize(port), previous->size);
    CGrafPtr now = nullptr;
    GetGWorld(&now, nullptr);
    EXPECT_EQ(now, saved);  // the current port is given back
    DeleteObject(arial);
    DisposePort(port);
}

TEST(Gdi, FontManagerKnowsItsFamiliesAndMeasuresBySize)
{
    Str255 name {};
    EXPECT_EQ(FMGetFontFamilyName(GetAppFont(), name), noErr);
    EXPECT_GT(name[0], 0);
    // Looking up the name just obtained must lead back to the same family.
    EXPECT_EQ(FMGetFontFamilyFromName(name), GetAppFont());
    EXPECT_EQ(FMGetFontFamilyName(-7, name), kFMInvalidFontFamilyErr);
    EXPECT_EQ(FMGetFontFamilyFromName(reinterpret_cast<ConstStringPtr>("\007Missing")), kInvalidFontFamily);

    GrafPtr port = NewPortForBounds({0, 0, 20, 20}, 32);
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    SetGWorld(port, nullptr);
    FontInfo small {}, large {}, byDefault {}, twelve {};
    // The port is new and no size has been set, so the first measurement uses size 0, which has to
    // match an explicit 12.
    TextFont(FMGetFontFamilyFromName(reinterpret_cast<ConstStringPtr>("\005Arial")));
    GetFontInfo(&byDefault);  // size 0: the default size
    TextSize(12);
    GetFontInfo(&twelve);
    TextSize(9);
    GetFontInfo(&small);
    TextSize(48);
    GetFontInfo(&large);
    SetGWorld(saved, device);
    DisposePort(port);
    EXPECT_EQ(byDefault.ascent, twelve.ascent);
    EXPECT_LT(small.ascent, large.ascent);
    EXPECT_LT(small.descent, large.descent);
    EXPECT_GT(large.ascent, large.descent);
}

}  // namespace
