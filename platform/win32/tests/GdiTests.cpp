#include "platform/win32/Gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(Gdi, DeviceCapsDescribeTheDisplayPort)
{
    HDC dc = QEL::ScreenDeviceContext();
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 72);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(GetDeviceCaps(dc, 999), 0);
}

TEST(Gdi, CreateDIBitmapNeedsInit)
{
    BITMAPINFO info {};
    info.bmiHeader = {40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    const uint8_t bits[16] = {};
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, 0, bits, &info, DIB_RGB_COLORS), nullptr);
}

TEST(Gdi, TwentyFourBitImageBecomesOpaqueBGRAWithRowsFlipped)
{
    BITMAPINFO info {};
    info.bmiHeader = {40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    // Two bottom-up rows of two pixels, each row padded to 8 bytes.
    const uint8_t bits[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    PixMapHandle map = GetGWorldPixMap(bitmap->world);
    EXPECT_EQ((*map)->pixelSize, 32);
    EXPECT_EQ((*map)->pixelFormat, static_cast<OSType>(k32BGRAPixelFormat));
    const uint8_t* top = bitmap->pixels.data();
    const uint8_t* bottom = top + bitmap->rowBytes;
    EXPECT_EQ(bottom[0], 1);   // the first source row is the last row
    EXPECT_EQ(top[0], 7);
    EXPECT_EQ(top[4], 10);
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(top[x * 4 + 3], 255);
        EXPECT_EQ(bottom[x * 4 + 3], 255);
    }
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(Gdi, IndexedImageTakesItsColoursWidened)
{
    alignas(BITMAPINFO) uint8_t storage[sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD)] = {};
    auto* info = reinterpret_cast<BITMAPINFO*>(storage);
    info->bmiHeader = {40, 8, 1, 1, 1, 0, 0, 0, 0, 2, 0};
    info->bmiColors[0] = {0x10, 0x20, 0x30, 0};
    reinterpret_cast<RGBQUAD*>(storage + sizeof(BITMAPINFOHEADER))[1] = {0xFF, 0x80, 0x00, 0};
    const uint8_t bits[4] = {0xF0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    const ColorTable& table = **(*GetGWorldPixMap(bitmap->world))->pmTable;
    EXPECT_EQ(table.ctTable[0].rgb.red, 0x30 * 257);
    EXPECT_EQ(table.ctTable[1].rgb.green, 0x80 * 257);
    EXPECT_EQ(bitmap->pixels[0], 0xF0);
    DeleteObject(bitmap);
}

TEST(Gdi, ReleasingOneExtraReferenceLeavesTheContext)
{
    auto* dc = new HDC_Mac(nullptr);
    dc->Retain();
    EXPECT_TRUE(dc->Release());
    EXPECT_EQ(dc->references, 1);
    dc->Release();
}

TEST(Gdi, FirstBrushSelectedReturnsOneMadeFromThePen)
{
    HDC_Mac dc(nullptr);
    HGDIOBJ previous = SelectObject(&dc, GetStockObject(GRAY_BRUSH));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous, dc.penBrush);
    EXPECT_EQ(SelectObject(&dc, GetStockObject(BLACK_BRUSH)), GetStockObject(GRAY_BRUSH));
}

}  // namespace
