/*
 * Checks the lookup tables that turn Direct3D shader tokens into names and operand counts, and the
 * small text helpers used beside them. Opcode and register numbers are reused between shader
 * versions, so the lookups take the version token along with the number, and the cases concentrate
 * on numbers whose meaning changes. The remaining tests cover version tokens, swizzle and write
 * mask text, and the assembler's token scanner, whose cursor carries its position from one call to
 * the next.
 */
#include "platform/shaders/ShaderTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The upper half tells vertex (FFFE) from pixel (FFFF) shaders, and the low two bytes are major
// and minor version: 0xFFFF0104 is ps_1_4.
constexpr uint32_t kVS11 = 0xFFFE0101, kVS20 = 0xFFFE0200, kVS30 = 0xFFFE0300;
constexpr uint32_t kPS11 = 0xFFFF0101, kPS13 = 0xFFFF0103, kPS14 = 0xFFFF0104, kPS20 = 0xFFFF0200, kPS30 = 0xFFFF0300;

TEST(ShaderTables, SharedOpcodesResolveByVersion)
{
    const struct {
        uint32_t version;
        uint32_t opcode;
        const char* name;
        int tokens;
    } cases[] = {
        {kPS11, 66, "tex", 1},    {kPS13, 66, "tex", 1},     {kPS14, 66, "texld", 2},  {kPS20, 66, "texld", 3},
        {kPS30, 66, "texld", 3},  {kPS13, 64, "texcoord", 1}, {kPS14, 64, "texcrd", 2}, {kVS20, 37, "sincos", 4},
        {kPS20, 37, "sincos", 4}, {kVS30, 37, "sincos", 2},  {kVS11, 0, "nop", 0},     {kVS11, 46, "mova", 2},
        {kVS11, 93, "texldd", 5},
    };
    // The count covers the operand tokens after the opcode, not the opcode itself. Opcode 66 has a
    // destination alone in ps_1_1, adds a coordinate source in ps_1_4 and a sampler in ps_2_0,
    // giving 1, 2 and 3.
    for (const auto& c : cases) {
        QELOpcodeInfo row{};
        ASSERT_TRUE(QEL::LookupOpcode(c.version, c.opcode, &row)) << c.opcode;
        EXPECT_STREQ(row.d3dName, c.name) << std::hex << c.version << " " << std::dec << c.opcode;
        EXPECT_EQ(row.tokenCount, c.tokens) << c.name;
    }
    QELOpcodeInfo row{};
    // An opcode without a row answers false, and the caller's zeroed row still has a null name.
    EXPECT_FALSE(QEL::LookupOpcode(kVS20, 45, &row));
    EXPECT_EQ(row.d3dName, nullptr);
    ASSERT_TRUE(QEL::LookupOpcode(kVS20, 6, &row));
    EXPECT_STREQ(row.arbName, "RCP");
    EXPECT_EQ(row.flags & kOpcodeScalarSources, kOpcodeScalarSources);
}

TEST(ShaderTables, RegisterTypeThreeAndSixResolveByVersion)
{
    const struct {
        uint32_t version;
        int type, index;
        const char* d3d;
        const char* arb;
    } cases[] = {
        {kVS11, 3, 0, "a", "a"}, {kPS11, 3, 0, "t", "t"}, {kPS13, 3, 2, "t", "t"}, {kPS14, 3, 0, "t", "T"},
        {kPS20, 3, 1, "t", "T"}, {kVS20, 6, 0, "oT", "oT"}, {kVS30, 6, 4, "o", "o"}, {kVS20, 4, 1, "oFog", "oFog"},
        {kPS30, 17, 0, "vPos", "vPos"}, {kPS30, 17, 1, "vFace", "vFace"}, {kPS20, 10, 3, "s", nullptr},
    };
    // The index matters as well as the type: type 4 with index 1 is oFog, and type 17 is vPos or
    // vFace by index. A null ARB name marks a register that has none, such as a sampler.
    for (const auto& c : cases) {
        QELRegisterTypeInfo row{};
        ASSERT_TRUE(QEL::LookupRegisterType(c.version, c.type, c.index, &row)) << c.type;
        EXPECT_STREQ(row.d3dName, c.d3d);
        if (c.arb)
            EXPECT_STREQ(row.arbName, c.arb) << std::hex << c.version << " type " << c.type;
        else
            EXPECT_EQ(row.arbName, nullptr);
    }
    QELRegisterTypeInfo row{};
    EXPECT_FALSE(QEL::LookupRegisterType(kVS20, 4, 3, &row));
    // A failed lookup leaves a type that no register has; zero would not do, as it is the type of
    // temporaries.
    EXPECT_EQ(row.type, 0x7FFFFFFF);
    // The name alone is ambiguous too: t maps to lower case up to ps_1_3 and to upper case from
    // ps_1_4.
    ASSERT_TRUE(QEL::LookupRegisterTypeByName(kPS13, "t", &row));
    EXPECT_STREQ(row.arbName, "t");
    ASSERT_TRUE(QEL::LookupRegisterTypeByName(kPS14, "t", &row));
    EXPECT_STREQ(row.arbName, "T");
    ASSERT_TRUE(QEL::LookupRegisterTypeByName(kVS11, "oPos", &row));
    EXPECT_EQ(row.index, 0);
    QELDeclUsageInfo usage{};
    ASSERT_TRUE(QEL::LookupDeclUsage(5, &usage));
    EXPECT_STREQ(usage.arbName, "texcoord");
    EXPECT_EQ(usage.arbBindings, 8);
    EXPECT_FALSE(QEL::LookupDeclUsage(14, &usage));
}

TEST(ShaderTables, VersionTokensAndOutputTypes)
{
    // The minor and major numbers are free to vary, but the upper half must match exactly: 0x4658
    // passes and 0x4657 does not.
    const uint32_t yes[] = {kVS30, kPS14, 0x46580201};
    const uint32_t no[] = {0xFFFD0300, 0x0000FFFF, 0x46570000};
    for (uint32_t t : yes)
        EXPECT_TRUE(QEL::IsShaderVersionToken(&t)) << std::hex << t;
    for (uint32_t t : no)
        EXPECT_FALSE(QEL::IsShaderVersionToken(&t)) << std::hex << t;
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(QEL::IsOutputRegisterType(type), type == 4 || type == 5 || type == 6 || type == 8 || type == 9) << type;
}

TEST(ShaderTables, SwizzleAndMaskText)
{
    // A swizzle has two bits per component from bit 16, x lowest. 0xE4 selects x, y, z, w in order
    // and needs no text, 0x1B reverses them, and four equal selectors shrink to one letter.
    EXPECT_EQ(QEL::SwizzleText(0xE4u << 16), "");
    EXPECT_EQ(QEL::SwizzleText(0x55u << 16), ".y");
    EXPECT_EQ(QEL::SwizzleText(0xFFu << 16), ".w");
    EXPECT_EQ(QEL::SwizzleText(0x1Bu << 16), ".wzyx");
    EXPECT_EQ(QEL::WriteMaskText(0xFu << 16), "");
    // The mask has one bit per component from bit 16: 0xB is binary 1011, so x, y and w are
    // written. A full mask gives no text.
    EXPECT_EQ(QEL::WriteMaskText(0xBu << 16), ".xyw");
    EXPECT_EQ(QEL::WriteMaskText(0x5u << 16), ".xz");
    // Formatted text is cut at 2047 characters.
    EXPECT_EQ(QEL::StringPrintf("%s", std::string(3000, 'a').c_str()).size(), 2047u);
}

TEST(ShaderTables, AssemblerScanning)
{
    QEL::AsmCursor cursor{"  mov r0, c[a0.x + 4] ; comment\n# line\n\r\n  add", 0};
    EXPECT_EQ(QEL::AsmReadToken(&cursor), "mov");
    EXPECT_EQ(QEL::AsmReadToken(&cursor), "r0");
    // Spaces inside brackets are dropped, so an indexed operand stays one token; outside them,
    // spaces and commas separate tokens.
    EXPECT_EQ(QEL::AsmReadToken(&cursor), "c[a0.x+4]");
    EXPECT_EQ(QEL::AsmReadToken(&cursor), "add");
    // An empty token marks the end of the text.
    EXPECT_EQ(QEL::AsmReadToken(&cursor), "");
    EXPECT_EQ(QEL::BracketContents("c[a0.x+4]"), "a0.x+4");
    EXPECT_EQ(QEL::BracketContents("c[7"), "7");
    EXPECT_EQ(QEL::BracketContents("c7"), "");
    QEL::AsmCursor line{"abc\r\n\ndef", 0};
    QEL::AsmSkipLine(&line);
    // Skips the whole run of line ends, blank line included: the carriage return is at 3, the line
    // feeds at 4 and 5, and the next text at 6.
    EXPECT_EQ(line.position, 6u);
}

} // namespace
