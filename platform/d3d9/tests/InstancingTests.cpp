// Instanced drawing: stream 0's indexed geometry drawn once per instance,
// with the instance streams stepping once every divisor instances; the
// stream-frequency settings Direct3D refuses, and streams up to MaxStreams.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <cstring>
#include <vector>

namespace {

// Read by the GPU as it lies in memory: 12 bytes, with the offset at byte 0 and the colour at byte
// 8. The vertex declaration and the stride of stream 1 depend on this layout.
struct Instance {
    float dx, dy;
    D3DCOLOR colour;
};

// Gives each test a device of its own. The final Release has to return 0, so a test must give back
// whatever references it took on the device, or it fails in TearDown.
class InstancingTest : public d3d9_test::Direct3DTest {
protected:
    void SetUp() override
    {
        Direct3DTest::SetUp();
        mDevice = MakeDevice();
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no device to
        // release.
        if (mDevice) {
            EXPECT_EQ(mDevice->Release(), 0u);
        }
        Direct3DTest::TearDown();
    }
    // Packs the first three bytes as red, green and blue, so 255, 0, 0 becomes 0xFFFF0000. Alpha
    // is forced to 0xFF, so these comparisons say nothing about the alpha in the target.
    D3DCOLOR Pixel(int x, int y)
    {
        const auto p = ReadPixel(x, y, 64);
        return 0xFF000000u | (D3DCOLOR{p[0]} << 16) | (D3DCOLOR{p[1]} << 8) | p[2];
    }

    IDirect3DDevice9* mDevice = nullptr;
};

TEST_F(InstancingTest, StreamFrequenciesAreCheckedAndReadBack)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(mDevice->GetDeviceCaps(&caps), D3D_OK);
    // The rows for streams 15 and 16 below count on this limit: 15 is the last valid stream and 16
    // the first invalid one.
    ASSERT_EQ(caps.MaxStreams, 16u);
    // The rows share one device and run in order, so settings build up. When the fifth row is
    // refused, stream 0 must still read back as indexed data with count 3, left by the first row.
    // Reordering the rows changes what the refused ones are compared with.
    const struct {
        UINT stream, setting;
        HRESULT expected;
    } rows[] = {
        {0, D3DSTREAMSOURCE_INDEXEDDATA | 3, D3D_OK},
        {1, D3DSTREAMSOURCE_INSTANCEDATA | 2, D3D_OK},
        {15, D3DSTREAMSOURCE_INSTANCEDATA | 1, D3D_OK},
        {2, D3DSTREAMSOURCE_INDEXEDDATA | 3, D3D_OK}, // a second geometry stream
        {0, D3DSTREAMSOURCE_INSTANCEDATA | 1, D3DERR_INVALIDCALL},
        {1, D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA | 1, D3DERR_INVALIDCALL},
        {1, D3DSTREAMSOURCE_INSTANCEDATA, D3D_OK}, // a count of 0 with either kind, as Direct3D 9 takes it
        {0, D3DSTREAMSOURCE_INDEXEDDATA, D3D_OK},
        {3, 0, D3DERR_INVALIDCALL},
        {16, 1, D3DERR_INVALIDCALL},
    };
    for (const auto& row : rows) {
        UINT before = 0;
        // If the old setting can't be read, as for a stream out of range, there is nothing to
        // compare afterwards and just the result of the set call is checked.
        const bool valid = mDevice->GetStreamSourceFreq(row.stream, &before) == D3D_OK;
        EXPECT_EQ(mDevice->SetStreamSourceFreq(row.stream, row.setting), row.expected) << row.stream << " " << std::hex << row.setting;
        UINT after = 0;
        if (valid) {
            ASSERT_EQ(mDevice->GetStreamSourceFreq(row.stream, &after), D3D_OK);
            EXPECT_EQ(after, row.expected == D3D_OK ? row.setting : before) << "a refused setting changes nothing";
        }
    }
    UINT setting = 0;
    // Stream 4 is in none of the rows above, so it still shows its initial setting.
    EXPECT_EQ(mDevice->GetStreamSourceFreq(4, &setting), D3D_OK);
    EXPECT_EQ(setting, 1u) << "every stream starts at 1";
    EXPECT_EQ(mDevice->GetStreamSourceFreq(4, nullptr), D3DERR_INVALIDCALL);

    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->SetStreamSource(15, buffer, 0, 16), D3D_OK);
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 1, stride = 0;
    ASSERT_EQ(mDevice->GetStreamSource(15, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer);
    EXPECT_EQ(stride, 16u);
    // GetStreamSource added a reference for the caller, separate from the one that came with
    // creating the buffer.
    bound->Release();
    EXPECT_EQ(mDevice->SetStreamSource(16, buffer, 0, 16), D3DERR_INVALIDCALL);
    // Unbound before the last release, so that the device doesn't keep the buffer in use.
    mDevice->SetStreamSource(15, nullptr, 0, 0);
    buffer->Release();
}

// A square at the centre, drawn four times, moved and coloured by each
// instance's element of stream 1 (with divisor 2, pairs of instances share one).
TEST_F(InstancingTest, IndexedGeometryIsDrawnOncePerInstanceWithItsInstanceData)
{
    // The vertex shader adds the instance's offset to the x and y of the vertex and passes the
    // instance's colour through, so position and colour on screen show which element was read.
    const std::vector<uint32_t> vs = qo_test::AssembleShader("vs_3_0\n dcl_position v0\n dcl_texcoord0 v1\n dcl_color0 v2\n"
                                                             " dcl_position o0\n dcl_color0 o1\n"
                                                             " add o0.xy, v0.xy, v1.xy\n mov o0.zw, v0.zw\n mov o1, v2");
    const std::vector<uint32_t> ps = qo_test::AssembleShader("ps_3_0\n dcl_color0 v0\n mov oC0, v0");
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &vertexShader), D3D_OK);
    ASSERT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.data()), &pixelShader), D3D_OK);
    // Stream 0 supplies the position and stream 1 the offset and colour, at the byte offsets of dx
    // and colour in Instance.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          {1, 8, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);

    // The half side of 0.2 keeps the moved squares apart. Around -0.5 a square spans -0.7 to -0.3,
    // which on a target 64 pixels wide is about pixel 9.6 to 22.4, so the sample at 16 is well
    // inside and the centre at 32 stays uncovered.
    const float square[4][3] = {{-0.2f, -0.2f, 0.5f}, {0.2f, -0.2f, 0.5f}, {-0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 0.5f}};
    const Instance instances[4] = {{-0.5f, 0.5f, 0xFFFF0000}, {0.5f, 0.5f, 0xFF00FF00}, {-0.5f, -0.5f, 0xFF0000FF}, {0.5f, -0.5f, 0xFFFFFFFF}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    IDirect3DVertexBuffer9* geometry = nullptr;
    IDirect3DVertexBuffer9* perInstance = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof square, 0, 0, D3DPOOL_MANAGED, &geometry, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof instances, 0, 0, D3DPOOL_MANAGED, &perInstance, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer, nullptr), D3D_OK);
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(geometry->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, square, sizeof square);
    geometry->Unlock();
    ASSERT_EQ(perInstance->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, instances, sizeof instances);
    perInstance->Unlock();
    ASSERT_EQ(indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices, sizeof indices);
    indexBuffer->Unlock();

    // Both triangles wind counter-clockwise on screen, which the default cull mode would drop.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The clears below touch just the colour target, so drawing must not depend on what the depth
    // buffer holds.
    mDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    mDevice->SetVertexDeclaration(declaration);
    mDevice->SetVertexShader(vertexShader);
    mDevice->SetPixelShader(pixelShader);
    mDevice->SetStreamSource(0, geometry, 0, sizeof square[0]);
    mDevice->SetStreamSource(1, perInstance, 0, sizeof(Instance));
    mDevice->SetIndices(indexBuffer);

    constexpr D3DCOLOR kClear = 0xFF000000;
    // Clip space y points up while pixel rows count down: an instance with dy 0.5 is centred on
    // row (1 - 0.5) * 32 = 16, the top pair of samples.
    const struct {
        UINT instances, divisor;
        D3DCOLOR topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {4, 1, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
        {4, 2, 0xFFFF0000, 0xFF00FF00, kClear, kClear}, // instances 0 and 1 at the first place, 2 and 3 at the second
        {4, 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, // a divisor of 0 steps as 1
        {1, 1, 0xFFFF0000, kClear, kClear, kClear}, // one instance still reads one element for all its vertices
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.instances << " instances, divisor " << c.divisor);
        // The number of instances is set on the geometry stream, the divisor on the instance
        // stream; both have to be in place before the draw.
        ASSERT_EQ(mDevice->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | c.instances), D3D_OK);
        ASSERT_EQ(mDevice->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | c.divisor), D3D_OK);
        // Without a clear for each case, the four squares of the first would still show where the
        // second expects an empty bottom half.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
        // The vertex and primitive counts describe one instance: 2 triangles here, so 8 in all
        // with four instances.
        ASSERT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(Pixel(16, 16), c.topLeft);
        EXPECT_EQ(Pixel(48, 16), c.topRight);
        EXPECT_EQ(Pixel(16, 48), c.bottomLeft);
        EXPECT_EQ(Pixel(48, 48), c.bottomRight);
        // Catches geometry drawn without its instance offset, which would land here.
        EXPECT_EQ(Pixel(32, 32), kClear) << "no instance at the centre";
    }
    // Back to one draw: the square at the centre, coloured by the first
    // element; a geometry count of 0 draws as one draw too.
    const Instance still[4] = {{0, 0, 0xFFFF00FF}, {0, 0, 0xFFFF00FF}, {0, 0, 0xFFFF00FF}, {0, 0, 0xFFFF00FF}};
    // With both frequencies at 1, stream 1 steps per vertex like stream 0, so vertices 0 to 3 can
    // each read an element. All four are alike, which keeps the square whole and in one colour.
    ASSERT_EQ(perInstance->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, still, sizeof still);
    perInstance->Unlock();
    for (const UINT geometryCount : {1u, 0u}) {
        SCOPED_TRACE(testing::Message() << "geometry count " << geometryCount);
        // The first pass uses the plain setting 1. The second keeps the kind bits beside the count
        // of 0, since a bare 0 is refused.
        mDevice->SetStreamSourceFreq(0, geometryCount == 1 ? 1 : D3DSTREAMSOURCE_INDEXEDDATA | geometryCount);
        mDevice->SetStreamSourceFreq(1, geometryCount == 1 ? 1 : D3DSTREAMSOURCE_INSTANCEDATA | geometryCount);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(Pixel(32, 32), 0xFFFF00FFu);
        // A square here would mean that the earlier offsets were still being read.
        EXPECT_EQ(Pixel(16, 16), kClear);
    }
    mDevice->SetStreamSourceFreq(0, 1);
    mDevice->SetStreamSourceFreq(1, 1);

    // Everything is unbound before it is released, so the device holds on to none of it when
    // TearDown checks its count.
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetStreamSource(1, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    mDevice->SetVertexShader(nullptr);
    mDevice->SetPixelShader(nullptr);
    mDevice->SetVertexDeclaration(nullptr);
    declaration->Release();
    indexBuffer->Release();
    perInstance->Release();
    geometry->Release();
    pixelShader->Release();
    vertexShader->Release();
}

} // namespace
