// Bump-environment mapping as a Windows program draws it: ps 1.x texbem on
// projected stages and twice in one shader, read back through
// GetRenderTargetData.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <algorithm>
#include <cstring>
#include <vector>

using d3d9_test::ReadBackCase;

namespace {

class BumpMapTest : public d3d9_test::Direct3DTest {};

// A new managed texture of one level, locked whole for filling (null if
// either call fails), point-sampled and clamped on the stage.
IDirect3DTexture9* NewLockedTexture(IDirect3DDevice9* d, int stage, UINT size, D3DFORMAT format, D3DLOCKED_RECT* locked)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(d->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture)
        return nullptr;
    if (texture->LockRect(0, locked, nullptr, 0) != D3D_OK) {
        ADD_FAILURE() << "LockRect";
        texture->Release();
        return nullptr;
    }
    d->SetSamplerState(DWORD(stage), D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(DWORD(stage), D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    return texture;
}

// A 64 x 64 texture whose texel (x, y) is (4x, 4y, 0) through the mask: the
// colour read back names the texel sampled.
IDirect3DTexture9* CoordinateTexture(IDirect3DDevice9* d, int stage, D3DCOLOR mask)
{
    D3DLOCKED_RECT locked{};
    IDirect3DTexture9* texture = NewLockedTexture(d, stage, 64, D3DFMT_A8R8G8B8, &locked);
    if (!texture)
        return nullptr;
    for (int y = 0; y < 64; ++y) {
        D3DCOLOR* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 64; ++x)
            row[x] = D3DCOLOR_ARGB(0xFF, x * 4, y * 4, 0) & mask;
    }
    texture->UnlockRect(0);
    d->SetTexture(DWORD(stage), texture);
    return texture;
}

// A 1 x 1 V8U8 bump map of one perturbation.
IDirect3DTexture9* BumpTexture(IDirect3DDevice9* d, int stage, int8_t du, int8_t dv)
{
    D3DLOCKED_RECT locked{};
    IDirect3DTexture9* texture = NewLockedTexture(d, stage, 1, D3DFMT_V8U8, &locked);
    if (!texture)
        return nullptr;
    static_cast<int8_t*>(locked.pBits)[0] = du;
    static_cast<int8_t*>(locked.pBits)[1] = dv;
    texture->UnlockRect(0);
    d->SetTexture(DWORD(stage), texture);
    return texture;
}

void SetBumpMatrix(IDirect3DDevice9* d, int stage, float m00, float m01, float m10, float m11)
{
    d->SetTextureStageState(DWORD(stage), D3DTSS_BUMPENVMAT00, d3d9_test::FloatBits(m00));
    d->SetTextureStageState(DWORD(stage), D3DTSS_BUMPENVMAT01, d3d9_test::FloatBits(m01));
    d->SetTextureStageState(DWORD(stage), D3DTSS_BUMPENVMAT10, d3d9_test::FloatBits(m10));
    d->SetTextureStageState(DWORD(stage), D3DTSS_BUMPENVMAT11, d3d9_test::FloatBits(m11));
}

IDirect3DPixelShader9* BindPixelShader(IDirect3DDevice9* d, const char* text)
{
    const std::vector<uint32_t> tokens = qo_test::AssembleShader(text);
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
    d->SetPixelShader(shader);
    return shader;
}

// How the vertices arrive: untransformed through a declaration (no vertex
// shader), pre-transformed, or through a vs_1_1 that passes them on.
enum class Way { Declared, Pretransformed, VertexShader };
const char* NameOf(Way way)
{
    return way == Way::Declared ? "untransformed" : way == Way::Pretransformed ? "pre-transformed" : "vertex shader";
}

// A quad over the whole 64 x 64 target whose coordinate sets 0 - 3 are
// (u, v) across it, half a texel of the 64 x 64 texture in (so a pixel's
// centre samples one texel), set 1 multiplied by w with w (or z, for
// COUNT3) as its last coordinate.
void DrawQuad(IDirect3DDevice9* d, Way way, float w, bool byZ)
{
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<float> v;
    const float half = 0.5f / 64;
    for (const auto& c : corners) {
        const float u = c[0] + half, t = c[1] + half;
        if (way == Way::Pretransformed)
            v.insert(v.end(), {c[0] * 64, c[1] * 64, 0.5f, 1});
        else
            v.insert(v.end(), {c[0] * 2 - 1, 1 - c[1] * 2, 0.5f});
        v.insert(v.end(), {u, t, u * w, t * w, byZ ? w : 0, byZ ? 7 : w, u, t, u, t});
    }
    const bool rhw = way == Way::Pretransformed;
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, BYTE(rhw ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT3), 0,
                                              BYTE(rhw ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION), 0},
        {0, WORD(rhw ? 16 : 12), D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, WORD(rhw ? 24 : 20), D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
        {0, WORD(rhw ? 40 : 36), D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 2},
        {0, WORD(rhw ? 48 : 44), D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    d->SetVertexDeclaration(declaration);
    IDirect3DVertexShader9* shader = nullptr;
    if (way == Way::VertexShader) {
        const std::vector<uint32_t> tokens = qo_test::AssembleShader("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\n"
                                                                     "dcl_texcoord2 v3\ndcl_texcoord3 v4\nmov oPos, v0\nmov oT0, v1\n"
                                                                     "mov oT1, v2\nmov oT2, v3\nmov oT3, v4");
        ASSERT_EQ(d->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        d->SetVertexShader(shader);
    }
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), (rhw ? 14 : 13) * sizeof(float)), D3D_OK);
    d->SetVertexShader(nullptr);
    if (shader)
        shader->Release();
    d->SetVertexDeclaration(nullptr);
    declaration->Release();
}

struct TexbemRow {
    const char* name;
    const char* shader;
    DWORD flags;    // stage 1's texture transform flags
    float w;        // coordinate set 1's last coordinate
    D3DCOLOR at16;  // expected at pixel (16, 16)
    bool allWays;   // also pre-transformed and through a vertex shader
};

const char* const kTexbem = "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1";
const char* const kTwoTexbems = "ps_1_3\ntex t0\ntexbem t1, t0\ntex t2\ntexbem t3, t2\nadd r0, t1, t3";
// Perturbation (64, 32) / 127 through 0.5 * identity: 16 texels right, 8 down.
const TexbemRow kTexbemRows[] = {
    {"texbem", kTexbem, 0, 1, D3DCOLOR_XRGB(128, 96, 0), true},
    {"texbem, PROJECTED", kTexbem, D3DTTFF_PROJECTED, 4, D3DCOLOR_XRGB(128, 96, 0), true},
    {"texbem, COUNT4 | PROJECTED", kTexbem, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, 4, D3DCOLOR_XRGB(128, 96, 0), false},
    {"texbem, COUNT3 | PROJECTED", kTexbem, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 4, D3DCOLOR_XRGB(128, 96, 0), false},
    // Stage 1 (red) by (64, 32) through 0.5 * identity, stage 3 (green)
    // by (-32, 64) through the swap of u and v times 0.5: 16 texels right
    // on stage 1, 8 up on stage 3.
    {"two texbems", kTwoTexbems, 0, 1, D3DCOLOR_XRGB(128, 32, 0), true},
};

// Each row the ways it is drawn: its textures and shader made for the pass
// and released after it.
std::vector<ReadBackCase> TexbemCases()
{
    std::vector<ReadBackCase> cases;
    for (const TexbemRow& row : kTexbemRows) {
        for (const Way way : {Way::Declared, Way::Pretransformed, Way::VertexShader}) {
            if (way != Way::Declared && !row.allWays)
                continue;
            const bool two = row.shader == kTwoTexbems;
            cases.push_back({row.name,
                [row, way, two](IDirect3DDevice9* d) {
                    SCOPED_TRACE(NameOf(way));
                    // Each texture made and filled after the one before is
                    // bound, as a program loading its textures does.
                    IDirect3DTexture9* bump0 = BumpTexture(d, 0, 64, 32);
                    IDirect3DTexture9* colour1 = CoordinateTexture(d, 1, two ? 0xFFFF0000 : 0xFFFFFFFF);
                    IDirect3DTexture9* bump2 = two ? BumpTexture(d, 2, -32, 64) : nullptr;
                    IDirect3DTexture9* colour3 = two ? CoordinateTexture(d, 3, 0xFF00FF00) : nullptr;
                    SetBumpMatrix(d, 1, 0.5f, 0, 0, 0.5f);
                    SetBumpMatrix(d, 3, 0, 0.5f, 0.5f, 0);
                    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, way == Way::VertexShader ? row.flags & D3DTTFF_PROJECTED : row.flags);
                    IDirect3DPixelShader9* shader = BindPixelShader(d, row.shader);
                    DrawQuad(d, way, row.w, (row.flags & 0xFF) == D3DTTFF_COUNT3);
                    d->SetPixelShader(nullptr);
                    if (shader)
                        shader->Release();
                    for (DWORD stage = 0; stage < 4; ++stage)
                        d->SetTexture(stage, nullptr);
                    for (IDirect3DTexture9* texture : {bump0, colour1, bump2, colour3})
                        if (texture)
                            texture->Release();
                },
                {{16, 16, row.at16}}, 1});
        }
    }
    return cases;
}

} // namespace

// texbem offsets stage m's coordinate by its bump-environment matrix times
// the perturbation it reads. A projected stage's coordinate reaches the
// shader divided by its last one (D3DTTFF_PROJECTED divides before the
// rasteriser), so the offset is added after the division; two texbems each
// use their own stage's matrix; and a shader samples its textures past the
// fixed cascade (every stage after the first, their COLOROP DISABLE by
// default) whatever texture was made and filled after them. Every texel
// read back names the texel sampled.
TEST_F(BumpMapTest, TexbemOffsetsTheStagesCoordinateAsDirect3DDoes)
{
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        RunReadBackCases(TexbemCases());
        QEL::SetGenerateGLSLDefault(before);
    }
}

// The same passes one after another on one device, each with shaders and
// textures made after the last pass released its own, presented between
// passes (forwards, then backwards): nothing of a released shader (its
// program's samplers, the bump matrices it was sent, the stages its texbem
// read) reaches the next.
TEST_F(BumpMapTest, TexbemPassesAfterReleasedShadersDrawAsOnAFreshDevice)
{
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        std::vector<ReadBackCase> cases = TexbemCases();
        RunReadBackCasesOnOneDevice(cases);
        std::reverse(cases.begin(), cases.end());
        RunReadBackCasesOnOneDevice(cases);
        QEL::SetGenerateGLSLDefault(before);
    }
}
