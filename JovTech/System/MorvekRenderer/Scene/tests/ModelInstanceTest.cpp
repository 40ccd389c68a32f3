// Model instances: header stacks, render items per mesh and LOD, and the
// transforms the header passes to its render items.
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Morvek {
namespace {

// A model of meshCount meshes whose submesh name CRCs are 100, 101, ….
struct TestModel {
    // Owns the meshes that model.meshes points into. A copied TestModel would still point into the
    // source's vector, and the object must outlive the instances built from it.
    std::vector<ModelMesh> meshes;
    Model model;
    explicit TestModel(int meshCount)
        : meshes(size_t(meshCount))
    {
        for (int i = 0; i < meshCount; ++i) {
            meshes[size_t(i)].submeshNameCrc = uint32_t(100 + i);
            meshes[size_t(i)].flags = 0;
            // The x coordinate equals the mesh index, so a render item's bounds tell which mesh it
            // came from.
            meshes[size_t(i)].boundsCenter = VintraMath::Vec4(float(i), 0, 0, 1);
            meshes[size_t(i)].boundsExtents = VintraMath::Vec4(1, 2, 3, 0);
        }
        model.meshCount = meshCount;
        model.meshes = meshes.data();
        model.skeleton = nullptr;
    }
};

// The render item pool and the header array are shared by the whole process. They are reset on
// both sides of a test because the tests compare exact counts and slots, which leftovers would
// shift.
class ModelInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitRenderItemPool();
        ResetModelInstanceHeaders();
    }
    void TearDown() override
    {
        // Instances are freed while their headers and items are still valid; resetting the stacks
        // first would pull those out from under them.
        for (ModelInstance* i : live)
            FreeModelInstance(i);
        ResetModelInstanceHeaders();
        InitRenderItemPool();
    }

    // Runs the construction steps in their required order: create, fill in the LOD models,
    // allocate the header, build the render items. The loop starts at 1 because Create has already
    // taken the model for LOD 0. A test that must change something between these steps does them
    // by hand. EXPECT is used since gtest's ASSERT macros cannot return from a function with a
    // result.
    ModelInstance* Make(TestModel& model, uint32_t lods, const std::set<uint32_t>* excluded = nullptr)
    {
        ModelInstance* instance = ModelInstance::Create(&model.model, 7, nullptr);
        EXPECT_NE(instance, nullptr);
        for (uint32_t l = 1; l < lods; ++l)
            instance->lodModels[l] = &model.model;
        EXPECT_TRUE(ModelInstance::AllocateHeader(instance, lods));
        EXPECT_TRUE(ModelInstance::BuildRenderItems(instance, 0x1, excluded));
        live.push_back(instance);
        return instance;
    }

    // Takes the instance off the list before freeing it, or TearDown would free it a second time.
    void Free(ModelInstance* instance)
    {
        live.erase(std::find(live.begin(), live.end(), instance));
        FreeModelInstance(instance);
    }

    std::vector<ModelInstance*> live;
};

TEST_F(ModelInstanceTest, HeadersComeFromBothEndsOfTheArray)
{
    TestModel model(2);
    ModelInstance* single = Make(model, 1);
    ModelInstance* multi = Make(model, 3);
    ModelInstanceHeader* headers = GetModelInstanceHeaders();
    // One array serves two stacks: instances with a single LOD fill it from the top down, those
    // with several from the bottom up. Each stack has its own count.
    EXPECT_EQ(single->header, &headers[kModelInstanceHeaderCount - 1]);
    EXPECT_EQ(multi->header, &headers[0]);
    EXPECT_EQ(multi->header->owner, multi);
    EXPECT_EQ(multi->header->lodCount, 3);
    EXPECT_EQ(MultiLodHeaderCount(), 1u);
    EXPECT_EQ(SingleLodHeaderCount(), 1u);
}

TEST_F(ModelInstanceTest, FreeingAHeaderMovesTheLastOneIntoItsPlace)
{
    TestModel model(2);
    ModelInstance* first = Make(model, 2);
    ModelInstance* second = Make(model, 2);
    ModelInstance* third = Make(model, 2);
    ModelInstanceHeader* headers = GetModelInstanceHeaders();
    ASSERT_EQ(third->header, &headers[2]);
    // The stack stays dense: slot 0 is vacated, so the last header moves from slot 2 into it and
    // the middle one stays put. The moved header's instance and its items point at the old slot
    // and must all be redirected. A header pointer kept across a free may therefore name another
    // instance's header.
    Free(first);
    EXPECT_EQ(MultiLodHeaderCount(), 2u);
    EXPECT_EQ(third->header, &headers[0]);
    EXPECT_EQ(headers[0].owner, third);
    for (uint32_t i = 0; i < third->header->itemCount; ++i)
        EXPECT_EQ(third->header->itemHeaders[i]->owner, &headers[0]);
    EXPECT_EQ(second->header, &headers[1]);

    // The stack at the top works the same way in mirror image: b starts one slot below a and moves
    // up to the last slot when a goes.
    ModelInstance* a = Make(model, 1);
    ModelInstance* b = Make(model, 1);
    Free(a);
    EXPECT_EQ(b->header, &headers[kModelInstanceHeaderCount - 1]);
    EXPECT_EQ(SingleLodHeaderCount(), 1u);
}

TEST_F(ModelInstanceTest, RenderItemsPerMeshAndLodWithTheirFlags)
{
    TestModel model(3);
    model.meshes[0].flags = 0x1;   // hidden
    model.meshes[1].flags = 0x4;   // item flag 0x1
    // Submesh CRCs start at 100, so 102 leaves out the third mesh.
    const std::set<uint32_t> excluded{102};
    ModelInstance* instance = ModelInstance::Create(&model.model, 7, nullptr);
    instance->lodModels[1] = &model.model;
    instance->alphaSortBias = 1.5f;
    ASSERT_TRUE(ModelInstance::AllocateHeader(instance, 2));
    // Cleared between allocating the header and building, because the build carries the header's
    // setting into the items as kItemNoIBL.
    instance->header->flags &= uint16_t(~kCastsIBL);
    ASSERT_TRUE(ModelInstance::BuildRenderItems(instance, 0x11, &excluded));
    live.push_back(instance);

    ModelInstanceHeader* h = instance->header;
    ASSERT_EQ(h->itemCount, 4u);   // two meshes in each of two LODs
    EXPECT_EQ(h->lodStart[0], 0);
    EXPECT_EQ(h->lodStart[1], 2);
    // The entry after the last LOD holds the end, so the items of LOD n run from lodStart[n] up to
    // but not including lodStart[n + 1]: 0 to 2, then 2 to 4.
    EXPECT_EQ(h->lodStart[2], 4);
    EXPECT_TRUE(h->state & kItemsBuilt);
    for (uint32_t i = 0; i < 4; ++i) {
        const RenderItemHeader* ih = h->itemHeaders[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(ih->flags, 0x11u);
        EXPECT_EQ(ih->owner, h);
        EXPECT_EQ(ih->renderItem->instance, instance);
        // Items are laid out LOD by LOD and by mesh within a LOD, so i % 2 is the mesh and i >= 2
        // means LOD 1.
        EXPECT_EQ(ih->mesh, &model.meshes[i % 2]);
        EXPECT_EQ(ih->sortBias, 1.5f);
        EXPECT_EQ(ih->boundCentre.x, float(i % 2));
        EXPECT_EQ(bool(ih->itemFlags & kItemHidden), i % 2 == 0);
        EXPECT_EQ(bool(ih->itemFlags & kItemFromMeshFlag), i % 2 == 1);
        EXPECT_EQ(bool(ih->itemFlags & kItemNotCurrentLod), i >= 2);
        EXPECT_TRUE(ih->itemFlags & kItemNoIBL);
        EXPECT_FALSE(ih->itemFlags & kItemSkinned);
    }

    // Show also uncovers the item whose mesh asked to be hidden, and Hide covers the one whose
    // mesh did not; the mesh flag just sets the starting state.
    ModelInstance::Show(instance);
    EXPECT_FALSE(h->itemHeaders[0]->itemFlags & kItemHidden);
    ModelInstance::Hide(instance);
    EXPECT_TRUE(h->itemHeaders[1]->itemFlags & kItemHidden);
}

TEST_F(ModelInstanceTest, TooManyItemsOrAnEmptyPoolRefusesTheBuild)
{
    TestModel big(600);
    ModelInstance* instance = ModelInstance::Create(&big.model, 7, nullptr);
    for (uint32_t l = 1; l < 5; ++l)
        instance->lodModels[l] = &big.model;
    ASSERT_TRUE(ModelInstance::AllocateHeader(instance, 5));
    live.push_back(instance);
    EXPECT_FALSE(ModelInstance::BuildRenderItems(instance, 0x1, nullptr));   // 3,000 items
    // A refused build leaves nothing behind: the header counts no items and the pool has none
    // live.
    EXPECT_EQ(instance->header->itemCount, 0u);
    EXPECT_EQ(GetRenderItemPoolStats().live, 0u);

    // Drains the pool. These items belong to no instance, so it is the pool reset in TearDown that
    // reclaims them.
    while (AllocRenderItem(0)) {
    }
    TestModel small(1);
    ModelInstance* starved = ModelInstance::Create(&small.model, 7, nullptr);
    ASSERT_TRUE(ModelInstance::AllocateHeader(starved, 1));
    // Listed before the failing build, so the instance and its header are freed all the same.
    live.push_back(starved);
    EXPECT_FALSE(ModelInstance::BuildRenderItems(starved, 0x1, nullptr));
}

TEST_F(ModelInstanceTest, FullInstancePoolGivesNull)
{
    TestModel model(1);
    std::vector<ModelInstance*> made;
    // Starts from the current count, so the loop fills exactly the slots that remain.
    for (uint32_t i = GetModelInstancePool().created; i < kModelInstancePoolSize; ++i) {
        made.push_back(ModelInstance::Create(&model.model, 7, nullptr));
        ASSERT_NE(made.back(), nullptr);
    }
    EXPECT_EQ(ModelInstance::Create(&model.model, 7, nullptr), nullptr);
    for (ModelInstance* i : made)
        FreeModelInstance(i);
    // The count goes down again as instances are freed, which makes the slots available for later
    // tests.
    EXPECT_EQ(GetModelInstancePool().created, 0u);
}

TEST_F(ModelInstanceTest, SectorMembershipReachesHeaderAndItems)
{
    TestModel model(1);
    ModelInstance* instance = Make(model, 1);
    const uint32_t record[4] = {3, 0, 5, 6};
    instance->sectorMembership = record;
    instance->sectorTag = 0x1234;
    ModelInstance::UpdateSectorMembership(instance, true);
    EXPECT_EQ(instance->header->sectorWords[2], 5u);
    EXPECT_EQ(instance->header->itemHeaders[0]->sectorWords[3], 6u);
    // The item keeps the low byte of the tag: 0x1234 becomes 0x34.
    EXPECT_EQ(instance->header->itemHeaders[0]->sectorTag, 0x34);
    // Differs from the first record in its first word alone, 3 becoming 0. With both leading words
    // zero the header reads all ones instead of the record's 5, while the item, with false passed,
    // does not take on that value.
    const uint32_t zero[4] = {0, 0, 5, 6};
    instance->sectorMembership = zero;
    ModelInstance::UpdateSectorMembership(instance, false);
    EXPECT_EQ(instance->header->sectorWords[2], 0xFFFFFFFFu);
    EXPECT_EQ(instance->header->itemHeaders[0]->sectorWords[2], 5u);
}

// With the reset hook the front object installs, a reset of the sector
// tables gives every registered instance (header and items) its owner's
// sectors anew; an instance that was never registered keeps its own.
TEST_F(ModelInstanceTest, ASectorResetGivesEveryRegisteredInstanceItsSectorsAnew)
{
    TestModel model(1);
    ModelInstance* registered = Make(model, 1);
    ModelInstance* loose = Make(model, 1);
    const uint32_t record[4] = {3, 0, 5, 6};
    for (ModelInstance* instance : {registered, loose}) {
        instance->sectorMembership = record;
        // A marker that occurs nowhere in the record, so a word that still reads 0x77 was not
        // touched by the reset.
        for (uint32_t& word : instance->header->sectorWords)
            word = 0x77u;
    }
    // ProcessQueues has not run when the sectors are reset, yet the instance is already reached.
    GameVisibilitySystem::QueueAddModelInstance(registered);
    SetSectorResetHook(&GameVisibilitySystem::RelocateModelInstances);
    ResetSectors();
    // The hook is global, so it is taken out before other tests can trigger it.
    SetSectorResetHook(nullptr);
    EXPECT_EQ(registered->header->sectorWords[0], 3u);
    EXPECT_EQ(registered->header->sectorWords[2], 5u);
    EXPECT_EQ(registered->header->itemHeaders[0]->sectorWords[3], 6u);
    EXPECT_EQ(loose->header->sectorWords[2], 0x77u);
    // Unregistered and freed through the visibility system's queue.
    GameVisibilitySystem::QueueRemoveModelInstance(registered);
    // ProcessQueues frees this instance, so it must leave the list or TearDown would free it
    // again.
    live.erase(std::find(live.begin(), live.end(), registered));
    GameVisibilitySystem::ProcessQueues();
}

// The random vector draws w, z, y, x from the instances' own generator, four
// steps an instance; the global generator, the simulation's, does not move.
TEST_F(ModelInstanceTest, InstancesDrawDifferentRandomVectorsFourVariationStepsApart)
{
    TestModel model(1);
    // The two generators get different seeds, so a draw from the wrong one shows up in the values
    // and in the seed left behind.
    VintraMath::SetRandomSeed(7);
    ModelInstance::VariationStream().SetSeed(99);
    uint32_t seed = 99;
    float drawn[4];
    for (float& value : drawn) {
        // Repeats the generator's step; the unsigned arithmetic wraps modulo 2^32 by design.
        seed = seed * 1664525u + 1013904223u;
        // The top 23 bits become the mantissa of a float between 1 and 2, and subtracting 1 gives
        // a value from 0 up to but not including 1. For example, a shifted value of 0x400000 gives
        // 0x3FC00000, which is 1.5, and so 0.5.
        value = VintraMath::BitsFloat((seed >> 9) | 0x3F800000u) - 1.0f;
    }
    ModelInstance* a = Make(model, 1);
    // Equal seeds show that making one instance took exactly the four steps computed above.
    EXPECT_EQ(ModelInstance::VariationStream().Seed(), seed);
    EXPECT_EQ(VintraMath::GetRandomSeed(), 7u) << "the global generator is left alone";
    EXPECT_EQ(a->randomVector.w, drawn[0]);
    EXPECT_EQ(a->randomVector.z, drawn[1]);
    EXPECT_EQ(a->randomVector.y, drawn[2]);
    EXPECT_EQ(a->randomVector.x, drawn[3]);
    ModelInstance* b = Make(model, 1);
    EXPECT_EQ(VintraMath::GetRandomSeed(), 7u);
    EXPECT_NE(a->randomVector.x, b->randomVector.x);
    EXPECT_GE(a->randomVector.w, 0.0f);
    EXPECT_LT(a->randomVector.w, 1.0f);
    EXPECT_EQ(a->occlusionMask.x, 0.5f);
    EXPECT_EQ(a->sectorMask, 1u);
}

TEST_F(ModelInstanceTest, ScaledTransformDoublesRowZeroInEveryItem)
{
    TestModel model(2);
    ModelInstance* instance = Make(model, 2);
    ModelInstanceHeader* h = instance->header;
    VintraMath::Mat44 m;
    m.m[3][0] = 7.0f;
    // Setting the scale has no effect on the items until kScaled is also set, as the first
    // SetTransform shows.
    h->scale = VintraMath::Vec4(2, 1, 1, 1);
    h->SetTransform(&m);
    EXPECT_EQ(h->itemHeaders[0]->world.m[0][0], 1.0f);   // flag 0x100 clear: unchanged
    h->flags |= kScaled;
    h->SetTransform(&m);
    for (uint32_t i = 0; i < h->itemCount; ++i) {
        EXPECT_EQ(h->itemHeaders[i]->world.m[0][0], 2.0f);
        // The scale multiplies the axis row and leaves the translation at 7.
        EXPECT_EQ(h->itemHeaders[i]->world.m[3][0], 7.0f);
        EXPECT_EQ(h->itemHeaders[i]->unscaled, 0u);
    }
}

TEST_F(ModelInstanceTest, UnscaledTestAllowsOneHundredThousandth)
{
    TestModel model(1);
    ModelInstance* instance = Make(model, 1);
    ModelInstanceHeader* h = instance->header;
    const VintraMath::Mat44 m;
    // The fourth component alone departs from 1, so it takes part in the test too. 1.00001 still
    // counts as unscaled and 1.0001 does not.
    h->Set(m, m, VintraMath::Vec4(1, 1, 1, 1.00001f));
    EXPECT_EQ(h->itemHeaders[0]->unscaled, 1u);
    h->Set(m, m, VintraMath::Vec4(1, 1, 1, 1.0001f));
    EXPECT_EQ(h->itemHeaders[0]->unscaled, 0u);
}

TEST_F(ModelInstanceTest, FixedLodZeroKeepsItsItemsInPlace)
{
    TestModel model(1);
    ModelInstance* instance = Make(model, 3);
    ModelInstanceHeader* h = instance->header;
    // With one mesh and three LODs, item i belongs to LOD i. The flag holds back item 0 alone,
    // which keeps its earlier translation of 0 while the others move to 4.
    h->state |= kLodZeroFixed;
    VintraMath::Mat44 m;
    m.m[3][1] = 4.0f;
    h->SetTransform(&m);
    EXPECT_EQ(h->itemHeaders[0]->world.m[3][1], 0.0f);
    EXPECT_EQ(h->itemHeaders[1]->world.m[3][1], 4.0f);
    EXPECT_EQ(h->itemHeaders[2]->world.m[3][1], 4.0f);
}

TEST_F(ModelInstanceTest, SizeDistanceFromBoundsOnlyWhileUnset)
{
    TestModel model(1);
    ModelInstance* instance = Make(model, 1);
    ModelInstanceHeader* h = instance->header;
    // This half extent has length 5, and the resulting distance of 200 is forty times that.
    h->boundsHalfExtent = VintraMath::Vec4(3, 4, 0, 0);
    ModelInstance::InitSizeDistance(instance);
    EXPECT_FLOAT_EQ(h->sizeDistance, 200.0f);
    // A value that is already set wins over the bounds.
    h->sizeDistance = 55.0f;
    ModelInstance::InitSizeDistance(instance);
    EXPECT_EQ(h->sizeDistance, 55.0f);

    // Minimum corner, then maximum corner. The centre's x is (-1 + 3) / 2 = 1 and the half
    // extent's z is (6 - 2) / 2 = 2. The header holds a pointer to this array, so it has to exist
    // while the bounds are updated.
    const VintraMath::Vec4 box[2] = {VintraMath::Vec4(-1, 0, 2, 0), VintraMath::Vec4(3, 4, 6, 0)};
    h->boundsBox = box;
    ModelInstance::UpdateBoundsFromBox(instance);
    EXPECT_EQ(h->boundsCentre.x, 1.0f);
    EXPECT_EQ(h->boundsHalfExtent.z, 2.0f);
}

TEST_F(ModelInstanceTest, DeformedStaysSetOnTheHeader)
{
    TestModel model(1);
    ModelInstance* instance = Make(model, 1);
    ModelInstance::SetDeformed(instance, true);
    EXPECT_TRUE(instance->flags & 0x80000000u);
    ModelInstance::SetDeformed(instance, false);
    EXPECT_FALSE(instance->flags & 0x80000000u);
    // The instance's flag follows the argument both ways, but the header's mark, once set,
    // survives the call with false.
    EXPECT_EQ(instance->header->deformed, 1);
}

// With the renderer's cloth switch on, a mesh drawn as simulated cloth gets
// the cloth flag and the cloth draw callback; another mesh with cloth data
// only the mark; with the switch off neither.
TEST_F(ModelInstanceTest, ClothMeshesGetTheClothCallbackWhileTheSwitchIsOn)
{
    TestModel model(3);
    model.meshes[0].clothRender = 1;
    // Meshes 0 and 1 both carry cloth data; this CRC is what sets them apart and earns mesh 0 the
    // draw callback.
    model.meshes[0].submeshNameCrc = 0x2A978055; // always drawn as cloth
    model.meshes[1].clothRender = 1;
    MorvekGfx gfx;
    MorvekGfx* saved = gpMorvekGfx;
    gpMorvekGfx = &gfx;
    for (const bool on : {true, false}) {
        // The switch is read while the render items are built, so it is set before Make and a
        // fresh instance is made for each setting.
        gfx.clothSwitch = on;
        ModelInstance* instance = Make(model, 1);
        const ModelInstanceHeader* h = instance->header;
        ASSERT_EQ(h->itemCount, 3u);
        EXPECT_EQ(bool(h->itemHeaders[0]->itemFlags & kItemCloth), on);
        EXPECT_EQ(h->itemHeaders[0]->renderItem->drawCallback != nullptr, on);
        EXPECT_EQ(bool(h->itemHeaders[1]->itemFlags & kItemClothData), on);
        EXPECT_EQ(h->itemHeaders[1]->renderItem->drawCallback, nullptr);
        EXPECT_FALSE(h->itemHeaders[2]->itemFlags & (uint32_t(kItemCloth) | kItemClothData));
        Free(instance);
    }
    // The renderer object is a local, so the global pointer must be put back before it goes out of
    // scope.
    gpMorvekGfx = saved;
}


} // namespace
} // namespace Morvek
