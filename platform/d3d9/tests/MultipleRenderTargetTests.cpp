// Multiple render targets: the caps count the GL's draw buffers (up to
// Direct3D's four), targets 1 to 3 attach beside target 0, and a pixel
// shader's oC1 to oC3 reach them, through ARB programs and GLSL alike.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <vector>

namespace {

constexpr D3DCOLOR kColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

class MultipleRenderTargetTest : public d3d9_test::Direct3DTest {
protected:
    D3DCOLOR ReadFirstPixel(IDirect3DDevice9* device, IDirect3DSurface9* target)
    {
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
        if (!copy)
            return 0;
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const D3DCOLOR pixel = static_cast<const D3DCOLOR*>(locked.pBits)[16 * 8 + 8];
        copy->UnlockRect();
        copy->Release();
        return pixel;
    }

};

TEST_F(MultipleRenderTargetTest, APixelShaderWritesEachColourIntoItsOwnTarget)
{
    struct RhwVertex {
        float x, y, z, rhw;
    };
    const RhwVertex quad[4] = {{0, 0, 0.5f, 1}, {16, 0, 0.5f, 1}, {0, 16, 0.5f, 1}, {16, 16, 0.5f, 1}};
    qo_test::ShaderAssembler assembler;
    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(assembler.Assemble("ps_2_0\n"
                                   "def c0, 1, 0, 0, 1\n def c1, 0, 1, 0, 1\n def c2, 0, 0, 1, 1\n def c3, 1, 1, 0, 1\n"
                                   "mov oC1, c1\n mov oC2, c2\n mov oC3, c3\n mov oC0, c0",
                                   &tokens, &error))
        << error;
    for (const bool glsl : {false, true}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB programs");
        QEL::SetGenerateGLSLDefault(glsl);
        IDirect3DDevice9* device = MakeDevice();
        ASSERT_NE(device, nullptr);
        D3DCAPS9 caps{};
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        ASSERT_EQ(caps.NumSimultaneousRTs, 4u) << "the GL has eight draw buffers";

        IDirect3DTexture9* textures[4] = {};
        IDirect3DSurface9* targets[4] = {};
        for (DWORD i = 0; i < 4; ++i) {
            ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &textures[i], nullptr), D3D_OK);
            ASSERT_EQ(textures[i]->GetSurfaceLevel(0, &targets[i]), D3D_OK);
            ASSERT_EQ(device->SetRenderTarget(i, targets[i]), D3D_OK);
        }
        IDirect3DSurface9* bound = nullptr;
        ASSERT_EQ(device->GetRenderTarget(3, &bound), D3D_OK);
        EXPECT_EQ(bound, targets[3]);
        bound->Release();

        IDirect3DPixelShader9* shader = nullptr;
        ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        device->SetPixelShader(shader);
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwVertex)), D3D_OK);
        device->SetPixelShader(nullptr);
        for (DWORD i = 1; i < 4; ++i)
            ASSERT_EQ(device->SetRenderTarget(i, nullptr), D3D_OK);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ReadFirstPixel(device, targets[i]), kColours[i]) << "target " << i;

        shader->Release();
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
        back->Release();
        for (int i = 0; i < 4; ++i) {
            targets[i]->Release();
            textures[i]->Release();
        }
        EXPECT_EQ(device->Release(), 0u);
    }
}

} // namespace
