// Comment blocks found by their code across every kind of instruction, and
// never looked for past the tokens a caller says it has.
#include "platform/d3d9/D3DXShaderComment.h"

#include "tests/support/ShaderAssembler.h"

#include <gtest/gtest.h>

namespace {

const DWORD kGLSL = qo_test::MakeFourCC('G', 'L', 'S', 'L');
const DWORD kCTAB = qo_test::MakeFourCC('C', 'T', 'A', 'B');

// The rows put every kind of instruction before the comment (the comment is
// appended after the rows by hand, as an assembler places comments first).
std::vector<uint32_t> WithTrailingComment(const char* rows, const std::vector<uint32_t>& comment)
{
    std::string error;
    std::vector<uint32_t> tokens = qo_test::AssembleShader(rows, &error);
    EXPECT_EQ(error, "");
    tokens.pop_back();
    tokens.insert(tokens.end(), comment.begin(), comment.end());
    tokens.push_back(0x0000FFFF);
    return tokens;
}

TEST(D3DXFindShaderComment, FindsTheBlockAfterEveryInstructionKind)
{
    const std::vector<uint32_t> comment = {qo_test::CommentToken(3), kGLSL, 0x11111111, 0x22222222};
    const char* programs[] = {
        "vs_1_1\ndcl_position v0\ndef c0, 1, 2, 3, 4\nmov r0, c[a0.x + 2]\nm4x4 oPos, v0, c0",
        "ps_1_1\ntex t0\nmul_x2 r0, t0_bx2, v0",
        "ps_2_0\ndcl_2d s0\ndcl t0\ndefi i0, 1, 2, 3, 4\ndefb b0, true\ntexld r0, t0, s0\nmov oC0, r0",
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 o1.xy\nmov o1.xy, v0",
    };
    for (const char* rows : programs) {
        const std::vector<uint32_t> tokens = WithTrailingComment(rows, comment);
        LPCVOID data = nullptr;
        UINT size = 0;
        EXPECT_EQ(D3DXFindShaderComment(tokens.data(), kGLSL, &data, &size), S_OK) << rows;
        EXPECT_EQ(size, 8u);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(static_cast<const DWORD*>(data)[0], 0x11111111u);
        EXPECT_EQ(QEL::FindShaderComment(tokens.data(), tokens.size(), kGLSL, nullptr, nullptr), S_OK);
        EXPECT_EQ(D3DXFindShaderComment(tokens.data(), kCTAB, &data, &size), S_FALSE) << rows;
    }
}

TEST(D3DXFindShaderComment, ConstantTableOfTheAssemblerIsFound)
{
    qo_test::ShaderAssembler a;
    a.AddFloatConstant("Tint", 3);
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(a.Assemble("ps_2_0\nmov oC0, c3", &tokens, &error)) << error;
    LPCVOID data = nullptr;
    UINT size = 0;
    ASSERT_EQ(D3DXFindShaderComment(tokens.data(), kCTAB, &data, &size), S_OK);
    EXPECT_EQ(size, a.BuildConstantTable(tokens[0]).size());
    EXPECT_EQ(static_cast<const DWORD*>(data)[0], 28u); // the header's own size
}

TEST(D3DXFindShaderComment, StreamWithoutVersionTokenLeavesOutArgumentsAlone)
{
    const DWORD notAShader[] = {0x02000001, 0x800F0000, 0xA0E40000, 0x0000FFFF};
    LPCVOID data = &notAShader;
    UINT size = 77;
    EXPECT_EQ(D3DXFindShaderComment(notAShader, kGLSL, &data, &size), S_FALSE);
    EXPECT_EQ(data, &notAShader);
    EXPECT_EQ(size, 77u);
    const DWORD effect[] = {0x46580101, qo_test::CommentToken(2), kGLSL, 5, 0x0000FFFF};
    EXPECT_EQ(D3DXFindShaderComment(effect, kGLSL, &data, &size), S_OK);
    EXPECT_EQ(size, 4u);
}

TEST(D3DXFindShaderComment, BoundedWalkStopsAtTheTokensItHas)
{
    // A comment that claims more words than the stream holds, and a stream cut
    // off before its end token.
    const DWORD lying[] = {0xFFFF0200, qo_test::CommentToken(100), kGLSL, 0x0000FFFF};
    EXPECT_EQ(QEL::FindShaderComment(lying, 4, kGLSL, nullptr, nullptr), S_FALSE);
    const DWORD cut[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, qo_test::CommentToken(1), kGLSL};
    EXPECT_EQ(QEL::FindShaderComment(cut, 4, kGLSL, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(QEL::FindShaderComment(cut, 6, kGLSL, nullptr, nullptr), S_OK);
    EXPECT_EQ(QEL::FindShaderComment(nullptr, 6, kGLSL, nullptr, nullptr), S_FALSE);
}

} // namespace
