// The assembler's tokens checked against hand-encoded Direct3D 9 bytecode.
#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

using qo_test::AssembleShader;

namespace {

struct Row {
    const char* text;
    std::vector<uint32_t> tokens; // without the version and end tokens
};

TEST(ShaderAssembler, RowsEncodeAsPublishedTokens)
{
    const struct {
        const char* version;
        uint32_t versionToken;
        Row row;
    } cases[] = {
        {"vs_1_1", 0xFFFE0101, {"mov r0, c1", {0x00000001, 0x800F0000, 0xA0E40001}}},
        {"vs_1_1", 0xFFFE0101, {"mov r0, c[a0.x + 7]", {0x00000001, 0x800F0000, 0xA0E42007}}},
        {"vs_2_0", 0xFFFE0200, {"add_sat r1.xy, -v0.yzwx, c[a0.y + 7]", {0x04000002, 0x80130001, 0x91390000, 0xA0E42007, 0xB0550000}}},
        {"vs_2_0", 0xFFFE0200, {"dcl_texcoord1 v2", {0x0200001F, 0x80010005, 0x900F0002}}},
        {"vs_2_0", 0xFFFE0200, {"def c0, 1, 0, 0, 0.5", {0x05000051, 0xA00F0000, 0x3F800000, 0, 0, 0x3F000000}}},
        {"vs_2_0", 0xFFFE0200, {"sincos r0.xy, r1.w, c0, c1", {0x04000025, 0x80030000, 0x80FF0001, 0xA0E40000, 0xA0E40001}}},
        {"vs_3_0", 0xFFFE0300, {"dcl_texcoord0 o3.xy", {0x0200001F, 0x80000005, 0xE0030003}}},
        {"ps_1_1", 0xFFFF0101, {"tex t0", {0x00000042, 0xB00F0000}}},
        {"ps_1_1", 0xFFFF0101, {"mul_x2 r0, t0_bx2, 1-v0.w", {0x00000005, 0x810F0000, 0xB4E40000, 0x96FF0000}}},
        {"ps_1_4", 0xFFFF0104, {"texld r2, t1", {0x00000042, 0x800F0002, 0xB0E40001}}},
        {"ps_2_0", 0xFFFF0200, {"dcl_cube s1", {0x0200001F, 0x98000000, 0xA00F0801}}},
        {"ps_2_0", 0xFFFF0200, {"dcl t0.xy", {0x0200001F, 0x80000000, 0xB0030000}}},
        {"ps_2_0", 0xFFFF0200, {"texldp r0, t0, s2", {0x03010042, 0x800F0000, 0xB0E40000, 0xA0E40802}}},
        {"ps_2_0", 0xFFFF0200, {"mov oC0, -r1_abs", {0x02000001, 0x800F0800, 0x8CE40001}}},
        {"ps_2_0", 0xFFFF0200, {"if_lt r0.x, c0.y", {0x02040029, 0x80000000, 0xA0550000}}},
        {"ps_3_0", 0xFFFF0300, {"dcl vPos.xy", {0x0200001F, 0x80000000, 0x90031000}}},
        {"ps_3_0", 0xFFFF0300, {"token 0x1234abcd", {0x1234ABCD}}},
        {"ps_2_x", 0xFFFF0201, {"(p0) add r0, r1, c0", {0x14000002, 0x800F0000, 0xB0E41000, 0x80E40001, 0xA0E40000}}},
        {"ps_2_x", 0xFFFF0201, {"(!p0.y) mov r0.x, r1", {0x13000001, 0x80010000, 0xBD551000, 0x80E40001}}},
        {"ps_2_x", 0xFFFF0201, {"setp_ge p0.xy, r0, c1", {0x0303005E, 0xB0031000, 0x80E40000, 0xA0E40001}}},
        {"ps_2_x", 0xFFFF0201, {"breakp !p0.x", {0x01000060, 0xBD001000}}},
        {"vs_2_x", 0xFFFE0201, {"if p0.z", {0x01000028, 0xB0AA1000}}},
        {"vs_2_x", 0xFFFE0201, {"callnz l1, p0.w", {0x0200001A, 0xA0E41001, 0xB0FF1000}}},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::vector<uint32_t> tokens = AssembleShader(std::string(c.version) + "\n" + c.row.text, &error);
        ASSERT_EQ(error, "") << c.row.text;
        std::vector<uint32_t> expected{c.versionToken};
        expected.insert(expected.end(), c.row.tokens.begin(), c.row.tokens.end());
        expected.push_back(0x0000FFFF);
        EXPECT_EQ(tokens, expected) << c.row.text;
    }
}

TEST(ShaderAssembler, UnreadableRowsReportTheRow)
{
    const char* rows[] = {"vs_2_0\nmov r0, q1", "ps_2_0\nfrobnicate r0, r1", "ps_2_0\nmov r0, r1_wat",
        "ps_2_0\nmov r0.q, r1", "vs_2_0\ndcl_bogus0 v0", "mov r0, r1",
        "ps_2_x\n(p0 add r0, r1, r2", "ps_2_x\n(p0) if b0", "ps_2_x\n(q0) mov r0, r1"};
    for (const char* text : rows) {
        std::string error;
        EXPECT_TRUE(AssembleShader(text, &error).empty()) << text;
        EXPECT_NE(error, "") << text;
    }
    std::string error;
    AssembleShader("vs_2_0\n\nmov r0, q1", &error);
    EXPECT_NE(error.find("row 3"), std::string::npos) << error;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

TEST(ShaderAssembler, ConstantTableFollowsThePublishedLayout)
{
    qo_test::ShaderAssembler a;
    a.AddFloatConstant("World", 4, 4);
    a.AddSampler("Base", 2, qo_test::SamplerKind::SamplerCube);
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(a.Assemble("vs_2_0\nmov oPos, c4", &tokens, &error)) << error;
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(tokens[1] & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(tokens[2], qo_test::MakeFourCC('C', 'T', 'A', 'B'));
    const uint32_t words = tokens[1] >> 16;
    std::vector<uint8_t> block((words - 1) * 4);
    std::memcpy(block.data(), &tokens[3], block.size());
    EXPECT_EQ(block, a.BuildConstantTable(0xFFFE0200));
    EXPECT_EQ(tokens[2 + words], 0x02000001u); // the instruction follows the comment
    EXPECT_EQ(U32(block, 0), 28u);
    EXPECT_EQ(U32(block, 8), 0xFFFE0200u);
    EXPECT_EQ(U32(block, 12), 2u);
    const uint32_t info = U32(block, 16);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[U32(block, info)]), "World");
    EXPECT_EQ(U16(block, info + 4), 2); // float4
    EXPECT_EQ(U16(block, info + 6), 4);
    EXPECT_EQ(U16(block, info + 8), 4);
    const uint32_t type = U32(block, info + 12);
    EXPECT_EQ(U16(block, type), 2); // matrix rows
    EXPECT_EQ(U16(block, type + 4), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[U32(block, info + 20)]), "Base");
    EXPECT_EQ(U16(block, info + 24), 3); // sampler
    EXPECT_EQ(U16(block, info + 26), 2);
    EXPECT_EQ(U16(block, U32(block, info + 32) + 2), 14); // sampler cube
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[U32(block, 24)]), "vs_2_0");
}

} // namespace
