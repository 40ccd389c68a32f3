// DEPTHBIAS moves a polygon's depth by that much of the depth range, on
// every depth buffer format: the second of two quads at the same depth
// passes a LESS test only when its bias brings it nearer.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <string>

namespace {

using d3d9_test::FloatBits;

class DepthBiasTest : public d3d9_test::Direct3DTest {};

TEST_F(DepthBiasTest, TheBiasMovesThePolygonsDepthByThatMuchOfTheRangeOnEveryDepthFormat)
{
    // A red quad at redZ, then a green one at greenZ moved by the bias.
    struct Row {
        float redZ, greenZ, bias;
        D3DCOLOR expected;
    };
    const Row rows[] = {
        {0.5f, 0.5f, 0, d3d9_test::kRed},          {0.5f, 0.5f, -0.01f, d3d9_test::kGreen},
        {0.5f, 0.5f, 0.01f, d3d9_test::kRed},      {0.5f, 0.5f, -0.0005f, d3d9_test::kGreen},
        {0.5f, 0.5f, 0.0005f, d3d9_test::kRed},
        // The amount: 0.45 + 0.04 stays before 0.5, 0.45 + 0.06 goes behind it.
        {0.5f, 0.45f, 0.04f, d3d9_test::kGreen},   {0.5f, 0.45f, 0.06f, d3d9_test::kRed},
        {0.5f, 0.55f, -0.04f, d3d9_test::kRed},    {0.5f, 0.55f, -0.06f, d3d9_test::kGreen},
        {0.25f, 0.125f, 0.1f, d3d9_test::kGreen},  {0.25f, 0.125f, 0.15f, d3d9_test::kRed},
    };
    const struct {
        const char* name;
        D3DFORMAT format;
    } formats[] = {{"D16", D3DFMT_D16}, {"D24S8", D3DFMT_D24S8}, {"D24X8", D3DFMT_D24X8}, {"D32", D3DFMT_D32}};
    for (const auto& format : formats) {
        // The device's own depth buffer, then a depth surface of the format made and set.
        for (const bool made : {false, true}) {
            D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, made ? D3DFMT_D24S8 : format.format);
            IDirect3DDevice9* device = MakeDevice(&parameters);
            ASSERT_NE(device, nullptr) << format.name;
            IDirect3DSurface9* depth = nullptr;
            if (made) {
                ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, format.format, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK)
                    << format.name;
                ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
            }
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            IDirect3DSurface9* back = nullptr;
            ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << format.name << (made ? " made" : " of the device") << ", red at " << row.redZ
                                                << ", green at " << row.greenZ << ", bias " << row.bias);
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
                for (const D3DCOLOR colour : {d3d9_test::kRed, d3d9_test::kGreen}) {
                    const float z = colour == d3d9_test::kGreen ? row.greenZ : row.redZ;
                    const d3d9_test::RhwColour quad[4] = {{0, 0, z, 1, colour}, {64, 0, z, 1, colour}, {0, 64, z, 1, colour}, {64, 64, z, 1, colour}};
                    device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(colour == d3d9_test::kGreen ? row.bias : 0.0f));
                    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
                }
                const D3DCOLOR got = d3d9_test::ReadTarget(device, back)[32 * 64 + 32];
                EXPECT_TRUE(d3d9_test::ColourNear(got, row.expected, 1)) << d3d9_test::ColourText(got);
            }
            device->SetRenderState(D3DRS_DEPTHBIAS, 0);
            back->Release();
            if (depth) {
                device->SetDepthStencilSurface(nullptr);
                depth->Release();
            }
            EXPECT_EQ(device->Release(), 0u);
        }
    }
}

} // namespace
