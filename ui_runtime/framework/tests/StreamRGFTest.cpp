/*
 * Writes small item files to disk, loads them by path and checks which items can be looked up by
 * id afterwards. The shared sample repeats an id and has an empty item, so it serves the lookup
 * order, the zero-length case and the truncated file alike.
 */
#include "FrameworkFixture.h"

#include "ui_runtime/framework/StreamRGF.h"

namespace {

using namespace Kivra;
using KivraTest::FrameworkTest;

using UiBufferFiles = FrameworkTest;

std::vector<BgfWrite::RgfItem> ThreeItems()
{
    return {{7, 70, {1, 2, 3}}, {8, 80, {}}, {7, 71, {9, 9}}};
}

TEST_F(UiBufferFiles, ItemsAreFoundByIdFirstInFileOrderWithTheirValueAndLength)
{
    CStreamRGF rgf;
    ASSERT_TRUE(rgf.Load(Save("b.rgf", BgfWrite::WriteRgf(ThreeItems())).c_str()));
    EXPECT_EQ(rgf.GetItemCount(), 3u);
    uint32_t value = 1, length = 1;
    const uint8_t* data = rgf.GetItem(7, &value, &length);   // two items of id 7: the first
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(value, 70u);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{1, 2, 3}));
    // The non-null pointer is what tells an empty item from a missing one, since both report
    // length 0.
    EXPECT_NE(rgf.GetItem(8, &value, &length), nullptr);   // an item of length 0
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(value, 80u);
    // A miss writes its outputs too: value still held 80 from the lookup before and must come back
    // as 0.
    EXPECT_EQ(rgf.GetItem(9, &value, &length), nullptr);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(length, 0u);
}

TEST_F(UiBufferFiles, RefusedFilesLoadNothingAndAShortFileKeepsItsWholeItems)
{
    std::vector<uint8_t> cut = BgfWrite::WriteRgf(ThreeItems());
    cut.resize(cut.size() - 1);   // ends inside the third item's data
    std::vector<uint8_t> overlong = BgfWrite::WriteRgf({{1, 0, {5}}, {2, 0, {6, 6}}});
    // Byte 81: 32 of file header, 32 of the first item's header, its 1 data byte, then 16 into the
    // second header, where the length lies.
    overlong[32 + 32 + 1 + 16] = 0xFF;   // the second item declares far more than the file holds
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Items still held after the refusal: those read whole before the damage, none when the
        // header fails.
        uint32_t kept;
    };
    const Case cases[] = {
        {"magic in the other byte order", BgfWrite::WriteRgf(ThreeItems(), 1, 0x4B524E41), 0},
        {"version 2", BgfWrite::WriteRgf(ThreeItems(), 2), 0},
        {"shorter than its header", std::vector<uint8_t>(20, 0), 0},
        {"ends inside the third item", cut, 2},
        {"a length past the end", overlong, 1},
    };
    for (const Case& c : cases) {
        CStreamRGF rgf;
        EXPECT_FALSE(rgf.Load(Save("bad.rgf", c.bytes).c_str())) << c.what;
        EXPECT_EQ(rgf.GetItemCount(), c.kept) << c.what;
    }
    CStreamRGF partial;
    EXPECT_FALSE(partial.Load(Save("cut.rgf", cut).c_str()));
    uint32_t value = 0;
    EXPECT_NE(partial.GetItem(7, &value, nullptr), nullptr);
    EXPECT_EQ(value, 70u);   // the first 7, not the cut one
    EXPECT_NE(partial.GetItem(8, nullptr, nullptr), nullptr);
    CStreamRGF missing;
    EXPECT_FALSE(missing.Load((folder / "none.rgf").string().c_str()));
}

} // namespace
