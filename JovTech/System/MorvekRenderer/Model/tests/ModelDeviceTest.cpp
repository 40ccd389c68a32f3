#include "JovTech/System/MorvekRenderer/Model/ModelRenderSetup.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"

#include <OpenGL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Morvek;
using renderer_test::DeviceTest;
using renderer_test::Pixel;

namespace {

using ModelFixtures::ModelPtr;

ModelPtr LoadDeviceModel(const GtoModel::Model& fixture)
{
    const std::vector<uint8_t> bytes = ModelFixtures::Bytes(fixture);
    return ModelPtr(LoadModelMemory(bytes.data(), int(bytes.size()), "device.gto"));
}

VintraMath::Mat44 RotZ(float angle, float tx, float ty, float tz)
{
    VintraMath::Mat44 m;
    m.m[0][0] = std::cos(angle);
    m.m[0][1] = std::sin(angle);
    m.m[1][0] = -std::sin(angle);
    m.m[1][1] = std::cos(angle);
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    return m;
}

VintraMath::Mat44 Mul(const VintraMath::Mat44& a, const VintraMath::Mat44& b)
{
    VintraMath::Mat44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

void ExpectNear(const VintraMath::Mat44& a, const VintraMath::Mat44& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

}  // namespace

TEST_F(DeviceTest, LoadedMeshesGetTheirBuffersAndACachedFormat)
{
    const ModelPtr model = LoadDeviceModel(ModelFixtures::OneMesh());
    ASSERT_NE(model, nullptr);
    const ModelMesh& mesh = model->meshes[0];
    ASSERT_NE(mesh.vertexDeclaration, nullptr);
    EXPECT_NE(mesh.vertexDeclaration->declaration, nullptr);
    EXPECT_EQ(mesh.vertexDeclaration->stride, 32u);
    EXPECT_EQ(mesh.vertexElements[0]->size, 12);
    EXPECT_EQ(mesh.vertexElements[2]->size, 8);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    EXPECT_NE(mesh.indexBuffer->buffer, nullptr);
    EXPECT_EQ(mesh.indexBuffer->NumIndices, 3u);
    EXPECT_NE(mesh.vertexBuffers[0]->buffer, nullptr);

    // The same layout in a second model shares the cached format.
    const uint32_t formats = device->GetVertexFormatCount();
    const ModelPtr again = LoadDeviceModel(ModelFixtures::OneMesh());
    EXPECT_EQ(again->meshes[0].vertexDeclaration, mesh.vertexDeclaration);
    EXPECT_EQ(device->GetVertexFormatCount(), formats);

    // Releasing the device buffers keeps the records and their CPU copies.
    ReleaseModelIndexBuffers(model.get());
    ReleaseModelVertexBuffers(model.get());
    EXPECT_EQ(mesh.indexBuffer->buffer, nullptr);
    EXPECT_EQ(mesh.vertexBuffers[0]->buffer, nullptr);
    EXPECT_NE(mesh.vertexBuffers[0]->cpuData, nullptr);
}

TEST_F(DeviceTest, SharedStreamsUseTheOwnersBufferAndAreFreedOnce)
{
    ModelPtr model = LoadDeviceModel(ModelFixtures::SharedStreams());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->meshes[1].vertexBuffers[0], model->meshes[0].vertexBuffers[0]);
    EXPECT_EQ(model->meshes[2].vertexBuffers[0], model->meshes[0].vertexBuffers[0]);
    EXPECT_NE(model->meshes[2].indexBuffer, model->meshes[0].indexBuffer);
    const unsigned before = unsigned(MacStandIn::LiveGLObjectCount());
    model.reset();  // a second free of the shared buffer would be caught by the sanitizers
    EXPECT_LT(unsigned(MacStandIn::LiveGLObjectCount()), before);
}

TEST_F(DeviceTest, StridesFollowTheElementsOnlyForOneOrTwoStreams)
{
    GtoModel::Model two = ModelFixtures::OneMesh();
    two.meshes[0].streams[0].stride = 40;  // padding the elements do not describe
    two.meshes[0].streams[0].data.assign(120, 0);
    const ModelPtr padded = LoadDeviceModel(two);
    EXPECT_EQ(padded->meshes[0].vertexBuffers[0]->stride, 32u);

    GtoModel::Model three = ModelFixtures::OneMesh();
    for (int s = 1; s < 3; ++s) {
        GtoModel::Stream extra;
        extra.stride = 20;
        extra.vertexCount = 3;
        extra.data.assign(60, 0);
        extra.componentName = "Stream" + std::to_string(s);
        three.meshes[0].streams.push_back(extra);
        three.meshes[0].elements.push_back({int16_t(s), 0, 0, 2, 0});
    }
    const ModelPtr three_ = LoadDeviceModel(three);
    EXPECT_EQ(three_->meshes[0].vertexBuffers[1]->stride, 20u);
    EXPECT_EQ(three_->meshes[0].vertexBuffers[2]->stride, 20u);
}

TEST_F(DeviceTest, MeshesWhoseDataDoesNotFitGetNoBuffers)
{
    struct Case {
        const char* label;
        void (*damage)(GtoModel::Model&);
        const char* message;
    };
    const Case cases[] = {
        {"an index past the vertices", [](GtoModel::Model& m) { m.meshes[0].indices[1] = 3; }, "names vertex 3 of 3"},
        {"more vertices than bytes", [](GtoModel::Model& m) { m.meshes[0].streams[0].vertexCount = 4; }, "holds 96 bytes"},
        {"an element past the vertex",
         [](GtoModel::Model& m) { m.meshes[0].elements[2].offset = 30; m.meshes[0].elements[2].stream = 0; },
         "lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GtoModel::Model fixture = ModelFixtures::SharedStreams();
        c.damage(fixture);
        testing::internal::CaptureStderr();
        const ModelPtr model = LoadDeviceModel(fixture);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(model, nullptr);  // the load itself does not fail
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(model->meshes[0].vertexBuffers[0]->buffer, nullptr);
        EXPECT_EQ(model->meshes[2].vertexBuffers[0], nullptr);  // later meshes get nothing either
    }
}

TEST_F(DeviceTest, BindPoseWorldMatricesAreTheChainProducts)
{
    const ModelPtr model = LoadDeviceModel(ModelFixtures::SkinnedTwoBones());
    ASSERT_NE(model->skeleton->bindWorld, nullptr);
    ExpectNear(model->skeleton->bindWorld[1], RotZ(0, 0, 2, 0));

    // Four bones: 0 turned and moved, 1 under 0, 2 under 1, 3 a second root; 4 names a later bone.
    GtoModel::Model fixture = ModelFixtures::SkinnedTwoBones();
    const VintraMath::Mat44 base[5] = {RotZ(0.5f, 1, 0, 0), RotZ(0.25f, 0, 2, 0), RotZ(-0.75f, 3, 0, 1),
                                       RotZ(1.0f, 0, 0, 5), RotZ(0.1f, 1, 1, 1)};
    fixture.skeleton->basePose.clear();
    for (const VintraMath::Mat44& m : base)
        fixture.skeleton->basePose.insert(fixture.skeleton->basePose.end(), &m.m[0][0], &m.m[0][0] + 16);
    fixture.skeleton->parents = {-1, 0, 1, -1, 4};
    fixture.skeleton->crcs.clear();
    fixture.skeleton->names.clear();
    const ModelPtr chain = LoadDeviceModel(fixture);
    const VintraMath::Mat44* world = chain->skeleton->bindWorld;
    ASSERT_NE(world, nullptr);
    ExpectNear(world[0], base[0]);  // not its own square
    ExpectNear(world[1], Mul(base[1], base[0]));
    ExpectNear(world[2], Mul(base[2], Mul(base[1], base[0])));
    ExpectNear(world[3], base[3]);
    ExpectNear(world[4], base[4]);
}

TEST_F(DeviceTest, BoneBoundsCoverTheWeightedVertices)
{
    GtoModel::Model fixture = ModelFixtures::SkinnedTwoBones();
    GtoModel::Mesh& mesh = fixture.meshes[0];
    // A fifth vertex on no bone, and a sixth naming bone 7 of 2; both far away.
    mesh.vertexCount = 6;
    mesh.streams[0].vertexCount = 6;
    mesh.numVertexIndices = 6;
    for (const uint8_t bone : {uint8_t(0xFF), uint8_t(7)}) {
        GtoModel::AppendFloats(mesh.streams[0].data, {100, 100, 100});
        GtoModel::AppendBytes(mesh.streams[0].data, {255, 0, 0, 0});
        GtoModel::AppendBytes(mesh.streams[0].data, {bone, 0xFF, 0xFF, 0xFF});
        GtoModel::AppendFloats(mesh.streams[0].data, {0, 0, -1});
    }
    // Vertex 0 meets bone 1 first with weight 0: it starts bone 1's bounds.
    mesh.streams[0].data[16 + 1] = 1;
    const ModelPtr model = LoadDeviceModel(fixture);
    ComputeBoneBounds(model.get(), 0, 1, 0);
    const VintraMath::Vec4* b = model->meshes[0].boneBounds;
    ASSERT_NE(b, nullptr);
    // Bone 0: (-1, 0, 0) and (1, 0, 0).
    EXPECT_EQ(b[0].x, 0.0f);
    EXPECT_EQ(b[1].x, 1.0f);
    EXPECT_EQ(b[1].y, 0.0f);
    // Bone 1: vertex 0 (-1, 0, 0) unweighted, then (-1, 2, 0) and (2, 3, 0) weighted.
    EXPECT_FLOAT_EQ(b[2].x, 0.5f);
    EXPECT_FLOAT_EQ(b[2].y, 1.5f);
    EXPECT_FLOAT_EQ(b[3].x, 1.5f);
    EXPECT_FLOAT_EQ(b[3].y, 1.5f);
}

TEST(ModelResources, FindVertexElementMatchesUsageAndIndex)
{
    const std::vector<uint8_t> bytes = ModelFixtures::Bytes(ModelFixtures::TwoStreams());
    const ModelPtr model(LoadModelMemory(bytes.data(), int(bytes.size()), "find.gto"));
    const VertexElement* second = FindVertexElement(&model->meshes[0], kUsageTexCoord, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->offset, 36);
    EXPECT_EQ(FindVertexElement(&model->meshes[0], kUsageTexCoord, 0)->offset, 28);
    EXPECT_EQ(FindVertexElement(&model->meshes[0], kUsageBinormal, 0), nullptr);
}

TEST_F(DeviceTest, ALoadedModelDrawsItsSilhouette)
{
    const ModelPtr model = LoadDeviceModel(ModelFixtures::OneMesh());
    const ModelMesh& mesh = model->meshes[0];
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    device->Clear(kClearTarget | kClearDepth, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(device->BeginScene());
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d3d->SetVertexDeclaration(mesh.vertexDeclaration->declaration);
    d3d->SetStreamSource(0, mesh.vertexBuffers[0]->buffer, 0, mesh.vertexBuffers[0]->stride);
    d3d->SetIndices(mesh.indexBuffer->buffer);
    EXPECT_EQ(d3d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(mesh.primitiveType), 0, 0, 3, 0, 1), D3D_OK);
    device->EndScene();
    glFinish();
    EXPECT_EQ(ReadPixel(32, 34), (Pixel{255, 0, 0, 255}));  // inside the triangle
    EXPECT_EQ(ReadPixel(4, 4), (Pixel{0, 0, 255, 255}));    // outside it
    EXPECT_EQ(ReadPixel(60, 4), (Pixel{0, 0, 255, 255}));
}

TEST_F(DeviceTest, MeshesBuiltFromArraysOwnTheirFormat)
{
    const float vertices[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
    const uint16_t indices[] = {0, 1, 2};
    VertexElement position{};
    position.type = kElementFloat3;
    position.usageBits = kUsagePosition;
    position.size = 12;
    const uint32_t cached = device->GetVertexFormatCount();
    ModelMesh mesh;
    CreateMeshFromArrays(&mesh, D3DPT_TRIANGLELIST, 3, 12, vertices, 3, indices, 1, &position, 1);
    EXPECT_EQ(mesh.deviceOwned, 1u);
    EXPECT_EQ(mesh.vertexBufferCount, 1);
    ASSERT_NE(mesh.vertexBuffers[0], nullptr);
    EXPECT_NE(mesh.vertexBuffers[0]->buffer, nullptr);
    EXPECT_EQ(mesh.vertexBuffers[0]->stride, 12u);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    EXPECT_EQ(mesh.indexBuffer->NumIndices, 3u);
    ASSERT_NE(mesh.vertexDeclaration, nullptr);
    EXPECT_EQ(mesh.vertexDeclaration->stride, 12u);
    EXPECT_EQ(device->GetVertexFormatCount(), cached);  // not from the cache
    EXPECT_EQ(FindVertexElement(&mesh, kUsagePosition, 0)->type, kElementFloat3);
    ReleaseMesh(&mesh);  // frees the format too; the sanitizers see a leak or a double free
    EXPECT_EQ(mesh.vertexDeclaration, nullptr);
}

TEST_F(DeviceTest, AReflectorMeshBuiltFromArraysIsAveragedThroughItsDeviceIndexBuffer)
{
    // Four corners of a floor at height 2; the indices leave out the far one at x = 100.
    const float vertices[] = {-1, 2, -1, 1, 2, -1, 1, 2, 1, 100, 2, 1};
    const uint16_t indices[] = {0, 1, 2};
    VertexElement position{};
    position.type = kElementFloat3;
    position.usageBits = kUsagePosition;
    position.size = 12;
    ModelMesh mesh;
    CreateMeshFromArrays(&mesh, D3DPT_TRIANGLELIST, 4, 12, vertices, 3, indices, 1, &position, 1);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    ASSERT_EQ(mesh.indexBuffer->cpuIndices, nullptr);   // only the device holds the indices
    VintraMath::Vec4 average, normal, lo, hi;
    ASSERT_TRUE(MeasureReflectorMesh(nullptr, &mesh, &average, &normal, &lo, &hi));
    EXPECT_NEAR(average.x, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(average.y, 2.0f, 1e-6f);
    EXPECT_EQ(hi.x, 1.0f);
    EXPECT_EQ(normal.y, 0.0f);   // no normals: none summed
    ReleaseMesh(&mesh);
}
