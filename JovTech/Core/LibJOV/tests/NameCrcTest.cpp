#include "JovTech/Core/LibJOV/JovLog.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct CrcCase {
    const char* name;
    uint32_t crc;
};

TEST(NameCrc, MatchesReferenceValues)
{
    const CrcCase cases[] = {
        {"abc", 0x5CC2DA5Au},
        {"ABC", 0x5CC2DA5Au},
        {"ASSET_TYPE_WAV", 0xF353FB2Eu},
        {"asset_type_wav", 0xF353FB2Eu},
        {"ASSET_TYPE_KIVRASCENE", 0x15BC9F17u},
        {"", 0u},
    };
    for (const CrcCase& c : cases)
        EXPECT_EQ(NameCrc(c.name), c.crc) << c.name;
    EXPECT_EQ(NameCrc(nullptr), 0u);
}

TEST(NameCrc, BackslashHashesLikeSlash)
{
    EXPECT_EQ(NameCrc("a/b"), NameCrc("A\\B"));
    EXPECT_EQ(NameCrc("Data\\Levels\\x.lp"), NameCrc("data/levels/X.LP"));
    EXPECT_NE(NameCrc("a/b"), NameCrc("ab"));
}

TEST(NameCrc, FoldingMergesBytesThatDifferOnlyInBit5)
{
    const char pairs[][2] = {{0x5B, 0x7B}, {0x40, 0x60}, {0x5F, 0x7F}, {'q', 'Q'}};
    for (const auto& pair : pairs)
        EXPECT_EQ(NameCrcN(&pair[0], 1, 0), NameCrcN(&pair[1], 1, 0)) << int(pair[0]);
    const char blank = ' ', zero = '\0';
    EXPECT_EQ(NameCrcN(&blank, 1, 0), NameCrcN(&zero, 1, 0));
}

TEST(NameCrc, NameCrcNContinuesACrcPieceByPiece)
{
    uint32_t crc = NameCrcN("a", 1, 0);
    crc = NameCrcN("/", 1, crc);
    crc = NameCrcN("b", 1, crc);
    EXPECT_EQ(crc, NameCrc("a/b"));
    const std::string path = "Textures/Sky/Dome.dds";
    EXPECT_EQ(NameCrcN(path.c_str() + 9, path.size() - 9, NameCrcN(path.c_str(), 9, 0)), NameCrc(path.c_str()));
}

TEST(NameCrc, SkipDigitsLeavesDigitsOut)
{
    EXPECT_EQ(NameCrcSkipDigits("bone12"), NameCrc("bone"));
    EXPECT_EQ(NameCrcSkipDigits("b1o2n3e"), NameCrc("bone"));
    EXPECT_EQ(NameCrcSkipDigits("0123"), 0u);
    EXPECT_EQ(NameCrcSkipDigits(nullptr), 0u);
    const char high[] = {'a', char(0xB2), 0};  // bytes above 0x7F are always hashed
    EXPECT_NE(NameCrcSkipDigits(high), NameCrc("a"));
}

TEST(NameCrc, Crc32IsThePlainUnfoldedCrc)
{
    // With the usual pre- and post-inversion it is the standard CRC-32.
    EXPECT_EQ(~Crc32("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_NE(Crc32("abc", 3, 0), Crc32("ABC", 3, 0));
    EXPECT_EQ(Crc32("abc", 3, 0), Crc32("c", 1, Crc32("ab", 2, 0)));
}

TEST(NameCrc, ConstantNameIsComputedOnceAndCached)
{
    JOV_CONSTANT_NAME(record, "ASSET_TYPE_WAV");
    EXPECT_EQ(record.crc, 0u);
    EXPECT_EQ(CRCInStringConstant(&record), 0xF353FB2Eu);
    EXPECT_EQ(record.crc, 0xF353FB2Eu);
    record.crc = 0x1234u;  // a filled slot is trusted as it is
    EXPECT_EQ(CRCInStringConstant(&record), 0x1234u);
    JOV_CONSTANT_NAME(empty, "");
    EXPECT_EQ(CRCInStringConstant(&empty), 0u);
}

TEST(NameCrc, ReverseLookupsAreDisabled)
{
    EXPECT_STREQ(CrcToName(0x5CC2DA5Au), "<disabled>");
    EXPECT_STREQ(CrcToNameString(0), "<disabled>");
}

TEST(NameCrc, CurrentWorldNameSetsMultiplayerFlag)
{
    const struct {
        const char* name;
        bool multiplayer;
    } cases[] = {{"mp_arena", true}, {"MP_Arena", true}, {"Mp_x", true}, {"mpx_arena", false},
                 {"sp_level", false}, {"mp", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SetCurrentWorldName(c.name);
        EXPECT_EQ(JovCurrentWorldIsMultiplayer(), c.multiplayer) << (c.name ? c.name : "null");
    }
    SetCurrentWorldName("mp_a");
    JovClearCurrentWorldIsMultiplayer();
    EXPECT_FALSE(JovCurrentWorldIsMultiplayer());
}

TEST(NameCrc, QuietSwitchesAnswerAsConfigured)
{
    EXPECT_FALSE(JovRepeatWarnings());
    EXPECT_EQ(JovUnusedAssetReport(), 0);
}

bool FileExists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

void Touch(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// The program, as the platform reports it, is the bundle: here the folder
// of the test executable. The log lies beside it.
TEST(JovLog, InitDeletesTheLogBesideTheProgramOnlyOnce)
{
    char executable[4096];
    const ssize_t n = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(n, 0);
    executable[n] = '\0';
    std::string bundle = executable;
    bundle.erase(bundle.rfind('/'));
    const std::string folder = bundle.substr(0, bundle.rfind('/') + 1);
    const std::string systemPath = folder + "jovlog.txt";
    std::string gamePath = systemPath;
    for (char& c : gamePath)
        if (c == '/')
            c = '\\';

    char name[kJovPathSize];
    JovGetProgramFileName(name);
    EXPECT_EQ(std::string(name), bundle.substr(bundle.rfind('/') + 1));

    Touch(systemPath);
    JovLogInit();
    EXPECT_EQ(JovLogFilePath(), gamePath);
    EXPECT_FALSE(FileExists(systemPath));
    Touch(systemPath);
    JovLogInit();  // the second call does nothing
    EXPECT_TRUE(FileExists(systemPath));
    std::remove(systemPath.c_str());
}

TEST(JovLog, NoDebuggerIsAttachedToTheTests)
{
    EXPECT_FALSE(JovIsDebuggerAttached());
}

} // namespace
