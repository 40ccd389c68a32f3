/*
 * Pins down the packed sampler key, the shader settings, the pending shader names and the dump
 * file names, by calling each function with literal values and comparing exact results. The
 * sampler tests rest on one layout, three bits per sampler in a 64-bit key, and the other tests
 * build on plain values and strings. The pending names and the working directory belong to the
 * whole process, so the tests that change them put them back before they end.
 */
#include "platform/shaders/ShaderSettings.h"

// The render tests built with this file call GL 2 functions: the headers
// declare them only when asked before their first inclusion.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

TEST(SamplerTypeKey, FieldsAcrossWordBoundaryAndGLTargets)
{
    QELSamplerTypeKey key = 0;
    // Sampler n has bits 3n to 3n+2. Sampler 10 therefore starts at bit 30, and code 5 (binary
    // 101) sets bits 30 and 32, one on each side of the 32-bit boundary. Arithmetic in 32 bits
    // would lose the upper one.
    key = QEL::SetSamplerType(10, 5, key);
    EXPECT_EQ(key, uint64_t(5) << 30);
    EXPECT_EQ(QEL::GetSamplerType(10, key), 5);
    // Starting from a full key shows that the old field is cleared before the new code goes in:
    // OR-ing 2 into 7 would leave 7. Sampler 11 must keep its 7.
    key = QEL::SetSamplerType(10, 2, QEL::AllSamplerTypesMask());
    EXPECT_EQ(QEL::GetSamplerType(10, key), 2);
    EXPECT_EQ(QEL::GetSamplerType(11, key), 7);
    // Sixteen samplers of three bits fill 48 bits, hence twelve hex digits.
    EXPECT_EQ(QEL::AllSamplerTypesMask(), 0xFFFFFFFFFFFFull);

    const struct {
        unsigned target;
        bool depth;
        int code;
    } targets[] = {{GL_TEXTURE_2D, false, 1}, {GL_TEXTURE_2D, true, 5}, {GL_TEXTURE_RECTANGLE, false, 2},
        {GL_TEXTURE_RECTANGLE, true, 6}, {GL_TEXTURE_3D, false, 3}, {GL_TEXTURE_CUBE_MAP, false, 4}, {GL_TEXTURE_1D, false, 1}};
    for (const auto& t : targets) {
        QELSamplerTypeKey k = 0;
        // Sampler 3 starts at bit 9, so each expected key is the code shifted by 9. Depth adds 4
        // to the code of the 2D and rectangle targets, and a 1D texture shares code 1 with 2D.
        QEL::SamplerTypeCode(3, t.target, t.depth, &k);
        EXPECT_EQ(k, uint64_t(t.code) << 9) << std::hex << t.target;
    }
}

TEST(SamplerTypeKey, UsedBitsAndVertexUnits)
{
    // The used bit of sampler s is bit s + 6: sampler 3 gives bit 9, or 0x200, and sampler 15
    // gives bit 21. Sampler 16 is out of range, so setting it changes nothing and testing it
    // answers false even with all bits set.
    EXPECT_EQ(QEL::SetSamplerUsedBit(3, 0, true), 0x200u);
    EXPECT_EQ(QEL::SetSamplerUsedBit(16, 0x5, true), 0x5u);
    EXPECT_TRUE(QEL::TestSamplerUsedBit(15, 0x40u << 15));
    EXPECT_FALSE(QEL::TestSamplerUsedBit(16, 0xFFFFFFFFu));
    // Only sampler 3 has a type here, so of the used bits 6 to 21 just bit 9 survives. The bits
    // below and above that span are not used bits and must come through unchanged.
    EXPECT_EQ(QEL::ClearUntypedSamplerBits(0xFFFFFFFFu, QEL::SamplerTypeMask(3)), 0x3Fu | 0x200u | 0xFFC00000u);
    // The base replaces the low four bits, F becoming C (12), and leaves the rest alone.
    EXPECT_EQ(QEL::SetVertexSamplerBase(12, 0x1234F), 0x1234Cu);

    // Unit 12 is both the first choice and the answer when no window is free, so a result of 12
    // alone does not prove that the units are unused.
    EXPECT_EQ(QEL::FirstVertexSamplerUnit(2, 0), 12);
    EXPECT_EQ(QEL::FirstVertexSamplerUnit(2, QEL::AllSamplerTypesMask()), 12);
    uint64_t upper = 0;
    for (int s = 12; s < 16; ++s)
        upper |= QEL::SamplerTypeMask(s);
    EXPECT_EQ(QEL::FirstVertexSamplerUnit(1, upper), 11);
    // Units 0-12 taken: the windows above 12 are tried from 16 - n down.
    const uint64_t lower = (uint64_t(1) << 39) - 1;
    // Two units need a window starting at 14 at the latest. Units 13 and 14 are free as well, but
    // 14 is tried first and wins.
    EXPECT_EQ(QEL::FirstVertexSamplerUnit(2, lower), 14);

    QELShaderSettings vs;
    // Samplers 0 and 2 are in use. They get consecutive units from the base, 12 and 13, without a
    // gap for sampler 1, and unused samplers get -1.
    vs.vertexSamplerMask = 0x5;
    int units[4];
    QEL::AssignVertexSamplerUnits(vs, 12, units);
    EXPECT_EQ(units[0], 12);
    EXPECT_EQ(units[1], -1);
    EXPECT_EQ(units[2], 13);
    EXPECT_EQ(units[3], -1);
}

TEST(ShaderSettings, StartsWithEverySamplerAccessedAndRangesMerge)
{
    QELShaderSettings s;
    EXPECT_EQ(s.fragmentAccessedSamplers, QEL::AllSamplerTypesMask());
    EXPECT_EQ(s.vertexAccessedSamplers, QEL::AllSamplerTypesMask());
    EXPECT_TRUE(s.ranges.empty());
    QEL::AddRegisterRange(&s, 0, 4);
    QEL::AddRegisterRange(&s, 12, 20);
    // This range arrives last but touches the first one at 4, so the two become 0 to 10, and the
    // list stays sorted. The gap from 10 to 12 keeps the third range apart until 9 to 13 bridges
    // it.
    QEL::AddRegisterRange(&s, 4, 10);
    ASSERT_EQ(s.ranges.size(), 2u);
    EXPECT_EQ(s.ranges[0], (QELRegisterRange{0, 10}));
    EXPECT_EQ(s.ranges[1], (QELRegisterRange{12, 20}));
    QEL::AddRegisterRange(&s, 9, 13);
    ASSERT_EQ(s.ranges.size(), 1u);
    EXPECT_EQ(s.ranges[0], (QELRegisterRange{0, 20}));
    const QELShaderSettings copy = s;
    EXPECT_EQ(copy.ranges, s.ranges);
}

TEST(PendingShaderNames, CopyAtMost1023AndNullWhenEmpty)
{
    // Holds only while no earlier test in the process has left a name set, which is why both
    // values are cleared at the end.
    EXPECT_EQ(QEL::GetPendingShaderName(), nullptr);
    const std::string longName(2000, 'n');
    QEL::SetPendingShaderName(longName.c_str());
    EXPECT_EQ(std::string(QEL::GetPendingShaderName()), longName.substr(0, 1023));
    QEL::SetPendingShaderDescription("Technique: t, Pass: p");
    EXPECT_STREQ(QEL::GetPendingShaderDescription(), "Technique: t, Pass: p");
    QEL::SetPendingShaderName(nullptr);
    QEL::SetPendingShaderDescription("");
    EXPECT_EQ(QEL::GetPendingShaderName(), nullptr);
    EXPECT_EQ(QEL::GetPendingShaderDescription(), nullptr);
}

TEST(ShaderDump, FileNamesStayInsideTheDumpFolder)
{
    EXPECT_EQ(QEL::ShaderDumpFileName("fx:Water.Technique: a, Pass: b.pso"), "fx.Water.Technique. a, Pass. b.pso");
    for (const char* hostile : {"../../etc/passwd.vso", "/abs/path.pso", "....//x", "a/../../b"}) {
        const std::string name = QEL::ShaderDumpFileName(hostile);
        EXPECT_FALSE(name.empty()) << hostile;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
    // A backslash becomes an underscore, and so does the first dot of a pair, which breaks up the
    // parent-folder name while a single dot stays.
    EXPECT_EQ(QEL::ShaderDumpFileName("a\\..\\b.pso"), "a__._b.pso");
    EXPECT_EQ(QEL::ShaderDumpFileName(".."), "_.");
    // The longest accepted name has 1027 characters; a longer one gives an empty result instead of
    // a shortened name.
    EXPECT_EQ(QEL::ShaderDumpFileName(std::string(1028, 'x').c_str()), "");
    EXPECT_EQ(QEL::ShaderDumpFileName(std::string(1027, 'x').c_str()).size(), 1027u);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qo_dump_" + std::to_string(getpid()));
    // The dump runs one level down, so a file that climbed out through the parent path would land
    // in the test's own folder, where it can be looked for and removed.
    std::filesystem::create_directories(folder / "inner");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder / "inner");
    const char bytes[] = {1, 2, 3, 4};
    QEL::DumpShaderProgram("../escape:x.pso", sizeof bytes, bytes);
    // Restored before the checks and the clean-up, since the dump writes relative to the working
    // directory and later tests share it.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.x.pso"));
    EXPECT_EQ(std::filesystem::file_size(folder / "inner" / "_._escape.x.pso"), 4u);
    std::filesystem::remove_all(folder);
}

} // namespace
