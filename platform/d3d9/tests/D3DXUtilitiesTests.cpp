// Shader version and size, and the vertex-declaration utilities.
#include "platform/d3d9/D3DXDeclarations.h"
#include "platform/d3d9/D3DXShaderComment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<DWORD> Swapped(std::vector<DWORD> tokens)
{
    for (DWORD& token : tokens)
        token = __builtin_bswap32(token);
    return tokens;
}

} // namespace

TEST(D3DXShaderSize, CountsUpToTheEndTokenInEitherByteOrder)
{
    const std::vector<DWORD> empty = {0xFFFF0200, 0x0000FFFF};
    EXPECT_EQ(D3DXGetShaderSize(empty.data()), 8u);
    EXPECT_EQ(D3DXGetShaderVersion(empty.data()), 0xFFFF0200u);
    EXPECT_EQ(D3DXGetShaderVersion(nullptr), 0u);
    EXPECT_EQ(D3DXGetShaderSize(nullptr), 0u);

    // vs_2_0 with a comment, a dcl, a def, a two-parameter instruction and the end.
    const std::vector<DWORD> vertex = {
        0xFFFE0200, 0x0002FFFE, 0x41424344, 0x00000000, 0x0200001F, 0x80000000, 0x900F0000,
        0x05000051, 0xA00F0000, 0, 0, 0, 0,     0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF,
    };
    EXPECT_EQ(D3DXGetShaderSize(vertex.data()), vertex.size() * 4);
    EXPECT_EQ(D3DXGetShaderSize(Swapped(vertex).data()), vertex.size() * 4);

    // Shader model 1 keeps no lengths: parameters are the tokens with bit 31 set.
    const std::vector<DWORD> ps11 = {0xFFFF0101, 0x00000001, 0x800F0000, 0xB0E40000, 0x0000FFFF};
    EXPECT_EQ(D3DXGetShaderSize(ps11.data()), 20u);

    char arb[16] = "!!ARBfp1.0";
    DWORD text[4];
    std::memcpy(text, arb, sizeof text);
    EXPECT_EQ(D3DXGetShaderSize(text), 11u);

    const std::vector<DWORD> instruction = {0x02000001, 0x0000FFFF};
    EXPECT_EQ(D3DXGetShaderSize(instruction.data()), 0u);
    // Within a known length, a stream without its end token has no size.
    EXPECT_EQ(QEL::ShaderSize(vertex.data(), vertex.size() - 1), 0u);
    EXPECT_EQ(QEL::ShaderSize(vertex.data(), 3), 0u); // the comment reaches past the tokens
}

TEST(D3DXDeclarations, LengthSizeAndFlexibleFormats)
{
    const D3DVERTEXELEMENT9 end = {0xFF, 0, 17, 0, 0, 0};
    EXPECT_EQ(D3DXGetDeclLength(&end), 1u);
    EXPECT_EQ(D3DXGetDeclVertexSize(&end, 0), 0u);

    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(0x152, declaration), D3D_OK); // XYZ | NORMAL | DIFFUSE | TEX1
    EXPECT_EQ(D3DXGetDeclLength(declaration), 5u);
    EXPECT_EQ(D3DXGetDeclVertexSize(declaration, 0), 36u);
    EXPECT_EQ(D3DXGetDeclVertexSize(declaration, 1), 0u);

    const D3DVERTEXELEMENT9 twoStreams[] = {
        {0, 0, 2, 0, 0, 0}, {1, 8, 7, 0, 3, 0}, {1, 0, 4, 0, 10, 0}, {1, 8, 2, 0, 5, 0}, end,
    };
    EXPECT_EQ(D3DXGetDeclVertexSize(twoStreams, 0), 12u);
    EXPECT_EQ(D3DXGetDeclVertexSize(twoStreams, 1), 16u); // the first of the elements at offset 8 decides: SHORT4
}
