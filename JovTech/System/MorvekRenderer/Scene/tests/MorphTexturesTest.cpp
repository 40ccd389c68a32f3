/*
 * Checks how morph data is laid out in a locked texture level: how many rows a byte count needs,
 * and how positions and masks are written into those rows. Rows hold 8192 bytes, or 2048 floats,
 * and start one pitch apart, so a writer must skip the padding between them. The writer tests size
 * a Level with MorphRowCount or by hand, fill it with a marker byte, run a writer and read single
 * floats back. Marker bytes that survive prove that nothing was written outside the data.
 */
#include "JovTech/System/MorvekRenderer/Scene/MorphTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Morvek;

TEST(MorphTextures, RowsHoldEightKilobytesEach)
{
    struct Case {
        uint32_t bytes, rows;
    };
    // The count rounds up, so 8193 bytes need a second row. The largest input checks that the
    // rounding does not wrap: adding 8191 first in 32 bits would give 0 rows, not 524288.
    Case const cases[] = {{0, 0}, {4, 1}, {4 * 1000, 1}, {8192, 1}, {8193, 2}, {4 * 3000, 2}, {0xFFFFFFFFu, 524288}};
    for (Case const& c : cases)
        EXPECT_EQ(MorphRowCount(c.bytes), c.rows) << c.bytes << " bytes";
}

namespace {

// A locked level with a pitch wider than its rows, filled with a marker.
struct Level {
    static constexpr int kPitch = int(kMorphRowBytes) + 64;
    explicit Level(uint32_t rows) : bytes(size_t(rows) * kPitch, 0xAB) {}
    float At(uint32_t row, uint32_t index) const
    {
        float f;
        std::memcpy(&f, bytes.data() + size_t(row) * kPitch + index * 4, 4);
        return f;
    }
    bool PaddingUntouched(uint32_t row) const
    {
        for (int i = int(kMorphRowBytes); i < kPitch; ++i)
            if (bytes[size_t(row) * kPitch + i] != 0xAB)
                return false;
        return true;
    }
    std::vector<uint8_t> bytes;
};

} // namespace

TEST(MorphTextures, PositionsFollowTheLockedPitch)
{
    std::vector<float> positions(3000);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i) + 0.5f;
    Level level(MorphRowCount(4 * 3000));
    ASSERT_EQ(level.bytes.size(), size_t(2) * Level::kPitch);
    WriteMorphPositions(level.bytes.data(), Level::kPitch, positions.data(), uint32_t(positions.size()));
    EXPECT_EQ(level.At(0, 0), 0.5f);
    EXPECT_EQ(level.At(0, 2047), 2047.5f);
    // Float 2048 is the first one that no longer fits row 0, and the last, 2999, lands at 2999 -
    // 2048 = 951.
    EXPECT_EQ(level.At(1, 0), 2048.5f);       // the second row starts at the pitch
    EXPECT_EQ(level.At(1, 951), 2999.5f);
    EXPECT_TRUE(level.PaddingUntouched(0));
    EXPECT_EQ(level.bytes[Level::kPitch + 952 * 4], 0xAB);   // nothing past the data
}

TEST(MorphTextures, MaskGroupsRotateAndAShortLastGroupReadsNoFurther)
{
    // Exactly the mask bytes, so that a read past them shows under the sanitizers.
    std::vector<uint8_t> const masks = {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x7F};
    auto* exact = new uint8_t[masks.size()];
    std::memcpy(exact, masks.data(), masks.size());
    Level level(1);
    WriteMorphMasks(level.bytes.data(), Level::kPitch, exact, uint32_t(masks.size()));
    delete[] exact;
    // Each group of four bytes a, b, c, d is written as b, c, d, a, scaled by 1/255. The last
    // group has only FF, 00, 7F, so its missing fourth byte becomes 0 and FF moves to the end.
    float const expected[8] = {0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 0x10 / 255.0f,
                               0.0f,          0x7F / 255.0f, 0.0f,          1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(level.At(0, i), expected[i]) << "float " << i;
    EXPECT_EQ(level.bytes[8 * 4], 0xAB);

    // Masks past the first row land at the pitch.
    std::vector<uint8_t> many(8192 + 4, 0);
    // One mask becomes one float, so mask 8192 belongs to row 8192 / 2048 = 4. Its group 01, FF,
    // 00, 00 rotates to FF, 00, 00, 01.
    many[8192] = 0x01;
    many[8193] = 0xFF;
    Level two(MorphRowCount(4 * uint32_t(many.size())));
    ASSERT_EQ(two.bytes.size(), size_t(5) * Level::kPitch);
    WriteMorphMasks(two.bytes.data(), Level::kPitch, many.data(), uint32_t(many.size()));
    EXPECT_EQ(two.At(4, 0), 1.0f);
    EXPECT_EQ(two.At(4, 3), 1.0f / 255.0f);
    EXPECT_TRUE(two.PaddingUntouched(3));
}
