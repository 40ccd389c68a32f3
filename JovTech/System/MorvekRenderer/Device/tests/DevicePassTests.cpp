// Render passes on the device: a render-target texture with a depth buffer
// cleared and drawn into from buffer records, the targets put back after the
// pass, occlusion queries that count the drawn pixels, and cube-face targets.
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <cstring>
#include <vector>

using namespace Morvek;
using renderer_test::Calls;
using renderer_test::DeviceTest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Laid out to match the vertex format the fixture creates: 12 bytes of position, 4 of colour and 8
// of texture coordinates make a stride of 24. SetUp copies these structs straight into the vertex
// buffer, so a change here needs the same change in the format flags.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The lower-left half of the target, in clip space, at depth 0.5.
const Vertex kTriangle[3] = {{-1, -1, 0.5f, kRed, 0, 0}, {-1, 1, 0.5f, kRed, 0, 0}, {1, -1, 0.5f, kRed, 0, 0}};

// Gives each test a device, a 24-byte vertex format and a buffer holding kTriangle. TearDown
// releases the buffer and the format before the base class tears down, while the device they were
// made on is still there.
class PassTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Writes the stride as well as the format, so it has to come before the buffer is created
        // with that stride.
        format.CreateFromFlags(kFormatPosition3 | kFormatColour | kFormatTexCoord, &stride);
        vertices = VertexBuffer::Create(3, stride, 0, false);
        ASSERT_NE(vertices, nullptr);
        void* data = nullptr;
        ASSERT_TRUE(vertices->Lock(0, 0, &data, 0));
        std::memcpy(data, kTriangle, sizeof kTriangle);
        vertices->Unlock();
    }
    void TearDown() override
    {
        VertexBuffer::Delete(vertices);
        format.Destroy();
        DeviceTest::TearDown();
    }

    // Plain drawing of the vertex colour: no lighting (the table's default
    // is lit, as the device's), no culling; undone by the revert.
    void DrawTriangle()
    {
        // Making TRUE the default first ensures that the FALSE below differs from the current
        // value; a revertable state equal to the current one is not sent to the device.
        device->SetDefaultRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRevertableRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        const ImmediatePrimitive primitive{D3DPT_TRIANGLELIST, 0, 1, stride, vertices, &format};
        EXPECT_EQ(device->DrawImmediate(primitive), D3D_OK);
        device->RevertToDefaultRenderStates();
    }

    std::vector<uint32_t> ReadTarget(TextureResource* target)
    {
        // The size check in this method does not stop the test, so callers assert the size
        // themselves before they index into the pixels.
        std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(recorded, target);
        EXPECT_EQ(pixels.size(), size_t(target->width) * target->height);
        return pixels;
    }

    VertexFormat format;
    uint32_t stride = 0;
    VertexBuffer* vertices = nullptr;
};

} // namespace

// Follows one whole pass: bind and clear, draw under a query, end, then check bindings and pixels.
// Depth is cleared to 0 and the device is created with a greater-or-equal depth test, so the
// triangle at depth 0.5 passes.
TEST_F(PassTest, APassIntoATextureClearsDrawsAndPutsTheBackBufferBack)
{
    TextureResource* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, &target), 1u);
    EXPECT_EQ(stride, 24u);
    DepthBuffer depth;
    ASSERT_EQ(depth.Init(32, 32, D3DFMT_D24S8), D3D_OK);
    // GetBackBuffer hands out a reference, which ReleaseSurface gives back at the end of the test.
    IDirect3DSurface9* back = device->GetBackBuffer();
    ASSERT_NE(back, nullptr);

    IDirect3DQuery9* query = nullptr;
    ASSERT_TRUE(device->CreateOcclusionQuery(&query));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->BeginRenderPass(&target, 1, 0, &depth, kClearTarget | kClearDepth, blue, 0.0f, 0.0f, 0, 0, -1);
    EXPECT_EQ(device->GetBoundDepthStencil(), depth.surface);
    // The query opens after the pass has cleared and closes before it ends, so it covers the
    // triangle alone and can be compared with the count of red pixels.
    Device::BeginQuery(&query);
    DrawTriangle();
    Device::EndQuery(&query);
    device->EndRenderPass();

    // Target 0 is the back buffer again, 1 to 3 unbound.
    EXPECT_EQ(device->GetBoundTarget(0), back);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(device->GetBoundTarget(i), nullptr) << i;
    IDirect3DSurface9* bound = nullptr;
    // Asks the wrapped device itself, since GetBoundTarget only tells what the renderer has
    // recorded. GetRenderTarget adds a reference, hence the Release below.
    ASSERT_EQ(recorded->Inner()->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, back);
    bound->Release();
    EXPECT_EQ(recorded->CallsOf({"SetRenderState"}).back(), "SetRenderState(22, 2)"); // the cull mode, always re-sent

    const std::vector<uint32_t> pixels = ReadTarget(target);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Pixels are stored row by row from the top: row 28, column 3 is index 28 * 32 + 3 = 899, near
    // the lower left corner.
    EXPECT_EQ(pixels[28 * 32 + 3], kRed);   // lower left
    EXPECT_EQ(pixels[3 * 32 + 28], kBlue);  // upper right: the clear
    int red = 0;
    for (uint32_t pixel : pixels)
        red += pixel == kRed;
    // Half of the 1024 pixels is 512; the lower bound leaves room for how the rasteriser treats
    // the diagonal edge.
    EXPECT_GT(red, 400);
    // The query counts exactly the pixels the triangle drew.
    EXPECT_EQ(Device::GetQueryResult(&query), red);

    Device::ReleaseQuery(&query);
    Device::ReleaseSurface(&back);
    depth.Release();
    EXPECT_EQ(depth.surface, nullptr);
    EXPECT_FALSE(depth.owned);
    TextureResource::Destroy(target);
}

// Draws the same triangle twice, once through DrawImmediate and once through a mesh with an index
// buffer, and expects identical images. Both passes share one depth buffer, which works because
// each pass clears it.
TEST_F(PassTest, AMeshDrawsFromItsIndexAndVertexBufferRecordsLikeTheImmediateDraw)
{
    const uint16_t indices[] = {0, 1, 2};
    IndexBuffer* indexBuffer = IndexBuffer::Create(3, 0, 3, 0, indices, nullptr, 0, false);
    ASSERT_NE(indexBuffer, nullptr);
    // The mesh borrows the fixture's vertex buffer through this local array, and the fixture's
    // format as its declaration; the fixture still owns and deletes both.
    VertexBuffer* streams[1] = {vertices};
    ModelMesh mesh;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
    mesh.primitiveCount = 1;
    mesh.vertexDeclaration = &format;
    mesh.vertexBufferCount = 1;
    mesh.vertexBuffers = streams;
    mesh.indexBuffer = indexBuffer;

    TextureResource* immediate = nullptr;
    TextureResource* geometry = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, &immediate), 1u);
    ASSERT_EQ(device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, &geometry), 1u);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    DepthBuffer depth;
    ASSERT_EQ(depth.Init(32, 32, D3DFMT_D24S8), D3D_OK);
    device->BeginRenderPass(&immediate, 1, 0, &depth, kClearTarget | kClearDepth, blue, 0.0f, 0.0f, 0, 0, -1);
    DrawTriangle();
    device->EndRenderPass();
    device->BeginRenderPass(&geometry, 1, 0, &depth, kClearTarget | kClearDepth, blue, 0.0f, 0.0f, 0, 0, -1);
    // The same states as in DrawTriangle, repeated because that helper would issue its own
    // immediate draw.
    device->SetDefaultRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRevertableRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    recorded->ClearCalls();
    device->DrawGeometry(&mesh, 0, 0, 0);
    device->RevertToDefaultRenderStates();
    device->EndRenderPass();
    // Stream 0 is bound with the 24-byte stride, one triangle (type 4, a triangle list) is drawn
    // from 3 vertices, and the stream is unbound again, so the draw leaves no vertex buffer behind
    // on the device.
    EXPECT_EQ(recorded->CallsOf({"DrawIndexedPrimitive", "SetStreamSource"}),
              (Calls{"SetStreamSource(0, ptr, 0, 24)", "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)", "SetStreamSource(0, null, 0, 0)"}));
    const std::vector<uint32_t> drawn = ReadTarget(geometry);
    EXPECT_EQ(drawn, ReadTarget(immediate));
    ASSERT_EQ(drawn.size(), 32u * 32u);
    EXPECT_EQ(drawn[28 * 32 + 3], kRed);

    // A mesh whose index buffer was never made draws nothing.
    mesh.indexBuffer = nullptr;
    recorded->ClearCalls();
    device->DrawGeometry(&mesh, 0, 0, 0);
    // The missing index buffer is noticed before any device call, so not even a stream is bound.
    EXPECT_TRUE(recorded->Calls().empty());

    // The borrowed pointers are taken out of the mesh before it goes out of scope, as TearDown
    // deletes the buffer and the format.
    mesh.vertexBuffers = nullptr;
    mesh.vertexBufferCount = 0;
    mesh.vertexDeclaration = nullptr;
    IndexBuffer::Delete(indexBuffer);
    depth.Release();
    TextureResource::Destroy(immediate);
    TextureResource::Destroy(geometry);
}

// Checks the stream order only, not pixels. The mesh takes stream 0, the instance buffer the next
// one, 1, and streams 2 to 7 are unbound. The extra buffer goes to stream 3 after that sweep;
// bound earlier, it would be unbound again.
TEST_F(PassTest, InstancedDrawsPutTheInstanceBufferAfterTheMeshStreams)
{
    VertexBuffer* streams[1] = {vertices};
    ModelMesh mesh;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
    mesh.primitiveCount = 2;
    mesh.vertexBufferCount = 1;
    mesh.vertexBuffers = streams;
    VertexBuffer* instances = VertexBuffer::Create(5, 64, 0, false);
    VertexBuffer* extra = VertexBuffer::Create(5, 4, 0, false);
    ASSERT_NE(instances, nullptr);
    recorded->ClearCalls();
    device->DrawGeometryInstanced(&mesh, instances, extra, &format);
    // The draw covers 10 primitives: the mesh's 2 times the 5 elements the instance buffer was
    // made with. The strides 64 and 4 tell the instance buffer from the extra one.
    EXPECT_EQ(recorded->CallsOf({"SetStreamSource", "DrawPrimitive"}),
              (Calls{"SetStreamSource(0, ptr, 0, 24)", "SetStreamSource(1, ptr, 0, 64)", "SetStreamSource(2, null, 0, 0)",
                     "SetStreamSource(3, null, 0, 0)", "SetStreamSource(4, null, 0, 0)", "SetStreamSource(5, null, 0, 0)",
                     "SetStreamSource(6, null, 0, 0)", "SetStreamSource(7, null, 0, 0)", "SetStreamSource(3, ptr, 0, 4)",
                     "DrawPrimitive(4, 0, 10)"}));
    mesh.vertexBuffers = nullptr;
    mesh.vertexBufferCount = 0;
    VertexBuffer::Delete(instances);
    VertexBuffer::Delete(extra);
}

// With no target list, a count of 0 and no depth buffer, the pass clears and draws into the back
// buffer already bound. That is 64 by 64, so (3, 60) lies at the lower left, inside the triangle,
// and (60, 3) at the upper right, outside it.
TEST_F(PassTest, DrawingStraightToTheBackBufferGivesTheSamePixels)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->BeginRenderPass(nullptr, 0, 0, nullptr, kClearTarget | kClearDepth, blue, 0.0f, 0.0f, 0, 0, -1);
    DrawTriangle();
    device->EndRenderPass();
    EXPECT_EQ(ReadPixel(3, 60), (renderer_test::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(60, 3), (renderer_test::Pixel{0, 0, 255, 255}));
}

TEST_F(PassTest, APassWithADepthBufferButNoTargetsChangesNoBinding)
{
    DepthBuffer depth;
    ASSERT_EQ(depth.Init(64, 64, D3DFMT_D24S8), D3D_OK);
    IDirect3DSurface9* before = device->GetBoundDepthStencil();
    recorded->ClearCalls();
    // A count of 1 with a null target list: target 0 keeps its binding, the depth buffer is
    // ignored, and no clear is asked for, so the null colour is not needed.
    device->BeginRenderPass(nullptr, 1, 0, &depth, 0, nullptr, 0.0f, 0.0f, 0, 0, -1);
    EXPECT_EQ(recorded->CountOf("SetDepthStencilSurface"), 0u);
    EXPECT_EQ(device->GetBoundDepthStencil(), before);
    // Targets above the count are unbound for the pass.
    EXPECT_EQ(recorded->CallsOf({"SetRenderTarget"}), (Calls{"SetRenderTarget(1, null)", "SetRenderTarget(2, null)", "SetRenderTarget(3, null)"}));
    device->EndRenderPass();
    depth.Release();
}

TEST_F(PassTest, ACubeFaceTargetIsClearedThroughItsFaceSurface)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(recorded->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
    // A record filled by hand on the stack around a cube texture. Nothing destroys it as a heap
    // record, so ReleaseTexture at the end drops the texture.
    TextureResource record;
    record.texture = cube;
    record.width = record.height = 16;
    TextureResource* targets[1] = {&record};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The last argument picks the cube face, here 2; the passes into plain textures give -1.
    device->BeginRenderPass(targets, 1, 0, nullptr, kClearTarget, green, 1.0f, 0.0f, 0, 0, 2);
    device->EndRenderPass();

    IDirect3DSurface9* face = nullptr;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(record.GetSurface(&face, &desc, 0, 2), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    IDirect3DSurface9* copy = nullptr;
    // A default-pool render target cannot be locked for reading, so the face is copied into a
    // system-memory surface, which must have the same size and format.
    ASSERT_EQ(recorded->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(recorded->GetRenderTargetData(face, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pixel 5 of the first row, so the row pitch does not matter; the value is opaque green in
    // ARGB order.
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[5], 0xFF00FF00u);
    copy->UnlockRect();
    copy->Release();
    face->Release();
    record.ReleaseTexture();
}

// CreateRenderTarget returns 1 for the single-level texture made here and 0 when it fails. The
// recorded call shows the size passed on without rounding to powers of two: 17 by 9, one level,
// usage 1 (render target), format 21 (A8R8G8B8), pool 0 (default).
TEST_F(PassTest, ARenderTargetOfAnOddSizeReportsItsLevels)
{
    TextureResource* one = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(17, 9, D3DFMT_A8R8G8B8, &one), 1u);
    EXPECT_EQ(one->width, 17u);
    EXPECT_EQ(one->height, 9u);
    EXPECT_EQ(one->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(recorded->CallsOf({"CreateTexture"}), (Calls{"CreateTexture(17, 9, 1, 1, 21, 0, ptr, null)"}));
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, nullptr), 0u);
    TextureResource::Destroy(one);

    // A refused texture still leaves a record with a null texture in the caller's slot, so a
    // caller has to destroy it even after a return of 0.
    recorded->ForceResult("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    TextureResource* failed = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, &failed), 0u);
    ASSERT_NE(failed, nullptr); // the record stays in the slot
    EXPECT_EQ(failed->texture, nullptr);
    TextureResource::Destroy(failed);
}
