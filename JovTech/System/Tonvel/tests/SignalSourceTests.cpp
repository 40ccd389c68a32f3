/*
 * Checks how wave data gets from files or memory into a signal source and out again. The tests
 * build RIFF images in memory, write them to a temporary file and open that, or hand a source
 * their own buffer and format, and then compare format, samples, duration and filled buffers with
 * the bytes they started from. Damaged and cut files must be refused with the source left empty.
 * The streamed reader holds no samples: it is given an open overlapped file, and each read is
 * started first and then polled until its bytes have arrived.
 */
#include "JovTech/System/Tonvel/TonvelSignalSource.h"

#include "tests/support/AudioWriter.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using AudioWrite::PcmFormatBody;
using AudioWrite::PcmWave;
using AudioWrite::RiffChunk;
using AudioWrite::RiffFile;
using Tonvel::CWaveFile;

// Gives the bytes 3, 10, 17 and so on. As 7 is odd, the pattern repeats only after 256 bytes, so
// samples read from a slightly wrong offset do not compare equal.
std::string Ramp(size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = char((i * 7 + 3) & 0xFF);
    return out;
}

// Low byte first, as RIFF stores its numbers: 0x0102 becomes 02 01. The braces build the string
// from two chars, so Little16(0) is two zero bytes and not an empty string.
std::string Little16(uint16_t value)
{
    return std::string{char(value & 0xFF), char(value >> 8)};
}

// A "fmt " body of another tag (2) with its cbSize and that many extra bytes.
std::string ExtendedFormatBody(uint16_t cbSize, const std::string& extra)
{
    std::string body = PcmFormatBody(1, 11025, 8); // 11,025 bytes a second
    // Byte 0 is the low byte of the format tag; the high byte is already 0. The count written next
    // is not checked against the length of extra, which lets a test claim 65535 bytes and supply
    // two.
    body[0] = 2;
    return body + Little16(cbSize) + extra;
}

// Gives each test one temporary file, removed when the test ends. The process id and the test's
// name in the path keep test processes that run side by side apart.
class WaveFileTest : public ::testing::Test {
protected:
    // A second call in the same test overwrites the first file, so a case must be done with its
    // file before the next is written. The path is returned by value; a c_str() taken from it in a
    // call's argument lasts until that call returns.
    std::string Write(const std::string& bytes)
    {
        path_ = ::testing::TempDir() + "wave-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        // Mode "wb" empties an existing file, so a short case keeps no tail of a longer one before
        // it.
        FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path_;
    }
    void TearDown() override
    {
        if (!path_.empty())
            std::remove(path_.c_str());
    }

    // Stays empty in a test that writes no file, and TearDown then removes nothing.
    std::string path_;
};

TEST_F(WaveFileTest, FilesAreReadWholeWithTheirFormatAndDuration)
{
    struct Case {
        const char* name;
        std::string file;
        WORD tag;
        WORD cbSize;
        std::string extra; // the format's bytes after cbSize
        std::string samples;
        // Data bytes divided by the format's bytes a second: 600 bytes of 8-bit stereo at 8000 Hz
        // last 600 / (8000 * 2 * 1) = 0.0375 s.
        float seconds;
    };
    const std::string half = Ramp(44100);
    const std::string large = Ramp(20001); // more than two mmio buffers, odd: a pad byte follows
    const Case cases[] = {
        {"16-byte PCM format", PcmWave(1, 44100, 16, half), 1, 0, "", half, 0.5f},
        {"8-bit stereo", PcmWave(2, 8000, 8, Ramp(600)), 1, 0, "", Ramp(600), 600.0f / 16000.0f},
        {"PCM format chunk longer than 16 bytes",
         RiffFile("WAVE", RiffChunk("fmt ", PcmFormatBody(1, 11025, 16) + Little16(0)) + RiffChunk("data", Ramp(10))), 1, 0,
         "", Ramp(10), 10.0f / 22050.0f},
        {"other tag with extra bytes",
         RiffFile("WAVE", RiffChunk("fmt ", ExtendedFormatBody(4, "abcd")) + RiffChunk("data", Ramp(64))), 2, 4, "abcd",
         Ramp(64), 64.0f / 11025.0f},
        {"chunks around, data over several buffers",
         RiffFile("WAVE", RiffChunk("LIST", "odd") + RiffChunk("fmt ", PcmFormatBody(1, 22050, 8)) +
                              RiffChunk("fact", "1234") + RiffChunk("data", large) + RiffChunk("cue ", "zz")),
         1, 0, "", large, 20001.0f / 22050.0f},
        {"empty data", PcmWave(1, 22050, 16, ""), 1, 0, "", "", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile wave;
        ASSERT_EQ(S_OK, wave.OpenFromFile(Write(c.file).c_str()));
        const WAVEFORMATEX* format = wave.GetPlatformFormatData();
        ASSERT_NE(nullptr, format);
        EXPECT_EQ(c.tag, format->wFormatTag);
        // A 16-byte PCM format chunk ends before cbSize, so the loader has to supply the 0 itself.
        EXPECT_EQ(c.cbSize, format->cbSize);
        // The extra bytes lie directly behind the WAVEFORMATEX, in the same block, which is where
        // format + 1 points.
        EXPECT_EQ(c.extra, std::string(reinterpret_cast<const char*>(format + 1), c.extra.size()));
        // Fatal, because the comparison below reads as many bytes as the case expects and would
        // run past a shorter signal.
        ASSERT_EQ(c.samples.size(), wave.GetSignalSize());
        if (!c.samples.empty()) {
            EXPECT_EQ(c.samples, std::string(reinterpret_cast<const char*>(wave.GetSignalData()), c.samples.size()));
        }
        EXPECT_FLOAT_EQ(c.seconds, wave.GetSignalDuration());
        EXPECT_EQ(0u, wave.GetSeekTableSize());
    }
}

TEST_F(WaveFileTest, DamagedFilesAreRefusedAndLeaveTheSourceEmpty)
{
    const std::string fmt = RiffChunk("fmt ", PcmFormatBody(1, 22050, 16));
    const std::string data = RiffChunk("data", Ramp(100));
    std::string dataPastTheEnd = data;
    // Bytes 4 to 7 of a chunk hold its size, low byte first, after the four characters of its id.
    dataPastTheEnd[4] = char(0xF0); // 240 bytes claimed, 100 there
    std::string riffx = PcmWave(1, 22050, 16, Ramp(100));
    riffx[3] = 'X';
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"RIFF of another form", RiffFile("AVI ", fmt + data)},
        {"not RIFF", riffx},
        {"no fmt chunk", RiffFile("WAVE", data)},
        {"fmt chunk of 14 bytes", RiffFile("WAVE", RiffChunk("fmt ", PcmFormatBody(1, 22050, 16).substr(0, 14)) + data)},
        {"no data chunk", RiffFile("WAVE", fmt + RiffChunk("fact", "1234"))},
        {"data chunk past the end", RiffFile("WAVE", fmt + dataPastTheEnd)},
        {"extra format bytes past the end", RiffFile("WAVE", RiffChunk("fmt ", ExtendedFormatBody(0xFFFF, "ab")))},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile wave;
        EXPECT_EQ(E_FAIL, wave.OpenFromFile(Write(c.file).c_str()));
        // The format must be gone even where its chunk was read correctly before the failure, as
        // in the file with no data chunk.
        EXPECT_EQ(nullptr, wave.GetPlatformFormatData());
        EXPECT_EQ(nullptr, wave.GetSignalData());
        EXPECT_EQ(0u, wave.GetSignalSize());
    }
    CWaveFile wave;
    // A null name is an argument error, while a name that leads to no file fails like a damaged
    // file.
    EXPECT_EQ(E_INVALIDARG, wave.OpenFromFile(nullptr));
    EXPECT_EQ(E_FAIL, wave.OpenFromFile((::testing::TempDir() + "no-such-wave.wav").c_str()));
}

// Every cut of a file with chunks around its data, an extended format and a pad
// byte either opens with data that lies in the file or is refused cleanly: once
// as cut, once with the RIFF size mended to the cut so the chunks inside are read.
TEST_F(WaveFileTest, EveryTruncationOpensWithinTheFileOrIsRefused)
{
    const std::string samples = Ramp(33);
    const std::string file = RiffFile("WAVE", RiffChunk("LIST", "odd") + RiffChunk("fmt ", ExtendedFormatBody(3, "xyz")) +
                                                  RiffChunk("data", samples) + RiffChunk("cue ", "zz"));
    int opened = 0;
    // Two rounds over the lengths 0 to size - 1: the first leaves the RIFF size as written, the
    // second mends it. The complete file is not among the cuts.
    for (size_t length = 0; length < 2 * file.size(); ++length) {
        SCOPED_TRACE(length);
        std::string cut = file.substr(0, length % file.size());
        // The size field occupies bytes 4 to 7, and the size excludes the first 8 bytes; a shorter
        // cut has no room for it and would make the subtraction wrap.
        if (length >= file.size() && cut.size() >= 8) {
            const uint32_t riffSize = uint32_t(cut.size() - 8);
            for (int i = 0; i < 4; ++i)
                cut[4 + i] = char((riffSize >> (8 * i)) & 0xFF);
        }
        CWaveFile wave;
        const HRESULT result = wave.OpenFromFile(Write(cut).c_str());
        if (result == S_OK) {
            ++opened;
            // A cut that opens must give all 33 samples; a shortened signal is not accepted.
            EXPECT_EQ(samples, std::string(reinterpret_cast<const char*>(wave.GetSignalData()), wave.GetSignalSize()));
        } else {
            EXPECT_EQ(E_FAIL, result);
            EXPECT_EQ(nullptr, wave.GetSignalData());
        }
    }
    // The file has 106 bytes: 12 of RIFF header, 12 of LIST, 30 of fmt, 42 of data and 10 of cue,
    // pad bytes included. The last sample ends at byte 95, so the mended cuts of 95 to 105 bytes
    // open, which makes 11. The shortest of them lacks even the pad byte after the data.
    EXPECT_EQ(11, opened) << "the cuts inside the last chunk, with the RIFF size mended";
}

TEST(WaveFileMemory, ResidentSamplesBorrowTheirBytesAndFillWithTheFormatsSilence)
{
    std::vector<BYTE> eightBit(600);
    // The values stay below 120, so no sample can be mistaken for the silence value 128.
    for (size_t i = 0; i < eightBit.size(); ++i)
        eightBit[i] = BYTE(i % 120);
    const WAVEFORMATEX format8{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
    CWaveFile wave;
    ASSERT_EQ(S_OK, wave.OpenFromMemory(eightBit.data(), DWORD(eightBit.size()), &format8, 1));
    // Equal addresses, not just equal contents: the source copies neither format nor samples, so
    // both must stay alive while it uses them.
    EXPECT_EQ(&format8, wave.GetPlatformFormatData());
    EXPECT_EQ(eightBit.data(), wave.GetSignalData());

    // Filled with 7 beforehand, so a byte that FillBuffer leaves untouched shows up in the
    // comparisons.
    std::vector<BYTE> out(1000, 7);
    ASSERT_EQ(S_OK, wave.FillBuffer(out.data(), DWORD(out.size()), false, false, false));
    EXPECT_EQ(eightBit, std::vector<BYTE>(out.begin(), out.begin() + 600));
    // 8-bit PCM is unsigned with its middle at 128, so that is the silence for the 400 bytes after
    // the data; for signed 16-bit samples further down it is 0.
    EXPECT_EQ(std::vector<BYTE>(400, 128), std::vector<BYTE>(out.begin() + 600, out.end()));

    std::vector<BYTE> shorter(100, 7);
    ASSERT_EQ(S_OK, wave.FillBuffer(shorter.data(), DWORD(shorter.size()), false, false, false));
    EXPECT_EQ(std::vector<BYTE>(eightBit.begin(), eightBit.begin() + 100), shorter) << "every fill starts at the data's start";

    const WAVEFORMATEX format16{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    std::vector<BYTE> sixteenBit(44100, 0x55);
    // The same source is opened again without a Close, and from here on it must describe the new
    // data: 44100 bytes at 88200 a second are 0.5 s.
    ASSERT_EQ(S_OK, wave.OpenFromMemory(sixteenBit.data(), DWORD(sixteenBit.size()), &format16, 1));
    EXPECT_FLOAT_EQ(0.5f, wave.GetSignalDuration());
    std::vector<BYTE> padded(44104, 7);
    ASSERT_EQ(S_OK, wave.FillBuffer(padded.data(), DWORD(padded.size()), false, false, false));
    EXPECT_EQ(std::vector<BYTE>(4, 0), std::vector<BYTE>(padded.end() - 4, padded.end()));

    EXPECT_EQ(E_NOTIMPL, wave.OpenFromMemory(sixteenBit.data(), DWORD(sixteenBit.size()), &format16, 2));
    EXPECT_EQ(E_NOTIMPL, wave.OpenFromMemory(sixteenBit.data(), DWORD(sixteenBit.size()), &format16, 0));
}

TEST_F(WaveFileTest, AFileSourceFillsFromItsLoadedData)
{
    CWaveFile wave;
    ASSERT_EQ(S_OK, wave.OpenFromFile(Write(PcmWave(1, 8000, 8, Ramp(10))).c_str()));
    std::vector<BYTE> out(16, 7);
    ASSERT_EQ(S_OK, wave.FillBuffer(out.data(), DWORD(out.size()), false, false, false));
    const std::string ramp = Ramp(10);
    EXPECT_EQ(std::vector<BYTE>(ramp.begin(), ramp.end()), std::vector<BYTE>(out.begin(), out.begin() + 10));
    EXPECT_EQ(std::vector<BYTE>(6, 128), std::vector<BYTE>(out.begin() + 10, out.end()));
    wave.Close();
    EXPECT_EQ(0u, wave.GetSignalSize());
    EXPECT_EQ(nullptr, wave.GetPlatformFormatData());
}

// A streamed sample's reader: reads land at the data offset plus the asked
// offset of the bank's payload file, and pending reads answer 996 until done.
TEST_F(WaveFileTest, AStreamedSampleReadsItsBlocksAtItsDataOffsetOfThePayload)
{
    // The eight characters before the ramp match the data offset of 8 given to the reader, so
    // offset 0 of the sample is byte 8 of the file.
    const std::string payload = "header--" + Ramp(200);
    HANDLE file = CreateFileA(Write(payload).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The numbers fit together: a mono block of 512 bytes holds (512 - 7) * 2 + 2 = 1012 samples,
    // 22050 * 512 / 1012 is about 11155 bytes a second, and cbSize 32 is two 2-byte counts plus 7
    // coefficient pairs of 4 bytes.
    const ADPCMWAVEFORMAT format{{WAVE_FORMAT_ADPCM, 1, 22050, 11155, 512, 4, 32}, 1012, 7, {}};
    Tonvel::ADPCMFile reader(8);
    ASSERT_EQ(S_OK, reader.Open(file, [](DWORD, DWORD, LPOVERLAPPED) {}, 200));
    reader.SetFormat(&format.wfx);
    EXPECT_EQ(&format.wfx, reader.GetPlatformFormatData());
    EXPECT_EQ(0u, reader.GetSignalSize());
    EXPECT_EQ(0u, reader.GetSeekTableSize());
    EXPECT_EQ(nullptr, reader.GetSignalData());

    // The second read asks for 64 bytes at offset 150 of a 200-byte sample, so it ends with the
    // data after 50.
    for (const auto& [offset, count, expected] : {std::tuple{DWORD(0), DWORD(16), DWORD(16)}, std::tuple{DWORD(150), DWORD(64), DWORD(50)}}) {
        SCOPED_TRACE(offset);
        OVERLAPPED record;
        // Filled with garbage so that the checks on Offset and OffsetHigh pass only if Read sets
        // both fields itself.
        std::memset(&record, 0xCD, sizeof record);
        // The record and the buffer belong to the pending read and must stay in place until
        // GetResult reports it done.
        std::vector<BYTE> buffer(count, 0);
        ASSERT_EQ(S_OK, reader.Read(offset, buffer.data(), count, &record));
        EXPECT_EQ(8u + offset, record.Offset);
        EXPECT_EQ(0u, record.OffsetHigh);
        DWORD bytes = 0;
        bool done = false;
        // Polls for about a second at most, 500 times 2 ms, so a read that does not finish fails
        // the test instead of hanging it.
        for (int i = 0; i < 500 && !done; ++i) {
            done = reader.GetResult(&record, &bytes);
            if (!done) {
                // Asked straight after GetResult, since later calls may replace the thread's last
                // error.
                EXPECT_EQ(DWORD(ERROR_IO_INCOMPLETE), GetLastError());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(expected, bytes);
        const std::string samples = Ramp(200).substr(offset, expected);
        EXPECT_EQ(std::vector<BYTE>(samples.begin(), samples.end()), std::vector<BYTE>(buffer.begin(), buffer.begin() + expected));
    }
    reader.Close();
    EXPECT_EQ(INVALID_HANDLE_VALUE, reader.File());
    CloseHandle(file);

    Tonvel::ADPCMFile closed(0);
    OVERLAPPED record{};
    BYTE byte = 0;
    const HRESULT refused = closed.Read(0, &byte, 1, &record);
    // A Win32 error becomes an HRESULT with 0x8007 in the upper half and the code in the lower, as
    // error 6 gives 0x80070006. The second check requires a nonzero code there.
    EXPECT_EQ(0x80070000u, uint32_t(refused) & 0xFFFF0000u) << "a read on no file gives the Win32 error as an HRESULT";
    EXPECT_NE(0x80070000u, uint32_t(refused));
}

} // namespace
