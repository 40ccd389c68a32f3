#include <Carbon/QuickDraw.h>
#include <CoreServices/MacErrors.h>
#include <CoreServices/MacMemory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int Be16(const UInt8* p)
{
    return p[0] << 8 | p[1];
}

GWorldPtr World(std::vector<UInt8>& pixels, SInt16 width, SInt16 height, UInt32 format)
{
    const Rect bounds{0, 0, height, width};
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorldFromPtr(&world, format, &bounds, nullptr, nullptr, 0, reinterpret_cast<Ptr>(pixels.data()), width * 4),
              noErr);
    return world;
}

// A picture of a world copied onto itself: the version-2 opening with the
// extended header, then the pixels as unpacked x R G B rows, then the end.
TEST(Pictures, ACopyOntoItselfRecordsThePixelsAsUnpackedDirectBits)
{
    std::vector<UInt8> pixels = {10, 20, 30, 255, 40, 50, 60, 128};  // B G R A, two pixels
    GWorldPtr world = World(pixels, 2, 1, k32BGRAPixelFormat);
    ASSERT_NE(world, nullptr);
    const Rect r{0, 0, 1, 2};
    const OpenCPicParams params{r, 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle picture = OpenCPicture(&params);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(OpenCPicture(&params), nullptr) << "one picture at a time";
    const BitMap* bits = GetPortBitMapForCopyBits(world);
    CopyBits(bits, bits, &r, &r, srcCopy, nullptr);
    ClosePicture();

    const Size size = GetHandleSize(reinterpret_cast<Handle>(picture));
    const UInt8* p = reinterpret_cast<const UInt8*>(*reinterpret_cast<Handle>(picture));
    ASSERT_EQ(size, 10 + 4 + 26 + 2 + 12 + 70 + 8 + 2);
    EXPECT_EQ(Be16(p), size);
    const struct {
        size_t at;
        int value;
    } words[] = {
        {6, 1}, {8, 2},              // the frame's bottom and right
        {10, 0x0011}, {12, 0x02FF},  // version 2
        {14, 0x0C00}, {16, 0xFFFE},  // the extended header
        {20, 0x0048}, {24, 0x0048},  // 72 dpi
        {40, 0x001E}, {42, 0x0001}, {44, 10},
        {54, 0x009A}, {56, 0}, {58, 0x00FF},  // direct bits, no base address
        {60, 0x8008},                         // row bytes with the pixel-map flag
        {72, 1},                              // not packed
        {86, 16}, {88, 32}, {90, 3}, {92, 8}, // RGB direct, 32 bits, 3 components of 8
        {122, 0},                             // srcCopy
        {static_cast<size_t>(size - 2), 0x00FF},
    };
    for (const auto& w : words)
        EXPECT_EQ(Be16(p + w.at), w.value) << "at " << w.at;
    const UInt8 expected[8] = {255, 30, 20, 10, 128, 60, 50, 40};
    EXPECT_EQ(std::memcmp(p + 124, expected, 8), 0);
    EXPECT_EQ(pixels, (std::vector<UInt8>{10, 20, 30, 255, 40, 50, 60, 128})) << "copied onto itself unchanged";
    KillPicture(picture);
    DisposeGWorld(world);
}

// CopyBits copies between 32-bit worlds of one format and rectangles of one
// size; anything else leaves the destination alone.
TEST(Pictures, CopyBitsCopiesOnlyBetweenMatchingWorldsAndRectangles)
{
    std::vector<UInt8> source = {1, 2, 3, 4, 5, 6, 7, 8};
    GWorldPtr from = World(source, 2, 1, k32BGRAPixelFormat);
    const struct {
        const char* name;
        UInt32 format;
        Rect target;
        std::vector<UInt8> expected;
    } rows[] = {
        {"the same format", k32BGRAPixelFormat, {0, 0, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"another format", k32ARGBPixelFormat, {0, 0, 1, 2}, std::vector<UInt8>(8, 0)},
        {"another size", k32BGRAPixelFormat, {0, 0, 1, 1}, std::vector<UInt8>(8, 0)},
    };
    const Rect all{0, 0, 1, 2};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<UInt8> target(8, 0);
        GWorldPtr to = World(target, 2, 1, row.format);
        CopyBits(GetPortBitMapForCopyBits(from), GetPortBitMapForCopyBits(to), &all, &row.target, srcCopy, nullptr);
        EXPECT_EQ(target, row.expected);
        DisposeGWorld(to);
    }
    DisposeGWorld(from);
}

TEST(Pictures, HandlesKeepTheirSizeAndLeadingBytesWhenResized)
{
    Handle h = NewHandle(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 4);
    std::memcpy(*h, "abcd", 4);
    ASSERT_EQ(SetHandleSize(h, 6), noErr);
    EXPECT_EQ(std::memcmp(*h, "abcd\0\0", 6), 0);
    EXPECT_EQ(SetHandleSize(h, -1), -108);
    EXPECT_EQ(SetHandleSize(nullptr, 1), -109);
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    DisposeHandle(h);
}

} // namespace
