// The game visibility system: views, item visibility into the latched draw
// lists, distance fades, levels of detail and their switching, light
// ranking and assignment with the spot-cone test, and the light submission.
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Visibility/VisibilitySystemTask.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Morvek {
namespace {

// Holds bit 0x1, the list Item uses by default, and bit 0x10, the list a partly faded item is
// moved to, so a scene view covers an item on both sides of that move.
constexpr uint32_t kScenePassMask = 0x1800313;

// The visibility system, the item pool and the instance headers are shared by the whole process,
// so SetUp and TearDown both put them back to a known state. A test that leaves a view, a light or
// a fade behind would change the result of the next one.
class VisibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        mSavedGfx = gpMorvekGfx;
        // The global is pointed at the fixture's own object, so that the frame id Item stamps and
        // the current frame id come from the same counter.
        gpMorvekGfx = &mGfx;
        mGfx.NextFrameId();
        GameVisibilitySystem::SetConfig(VisibilityConfig{});
        GameVisibilitySystem::SetLights(nullptr, 0);
        GameVisibilitySystem::SetMaxShaderLights(8);
        GameVisibilitySystem::ResetViews();
        mView = std::make_unique<View>("SceneP1");
        // The eye sits at the origin looking along -z. With 90 degrees and a square aspect the
        // view reaches as far sideways as it is deep: at z = -10 it spans x and y from -10 to 10.
        // The positions in the tests rely on this.
        const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        mView->camera.SetPerspective(90.0f, 1.0f, 0.1f, 1000.0f, false);
        mView->camera.LookAt(eye, target, up);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the views and lights are
        // dropped while the View and Light objects they refer to still exist.
        GameVisibilitySystem::ResetViews();
        GameVisibilitySystem::SetLights(nullptr, 0);
        ClearFrameLights();  // a light test's submitted copies go with the test
        // Running fades refer to instance headers, so they are ended before those headers and the
        // item pool are reset.
        GameVisibilitySystem::FinishLodFades();
        ClearSubmittedList();
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        // Restored last, so the clean-up calls above still find the fixture's MorvekGfx.
        gpMorvekGfx = mSavedGfx;
    }

    // An item of the given draw-list bits with a unit box at (x, y, z), submitted this frame.
    RenderItemHeader* Item(float x, float y, float z, uint32_t lists = 0x1)
    {
        RenderItem* item = AllocRenderItem(lists);
        EXPECT_NE(item, nullptr);
        RenderItemHeader* h = item->header;
        // The translation is in row 3 of the matrix. The tests change the rotation rows separately
        // when they need a turned box.
        h->world.m[3][0] = x;
        h->world.m[3][1] = y;
        h->world.m[3][2] = z;
        h->halfExtents = VintraMath::Vec4(0.5f, 0.5f, 0.5f, 0);
        h->unscaled = 1;
        // Without the current frame id the item would count as left over from an earlier frame,
        // and Update would pass over it.
        h->frameId = mGfx.GetFrameId();
        return h;
    }

    bool AddSceneView(const View* view = nullptr)
    {
        // The sixth argument, false here, asks for the second test that marks items wholly inside.
        // The last two are the list bits a fade moves an item between: from 0x1 to 0x10.
        return GameVisibilitySystem::AddView(view ? view : mView.get(), true, true, false, kScenePassMask, false, 1.0f, 0, 0x1,
                                             0x10);
    }

    static std::vector<RenderItemHeader*> Latched(uint32_t list)
    {
        const LatchedDrawList l = LatchDrawList(list);
        // The headers are copied out, and the pointer is left alone when the count is zero or
        // less.
        return l.count > 0 ? std::vector<RenderItemHeader*>(l.headers, l.headers + l.count) : std::vector<RenderItemHeader*>{};
    }

    static std::vector<RenderItemHeader*> Visible()
    {
        RenderItemHeader* const* list = GameVisibilitySystem::GetVisibleList();
        return std::vector<RenderItemHeader*>(list, list + GameVisibilitySystem::GetVisibleCount());
    }

    MorvekGfx mGfx;
    MorvekGfx* mSavedGfx = nullptr;
    std::unique_ptr<View> mView;
};

TEST_F(VisibilityTest, PoolHandsOutInOrderAndAFreedItemComesBackMarkedFree)
{
    // Seven allocations take indices 0 to 6. After item 5 is freed the next allocation returns it
    // rather than moving on to index 7, so a RenderItem pointer kept after its release can come to
    // mean a different item.
    std::vector<RenderItem*> items;
    for (int i = 0; i < 7; ++i)
        items.push_back(AllocRenderItem(0));
    EXPECT_EQ(items[0]->PoolIndex(), 0u);
    EXPECT_EQ(items[1]->PoolIndex(), 1u);
    FreeRenderItem(items[5]);
    EXPECT_TRUE(items[5]->header->itemFlags & kItemFree);
    const uint32_t free = GetFreeRenderItemCount();
    RenderItem* again = AllocRenderItem(0x1);
    EXPECT_EQ(again, items[5]);
    EXPECT_FALSE(again->header->itemFlags & kItemFree);
    EXPECT_EQ(GetFreeRenderItemCount(), free - 1);
}

TEST_F(VisibilityTest, VisibleItemsReachTheLatchedListsInBucketOrder)
{
    RenderItemHeader* inside = Item(0, 0, -10);
    RenderItemHeader* outside = Item(0, 0, 10);         // behind the camera
    RenderItemHeader* forced = Item(40, 0, 10);         // behind it too, but always visible
    forced->itemFlags |= kItemAlwaysVisible;
    RenderItemHeader* nearer = Item(0, 1, -3);
    ASSERT_TRUE(AddSceneView());
    GameVisibilitySystem::Update();

    // The visible list keeps the order in which the items were allocated. Sorting happens when a
    // list is latched, so the two orders differ here.
    EXPECT_EQ(Visible(), (std::vector<RenderItemHeader*>{inside, forced, nearer}));
    // viewId is a set of view bits: 0 means no view sees the item, and 1 is the bit of the first
    // view.
    EXPECT_EQ(outside->viewId, 0u);
    EXPECT_EQ(inside->viewId, 1u);
    // List 3 orders near to far from the main view's camera.
    EXPECT_EQ(Latched(3), (std::vector<RenderItemHeader*>{nearer, inside, forced}));
    EXPECT_EQ(GetLatchedCount(3), 3);
}

TEST_F(VisibilityTest, TheSecondTestMarksItemsWhollyInsideTheView)
{
    // A view owns two neighbouring bits of viewId: the lower says the box touches the view, the
    // upper that it lies wholly inside. This item gets both, 1 + 2 = 3.
    RenderItemHeader* inside = Item(0, 0, -10);
    // The box runs from z = -0.6 to 0.4 and the near plane is at z = -0.1, so it is cut and gets
    // the lower bit alone.
    RenderItemHeader* crossing = Item(0, 0, -0.1f);      // through the near plane
    RenderItemHeader* turned = Item(3.0f, 0, -2);        // its long local x axis turned onto world y
    turned->world.m[0][0] = 0.0f;
    turned->world.m[0][1] = 1.0f;
    turned->world.m[1][0] = 1.0f;
    turned->world.m[1][1] = 0.0f;
    // In world space this box reaches just 0.1 to either side of x = 3, so it starts at x = 2.9,
    // while the view ends at x = 2.5 at the box's far side, z = -2.5. Taking the half extent 8
    // along world x would give -5 to 11 and wrongly find it visible.
    turned->halfExtents = VintraMath::Vec4(8.0f, 0.1f, 0.5f, 0);
    ASSERT_TRUE(GameVisibilitySystem::AddView(mView.get(), true, true, false, kScenePassMask, true, 1.0f, 0, 0x1, 0x10));
    GameVisibilitySystem::Update();
    EXPECT_EQ(inside->viewId, 3u);
    EXPECT_EQ(crossing->viewId, 1u);
    EXPECT_EQ(turned->viewId, 0u);   // wholly right of the view: the box is tested in the item's own axes
}

TEST_F(VisibilityTest, OnlyItemsSubmittedThisFrameAreVisible)
{
    RenderItemHeader* stale = Item(0, 0, -10);
    RenderItemHeader* fresh = Item(0, 0, -12);
    // Both items are in front of the camera and differ in their frame id alone: stale keeps the id
    // from before NextFrameId, fresh is stamped again after it.
    stale->frameId = mGfx.GetFrameId();
    mGfx.NextFrameId();
    fresh->frameId = mGfx.GetFrameId();
    ASSERT_TRUE(AddSceneView());
    GameVisibilitySystem::Update();
    EXPECT_EQ(Visible(), std::vector<RenderItemHeader*>{fresh});
    EXPECT_EQ(stale->viewId, 0u);
}

// A view registered without a pass mask draws the lists its passes name:
// the OR of every sub-pass's draw-list bits; a view without passes draws none.
TEST_F(VisibilityTest, AViewWithoutAMaskDrawsTheListsOfItsPasses)
{
    View ui("UIFullscreenView");
    // Both views share the scene camera, so both items lie inside both frusta and the pass mask
    // alone decides the outcome.
    ui.camera = mView->camera;
    auto* pass = new RenderPass;
    for (const uint32_t bits : {0x4000u, 0x10000u}) {
        pass->subPasses.emplace_back();
        pass->subPasses.back().drawListBits = bits;
    }
    ui.passManager.AddPass("UIPassMain", pass, false);
    auto* hidden = new RenderPass;
    hidden->subPasses.emplace_back();
    hidden->subPasses.back().drawListBits = 0x8000;
    ui.passManager.AddPass("UIPassHidden", hidden, true);   // not drawn in order, still counted
    View bare("Bare");
    bare.camera = mView->camera;

    // Bit 0x8000 is named just by the hidden pass. If hidden passes were left out of the mask,
    // this item would be in no view.
    RenderItemHeader* layer = Item(0, 0, -10, 0x8000);
    RenderItemHeader* opaque = Item(0, 0, -12, 0x1);
    ASSERT_TRUE(GameVisibilitySystem::AddView(&ui, false, false, false, 0, false, 1.0f, 3, 0, 0));
    ASSERT_TRUE(GameVisibilitySystem::AddView(&bare, false, false, false, 0, false, 1.0f, 3, 0, 0));
    // 0x4000 | 0x8000 | 0x10000 = 0x1C000.
    EXPECT_EQ(GameVisibilitySystem::FindView(&ui)->passMask, 0x1C000u);
    EXPECT_EQ(GameVisibilitySystem::FindView(&bare)->passMask, 0u);
    GameVisibilitySystem::Update();
    EXPECT_EQ(layer->viewId, 1u);    // in the UI view only
    EXPECT_EQ(opaque->viewId, 0u);
}

TEST_F(VisibilityTest, ItemsFadeWithDistanceFromTheStartOfTheirFade)
{
    // The fade falls in a straight line from 255 at fadeDistance to 0 at fadeDistance + fadeRange,
    // here from 10 to 20. At 15 it is 0.5 * 255 = 127.5, cut down to 127; at 25 it stays at 0.
    struct Case {
        float distance;
        uint8_t fade;
        uint32_t lists;   // after the fade
    };
    const Case cases[] = {
        {10.0f, 255, 0x1},   // exactly at the fade start
        {15.0f, 127, 0x10},  // half way: moved from the opaque list to the blended one
        {25.0f, 0, 0x1},     // faded out: back to its lists, but not drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // A fresh pool and no views for each case, so the item of the case before does not add to
        // the visible count.
        InitRenderItemPool();
        GameVisibilitySystem::ResetViews();
        RenderItemHeader* h = Item(0, 0, -c.distance);
        h->fadeDistance = 10.0f;
        h->fadeRange = 10.0f;
        ASSERT_TRUE(AddSceneView());
        GameVisibilitySystem::Update();
        EXPECT_EQ(h->displayBytes[0], c.fade);
        EXPECT_EQ(h->flags, c.lists);
        EXPECT_EQ(GameVisibilitySystem::GetVisibleCount(), c.fade ? 1u : 0u);
        // The move to the blended list is temporary. This call must bring back the item's own
        // bits, or the next frame would start from 0x10 instead of 0x1.
        RestoreInstanceVisibilityFlags();
        EXPECT_EQ(h->flags, 0x1u);
    }
}

TEST_F(VisibilityTest, ViewsTakeTheirSectorsScaleAndAtMostSixteenRecords)
{
    VisibilityConfig lowDetail;
    lowDetail.lowDetail = 1;
    GameVisibilitySystem::SetConfig(lowDetail);
    ASSERT_TRUE(AddSceneView());
    const VisibilityView* record = GameVisibilitySystem::GetView(0);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->drawDistanceScale, 0.9f);
    EXPECT_EQ(record->sectors[0], ~0ull);   // no current sector: every sector
    EXPECT_EQ(record->viewBit, 1u);
    for (int i = 1; i < 16; ++i)
        ASSERT_TRUE(AddSceneView());
    // The bits go up in steps of two, so record 15 starts at bit 2 * 15 = 30. Sixteen views fill
    // 32 bits, which is why a seventeenth is refused.
    EXPECT_EQ(GameVisibilitySystem::GetView(15)->viewBit, 1u << 30);
    EXPECT_FALSE(AddSceneView());
    EXPECT_EQ(GameVisibilitySystem::GetViewCount(), 16u);

    View shadow("ShadowsP0View0");
    // A view with a shadow slot gets lowestLod 1, and with that value LodForView picks the last
    // level of a three-level instance whatever its distance.
    shadow.shadowSlot = 0;
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(AddSceneView(&shadow));
    EXPECT_EQ(GameVisibilitySystem::GetView(0)->lowestLod, 1);
}

// --- levels of detail -------------------------------------------------------

class LodTest : public VisibilityTest {
protected:
    // An instance header of three levels with two items each, level 0 shown.
    ModelInstanceHeader* Instance(float x, float y, float z)
    {
        // The fixture owns the instances, while their headers come from the shared array, taken
        // from its end by raising the count. They must therefore be given back in reverse order.
        instances.push_back(std::make_unique<ModelInstance>());
        ModelInstance* instance = instances.back().get();
        ModelInstanceHeader* h = &GetModelInstanceHeaders()[MultiLodHeaderCount()++];
        h->Reset();
        h->owner = instance;
        instance->header = h;
        h->lodCount = 3;
        h->world.m[3][0] = x;
        h->world.m[3][1] = y;
        h->world.m[3][2] = z;
        // Thresholds are squared distances: 100 and 400 switch levels at 10 and 20 units. The huge
        // value in the remaining entries is never reached, so level 2 has no far limit.
        h->lodDistances[0] = 100.0f;
        h->lodDistances[1] = 400.0f;
        h->lodDistances[2] = h->lodDistances[3] = 3.0e38f;
        // The list is replaced on each call, so Shown and Frame deal with the items of the newest
        // instance alone.
        headers.assign(6, nullptr);
        for (int i = 0; i < 6; ++i) {
            headers[i] = Item(x, y, z);
            headers[i]->owner = h;
            if (i >= 2)
                headers[i]->itemFlags |= kItemNotCurrentLod;
        }
        h->itemHeaders = new RenderItemHeader*[6];   // the instance frees it
        std::copy(headers.begin(), headers.end(), h->itemHeaders);
        h->itemCount = 6;
        // Level n owns the items from lodStart[n] up to, but not including, lodStart[n + 1]: 0 and
        // 1, then 2 and 3, then 4 and 5. The repeated 6 makes the unused levels empty.
        const uint16_t starts[6] = {0, 2, 4, 6, 6, 6};
        std::copy(starts, starts + 6, h->lodStart);
        return h;
    }
    void TearDown() override
    {
        // The fade list points at headers of the instances destroyed below, so it is emptied
        // first. The base TearDown comes last because it resets the header storage that the
        // instances still give back to.
        GameVisibilitySystem::FinishLodFades();
        while (!instances.empty())
            instances.pop_back();   // the newest first: each gives back the last header of its stack
        VisibilityTest::TearDown();
    }
    bool Shown(int level) const
    {
        // True when both items of the level are shown. A false result may still mean that one of
        // them is visible, so the cloth test looks at the items one by one.
        return !(headers[2 * level]->itemFlags & kItemNotCurrentLod) && !(headers[2 * level + 1]->itemFlags & kItemNotCurrentLod);
    }
    void Frame(int mode)
    {
        // The order matters: the items are stamped with the new frame id before Update looks at
        // them, and ActivateView comes after Update, as it applies the results to the view. A
        // failed assertion in here leaves this helper but not the calling test.
        mGfx.NextFrameId();
        for (RenderItemHeader* h : headers)
            h->frameId = mGfx.GetFrameId();
        GameVisibilitySystem::BeginFrame();
        GameVisibilitySystem::ResetViews();
        mView->visibilityFlag = 1;
        ASSERT_TRUE(AddSceneView());
        GameVisibilitySystem::Update();
        // The tests pass mode 2 to get a cross-fade, and mode 1 to have the new level replace the
        // old within the same frame.
        GameVisibilitySystem::ActivateView(mView.get(), 1, 0, mode);
    }

    std::vector<std::unique_ptr<ModelInstance>> instances;
    std::vector<RenderItemHeader*> headers;   // of the newest instance
};

TEST_F(LodTest, AnInstanceExactlyAtAThresholdTakesTheFartherLevel)
{
    ModelInstanceHeader* h = Instance(0, 0, -10);   // d² = 100, the first threshold
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(AddSceneView());
    // A level ends where the squared distance is no longer below its threshold: 10 * 10 = 100 is
    // not below 100, so level 1. At 9.99 it is about 99.8, so level 0.
    EXPECT_EQ(VisibilitySystemTask::LodForView(*h, *GameVisibilitySystem::GetView(0)), 1u);
    h->world.m[3][2] = -9.99f;
    EXPECT_EQ(VisibilitySystemTask::LodForView(*h, *GameVisibilitySystem::GetView(0)), 0u);
    GameVisibilitySystem::GetView(0)->lowestLod = 1;
    // The distance still gives level 0. A lowestLod of 1 is not a floor of level 1: it leads to
    // level 2, the last of the three.
    EXPECT_EQ(VisibilitySystemTask::LodForView(*h, *GameVisibilitySystem::GetView(0)), 2u);
}

TEST_F(LodTest, ACrossFadeShowsBothLevelsForElevenFramesAndARestartDoesNotListTwice)
{
    // The squared distance is 225, between 100 and 400.
    ModelInstanceHeader* h = Instance(0, 0, -15);   // level 1
    h->lodFlags = kLodPerView;
    Frame(2);
    EXPECT_EQ(h->currentLod, 1);
    EXPECT_EQ(h->targetLod, 1);
    // The fade rises by 25 a frame and ends when a step would pass 255: ten steps give 250 and the
    // eleventh finishes it.
    EXPECT_EQ(h->lodFade, 25);   // begun and stepped once
    EXPECT_EQ(GameVisibilitySystem::GetLodFadeList().size(), 1u);
    EXPECT_TRUE(headers[0]->itemFlags & kItemFadingOut);
    EXPECT_TRUE(Shown(0) && Shown(1));

    // A new change while it runs: the old previous level goes at once, the fade restarts.
    h->world.m[3][2] = -25.0f;   // level 2
    // Now 25 * 25 = 625 is past 400. The instance's header moved but its items stay at z = -15,
    // still in view.
    Frame(2);
    EXPECT_EQ(h->targetLod, 2);
    EXPECT_EQ(h->previousLod, 1);
    EXPECT_EQ(h->lodFade, 25);
    // Still one entry: a restarted fade reuses the instance's place in the list. A second entry
    // would step it twice a frame.
    EXPECT_EQ(GameVisibilitySystem::GetLodFadeList().size(), 1u);
    EXPECT_FALSE(Shown(0));
    for (int frame = 0; frame < 9; ++frame)
        Frame(2);
    EXPECT_EQ(h->lodFade, 250);
    EXPECT_TRUE(Shown(1) && Shown(2));
    Frame(2);   // the eleventh step ends it
    EXPECT_TRUE(GameVisibilitySystem::GetLodFadeList().empty());
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Shown(2));
}

TEST_F(LodTest, StaticAndFadeControlledInstancesSwitchWithoutAFade)
{
    ModelInstanceHeader* h = Instance(0, 0, -15);
    h->lodFlags = kLodPerView | kLodStaticPosition;
    // The bounds centre matches the world position, so the distance is 15 whichever of the two is
    // measured.
    h->boundsCentre = VintraMath::Vec4(0, 0, -15, 1);
    Frame(2);
    EXPECT_EQ(h->targetLod, 1);
    // 255 is a finished fade, so the new level is fully shown at once.
    EXPECT_EQ(h->lodFade, 255);
    EXPECT_TRUE(GameVisibilitySystem::GetLodFadeList().empty());

    // With the minimum level 2 a view asking for level 0 shows level 2 (level 1 was shown).
    ModelInstanceHeader* g = Instance(0, 0, -5);
    g->lodFlags = kLodPerView | kLodFadeControlled;
    g->minLod = 2;
    g->currentLod = 1;
    // The item flags have to agree with currentLod: items 2 and 3, which form level 1, are shown
    // and the others hidden.
    for (int i = 0; i < 6; ++i)
        headers[i]->itemFlags = i / 2 == 1 ? 0u : uint32_t(kItemNotCurrentLod);
    Frame(2);
    EXPECT_EQ(g->currentLod, 2);
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(0));
    // The squared distance of 25 asks for level 0. That request is recorded before the minimum
    // raises the shown level to 2.
    EXPECT_EQ(g->lowestLodSeen, 0);
}

TEST_F(LodTest, ItemsOfClothStayVisibleWhenTheirLevelIsHidden)
{
    ModelInstanceHeader* h = Instance(0, 0, -15);
    h->lodFlags = kLodPerView;
    // Item 1 belongs to level 0, which is hidden when the instance goes to level 1. Its neighbour,
    // item 0, shows the ordinary behaviour.
    headers[1]->itemFlags |= kItemCloth;
    Frame(1);
    EXPECT_EQ(h->currentLod, 1);
    EXPECT_TRUE(headers[0]->itemFlags & kItemNotCurrentLod);
    EXPECT_FALSE(headers[1]->itemFlags & kItemNotCurrentLod);
}

// --- lights -------------------------------------------------------------------

class LightAssignmentTest : public VisibilityTest {
protected:
    Light* NewLight(LightType type, float x, float y, float z, float range, float intensity)
    {
        auto light = std::make_unique<Light>();
        light->Init(type);
        light->ApplyType();
        light->flags |= kLightEnabled | (type == kLightPoint ? kLightTypePoint : type == kLightSpot ? kLightTypeSpot : kLightTypeDirectional);
        light->header.position = VintraMath::Vec4(x, y, z, 1);
        light->range = range;
        light->data.colour = VintraMath::Vec4(1, 1, 1, 1);
        light->data.intensity = intensity;
        // All sector bits are set, so sectors keep no light away from an item and reach alone
        // decides.
        light->sectorWords[0] = light->sectorWords[1] = ~0u;
        light->mask[0] = 1;
        // The lights are held by pointer, so the raw addresses in pointers stay valid when either
        // vector grows.
        lights.push_back(std::move(light));
        pointers.push_back(lights.back().get());
        return lights.back().get();
    }
    void Run()
    {
        // Hands over the pointers as they are at this moment; lights made afterwards take no part.
        GameVisibilitySystem::SetLights(pointers.data(), uint32_t(pointers.size()));
        GameVisibilitySystem::ResetViews();
        ASSERT_TRUE(AddSceneView());
        GameVisibilitySystem::Update();
    }
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<Light*> pointers;
};

TEST_F(LightAssignmentTest, TheMostImportantLightsInReachAreAssigned)
{
    RenderItemHeader* h = Item(0, 0, -10);
    GameVisibilitySystem::SetMaxShaderLights(4);
    for (int i = 0; i < 6; ++i)
        NewLight(kLightPoint, 0, 0, -12, 5.0f, float(i + 1));   // brighter ones rank first
    NewLight(kLightPoint, 50, 0, -10, 5.0f, 100.0f);             // out of reach
    Run();
    // All six lights are 2 away with a range of 5, and the limit is 4. Intensities 6, 5, 4 and 3
    // win, which are pointers[5] down to pointers[2].
    ASSERT_EQ(h->shaderLightCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h->shaderLights[i], pointers[5 - i]) << i;
    // Ranking does not look at reach: this light is first of all with intensity 100, yet the item
    // does not get it, being 50 away with a range of 5.
    EXPECT_EQ(pointers[6]->render.rank, 0u);
    EXPECT_EQ(h->summedLightCount, 0);
}

// A light with a projected texture ranks before one that casts shadows,
// which ranks before a directional light, each whatever its brightness;
// within a kind the brighter ranks first.
TEST_F(LightAssignmentTest, ProjectorsThenShadowCastersThenDirectionalLightsRankFirst)
{
    Item(0, 0, -10);
    AssetCatalogItem texture;
    Light* plain = NewLight(kLightPoint, 0, 0, -12, 5.0f, 100.0f);
    Light* sun = NewLight(kLightDirectional, 0, 0, 0, 5.0f, 50.0f);
    Light* caster = NewLight(kLightPoint, 0, 0, -12, 5.0f, 2.0f);
    caster->flags |= kLightCastsShadows;
    Light* projector = NewLight(kLightPoint, 0, 0, -12, 5.0f, 1.0f);
    projector->projTex = new Light::ProjTex(nullptr);
    projector->projTex->currentTexture = &texture;
    // Having a ProjTex is not enough: without a current texture the light is ranked by brightness
    // like a plain one, and at 0.5 comes last.
    Light* unset = NewLight(kLightPoint, 0, 0, -12, 5.0f, 0.5f);   // a projector without its texture item
    unset->projTex = new Light::ProjTex(nullptr);
    Run();
    const Light* expected[] = {projector, caster, sun, plain, unset};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i]->render.rank, i) << i;
    // The lights belong to the fixture and outlive texture, a local of this test, so the
    // projectors are removed before it goes out of scope.
    for (Light* light : {projector, unset}) {
        delete light->projTex;
        light->projTex = nullptr;
    }
}

TEST_F(LightAssignmentTest, SpotConesAcceptWhatTheyReach)
{
    RenderItemHeader* h = Item(10, 0, -10);
    // The box is centred at (10, 0, -10). In the first three cases the light is 10 away along x,
    // in the last two 5 away along z. With a range of 100 throughout, the cone alone decides.
    struct Case {
        const char* label;
        VintraMath::Vec4 direction;   // w: outer cone angle in degrees
        VintraMath::Vec4 position;
        bool lit;
    };
    // The cone opens along the light's direction.
    const Case cases[] = {
        {"along x towards the box", {1, 0, 0, 30}, {0, 0, -10, 1}, true},
        {"along x away from the box", {-1, 0, 0, 30}, {0, 0, -10, 1}, false},
        {"to the side of the cone", {0, 0, -1, 30}, {0, 0, -10, 1}, false},
        {"180 degrees, box in front", {0, 0, -1, 180}, {10, 0, -5, 1}, true},
        {"180 degrees, box behind", {0, 0, 1, 180}, {10, 0, -5, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light light;
        light.Init(kLightSpot);
        light.ApplyType();
        light.range = 100.0f;
        light.header.position = c.position;
        light.header.direction = c.direction;
        EXPECT_EQ(VisibilitySystemTask::LightTouchesBox(*h, light), c.lit);
    }
    Light everywhere;
    everywhere.Init(kLightDirectional);
    // A directional light has no position or range to test, so none is set.
    EXPECT_TRUE(VisibilitySystemTask::LightTouchesBox(*h, everywhere));
}

TEST_F(LightAssignmentTest, SubmissionBatchesCopiesAndConvertsLights)
{
    std::vector<Light*> submitted;
    // A batch takes 342 lights, so 343 is the smallest number that needs a second one.
    for (int i = 0; i < 343; ++i) {
        Light* light = NewLight(kLightPoint, float(i), 0, 0, 5.0f, 1.0f);
        auto twin = std::make_unique<Light>();
        light->twin = twin.get();
        lights.push_back(std::move(twin));
        submitted.push_back(light);
    }
    // A null entry keeps its slot in the batch, so batch 0 still counts 342, but it is left out of
    // the frame's list: 343 - 1 = 342 lights, with the last one's twin at index 341.
    submitted[7] = nullptr;
    SubmitLights(submitted.data(), uint32_t(submitted.size()));
    EXPECT_EQ(GetLightBatch(0).count, 342u);
    EXPECT_EQ(GetLightBatch(1).count, 1u);
    EXPECT_EQ(GetLightBatch(2).count, 0u);
    EXPECT_EQ(GetLightBatch(0).output[7], nullptr);
    ASSERT_EQ(GetFrameLightCount(), 342u);
    EXPECT_EQ(GetFrameLights()[341], submitted[342]->twin);
    EXPECT_EQ(submitted[342]->twin->header.position.x, 342.0f);
    // Converted on the game side; the copy was taken before.
    EXPECT_FALSE(submitted[0]->flags & kLightChanged);
    // -1 is the cosine of 180 degrees: a point light shines in all directions. The twin still has
    // 0, as it was copied before the conversion.
    EXPECT_EQ(submitted[0]->render.cosOuter, -1.0f);
    EXPECT_EQ(submitted[0]->twin->render.cosOuter, 0.0f);

    Light spot;
    spot.Init(kLightSpot);
    // Equal cosines make the difference between the cones zero, and a plain reciprocal of it would
    // be infinite. The conversion has to keep the value finite.
    spot.data.cosInner = spot.data.cosOuter = 0.5f;
    ConvertLight(spot, kLightTypeSpot);
    EXPECT_TRUE(std::isfinite(spot.render.invConeDelta));
    EXPECT_EQ(spot.render.cosOuter, 0.5f);
}

// The light batches and the sort run on the task system's own threads while
// this thread waits; ThreadSanitizer checks the hand-over both ways.
TEST_F(LightAssignmentTest, LightBatchesAndTheSortRunOnTheTaskSystemsWorkers)
{
    // Declared first so that it is destroyed last, after the scheduler has been taken down at the
    // end of the test.
    QEL::CoreInitialisedForTest core;   // the platform makes threads only once the shell has started
    ASSERT_FALSE(jov::Scheduler::IsCreated());
    ASSERT_TRUE(jov::Scheduler::Create(jov::Scheduler::kDefaultSlots));

    RenderItemHeader* lit = Item(0, 0, -10);
    RenderItemHeader* other = Item(1, 0, -20);
    std::vector<Light*> submitted;
    for (int i = 0; i < 700; ++i) {   // three batches: 342, 342 and 16
        // Four bright lights near the item, the rest far away.
        Light* light = i < 4 ? NewLight(kLightPoint, 0, 0, -12, 5.0f, 1000.0f + float(i))
                             : NewLight(kLightPoint, 1000.0f + float(i), 0, -12, 5.0f, 1.0f);
        auto twin = std::make_unique<Light>();
        light->twin = twin.get();
        lights.push_back(std::move(twin));
        submitted.push_back(light);
    }
    // The task counter keeps running for the life of the scheduler, so the checks compare
    // differences: one task per batch makes 3, and the light sort in Update makes the fourth.
    const uint64_t before = jov::Scheduler::TasksRun();
    SubmitLights(submitted.data(), uint32_t(submitted.size()));
    EXPECT_EQ(jov::Scheduler::TasksRun() - before, 3u);
    ASSERT_EQ(GetFrameLightCount(), 700u);
    EXPECT_EQ(GetFrameLights()[699], submitted[699]->twin);
    EXPECT_EQ(submitted[699]->render.cosOuter, -1.0f);   // converted on the worker
    EXPECT_EQ(GetLightBatch(2).count, 16u);

    // The assignment reads the frame's lights (the render copies) after the sort ran on a worker.
    GameVisibilitySystem::SetLights(nullptr, 0);
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(AddSceneView());
    GameVisibilitySystem::Update();
    EXPECT_EQ(jov::Scheduler::TasksRun() - before, 4u);
    EXPECT_EQ(Latched(3), (std::vector<RenderItemHeader*>{lit, other}));
    EXPECT_EQ(GetLatchedCount(3), 2);
    // SetUp allows 8 lights, so 4 is the number in reach and not the limit: the other 696 stand at
    // x = 1004 or beyond with a range of 5.
    ASSERT_EQ(lit->shaderLightCount, 4);
    // Light 3 has the highest intensity, 1000 + 3.
    EXPECT_EQ(lit->shaderLights[0], submitted[3]->twin);   // the brightest first

    // The scheduler is global too; destroying it here keeps the worker threads out of later tests.
    jov::Scheduler::Destroy();
    ClearFrameLights();
}

} // namespace
} // namespace Morvek
