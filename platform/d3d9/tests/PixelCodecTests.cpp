#include "platform/d3d9/PixelCodecs.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t PixelAt(const uint8_t* image, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = image + (size_t{y} * width + x) * 4;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// A colour block with both colours and all sixteen indices given.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint8_t indexRow)
{
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8),
            indexRow, indexRow, indexRow, indexRow};
}

TEST(PixelCodecs, ColourBlocksExpandByBitReplicationAndChooseTheirModeByOrder)
{
    uint32_t c[4];
    // Equal colours in DXT1 mode: the three-colour form, index 3 transparent black.
    const auto equal = ColourBlock(0xF800, 0xF800, 0);
    QEL::GetColorBlockColors(equal.data(), &c[0], &c[1], &c[2], &c[3], true);
    EXPECT_EQ(c[0], 0xFFFF0000u);
    EXPECT_EQ(c[2], 0xFFFF0000u);
    EXPECT_EQ(c[3], 0x00000000u);
    // The same block outside DXT1 mode: four opaque colours.
    QEL::GetColorBlockColors(equal.data(), &c[0], &c[1], &c[2], &c[3], false);
    EXPECT_EQ(c[3], 0xFFFF0000u);
    // colour0 > colour1: thirds by integer division.
    const auto ramp = ColourBlock(0xFFFF, 0x0000, 0);
    QEL::GetColorBlockColors(ramp.data(), &c[0], &c[1], &c[2], &c[3], true);
    EXPECT_EQ(c[0], 0xFFFFFFFFu);
    EXPECT_EQ(c[1], 0xFF000000u);
    EXPECT_EQ(c[2], 0xFFAAAAAAu);
    EXPECT_EQ(c[3], 0xFF555555u);
}

TEST(PixelCodecs, EveryStoredEndpointValueExpandsToItsEightBitValue)
{
    // What each 5-bit red and blue and each 6-bit green value reads as.
    const uint8_t fiveBits[32] = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,  90,  99,  107, 115, 123,
                                  132, 140, 148, 156, 165, 173, 181, 189, 198, 206, 214, 222, 231, 239, 247, 255};
    const uint8_t sixBits[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
                                 65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
                                 130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
                                 195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};
    uint32_t c[4];
    for (uint16_t v = 0; v < 64; ++v) {
        const uint16_t r = v & 31, b = 31 - (v & 31);
        const auto block = ColourBlock(uint16_t(r << 11 | v << 5 | b), 0, 0);
        QEL::GetColorBlockColors(block.data(), &c[0], &c[1], &c[2], &c[3], false);
        EXPECT_EQ(c[0], 0xFF000000u | uint32_t{fiveBits[r]} << 16 | uint32_t{sixBits[v]} << 8 | fiveBits[b]) << v;
    }
}

TEST(PixelCodecs, DXTDecodersGiveTheDocumentedAlphas)
{
    // DXT1, colour0 == colour1, every index 3: transparent black.
    const auto dxt1 = ColourBlock(0x1234, 0x1234, 0xFF);
    auto image = QEL::DecodeDXT1(dxt1.data(), 4, 4, 0);
    EXPECT_EQ(PixelAt(image.get(), 4, 3, 3), 0x00000000u);

    // DXT3: nibble F gives 255, nibble 8 gives 136.
    std::vector<uint8_t> dxt3 = {0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F};
    const auto colour = ColourBlock(0xFFFF, 0x0000, 0);
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    image = QEL::DecodeDXT3(dxt3.data(), 4, 4, 0);
    EXPECT_EQ(PixelAt(image.get(), 4, 0, 0) >> 24, 255u);
    EXPECT_EQ(PixelAt(image.get(), 4, 1, 0) >> 24, 136u);
    EXPECT_EQ(PixelAt(image.get(), 4, 0, 0) & 0xFFFFFF, 0xFFFFFFu);

    // DXT5 with alpha0 = 0 < alpha1 = 255: the six-value table, indices 6 and 7 are 0 and 255.
    // Pixel p takes index (p % 8): 0, 1, 2, ..., 7, 0, 1, ...
    uint64_t indices = 0;
    for (int p = 0; p < 16; ++p)
        indices |= uint64_t(p % 8) << (3 * p);
    std::vector<uint8_t> dxt5 = {0, 255};
    for (int i = 0; i < 6; ++i)
        dxt5.push_back(static_cast<uint8_t>(indices >> (8 * i)));
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    image = QEL::DecodeDXT5(dxt5.data(), 4, 4, 0);
    const uint32_t expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(PixelAt(image.get(), 4, p % 4, p / 4) >> 24, expected[p]) << p;
    // alpha0 > alpha1: the eight-value table.
    dxt5[0] = 70, dxt5[1] = 0;
    image = QEL::DecodeDXT5(dxt5.data(), 4, 4, 0);
    EXPECT_EQ(PixelAt(image.get(), 4, 2, 0) >> 24, 60u);
    EXPECT_EQ(PixelAt(image.get(), 4, 3, 1) >> 24, 10u);

    // DXT2: colour premultiplied by alpha 136; a channel equal to its alpha gives 255.
    std::vector<uint8_t> dxt2(8, 0x88);
    const auto grey = ColourBlock(0x8410, 0x8410, 0); // 132, 130, 132 after expansion
    dxt2.insert(dxt2.end(), grey.begin(), grey.end());
    image = QEL::DecodeDXT2(dxt2.data(), 4, 4, 0);
    EXPECT_EQ(PixelAt(image.get(), 4, 0, 0), 0x88F8F4F8u); // 132 * 256 / 136 = 248, 130 * 256 / 136 = 244
    std::vector<uint8_t> saturated(8, 0x88);
    const auto same = ColourBlock(0x8C51, 0x8C51, 0); // 140, 138, 140: above the alpha
    saturated.insert(saturated.end(), same.begin(), same.end());
    image = QEL::DecodeDXT2(saturated.data(), 4, 4, 0);
    EXPECT_EQ(PixelAt(image.get(), 4, 0, 0), 0x88FFFFFFu);
}

TEST(PixelCodecs, SmallAndRaggedImagesDecodeOnlyTheirPixels)
{
    // 2 x 2: one block, four pixels written (the sanitizers watch the output).
    const auto block = ColourBlock(0xF800, 0x001F, 0x00);
    auto image = QEL::DecodeDXT1(block.data(), 2, 2, 0);
    EXPECT_EQ(PixelAt(image.get(), 2, 1, 1), 0xFFFF0000u);
    // 6 x 5: the partial blocks at the edges are decoded too.
    std::vector<uint8_t> blocks;
    for (uint16_t c : {0xF800, 0x07E0, 0x001F, 0xFFFF}) {
        const auto b = ColourBlock(c, c, 0);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    image = QEL::DecodeDXT1(blocks.data(), 6, 5, 0);
    EXPECT_EQ(PixelAt(image.get(), 6, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(image.get(), 6, 5, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(image.get(), 6, 0, 4), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(image.get(), 6, 5, 4), 0xFFFFFFFFu);
    auto packed = QEL::DecodeDXT1ToA1R5G5B5(blocks.data(), 6, 5, 0);
    EXPECT_EQ(packed[0] | (packed[1] << 8), 0xFC00);
    EXPECT_EQ(QEL::DecodeDXT(D3DFMT_DXT4, blocks.data(), 4, 4, 0), nullptr);
}

TEST(PixelCodecs, ConversionsToARGBKeepTheHighBitsInPlace)
{
    struct Row {
        D3DFORMAT format;
        std::vector<uint8_t> pixel;
        uint32_t argb;
    };
    const Row rows[] = {
        {D3DFMT_R8G8B8, {0x11, 0x22, 0x33}, 0xFF332211},
        {D3DFMT_X8R8G8B8, {1, 2, 3, 4}, 0x04030201},
        {D3DFMT_R5G6B5, {0xFF, 0xFF}, 0xFFF8FCF8},
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0x00F80000},
        {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000F8},
        {D3DFMT_A4R4G4B4, {0x34, 0x12}, 0x10203040},
        {D3DFMT_R3G3B2, {0xFF}, 0xFFE0E0C0},
        {D3DFMT_A8, {0x7F}, 0x7F000000},
        {D3DFMT_A8R3G3B2, {0xE0, 0x40}, 0x40E00000},
        {D3DFMT_A8B8G8R8, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        {D3DFMT_A2R10G10B10, {0x00, 0x00, 0xF0, 0xFF}, 0xC0FF0000},
        {D3DFMT_A2B10G10R10, {0xFC, 0x03, 0x00, 0x40}, 0x40FF0000},
        {D3DFMT_G16R16F, {0x00, 0x3C, 0x00, 0x38}, 0xFFFF7F00}, // red 1.0, green 0.5
        {D3DFMT_P8, {2}, 0x40102030},
        {D3DFMT_A8P8, {2, 0x99}, 0x99102030},
    };
    PALETTEENTRY palette[256] = {};
    palette[2] = {0x10, 0x20, 0x30, 0x40};
    for (const Row& row : rows) {
        auto out = QEL::ConvertToARGB32(row.format, palette, {row.pixel.data(), static_cast<uint32_t>(row.pixel.size())}, 1, 1);
        ASSERT_NE(out, nullptr) << row.format;
        EXPECT_EQ(PixelAt(out.get(), 1, 0, 0), row.argb) << row.format;
    }
    EXPECT_EQ(QEL::ConvertToARGB32(D3DFMT_P8, nullptr, {rows[0].pixel.data(), 1}, 1, 1), nullptr);
    EXPECT_EQ(QEL::ConvertToARGB32(D3DFMT_L8, palette, {rows[0].pixel.data(), 1}, 1, 1), nullptr);
}

TEST(PixelCodecs, ConversionsFromARGBPackEachFormat)
{
    const uint8_t pixel[4] = {0xFF, 0x00, 0xA0, 0x80}; // B, G, R, A
    auto packed = QEL::ConvertFromARGB32(D3DFMT_A1R5G5B5, nullptr, {pixel, 4}, 1, 1);
    EXPECT_EQ(packed[0] | (packed[1] << 8), 0x8000 | (0x14 << 10) | 0x1F);
    auto uv = QEL::ConvertFromARGB32(D3DFMT_V8U8, nullptr, {pixel, 4}, 1, 1);
    EXPECT_EQ(uv[0], 0x20);
    EXPECT_EQ(uv[1], 0x80);
    EXPECT_EQ(QEL::ConvertFromARGB32(D3DFMT_R5G6B5, nullptr, {pixel, 4}, 1, 1), nullptr);
}

TEST(PixelCodecs, HalfFloatsHaveNoDenormals)
{
    struct Row {
        uint16_t half;
        float value;
    };
    const Row rows[] = {{0x3C00, 1.0f}, {0x3800, 0.5f}, {0xC000, -2.0f}, {0x0001, 0.0f}, {0x7C00, 65536.0f}, {0x3E00, 1.5f}};
    for (const Row& row : rows)
        EXPECT_EQ(QEL::HalfToFloat(row.half), row.value) << row.half;
}

TEST(PixelCodecs, BoxHalvingAveragesFourPixelsAndRepeatsAThinEdge)
{
    const uint8_t square[2 * 2 * 2] = {10, 20, 30, 40, 50, 60, 70, 81};
    uint8_t out[2] = {};
    QEL::BoxFilterHalve(2, {square, 4}, {out, 2}, 2, 2);
    EXPECT_EQ(out[0], (10 + 30 + 50 + 70) >> 2);
    EXPECT_EQ(out[1], (20 + 40 + 60 + 81) >> 2);
    const uint8_t column[1 * 4] = {0, 100, 200, 255};
    uint8_t half[2] = {};
    QEL::BoxFilterHalve(1, {column, 1}, {half, 1}, 1, 4);
    EXPECT_EQ(half[0], 50);
    EXPECT_EQ(half[1], 227);
}

TEST(PixelCodecs, ResamplingKeepsEqualSizesAndFlatColoursExact)
{
    std::vector<uint8_t> source(5 * 3 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> same(source.size());
    ASSERT_EQ(QEL::ZoomImage32({{same.data(), 20}, 5, 3}, {source.data(), 20}, 5, 3), 0);
    EXPECT_EQ(same, source);

    // A flat colour stays itself at any size, up or down.
    std::vector<uint8_t> flat(7 * 5 * 3);
    for (size_t i = 0; i < flat.size(); i += 3)
        flat[i] = 200, flat[i + 1] = 7, flat[i + 2] = 99;
    for (auto [w, h] : {std::pair{3u, 2u}, std::pair{16u, 11u}}) {
        std::vector<uint8_t> out(w * h * 3, 1);
        ASSERT_EQ(QEL::ZoomImage24({{out.data(), w * 3}, w, h}, {flat.data(), 21}, 7, 5), 0);
        for (size_t i = 0; i < out.size(); i += 3)
            ASSERT_TRUE(out[i] == 200 && out[i + 1] == 7 && out[i + 2] == 99) << w << "x" << h << " at " << i;
    }

    // A black-to-white step doubled: destination i samples around source i / 2,
    // halves rounding up, and the right edge mirrors onto itself.
    const uint8_t step[2 * 4] = {0, 0, 0, 0, 255, 255, 255, 255};
    uint8_t wide[4 * 4] = {};
    ASSERT_TRUE(QEL::ScaleImageARGB(QEL::kFilterTriangle, {step, 8}, {wide, 16}, 2, 1, 4, 1));
    const uint8_t blended[4] = {0, 128, 255, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wide[i * 4], blended[i]) << i;
}

TEST(PixelCodecs, PointAndUnfilteredScalingPickSourcePixels)
{
    const uint8_t source[4] = {1, 2, 3, 4}; // 2 x 2, one byte each
    uint8_t out[4 * 4];
    ASSERT_TRUE(QEL::ScaleImageSameFormat(1, QEL::kFilterPoint, {source, 2}, {out, 4}, 2, 2, 4, 4));
    const uint8_t doubled[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(std::memcmp(out, doubled, 16), 0);
    // No filter copies the top-left overlap and zero-fills the rest.
    ASSERT_TRUE(QEL::ScaleImageSameFormat(1, QEL::kFilterNone, {source, 2}, {out, 4}, 2, 2, 4, 4));
    const uint8_t overlap[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, overlap, 16), 0);
    // Box filtering only halves.
    EXPECT_FALSE(QEL::ScaleImageSameFormat(1, QEL::kFilterBox, {source, 2}, {out, 4}, 2, 2, 3, 3));
    EXPECT_TRUE(QEL::ScaleImageSameFormat(1, QEL::kFilterBox, {source, 2}, {out, 1}, 2, 2, 1, 1));
    EXPECT_EQ(out[0], (1 + 2 + 3 + 4) >> 2);
}

// The GL encoders need a current context: the device's.
using GLCodecTest = d3d9_test::DeviceTest;

TEST_F(GLCodecTest, DXTEncodingRoundTripsWithinTolerance)
{
    // A smooth 8 x 8 gradient along one line of colour space, with an alpha ramp.
    const uint32_t size = 8;
    std::vector<uint8_t> source(size * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* p = &source[(y * size + x) * 4];
            const auto t = static_cast<uint8_t>(16 * (x + y));
            p[0] = t, p[1] = static_cast<uint8_t>(255 - t), p[2] = 128, p[3] = static_cast<uint8_t>(x * 36);
        }
    struct Row {
        D3DFORMAT format;
        int colourTolerance, alphaTolerance;
    };
    for (const Row row : {Row{D3DFMT_DXT1, 24, 255}, Row{D3DFMT_DXT3, 24, 9}, Row{D3DFMT_DXT5, 24, 6}}) {
        auto blocks = QEL::ConvertFromARGB32(row.format, nullptr, {source.data(), size * 4}, size, size);
        ASSERT_NE(blocks, nullptr) << row.format;
        auto decoded = QEL::DecodeDXT(row.format, blocks.get(), size, size, 0);
        for (size_t i = 0; i < source.size(); ++i) {
            // One-bit alpha: pixels below half alpha become transparent black.
            if (row.format == D3DFMT_DXT1 && source[i | 3] < 128)
                continue;
            const int tolerance = i % 4 == 3 ? row.alphaTolerance : row.colourTolerance;
            ASSERT_LE(std::abs(int(decoded[i]) - int(source[i])), tolerance) << row.format << " byte " << i;
        }
    }
}

TEST_F(GLCodecTest, ASmallImageCompressesToOneBlockOfItsOwnPixels)
{
    // 2 x 2 greys and alphas on one line, repeated into the block's 16 slots.
    const uint8_t source[2 * 2 * 4] = {0, 0, 0, 255, 255, 255, 255, 0, 85, 85, 85, 170, 170, 170, 170, 85};
    auto block = QEL::CompressDXTWithGL(D3DFMT_DXT5, {source, 8}, nullptr, 2, 2, true);
    ASSERT_NE(block, nullptr);
    auto decoded = QEL::DecodeDXT5(block.get(), 2, 2, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(std::abs(int(decoded[i]) - int(source[i])), 12) << i;
    // 16-bit pixels through the A1R5G5B5 encoder: one transparent, three opaque red.
    const uint16_t small[4] = {0x0000, 0xFC00, 0xFC00, 0xFC00};
    auto dxt1 = QEL::CompressA1R5G5B5ToDXT1WithGL({reinterpret_cast<const uint8_t*>(small), 4}, 2, 2);
    auto back = QEL::DecodeDXT1(dxt1.get(), 2, 2, 0);
    EXPECT_EQ(PixelAt(back.get(), 2, 0, 0) >> 24, 0u);
    EXPECT_EQ(PixelAt(back.get(), 2, 1, 0), 0xFFFF0000u);
}

} // namespace
