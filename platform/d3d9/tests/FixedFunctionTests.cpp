// The fixed-function pipeline as Direct3D documents it, read back through
// GetRenderTargetData: material colours from the vertex, stages that read a
// texture they do not have, the alpha test's reference, flat shading, stage
// argument modifiers, every texture operation, colour types of declarations
// (also as vertex shader inputs), the mip level a sampler starts at, fog of
// pre-transformed vertices, fog over a pixel shader below 3.0, texture
// transform flags, and points and sprites.
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using d3d9_test::PixelProbe;
using d3d9_test::ReadBackCase;

namespace {

using d3d9_test::kBlack;
using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;

// Packs floats into their raw in-memory bytes, so a float colour can go through the same
// byte-vector path as the packed types. {1, 0, 0, 0} becomes 16 bytes, and the caller derives its
// vertex stride from that size. An empty list would give an empty vector and so a stride with no
// second element.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

using d3d9_test::RhwColour;
// Must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR field for field: 16 bytes of
// position, then two 4-byte colours, 24 bytes in all. The flags fix this order, so moving a field
// makes the device read other data as colour. The fog tests use the specular alpha as the fog
// factor.
struct RhwColours {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
};
using d3d9_test::RhwTex;
// Laid out for D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE: three floats of position, three of
// normal, then the colour at byte 24. sizeof is passed as the stride, so an added field would
// shift each following vertex.
struct XyzNormalColour {
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
};

// The whole 64 x 64 target in one colour, pre-transformed.
void FillTarget(IDirect3DDevice9* d, D3DCOLOR colour)
{
    // Positions are already in pixels with rhw 1, so neither transforms nor the viewport mapping
    // move them. The strip order is top left, top right, bottom left, bottom right: its triangles
    // are vertices 0, 1, 2 and 1, 2, 3, and the first runs clockwise, which the default cull mode
    // keeps.
    const RhwColour quad[4] = {{0, 0, 0.5f, 1, colour}, {64, 0, 0.5f, 1, colour}, {0, 64, 0.5f, 1, colour}, {64, 64, 0.5f, 1, colour}};
    // Touches no state but the vertex format, so callers set stages, blending or tests first and
    // then call this to draw. It can be called repeatedly in one case, for instance once for a
    // background and again for what is blended over it.
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
}

// Adds nothing of its own but the suite name. The interface pointer mD3D, MakeDevice and
// RunReadBackCases used by the tests below are inherited from the base fixture.
class FixedFunctionTest : public d3d9_test::Direct3DTest {};

} // namespace

// Tells two colour sources apart by giving each its own colour: the vertices are red and the
// material's diffuse is blue. Under full white light the pixel is then simply the source that was
// chosen. A second part reads the default material source states back from a new device.
TEST_F(FixedFunctionTest, LightingTakesTheDiffuseColourFromTheVertexByDefault)
{
    // Lit head-on by a white directional light, the material black: only the vertex colour can show.
    const auto lit = [](bool withColour, DWORD colourVertex) {
        // Captures by value, because the returned function runs later, after the arguments of lit
        // are gone. The same pattern is used by the other case builders in these tests.
        return [=](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            // The value 2 is neither TRUE nor FALSE and stands for leaving the state alone, so
            // that case exercises the device's own default instead of a value just written.
            if (colourVertex != 2)
                d->SetRenderState(D3DRS_COLORVERTEX, colourVertex);
            // Value initialisation zeroes ambient, specular and emissive, so the diffuse term is
            // all that lights the quad. Blue here against red in the vertices makes the source
            // readable from one pixel.
            D3DMATERIAL9 material{};
            material.Diffuse = D3DCOLORVALUE{0, 0, 1, 1};
            d->SetMaterial(&material);
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            // The light travels along +z and the normals point along -z, so the dot product of the
            // normal with the direction towards the light is 1. The diffuse source then arrives
            // unscaled: red stays 255, not some darker shade.
            light.Direction = D3DVECTOR{0, 0, 1};
            d->SetLight(0, &light);
            d->LightEnable(0, TRUE);
            const XyzNormalColour quad[4] = {{-1, 1, 0.5f, 0, 0, -1, kRed}, {1, 1, 0.5f, 0, 0, -1, kRed},
                                             {-1, -1, 0.5f, 0, 0, -1, kRed}, {1, -1, 0.5f, 0, 0, -1, kRed}};
            if (withColour) {
                d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzNormalColour)), D3D_OK);
            } else {
                // A vertex without the colour field, 24 bytes long. The diffuse source state still
                // names the first vertex colour here, and the case expects the material's blue
                // when the format supplies none.
                struct XyzNormal {
                    float x, y, z, nx, ny, nz;
                };
                const XyzNormal plain[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
                d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, sizeof(XyzNormal)), D3D_OK);
            }
        };
    };
    RunReadBackCases({
        {"the default states take the vertex colour", lit(true, 2), {{32, 32, kRed}}, 2},
        {"without a vertex colour the material's", lit(false, 2), {{32, 32, kBlue}}, 2},
        {"COLORVERTEX off takes the material's", lit(true, FALSE), {{32, 32, kBlue}}, 2},
    });

    // Reads the defaults from a device on which nothing has been set, so the values are the
    // device's own. The drawn cases above cover the diffuse source; these reads also pin the
    // specular and ambient ones.
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    DWORD value = 0;
    device->GetRenderState(D3DRS_COLORVERTEX, &value);
    EXPECT_EQ(value, TRUE);
    device->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &value);
    EXPECT_EQ(value, D3DMCS_COLOR1);
    device->GetRenderState(D3DRS_SPECULARMATERIALSOURCE, &value);
    EXPECT_EQ(value, D3DMCS_COLOR2);
    device->GetRenderState(D3DRS_AMBIENTMATERIALSOURCE, &value);
    EXPECT_EQ(value, D3DMCS_MATERIAL);
    // Release returns the references that remain. Zero shows that the test held the last one and
    // that nothing inside the device keeps it alive.
    EXPECT_EQ(device->Release(), 0u);
}

// Binds no texture in these cases. An argument naming the texture must then stand for the colour
// that reaches the stage: the diffuse colour at stage 0, the previous stage's result at stage 1.
TEST_F(FixedFunctionTest, AStageWithoutATexturePassesTheCurrentColourOn)
{
    constexpr D3DCOLOR kHalfRed = D3DCOLOR_ARGB(0x80, 255, 0, 0);
    const auto blended = [=](IDirect3DDevice9* d) {
        // The opaque blue must be down before blending is switched on, as it is the destination of
        // the second draw. Source alpha 0x80 is 128/255, so red gives 255 * 128/255 = 128 and blue
        // keeps 255 * 127/255 = 127. If the missing texture turned alpha into 1, the result would
        // be pure red.
        FillTarget(d, kBlue);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        FillTarget(d, kHalfRed);
    };
    RunReadBackCases({
        {"the default stages blend an untextured quad by its diffuse alpha", blended, {{32, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 2},
        {"SELECTARG1 of the texture gives the diffuse colour",
         [](IDirect3DDevice9* d) {
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             FillTarget(d, kGreen);
         },
         {{32, 32, kGreen}},
         0},
        {"MODULATE of the texture and the diffuse colour gives the diffuse colour",
         [](IDirect3DDevice9* d) { FillTarget(d, D3DCOLOR_XRGB(200, 100, 50)); },
         {{32, 32, D3DCOLOR_XRGB(200, 100, 50)}},
         1},
        {"a second stage without a texture passes the first stage's result",
         [](IDirect3DDevice9* d) {
             // Stage 0 puts out the texture factor (0, 200, 0) while the vertices are red. Stage 1
             // then selects its absent texture, so the two possible substitutes differ: the
             // current colour gives green 200, and falling back to the diffuse colour would give
             // red.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(0, 200, 0));
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
             FillTarget(d, kRed);
         },
         {{32, 32, D3DCOLOR_XRGB(0, 200, 0)}},
         1},
    });
}

TEST_F(FixedFunctionTest, TheAlphaTestComparesWithTheReferenceWhateverTheOrderOfStates)
{
    // Builds the same test with the reference set either before or after the function and the
    // enable. A device that hands the reference on only when one of the other states changes would
    // pass one order and fail the other.
    const auto alphaTest = [](bool referenceFirst, DWORD function, BYTE alpha) {
        return [=](IDirect3DDevice9* d) {
            // Takes the alpha straight from the vertices, so the value compared is exactly the
            // byte given. A rejected pixel leaves the target black and an accepted one is green,
            // which makes the outcome of the comparison visible. With GREATER and reference 0x80,
            // 0x40 fails and 0xC0 passes; EQUAL needs both sides converted alike.
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            if (referenceFirst)
                d->SetRenderState(D3DRS_ALPHAREF, 0x80);
            d->SetRenderState(D3DRS_ALPHAFUNC, function);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            if (!referenceFirst)
                d->SetRenderState(D3DRS_ALPHAREF, 0x80);
            FillTarget(d, D3DCOLOR_ARGB(alpha, 0, 255, 0));
        };
    };
    RunReadBackCases({
        {"reference first, alpha 0x40 is not GREATER than 0x80", alphaTest(true, D3DCMP_GREATER, 0x40), {{32, 32, kBlack}}, 0},
        {"reference first, alpha 0xC0 is GREATER than 0x80", alphaTest(true, D3DCMP_GREATER, 0xC0), {{32, 32, kGreen}}, 0},
        {"reference last, alpha 0x40 is not GREATER than 0x80", alphaTest(false, D3DCMP_GREATER, 0x40), {{32, 32, kBlack}}, 0},
        {"reference last, alpha 0xC0 is GREATER than 0x80", alphaTest(false, D3DCMP_GREATER, 0xC0), {{32, 32, kGreen}}, 0},
        {"alpha 0x40 is LESS than 0x80", alphaTest(false, D3DCMP_LESS, 0x40), {{32, 32, kGreen}}, 0},
        {"alpha 0x80 is EQUAL to 0x80", alphaTest(true, D3DCMP_EQUAL, 0x80), {{32, 32, kGreen}}, 0},
    });
}

// Checks which vertex colours a flat triangle. Direct3D uses the first, while OpenGL by default
// uses the last, which would turn the two halves of the strip blue and black.
TEST_F(FixedFunctionTest, FlatShadingTakesTheFirstVertexOfEachTriangle)
{
    // Four different colours identify the vertex that was used. Triangle 0 is vertices 0, 1, 2 and
    // starts with red; triangle 1 is vertices 1, 2, 3 and starts with green. Pixel (8, 8) lies in
    // the upper left half and (56, 56) in the lower right one.
    const RhwColour strip[4] = {{0, 0, 0.5f, 1, kRed}, {64, 0, 0.5f, 1, kGreen}, {0, 64, 0.5f, 1, kBlue}, {64, 64, 0.5f, 1, kBlack}};
    RunReadBackCases({
        {"a triangle strip",
         [&](IDirect3DDevice9* d) {
             d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
             d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(RhwColour)), D3D_OK);
         },
         {{8, 8, kRed}, {56, 56, kGreen}},
         0},
        {"a transformed triangle list",
         [](IDirect3DDevice9* d) {
             struct XyzColour {
                 float x, y, z;
                 D3DCOLOR colour;
             };
             // One oversized triangle that covers the whole clip square, clockwise on screen so
             // that default culling keeps it. Its red and green corners lie outside the view, so
             // clipping makes new vertices, and these must carry the first vertex's blue too.
             // Interpolated colours would mix red into blue near pixel (2, 2).
             const XyzColour triangle[3] = {{-1, -1, 0.5f, kBlue}, {-1, 3, 0.5f, kRed}, {3, -1, 0.5f, kGreen}};
             d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(XyzColour)), D3D_OK);
         },
         {{32, 32, kBlue}, {2, 2, kBlue}},
         0},
    });
}

// Applies the modifier bits to a diffuse colour whose channels and alpha all differ, so
// replicating, complementing and doing both each lead to a distinct result.
TEST_F(FixedFunctionTest, ArgumentModifiersReplicateAlphaAndComplement)
{
    const auto select = [](DWORD argument, D3DCOLOR diffuse) {
        return [=](IDirect3DDevice9* d) {
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
            FillTarget(d, diffuse);
        };
    };
    // Traced through the cases: replicating alpha gives 0x40 in each channel; the complement of
    // (255, 0, 200) is (0, 255, 55); both together give 255 - 0x40 = 0xBF in each channel.
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(0x40, 255, 0, 200);
    RunReadBackCases({
        {"ALPHAREPLICATE", select(D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, diffuse), {{32, 32, D3DCOLOR_XRGB(0x40, 0x40, 0x40)}}, 1},
        {"COMPLEMENT", select(D3DTA_DIFFUSE | D3DTA_COMPLEMENT, diffuse), {{32, 32, D3DCOLOR_XRGB(0, 255, 55)}}, 1},
        {"both", select(D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, diffuse), {{32, 32, D3DCOLOR_XRGB(0xBF, 0xBF, 0xBF)}}, 1},
        {"ALPHAREPLICATE of the texture factor",
         [](IDirect3DDevice9* d) {
             // The factor's colour is blue and its alpha 0x80. Replicated, it is (128, 128, 128),
             // and modulating the yellow diffuse colour gives (128, 128, 0). Were the modifier
             // ignored, blue times yellow would be black.
             d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(0x80, 0, 0, 255));
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE);
             d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             FillTarget(d, D3DCOLOR_XRGB(255, 255, 0));
         },
         {{32, 32, D3DCOLOR_XRGB(128, 128, 0)}},
         1},
    });
}

// Feeds the same few colours through different element types. The byte order and scaling have to
// come from the declared type, since the usage is COLOR0 throughout.
TEST_F(FixedFunctionTest, DeclarationColoursArriveAsTheirTypeSays)
{
    // One colour element of the given type and bytes, as COLOR0 after a pre-transformed position.
    const auto colourOf = [](BYTE type, std::vector<uint8_t> bytes) {
        return [=](IDirect3DDevice9* d) {
            // The position takes 16 bytes, so the colour element starts at offset 16. POSITIONT
            // marks the vertices as pre-transformed, as D3DFVF_XYZRHW does in a vertex format,
            // which lets the corners be given in pixels.
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                                  {0, 16, type, 0, D3DDECLUSAGE_COLOR, 0},
                                                  D3DDECL_END()};
            IDirect3DVertexDeclaration9* declaration = nullptr;
            ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
            // The stride follows the size of the colour: 20 bytes for D3DCOLOR or UBYTE4N, 24 for
            // USHORT4N and FLOAT16_4, 32 for FLOAT4. A byte list of the wrong length for its type
            // would make the device read into the next vertex.
            const UINT stride = 16 + static_cast<UINT>(bytes.size());
            std::vector<uint8_t> vertices(size_t{stride} * 4);
            const float corners[4][4] = {{0, 0, 0.5f, 1}, {64, 0, 0.5f, 1}, {0, 64, 0.5f, 1}, {64, 64, 0.5f, 1}};
            for (size_t i = 0; i < 4; ++i) {
                // Each vertex is assembled bytewise: its own corner, then the same colour bytes.
                // All four being equal, interpolation cannot alter the colour at the pixel read.
                std::memcpy(&vertices[i * stride], corners[i], 16);
                std::memcpy(&vertices[i * stride + 16], bytes.data(), bytes.size());
            }
            d->SetVertexDeclaration(declaration);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), stride), D3D_OK);
            // Unbinds the declaration before the test gives up its own reference, so the device is
            // not left drawing with it.
            d->SetVertexDeclaration(nullptr);
            declaration->Release();
        };
    };
    const auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    // D3DCOLOR red is 0xFFFF0000, in little-endian memory 0, 0, 255, 255; UBYTE4N red is 255, 0,
    // 0, 255. In FLOAT16_4 the value 1.0 is 0x3C00, stored as 0, 0x3C, so the second and fourth
    // pairs give green and alpha. The float case with alpha 0 still draws full red, as blending is
    // not enabled.
    RunReadBackCases({
        {"D3DCOLOR is stored blue, green, red, alpha", colourOf(D3DDECLTYPE_D3DCOLOR, {0, 0, 255, 255}), {{32, 32, kRed}}, 0},
        {"UBYTE4N is red, green, blue, alpha", colourOf(D3DDECLTYPE_UBYTE4N, {255, 0, 0, 255}), {{32, 32, kRed}}, 0},
        {"USHORT4N", colourOf(D3DDECLTYPE_USHORT4N, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}), {{32, 32, kRed}}, 0},
        {"FLOAT4 (1, 0, 0, 0) is full red", colourOf(D3DDECLTYPE_FLOAT4, floats({1, 0, 0, 0})), {{32, 32, kRed}}, 0},
        {"FLOAT4 (0, 0.5, 1, 1)", colourOf(D3DDECLTYPE_FLOAT4, floats({0, 0.5f, 1, 1})), {{32, 32, D3DCOLOR_XRGB(0, 128, 255)}}, 1},
        {"FLOAT16_4 (0, 1, 0, 1)", colourOf(D3DDECLTYPE_FLOAT16_4, {0, 0, 0, 0x3C, 0, 0, 0, 0x3C}), {{32, 32, kGreen}}, 0},
    });
}

// Separates the two sampler states: the level limit should count when mip filtering is on and be
// ignored when it is NONE. The levels have different plain colours, so the pixel names the level
// that was read.
TEST_F(FixedFunctionTest, MaxMipLevelChoosesTheLevelSampledWithMipFilteringOnly)
{
    // Level 0 red, level 1 green, drawn at the size of level 0.
    const auto sampled = [](DWORD mipFilter, DWORD maxMipLevel) {
        return [=](IDirect3DDevice9* d) {
            IDirect3DTexture9* texture = nullptr;
            ASSERT_EQ(d->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
            for (UINT level = 0; level < 2; ++level) {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
                // Level 0 has a side of 2 texels and level 1 a side of 1. The fill moves down by
                // Pitch bytes, not by the width, because a locked row may be longer than its
                // texels.
                const UINT side = 2 >> level;
                for (UINT y = 0; y < side; ++y)
                    for (UINT x = 0; x < side; ++x)
                        reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch))[x] =
                            level == 0 ? kRed : kGreen;
                texture->UnlockRect(level);
            }
            d->SetTexture(0, texture);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            d->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
            d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, maxMipLevel);
            // Two by two pixels for a texture of two by two texels, one texel to a pixel, so
            // minification alone selects level 0. Level 1 can therefore show only because
            // MAXMIPLEVEL 1 rules out the more detailed level.
            const RhwTex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {2, 0, 0.5f, 1, 1, 0}, {0, 2, 0.5f, 1, 0, 1}, {2, 2, 0.5f, 1, 1, 1}};
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwTex)), D3D_OK);
            d->SetTexture(0, nullptr);
            texture->Release();
        };
    };
    RunReadBackCases({
        {"MIPFILTER NONE with MAXMIPLEVEL 1: level 0 all the same", sampled(D3DTEXF_NONE, 1), {{0, 0, kRed}, {1, 1, kRed}}, 0},
        {"MIPFILTER NONE with MAXMIPLEVEL 0", sampled(D3DTEXF_NONE, 0), {{0, 0, kRed}, {1, 1, kRed}}, 0},
        {"MIPFILTER POINT with MAXMIPLEVEL 1", sampled(D3DTEXF_POINT, 1), {{0, 0, kGreen}, {1, 1, kGreen}}, 0},
        {"MIPFILTER POINT with MAXMIPLEVEL 0", sampled(D3DTEXF_POINT, 0), {{0, 0, kRed}}, 0},
    });
}

// Pre-transformed vertices have no eye depth to derive fog from, so the factor travels in the
// specular alpha: 255 leaves the colour untouched and 0 replaces it by the fog colour.
TEST_F(FixedFunctionTest, VertexFogOfPretransformedVerticesComesFromTheSpecularAlpha)
{
    const auto fogged = [](BYTE fog, DWORD vertexMode) {
        return [=](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
            d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
            // Render states carry DWORDs, and the float states expect the float's bit pattern in
            // them. A plain conversion would pass the integer 1 for 1.0f, which read as a float is
            // almost zero.
            d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
            d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(1.0f));
            // Puts the fog byte into the top eight bits, the alpha, and leaves the specular colour
            // black. 0x40 keeps 64/255 of the red and fills up with 191/255 of the blue, hence
            // (0x40, 0, 0xBF).
            const D3DCOLOR specular = static_cast<D3DCOLOR>(fog) << 24;
            // Depth 0.9 with fog from 0 to 1 is chosen to expose the wrong source: linear fog by
            // depth would keep (1 - 0.9) / 1 = 0.1 of the red in every case, even in the one that
            // expects no fog.
            const RhwColours quad[4] = {{0, 0, 0.9f, 1, kRed, specular},
                                        {64, 0, 0.9f, 1, kRed, specular},
                                        {0, 64, 0.9f, 1, kRed, specular},
                                        {64, 64, 0.9f, 1, kRed, specular}};
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColours)), D3D_OK);
        };
    };
    RunReadBackCases({
        {"specular alpha 255 is no fog", fogged(255, D3DFOG_LINEAR), {{32, 32, kRed}}, 1},
        {"specular alpha 0 is all fog", fogged(0, D3DFOG_LINEAR), {{32, 32, kBlue}}, 1},
        {"specular alpha 0x40 is three quarters fog", fogged(0x40, D3DFOG_LINEAR), {{32, 32, D3DCOLOR_XRGB(0x40, 0, 0xBF)}}, 2},
        {"any vertex fog mode takes the specular alpha", fogged(0x40, D3DFOG_EXP), {{32, 32, D3DCOLOR_XRGB(0x40, 0, 0xBF)}}, 2},
    });
}

// Runs a table of operations over fixed arguments and compares the device's capability bits with
// the table. Both directions are checked: each listed operation must be reported, and nothing
// beyond the list and DISABLE may be.
TEST_F(FixedFunctionTest, EveryReportedTextureOperationComputesWhatDirect3DDocuments)
{
    // A1 the texture factor (0.8, 0.4, 0.2, alpha 0.5), A2 the diffuse colour
    // (0.5, 0.25, 1), A0 a texture of (1, 0, 0.5, alpha 0.25).
    constexpr D3DCOLOR kFactor = D3DCOLOR_ARGB(0x80, 204, 102, 51), kDiffuse = D3DCOLOR_XRGB(128, 64, 255);
    constexpr D3DCOLOR kTexel = D3DCOLOR_ARGB(0x40, 255, 0, 128);
    // One row: the operation, the capability bit that announces it, the third argument and the
    // colour expected. arg0 matters to MULTIPLYADD and LERP; the other rows pass the texture,
    // which their operations do not take as an argument.
    struct OpCase {
        const char* name;
        DWORD op, cap, arg0;
        D3DCOLOR expected;
    };
    // Worked in bytes: ADDSIGNED red is 204 + 128 - 127.5, about 204; SUBTRACT blue is 51 - 255,
    // clamped to 0. BLENDTEXTUREALPHA red is a quarter of 204 plus three quarters of 128, 147.
    // LERP by the texture takes red from A1 (weight 1), green from A2 (weight 0) and the blue mean
    // of 51 and 255, 153. DOTPRODUCT3 sums to a negative value and clamps to black.
    const OpCase ops[] = {
        {"SELECTARG1", D3DTOP_SELECTARG1, D3DTEXOPCAPS_SELECTARG1, D3DTA_TEXTURE, D3DCOLOR_XRGB(204, 102, 51)},
        {"SELECTARG2", D3DTOP_SELECTARG2, D3DTEXOPCAPS_SELECTARG2, D3DTA_TEXTURE, kDiffuse},
        {"MODULATE", D3DTOP_MODULATE, D3DTEXOPCAPS_MODULATE, D3DTA_TEXTURE, D3DCOLOR_XRGB(102, 26, 51)},
        {"MODULATE2X", D3DTOP_MODULATE2X, D3DTEXOPCAPS_MODULATE2X, D3DTA_TEXTURE, D3DCOLOR_XRGB(205, 51, 102)},
        {"MODULATE4X", D3DTOP_MODULATE4X, D3DTEXOPCAPS_MODULATE4X, D3DTA_TEXTURE, D3DCOLOR_XRGB(255, 103, 204)},
        {"ADD", D3DTOP_ADD, D3DTEXOPCAPS_ADD, D3DTA_TEXTURE, D3DCOLOR_XRGB(255, 166, 255)},
        {"ADDSIGNED", D3DTOP_ADDSIGNED, D3DTEXOPCAPS_ADDSIGNED, D3DTA_TEXTURE, D3DCOLOR_XRGB(204, 38, 178)},
        {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, D3DTEXOPCAPS_ADDSIGNED2X, D3DTA_TEXTURE, D3DCOLOR_XRGB(255, 76, 255)},
        {"SUBTRACT", D3DTOP_SUBTRACT, D3DTEXOPCAPS_SUBTRACT, D3DTA_TEXTURE, D3DCOLOR_XRGB(76, 38, 0)},
        {"ADDSMOOTH", D3DTOP_ADDSMOOTH, D3DTEXOPCAPS_ADDSMOOTH, D3DTA_TEXTURE, D3DCOLOR_XRGB(230, 140, 255)},
        {"BLENDDIFFUSEALPHA (diffuse alpha 1)", D3DTOP_BLENDDIFFUSEALPHA, D3DTEXOPCAPS_BLENDDIFFUSEALPHA, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(204, 102, 51)},
        {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTEXOPCAPS_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DCOLOR_XRGB(147, 74, 204)},
        {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA, D3DTEXOPCAPS_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DCOLOR_XRGB(166, 83, 153)},
        {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM, D3DTEXOPCAPS_BLENDTEXTUREALPHAPM, D3DTA_TEXTURE, D3DCOLOR_XRGB(255, 150, 242)},
        {"BLENDCURRENTALPHA (current alpha 1)", D3DTOP_BLENDCURRENTALPHA, D3DTEXOPCAPS_BLENDCURRENTALPHA, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(204, 102, 51)},
        {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(255, 134, 179)},
        {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA, D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(230, 154, 179)},
        {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(255, 134, 179)},
        {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA, D3DTA_TEXTURE,
         D3DCOLOR_XRGB(154, 167, 255)},
        {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3, D3DTA_TEXTURE, D3DCOLOR_XRGB(0, 0, 0)},
        {"MULTIPLYADD of the texture", D3DTOP_MULTIPLYADD, D3DTEXOPCAPS_MULTIPLYADD, D3DTA_TEXTURE, D3DCOLOR_XRGB(255, 26, 179)},
        {"LERP by the texture", D3DTOP_LERP, D3DTEXOPCAPS_LERP, D3DTA_TEXTURE, D3DCOLOR_XRGB(204, 64, 153)},
        {"LERP by the factor's replicated alpha", D3DTOP_LERP, D3DTEXOPCAPS_LERP, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE,
         D3DCOLOR_XRGB(166, 83, 153)},
        {"MULTIPLYADD of the factor's complement", D3DTOP_MULTIPLYADD, D3DTEXOPCAPS_MULTIPLYADD, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
         D3DCOLOR_XRGB(153, 179, 255)},
    };
    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    std::vector<ReadBackCase> cases;
    DWORD tested = 0;
    for (const OpCase& row : ops) {
        EXPECT_NE(caps.TextureOpCaps & row.cap, 0u) << row.name;
        // Collects the bits of the operations in the table. LERP and MULTIPLYADD occur twice,
        // which does no harm to an OR, as it would to a sum.
        tested |= row.cap;
        // The drawing function refers to its row instead of copying it. That holds because ops
        // lives until the end of the test and RunReadBackCases is called before then; the loop
        // variable is itself a reference into that array.
        cases.push_back({row.name,
                         [&row](IDirect3DDevice9* d) {
                             // The texture starts with the reference the test owns. It is unbound
                             // after the draw and then released, so neither the device nor the
                             // test holds it beyond the case. It supplies both A0 and the alpha of
                             // the BLENDTEXTUREALPHA operations.
                             auto* texture = new d3d9_test::SolidTexture(static_cast<IDirect3DDevice_Mac*>(d), kTexel);
                             d->SetTexture(0, texture);
                             d->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
                             d->SetTextureStageState(0, D3DTSS_COLOROP, row.op);
                             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
                             d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                             d->SetTextureStageState(0, D3DTSS_COLORARG0, row.arg0);
                             FillTarget(d, kDiffuse);
                             d->SetTexture(0, nullptr);
                             texture->Release();
                         },
                         {{32, 32, row.expected}},
                         3});
    }
    RunReadBackCases(cases);
    // Nothing is reported that is not built: the operations tested above, and DISABLE.
    EXPECT_EQ(caps.TextureOpCaps, tested | D3DTEXOPCAPS_DISABLE);
}

namespace {

// A 2 x 2 texture: red top left, green top right, blue bottom left, white bottom right.
IDirect3DTexture9* QuadrantTexture(IDirect3DDevice9* d)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The function returns a value, so it reports failures with EXPECT, which does not leave the
    // function; a missing texture therefore needs its own early return before the lock.
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Each row is two 4-byte texels, the 8 bytes copied below, and rows are placed Pitch bytes
    // apart. With u and v split at 0.5, (0.25, 0.25) is red, (0.75, 0.25) green, (0.25, 0.75) blue
    // and (0.75, 0.75) white.
    const D3DCOLOR texels[2][2] = {{kRed, kGreen}, {kBlue, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
    texture->UnlockRect(0);
    // Besides making the texture this binds it to stage 0 and makes stage 0 show it unmodified.
    // Callers receive the reference from CreateTexture: they unbind and release it, and those
    // needing another stage set that one up themselves.
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point sampling without mip levels returns one whole texel, so a coordinate inside a quadrant
    // gives that quadrant's exact colour. Linear filtering would blend the four and blur which
    // quadrant was hit.
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    return texture;
}

} // namespace

// Each case moves a constant coordinate from one quadrant to another, so the colour shows whether
// the matrix and the divide were applied. Both the count flag and the number of coordinates in the
// vertex format influence which value divides.
TEST_F(FixedFunctionTest, TextureTransformFlagsCountCoordinatesWithTheImplicitOneAndProject)
{
    // The matrix's third row translates two coordinates (their implicit third is 1).
    D3DMATRIX shiftU{};
    for (int i = 0; i < 4; ++i)
        shiftU.m[i][i] = 1;
    // Vectors are rows here, so element [2][0] multiplies the third coordinate and adds to u. With
    // (0.25, 0.25) and the implicit 1, u becomes 0.25 + 0.5 = 0.75, which turns red into green.
    shiftU.m[2][0] = 0.5f;
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1;
    // A quad over the whole target whose vertices all carry the same coordinates.
    const auto sampled = [](DWORD flags, const D3DMATRIX& matrix, std::vector<float> coordinates, bool pretransformed) {
        // Captures the matrix by value although the parameter is a reference. One case passes a
        // temporary D3DMATRIX{}, which is gone by the time the function draws.
        return [=](IDirect3DDevice9* d) {
            IDirect3DTexture9* texture = QuadrantTexture(d);
            d->SetTransform(D3DTS_TEXTURE0, &matrix);
            d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
            const size_t n = coordinates.size();
            // The format's size codes are not in order of size, hence the table indexed by the
            // number of coordinates: two is code 0, three is 1, four is 2 and one is 3. Entry 0
            // merely fills the place. The code is shifted by 16 for set 0.
            const DWORD sizeBits[5] = {0, 3, 0, 1, 2}; // D3DFVF_TEXCOORDSIZE1 .. 4 of set 0
            std::vector<float> vertices;
            const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (const auto& corner : corners) {
                // Maps a clip-space corner to pixels of the 64 x 64 target with y turned over:
                // (-1, 1) becomes (0, 0) and (1, -1) becomes (64, 64). The same corner list thus
                // serves both kinds of vertex.
                if (pretransformed)
                    vertices.insert(vertices.end(), {(corner[0] + 1) * 32, (1 - corner[1]) * 32, 0.5f, 1});
                else
                    vertices.insert(vertices.end(), {corner[0], corner[1], 0.5f});
                vertices.insert(vertices.end(), coordinates.begin(), coordinates.end());
            }
            // Counts floats and multiplies by their size: three of position and two coordinates
            // make 20 bytes, four of position and three coordinates make 28. It has to agree with
            // the format set on the next line.
            const UINT stride = static_cast<UINT>((pretransformed ? 4 : 3) + n) * 4;
            d->SetFVF((pretransformed ? D3DFVF_XYZRHW : D3DFVF_XYZ) | D3DFVF_TEX1 | (sizeBits[n] << 16));
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), stride), D3D_OK);
            d->SetTexture(0, nullptr);
            texture->Release();
        };
    };
    // Dividing (1.2, 0.4) by 1.6 gives (0.75, 0.25), green; undivided, u would wrap to 0.2 and hit
    // red. For pre-transformed vertices the same numbers run under shiftU: applying the matrix
    // would make u 2.0, which after the divide is 1.25 and wraps into red, so green shows a divide
    // without a transform.
    RunReadBackCases({
        {"COUNT2 of two coordinates: the third row translates", sampled(D3DTTFF_COUNT2, shiftU, {0.25f, 0.25f}, false), {{32, 32, kGreen}}, 0},
        {"COUNT3 of two coordinates: the implicit 1 meets the third row", sampled(D3DTTFF_COUNT3, shiftU, {0.25f, 0.25f}, false),
         {{32, 32, kGreen}},
         0},
        {"COUNT3 | PROJECTED divides by the third coordinate",
         sampled(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, identity, {1.2f, 0.4f, 1.6f}, false), {{32, 32, kGreen}}, 0},
        // No count: all four results, divided by the fourth: (0.25, 0.7).
        {"PROJECTED alone divides by the fourth coordinate", sampled(D3DTTFF_PROJECTED, identity, {1.0f, 2.8f, 0.3f, 4}, false),
         {{32, 32, kBlue}},
         0},
        // Of three coordinates the last is the third: (0.75, 0.25).
        {"PROJECTED alone of three coordinates divides by the third", sampled(D3DTTFF_PROJECTED, identity, {1.2f, 0.4f, 1.6f}, false),
         {{32, 32, kGreen}},
         0},
        {"PROJECTED alone of three pre-transformed coordinates divides by the third",
         sampled(D3DTTFF_PROJECTED, shiftU, {1.2f, 0.4f, 1.6f}, true), {{32, 32, kGreen}}, 0},
        // COUNT1 draws as the transform's DISABLE does: the coordinates as given.
        {"COUNT1 leaves the coordinates as given", sampled(D3DTTFF_COUNT1, shiftU, {0.25f, 0.25f}, false), {{32, 32, kRed}}, 0},
        {"COUNT1 under a zero matrix leaves them as given", sampled(D3DTTFF_COUNT1, D3DMATRIX{}, {0.75f, 0.25f}, false),
         {{32, 32, kGreen}},
         0},
        {"pre-transformed coordinates are not transformed", sampled(D3DTTFF_COUNT2, shiftU, {0.25f, 0.25f}, true), {{32, 32, kRed}}, 0},
        {"COUNT3 | PROJECTED of pre-transformed coordinates still divides",
         sampled(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, shiftU, {1.2f, 0.4f, 1.6f}, true), {{32, 32, kGreen}}, 0},
    });
}

// Behind a vertex shader the stage transforms nothing, and the fixed pixel
// pipeline divides what the shader wrote by the last output the stage's
// count names: the third for COUNT3, the fourth for COUNT4 or no count.
// Dividing by another one reads another quadrant.
TEST_F(FixedFunctionTest, AProjectedStageBehindAVertexShaderDividesByTheLastOutputItsCountNames)
{
    // Takes all four coordinate values so that each case can plant a misleading number in the
    // component that must not divide. {1.5, 0.5, 2, 9} under COUNT3 gives (0.75, 0.25), green,
    // while dividing by 9 would land in red.
    const auto sampled = [](DWORD flags, std::array<float, 4> coordinate) {
        return [=](IDirect3DDevice9* d) {
            IDirect3DTexture9* texture = QuadrantTexture(d);
            d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
            // The shader copies position and coordinates through unchanged. What reaches the pixel
            // stage is thus exactly the vertex data, and any division seen in the result happened
            // after the vertex shader.
            const std::vector<uint32_t> tokens =
                qo_test::AssembleShader("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\nmov oT0, v1");
            IDirect3DVertexShader9* shader = nullptr;
            ASSERT_EQ(d->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
            // Three floats of position put the coordinates at byte 12, and four of these complete
            // a vertex of 28 bytes, the seven floats passed as stride below.
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
            IDirect3DVertexDeclaration9* declaration = nullptr;
            ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
            d->SetVertexDeclaration(declaration);
            d->SetVertexShader(shader);
            std::vector<float> vertices;
            const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {c[0], c[1], 0.5f, coordinate[0], coordinate[1], coordinate[2], coordinate[3]});
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), 7 * sizeof(float)), D3D_OK);
            d->SetVertexShader(nullptr);
            d->SetVertexDeclaration(nullptr);
            shader->Release();
            declaration->Release();
            d->SetTexture(0, nullptr);
            texture->Release();
        };
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        // The case without PROJECTED has 4 in the last component: dividing by it would give about
        // (0.19, 0.06), red instead of green. With PROJECTED alone, (0.5, 1.5) over 2 is (0.25,
        // 0.75), blue, and over 9 it would be red.
        RunReadBackCases({
            {"not projected: the coordinates as written", sampled(0, {0.75f, 0.25f, 9, 4}), {{32, 32, kGreen}}, 0},
            {"COUNT3 | PROJECTED divides by the third", sampled(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {1.5f, 0.5f, 2, 9}), {{32, 32, kGreen}}, 0},
            {"COUNT4 | PROJECTED divides by the fourth", sampled(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, {1.5f, 0.5f, 9, 2}), {{32, 32, kGreen}}, 0},
            {"PROJECTED alone divides by the fourth", sampled(D3DTTFF_PROJECTED, {0.5f, 1.5f, 9, 2}), {{32, 32, kBlue}}, 0},
        });
    }
}

// Draws a single point at the centre and probes pixels inside and outside the square it should
// cover. The same texture tells a plain point, which has one coordinate for all its pixels, from a
// sprite, which spreads the texture over them.
TEST_F(FixedFunctionTest, PointsTakeTheirSizeAndSpritesSpreadTheTextureOverThem)
{
    struct RhwTexPoint {
        float x, y, z, rhw;
        float u, v;
    };
    const auto point = [](float size, float maximum, bool sprite) {
        return [=](IDirect3DDevice9* d) {
            IDirect3DTexture9* texture = QuadrantTexture(d);
            d->SetRenderState(D3DRS_POINTSIZE_MAX, std::bit_cast<DWORD>(maximum));
            d->SetRenderState(D3DRS_POINTSIZE, std::bit_cast<DWORD>(size));
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
            const RhwTexPoint p{32, 32, 0.5f, 1, 0.75f, 0.25f}; // without sprites the point samples green
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof(p)), D3D_OK);
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
            d->SetTexture(0, nullptr);
            texture->Release();
        };
    };
    // Size 16 around (32, 32) spans 24 to 40: pixels 26 and 37 are inside and 20 is outside. A
    // maximum of 4 leaves 30 to 34, so 31 is drawn and 26 stays black. For the sprite, pixel 27
    // lies about a fifth of the way across and 37 about four fifths, which picks opposite halves
    // of the texture.
    RunReadBackCases({
        {"POINTSIZE 16", point(16, 64, false), {{26, 26, kGreen}, {37, 37, kGreen}, {20, 32, kBlack}}, 0},
        {"POINTSIZE_MAX 4 limits it", point(16, 4, false), {{31, 31, kGreen}, {26, 26, kBlack}}, 0},
        {"a sprite shows the whole texture, its first row at the top",
         point(16, 64, true), {{27, 27, kRed}, {37, 27, kGreen}, {27, 37, kBlue}, {37, 37, 0xFFFFFFFF}, {20, 32, kBlack}}, 0},
    });
    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The device must report at least the size the cases above draw with; a lower limit would
    // contradict the first of them.
    EXPECT_GE(caps.MaxPointSize, 16.0f);
}

// Sends the colour through a vertex shader input, where the device no longer handles it as a fixed
// diffuse colour. The bytes of D3DCOLOR have to be reordered because of the element type, even
// when the usage is texture coordinates or blend weights.
TEST_F(FixedFunctionTest, VertexShaderInputsSwapD3DColorBytesByTypeWhateverTheUsage)
{
    // Red through a vertex shader that hands input v1 on as its diffuse colour.
    const auto throughShader = [](const char* declaration, BYTE usage, BYTE type, std::vector<uint8_t> bytes) {
        return [=](IDirect3DDevice9* d) {
            // The input's declaration is spliced into the shader text, so one builder covers each
            // usage. It has to name the same usage as the vertex element below, because elements
            // and shader inputs are matched by usage and not by register.
            const std::string rows = std::string("vs_2_0\n dcl_position v0\n ") + declaration + " v1\n mov oPos, v0\n mov oD0, v1";
            const std::vector<uint32_t> tokens = qo_test::AssembleShader(rows);
            IDirect3DVertexShader9* shader = nullptr;
            ASSERT_EQ(d->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, type, 0, usage, 0}, D3DDECL_END()};
            IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;
            ASSERT_EQ(d->CreateVertexDeclaration(elements, &vertexDeclaration), D3D_OK);
            // Position takes 12 bytes and the tested element the rest: 16 for a D3DCOLOR, 28 for a
            // FLOAT4. The element's offset of 12 and both copies below rely on this layout.
            const UINT stride = 12 + static_cast<UINT>(bytes.size());
            std::vector<uint8_t> vertices(size_t{stride} * 4);
            const float corners[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
            for (size_t i = 0; i < 4; ++i) {
                std::memcpy(&vertices[i * stride], corners[i], 12);
                std::memcpy(&vertices[i * stride + 12], bytes.data(), bytes.size());
            }
            d->SetVertexDeclaration(vertexDeclaration);
            d->SetVertexShader(shader);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), stride), D3D_OK);
            d->SetVertexShader(nullptr);
            d->SetVertexDeclaration(nullptr);
            vertexDeclaration->Release();
            shader->Release();
        };
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        // Keeps the earlier default, which is put back after the cases so that the choice of
        // shader language does not carry over from this loop.
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        // The bytes 0, 0, 255, 255 are a D3DCOLOR red, and the shader must see (1, 0, 0, 1). Types
        // that are red first are given in that order and must not be swapped. FLOAT16_2 supplies
        // two halves of 1.0; the absent blue reads as 0, so the result is yellow.
        RunReadBackCases({
            {"a D3DCOLOR as a colour", throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR, {0, 0, 255, 255}), {{32, 32, kRed}}, 0},
            {"a D3DCOLOR as texture coordinates",
             throughShader("dcl_texcoord0", D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_D3DCOLOR, {0, 0, 255, 255}), {{32, 32, kRed}}, 0},
            {"a UBYTE4N colour is red first",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_UBYTE4N, {255, 0, 0, 255}), {{32, 32, kRed}}, 0},
            {"UBYTE4N texture coordinates are red first",
             throughShader("dcl_texcoord0", D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_UBYTE4N, {255, 0, 0, 255}), {{32, 32, kRed}}, 0},
            {"a D3DCOLOR blend weight", throughShader("dcl_blendweight", D3DDECLUSAGE_BLENDWEIGHT, D3DDECLTYPE_D3DCOLOR, {0, 0, 255, 255}),
             {{32, 32, kRed}}, 0},
            {"a FLOAT4 colour (1, 0, 0, 0) is full red",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_FLOAT4, FloatBytes({1, 0, 0, 0})), {{32, 32, kRed}}, 0},
            {"a FLOAT4 colour (0, 0, 1, 1) is blue",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_FLOAT4, FloatBytes({0, 0, 1, 1})), {{32, 32, kBlue}}, 0},
            {"a USHORT4N colour is red first",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_USHORT4N, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}), {{32, 32, kRed}}, 0},
            {"a FLOAT16_4 colour is red first",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_FLOAT16_4, {0x00, 0x3C, 0, 0, 0, 0, 0x00, 0x3C}), {{32, 32, kRed}}, 0},
            {"a FLOAT16_2 colour is red and green",
             throughShader("dcl_color", D3DDECLUSAGE_COLOR, D3DDECLTYPE_FLOAT16_2, {0x00, 0x3C, 0x00, 0x3C}), {{32, 32, 0xFFFFFF00}}, 0},
        });
        QEL::SetGenerateGLSLDefault(before);
    }
}

// Separates three measures of distance: depth from the eye, full distance from the eye and device
// depth. Start 0 and end 10 make the linear factor (10 - d) / 10, so each expected colour can be
// worked out from the vertex positions.
TEST_F(FixedFunctionTest, TableFogFollowsTheEyeDepthAndRangeFogTheEyeDistance)
{
    // A red quad filling the view at eye distance z under a 90-degree projection, fogged blue.
    const auto fogged = [](DWORD tableMode, DWORD vertexMode, float z, float density) {
        return [=](IDirect3DDevice9* d) {
            D3DXMATRIX projection;
            // A 90-degree field of view makes the visible half width equal to the depth. The
            // projection also tells the measures apart: at eye depth 5 with planes 1 and 100 the
            // device depth is about 0.81, which as fog distance would keep 92 percent of the red
            // instead of half.
            D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
            d->SetTransform(D3DTS_PROJECTION, &projection);
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
            d->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
            d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
            d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));
            d->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(density));
            struct XyzColour {
                float x, y, z;
                D3DCOLOR colour;
            };
            // The view is z wide to each side at depth z, so twice that overfills it at whatever
            // depth a case uses, and the centre pixel is covered.
            const float s = 2 * z;
            const XyzColour quad[4] = {{-s, s, z, kRed}, {s, s, z, kRed}, {-s, -s, z, kRed}, {s, -s, z, kRed}};
            d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
        };
    };
    // Depth 5 gives a factor of 0.5, hence (128, 0, 127), and depth 2.5 gives 0.75, hence (191, 0,
    // 64). The exponential case is e^(-0.1 * 5) = 0.607, red 155. In the precedence case the
    // vertex mode with density 1 would give e^-5, almost pure blue, so it cannot be mistaken for
    // the table mode.
    RunReadBackCases({
        {"linear table fog halfway to the end", fogged(D3DFOG_LINEAR, D3DFOG_NONE, 5, 0), {{32, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
        {"linear table fog a quarter of the way", fogged(D3DFOG_LINEAR, D3DFOG_NONE, 2.5f, 0), {{32, 32, D3DCOLOR_XRGB(191, 0, 64)}}, 3},
        {"table fog takes precedence over vertex fog", fogged(D3DFOG_LINEAR, D3DFOG_EXP, 5, 1), {{32, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
        {"exponential table fog", fogged(D3DFOG_EXP, D3DFOG_NONE, 5, 0.1f), {{32, 32, D3DCOLOR_XRGB(155, 0, 100)}}, 3},
        {"linear vertex fog halfway", fogged(D3DFOG_NONE, D3DFOG_LINEAR, 5, 0), {{32, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
    });
    // A small quad off to the side, 3 right of the eye's axis at depth 5: 5.8 from the eye.
    const auto ranged = [](DWORD tableMode, DWORD vertexMode, DWORD range) {
        return [=](IDirect3DDevice9* d) {
            D3DXMATRIX projection;
            D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
            d->SetTransform(D3DTS_PROJECTION, &projection);
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
            d->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
            d->SetRenderState(D3DRS_RANGEFOGENABLE, range);
            d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
            d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));
            struct XyzColour {
                float x, y, z;
                D3DCOLOR colour;
            };
            // The quad's centre is at x / z = 3 / 5, which lands at (1 + 0.6) * 32 = 51.2, hence
            // pixel 51. Keeping it small keeps the corner distances close to that of the centre,
            // so fog interpolated between vertices stays near the exact value.
            const XyzColour quad[4] = {{2.5f, 0.5f, 5, kRed}, {3.5f, 0.5f, 5, kRed}, {2.5f, -0.5f, 5, kRed}, {3.5f, -0.5f, 5, kRed}};
            d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
        };
    };
    // By depth the factor is (10 - 5) / 10 = 0.5. By distance it is (10 - 5.83) / 10 = 0.417, red
    // about 107. Table fog with the range state on must still show the depth result.
    RunReadBackCases({
        {"vertex fog by depth", ranged(D3DFOG_NONE, D3DFOG_LINEAR, FALSE), {{51, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
        {"range fog by the distance from the eye", ranged(D3DFOG_NONE, D3DFOG_LINEAR, TRUE), {{51, 32, D3DCOLOR_XRGB(107, 0, 148)}}, 4},
        {"table fog ignores range fog", ranged(D3DFOG_LINEAR, D3DFOG_NONE, TRUE), {{51, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
    });
    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The capability bits have to agree with what was just drawn: range fog, table fog, fog by eye
    // depth and vertex fog. Applications look at these before they choose a fog mode.
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE, 0u);
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE, 0u);
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_WFOG, 0u);
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX, 0u);
}

// A pixel shader replaces the texture stages, yet below version 3.0 fog is still blended over its
// output. The shader passes the diffuse colour on unchanged, so the expected colours equal those
// of the fixed pipeline for the same fog settings.
TEST_F(FixedFunctionTest, FogBlendsOverAPixelShaderBelowThreeWithoutAVertexShader)
{
    // The diffuse colour through a ps 1.1, drawn by the fixed vertex pipeline and fogged blue.
    const auto shaded = [](DWORD tableMode, DWORD vertexMode, float z, float density, bool pretransformed) {
        return [=](IDirect3DDevice9* d) {
            const std::vector<uint32_t> tokens = qo_test::AssembleShader("ps_1_1\n mov r0, v0");
            IDirect3DPixelShader9* shader = nullptr;
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
            d->SetPixelShader(shader);
            D3DXMATRIX projection;
            D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
            d->SetTransform(D3DTS_PROJECTION, &projection);
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
            d->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
            d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
            d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));
            d->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(density));
            // For these vertices the z argument is not used, and the fog factor comes from the
            // specular alpha. Linear fog by their depth of 0.5 would keep 95 percent of the red,
            // far from the quarter that is expected.
            if (pretransformed) {
                const D3DCOLOR specular = 0x40000000; // a quarter of the colour, three quarters fog
                const RhwColours quad[4] = {{0, 0, 0.5f, 1, kRed, specular},
                                            {64, 0, 0.5f, 1, kRed, specular},
                                            {0, 64, 0.5f, 1, kRed, specular},
                                            {64, 64, 0.5f, 1, kRed, specular}};
                d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColours)), D3D_OK);
            } else {
                struct XyzColour {
                    float x, y, z;
                    D3DCOLOR colour;
                };
                const float s = 2 * z;
                const XyzColour quad[4] = {{-s, s, z, kRed}, {s, s, z, kRed}, {-s, -s, z, kRed}, {s, -s, z, kRed}};
                d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
            }
            d->SetPixelShader(nullptr);
            shader->Release();
        };
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        // Squared exponential fog at depth 5 and density 0.1 is e^-(0.5 * 0.5) = 0.779, red 199,
        // against 0.607 and red 155 for the plain exponential. The row with both modes NONE leaves
        // FOGENABLE on, so it shows that enabling fog without a mode changes nothing.
        RunReadBackCases({
            {"linear table fog halfway to the end", shaded(D3DFOG_LINEAR, D3DFOG_NONE, 5, 0, false), {{32, 32, D3DCOLOR_XRGB(128, 0, 127)}}, 3},
            {"exponential table fog", shaded(D3DFOG_EXP, D3DFOG_NONE, 5, 0.1f, false), {{32, 32, D3DCOLOR_XRGB(155, 0, 100)}}, 3},
            {"squared exponential table fog", shaded(D3DFOG_EXP2, D3DFOG_NONE, 5, 0.1f, false), {{32, 32, D3DCOLOR_XRGB(199, 0, 56)}}, 3},
            {"linear vertex fog a quarter of the way", shaded(D3DFOG_NONE, D3DFOG_LINEAR, 2.5f, 0, false), {{32, 32, D3DCOLOR_XRGB(191, 0, 64)}}, 3},
            {"no fog mode, no fog", shaded(D3DFOG_NONE, D3DFOG_NONE, 5, 0, false), {{32, 32, kRed}}, 1},
            {"pre-transformed vertex fog from the specular alpha", shaded(D3DFOG_NONE, D3DFOG_LINEAR, 0, 0, true),
             {{32, 32, D3DCOLOR_XRGB(0x40, 0, 0xBF)}}, 3},
        });
        QEL::SetGenerateGLSLDefault(before);
    }
}

TEST_F(FixedFunctionTest, APixelShaderAfterPretransformedVerticesReadsTheirColoursAndCoordinatesAndZeroForOtherUsages)
{
    // Pre-transformed vertices carry colours and texture coordinates only: a
    // ps 3.0 input of any other usage reads (0, 0, 0, 0). Each shader adds
    // its input to c0, so a zero input draws c0.
    const auto shaded = [](const std::string& text) {
        return [=](IDirect3DDevice9* d) {
            const std::vector<uint32_t> tokens = qo_test::AssembleShader(text);
            IDirect3DPixelShader9* shader = nullptr;
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
            d->SetPixelShader(shader);
            struct RhwColoursTex {
                float x, y, z, rhw;
                D3DCOLOR diffuse, specular;
                float u, v;
            };
            // Each channel of a colour has the same value, about 0.25 for the diffuse and 0.125
            // for the specular. The two stay distinguishable after c0 is added, and the order of
            // channels has no part in the result.
            const D3DCOLOR diffuse = 0x40404040, specular = 0x20202020;
            const RhwColoursTex quad[4] = {{0, 0, 0.5f, 1, diffuse, specular, 0.5f, 0.25f},
                                           {64, 0, 0.5f, 1, diffuse, specular, 0.5f, 0.25f},
                                           {0, 64, 0.5f, 1, diffuse, specular, 0.5f, 0.25f},
                                           {64, 64, 0.5f, 1, diffuse, specular, 0.5f, 0.25f}};
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColoursTex)), D3D_OK);
            d->SetPixelShader(nullptr);
            shader->Release();
        };
    };
    // Only the usage in the declaration changes from row to row; the register stays v3. The rows
    // thus show that inputs are connected by usage and not by register number.
    const auto input = [&](const char* declaration) {
        return shaded(std::string("ps_3_0\ndef c0, 0.25, 0.5, 0.75, 1\n") + declaration + " v3\nadd oC0, v3, c0");
    };
    // What c0 = (0.25, 0.5, 0.75) looks like on its own in bytes, the expected colour wherever the
    // input reads zero.
    const D3DCOLOR c0 = D3DCOLOR_XRGB(64, 128, 191);
    struct Row {
        ReadBackCase readBack;
        bool arb; // ARB programs have no room for blend weights and indices between the stages
    };
    // Texture coordinates arrive as (0.5, 0.25, 0, 1), and adding c0 gives 0.75 in each channel,
    // 191. The diffuse colour gives about (0.5, 0.75, 1), or (128, 192, 255). The rows that read w
    // replicate it over all channels, so a w filled in as 1 instead of 0 would turn the pixel
    // white.
    const Row rows[] = {
        {{"texcoord0 is the vertex's", input("dcl_texcoord0"), {{32, 32, D3DCOLOR_XRGB(191, 191, 191)}}, 2}, true},
        {{"color0 is the diffuse colour", input("dcl_color0"), {{32, 32, D3DCOLOR_XRGB(128, 192, 255)}}, 2}, true},
        {{"color1 is the specular colour", input("dcl_color1"), {{32, 32, D3DCOLOR_XRGB(96, 160, 223)}}, 2}, true},
        {{"texcoord5, which the vertices lack", input("dcl_texcoord5"), {{32, 32, c0}}, 1}, true},
        {{"normal0", input("dcl_normal0"), {{32, 32, c0}}, 1}, true},
        {{"tangent0", input("dcl_tangent0"), {{32, 32, c0}}, 1}, true},
        {{"binormal0", input("dcl_binormal0"), {{32, 32, c0}}, 1}, true},
        {{"position1", input("dcl_position1"), {{32, 32, c0}}, 1}, true},
        {{"normal0's w", shaded("ps_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndcl_normal0 v3\nadd oC0, v3.w, c0"), {{32, 32, c0}}, 1}, true},
        {{"tangent0's w", shaded("ps_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndcl_tangent0 v3\nadd oC0, v3.w, c0"), {{32, 32, c0}}, 1}, true},
        {{"blendweight0", input("dcl_blendweight0"), {{32, 32, c0}}, 1}, false},
        {{"blendindices0", input("dcl_blendindices0"), {{32, 32, c0}}, 1}, false},
        {{"ps 2.0 t0 is the vertex's", shaded("ps_2_0\ndcl t0\nmov oC0, t0"), {{32, 32, D3DCOLOR_XRGB(128, 64, 0)}}, 2}, true},
        {{"ps 1.4 texcrd reads the vertex's", shaded("ps_1_4\ntexcrd r0.xyz, t0\nmov r0.w, r0.x"), {{32, 32, D3DCOLOR_XRGB(128, 64, 0)}}, 2}, true},
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        // The list is built anew for each shader language, because the two blend usages are left
        // out of the ARB run. The rows are copied, so they serve both passes.
        std::vector<ReadBackCase> cases;
        for (const Row& row : rows)
            if (glsl || row.arb)
                cases.push_back(row.readBack);
        RunReadBackCases(cases);
        QEL::SetGenerateGLSLDefault(before);
    }
}

// Stage 1 of a ps 1.x draw is off in the fixed cascade (its COLOROP is
// DISABLE by default) but the shader reads its coordinates: a projected
// stage divides them there too, for tex and for texbem (a bump map of no
// perturbation on stage 0), on either translation path. The coordinates
// come with pre-transformed vertices; dividing by the right one gives
// (0.25, 0.75) of the quadrant texture, blue.
TEST_F(FixedFunctionTest, AProjectedStageTheCascadeLeavesOffDividesTheCoordinatesAPs1xShaderReads)
{
    const auto sampled = [](const char* shaderText, DWORD flags, std::array<float, 4> coordinate) {
        return [=](IDirect3DDevice9* d) {
            IDirect3DTexture9* bump = nullptr;
            ASSERT_EQ(d->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump, nullptr), D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
            // Two zero bytes are a zero offset in u and v, so texbem samples at its own
            // coordinates and can share its expected colours with tex.
            static_cast<uint8_t*>(locked.pBits)[0] = 0;
            static_cast<uint8_t*>(locked.pBits)[1] = 0;
            bump->UnlockRect(0);
            IDirect3DTexture9* texture = QuadrantTexture(d);
            // Must come after QuadrantTexture, which binds its texture to stage 0. The bump map
            // takes that stage over and the quadrant texture moves to stage 1, where the tested
            // coordinates are read.
            d->SetTexture(0, bump);
            d->SetTexture(1, texture);
            // Sampler states belong to one stage, and QuadrantTexture set those of stage 0. Stage
            // 1 needs its own point filters for the quadrant colours to come out exact.
            d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
            const std::vector<uint32_t> tokens = qo_test::AssembleShader(shaderText);
            IDirect3DPixelShader9* shader = nullptr;
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
            d->SetPixelShader(shader);
            std::vector<float> vertices;
            // Ten floats make a vertex: four of position, two coordinates for stage 0 and four for
            // stage 1. The format below says the same, with set 1 widened to four and set 0 left
            // at its usual two.
            const float corners[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {c[0], c[1], 0.5f, 1, 0.5f, 0.5f, coordinate[0], coordinate[1], coordinate[2], coordinate[3]});
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(1));
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), 10 * sizeof(float)), D3D_OK);
            d->SetPixelShader(nullptr);
            shader->Release();
            d->SetTexture(0, nullptr);
            d->SetTexture(1, nullptr);
            bump->Release();
            texture->Release();
        };
    };
    // Both shaders put out what stage 1 returned. tex reads it at t1 directly, while texbem first
    // adds the offset from stage 0, so a translator may build the coordinates in different places
    // and has to divide in each.
    const char* tex = "ps_1_1\ntex t0\ntex t1\nmov r0, t1";
    const char* texbem = "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1";
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        // With COUNT4, (0.5, 1.5) over the fourth value 2 is (0.25, 0.75), blue. With COUNT3 the
        // divisor 2 sits in the third place and the fourth holds 9; dividing by 9 would give about
        // (0.06, 0.17), red. The unprojected rows pass the final coordinates directly.
        RunReadBackCases({
            {"tex, not projected", sampled(tex, 0, {0.25f, 0.75f, 0, 1}), {{32, 32, kBlue}}, 0},
            {"tex, COUNT4 | PROJECTED", sampled(tex, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, {0.5f, 1.5f, 0, 2}), {{32, 32, kBlue}}, 0},
            {"tex, COUNT3 | PROJECTED", sampled(tex, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {0.5f, 1.5f, 2, 9}), {{32, 32, kBlue}}, 0},
            {"texbem, not projected", sampled(texbem, 0, {0.25f, 0.75f, 0, 1}), {{32, 32, kBlue}}, 0},
            {"texbem, COUNT4 | PROJECTED", sampled(texbem, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, {0.5f, 1.5f, 0, 2}), {{32, 32, kBlue}}, 0},
            {"texbem, COUNT3 | PROJECTED", sampled(texbem, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {0.5f, 1.5f, 2, 9}), {{32, 32, kBlue}}, 0},
        });
    }
}
