/*
 * Tests the RIFF reading calls of MMIO.h against small files built byte by byte. Put32 and Chunk
 * assemble the bytes, Wave joins them into a whole file, and the RiffFile fixture writes it to a
 * temporary path that each test opens with mmioOpen. The expected offsets and sizes follow from
 * that layout, so a change to Wave changes them too.
 */
#include "platform/audio/MMIO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Lowest byte first, as RIFF stores its sizes: 6 becomes 06 00 00 00 on any host.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// The size field holds the length without the pad byte: "odd" is stored as 3 but takes 8 + 3 + 1 =
// 12 bytes. The id must have at least four characters, as exactly four are copied.
std::string Chunk(const char* id, const std::string& data)
{
    std::string s(id, 4);
    Put32(s, uint32_t(data.size()));
    s += data;
    if (data.size() & 1)
        s.push_back('\0');
    return s;
}

class RiffFile : public ::testing::Test {
protected:
    void Write(const std::string& bytes)
    {
        // The process id and test name keep tests that run side by side off each other's files. A
        // second Write in one test replaces the first file.
        path_ = ::testing::TempDir() + "riff-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // A WAVE file: "fmt " (16 bytes), an odd-sized "LIST" with its pad byte, "data" (6 bytes).
    static std::string Wave(const std::string& data = "ABCDEF")
    {
        // By default the body is 4 + 24 + 12 + 14 = 54 bytes, which is the RIFF size, and the file
        // is 62. The chunk headers start at 12, 36 and 48.
        std::string body = "WAVE" + Chunk("fmt ", std::string(16, '\x01')) + Chunk("LIST", "odd") + Chunk("data", data);
        std::string file = "RIFF";
        Put32(file, uint32_t(body.size()));
        return file + body;
    }

    std::string path_;
};

TEST_F(RiffFile, DescendAndAscendWalkAWaveFile)
{
    Write(Wave());
    HMMIO stream = mmioOpen(path_.c_str(), nullptr, MMIO_READ);
    ASSERT_NE(nullptr, stream);
    MMCKINFO riff{};
    ASSERT_EQ(0u, mmioDescend(stream, &riff, nullptr, 0));
    EXPECT_EQ(mmioFOURCC('R', 'I', 'F', 'F'), riff.ckid);
    EXPECT_EQ(mmioFOURCC('W', 'A', 'V', 'E'), riff.fccType);
    // The data offset counts from the form type, right after the 8-byte header.
    EXPECT_EQ(8u, riff.dwDataOffset);

    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(0u, mmioDescend(stream, &fmt, &riff, MMIO_FINDCHUNK));
    EXPECT_EQ(16u, fmt.cksize);
    // The "fmt " header starts at 12, so its data starts at 20 and ends at 36, where the ascent
    // must leave the stream.
    EXPECT_EQ(20u, fmt.dwDataOffset);
    EXPECT_EQ(0, static_cast<int>(mmioAscend(stream, &fmt, 0)));
    EXPECT_EQ(36, mmioSeek(stream, 0, SEEK_CUR));

    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(0u, mmioDescend(stream, &data, &riff, MMIO_FINDCHUNK)) << "the odd LIST chunk's pad byte is skipped";
    EXPECT_EQ(6u, data.cksize);
    // Zeroed and larger than the chunk: the read must stop after 6 bytes, and the zero after them
    // ends the string for the comparison.
    char bytes[16] = {};
    EXPECT_EQ(6, mmioRead(stream, bytes, sizeof bytes));
    EXPECT_STREQ("ABCDEF", bytes);
    EXPECT_EQ(1u, mmioDescend(stream, &data, &riff, MMIO_FINDCHUNK)) << "nothing after the last chunk";
    EXPECT_EQ(0u, mmioClose(stream, 0));
}

TEST_F(RiffFile, FindRiffChecksTheIdAndTheFormType)
{
    Write(Wave());
    HMMIO stream = mmioOpen(path_.c_str(), nullptr, 0);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    EXPECT_EQ(0u, mmioDescend(stream, &riff, nullptr, MMIO_FINDRIFF));
    EXPECT_EQ(uint32_t(Wave().size() - 8), riff.cksize);
    // Each search starts at the current position, so the stream is rewound before the next one.
    mmioSeek(stream, 0, SEEK_SET);
    riff.fccType = mmioFOURCC('A', 'V', 'I', ' ');
    EXPECT_EQ(1u, mmioDescend(stream, &riff, nullptr, MMIO_FINDRIFF));
    mmioSeek(stream, 0, SEEK_SET);
    EXPECT_EQ(1u, mmioDescend(stream, &riff, nullptr, MMIO_FINDLIST)) << "list searches are not supported";
    mmioClose(stream, 0);

    // Carries the right form type under the wrong id, so a search that compared the form type
    // alone would accept it.
    Write(Chunk("LIST", "WAVEabcd"));
    stream = mmioOpen(path_.c_str(), nullptr, 0);
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    EXPECT_EQ(1u, mmioDescend(stream, &riff, nullptr, MMIO_FINDRIFF));
    mmioClose(stream, 0);
}

TEST_F(RiffFile, ChunkSizesBeyondTheFileFail)
{
    std::string file = Wave();
    file.resize(file.size() - 3); // the data chunk now claims more than the file holds
    std::string riffSize;
    Put32(riffSize, uint32_t(file.size() - 8));
    // The RIFF size is brought down from 54 to 51 to match the cut file. Only the data chunk is
    // then wrong, claiming 6 bytes where 3 are left, so the first descent succeeds and the second
    // must fail.
    file.replace(4, 4, riffSize);
    Write(file);
    HMMIO stream = mmioOpen(path_.c_str(), nullptr, 0);
    MMCKINFO riff{};
    ASSERT_EQ(0u, mmioDescend(stream, &riff, nullptr, 0));
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    EXPECT_EQ(1u, mmioDescend(stream, &data, &riff, MMIO_FINDCHUNK));
    mmioClose(stream, 0);

    Write(std::string("RIFF\x10", 5)); // a header cut short
    stream = mmioOpen(path_.c_str(), nullptr, 0);
    EXPECT_EQ(1u, mmioDescend(stream, &riff, nullptr, 0));
    mmioClose(stream, 0);
}

TEST_F(RiffFile, UnsupportedAndNullCallsAnswerAsDocumented)
{
    Write(Wave());
    HMMIO stream = mmioOpen(path_.c_str(), nullptr, 0);
    MMCKINFO chunk{};
    // Creating a chunk and writing are refused even on a valid, open stream.
    EXPECT_EQ(1u, mmioCreateChunk(stream, &chunk, 0));
    EXPECT_EQ(0, mmioWrite(stream, "x", 1));
    EXPECT_EQ(1000, mmioSeek(stream, 1000, SEEK_SET)) << "seeking past the end is allowed";
    // At 1000, far beyond the 62 bytes of the file, a read gives 0 bytes and not an error value.
    EXPECT_EQ(0, mmioRead(stream, reinterpret_cast<HPSTR>(&chunk), 4));
    MMIOINFO info{};
    EXPECT_EQ(0u, mmioGetInfo(stream, &info, 0));
    EXPECT_EQ(MMIOERR_CANNOTREAD, mmioAdvance(stream, &info, 0)) << "the stream has no buffer";
    EXPECT_EQ(0u, mmioClose(stream, 0));

    EXPECT_EQ(nullptr, mmioOpen(nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, mmioOpen((path_ + ".missing").c_str(), nullptr, 0));
    // The answer to a null stream depends on the call: -1 for a seek, 0 bytes for a read,
    // MMSYSERR_INVALPARAM for the others tried here.
    EXPECT_EQ(MMSYSERR_INVALPARAM, mmioClose(nullptr, 0));
    EXPECT_EQ(-1, mmioSeek(nullptr, 0, SEEK_SET));
    EXPECT_EQ(0, mmioRead(nullptr, nullptr, 4));
    EXPECT_EQ(MMSYSERR_INVALPARAM, mmioGetInfo(nullptr, &info, 0));
    EXPECT_EQ(MMSYSERR_INVALPARAM, mmioAdvance(nullptr, &info, 0));
}

} // namespace
