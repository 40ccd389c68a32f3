// Simulated cloth: which meshes draw as cloth, the packed vertices of a
// mesh's cloth data, the ring the draw callback uploads them into (appended
// within a frame, started again by a new frame, once per item and frame),
// and a simulation step's moved vertex in the read-back pixels.
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Morvek;
using renderer_test::Pixel;

namespace {

// A submesh with this submeshNameCrc draws as cloth even at level 0, provided the cloth switch is
// on and the mesh has cloth data.
constexpr uint32_t kAlwaysClothName = 0x6A7E8B34;

// A global because ReadSetting is passed as a plain function and can carry no state. Tests set it
// and then call ResetClothConfiguration, so that the new value is read.
double gClothLevelSetting = 0.0;
double ReadSetting(const char* key, double fallback, bool)
{
    // Any other key gets the caller's fallback, so the remaining settings keep their defaults.
    return std::strcmp(key, "ClothLevel") == 0 ? gClothLevelSetting : fallback;
}

// What a cloth simulation does with a mesh's data: a step writes the new
// vertices into A and swaps, so that drawing reads them from B.
struct ClothSimulationFake {
    // The source must hold byteLength bytes in the packed layout, not in that of the mesh's own
    // streams. A step of almost no time returns before the swap, so drawing goes on with the
    // previous vertices.
    static void Step(ClothRenderData* data, float dt, const void* vertices)
    {
        if (dt <= 0.00001f)
            return;
        std::memcpy(data->verticesA, vertices, data->byteLength);
        ClothRenderData::SwapBuffers(data);
    }
};

// The field order and the size of 16 bytes must match the first stream's elements: position at 0,
// weight at 12.
struct SkinnedVertex {
    float x, y, z, weight;
};

// A triangle in two streams: position and blend weight, then a colour.
struct ClothMesh {
    // The mesh points at the format and the streams array in this same object, so a ClothMesh must
    // not be copied or moved, and has to outlive the drawing of its items.
    ModelMesh mesh;
    VertexFormat format;
    VertexBuffer* streams[2] = {};

    // The key becomes the mesh's uniqueSubmeshNameCrc, which is also what the cloth data is
    // initialised with. Meshes used together in a test are given different keys.
    explicit ClothMesh(uint32_t key, const SkinnedVertex (&vertices)[3], uint32_t colour)
    {
        const VertexElement elements[3] = {{0, 0, kElementFloat3, 0, kUsagePosition, 0, 12},
                                           {0, 12, kElementFloat1, 0, kUsageBlendWeight, 0, 4},
                                           {1, 0, kElementColour, 0, kUsageColour, 0, 4}};
        format.CreateFromElements(7, elements, 3);
        streams[0] = VertexBuffer::Create(3, 16, 0, false);
        streams[1] = VertexBuffer::Create(3, 4, 0, false);
        Fill(streams[0], vertices, sizeof vertices);
        const uint32_t colours[3] = {colour, colour, colour};
        Fill(streams[1], colours, sizeof colours);
        static const uint16_t indices[3] = {0, 1, 2};
        mesh.indexBuffer = IndexBuffer::Create(3, 0, 3, 0, indices, nullptr, 0, false);
        mesh.vertexBuffers = streams;
        mesh.vertexBufferCount = 2;
        mesh.vertexDeclaration = &format;
        mesh.primitiveType = 4;
        mesh.primitiveCount = 1;
        mesh.uniqueSubmeshNameCrc = key;
        mesh.clothRender = 1;
    }
    ~ClothMesh()
    {
        VertexBuffer::Delete(streams[0]);
        VertexBuffer::Delete(streams[1]);
        IndexBuffer::Delete(mesh.indexBuffer);
    }
    // A void function of its own, because the fatal ASSERT macros cannot be used in a constructor.
    // A failed lock leaves this function but not its caller.
    static void Fill(VertexBuffer* buffer, const void* bytes, size_t size)
    {
        void* data = nullptr;
        ASSERT_TRUE(buffer->Lock(0, 0, &data, 0));
        std::memcpy(data, bytes, size);
        buffer->Unlock();
    }
};

// Covers the lower left of the picture, from −1 to 0 in x and y, which leaves the right half black
// until a vertex is moved.
const SkinnedVertex kTriangle[3] = {{-1, -1, 0.5f, 1}, {-1, 0, 0.5f, 1}, {0, -1, 0.5f, 1}};

// Sets up a device, a renderer object behind the global pointer, the cloth configuration and the
// item pool, and takes them down again in the order their references need.
class ClothTest : public renderer_test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        saved = gpMorvekGfx;
        gpMorvekGfx = &gfx;
        gfx.clothSwitch = true;
        // Moves the frame id on, because 0 in a data's uploadFrame is used below to mean not
        // uploaded in this frame.
        gfx.NextFrameId();
        gClothLevelSetting = 0.0;
        ResetClothConfiguration(ReadSetting);
        InitRenderItemPool();
    }
    void TearDown() override
    {
        // Items refer to their instances, so they go first. The rings are released before the base
        // class takes the device down.
        items.clear();
        instances.clear();
        ReleaseClothRings();
        ResetClothConfiguration(nullptr);
        gpMorvekGfx = saved;
        DeviceTest::TearDown();
    }

    // An item of the mesh in an instance that holds the mesh's cloth data.
    RenderItem* ClothItem(ClothMesh& cloth, ClothRenderData** dataOut = nullptr)
    {
        // The vector holds pointers, so an instance keeps its address for the items that refer to
        // it when the vector grows.
        instances.push_back(std::make_unique<ModelInstance>());
        ModelInstance* instance = instances.back().get();
        auto* data = new ClothRenderData;
        // The item is given the instance and the mesh but not this data; the key is what the data
        // and the mesh have in common.
        ClothRenderData::Init(data, cloth.mesh.uniqueSubmeshNameCrc, cloth.streams, &cloth.format);
        // An ASSERT would not compile here, since the function returns a value.
        EXPECT_TRUE(ModelInstance::AddClothRenderData(instance, data));
        RenderItem* item = AllocRenderItem(0);
        item->instance = instance;
        item->header->mesh = &cloth.mesh;
        item->drawCallback = new ClothRendererDrawCallback(item);
        // Items come from a pool, so the deleter is FreeRenderItem and not delete.
        items.push_back(std::unique_ptr<RenderItem, void (*)(RenderItem*)>(item, FreeRenderItem));
        if (dataOut)
            *dataOut = data;
        return item;
    }

    // Runs the draw callback directly with default-constructed variations, so no render pass or
    // sorting takes part.
    void Draw(RenderItem* item)
    {
        TessellationParameters tessellation;
        VertexShaderVariation vertex;
        PixelShaderVariation pixel;
        (*item->drawCallback)(tessellation, vertex, pixel);
    }

    MorvekGfx gfx;
    MorvekGfx* saved = nullptr;
    std::vector<std::unique_ptr<ModelInstance>> instances;
    std::vector<std::unique_ptr<RenderItem, void (*)(RenderItem*)>> items;
};

TEST_F(ClothTest, TheClothTestFollowsTheSwitchTheSettingTheCinematicAndTheAlwaysClothNames)
{
    ClothMesh plain(1, kTriangle, 0), always(2, kTriangle, 0);
    always.mesh.submeshNameCrc = kAlwaysClothName;
    // These are copies, so clearing clothRender further down does not touch the ClothMesh objects;
    // the buffers they point to still belong to those.
    ModelMesh meshes[2] = {plain.mesh, always.mesh};
    Model model{};
    model.meshCount = 2;
    model.meshes = meshes;

    struct Case {
        bool clothSwitch;
        double level;
        bool cinematic;
        bool plainCloth, alwaysCloth;
    };
    const Case cases[] = {
        {false, 1.0, true, false, false},   // the switch off: nothing, whatever the setting
        {true, 0.0, false, false, true},    // only the always-cloth names
        {true, 0.5, false, false, true},    // 0.5 reads as 0
        {true, 0.0, true, true, true},      // a cinematic plays
        {true, 2.0, false, true, true},
    };
    for (const Case& c : cases) {
        gfx.clothSwitch = c.clothSwitch;
        gClothLevelSetting = c.level;
        // Called for each row because the setting is read through this function; changing the
        // variable alone is not relied on.
        ResetClothConfiguration(ReadSetting);
        ClothCinematicSwitch() = c.cinematic;
        EXPECT_EQ(IsSimulatedClothMesh(&model, 0), c.plainCloth) << c.level;
        EXPECT_EQ(IsSimulatedClothMesh(&model, 1), c.alwaysCloth) << c.level;
    }
    // A mesh without cloth data never is.
    meshes[1].clothRender = 0;
    EXPECT_FALSE(IsSimulatedClothMesh(&model, 1));
    // Index 2 equals meshCount, one past the last mesh, and has to give false rather than read
    // beyond the array.
    EXPECT_FALSE(IsSimulatedClothMesh(&model, 2));
    // The switch outlives the test, so it is turned off again for the tests that follow.
    ClothCinematicSwitch() = false;
}

TEST_F(ClothTest, ThePackedVertexDropsBlendWeightsAndIndicesIntoOneStream)
{
    // Stream 0: position, blend weight, blend indices; stream 1: normal, uv.
    const VertexElement elements[5] = {{0, 0, kElementFloat3, 0, kUsagePosition, 0, 12},
                                       {0, 12, kElementFloat1, 0, kUsageBlendWeight, 0, 4},
                                       {0, 16, kElementUByte4, 0, kUsageBlendIndices, 0, 4},
                                       {1, 0, kElementFloat3, 0, kUsageNormal, 0, 12},
                                       {1, 12, kElementFloat2, 0, kUsageTexCoord, 0, 8}};
    VertexFormat format;
    format.CreateFromElements(9, elements, 5);
    // Of the first array just the 12 position bytes are copied below. The weight stays zero in the
    // stream, and the index byte is set to 7, which would show up in the packed floats if indices
    // were kept.
    const float first[5] = {1, 2, 3, 0.5f, 0}, second[5] = {0, 0, 1, 0.25f, 0.75f};
    std::vector<uint8_t> s0(2 * 20, 0), s1(2 * 20, 0);
    for (int v = 0; v < 2; ++v) {
        std::memcpy(&s0[v * 20], first, 12);
        s0[v * 20 + 16] = 7;
        std::memcpy(&s1[v * 20], second, 20);
    }
    VertexBuffer* streams[2] = {VertexBuffer::Create(2, 20, 0, false), VertexBuffer::Create(2, 20, 0, false)};
    ClothMesh::Fill(streams[0], s0.data(), s0.size());
    ClothMesh::Fill(streams[1], s1.data(), s1.size());

    ClothRenderData data;
    ClothRenderData::Init(&data, 5, streams, &format);
    EXPECT_EQ(data.noRing, 0);
    EXPECT_EQ(data.enabled, 1);
    // Position 12, normal 12 and uv 8 bytes make 32; the weight and index bytes are gone. Two
    // vertices take 64.
    EXPECT_EQ(data.stride, 32u);
    EXPECT_EQ(data.byteLength, 64u);
    ASSERT_NE(data.vertexFormat, nullptr);
    ASSERT_EQ(data.vertexFormat->count, 3u);
    const uint16_t usages[3] = {kUsagePosition, kUsageNormal, kUsageTexCoord};
    const uint16_t offsets[3] = {0, 12, 24};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(data.vertexFormat->elements[k]->usageBits, usages[k]);
        EXPECT_EQ(data.vertexFormat->elements[k]->offset, offsets[k]);
        EXPECT_EQ(data.vertexFormat->elements[k]->stream, 0);
    }
    float packed[8];
    // Reads the second vertex, 32 bytes in, so a wrong packed stride would show as well as a wrong
    // offset.
    std::memcpy(packed, data.verticesB + 32, sizeof packed);
    const float expected[8] = {1, 2, 3, 0, 0, 1, 0.25f, 0.75f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(packed[i], expected[i]) << i;
    // Both buffers start with the same vertices, so a swap before the first full write would still
    // draw the mesh.
    EXPECT_EQ(std::memcmp(data.verticesA, data.verticesB, 64), 0);
    ClothRenderData::Release(&data);
    VertexBuffer::Delete(streams[0]);
    VertexBuffer::Delete(streams[1]);
}

TEST_F(ClothTest, ItemsOfAFrameTakeConsecutiveRangesAndAreUploadedOncePerFrame)
{
    ClothMesh a(1, kTriangle, 0xFFFF0000), b(2, kTriangle, 0xFF00FF00);
    RenderItem* first = ClothItem(a);
    ClothRenderData* secondData = nullptr;
    RenderItem* second = ClothItem(b, &secondData);
    const uint32_t stride = secondData->stride;
    // Position and colour remain, 12 + 4 = 16 bytes, so a triangle takes 48 bytes of the ring.
    ASSERT_EQ(stride, 16u);

    ASSERT_TRUE(device->BeginScene());
    Draw(first);
    Draw(second);
    Draw(first); // a second pass of the same frame: no new upload
    // The first item holds bytes 0 to 47 and the second 48 to 95. Had the repeated draw uploaded
    // again, the position would be 144, not 96.
    EXPECT_EQ(secondData->ringOffset, 48u);
    EXPECT_EQ(GetClothRing(stride).position, 96u);

    // A new frame id makes the second item upload again, now from the start of the ring although
    // the first is not drawn.
    gfx.NextFrameId();
    Draw(second);
    EXPECT_EQ(secondData->ringOffset, 0u);
    EXPECT_EQ(GetClothRing(stride).position, 48u);
    device->EndScene();
}

TEST_F(ClothTest, AnUploadPastTheRingsEndStartsTheRingAgain)
{
    ClothMesh a(1, kTriangle, 0), b(2, kTriangle, 0);
    ClothRenderData *dataA = nullptr, *dataB = nullptr;
    RenderItem* itemA = ClothItem(a, &dataA);
    RenderItem* itemB = ClothItem(b, &dataB);
    // Pretend the ring is nearly full this frame.
    ASSERT_TRUE(device->BeginScene());
    Draw(itemA);
    // After the first 48 bytes this upload ends at 48 + size − 64, which is 16 bytes short of the
    // ring's end. The 48 bytes of B no longer fit there.
    dataA->byteLength = 16 * kClothRingVertices - 64; // as if A were a mesh of nearly the ring's size
    // Makes the data count as not yet uploaded, so the next draw in the same frame uploads it
    // again.
    dataA->uploadFrame = 0;
    std::vector<uint8_t> big(dataA->byteLength, 0);
    uint8_t* keptB = dataA->verticesB;
    // The upload reads byteLength bytes from verticesB, so the enlarged length needs a buffer that
    // really is that long.
    dataA->verticesB = big.data();
    Draw(itemA);
    EXPECT_EQ(GetClothRing(16).position, 48u + dataA->byteLength);
    Draw(itemB); // would run past the end
    EXPECT_EQ(dataB->ringOffset, 0u);
    EXPECT_EQ(GetClothRing(16).position, 48u);
    // The data's own buffer and length go back before the vector is destroyed, so that its release
    // does not meet memory it does not own.
    dataA->verticesB = keptB;
    dataA->byteLength = 48;
    device->EndScene();
}

TEST_F(ClothTest, AMeshOfAnotherStrideGetsARingOfItsOwn)
{
    ClothMesh a(1, kTriangle, 0);
    ClothItem(a);
    const VertexElement elements[2] = {{0, 0, kElementFloat4, 0, kUsagePosition, 0, 16},
                                       {0, 16, kElementColour, 0, kUsageColour, 0, 4}};
    VertexFormat format;
    format.CreateFromElements(3, elements, 2);
    // Both elements lie in stream 0, so the second stream may be null.
    VertexBuffer* streams[2] = {VertexBuffer::Create(3, 20, 0, false), nullptr};
    ClothRenderData data;
    ClothRenderData::Init(&data, 9, streams, &format);
    EXPECT_EQ(data.stride, 20u);
    EXPECT_EQ(data.noRing, 0);
    EXPECT_NE(GetClothRing(20).buffer, GetClothRing(16).buffer);
    ClothRenderData::Release(&data);
    VertexBuffer::Delete(streams[0]);
}

TEST_F(ClothTest, ASimulatedVertexMovesInTheReadBack)
{
    ClothMesh cloth(1, kTriangle, 0xFFFF0000);
    ClothRenderData* data = nullptr;
    RenderItem* item = ClothItem(cloth, &data);
    // Without lighting, culling and depth test the vertex colour reaches the pixels unchanged,
    // whatever the triangle's winding or depth.
    device->SetDefaultRenderState(D3DRS_LIGHTING, FALSE);
    device->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetDefaultRenderState(D3DRS_ZENABLE, FALSE);

    // Leaves the scene open, so the pixels are read before the caller ends it. The new frame id
    // matters: data is uploaded once per frame, and without it a swapped buffer would not reach
    // the ring.
    auto frame = [&] {
        gfx.NextFrameId();
        EXPECT_TRUE(device->BeginScene());
        device->Clear(kClearTarget, 0, 0, 0, 1, 1.0f, 0);
        Draw(item);
        // Waits until the drawing is complete before the pixels are read.
        glFinish();
    };
    frame();
    EXPECT_EQ(ReadPixel(4, 60), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(40, 60), (Pixel{0, 0, 0, 255}));
    device->EndScene();

    // The step moves the third vertex to the right edge; a step of no time changes nothing.
    std::vector<uint8_t> moved(data->verticesB, data->verticesB + data->byteLength);
    const float x = 1.0f;
    // In the packed layout of 16 bytes a vertex, the third vertex's x is at byte 32.
    std::memcpy(&moved[2 * 16], &x, 4);
    ClothSimulationFake::Step(data, 0.0f, moved.data());
    frame();
    EXPECT_EQ(ReadPixel(40, 60), (Pixel{0, 0, 0, 255}));
    device->EndScene();
    // This step is long enough to copy and swap, so the next upload takes the moved vertex and the
    // triangle now covers (40, 60) too.
    ClothSimulationFake::Step(data, 1.0f / 30, moved.data());
    frame();
    EXPECT_EQ(ReadPixel(40, 60), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(4, 60), (Pixel{255, 0, 0, 255}));
    device->EndScene();
}

} // namespace
