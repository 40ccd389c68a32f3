/*
 * Checks that binding a breakable model to its tetrahedra rewrites the vertex buffers in place:
 * positions and direction vectors become barycentric weights, and a float slot names the chosen
 * tetrahedron. Each test builds a model of two tetrahedra, loads it through the real loader, calls
 * EmbedMeshesInTetMesh and reads floats back out of the buffers. Expected weights come from the
 * helper Weights, which works from the same corner table as the fixture. Since binding overwrites
 * its own input, the tests also cover vertices shared between meshes and refusals that must leave
 * the bytes as they were.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelTetBinding.h"

#include "JovTech/Core/LibJOV/math/Barycentric.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Morvek;

namespace {

using ModelFixtures::ModelPtr;

// The tetrahedra are ABCD and BCDE. They share the face BCD, which is the plane x + y + z = 1.
const float kTetVertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};  // A B C D E
// These number the rows of kPoints. The first point has a coordinate sum of 1 and lies on the
// shared face, the second is the centre of BCDE, and the third is far from both tetrahedra.
const int kOnSharedFace = 0, kInSecond = 1, kOutside = 2;
const float kPoints[3][3] = {{0.25f, 0.25f, 0.5f}, {0.5f, 0.5f, 0.5f}, {5, 5, 5}};

// A breakable mesh: stream 0 holds position, normal, uv0 and the
// tetrahedron slot (stride 36); stream 1 holds a binormal at 36 and leaves
// the tangent to its default place at 24 (stride 48).
GtoModel::Mesh BreakableMesh(bool secondStream)
{
    GtoModel::Mesh mesh;
    mesh.numPrimitives = 1;
    mesh.vertexCount = 3;
    // An element is stream, offset, type, usage and usage index. The slot is declared as a
    // position of index 2 holding a single float at byte 32, and that pair is how it is found
    // again after loading.
    mesh.elements = {{0, 0, 2, 1, 0}, {0, 12, 2, 8, 0}, {0, 24, 1, 32, 0}, {0, 32, 0, 1, 2}};
    GtoModel::Stream s0;
    s0.stride = 36;
    s0.vertexCount = 3;
    // Nine floats per vertex make the 36 bytes: the point, a normal of (0, 0, 1), a zero texture
    // coordinate and a zero slot.
    for (const auto& p : kPoints)
        GtoModel::AppendFloats(s0.data, {p[0], p[1], p[2], 0, 0, 1, 0, 0, 0});
    mesh.streams.push_back(s0);
    if (secondStream) {
        mesh.elements.push_back({1, 36, 2, 128, 0});
        GtoModel::Stream s1;
        s1.stride = 48;
        s1.vertexCount = 3;
        s1.componentName = "Stream1";
        // The six nines fill bytes 0 to 23 as a marker that must survive. The tangent (1, 0, 0)
        // follows at 24 and the binormal (0, 1, 0) at 36.
        for (int v = 0; v < 3; ++v)
            GtoModel::AppendFloats(s1.data, {9, 9, 9, 9, 9, 9, 1, 0, 0, 0, 1, 0});
        mesh.streams.push_back(s1);
    }
    mesh.indices = {0, 1, 2};
    mesh.numVertexIndices = 3;
    return mesh;
}

// Meshes after the first carry no data for stream 0 and borrow that of mesh 0. A second stream,
// when asked for, belongs to each mesh separately.
GtoModel::Model Breakable(bool secondStream, int meshes = 1)
{
    GtoModel::Model model;
    model.name = "breakable";
    for (int i = 0; i < meshes; ++i) {
        GtoModel::Mesh mesh = BreakableMesh(secondStream);
        if (i > 0) {
            mesh.streams[0].data.clear();
            mesh.streams[0].sharedWith = 0;
        }
        model.meshes.push_back(mesh);
    }
    GtoModel::Tetrahedra t;
    t.vertices.assign(std::begin(kTetVertices), std::end(kTetVertices));
    t.indices = {0, 1, 2, 3, 1, 2, 3, 4};
    model.tetrahedra = t;
    return model;
}

ModelPtr LoadBreakable(const GtoModel::Model& fixture)
{
    const std::vector<uint8_t> bytes = ModelFixtures::Bytes(fixture);
    return ModelPtr(LoadModelMemory(bytes.data(), int(bytes.size()), "breakable.gto"));
}

// Nothing is checked here: the vertex must exist and the offset must leave four bytes inside the
// stride.
float FloatAt(const VertexBuffer* vb, int vertex, int offset)
{
    float f;
    std::memcpy(&f, vb->cpuData + vertex * vb->stride + offset, 4);
    return f;
}

// Weight k belongs to corner k of the tetrahedron, and the four add up to 1, so three of them are
// enough to store. For the centre of BCDE each is 0.25.
VintraMath::V4 Weights(int tet, float x, float y, float z)
{
    // This repeats the index list given in Breakable, and the two must stay equal for the expected
    // weights to mean anything.
    static const int kCorners[2][4] = {{0, 1, 2, 3}, {1, 2, 3, 4}};
    const int* corners = kCorners[tet];
    const auto c = [&](int i) {
        const float* v = kTetVertices + corners[i] * 3;
        return VintraMath::V4(v[0], v[1], v[2], 0);
    };
    VintraMath::V4 w;
    VintraMath::TetraBarycentric(&w, VintraMath::V4(x, y, z, 0), c(0), c(1), c(2), c(3));
    return w;
}

}  // namespace

// The expected values fit eight columns, each 8 wide, and as many rows as the count needs. The
// whole part is column x 8 + 1 and the fraction is the middle of the row. Tetrahedron 9 of 20 is
// in column 1 and row 1 of 3, so 8 + 1 + 1.5 / 3 = 9.5.
TEST(ModelTetBinding, PackedCoordinatesNameColumnAndRow)
{
    EXPECT_FLOAT_EQ(PackedTetCoordinate(9, 20), 9.5f);
    EXPECT_FLOAT_EQ(PackedTetCoordinate(0, 2), 1.5f);
    EXPECT_FLOAT_EQ(PackedTetCoordinate(7, 8), 57.5f);
    EXPECT_FLOAT_EQ(PackedTetCoordinate(16, 20), 1 + 2.5f / 3);
}

TEST(ModelTetBinding, VerticesBecomeWeightsOfTheirTetrahedron)
{
    const ModelPtr model = LoadBreakable(Breakable(true));
    ASSERT_TRUE(EmbedMeshesInTetMesh(model.get(), -1, nullptr, nullptr));
    // The two-stream mesh was given the uniform stream-0 layout when it loaded.
    const ModelMesh& mesh = model->meshes[0];
    const VertexBuffer* s0 = mesh.vertexBuffers[0];
    const VertexBuffer* s1 = mesh.vertexBuffers[1];
    // Offsets are looked up after the load, because completing the layout can move elements of
    // stream 0 away from where the fixture put them.
    const int slot = FindVertexElement(&mesh, kUsagePosition, 2)->offset;
    const int normal = FindVertexElement(&mesh, kUsageNormal, 0)->offset;
    // The fixed offset 24 for the tangent applies only while the mesh has no tangent element, so
    // this has to hold for the check further down.
    ASSERT_EQ(FindVertexElement(&mesh, kUsageTangent, 0), nullptr);
    struct Expected {
        int vertex;
        int tet;
    };
    // On the face both share: the first; outside both: the best-scoring (the larger, nearer one).
    for (const Expected e : {Expected{kOnSharedFace, 0}, Expected{kInSecond, 1}, Expected{kOutside, 1}}) {
        SCOPED_TRACE(e.vertex);
        const float* p = kPoints[e.vertex];
        // Outside points get weights too, beyond the range 0 to 1. For (5, 5, 5) they are -2, -2,
        // -2, 7 in the second tetrahedron and -14, 5, 5, 5 in the first.
        const VintraMath::V4 w = Weights(e.tet, p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(FloatAt(s0, e.vertex, 4 * k), w[k], 1e-5f);
        EXPECT_FLOAT_EQ(FloatAt(s0, e.vertex, slot), e.tet == 0 ? 1.5f : 9.5f);
        // The normal (0, 0, 1) became the weights of P + normal.
        const VintraMath::V4 n = Weights(e.tet, p[0], p[1], p[2] + 1);
        EXPECT_NEAR(FloatAt(s0, e.vertex, normal + 8), n[2], 1e-5f);
        // Without a tangent element its weights land at offset 24 of stream 1; the binormal at its element.
        const VintraMath::V4 t = Weights(e.tet, p[0] + 1, p[1], p[2]);
        EXPECT_NEAR(FloatAt(s1, e.vertex, 24), t[0], 1e-5f);
        const VintraMath::V4 b = Weights(e.tet, p[0], p[1] + 1, p[2]);
        EXPECT_NEAR(FloatAt(s1, e.vertex, 36 + 4), b[1], 1e-5f);
        EXPECT_EQ(FloatAt(s1, e.vertex, 0), 9.0f);  // nothing else in stream 1 changes
    }
}

// A second pass over the same buffer would take the stored weights for positions and turn them
// into weights again, so shared vertices must be handled once, through the mesh that owns them.
TEST(ModelTetBinding, MeshesSharingVerticesAreRewrittenOnce)
{
    const ModelPtr model = LoadBreakable(Breakable(false, 2));
    ASSERT_TRUE(EmbedMeshesInTetMesh(model.get(), -1, nullptr, nullptr));
    const VertexBuffer* s0 = model->meshes[0].vertexBuffers[0];
    const VintraMath::V4 w = Weights(1, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(FloatAt(s0, kInSecond, 0), w[0], 1e-5f);
    // Binding mesh 1 alone rewrites nothing: its vertices are mesh 0's.
    const float before = FloatAt(s0, kInSecond, 0);
    // Having nothing to rewrite still counts as success.
    ASSERT_TRUE(EmbedMeshesInTetMesh(model.get(), 1, nullptr, nullptr));
    EXPECT_EQ(FloatAt(s0, kInSecond, 0), before);
}

TEST(ModelTetBinding, BadTetrahedraOrSlotsRefuseTheBinding)
{
    struct Case {
        const char* label;
        void (*damage)(GtoModel::Model&);
        const char* message;
    };
    // All four cases sit just over a limit: vertex 5 where the last is 4, slots 2 and -1 where 0
    // and 1 exist, and a slot at byte 34 whose four bytes would end at 38 in a stride of 36.
    const Case cases[] = {
        {"a corner past the vertices", [](GtoModel::Model& m) { m.tetrahedra->indices[7] = 5; }, "names vertex 5 of 5"},
        {"a visible slot past the tetrahedra",
         [](GtoModel::Model& m) {
             m.tetrahedra->visibleIndices = {0, 1};
             float slot = 2.0f;
             std::memcpy(&m.meshes[0].streams[0].data[32], &slot, 4);
         },
         "outside the 2 tetrahedra"},
        {"a negative visible slot",
         [](GtoModel::Model& m) {
             // This damages vertex 1 while vertex 0 stays valid, so the unchanged bytes checked
             // below show that no vertex is written before a later one is refused.
             m.tetrahedra->visibleIndices = {0, 1};
             float slot = -1.0f;
             std::memcpy(&m.meshes[0].streams[0].data[36 + 32], &slot, 4);
         },
         "outside the 2 tetrahedra"},
        {"no room for the slot", [](GtoModel::Model& m) { m.meshes[0].elements[3].offset = 34; }, "do not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GtoModel::Model fixture = Breakable(false);
        c.damage(fixture);
        const ModelPtr model = LoadBreakable(fixture);
        const std::vector<uint8_t> before(model->meshes[0].vertexBuffers[0]->cpuData,
                                          model->meshes[0].vertexBuffers[0]->cpuData + 3 * 36);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(EmbedMeshesInTetMesh(model.get(), -1, nullptr, nullptr));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::memcmp(before.data(), model->meshes[0].vertexBuffers[0]->cpuData, before.size()), 0);
    }
}

TEST(ModelTetBinding, VisibleSlotsChooseTheTetrahedron)
{
    GtoModel::Model fixture = Breakable(false);
    // A list that is not empty makes the binding take the tetrahedron from the slot instead of
    // searching for it.
    fixture.tetrahedra->visibleIndices = {0};
    float slot = 1.7f;  // truncated to 1
    std::memcpy(&fixture.meshes[0].streams[0].data[32], &slot, 4);
    const ModelPtr model = LoadBreakable(fixture);
    ASSERT_TRUE(EmbedMeshesInTetMesh(model.get(), 0, nullptr, nullptr));
    // Vertex 0 lies on the shared face, where a search picks the first tetrahedron and would store
    // 1.5. Reading 9.5 shows that the slot decided, and that the result replaced the number it
    // held.
    EXPECT_FLOAT_EQ(FloatAt(model->meshes[0].vertexBuffers[0], 0, 32), 9.5f);
    const VintraMath::V4 w = Weights(1, kPoints[0][0], kPoints[0][1], kPoints[0][2]);
    EXPECT_NEAR(FloatAt(model->meshes[0].vertexBuffers[0], 0, 0), w[0], 1e-5f);
}

// False also means that there was nothing to bind, so a caller cannot take it as a sign of damage
// by itself.
TEST(ModelTetBinding, ModelsWithoutTetrahedraAreLeftAlone)
{
    const std::vector<uint8_t> bytes = ModelFixtures::Bytes(ModelFixtures::OneMesh());
    const ModelPtr model(LoadModelMemory(bytes.data(), int(bytes.size()), "plain.gto"));
    EXPECT_FALSE(EmbedMeshesInTetMesh(model.get(), -1, nullptr, nullptr));
}

// Damaged files of a breakable model (two streams, two tetrahedra), each in
// a block of exactly its length: refused by the loader, or loaded and then
// bound or refused by the binding; a bound vertex names a tetrahedron of the
// mesh, and the tetrahedra name only vertices they have.
TEST(ModelTetBinding, MutatedBreakableModelsBindOrAreRefused)
{
    const std::vector<uint8_t> good = ModelFixtures::Bytes(Breakable(true, 2));
    int bound = 0, refused = 0;
    Mutate::Mutator(good).ForEach(1500, [&](Mutate::Copy& copy) {
        // The capture is opened and closed for each copy, and closed before the first return,
        // since the next copy opens a new one.
        testing::internal::CaptureStderr();
        const ModelPtr model(LoadModelMemory(copy.data(), int(copy.size()), "mutated.gto"));
        const bool ok = model && EmbedMeshesInTetMesh(model.get(), -1, nullptr, nullptr);
        testing::internal::GetCapturedStderr();
        if (!ok) {
            ++refused;
            return;
        }
        ++bound;
        const ModelDMMData* d = model->dmmData;
        ASSERT_NE(d, nullptr) << copy.what();
        // The division and multiplication round down to whole tetrahedra: of 10 indices only the
        // first 8 are checked.
        for (uint32_t i = 0; i < d->tetIndexCount / 4 * 4; ++i)
            ASSERT_LT(d->tetIndices[i], d->tetVertexCount) << copy.what();
        // Returning leaves only the lambda, so the run goes on with the next copy. A damaged file
        // can bind successfully and still have no mesh to look at.
        if (model->meshCount < 1 || model->meshes == nullptr)
            return;
        const ModelMesh& mesh = model->meshes[0];
        const VertexBuffer* vb = mesh.vertexBufferCount > 0 && mesh.vertexBuffers ? mesh.vertexBuffers[0] : nullptr;
        // A stride of at least 36 keeps the float at byte 32 inside its own vertex.
        if (vb && vb->cpuData && vb->stride >= 36) {
            for (uint32_t v = 0; v < vb->vertexCount; ++v) {
                const float slot = FloatAt(vb, int(v), 32);
                EXPECT_TRUE(std::isfinite(slot)) << copy.what() << " vertex " << v;
            }
        }
    });
    // Both counts must be above zero, or the checks in the loop could pass without having tested
    // one of the two outcomes.
    EXPECT_GT(bound, 0);
    EXPECT_GT(refused, 0);
}
