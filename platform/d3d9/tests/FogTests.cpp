// Fog as Direct3D 9 documents it, read back at given pixels: the linear
// factor f = (end - d) / (end - start) clamped to 0...1 (a step where start
// and end meet), the colour f C + (1 - f) fog colour; d the vertex shader's
// fog output, the z (or, under a w-friendly projection, the w) of
// pre-transformed vertices for table fog, and the depth after an affine
// projection for table fog of untransformed vertices.
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using d3d9_test::FloatBits;
using d3d9_test::kGreen;
using d3d9_test::kRed;
using d3d9_test::ReadBackCase;
using d3d9_test::RhwColour;
using d3d9_test::XyzColour;

// The colour of a green pixel fogged red by the factor f.
D3DCOLOR Fogged(float f)
{
    const auto channel = [](float v) { return static_cast<DWORD>(v * 255.0f + 0.5f); };
    return D3DCOLOR_XRGB(channel(1 - f), channel(f), 0);
}

void FogStates(IDirect3DDevice9* d, DWORD tableMode, DWORD vertexMode, float start, float end)
{
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, kRed);
    d->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
    d->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    d->SetRenderState(D3DRS_FOGEND, FloatBits(end));
}

class FogTest : public d3d9_test::Direct3DTest {};

// A green quad over the whole target through a vs_2_0 shader whose fog
// output is the given expression row ("mov oFog, c0.x"), with or without a
// pixel shader that passes the colour on, fog on or off.
std::function<void(IDirect3DDevice9*)> ShaderFog(const std::string& fogRow, bool pixelShader, DWORD tableMode, DWORD vertexMode,
                                                 float start = 0, float end = 1, bool fogOn = true)
{
    return [=](IDirect3DDevice9* d) {
        FogStates(d, tableMode, vertexMode, start, end);
        d->SetRenderState(D3DRS_FOGENABLE, fogOn);
        const std::vector<uint32_t> vs = qo_test::AssembleShader("vs_2_0\n def c0, 0.25, -0.5, 1.5, 0.5\n dcl_position v0\n dcl_color v1\n"
                                                                 " mov oPos, v0\n mov oD0, v1\n" +
                                                                 fogRow);
        IDirect3DVertexShader9* shader = nullptr;
        ASSERT_EQ(d->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &shader), D3D_OK);
        IDirect3DPixelShader9* pixel = nullptr;
        if (pixelShader) {
            const std::vector<uint32_t> ps = qo_test::AssembleShader("ps_2_0\n dcl v0\n mov oC0, v0");
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.data()), &pixel), D3D_OK);
            d->SetPixelShader(pixel);
        }
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        d->SetVertexDeclaration(declaration);
        d->SetVertexShader(shader);
        const XyzColour quad[4] = {{-1, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}, {1, -1, 0.5f, kGreen}};
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
        d->SetVertexShader(nullptr);
        d->SetPixelShader(nullptr);
        d->SetVertexDeclaration(nullptr);
        shader->Release();
        declaration->Release();
        if (pixel)
            pixel->Release();
    };
}

TEST_F(FogTest, AVertexShadersFogOutputIsTheFactorWhateverTheFixedModes)
{
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        const std::vector<ReadBackCase> cases = {
            {"fog modes NONE, no pixel shader", ShaderFog("mov oFog, c0.x", false, D3DFOG_NONE, D3DFOG_NONE), {{32, 32, Fogged(0.25f)}}, 3},
            {"fog modes NONE, a pixel shader below 3.0", ShaderFog("mov oFog, c0.x", true, D3DFOG_NONE, D3DFOG_NONE), {{32, 32, Fogged(0.25f)}}, 3},
            {"the vertex mode does not reshape the factor", ShaderFog("mov oFog, c0.x", false, D3DFOG_NONE, D3DFOG_EXP), {{32, 32, Fogged(0.25f)}}, 3},
            {"a negative factor fogs fully", ShaderFog("mov oFog, c0.y", false, D3DFOG_NONE, D3DFOG_NONE), {{32, 32, Fogged(0)}}, 3},
            {"a factor above 1 leaves the colour", ShaderFog("mov oFog, c0.z", false, D3DFOG_NONE, D3DFOG_NONE), {{32, 32, Fogged(1)}}, 3},
            // x from -1 to 1 gives 0 to 1; pixel i's centre lies at x = i / 32 - 1.
            {"the factor runs across the triangle",
             ShaderFog("mad oFog, v0.x, c0.w, c0.w", false, D3DFOG_NONE, D3DFOG_NONE),
             {{16, 32, Fogged(0.25f)}, {32, 32, Fogged(0.5f)}, {48, 32, Fogged(0.75f)}},
             3},
        };
        RunReadBackCases(cases);
    }
}

// Vertex fog through a vertex shader goes by its fog output alone: a shader
// that writes none gives a factor of 0, full fog, whatever the vertex mode,
// start and end (here from 0 to 2, which would leave a depth of 0.5 three
// quarters clear).
TEST_F(FogTest, AVertexShaderWithoutAFogOutputFogsFully)
{
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        RunReadBackCases({
            {"no pixel shader", ShaderFog("", false, D3DFOG_NONE, D3DFOG_LINEAR, 0, 2), {{32, 32, Fogged(0)}}, 3},
            {"a pixel shader below 3.0", ShaderFog("", true, D3DFOG_NONE, D3DFOG_LINEAR, 0, 2), {{32, 32, Fogged(0)}}, 3},
            {"exponential vertex fog", ShaderFog("", true, D3DFOG_NONE, D3DFOG_EXP, 0, 2), {{32, 32, Fogged(0)}}, 3},
            {"both fog modes none", ShaderFog("", false, D3DFOG_NONE, D3DFOG_NONE, 0, 2), {{32, 32, Fogged(0)}}, 3},
            {"a range below 0", ShaderFog("", false, D3DFOG_NONE, D3DFOG_LINEAR, -1, -0.5f), {{32, 32, Fogged(0)}}, 3},
            {"the same shader with a fog output fogs by it", ShaderFog("mov oFog, c0.x", true, D3DFOG_NONE, D3DFOG_LINEAR, 0, 2),
             {{32, 32, Fogged(0.25f)}},
             3},
            {"fog off leaves the colour", ShaderFog("", true, D3DFOG_NONE, D3DFOG_LINEAR, 0, 2, false), {{32, 32, Fogged(1)}}, 3},
        });
    }
}

// Table fog goes by the depth the vertex shader gives (z 0.5 here), its
// fog output or none, the vertex mode whatever it is.
TEST_F(FogTest, TableFogWithAVertexShaderGoesByItsDepth)
{
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        RunReadBackCases({
            {"the fog output left aside", ShaderFog("mov oFog, c0.x", false, D3DFOG_LINEAR, D3DFOG_NONE), {{32, 32, Fogged(0.5f)}}, 3},
            {"no fog output", ShaderFog("", false, D3DFOG_LINEAR, D3DFOG_NONE), {{32, 32, Fogged(0.5f)}}, 3},
            {"no fog output, a vertex mode too", ShaderFog("", false, D3DFOG_LINEAR, D3DFOG_LINEAR), {{32, 32, Fogged(0.5f)}}, 3},
            {"a pixel shader below 3.0", ShaderFog("", true, D3DFOG_LINEAR, D3DFOG_NONE), {{32, 32, Fogged(0.5f)}}, 3},
            {"a pixel shader and the fog output", ShaderFog("mov oFog, c0.x", true, D3DFOG_LINEAR, D3DFOG_NONE), {{32, 32, Fogged(0.5f)}}, 3},
        });
    }
}

// A green pre-transformed quad over the whole target at z and rhw, fogged
// by table fog from start to end, under the projection given (none: identity).
std::function<void(IDirect3DDevice9*)> PretransformedTableFog(float z, float rhw, float start, float end, bool wFriendly)
{
    return [=](IDirect3DDevice9* d) {
        if (wFriendly) {
            D3DXMATRIX projection;
            D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
            d->SetTransform(D3DTS_PROJECTION, &projection);
        }
        FogStates(d, D3DFOG_LINEAR, D3DFOG_NONE, start, end);
        const RhwColour quad[4] = {{0, 0, z, rhw, kGreen}, {64, 0, z, rhw, kGreen}, {0, 64, z, rhw, kGreen}, {64, 64, z, rhw, kGreen}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
    };
}

TEST_F(FogTest, TableFogOfPretransformedVerticesGoesByZOrByW)
{
    RunReadBackCases({
        {"z a quarter of the way, rhw 1", PretransformedTableFog(0.25f, 1, 0, 1, false), {{32, 32, Fogged(0.75f)}}, 3},
        {"z a quarter of the way, rhw 0.5", PretransformedTableFog(0.25f, 0.5f, 0, 1, false), {{32, 32, Fogged(0.75f)}}, 3},
        {"z beyond the start (negative) leaves the colour", PretransformedTableFog(-0.5f, 1, 0, 1, false), {{32, 32, Fogged(1)}}, 3},
        {"w 4 halfway from 2 to 6 under a w-friendly projection", PretransformedTableFog(0.25f, 0.25f, 2, 6, true), {{32, 32, Fogged(0.5f)}}, 3},
    });
}

// An orthogonal projection that maps view z onto z' = scale z + offset, and
// a green quad over the whole target from view z leftZ at the left edge to
// rightZ at the right, drawn under it.
void AffineDepthProjection(IDirect3DDevice9* d, float scale, float offset)
{
    D3DMATRIX projection{};
    projection.m[0][0] = projection.m[1][1] = 1;
    projection.m[2][2] = scale;
    projection.m[3][2] = offset;
    projection.m[3][3] = 1;
    d->SetTransform(D3DTS_PROJECTION, &projection);
}
void DrawGreenQuadAcross(IDirect3DDevice9* d, float leftZ, float rightZ)
{
    const XyzColour quad[4] = {{-1, 1, leftZ, kGreen}, {1, 1, rightZ, kGreen}, {-1, -1, leftZ, kGreen}, {1, -1, rightZ, kGreen}};
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
}

// Untransformed vertices under an orthogonal projection that maps view z
// onto z' = 0.5 z + 0.25, view z from 0 at the left edge to 1 at the right
// (pixel i's centre: view z = i / 64): table fog measures z', vertex fog
// view z.
std::function<void(IDirect3DDevice9*)> UntransformedFog(DWORD tableMode, DWORD vertexMode, float start, float end)
{
    return [=](IDirect3DDevice9* d) {
        AffineDepthProjection(d, 0.5f, 0.25f);
        FogStates(d, tableMode, vertexMode, start, end);
        DrawGreenQuadAcross(d, 0, 1);
    };
}

TEST_F(FogTest, StartAndEndFollowTheLinearFormula)
{
    RunReadBackCases({
        {"start = end, nearer than both: no fog", PretransformedTableFog(0.25f, 1, 0.5f, 0.5f, false), {{32, 32, Fogged(1)}}, 3},
        {"start = end, farther than both: full fog", PretransformedTableFog(0.75f, 1, 0.5f, 0.5f, false), {{32, 32, Fogged(0)}}, 3},
        {"start = end = 0 at z 0.5: full fog", PretransformedTableFog(0.5f, 1, 0, 0, false), {{32, 32, Fogged(0)}}, 3},
        // f = (0 - 0.25) / (0 - 1)
        {"start beyond end", PretransformedTableFog(0.25f, 1, 1, 0, false), {{32, 32, Fogged(0.25f)}}, 3},
        {"start = end, untransformed table fog: a step at z' 0.5",
         UntransformedFog(D3DFOG_LINEAR, D3DFOG_NONE, 0.5f, 0.5f),
         {{16, 32, Fogged(1)}, {48, 32, Fogged(0)}},
         3},
        {"start = end, vertex fog: full fog however near",
         UntransformedFog(D3DFOG_NONE, D3DFOG_LINEAR, 0.5f, 0.5f),
         {{8, 32, Fogged(0)}, {48, 32, Fogged(0)}},
         3},
        // Table fog takes a start below 0 as it stands: f = (0.5 - z) / 1.
        {"negative start, z 0.25", PretransformedTableFog(0.25f, 1, -0.5f, 0.5f, false), {{32, 32, Fogged(0.25f)}}, 3},
        {"negative start, z -0.25 between start and 0", PretransformedTableFog(-0.25f, 1, -0.5f, 0.5f, false), {{32, 32, Fogged(0.75f)}}, 3},
        {"negative start, z -0.75 before it", PretransformedTableFog(-0.75f, 1, -0.5f, 0.5f, false), {{32, 32, Fogged(1)}}, 3},
        {"start and end both negative, z -0.25 past the end", PretransformedTableFog(-0.25f, 1, -1, -0.5f, false), {{32, 32, Fogged(0)}}, 3},
        {"negative start, untransformed table fog by z'",
         UntransformedFog(D3DFOG_LINEAR, D3DFOG_NONE, -0.5f, 0.5f),
         {{16, 32, Fogged(0.125f)}, {32, 32, Fogged(0)}},
         3},
    });
}

// Untransformed vertices under identity matrices, view z from 0 at the
// left edge to 1 at the right (pixel i's centre: z = i / 64), green, with
// the specular alpha given at the left and right edges (none: no specular
// colour), in the shade mode given.
std::function<void(IDirect3DDevice9*)> InterpolatedFog(DWORD tableMode, DWORD vertexMode, float start, float end, float density, DWORD shade,
                                                       int leftAlpha = -1, int rightAlpha = -1)
{
    return [=](IDirect3DDevice9* d) {
        FogStates(d, tableMode, vertexMode, start, end);
        d->SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
        d->SetRenderState(D3DRS_SHADEMODE, shade);
        if (leftAlpha < 0) {
            const XyzColour quad[4] = {{-1, 1, 0, kGreen}, {1, 1, 1, kGreen}, {-1, -1, 0, kGreen}, {1, -1, 1, kGreen}};
            d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
            return;
        }
        struct XyzTwoColours {
            float x, y, z;
            D3DCOLOR diffuse, specular;
        };
        const D3DCOLOR left = D3DCOLOR_ARGB(leftAlpha, 0, 0, 0), right = D3DCOLOR_ARGB(rightAlpha, 0, 0, 0);
        const XyzTwoColours quad[4] = {{-1, 1, 0, kGreen, left}, {1, 1, 1, kGreen, right}, {-1, -1, 0, kGreen, left}, {1, -1, 1, kGreen, right}};
        d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzTwoColours)), D3D_OK);
    };
}

// Vertex fog is figured at the vertices and its factor interpolated across
// the primitive, under flat shading too; table fog is figured per pixel.
TEST_F(FogTest, VertexFogInterpolatesTheFactorsOfTheVerticesAndTableFogGoesPerPixel)
{
    // The factor at pixel x of one running linearly from a at the left edge to b at the right.
    const auto across = [](float a, float b, int x) { return a + (b - a) * float(x) / 64; };
    const float exp5 = std::exp(-5.0f), exp2 = std::exp(-4.0f);
    RunReadBackCases({
        {"exponential vertex fog", InterpolatedFog(D3DFOG_NONE, D3DFOG_EXP, 0, 1, 5, D3DSHADE_GOURAUD),
         {{16, 32, Fogged(across(1, exp5, 16))}, {32, 32, Fogged(across(1, exp5, 32))}}, 3},
        {"exponential vertex fog, flat shading", InterpolatedFog(D3DFOG_NONE, D3DFOG_EXP, 0, 1, 5, D3DSHADE_FLAT),
         {{16, 32, Fogged(across(1, exp5, 16))}, {32, 32, Fogged(across(1, exp5, 32))}}, 3},
        {"squared exponential vertex fog", InterpolatedFog(D3DFOG_NONE, D3DFOG_EXP2, 0, 1, 2, D3DSHADE_GOURAUD),
         {{32, 32, Fogged(across(1, exp2, 32))}, {48, 32, Fogged(across(1, exp2, 48))}}, 3},
        // The right edge's factor is (0.5 - 1) / 0.5, clamped to 0 before it is interpolated.
        {"linear vertex fog clamped at the vertices", InterpolatedFog(D3DFOG_NONE, D3DFOG_LINEAR, 0, 0.5f, 1, D3DSHADE_GOURAUD),
         {{16, 32, Fogged(0.75f)}, {32, 32, Fogged(0.5f)}}, 3},
        {"range fog measures the distance", [](IDirect3DDevice9* d) {
             d->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
             InterpolatedFog(D3DFOG_NONE, D3DFOG_LINEAR, 0, 2, 1, D3DSHADE_GOURAUD)(d);
         },
         // the corners lie sqrt(2) and sqrt(3) from the eye
         {{32, 16, Fogged(across(1 - std::sqrt(2.0f) / 2, 1 - std::sqrt(3.0f) / 2, 32))}}, 4},
        {"both modes none: the specular alpha", InterpolatedFog(D3DFOG_NONE, D3DFOG_NONE, 0, 1, 1, D3DSHADE_GOURAUD, 255, 0),
         {{16, 32, Fogged(0.75f)}, {32, 32, Fogged(0.5f)}}, 3},
        {"both modes none: the specular alpha, flat shading", InterpolatedFog(D3DFOG_NONE, D3DFOG_NONE, 0, 1, 1, D3DSHADE_FLAT, 255, 0),
         {{16, 32, Fogged(0.75f)}, {32, 32, Fogged(0.5f)}}, 3},
        {"both modes none without a specular colour: no fog", InterpolatedFog(D3DFOG_NONE, D3DFOG_NONE, 0, 1, 1, D3DSHADE_GOURAUD),
         {{32, 32, Fogged(1)}}, 3},
        {"exponential vertex fog, indexed vertices from the third",
         [](IDirect3DDevice9* d) {
             FogStates(d, D3DFOG_NONE, D3DFOG_EXP, 0, 1);
             d->SetRenderState(D3DRS_FOGDENSITY, FloatBits(5));
             // The first two vertices, which no index names, lie far off.
             const XyzColour vertices[6] = {{0, 0, 9, kGreen}, {0, 0, 9, kGreen}, {-1, 1, 0, kGreen}, {1, 1, 1, kGreen}, {-1, -1, 0, kGreen}, {1, -1, 1, kGreen}};
             const WORD indices[4] = {2, 3, 4, 5};
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 4, 2, indices, D3DFMT_INDEX16, vertices, sizeof(XyzColour)), D3D_OK);
         },
         {{16, 32, Fogged(across(1, exp5, 16))}, {32, 32, Fogged(across(1, exp5, 32))}}, 3},
        {"exponential table fog per pixel", InterpolatedFog(D3DFOG_EXP, D3DFOG_NONE, 0, 1, 5, D3DSHADE_GOURAUD),
         {{16, 32, Fogged(std::exp(-5.0f * 0.25f))}, {32, 32, Fogged(std::exp(-2.5f))}}, 3},
        {"exponential table fog over a vertex mode", InterpolatedFog(D3DFOG_EXP, D3DFOG_EXP, 0, 1, 5, D3DSHADE_FLAT, 255, 0),
         {{32, 32, Fogged(std::exp(-2.5f))}}, 3},
    });
}

// Vertex fog measures the size of the eye-space z: a vertex behind the eye
// (here at view z -0.5, kept by a projection that maps view z -1...1 onto
// 0...1) fogs as one as far in front of it.
std::function<void(IDirect3DDevice9*)> FogBehindTheEye(DWORD mode, float density, float leftZ, float rightZ)
{
    return [=](IDirect3DDevice9* d) {
        AffineDepthProjection(d, 0.5f, 0.5f);
        FogStates(d, D3DFOG_NONE, mode, 0, 1);
        d->SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
        DrawGreenQuadAcross(d, leftZ, rightZ);
    };
}

TEST_F(FogTest, VertexFogMeasuresTheSizeOfTheEyeSpaceDepth)
{
    RunReadBackCases({
        {"linear, z -0.5: half fogged", FogBehindTheEye(D3DFOG_LINEAR, 1, -0.5f, -0.5f), {{32, 32, Fogged(0.5f)}}, 3},
        {"linear, z 0.5 for comparison", FogBehindTheEye(D3DFOG_LINEAR, 1, 0.5f, 0.5f), {{32, 32, Fogged(0.5f)}}, 3},
        {"exponential, z -0.5", FogBehindTheEye(D3DFOG_EXP, 2, -0.5f, -0.5f), {{32, 32, Fogged(std::exp(-1.0f))}}, 3},
        {"squared exponential, z -0.5", FogBehindTheEye(D3DFOG_EXP2, 2, -0.5f, -0.5f), {{32, 32, Fogged(std::exp(-1.0f))}}, 3},
        // Both edges lie a whole unit from the eye: fully fogged all across.
        {"linear, z from -1 to 1", FogBehindTheEye(D3DFOG_LINEAR, 1, -1, 1), {{16, 32, Fogged(0)}, {48, 32, Fogged(0)}}, 3},
    });
}

TEST_F(FogTest, TableFogUnderAnAffineProjectionMeasuresTheProjectedDepth)
{
    RunReadBackCases({
        {"linear table fog by z'",
         UntransformedFog(D3DFOG_LINEAR, D3DFOG_NONE, 0, 1),
         {{16, 32, Fogged(1 - 0.375f)}, {32, 32, Fogged(0.5f)}, {48, 32, Fogged(1 - 0.625f)}},
         3},
        {"linear vertex fog by view z", UntransformedFog(D3DFOG_NONE, D3DFOG_LINEAR, 0, 1), {{16, 32, Fogged(0.75f)}, {32, 32, Fogged(0.5f)}, {48, 32, Fogged(0.25f)}}, 3},
    });
}

} // namespace
