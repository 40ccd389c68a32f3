/*
 * Runs the file streams over small files in the test's own folder: values read and written in a
 * chosen byte order, raw reads, and buffered reads that cross a refill. The checks compare the
 * byte counts returned as well as the data, since a short or failed read shows in its count.
 */
#include "FrameworkFixture.h"

#include "ui_runtime/kernel/Kernel.h"

#include <numeric>

namespace {

using namespace Kivra;
using KivraTest::FrameworkTest;

using UiStreams = FrameworkTest;

TEST_F(UiStreams, ValueReadsFollowTheStreamsByteOrder)
{
    const std::string path = Save("four.bin", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    struct Case {
        bool bigEndian;
        uint32_t value;
        uint16_t pairs[3];
    };
    // Little-endian host: the same bytes, one value of four and three of two.
    for (const Case& c : {Case{true, 0x01020304u, {0x0102, 0x0304, 0x0506}}, Case{false, 0x04030201u, {0x0201, 0x0403, 0x0605}}}) {
        CInputFileStream stream(path.c_str());
        ASSERT_TRUE(stream.IsOpen());
        stream.SetBigEndian(c.bigEndian);
        uint32_t value = 0;
        EXPECT_EQ(stream.ReadValue(&value, 4), 4u);
        EXPECT_EQ(value, c.value) << c.bigEndian;
        // Back to the start: the first read used four of the six bytes and would leave just one
        // pair.
        stream.Seek(IStream::kSeekStart, 0);
        uint16_t pairs[3] = {};
        // The count returned is in bytes, 3 values of 2, not in values.
        EXPECT_EQ(stream.ReadValues(pairs, 2, 3), 6u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pairs[i], c.pairs[i]) << c.bigEndian << " value " << i;
    }
}

TEST_F(UiStreams, WritesInTheStreamsOrderReadBackTheSame)
{
    const std::string path = (folder / "sub" / "written.bin").string();   // the folder is made for writing
    {
        // The inner scope destroys the writer before the file is opened again for reading.
        CFileStream out(path.c_str(), CFileStream::kWrite | CFileStream::kBinary);
        ASSERT_TRUE(out.IsOpen());
        out.SetBigEndian(true);
        const uint32_t value = 0x0A0B0C0D;
        const uint16_t pair[2] = {0x1122, 0x3344};
        EXPECT_EQ(out.WriteValue(&value, 4), 4u);
        EXPECT_EQ(out.WriteValues(pair, 2, 2), 4u);
    }
    CInputFileStream in(path.c_str());
    uint8_t bytes[8] = {};
    EXPECT_EQ(in.Read(bytes, 8), 8u);   // past the end: what was left
    // High byte first within each value; the two pairs are ordered one by one, not swapped as a
    // block of four.
    const uint8_t expected[8] = {0x0A, 0x0B, 0x0C, 0x0D, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(in.Write(bytes, 4), 0u);   // an input stream writes nothing
}

TEST_F(UiStreams, BufferedReadsRefillInTheMiddleAndStopAtTheEnd)
{
    std::vector<uint8_t> bytes(20000);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    const std::string path = Save("twenty.bin", bytes);

    CBufferedInputStream stream(path.c_str(), 0x4000);
    std::vector<uint8_t> read(20000);
    EXPECT_EQ(stream.Read(read.data(), 100), 100u);
    EXPECT_EQ(stream.GetRefillCount(), 1u);   // the first fill
    // The first fill brought 16384 bytes, so 16284 are left after the first 100; the refill brings
    // the other 3616.
    EXPECT_EQ(stream.Read(read.data() + 100, 19900), 19900u);
    EXPECT_EQ(stream.GetRefillCount(), 2u);   // one refill in the middle
    EXPECT_EQ(read, bytes);
    uint8_t more[10];
    EXPECT_EQ(stream.Read(more, 10), 0u);

    CBufferedInputStream whole(path.c_str(), 0x4000);
    std::vector<uint8_t> all(25000);
    EXPECT_EQ(whole.Read(all.data(), 25000), 20000u);   // past the end: the bytes that were left
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin()));
}

TEST_F(UiStreams, BufferSizesAreCutAndUnopenedStreamsReadNothing)
{
    const std::string path = Save("one.bin", {1});
    // 524288 is 0x80000: a larger request is cut to it, and one of exactly that size is kept.
    EXPECT_EQ(CBufferedInputStream(path.c_str(), 1000000).GetBufferSize(), 524288u);
    EXPECT_EQ(CBufferedInputStream(path.c_str(), 0x80000).GetBufferSize(), 0x80000u);

    CBufferedInputStream missing((folder / "none.bin").string().c_str(), 0x4000);
    EXPECT_FALSE(missing.IsOpen());
    // The 7 shows that a failed read leaves the destination untouched.
    uint32_t value = 7;
    EXPECT_EQ(missing.ReadValue(&value, 4), 0u);
    EXPECT_EQ(value, 7u);
}

} // namespace
