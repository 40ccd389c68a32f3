// Translated ARB programs loaded on Mesa and drawn into a float target; the
// fixtures are shared with the GLSL tests (RenderFixtures.h).
#include "RenderFixtures.h"

namespace {

using namespace shader_tests;
using qo_test::Float4;
using qo_test::Same;

class ARBRender : public RenderFixture {};

TEST_F(ARBRender, PixelShaderArithmetic)
{
    for (const Row& row : PixelShaderArithmeticRows())
        Check(row, RenderARB(row.setup));
}

TEST_F(ARBRender, VertexShaderArithmeticAndAddressing)
{
    for (const Row& row : VertexShaderRows())
        Check(row, RenderARB(row.setup));
}

TEST_F(ARBRender, TextureLookups)
{
    for (const Row& row : TextureLookupRows())
        Check(row, RenderARB(row.setup));
}

TEST_F(ARBRender, MatrixLookupsSampleWithTheComputedCoordinate)
{
    // The source texture on stage 0 holds the vector the rows multiply.
    // texm3x2tex: t0 = (0.75, 0.25, 0); the rows pick x and y, a 2D lookup.
    // texm3x3tex: t0 = (0.2, 0.1, 0.9); the rows swap x and z, so the
    // direction is (0.9, 0.1, 0.2): the +x face of the cube.
    const struct {
        const char* name;
        const char* ps;
        Float4 source;
        std::vector<Float4> rows;
        Texture looked;
        Float4 expected;
    } cases[] = {
        {"ps_1_1 texm3x2tex", "ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", {0.75f, 0.25f, 0, 1},
            {{1, 0, 0, 1}, {0, 1, 0, 1}}, {2, GL_TEXTURE_2D, texture2D, 2, 2}, {0, 1, 0, 1}},
        {"ps_1_2 texm3x3tex", "ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3", {0.2f, 0.1f, 0.9f, 1},
            {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}}, {3, GL_TEXTURE_CUBE_MAP, cube, 1, 1}, {0.1f, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        DrawSetup s;
        s.ps = c.ps;
        s.textures = {{0, GL_TEXTURE_2D, gl.MakeTexture2D(1, 1, {c.source}), 1, 1}, c.looked};
        s.quad.texCoords[0] = Same({0.5f, 0.5f, 0, 1});
        for (size_t i = 0; i < c.rows.size(); ++i)
            s.quad.texCoords[int(i + 1)] = Same(c.rows[i]);
        Check({c.name, s, c.expected}, RenderARB(s));
    }
}

TEST_F(ARBRender, WindowPositionGivesThePixelsIntegerCoordinatesFromTheTop)
{
    DrawSetup s;
    s.ps = "ps_3_0\ndcl vPos.xy\nmov oC0, vPos";
    const Float4 p = RenderARB(s, 1, 0);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    const Float4 corner = RenderARB(s, 0, 3);
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);
}

} // namespace
