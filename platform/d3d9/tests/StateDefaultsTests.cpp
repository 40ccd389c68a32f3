// State defaults, enumeration maps, copy-if-changed and declarations made
// from flexible vertex formats.
#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

#include <gtest/gtest.h>

#include <bit>
#include <tuple>

namespace {

using Element = std::tuple<int, int, int, int>; // offset, type, usage, usage index

std::vector<Element> ElementsOf(DWORD fvf)
{
    std::vector<D3DVERTEXELEMENT9> declaration;
    EXPECT_EQ(QEL::DeclarationFromFVF(fvf, &declaration), D3D_OK);
    EXPECT_FALSE(declaration.empty());
    EXPECT_EQ(declaration.back().Stream, 0xFF);
    EXPECT_EQ(declaration.back().Type, 17);
    std::vector<Element> elements;
    for (size_t i = 0; i + 1 < declaration.size(); ++i)
        elements.emplace_back(declaration[i].Offset, declaration[i].Type, declaration[i].Usage, declaration[i].UsageIndex);
    return elements;
}

} // namespace

TEST(DeclarationFromFVF, ElementsFollowTheFormatBits)
{
    EXPECT_EQ(ElementsOf(0x152), (std::vector<Element>{{0, 2, 0, 0}, {12, 2, 3, 0}, {24, 4, 10, 0}, {28, 1, 5, 0}}));
    EXPECT_EQ(ElementsOf(0xA | 0x1000), (std::vector<Element>{{0, 2, 0, 0}, {12, 1, 1, 0}, {20, 5, 2, 0}}));
    EXPECT_EQ(ElementsOf(0x4 | 0x200 | (1u << 18)), (std::vector<Element>{{0, 3, 9, 0}, {16, 1, 5, 0}, {24, 2, 5, 1}}));
    EXPECT_EQ(ElementsOf(0xA), (std::vector<Element>{{0, 2, 0, 0}, {12, 2, 1, 0}}));
    EXPECT_EQ(ElementsOf(0), std::vector<Element>{});
}

TEST(StateDefaults, RenderStagesAndSamplersStartAsPublished)
{
    QEL::RenderStateTable table;
    QEL::SetDefaultRenderStates(&table);
    EXPECT_EQ(table.Get(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(table.Get(D3DRS_FOGEND), std::bit_cast<DWORD>(1.0f));
    EXPECT_EQ(table.Get(D3DRS_POINTSIZE_MAX), std::bit_cast<DWORD>(64.0f));
    EXPECT_EQ(table.Get(D3DRS_COLORWRITEENABLE3), 0xFu);
    EXPECT_EQ(table.Get(1000), 0u);
    table.Set(1000, 5);
    EXPECT_EQ(table.Get(1000), 5u);

    DWORD stage[QEL::kTextureStageValues] = {};
    QEL::SetDefaultTextureStageStates(3, stage);
    EXPECT_EQ(stage[D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(stage[D3DTSS_ALPHAOP], D3DTOP_DISABLE);
    EXPECT_EQ(stage[D3DTSS_TEXCOORDINDEX], 3u);
    QEL::SetDefaultTextureStageStates(0, stage);
    EXPECT_EQ(stage[D3DTSS_COLOROP], D3DTOP_MODULATE);
    DWORD sampler[QEL::kSamplerValues] = {};
    QEL::SetDefaultSamplerStates(sampler);
    EXPECT_EQ(sampler[D3DSAMP_ADDRESSW], D3DTADDRESS_WRAP);
    EXPECT_EQ(sampler[D3DSAMP_MAXANISOTROPY], 1u);
}

TEST(StateDefaults, EnumerationMaps)
{
    EXPECT_EQ(QEL::AddressToGL(D3DTADDRESS_MIRROR, false, false), static_cast<unsigned>(GL_REPEAT));
    EXPECT_EQ(QEL::AddressToGL(D3DTADDRESS_MIRROR, true, false), static_cast<unsigned>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(QEL::AddressToGL(D3DTADDRESS_MIRRORONCE, true, false), static_cast<unsigned>(GL_REPEAT));
    EXPECT_EQ(QEL::StencilOpToGL(D3DSTENCILOP_DECR), static_cast<unsigned>(GL_DECR_WRAP));
    EXPECT_EQ(QEL::StencilOpToGL(42), static_cast<unsigned>(GL_KEEP));
    EXPECT_EQ(QEL::TextureArgToGL(D3DTA_SPECULAR), static_cast<unsigned>(GL_PRIMARY_COLOR));
    bool anisotropic = false;
    EXPECT_EQ(QEL::FilterToGL(D3DTEXF_ANISOTROPIC, &anisotropic), static_cast<unsigned>(GL_LINEAR));
    EXPECT_TRUE(anisotropic);
    EXPECT_FALSE(QEL::BlendToGL(D3DBLEND_BLENDFACTOR).has_value());
    EXPECT_EQ(QEL::BlendToGL(D3DBLEND_ZERO), std::optional<unsigned>(GL_ZERO));
    EXPECT_EQ(QEL::CompareToGL(D3DCMP_ALWAYS), static_cast<unsigned>(GL_ALWAYS));
}

TEST(StateDefaults, CopyIfChangedComparesBits)
{
    D3DMATRIX a{}, b{};
    EXPECT_FALSE(QEL::CopyMatrixIfChanged(&a, b));
    b.m[3][3] = 1.0f;
    EXPECT_TRUE(QEL::CopyMatrixIfChanged(&a, b));
    EXPECT_EQ(a.m[3][3], 1.0f);
    float zero[4] = {0, 0, 0, 0}, negativeZero[4] = {-0.0f, 0, 0, 0};
    EXPECT_TRUE(QEL::CopyVectorsIfChanged(zero, negativeZero, 1));
    EXPECT_FALSE(QEL::CopyVectorsIfChanged(zero, negativeZero, 1));
}
