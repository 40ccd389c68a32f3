#include "platform/win32/CursorFile.h"
#include "platform/win32/tests/CursorFileWriter.h"

#include <gtest/gtest.h>

using namespace CursorFileWriter;

namespace {

bool Parse(const std::vector<uint8_t>& bytes, QEL::CursorImage* image, std::string* error = nullptr)
{
    return QEL::ParseCursorFile(bytes.data(), bytes.size(), image, error);
}

TEST(CursorFile, PicksTheDeepestImageAndItsHotSpot)
{
    Image mono {16, 16, 1, 2, 1, 0x00, 3, 4};
    Image deep {16, 16, 32, 0, 0xFF00FF00, 0x00, 7, 9};
    Image paletted {16, 16, 8, 0, 1, 0x00, 1, 1};
    QEL::CursorImage image;
    ASSERT_TRUE(Parse(CursorFile({mono, deep, paletted}), &image));
    EXPECT_EQ(image.header.biBitCount, 32);
    EXPECT_EQ(image.header.biHeight, 16);  // the XOR half only
    EXPECT_EQ(image.hotSpotX, 7);
    EXPECT_EQ(image.hotSpotY, 9);
    EXPECT_EQ(image.pixels[1], 0xFF);  // green of the first pixel (B, G, R, A)
}

TEST(CursorFile, MaskIsOpaqueWhereAndBitClearAndHalfForWhiteUnderSetBits)
{
    QEL::CursorImage image;
    ASSERT_TRUE(Parse(CursorFile({Image {2, 2, 32, 0, 0xFF000000, 0x00}}), &image));
    EXPECT_EQ(image.mask[0], 255);
    ASSERT_TRUE(Parse(CursorFile({Image {2, 2, 32, 0, 0xFFFFFFFF, 0xFF}}), &image));
    EXPECT_EQ(image.mask[0], 127);  // white under a set AND bit inverts the screen
    ASSERT_TRUE(Parse(CursorFile({Image {2, 2, 24, 0, 0x00102030, 0xFF}}), &image));
    EXPECT_EQ(image.mask[0], 0);
}

TEST(CursorFile, TwoColourMonochromeIsInvertedWithItsColoursSwapped)
{
    QEL::CursorImage image;
    ASSERT_TRUE(Parse(CursorFile({Image {8, 1, 1, 2, 0, 0x00}}), &image));
    ASSERT_EQ(image.colours.size(), 2u);
    EXPECT_EQ(image.colours[0].rgbRed, 0xFF);  // white and black swapped
    EXPECT_EQ(image.colours[1].rgbRed, 0x00);
    EXPECT_EQ(image.pixels[0], 0xFF);          // every XOR bit inverted
}

TEST(CursorFile, AnimatedCursorTakesItsFirstFrameAfterPaddedChunks)
{
    const auto first = CursorFile({Image {4, 4, 32, 0, 0xFF0000FF, 0x00, 2, 3}});
    const auto second = CursorFile({Image {4, 4, 8, 0, 1, 0x00}});
    QEL::CursorImage image;
    std::string error;
    ASSERT_TRUE(Parse(AnimatedCursorFile({first, second}), &image, &error)) << error;
    EXPECT_EQ(image.header.biBitCount, 32);
    EXPECT_EQ(image.hotSpotX, 2);
    EXPECT_EQ(image.hotSpotY, 3);
}

// Each row damages one field of a good file; every one must fail with a message.
TEST(CursorFile, DamagedFilesFailCleanly)
{
    const auto good = CursorFile({Image {16, 16, 8, 0, 1, 0x00}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", {good.begin(), good.begin() + 6}});
    auto withByte = [&](size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    cases.push_back({"no images", withByte(4, 0)});
    cases.push_back({"too many images", withByte(4, 200)});
    cases.push_back({"offset past end", withByte(6 + 15, 0x7F)});
    cases.push_back({"byte count past end", withByte(6 + 11, 0x7F)});
    cases.push_back({"bitmap header size", withByte(22, 0xFF)});
    cases.push_back({"colour count above depth", withByte(22 + 33, 0x02)});
    cases.push_back({"unknown bit count", withByte(22 + 14, 7)});
    cases.push_back({"truncated pixels", {good.begin(), good.end() - 40}});
    cases.push_back({"wrong type", withByte(2, 9)});
    auto riff = AnimatedCursorFile({good});
    auto shortRiff = riff;
    shortRiff[4] = 0xFF, shortRiff[5] = 0xFF;  // form size past the end
    cases.push_back({"riff size past end", shortRiff});
    auto notAcon = riff;
    notAcon[8] = 'W';
    cases.push_back({"riff not ACON", notAcon});
    auto noFrames = AnimatedCursorFile({});
    cases.push_back({"animation without frames", noFrames});
    for (const Case& c : cases) {
        QEL::CursorImage image;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, &image, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
