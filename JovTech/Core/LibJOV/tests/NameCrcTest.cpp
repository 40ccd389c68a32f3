#include "JovTech/Core/LibJOV/JovLog.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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

// One bit at a time, as the CRC is defined: the fast paths must agree with
// it for every length, alignment, starting value and byte.
uint32_t BitwiseCrc(const unsigned char* p, size_t count, uint32_t crc, bool fold)
{
    for (size_t i = 0; i < count; ++i) {
        unsigned c = p[i];
        if (fold)
            c = (c == '\\' ? '/' : c) & 0xDFu;
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : (crc >> 1);
    }
    return crc;
}

TEST(NameCrc, EveryPathAgreesWithTheBitwiseDefinitionOnRandomInput)
{
    std::mt19937 rng(12345);
    std::vector<unsigned char> buffer(70000 + 16);
    for (unsigned char& b : buffer)
        b = (rng() % 4 == 0) ? '\\' : (rng() % 3 == 0) ? '|' : (rng() % 2 == 0) ? (unsigned char)('A' + rng() % 26) : (unsigned char)(rng() & 0xFF);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (size_t n : {511u, 512u, 513u, 1000u, 4095u, 4096u, 65536u, 70000u})
        lengths.push_back(n);
    for (size_t n : lengths) {
        const size_t offset = rng() % 16;
        const uint32_t start = (n % 3 == 0) ? 0u : uint32_t(rng());
        const unsigned char* p = buffer.data() + offset;
        const char* text = reinterpret_cast<const char*>(p);
        ASSERT_EQ(NameCrcN(text, n, start), BitwiseCrc(p, n, start, true)) << n;
        ASSERT_EQ(Crc32(p, n, start), BitwiseCrc(p, n, start, false)) << n;
    }
    // Zero-terminated names: the same, over the bytes before the terminator.
    for (int round = 0; round < 2000; ++round) {
        std::string name(1 + rng() % 200, 'x');
        for (char& c : name)
            c = char(1 + rng() % 255);
        const auto* p = reinterpret_cast<const unsigned char*>(name.c_str());
        ASSERT_EQ(NameCrc(name.c_str()), BitwiseCrc(p, name.size(), 0, true)) << name.size();
    }
}

TEST(NameCrc, NamesAroundAPageBoundaryHashAsTheirBytes)
{
    // Names that start, cross or end at a page boundary, and one that ends
    // on the last byte of the last page of its block.
    constexpr size_t kPage = 4096;
    auto* block = static_cast<char*>(std::aligned_alloc(kPage, 2 * kPage));
    ASSERT_NE(block, nullptr);
    std::mt19937 rng(99);
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t end = kPage - 20; end <= kPage + 20; ++end) {
            if (end < length)
                continue;
            char* name = block + end - length;
            for (size_t i = 0; i < length; ++i)
                name[i] = char(1 + rng() % 255);
            name[length] = '\0';
            ASSERT_EQ(NameCrc(name), BitwiseCrc(reinterpret_cast<unsigned char*>(name), length, 0, true)) << length << " " << end;
        }
    }
    char* last = block + 2 * kPage - 6;
    std::memcpy(last, "Ab\\c.", 6);
    EXPECT_EQ(NameCrc(last), NameCrc("aB/C."));
    std::free(block);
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

    // Once per process: in a process started afresh, as this one may have
    // run the first call already (the test run twice in one run).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Touch(systemPath);
            JovLogInit();
            EXPECT_EQ(JovLogFilePath(), gamePath);
            EXPECT_FALSE(FileExists(systemPath));
            Touch(systemPath);
            JovLogInit();  // the second call does nothing
            EXPECT_TRUE(FileExists(systemPath));
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    std::remove(systemPath.c_str());
}

TEST(JovLog, NoDebuggerIsAttachedToTheTests)
{
    EXPECT_FALSE(JovIsDebuggerAttached());
}

} // namespace
