// The decal manager: groups made once by key, the replacement order of full
// groups and pools, and what SubmitAll draws, ages and retires, through a
// batch recorder.
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"

#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

using Morvek::fx::DecalMgr;
using VintraMath::Vec4;

namespace {

struct DecalDraw {
    std::vector<Vec4> firstCorners;   // the first corner of each quad drawn
    std::vector<uint32_t> colours;
};

DecalDraw& Drawn()
{
    static DecalDraw drawn;
    return drawn;
}

class DecalMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        decals->Clear();
        Drawn() = DecalDraw{};
        Morvek::fx::FxDraw recorder;
        recorder.begin = [](const Morvek::fx::FxBatch&) -> uint32_t { return 1; };
        recorder.vertex = [](const Vec4& p, const float*, uint32_t colour) {
            static int corner = 0;
            if (corner++ % 6 == 0) {
                Drawn().firstCorners.push_back(p);
                Drawn().colours.push_back(colour);
            }
        };
        recorder.end = [](uint32_t) {};
        Morvek::fx::GetFxDraw() = recorder;
    }
    void TearDown() override
    {
        Morvek::fx::GetFxDraw() = Morvek::fx::RendererFxDraw();
        decals->Clear();
        decals->ForgetPlaced();
    }
    void Quad(uint32_t key, float x, float halfWidth = 0.5f)
    {
        decals->AddQuadDecal(key, halfWidth, halfWidth, Vec4(x, 0, 0, 1), Vec4(1, 0, 0), Vec4(0, 1, 0), false);
    }
    DecalMgr* decals = DecalMgr::Get();
};

TEST_F(DecalMgrTest, GroupsAreMadeOncePerKeyAndAVolumePoolNeedsAMaterial)
{
    const uint32_t none[3] = {};
    decals->RegisterMaterial(DecalMgr::kQuadDecal, 0, 0, none);
    decals->RegisterMaterial(DecalMgr::kQuadDecal, 0, 0, none);
    decals->RegisterMaterial(DecalMgr::kVolumeDecal, 0, 0, none);
    EXPECT_EQ(decals->quadGroups.size(), 1u);
    EXPECT_TRUE(decals->volumePools.empty());
    decals->CreateQuadGroup(5, 2, 0, 0);
    decals->CreateQuadGroup(3, 4, 0, 0);   // the same key: 3 + 4
    EXPECT_EQ(decals->quadGroups.size(), 2u);
    // A material without fade properties fades as one whose values are 0 or less.
    EXPECT_FLOAT_EQ(decals->FindQuadGroup(7)->hold, DecalMgr::kDefaultHold);
    EXPECT_FLOAT_EQ(decals->FindQuadGroup(7)->falloff, DecalMgr::kDefaultFalloff);
    Quad(0x999, 0.0f);   // no group: nothing
    EXPECT_EQ(decals->FindQuadGroup(0)->count, 0);

    decals->ResetCounts();
    decals->Clear();
    EXPECT_TRUE(decals->quadGroups.empty());
}

TEST_F(DecalMgrTest, FullGroupsReplaceInTurnWithOneCounterForAllGroups)
{
    decals->CreateQuadGroup(0, 1, 0, 0);
    decals->CreateQuadGroup(0, 2, 0, 0);
    for (uint32_t key : {1u, 2u})
        for (int i = 0; i < DecalMgr::kGroupEntries; ++i)
            Quad(key, float(i));
    const auto replaced = [&](uint32_t key, float x) {
        const DecalMgr::QuadGroup* group = decals->FindQuadGroup(key);
        for (int i = 0; i < group->count; ++i)
            if (group->entries[i].centre.x == x)
                return i;
        return -1;
    };
    Quad(1, 1000.0f);
    const int first = replaced(1, 1000.0f);
    ASSERT_GE(first, 0);
    Quad(2, 1001.0f);
    EXPECT_EQ(replaced(2, 1001.0f), (first + 1) % DecalMgr::kGroupEntries);   // the counter is shared
    Quad(1, 1002.0f);
    EXPECT_EQ(replaced(1, 1002.0f), (first + 2) % DecalMgr::kGroupEntries);
    EXPECT_EQ(decals->FindQuadGroup(1)->count, DecalMgr::kGroupEntries);
}

TEST_F(DecalMgrTest, AFullVolumePoolStepsItsCounterBeforeReplacing)
{
    decals->CreateVolumePool(0x77, 0, 0, 0);
    DecalMgr::DecalVolumePool* pool = decals->FindVolumePool(0x77);
    ASSERT_NE(pool, nullptr);
    for (int i = 0; i < DecalMgr::kGroupEntries; ++i)
        decals->AddVolumeDecal(0x77, 0.5f, 0.5f, Vec4(float(i), 0, 0, 1), Vec4(1, 0, 0), Vec4(0, 1, 0), false);
    const int next = (DecalMgr::DecalVolumePool::FindOneToRemove() + 1) % DecalMgr::kGroupEntries;
    decals->AddVolumeDecal(0x77, 0.5f, 0.5f, Vec4(500, 0, 0, 1), Vec4(1, 0, 0), Vec4(0, 1, 0), false);
    // The box starts 0.03 off the surface; its matrix takes the box corner to the origin.
    const DecalMgr::VolumeEntry& e = pool->entries[next];
    EXPECT_NEAR(e.front[0].y, 0.03f, 1e-6f);
    EXPECT_NEAR(e.back[0].y, 0.03f - 0.5f, 1e-6f);
    const VintraMath::Mat44& m = e.worldToDecal;
    const float centre[3] = {500.0f, 0.03f, 0.0f};
    float mapped[3];
    for (int c = 0; c < 3; ++c)
        mapped[c] = centre[0] * m.m[0][c] + centre[1] * m.m[1][c] + centre[2] * m.m[2][c] + m.m[3][c];
    EXPECT_NEAR(mapped[0], 0.5f, 1e-4f);   // the hit's centre is the middle of the decal's square
    EXPECT_NEAR(mapped[1], 0.5f, 1e-4f);
    EXPECT_NEAR(mapped[2], 0.0f, 1e-4f);
}

TEST_F(DecalMgrTest, SubmitDrawsAgesFadesAndRetiresMovingTheLastIntoTheGap)
{
    decals->CreateQuadGroup(0, 1, 0, 0);
    DecalMgr::QuadGroup* group = decals->FindQuadGroup(1);
    group->hold = 1.0f;
    group->falloff = 1.0f;
    Quad(1, 0.0f);
    Quad(1, 1.0f);
    Quad(1, 2.0f);
    group->entries[0].hold = group->entries[0].falloff = 0.01f;   // shorter than a frame
    decals->Update(0.5f);
    decals->SubmitAll();
    // The short one drew once at full colour and went; the last took its slot and drew too.
    ASSERT_EQ(Drawn().colours.size(), 3u);
    EXPECT_EQ(Drawn().colours[0], 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(Drawn().firstCorners[1].x - 0.5f, 2.0f);   // entry 2, moved into slot 0
    EXPECT_EQ(group->count, 2);
    EXPECT_EQ(group->entries[0].centre.x, 2.0f);

    Drawn() = DecalDraw{};
    decals->Update(1.0f);
    decals->SubmitAll();   // age 0.5: still held
    Drawn() = DecalDraw{};
    decals->SubmitAll();   // age 1.5: half faded
    ASSERT_EQ(Drawn().colours.size(), 2u);
    EXPECT_EQ(Drawn().colours[0], 0x80808080u);
    EXPECT_EQ(group->count, 0);   // both retired at age 2.5
}

} // namespace

// --- projected decals ------------------------------------------------------------

namespace {

using Morvek::ModelInstance;
using Morvek::ModelInstanceHeader;
using Morvek::fx::ProjectedDecalSet;

// Model instances shown at level 0 (their header one of the test's), or
// culled for the frame when `culled` is set.
class ProjectedDecalTest : public DecalMgrTest {
protected:
    void SetUp() override
    {
        DecalMgrTest::SetUp();
        const uint32_t materials[4] = {0x1111, 0x2222, 0x3333, 0x4444};
        decals->CreateProjGroup(materials, 0x10, 0, 0, 4);
        group = decals->FindProjGroup(kKey);
        ASSERT_NE(group, nullptr);
        group->hold = 1.0f;
        group->falloff = 1.0f;
        for (int i = 0; i < kInstances; ++i) {
            headers[i].lodCount = 1;
            headers[i].currentLod = 0;
            instances[i].header = &headers[i];
        }
    }
    void TearDown() override
    {
        decals->Clear();
        for (ModelInstance& instance : instances)
            instance.header = nullptr;
        DecalMgrTest::TearDown();
    }
    void Add(int instance, const Vec4& direction = Vec4(0, 0, -1, 0), const Vec4& centre = Vec4(0, 1, 0, 1))
    {
        const Vec4 axis(0, 1, 0, 0);
        decals->AddProjected(&instances[instance], kKey, 0.25f, 0.5f, &centre, &direction, &axis, 0);
    }
    // The sets the group lists for the instance, in list order.
    std::vector<ProjectedDecalSet*> SetsOf(int instance)
    {
        std::vector<ProjectedDecalSet*> found;
        for (const auto& e : group->instances)
            if (e.first == &instances[instance])
                found.push_back(e.second);
        return found;
    }
    void Frame(float step)
    {
        decals->Update(step);
        decals->DrawProjected(~0u);
    }

    static constexpr uint32_t kKey = 0x1111 + 0x10;
    static constexpr int kInstances = 10;
    DecalMgr::ProjGroup* group = nullptr;
    ModelInstanceHeader headers[kInstances];
    ModelInstance instances[kInstances];
};

TEST_F(ProjectedDecalTest, TheRingOfEightSetsHandsItsSetsOverInTurnAndAnInstanceTakesASecondSetForItsFifthDecal)
{
    // Eight instances take the eight sets; the ninth takes set 0 from the first.
    for (int i = 0; i < 9; ++i)
        Add(i);
    EXPECT_EQ(decals->sets[0].instance, &instances[8]);
    EXPECT_EQ(decals->sets[1].instance, &instances[1]);
    EXPECT_TRUE(SetsOf(0).empty()) << "the first instance lost its decals";
    ASSERT_EQ(SetsOf(8).size(), 1u);
    EXPECT_EQ(decals->nextSet, 1);
    EXPECT_EQ(group->instances.size(), 8u);
    for (size_t i = 1; i < group->instances.size(); ++i)
        EXPECT_FALSE(std::less<ModelInstance*>()(group->instances[i].first, group->instances[i - 1].first));

    // Four decals fill a set, the fifth registers a second one listed first, the sixth joins it.
    decals->Clear();
    decals->CreateProjGroup(std::array<uint32_t, 4>{0x1111, 0x2222, 0x3333, 0x4444}.data(), 0x10, 0, 0, 4);
    group = decals->FindProjGroup(kKey);
    for (int k = 0; k < 4; ++k)
        Add(2);
    ASSERT_EQ(SetsOf(2).size(), 1u);
    ProjectedDecalSet* first = SetsOf(2)[0];
    EXPECT_EQ(first->count, 4);
    EXPECT_EQ(first->material, group->materials[3]);
    Add(2);
    ASSERT_EQ(SetsOf(2).size(), 2u);
    ProjectedDecalSet* second = SetsOf(2)[0];
    EXPECT_NE(second, first);
    EXPECT_EQ(second->count, 1);
    EXPECT_EQ(second->material, group->materials[0]);
    Add(2);
    EXPECT_EQ(second->count, 2);
    EXPECT_EQ(first->count, 4);

    // Removing the only decal of a set takes it out of the list.
    Add(3);
    ProjectedDecalSet* lone = SetsOf(3)[0];
    decals->RemoveProjectedDecal(*lone, 0);
    EXPECT_EQ(lone->count, 0);
    EXPECT_TRUE(SetsOf(3).empty());
    EXPECT_EQ(lone->registeredIn, nullptr);

    // A key without a group, or no instance, adds nothing.
    const Vec4 p(0, 0, 0, 1), d(0, 0, -1, 0), a(0, 1, 0, 0);
    decals->AddProjected(&instances[4], 0x999, 1, 1, &p, &d, &a, 0);
    decals->AddProjected(nullptr, kKey, 1, 1, &p, &d, &a, 0);
    EXPECT_TRUE(SetsOf(4).empty());
}

TEST_F(ProjectedDecalTest, DecalsAgeAsTheyAreDrawnRetireOneASetAndGoWithTheirInstancesFrame)
{
    // The decal's frame maps its centre to the middle of its square.
    Add(0, Vec4(0, 0, -1, 0), Vec4(1, 2, 3, 1));
    const ProjectedDecalSet& set = *SetsOf(0)[0];
    const auto& m = set.decals[0].worldToDecal.m;
    const float c[3] = {1, 2, 3};
    for (int axis = 0; axis < 2; ++axis)
        EXPECT_NEAR(c[0] * m[0][axis] + c[1] * m[1][axis] + c[2] * m[2][axis] + m[3][axis], 0.5f, 1e-5f) << axis;
    EXPECT_FLOAT_EQ(set.decals[0].hold, 1.0f);

    // Two decals expiring in the same frame retire in two calls, the higher index first.
    Add(0, Vec4(1, 0, 0, 0));
    Frame(0.5f);
    EXPECT_EQ(set.count, 2);
    EXPECT_FLOAT_EQ(set.decals[1].age, 0.5f);
    Frame(1.5f);
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.decals[0].towards.z, -1.0f) << "decal 1 went first";
    EXPECT_EQ(set.material, group->materials[0]);
    Frame(0.0f);
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(SetsOf(0).empty());

    // A frame the instance is not drawn in takes its decals; its set stays
    // listed and its next decal fills it again.
    Add(1);
    Add(1);
    ProjectedDecalSet* kept = SetsOf(1)[0];
    headers[1].currentLod = 1;   // not below its one level: culled
    Frame(0.1f);
    EXPECT_EQ(kept->count, 0);
    ASSERT_EQ(SetsOf(1).size(), 1u);
    headers[1].currentLod = 0;
    Add(1);
    EXPECT_EQ(SetsOf(1)[0], kept);
    EXPECT_EQ(kept->count, 1);

    // A released instance leaves every set it had; others are untouched.
    Add(2);
    decals->RemoveModelInstance(&instances[1]);
    decals->RemoveModelInstance(&instances[7]);   // no set
    decals->RemoveModelInstance(nullptr);
    EXPECT_EQ(kept->instance, nullptr);
    EXPECT_EQ(kept->count, 0);
    EXPECT_TRUE(SetsOf(1).empty());
    ASSERT_EQ(SetsOf(2).size(), 1u);
    instances[1].header = nullptr;
    Frame(0.1f);
    EXPECT_EQ(SetsOf(2)[0]->count, 1);
}

} // namespace
