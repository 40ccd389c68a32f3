/*
 * Checks path mapping, file reading and writing, and the timer. The base directory is shared by
 * the whole process, so tests that set it put the empty one back before they end; otherwise later
 * mappings would get a prefix. The file tests run in a new temporary folder each, which the
 * fixture deletes again.
 */
#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovPath.h"
#include "JovTech/Core/LibJOV/JovTimer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct TempFolder : ::testing::Test {
    std::string folder;
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/jovfileXXXXXX";
        folder = mkdtemp(pattern);
    }
    ~TempFolder() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string Path(const char* name) const { return folder + "/" + name; }
};

TEST(JovMapPath, DropsDotSlashAndTurnsSlashesToBackslashes)
{
    char buffer[kJovMaxPath];
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "./Data/a.txt", 0), "Data\\a.txt");
    // A lone dot stays; only a dot followed by a slash is dropped from the front.
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), ".", 0), ".");
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "a/b/c", 0), "a\\b\\c");
    EXPECT_EQ(JovMapPath(buffer, sizeof(buffer), nullptr, 0), nullptr);
}

TEST(JovMapPath, BaseDirectoryIsPutInFrontOnceForKindsOneAndTwo)
{
    ASSERT_TRUE(JovSetBaseDirectory("X\\"));
    char buffer[kJovMaxPath];
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "a.txt", 1), "X\\a.txt");
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "a.txt", 2), "X\\a.txt");
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "a.txt", 0), "a.txt");
    // A path that already starts with the base is left alone. The comparison ignores case, and the
    // path keeps its own spelling.
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "X\\a.txt", 1), "X\\a.txt");
    EXPECT_STREQ(JovMapPath(buffer, sizeof(buffer), "x\\a.txt", 1), "x\\a.txt");
    // Kind 0 has no base directory, even while one is set.
    EXPECT_STREQ(JovBaseDirectory(0), "");
    EXPECT_STREQ(JovBaseDirectory(2), "X\\");
    JovSetBaseDirectory("");
}

TEST(JovMapPath, RefusesAPathThatDoesNotFit)
{
    char small[8];
    // Eight letters need nine bytes with the terminator. The path is refused, not cut, and the
    // buffer is left as an empty string; seven letters fit exactly.
    EXPECT_EQ(JovMapPath(small, sizeof(small), "abcdefgh", 0), nullptr);
    EXPECT_STREQ(small, "");
    EXPECT_STREQ(JovMapPath(small, sizeof(small), "abcdefg", 0), "abcdefg");
}

TEST(JovPath, FileNameTable)
{
    // Stripping takes off only the last extension, a size of 4 leaves three characters, and both
    // slash kinds separate folders. The dot in "a.dir" belongs to a folder and must not be taken
    // for an extension.
    const struct {
        const char* path;
        size_t size;
        bool strip;
        const char* expected;
    } cases[] = {
        {"a/b/c.tar.gz", 64, true, "c.tar"},  {"a/b/c.tar.gz", 64, false, "c.tar.gz"}, {"c", 64, true, "c"},
        {"a/b/c.tar.gz", 4, false, "c.t"},    {"dir\\name.ext", 64, true, "name"},       {"a/b/", 64, false, ""},
        {"a.dir/name", 64, true, "name"},
    };
    for (const auto& c : cases) {
        char out[64];
        ASSERT_EQ(JovPathFileName(out, c.size, c.path, c.strip), out);
        EXPECT_STREQ(out, c.expected) << c.path << " size " << c.size;
    }
    char out[4];
    // With size 0 there is no room even for a terminator, so the result is null.
    EXPECT_EQ(JovPathFileName(out, 0, "x", false), nullptr);
}

TEST(JovPath, BackslashCopyIsBounded)
{
    char out[6];
    // Five characters and the terminator fit. Here a long path is cut, where JovMapPath would
    // refuse it.
    EXPECT_STREQ(JovPathToBackslashes(out, sizeof(out), "a/b/cdefg"), "a\\b\\c");
}

TEST(JovPath, TemporaryAndCurrentBaseDirectoriesEndWithBackslash)
{
    setenv("TMPDIR", "/var/tmp/", 1);
    JovSetBaseDirectoryToTemp();
    // The closing slash is replaced by a backslash, not followed by one, and the slashes inside
    // stay.
    EXPECT_STREQ(JovBaseDirectory(1), "/var/tmp\\");
    // While a source is set, its folder is used in place of TMPDIR. A lambda without captures can
    // be passed as a plain function pointer.
    JovSetTempPathSource([](char* buffer, size_t size) -> char* {
        std::snprintf(buffer, size, "%s", "C:\\Shell\\Temp\\");
        return buffer;
    });
    JovSetBaseDirectoryToTemp();
    EXPECT_STREQ(JovBaseDirectory(1), "C:\\Shell\\Temp\\");  // one separator at the end
    JovSetTempPathSource(nullptr);
    char cwd[kJovMaxPath];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    JovSetBaseDirectoryToCwd();
    EXPECT_EQ(std::string(JovBaseDirectory(2)), std::string(cwd) + "\\");
    JovSetBaseDirectory("");
}

TEST_F(TempFolder, InFileTracksTheBytesLeft)
{
    JOVOutFile out;
    ASSERT_TRUE(out.Open(Path("data.bin").c_str(), 0));
    unsigned char bytes[100];
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(out.Write(bytes, 100), 100u);
    EXPECT_EQ(out.BytesWritten(), 100u);
    out.Close();

    JovInFile in;
    ASSERT_TRUE(in.Open(Path("data.bin").c_str()));
    EXPECT_EQ(in.BytesLeft(), 100);
    unsigned char read[200];
    EXPECT_EQ(in.Read(read, 30), 30u);
    EXPECT_EQ(in.BytesLeft(), 70);
    EXPECT_TRUE(in.Seek(30));  // already there
    EXPECT_EQ(in.BytesLeft(), 70);
    EXPECT_TRUE(in.Skip(10));
    EXPECT_EQ(in.BytesLeft(), 60);
    EXPECT_EQ(in.Read(read, 1), 1u);
    // 30 bytes read and 10 skipped put the file at 40.
    EXPECT_EQ(read[0], 40);
    EXPECT_TRUE(in.Seek(5));
    // Seek counts from the start of the file: 100 - 5 leaves 95, and the read below asks for 200
    // but gets those 95.
    EXPECT_EQ(in.BytesLeft(), 95);
    EXPECT_EQ(in.Read(read, 200), 95u);
    EXPECT_EQ(in.BytesLeft(), 0);
    // A position before the start is refused, and the file stays where it was.
    EXPECT_FALSE(in.Seek(-5));
    EXPECT_EQ(in.BytesLeft(), 0);
}

TEST_F(TempFolder, OutFileCreatesMissingFoldersAndExistsChecksOpen)
{
    const std::string nested = Path("Sub\\Dir\\new.txt");  // a game path
    EXPECT_FALSE(JovFileExists(nested.c_str()));
    JOVOutFile out;
    ASSERT_TRUE(out.Open(nested.c_str(), 0));
    out.Write("hello", 5);
    out.Flush();
    out.Close();
    // Asked with forward slashes, which shows that the backslashes became real folders and not
    // part of a file name.
    EXPECT_TRUE(JovFileExists(Path("Sub/Dir/new.txt").c_str()));
    JovInFile in;
    EXPECT_FALSE(in.Open(Path("missing.bin").c_str()));
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(in.Read(nullptr, 0), 0u);
}

TEST_F(TempFolder, OutFileWithBaseDirectoryKind)
{
    // The base is put in front as it stands, so it has to bring its own separator.
    ASSERT_TRUE(JovSetBaseDirectory((folder + "/").c_str()));
    JOVOutFile out;
    ASSERT_TRUE(out.Open("based.txt", 1));
    out.Close();
    JovSetBaseDirectory("");
    EXPECT_TRUE(JovFileExists(Path("based.txt").c_str()));
}

TEST(JovTimer, FrequencyIsCachedWithItsReciprocal)
{
    EXPECT_GT(gJovTimerFrequency, 0);  // filled at start-up
    EXPECT_EQ(JovTimerFrequency(), gJovTimerFrequency);
    EXPECT_DOUBLE_EQ(gJovTimerFrequencyF * gJovTimerFrequencyInverse, 1.0);
    const int64_t a = JovGetTimerTicks();
    usleep(2000);
    // Ticks times the reciprocal give seconds. Only a lower bound is checked, because a sleep may
    // last longer than asked.
    const double seconds = double(JovGetTimerTicks() - a) * gJovTimerFrequencyInverse;
    EXPECT_GE(seconds, 0.002);
}

} // namespace
