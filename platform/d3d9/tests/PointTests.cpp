// Point sizes as Direct3D 9 documents them: POINTSIZE clamped to
// POINTSIZE_MIN and POINTSIZE_MAX, distance scaling of untransformed points
// by POINTSCALE_A, B and C over the whole eye distance, and a vertex
// shader's oPts, on both shader paths.
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <string>
#include <vector>

namespace {

using d3d9_test::FloatBits;

// One row of the 64 x 64 back buffer through the point's centre: the width
// of what the white point covers.
int PointWidth(IDirect3DDevice9* device)
{
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back)
        return -1;
    const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(device, back);
    back->Release();
    int width = 0;
    for (int x = 0; x < 64; ++x)
        width += (pixels[32 * 64 + size_t(x)] & 0xFFFFFF) == 0xFFFFFF;
    return width;
}

class PointTest : public d3d9_test::DrawingDeviceTest {
protected:
    // A fresh drawing device whose shaders go through the given translation path.
    bool ReopenOnPath(bool glsl)
    {
        mDevice->Release();
        QEL::SetGenerateGLSLDefault(glsl);
        mDevice = MakeDevice();
        mMac = static_cast<IDirect3DDevice_Mac*>(mDevice);
        if (!mDevice)
            return false;
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        return true;
    }
};

// Untransformed points stand at eye distance 4 straight ahead, so the view
// of a 64-pixel-high viewport sizes a scaled point of size S as
// 64 * S * sqrt(1 / (A + 4 B + 16 C)).
TEST_F(PointTest, PointSizesAreClampedToTheirRangeAndScaledByEyeDistance)
{
    struct Row {
        const char* name;
        bool pretransformed;
        float size, minimum, maximum;
        bool scale;
        float a, b, c;
        int expected;
    };
    const Row rows[] = {
        {"the size as set", true, 8, 1, 64, false, 1, 0, 0, 8},
        {"clamped to the maximum", true, 8, 1, 4, false, 1, 0, 0, 4},
        {"raised to the minimum", true, 2, 6, 64, false, 1, 0, 0, 6},
        {"a minimum above the maximum wins", true, 2, 12, 6, false, 1, 0, 0, 12},
        {"a minimum above the maximum wins over a larger size", true, 20, 12, 6, false, 1, 0, 0, 12},
        {"a scaled point, the minimum above the maximum", false, 0.5f, 12, 6, true, 0, 0, 1, 12},
        {"an untransformed point unscaled", false, 8, 1, 64, false, 1, 0, 0, 8},
        {"scaled by the square of the distance", false, 0.5f, 1, 64, true, 0, 0, 1, 8},
        {"scaled by A alone", false, 0.25f, 1, 64, true, 1, 0, 0, 16},
        {"scaled by the distance", false, 0.5f, 1, 64, true, 0, 4, 0, 8},
        {"scaled, then clamped to the maximum", false, 0.5f, 1, 6, true, 0, 0, 1, 6},
        {"scaled, then raised to the minimum", false, 0.125f, 10, 64, true, 0, 0, 1, 10},
        {"a pre-transformed point is never scaled", true, 8, 1, 64, true, 0, 0, 1, 8},
    };
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 10);
    mDevice->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const d3d9_test::RhwColour screenPoint{32, 32, 0.5f, 1, d3d9_test::kWhite};
    const d3d9_test::XyzColour worldPoint{0, 0, 4, d3d9_test::kWhite};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(row.size));
        mDevice->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(row.minimum));
        mDevice->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(row.maximum));
        mDevice->SetRenderState(D3DRS_POINTSCALEENABLE, row.scale);
        mDevice->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(row.a));
        mDevice->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(row.b));
        mDevice->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(row.c));
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
        if (row.pretransformed) {
            mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &screenPoint, sizeof screenPoint), D3D_OK);
        } else {
            mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &worldPoint, sizeof worldPoint), D3D_OK);
        }
        const int width = PointWidth(mDevice);
        EXPECT_GE(width, row.expected - 1);
        EXPECT_LE(width, row.expected + 1);
    }
}

// A scaled point goes by its whole eye distance, sqrt(Xe^2 + Ye^2 + Ze^2):
// a point 3 to the side of one straight ahead at 4 stands 5 from the eye.
TEST_F(PointTest, AScaledPointGoesByItsWholeEyeDistance)
{
    struct Row {
        const char* name;
        float x, b, c;
        bool indexed;
        int expected;
    };
    const Row rows[] = {
        {"by the square of the distance, to the right", 3, 0, 1, false, 6},   // 64 * 0.5 / 5
        {"by the square of the distance, to the left", -3, 0, 1, false, 6},
        {"by the distance", 3, 1, 0, false, 14},                                // 64 * 0.5 / sqrt(5)
        {"by the distance, from an index buffer", 3, 1, 0, true, 14},
        {"straight ahead for comparison", 0, 0, 1, false, 8},                   // 64 * 0.5 / 4
    };
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 10);
    mDevice->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.5f));
    mDevice->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0));
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mDevice->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(row.b));
        mDevice->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(row.c));
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
        // The point drawn is the second: the first, which nothing draws, lies far off.
        const d3d9_test::XyzColour points[2] = {{0, 0, 9, d3d9_test::kWhite}, {row.x, 0, 4, d3d9_test::kWhite}};
        if (row.indexed) {
            const WORD index = 1;
            ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_POINTLIST, 0, 2, 1, &index, D3DFMT_INDEX16, points, sizeof points[0]), D3D_OK);
        } else {
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &points[1], sizeof points[0]), D3D_OK);
        }
        const int width = PointWidth(mDevice);
        EXPECT_GE(width, row.expected - 1);
        EXPECT_LE(width, row.expected + 1);
    }
}

TEST_F(PointTest, AVertexShadersPointSizeOutputSizesItsPoints)
{
    const std::vector<uint32_t> tokens = qo_test::AssembleShader(
        "vs_2_0\ndcl_position v0\ndef c0, 10, 1, 0, 0\nmov oPos, v0\nmov oD0, c0.y\nmov oPts, c0.x");
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const float point[4] = {0, 0, 0.5f, 1};
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        ASSERT_TRUE(ReopenOnPath(glsl));
        mDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(3));
        IDirect3DVertexShader9* shader = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        mDevice->SetVertexDeclaration(declaration);
        mDevice->SetVertexShader(shader);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof point), D3D_OK);
        int width = PointWidth(mDevice);
        EXPECT_GE(width, 9);
        EXPECT_LE(width, 11);
        // Without the shader the point-size state sizes the points again.
        mDevice->SetVertexShader(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        const d3d9_test::RhwColour screenPoint{32, 32, 0.5f, 1, d3d9_test::kWhite};
        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &screenPoint, sizeof screenPoint), D3D_OK);
        width = PointWidth(mDevice);
        EXPECT_GE(width, 2);
        EXPECT_LE(width, 4);
        declaration->Release();
        shader->Release();
    }
}

// A shader's size is kept in POINTSIZE_MIN to POINTSIZE_MAX as the
// point-size state is.
TEST_F(PointTest, AVertexShadersPointSizeIsKeptInThePointSizeRange)
{
    const std::vector<uint32_t> tokens = qo_test::AssembleShader(
        "vs_2_0\ndcl_position v0\ndef c1, 1, 1, 1, 1\nmov oPos, v0\nmov oD0, c1\nmov oPts, c0.x");
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const float point[4] = {0, 0, 0.5f, 1};
    struct Row {
        const char* name;
        float size, minimum, maximum;
        int expected;
    };
    const Row rows[] = {
        {"inside the range", 10, 1, 64, 10},
        {"clamped to the maximum", 10, 1, 6, 6},
        {"raised to the minimum", 2, 8, 64, 8},
        {"a range of one size", 20, 5, 5, 5},
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        ASSERT_TRUE(ReopenOnPath(glsl));
        IDirect3DVertexShader9* shader = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        ASSERT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &shader), D3D_OK);
        ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        mDevice->SetVertexDeclaration(declaration);
        mDevice->SetVertexShader(shader);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const float size[4] = {row.size, 0, 0, 0};
            mDevice->SetVertexShaderConstantF(0, size, 1);
            mDevice->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(row.minimum));
            mDevice->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(row.maximum));
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof point), D3D_OK);
            const int width = PointWidth(mDevice);
            EXPECT_GE(width, row.expected - 1);
            EXPECT_LE(width, row.expected + 1);
        }
        mDevice->SetVertexShader(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        declaration->Release();
        shader->Release();
    }
}

} // namespace
