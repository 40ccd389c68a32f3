// Sampler states on every sampler a pixel shader reads, as a Windows program
// sets them: the fixed cascade ends at stage 1 by default (its COLOROP is
// DISABLE), yet a ps_2_0 reading s1 - s3 samples with those samplers' own
// filters and address modes. Read back through GetRenderTargetData.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <string>
#include <vector>

using d3d9_test::ReadBackCase;

namespace {

class SamplerUnitTest : public d3d9_test::Direct3DTest {};

// A width x 1 texture whose texel x is (8x, 0, 0) (or, for a width of 2,
// black then white), in the given pool and bound to the sampler.
IDirect3DTexture9* RampTexture(IDirect3DDevice9* d, DWORD sampler, UINT width, D3DPOOL pool)
{
    IDirect3DTexture9* texture = nullptr;
    const DWORD usage = pool == D3DPOOL_DEFAULT ? DWORD(D3DUSAGE_DYNAMIC) : 0u;
    EXPECT_EQ(d->CreateTexture(width, 1, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
        ADD_FAILURE() << "LockRect";
        texture->Release();
        return nullptr;
    }
    D3DCOLOR* row = static_cast<D3DCOLOR*>(locked.pBits);
    for (UINT x = 0; x < width; ++x)
        row[x] = width == 2 ? (x == 0 ? D3DCOLOR_XRGB(0, 0, 0) : D3DCOLOR_XRGB(255, 255, 255)) : D3DCOLOR_XRGB(x * 8, 0, 0);
    texture->UnlockRect(0);
    d->SetTexture(sampler, texture);
    return texture;
}

// A pre-transformed quad over the whole 64 x 64 target whose u runs from 0
// to uEnd across it (v 0.5), drawn through "texld r0, t0, s<sampler>".
void DrawSampled(IDirect3DDevice9* d, DWORD sampler, float uEnd)
{
    const std::string text = "ps_2_0\ndcl t0.xy\ndcl_2d s" + std::to_string(sampler) + "\ntexld r0, t0, s" +
                             std::to_string(sampler) + "\nmov oC0, r0";
    const std::vector<uint32_t> tokens = qo_test::AssembleShader(text.c_str());
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
    d->SetPixelShader(shader);
    const float v[4][6] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0.5f}, {63.5f, -0.5f, 0.5f, 1, uEnd, 0.5f},
                           {-0.5f, 63.5f, 0.5f, 1, 0, 0.5f}, {63.5f, 63.5f, 0.5f, 1, uEnd, 0.5f}};
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
    d->SetPixelShader(nullptr);
    shader->Release();
}

} // namespace

// Pixel x's centre samples u = uEnd (x + 0.5) / 64. On a 32-texel ramp
// with u from 0 to 2, pixel 48 lies at the centre of texel 48 past the
// texture's start: clamped it reads the last texel (248), wrapped texel 16
// (128), mirrored texel 15 (120), and with a border the border colour. On
// the black-and-white pair stretched over the target, pixel 24 lies at
// texel coordinate 0.77: point sampling (the default) reads black, linear
// 27 % of the way to white.
TEST_F(SamplerUnitTest, EverySamplerAPixelShaderReadsTakesItsOwnStates)
{
    struct Row {
        const char* name;
        UINT width;
        float uEnd;
        std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> states;
        D3DCOLOR at48;  // expected at pixel (48, 32) (pixel 24 for the pair)
        int tolerance;
    };
    const Row rows[] = {
        {"CLAMP", 32, 2, {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}}, D3DCOLOR_XRGB(248, 0, 0), 1},
        {"WRAP (the default)", 32, 2, {}, D3DCOLOR_XRGB(128, 0, 0), 1},
        {"MIRROR", 32, 2, {{D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR}}, D3DCOLOR_XRGB(120, 0, 0), 1},
        {"BORDER", 32, 2, {{D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER}, {D3DSAMP_BORDERCOLOR, D3DCOLOR_XRGB(0, 0, 255)}},
            D3DCOLOR_XRGB(0, 0, 255), 1},
        {"POINT (the default)", 2, 1, {}, D3DCOLOR_XRGB(0, 0, 0), 1},
        {"LINEAR", 2, 1, {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}},
            D3DCOLOR_XRGB(68, 68, 68), 4},
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        const bool before = QEL::SetGenerateGLSLDefault(glsl);
        std::vector<ReadBackCase> cases;
        for (const Row& row : rows) {
            for (const DWORD sampler : {1u, 3u}) {
                for (const D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
                    const int x = row.width == 2 ? 24 : 48;
                    cases.push_back({row.name,
                        [row, sampler, pool](IDirect3DDevice9* d) {
                            SCOPED_TRACE("sampler " + std::to_string(sampler) + (pool == D3DPOOL_DEFAULT ? ", default pool" : ", managed"));
                            for (const auto& [state, value] : row.states)
                                d->SetSamplerState(sampler, state, value);
                            IDirect3DTexture9* texture = RampTexture(d, sampler, row.width, pool);
                            DrawSampled(d, sampler, row.uEnd);
                            d->SetTexture(sampler, nullptr);
                            if (texture)
                                texture->Release();
                        },
                        {{x, 32, row.at48}}, row.tolerance});
                }
            }
        }
        RunReadBackCases(cases);
        QEL::SetGenerateGLSLDefault(before);
    }
}
