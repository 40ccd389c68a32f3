// Reflector groups: plane matching, the nearest group of a view and the
// mirrored camera; the registration of an instance's reflective meshes, and
// the instance operations over its items' materials.
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"

#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"
#include "platform/d3d9/D3DXMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Morvek {
namespace {

// Reflector groups and render items live in global pools. Each test therefore starts from empty
// ones, and items are handed out from index 0 again.
class ReflectorGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearReflectorGroups();
        InitRenderItemPool();
    }
    void TearDown() override { ClearReflectorGroups(); }

    // A floor mesh at height y around x, facing up (or down).
    ReflectorGroup* AddFloor(float y, float x = 0.0f, float normalY = 1.0f, uint32_t viewBits = 1,
                             ModelInstance* instance = reinterpret_cast<ModelInstance*>(0x10))
    {
        ReflectorMesh mesh;
        // ReflectorNormal turns a downward normal up, so floors facing either way can share one
        // plane.
        mesh.normal = ReflectorNormal(VintraMath::Vec4(0, normalY, 0, 0));
        mesh.point = VintraMath::Vec4(x, y, 0, 1);
        mesh.boundsMin = VintraMath::Vec4(x - 1, y, -1, 0);
        mesh.boundsMax = VintraMath::Vec4(x + 1, y, 1, 0);
        // The instance's bounds as centre and half extent, before placing. The world matrix below
        // moves them, so the corners reach from x - 1 to x + 1 at height y.
        mesh.instanceBounds[0] = VintraMath::Vec4(0, 0, 0, 1);
        mesh.instanceBounds[1] = VintraMath::Vec4(1, 0, 1, 0);
        RenderItem* item = AllocRenderItem(0x1);
        // The view bits replace whatever the allocation set, because the search for a group
        // matches them against the mask of the asking view.
        item->header->viewId = viewBits;
        VintraMath::Mat44 world;
        world.m[3][0] = x;
        world.m[3][1] = y;
        return AddReflectorMesh(mesh, world, instance, item->header);
    }
};

TEST_F(ReflectorGroupTest, FloorsJoinOneGroupWithinTheDistanceThreshold)
{
    struct Case {
        float second;
        size_t groups;
    };
    // The threshold lies between the two distances: 0.1 apart makes one group, 0.3 apart makes
    // two.
    for (const Case c : {Case{0.1f, 1}, Case{0.3f, 2}}) {
        SCOPED_TRACE(c.second);
        ClearReflectorGroups();
        AddFloor(0.0f);
        AddFloor(c.second);
        EXPECT_EQ(GetReflectorGroups().size(), c.groups);
    }
    // The last pass left two groups, so the first holds just one floor and has 1 + 8 sample
    // points. The corners run from (-1, 0, -1) to (1, 0, 1).
    const ReflectorGroup& g = GetReflectorGroups()[0];
    EXPECT_EQ(g.samplePoints.size(), 9u);   // the point and eight box corners
    EXPECT_EQ(g.samplePoints[1].x, -1.0f);  // corners start at centre - extent
    EXPECT_EQ(g.samplePoints[8].z, 1.0f);
}

TEST_F(ReflectorGroupTest, DownwardNormalJoinsAnUpwardFloor)
{
    AddFloor(0.0f);
    // The second floor covers x from 3 to 5 and the first from -1 to 1. Their union, -1 to 5,
    // gives the centre 2 and the half extent 3 checked below.
    ReflectorGroup* g = AddFloor(0.05f, 4.0f, -1.0f);
    ASSERT_EQ(GetReflectorGroups().size(), 1u);
    EXPECT_EQ(g->headers.size(), 2u);
    EXPECT_EQ(g->instances.size(), 1u);   // the same instance is listed once
    EXPECT_FLOAT_EQ(g->boundsCentre.x, 2.0f);
    EXPECT_FLOAT_EQ(g->boundsHalfExtent.x, 3.0f);
    // A zero vector has no direction to normalize, so straight up is returned in its place.
    const VintraMath::Vec4 zero = ReflectorNormal(VintraMath::Vec4(0, 0, 0, 0));
    EXPECT_EQ(zero.y, 1.0f);
}

TEST_F(ReflectorGroupTest, NearestVisibleGroupWinsAndAnUnseenViewGetsTheFirst)
{
    // The heights are far enough apart to give three groups, numbered in the order they were
    // added.
    AddFloor(0.0f, 0.0f, 1.0f, 0x1);
    AddFloor(5.0f, 100.0f, 1.0f, 0x2);
    AddFloor(10.0f, 100.0f, 1.0f, 0x1);
    const VintraMath::Vec4 eye(100, 8, 0, 1);
    // Mask 0x3 matches all three groups. The eye at height 8 is 2 away from the floor at 10 and 3
    // away from the one at 5, so the third group wins.
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x3), &GetReflectorGroups()[2]);
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x2), &GetReflectorGroups()[1]);
    // No group has bit 0x4. The first group is returned then, not null, and null is left for the
    // case where there are no groups at all.
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x4), &GetReflectorGroups()[0]);
    ClearReflectorGroups();
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x1), nullptr);
}

TEST_F(ReflectorGroupTest, HorizontalMirrorNegatesYTwice)
{
    AddFloor(0.0f);
    VintraMath::Mat44 out;
    const VintraMath::Mat44 identity;
    // For a plane at height 0 the reflection negates y and a second flip negates it back, so the
    // result equals the input matrix.
    ASSERT_TRUE(SetupReflectionCamera(identity, identity, 0x1, &out));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.m[r][k], identity.m[r][k]) << r << "," << k;
    // A successful setup also records the chosen group and the mirror sign as global state that
    // later callers read.
    EXPECT_EQ(GetCurrentReflectorGroup(), &GetReflectorGroups()[0]);
    EXPECT_EQ(GetMirrorSign().x, 1.0f);

    // The floor at height 0 has to go first, or two groups would compete for this view.
    ClearReflectorGroups();
    AddFloor(2.0f);
    ASSERT_TRUE(SetupReflectionCamera(identity, identity, 0x1, &out));
    // A point at height y is reflected to 4 - y and the second flip turns that into y - 4, which
    // leaves a translation of -4.
    EXPECT_FLOAT_EQ(out.m[3][1], -4.0f);   // translated by 2·d along the mirrored normal
}

TEST_F(ReflectorGroupTest, FreedInstanceLeavesItsGroups)
{
    auto* a = reinterpret_cast<ModelInstance*>(0x10);
    auto* b = reinterpret_cast<ModelInstance*>(0x20);
    // Two planes: a and b share the one at height 0, and a is alone on the one at height 3.
    AddFloor(0.0f, 0.0f, 1.0f, 1, a);
    AddFloor(0.0f, 2.0f, 1.0f, 1, b);
    AddFloor(3.0f, 0.0f, 1.0f, 1, a);
    // AddFloor does not link items to their instance, and removal needs that link to tell whose
    // headers to drop. The indices 0 to 2 rely on the pool being fresh and handing out items in
    // order.
    GetRenderItemHeader(0)->renderItem->instance = a;
    GetRenderItemHeader(1)->renderItem->instance = b;
    GetRenderItemHeader(2)->renderItem->instance = a;
    RemoveReflectorInstance(a);
    // The group at height 3 lost its only instance and disappears as a whole, while the shared
    // group keeps b and its single header.
    ASSERT_EQ(GetReflectorGroups().size(), 1u);
    EXPECT_EQ(GetReflectorGroups()[0].instances, std::vector<ModelInstance*>{b});
    EXPECT_EQ(GetReflectorGroups()[0].headers.size(), 1u);
}

TEST(ReflectorGroupValue, ACopyOwnsItsListsAndSelfAssignmentKeepsTheGroup)
{
    ReflectorGroup group;
    // A new group has a zero plane and empty lists.
    EXPECT_EQ(group.normal.x + group.normal.y + group.normal.z + group.distance, 0.0f);
    EXPECT_TRUE(group.samplePoints.empty() && group.instances.empty() && group.headers.empty());
    group.normal = VintraMath::Vec4(0, 1, 0, 0);
    group.distance = 2.0f;
    group.samplePoints.push_back(VintraMath::Vec4(1, 2, 3, 1));
    // A null entry is enough here, since only the number of headers is compared.
    group.headers.push_back(nullptr);

    ReflectorGroup copy(group);
    // Changing the copy's lists in both directions, growing one and emptying the other, shows that
    // they share no storage with the original.
    copy.samplePoints.push_back(VintraMath::Vec4(4, 5, 6, 1));
    copy.headers.clear();
    EXPECT_EQ(group.samplePoints.size(), 1u);
    EXPECT_EQ(group.headers.size(), 1u);
    EXPECT_EQ(copy.distance, 2.0f);

    ReflectorGroup assigned;
    assigned = copy;
    assigned.samplePoints.clear();
    EXPECT_EQ(copy.samplePoints.size(), 2u);

    ReflectorGroup& self = group;
    // An assignment that emptied its own lists before copying would lose them here, where source
    // and target are the same object.
    group = self;
    EXPECT_EQ(group.samplePoints.size(), 1u);
    EXPECT_EQ(group.samplePoints[0].z, 3.0f);
    EXPECT_EQ(group.normal.y, 1.0f);
}


// Reflective meshes of placed instances, the materials' rewire flag and the
// masked draw, on instances whose items carry catalog materials.
class ReflectorMeshesTest : public matsys_test::MaterialTest {
protected:
    // Makes three catalog materials whose gReflection property differs only in its texture. The
    // names [refMap] and [refMapBlur] mark a material as reflective, an ordinary texture does not.
    void SetUp() override
    {
        MaterialTest::SetUp();
        ClearReflectorGroups();
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        const std::string body = "<techniques><technique platform=\"hlsl\"><pass><routine name=\"Draw\"/></pass></technique></techniques>";
        const struct {
            const char* name;
            const char* texture;
        } kinds[] = {{"Mirror.material", "[refMap]"}, {"Blurred.material", "[refMapBlur]"}, {"Plain.material", "Shared/Textures/Stone.dds"}};
        for (const auto& k : kinds) {
            Material* m = Load(matsys_test::MaterialText(k.name, body));
            ASSERT_NE(m, nullptr);
            AssetCatalogItem* texture = AssetCatalog::GetOrAddItem(NameCrc(k.texture), kTextureAssetType, 0, nullptr, 0);
            m->AddProperty<AssetCatalogItem*>("gReflection", MATTRIB_TEXTURE, texture, false, 1, true, false);
            // mMaterials and mItems grow together, so one index names both a material and its
            // catalog item. Tests pass these indices to Place.
            mMaterials.push_back(m);
            mItems.push_back(Register(k.name, m));
        }
    }
    void TearDown() override
    {
        // Teardown goes from users to what they use: instances, then the meshes they draw, then
        // the pools and groups, and the materials last, before the base fixture goes.
        for (ModelInstance* instance : mInstances)
            FreeModelInstance(instance);
        for (ModelMesh& mesh : mMeshes)
            ReleaseMesh(&mesh);
        ResetModelInstanceHeaders();
        InitRenderItemPool();
        ClearReflectorGroups();
        for (Material* m : mMaterials)
            Free(m);
        MaterialTest::TearDown();
    }

    // A floor of four vertices at height y, x from -1 to 1 (the fourth at
    // farX), z from -1 to 1; normals up or down, as floats or packed; positions
    // as floats or half floats; indices, when given, pick the vertices read.
    void AddFloor(float y, float normalY, bool packedNormal, bool halfPositions, float farX = 1.0f,
                  std::vector<uint16_t> indices = {})
    {
        // Floors have to be added before Place, because growing this vector can move the meshes
        // away from the address the model keeps.
        ModelMesh& mesh = mMeshes.emplace_back();
        const float xz[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {farX, 1}};
        // Half floats come as four values of 2 bytes, floats as three of 4 bytes. The stride is
        // therefore between 12 bytes, with half floats and a packed normal, and 24 bytes with
        // everything as floats.
        const uint32_t positionBytes = halfPositions ? 8 : 12, normalBytes = packedNormal ? 4 : 12;
        const uint32_t stride = positionBytes + normalBytes;
        auto* vb = new VertexBuffer;
        vb->vertexCount = 4;
        vb->stride = stride;
        vb->cpuData = new uint8_t[4 * stride];
        for (int v = 0; v < 4; ++v) {
            uint8_t* at = vb->cpuData + v * stride;
            // The fourth value is written only in the half-float form. The float form copies 12
            // bytes and leaves it out.
            const float p[4] = {xz[v][0], y, xz[v][1], 1};
            if (halfPositions) {
                D3DXFloat32To16Array(reinterpret_cast<D3DXFLOAT16*>(at), p, 4);
            } else {
                std::memcpy(at, p, 12);
            }
            if (packedNormal) {
                // The y part of a packed normal is a signed 11-bit number in bits 11 to 21, with
                // 1023 standing for 1. For -1 this gives -1023, masked to 0x401. The mask keeps
                // the sign bits from spilling into the next part, and x and z stay 0.
                const uint32_t word = (uint32_t(int32_t(normalY * 1023.0f)) & 0x7FFu) << 11;
                std::memcpy(at + positionBytes, &word, 4);
            } else {
                const float n[3] = {0, normalY, 0};
                std::memcpy(at + positionBytes, n, 12);
            }
        }
        mesh.vertexCount = 4;
        mesh.vertexBufferCount = 1;
        // The buffers and arrays are allocated with new one by one, because the mesh is handed to
        // ReleaseMesh at teardown.
        mesh.vertexBuffers = new VertexBuffer*[1]{vb};
        mesh.streamDataBytes = new uint32_t[1]{4 * stride};
        mesh.vertexElementCount = 2;
        mesh.vertexElements = new VertexElement*[2];
        // Both elements are in stream 0. The position starts at offset 0 and the normal right
        // behind it, matching how the vertices were written above.
        mesh.vertexElements[0] = new VertexElement{0, 0, halfPositions ? kElementFloat16x4 : kElementFloat3, 0, kUsagePosition, 0,
                                                   uint8_t(positionBytes)};
        mesh.vertexElements[1] = new VertexElement{0, uint16_t(positionBytes), packedNormal ? kElementDec3N : kElementFloat3, 0,
                                                   kUsageNormal, 0, uint8_t(normalBytes)};
        // Without indices the mesh has no index buffer, and all four vertices are read.
        if (!indices.empty()) {
            mesh.indexBuffer = new IndexBuffer;
            mesh.indexBuffer->NumIndices = uint32_t(indices.size());
            mesh.indexBuffer->cpuIndices = new uint16_t[indices.size()];
            std::copy(indices.begin(), indices.end(), mesh.indexBuffer->cpuIndices);
        }
    }

    // An instance of the floors with LODs levels of them, placed by world;
    // item i of each level draws with materials[i].
    ModelInstance* Place(uint32_t lods, const std::vector<int>& materials, const VintraMath::Mat44& world)
    {
        mModel.meshCount = int(mMeshes.size());
        mModel.meshes = mMeshes.data();
        ModelInstance* instance = ModelInstance::Create(&mModel, 7, nullptr);
        // Every further level uses the same model, so an instance has one item per floor and
        // level.
        for (uint32_t l = 1; l < lods; ++l)
            instance->lodModels[l] = &mModel;
        EXPECT_TRUE(ModelInstance::AllocateHeader(instance, lods));
        EXPECT_TRUE(ModelInstance::BuildRenderItems(instance, 0x1, nullptr));
        mInstances.push_back(instance);
        ModelInstanceHeader* h = instance->header;
        for (uint32_t i = 0; i < h->itemCount; ++i) {
            // Items are ordered level by level, so the list repeats on each level as long as it
            // has one entry per floor, or a single entry for all. An index of -1 leaves the item
            // without a material.
            const int m = materials[i % materials.size()];
            h->itemHeaders[i]->renderItem->material = m < 0 ? nullptr : mItems[size_t(m)];
        }
        // The bounds and the materials have to be in place before the registration below, which
        // reads both.
        h->boundsCentre = VintraMath::Vec4(0, 0, 0, 1);
        h->boundsHalfExtent = VintraMath::Vec4(1, 0, 1, 0);
        RegisterReflectorMeshes(instance, world);
        return instance;
    }

    std::vector<Material*> mMaterials;
    std::vector<AssetCatalogItem*> mItems;   // Mirror, Blurred, Plain
    std::vector<ModelMesh> mMeshes;   // the model points into it once placed
    Model mModel{};
    std::vector<ModelInstance*> mInstances;
};

TEST_F(ReflectorMeshesTest, ReflectiveMeshesOfTheFirstLevelJoinTheGroupOfTheirPlane)
{
    // Floor 0 at height 0, read through indices that leave out its far vertex;
    // floor 1 at 0.1 facing down with packed normals and half-float positions;
    // floor 2 at 0 with a plain material.
    AddFloor(0.0f, 1.0f, false, false, 100.0f, {0, 1, 2, 0, 1, 2});
    // Height 0.1 is within the distance threshold and the normal is turned up, so this floor joins
    // the plane of floor 0 in spite of its different vertex format.
    AddFloor(0.1f, -1.0f, true, true);
    AddFloor(0.0f, 1.0f, false, false);
    VintraMath::Mat44 world;
    // The placement lifts everything by 2, so the group's plane is at height 2 and the second
    // floor at 2.1.
    world.m[3][1] = 2.0f;
    ModelInstance* instance = Place(2, {0, 1, 2}, world);   // both levels: mirror, blurred, plain

    ASSERT_EQ(GetReflectorGroups().size(), 1u);
    const ReflectorGroup& g = GetReflectorGroups()[0];
    EXPECT_NEAR(g.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(g.distance, 2.0f, 1e-6f);
    // Only the two reflective items of the first level, and the instance once.
    ASSERT_EQ(g.headers.size(), 2u);
    // Items 3 and 4 are the same two floors on the second level. They draw with reflective
    // materials as well but are not registered.
    EXPECT_EQ(g.headers[0], instance->header->itemHeaders[0]);
    EXPECT_EQ(g.headers[1], instance->header->itemHeaders[1]);
    EXPECT_EQ(g.instances, std::vector<ModelInstance*>{instance});
    EXPECT_TRUE(instance->header->flags & kHasReflectiveMesh);
    // Each mesh adds its average point and the eight corners of the instance's bounds.
    ASSERT_EQ(g.samplePoints.size(), 18u);
    // Vertices 0, 1 and 2 have x = -1, 1 and 1, an average of 1/3. With the far vertex at 100
    // counted in, it would be 25.25.
    EXPECT_NEAR(g.samplePoints[0].x, 1.0f / 3.0f, 1e-5f);   // the indexed vertices only
    EXPECT_NEAR(g.samplePoints[0].y, 2.0f, 1e-6f);
    // The second mesh has no indices, so its average takes all four vertices: (-1 + 1 + 1 + 1) / 4
    // = 0.5.
    EXPECT_NEAR(g.samplePoints[9].x, 0.5f, 1e-3f);
    EXPECT_NEAR(g.samplePoints[9].y, 2.1f, 1e-3f);          // half floats read back
    EXPECT_NEAR(g.samplePoints[1].y, 2.0f, 1e-6f);          // a corner of the bounds, placed
    // The group's bounds cover the positions read (not the far vertex left
    // out), as the meshes hold them.
    EXPECT_NEAR(g.boundsCentre.x + g.boundsHalfExtent.x, 1.0f, 1e-3f);
    // The heights run from 0 to 0.1 and not from 2 to 2.1: unlike the sample points, these bounds
    // do not include the placement.
    EXPECT_NEAR(g.boundsCentre.y - g.boundsHalfExtent.y, 0.0f, 1e-3f);
    EXPECT_NEAR(g.boundsCentre.y + g.boundsHalfExtent.y, 0.1f, 1e-3f);

    // An instance without reflective meshes registers nothing.
    ClearReflectorGroups();
    // An item without a material takes part here too and must be passed over, not read.
    ModelInstance* plain = Place(1, {2, -1, 2}, world);
    EXPECT_TRUE(GetReflectorGroups().empty());
    EXPECT_FALSE(plain->header->flags & kHasReflectiveMesh);
}

TEST_F(ReflectorMeshesTest, ReflectivityIsInheritedFromBaseMaterialsUnlessANearerOneHidesIt)
{
    // Derived materials without properties of their own, or with their own
    // "gReflection" on a plain texture, over the mirror and the plain material.
    const std::string body = "<techniques><technique platform=\"hlsl\"><pass><routine name=\"Draw\"/></pass></technique></techniques>";
    AssetCatalogItem* stone = AssetCatalog::GetOrAddItem(NameCrc("Shared/Textures/Stone.dds"), kTextureAssetType, 0, nullptr, 0);
    AssetCatalogItem* mirrorTexture = AssetCatalog::GetOrAddItem(NameCrc("[refMap]"), kTextureAssetType, 0, nullptr, 0);
    struct Row {
        const char* name;
        int base;                         // index into mItems
        AssetCatalogItem* ownReflection;  // null: none of its own
        bool reflective;
    };
    // The nearest gReflection on the way from a material to its bases decides. A plain texture
    // hides the mirror beneath it, a mirror texture hides a plain base, and a material without the
    // property looks further down.
    const Row rows[] = {
        {"OverMirror.material", 0, nullptr, true},
        {"OverBlurred.material", 1, nullptr, true},
        {"MirrorCovered.material", 0, stone, false},
        {"PlainUncovered.material", 2, mirrorTexture, true},
        {"OverPlain.material", 2, nullptr, false},
        {"OverOverMirror.material", 3, nullptr, true}, // two levels down, through the first row's material
    };
    for (const Row& row : rows) {
        Material* m = Load(matsys_test::MaterialText(row.name, body));
        ASSERT_NE(m, nullptr);
        m->base = mItems[size_t(row.base)];
        if (row.ownReflection)
            m->AddProperty<AssetCatalogItem*>("gReflection", MATTRIB_TEXTURE, row.ownReflection, false, 1, true, true);
        // Added inside the loop, since the last row's base, index 3, is the material that the
        // first row made.
        mMaterials.push_back(m);
        mItems.push_back(Register(row.name, m));
    }
    AddFloor(0.0f, 1.0f, false, false);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Instances of earlier rows live until teardown, so the groups are cleared to count only
        // what this row registers.
        ClearReflectorGroups();
        // SetUp made the materials 0 to 2, so row i has the index 3 + i.
        ModelInstance* instance = Place(1, {int(3 + i)}, VintraMath::Mat44());
        EXPECT_EQ(GetReflectorGroups().size(), rows[i].reflective ? 1u : 0u);
        EXPECT_EQ((instance->header->flags & kHasReflectiveMesh) != 0, rows[i].reflective);
    }
}

TEST_F(ReflectorMeshesTest, TheRewireFlagFollowsEveryItemThatHasAMaterial)
{
    AddFloor(0.0f, 1.0f, false, false);
    AddFloor(0.0f, 1.0f, false, false);
    AddFloor(0.0f, 1.0f, false, false);
    ModelInstance* instance = Place(1, {0, 2, -1}, VintraMath::Mat44());
    // A texture item where the material should be is passed over.
    instance->header->itemHeaders[2]->renderItem->material = AssetCatalog::FindAsset(NameCrc("[refMap]"), kTextureAssetType, false);
    ModelInstance::SetItemMaterialsFlag(instance, true);
    EXPECT_TRUE(mMaterials[0]->flags & kMaterialRewire);
    EXPECT_TRUE(mMaterials[2]->flags & kMaterialRewire);
    // The blurred material belongs to no item of this instance, so it keeps its flag clear.
    EXPECT_FALSE(mMaterials[1]->flags & kMaterialRewire);
    ModelInstance::SetItemMaterialsFlag(instance, false);
    EXPECT_FALSE(mMaterials[0]->flags & kMaterialRewire);
    EXPECT_FALSE(mMaterials[2]->flags & kMaterialRewire);
    // A null instance is accepted and does nothing.
    ModelInstance::SetItemMaterialsFlag(nullptr, true);
}

TEST_F(ReflectorMeshesTest, MaskedDrawsTakeTheShownLevelsMatchingItemsAndAGivenValue)
{
    AddFloor(0.0f, 1.0f, false, false);
    AddFloor(0.0f, 1.0f, false, false);
    ModelInstance* instance = Place(2, {2}, VintraMath::Mat44());
    ModelInstanceHeader* h = instance->header;
    // Each mask is the item's set of view bits. Items 0 and 2 carry the same mask on different
    // levels, so a draw that ignored the level would change both.
    const uint32_t masks[4] = {0x1, 0x2, 0x1, 0x3};   // items 0, 1 of level 0; 2, 3 of level 1
    for (uint32_t i = 0; i < 4; ++i) {
        h->itemHeaders[i]->viewId = masks[i];
        h->itemHeaders[i]->itemValue = 7;
    }
    // Takes a snapshot of all four item values, so each check also covers the items that must not
    // change.
    auto values = [&] {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < 4; ++i)
            v.push_back(h->itemHeaders[i]->itemValue);
        return v;
    };
    ModelInstance::DrawMaskedItems(instance, 0x1, nullptr, 0);
    EXPECT_EQ(values(), (std::vector<uint32_t>{7, 7, 7, 7}));   // value 0 changes nothing
    // Item 0 is the only one on level 0 that has bit 0x1. Item 2 has it as well but is on the
    // level that is not shown.
    ModelInstance::DrawMaskedItems(instance, 0x1, nullptr, 0x800010);
    EXPECT_EQ(values(), (std::vector<uint32_t>{0x800010, 7, 7, 7}));
    h->currentLod = 1;
    // With level 1 shown, item 3 matches because its mask 0x3 shares bit 0x2, so one common bit is
    // enough. Item 1 has that bit too but belongs to level 0 and keeps its 7.
    ModelInstance::DrawMaskedItems(instance, 0x2, nullptr, 9);
    EXPECT_EQ(values(), (std::vector<uint32_t>{0x800010, 7, 7, 9}));
}

} // namespace
} // namespace Morvek
