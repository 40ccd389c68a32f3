// The decal manager: groups made once by key, the replacement order of full
// groups and pools, and what SubmitAll draws, ages and retires, through a
// batch recorder.
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"

#include <gtest/gtest.h>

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
