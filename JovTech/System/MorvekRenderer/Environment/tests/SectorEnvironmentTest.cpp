// The sector environment blend: neighbours through near portals, their
// weights and blend factors, the values set in layer 0 of the transition
// manager, the fade multipliers and the forced-visible countdown.
#include "JovTech/System/MorvekRenderer/Environment/SectorEnvironment.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMapConstructor.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include <memory>

namespace Morvek {
namespace {

using test::D;
using test::P;

// Seven inserts go into a capacity of six. The array is already full when 4.0 arrives last, so it
// pushes out 6.0 and takes its place between 3.0 and 5.0. The input is unsorted, which means
// insertion itself has to keep the order.
TEST(TransitionSectorArray, KeepsTheSixNearestSorted)
{
    TransitionSectorArray<6u> array;
    Sector sectors[7];
    const float distances[7] = {3.0f, 0.5f, 6.0f, 1.0f, 2.0f, 5.0f, 4.0f};
    for (int i = 0; i < 7; ++i)
        array.insert(&sectors[i], distances[i], 10.0f);
    ASSERT_EQ(array.count, 6u);
    const float expected[6] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(array.entries[i].distance, expected[i]) << i;
    // A full array must reject this entry outright: the count stays at six and 5.0 remains the
    // last distance.
    array.insert(&sectors[0], 9.0f, 10.0f);   // farther than all six
    EXPECT_FLOAT_EQ(array.entries[5].distance, 5.0f);
}

TEST(TransitionSectorArray, WeightsFallOffTowardTheFarthestAndSumToOne)
{
    Sector a, b;
    TransitionSectorArray<6u> two;
    two.insert(&a, 1.0f, 4.0f);
    two.insert(&b, 3.0f, 4.0f);
    // Weights are worked out once all neighbours are in, because each depends on the farthest
    // distance and on the total. The expected numbers fit 1 - d / (2 * farthest), normalised: 5/6
    // and 1/2 sum to 4/3, giving 0.625 and 0.375.
    two.ComputeWeights();
    EXPECT_FLOAT_EQ(two.entries[0].weight, 0.625f);
    EXPECT_FLOAT_EQ(two.entries[1].weight, 0.375f);
    // The blend factor ignores the other neighbours. It is half of the remaining share of the
    // blend distance: 0.5 * (1 - 1/4) = 0.375 here and 0.5 * (1 - 3/4) = 0.125 for the second
    // entry.
    EXPECT_FLOAT_EQ(two.entries[0].blendFactor, 0.375f);
    EXPECT_FLOAT_EQ(two.entries[1].blendFactor, 0.125f);

    TransitionSectorArray<6u> atPortal;   // both at distance 0: equal weights, no 0 / 0
    atPortal.insert(&a, 0.0f, 4.0f);
    atPortal.insert(&b, 0.0f, 4.0f);
    atPortal.ComputeWeights();
    EXPECT_FLOAT_EQ(atPortal.entries[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(atPortal.entries[1].weight, 0.5f);
}

// Fixture for tests that write to process-wide state. It owns a renderer and a transition manager,
// publishes both through the global pointers, and restores the camera record, render globals and
// wind settings afterwards so that no test sees another's values.
class SectorEnvironmentTest : public test::SectorWorld {
protected:
    void SetUp() override
    {
        SectorWorld::SetUp();
        // UpdateSectorEnvironment receives only a step, so these pointers are how it reaches the
        // fixture's own renderer and manager. They must be set before a test calls it.
        gpMorvekRenderer = renderer.get();
        fx::gpTransitionManager = manager.get();
        savedCamera = GetCurrentCameraRecord();
        savedGlobals = GetRenderGlobals();
        savedWind = fx::GetWindSettings();
    }
    void TearDown() override
    {
        gpMorvekRenderer = nullptr;
        fx::gpTransitionManager = nullptr;
        // SetUp leaves this pointer alone, but a test may aim it at a MorvekGfx on its own stack,
        // so it is cleared here before the next test runs.
        gpMorvekGfx = nullptr;
        GetCurrentCameraRecord() = savedCamera;
        GetRenderGlobals() = savedGlobals;
        fx::GetWindSettings() = savedWind;
        SectorWorld::TearDown();
    }

    // Home "A" and neighbour "B" through a 4 × 6 door at x = 10 whose blend distance is 4.
    void BuildTwoRooms(float blendDistance = 4.0f)
    {
        // The order matters: the portal pair names both sectors, so they are added first, and
        // linking comes last, once the portals exist.
        AddSectors({"A", "B"});
        CreatePortalPair("door", "door", "A", "B", P(10, 0, 0), D(1, 0, 0), D(0, 3, 2), D(0, 3, -2), -1, -1, -1, -1,
                         blendDistance, 0.0f, false);
        LinkPortalsToSectors();
        SectorDef& a = S("A")->settings;
        SectorDef& b = S("B")->settings;
        // Each pair of settings differs, so a blended result can be told from either room's own
        // value. The clear colour's red and the input level run from 0 in A to 1 in B, so their
        // blended value is the fraction itself.
        a.mFogNear = 10.0f, b.mFogNear = 20.0f;
        a.mClearColor = {0.0f, 0.2f, 0.4f, 1.0f}, b.mClearColor = {1.0f, 0.6f, 0.8f, 1.0f};
        a.mAdjustLayers.mAdjustLevelsInMin = 0.0f, b.mAdjustLayers.mAdjustLevelsInMin = 1.0f;
        a.mDistortion.mGustTilt = -2.0f, b.mDistortion.mGustTilt = 2.0f;
        a.mFogtype = 1, b.mFogtype = 3;
        a.mShadowFadeDistMult = 0.5f, b.mShadowFadeDistMult = 4.0f;
        // Makes A the home sector directly, without a volume map or a view. Tests that need
        // another home overwrite it after this call.
        System().cameraSector = S("A");
    }

    // Moves only the current camera record. The camera sector and any View keep their state, so a
    // test can place the eye and choose the home sector independently.
    void CameraAt(float x, float y, float z) { GetCurrentCameraRecord().eye = VintraMath::V4(x, y, z, 1.0f); }

    // Runs the blend and lets layer 0 write its base values.
    void Blend(float step = 0.0f)
    {
        // This call only registers base values with the manager. The Update that follows writes
        // them to their targets, so both are needed before a test reads the globals or the frame
        // context.
        UpdateSectorEnvironment(step);
        manager->Update(0.0f, VintraMath::V4(0, 0, 0, 1), 0);
    }

    std::unique_ptr<MorvekRenderer> renderer = std::make_unique<MorvekRenderer>();
    std::unique_ptr<fx::TransitionManager> manager = std::make_unique<fx::TransitionManager>();
    CameraRecord savedCamera;
    RenderGlobals savedGlobals;
    fx::WindSettings savedWind;
};

TEST_F(SectorEnvironmentTest, NoPortalInReachGivesTheHomeSectorsValues)
{
    BuildTwoRooms();
    // The door's blend distance is 4, so at 10 units B is not admitted and A's settings must come
    // through unchanged.
    CameraAt(0, 0, 0);   // 10 units from the door
    Blend();
    const float* clear = renderer->GetFrameContext().clearColour;
    EXPECT_FLOAT_EQ(GetRenderGlobals().fogNear, 10.0f);
    EXPECT_FLOAT_EQ(clear[1], 0.2f);
    EXPECT_FLOAT_EQ(clear[2], 0.4f);
    EXPECT_FLOAT_EQ(renderer->GetFrameContext().adjustLayers.levelsInBlend, 0.0f);
    EXPECT_FLOAT_EQ(fx::GetWindSettings().gustTilt, -2.0f);
    EXPECT_FLOAT_EQ(GetRenderGlobals().fogType, 1.0f);
    EXPECT_FLOAT_EQ(GetRenderGlobals().shadowFadeMultiplier, 0.5f);
}

TEST_F(SectorEnvironmentTest, NearADoorValuesMoveTowardTheNeighbour)
{
    struct Case {
        float x;           // camera position along the corridor; the door is at x = 10
        float fraction;    // how far each value has moved toward the neighbour's
    } const cases[] = {{10.0f, 0.5f}, {8.0f, 0.25f}, {6.5f, 0.0625f}};
    // The camera stays at y = 0 and z = 0, in line with the opening, so its distance to the door
    // is 10 - x. With one neighbour the fraction is 0.5 * (1 - distance / 4): at x = 8 that is
    // 0.25, and at x = 6.5 it is 0.5 * 0.125 = 0.0625. It peaks at 0.5 in the doorway, where both
    // rooms count equally.
    BuildTwoRooms();
    for (const Case& c : cases) {
        CameraAt(c.x, 0, 0);
        Blend();
        const float* clear = renderer->GetFrameContext().clearColour;
        EXPECT_FLOAT_EQ(GetRenderGlobals().fogNear, 10.0f + 10.0f * c.fraction) << "x " << c.x;
        EXPECT_FLOAT_EQ(clear[0], c.fraction) << "x " << c.x;
        EXPECT_FLOAT_EQ(clear[2], 0.4f + 0.4f * c.fraction) << "x " << c.x;
        EXPECT_FLOAT_EQ(renderer->GetFrameContext().adjustLayers.levelsInBlend, c.fraction) << "x " << c.x;
        // The tilt crosses zero between the rooms, which checks a negative start: at x = 8 it is
        // -2 + 4 * 0.25 = -1.
        EXPECT_FLOAT_EQ(fx::GetWindSettings().gustTilt, -2.0f + 4.0f * c.fraction) << "x " << c.x;
        // Not blended: the home sector's.
        EXPECT_FLOAT_EQ(GetRenderGlobals().fogType, 1.0f) << "x " << c.x;
        EXPECT_FLOAT_EQ(GetRenderGlobals().shadowFadeMultiplier, 0.5f) << "x " << c.x;
    }
}

TEST_F(SectorEnvironmentTest, TheValuesAreBaseValuesOfLayerZeroThatARampOverrides)
{
    BuildTwoRooms();
    CameraAt(10, 0, 0);
    // Called without the manager's Update, so what is checked next is the stored base value and
    // not the written global. In the doorway fog near is 10 + 10 * 0.5 = 15.
    UpdateSectorEnvironment(0.0f);
    const fx::TransitionManager::BaseValue* fog = manager->FindBaseValue(&GetRenderGlobals().fogNear, 0);
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog->value[0], 15.0f);
    EXPECT_NE(manager->FindBaseValue(renderer->GetFrameContext().clearColour, 0), nullptr);
    EXPECT_NE(manager->FindBaseValue(&fx::GetWindSettings().pushSpringFriction, 0), nullptr);

    fx::Transitioner ramp;
    ramp.floatTarget = &GetRenderGlobals().fogNear;
    ramp.curve.values[0] = VintraMath::V4(99, 0, 0, 0);
    // The ramp shares its target address and layer 0 with the base value of 15. After the next
    // blend the global must hold the ramp's 99, although the base value has been set again.
    manager->StartTransition(ramp, 0);
    Blend();
    EXPECT_FLOAT_EQ(GetRenderGlobals().fogNear, 99.0f);
    // Base values are found by target address and layer, so setting one again must reuse its
    // entry. Otherwise the count would grow with each frame.
    const int entries = manager->GetBaseCount(0);
    Blend();   // every frame sets the same targets again
    EXPECT_EQ(manager->GetBaseCount(0), entries);
}

TEST_F(SectorEnvironmentTest, ABlendDistanceOfZeroAdmitsNoNeighbour)
{
    BuildTwoRooms(0.0f);
    // The camera stands in the doorway at distance 0, the closest possible case. A zero blend
    // distance must still leave A's 10 and must not lead to a division by zero.
    CameraAt(10, 0, 0);
    Blend();
    EXPECT_FLOAT_EQ(GetRenderGlobals().fogNear, 10.0f);
}

TEST_F(SectorEnvironmentTest, WithoutACameraSectorTheReferenceSectorsOwnValuesHold)
{
    BuildTwoRooms();
    System().cameraSector = nullptr;
    System().referenceSector->settings.mFogNear = 33.0f;
    CameraAt(10, 0, 0);   // in the door, but the reference sector never blends
    Blend();
    EXPECT_FLOAT_EQ(GetRenderGlobals().fogNear, 33.0f);

    // With neither sector present there are no settings to read, yet the shadow fade multiplier
    // still goes back to 1. The 7 set beforehand proves that the update writes it.
    System().referenceSector = nullptr;
    GetRenderGlobals().shadowFadeMultiplier = 7.0f;
    UpdateSectorEnvironment(0.0f);
    EXPECT_FLOAT_EQ(GetRenderGlobals().shadowFadeMultiplier, 1.0f);
}

TEST_F(SectorEnvironmentTest, TheFarBlurAmountFollowsTheSkyFadeWithAutomaticDepthOfField)
{
    BuildTwoRooms();
    S("A")->settings.mDepthOfFieldFarBlurAmount = 2.0f;
    S("A")->settings.mDepthOfFieldUseAutoDofForSkydome = 1.0f;
    S("A")->settings.mDepthOfFieldBlurPasses = 1.0f;
    renderer->GetFrameContext().skyVisible = false;
    // The sky fade must be lowered before the blend, which scales the far blur by it: 2.0 * 0.5
    // gives the 1.0 expected below.
    renderer->UpdateSkyFade(0.5f);   // 1 → 0.5
    CameraAt(0, 0, 0);
    Blend();   // the first frame sets the automatic switch itself
    // The second pass is required because the first one only turns the automatic mode on; the
    // scaled amount appears once that switch is already set.
    Blend();
    EXPECT_FLOAT_EQ(renderer->GetFrameContext().settings.depthOfField[0].farBlurAmount, 1.0f);
    EXPECT_FLOAT_EQ(renderer->GetFrameContext().settings.depthOfFieldType, 2.0f);   // far amount 1 and one pass
}

TEST_F(SectorEnvironmentTest, TheSwitchOffLeavesOnlyTheCountdownRunning)
{
    BuildTwoRooms();
    MorvekGfx gfx;
    gfx.environmentTransitions = false;
    gpMorvekGfx = &gfx;
    const uint32_t a = S("A")->nameCrc, b = S("B")->nameCrc;
    // Entries are keyed by the sector's name CRC and hold the remaining time. Different times make
    // the two run out on different steps.
    System().forcedVisible[a] = 0.5f;
    System().forcedVisible[b] = 0.3f;
    CameraAt(10, 0, 0);
    // Each pair is a step and the number of entries left after it. The first step leaves 0.25 and
    // about 0.05. The second takes B below zero and A to exactly 0, which still counts as present,
    // as the zero step confirms. Only the 0.01 step takes A below zero and removes it.
    const std::pair<float, size_t> frames[] = {{0.25f, 2}, {0.25f, 1}, {0.0f, 1}, {0.01f, 0}};
    for (const auto& [step, left] : frames) {
        UpdateSectorEnvironment(step);
        EXPECT_EQ(System().forcedVisible.size(), left) << "step " << step;
    }
    // With the switch off, no base value may have been registered, even though the camera stands
    // in the doorway.
    EXPECT_EQ(manager->GetBaseCount(0), 0);
}

// A hall (z from -10 to 0) and an annex (z from 0 to 8), each a sector volume
// with its own clear colour; the world's colour is the "UNSECTORED" sector's.
class ViewSectorTest : public SectorEnvironmentTest {
protected:
    void BuildHallAndAnnex()
    {
        AddSectors({"hall", "annex"});
        System().referenceSector->settings.mClearColor = {0.05f, 0.05f, 0.1f, 1.0f};
        S("hall")->settings.mClearColor = {0.2f, 0.35f, 0.5f, 1.0f};
        S("annex")->settings.mClearColor = {0.45f, 0.3f, 0.15f, 1.0f};
        SectorVolumeMapConstructor builder;
        for (Sector& sector : System().sectors)
            builder.AddSector(&sector);
        // The second vector is a half extent, so the hall spans x from -6 to 6, y from 0 to 5 and
        // z from -10 to 0. The closing 1 and 2 select hall and annex and depend on the order in
        // which the loop above added the sectors.
        builder.AttachSector(builder.AddVolume("hall_volume", "", P(0, 2.5f, -5), D(6, 2.5f, 5), {}, 0), 1);
        builder.AttachSector(builder.AddVolume("annex_volume", "", P(0, 2, 4), D(4, 2, 4), {}, 0), 2);
        // The map is created and filled only after a successful build. ASSERT_TRUE returns from
        // the enclosing function on failure, which is why this helper returns void.
        ASSERT_TRUE(builder.Build());
        System().volumeMap = new SectorVolumeMap();
        builder.FillMap(System().volumeMap);
    }

    static void PlaceCamera(View& view, float x, float y, float z)
    {
        // Row 3 of the matrix holds the translation, so this moves the eye and leaves the view's
        // orientation untouched.
        float* eye = view.camera.cameraToWorld.m[3];
        eye[0] = x, eye[1] = y, eye[2] = z, eye[3] = 1.0f;
    }
};

TEST_F(ViewSectorTest, ThePlayerViewsSectorGivesTheFramesClearColour)
{
    BuildHallAndAnnex();
    View scene("SceneP0");
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = &scene;
    struct Case {
        float x, y, z;
        const char* sector;   // null: in no sector
        float clear[3];
    } const cases[] = {
        {0, 1.7f, -8, "hall", {0.2f, 0.35f, 0.5f}},
        {5.5f, 4.5f, -0.5f, "hall", {0.2f, 0.35f, 0.5f}},
        {0, 1.7f, 6, "annex", {0.45f, 0.3f, 0.15f}},
        {0, 1.7f, -12, nullptr, {0.05f, 0.05f, 0.1f}},   // behind the hall
        {0, 4.5f, 4, nullptr, {0.05f, 0.05f, 0.1f}},     // above the annex's ceiling
    };
    // The cases share one view, so the two without a sector also show that the annex found earlier
    // is cleared. The second case lies near the hall's corner, beyond the annex's width and
    // height.
    for (const Case& c : cases) {
        PlaceCamera(scene, c.x, c.y, c.z);
        CameraAt(c.x, c.y, c.z);
        // Must run before the blend, which takes its home sector from the camera sector set here.
        // When that is null, the reference sector's colour is used.
        renderer->LocatePlayerViewSectors();
        Blend();
        Sector* const expected = c.sector ? S(c.sector) : nullptr;
        EXPECT_EQ(scene.currentSector, expected) << c.z;
        EXPECT_EQ(scene.visibilitySector, expected) << c.z;
        EXPECT_EQ(System().cameraSector, expected) << c.z;
        const float* clear = renderer->GetFrameContext().clearColour;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(clear[i], c.clear[i]) << c.z << " channel " << i;
    }
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = nullptr;
}

// The blend measures the doorway's distance from the main view's eye, not
// from wherever the current camera record was left (here the origin, on the
// doorway's lower edge, where every value would be the two rooms' mean).
TEST_F(ViewSectorTest, TheBlendMeasuresPortalsFromTheMainViewsEye)
{
    BuildHallAndAnnex();
    // A 2 × 3 doorway on z = 0 from the hall into the annex, blending over 2 units.
    CreatePortalPair("doorway", "doorway", "hall", "annex", P(0, 1.5f, 0), D(0, 0, 1), D(-1, -1.5f, 0), D(1, -1.5f, 0), -1,
                     -1, -1, -1, 2.0f, 0.0f, false);
    LinkPortalsToSectors();
    View scene("SceneP0");
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = &scene;
    const float hall[3] = {0.2f, 0.35f, 0.5f}, annex[3] = {0.45f, 0.3f, 0.15f};
    struct Case {
        float z;          // the camera at (0, 1.7, z), in the annex
        float fraction;   // how far the clear colour has moved toward the hall's
    } const cases[] = {{6.0f, 0.0f}, {1.0f, 0.25f}, {0.5f, 0.375f}};
    // The annex is home and the hall the neighbour. The eye faces the opening, so its distance is
    // z: at z = 1 the fraction is 0.5 * (1 - 1/2) = 0.25, and red becomes 0.45 + 0.25 * (0.2 -
    // 0.45) = 0.3875. At z = 6 the doorway is out of reach.
    for (const Case& c : cases) {
        // Put back in each round, because locating the view copies its eye into this record.
        // Without the reset, later rounds would start from the previous eye and not from the
        // misleading origin.
        CameraAt(0, 0, 0);
        PlaceCamera(scene, 0, 1.7f, c.z);
        renderer->LocatePlayerViewSectors();
        EXPECT_FLOAT_EQ(GetCurrentCameraRecord().eye[2], c.z);
        Blend();
        ASSERT_EQ(System().cameraSector, S("annex"));
        const float* clear = renderer->GetFrameContext().clearColour;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(clear[i], annex[i] + c.fraction * (hall[i] - annex[i]), 1e-6f) << c.z << " channel " << i;
    }
    // The view lives on this test's stack while the renderer belongs to the fixture, so the slot
    // is emptied before the view goes out of scope.
    renderer->GetFrameContext().viewSlots[kSceneViewSlot] = nullptr;
}

TEST_F(ViewSectorTest, RefreshLocatesEveryRegisteredViewAndForgetsAnUnloadedWorld)
{
    BuildHallAndAnnex();
    View* hall = new View("hallView");
    View* annex = new View("annexView");
    // Neither view occupies a slot of the frame context; registration alone must be enough for the
    // refresh to find them.
    renderer->RegisterView(hall);
    renderer->RegisterView(annex);
    PlaceCamera(*hall, 0, 1, -3);
    PlaceCamera(*annex, 1, 1, 3);
    RefreshViewSectors();
    EXPECT_EQ(hall->currentSector, S("hall"));
    EXPECT_EQ(annex->visibilitySector, S("annex"));

    // Views point at sectors without owning them, so both pointers have to be cleared when the
    // sectors go, or they would dangle.
    ResetVisibilitySectors();   // a world unload
    EXPECT_EQ(hall->currentSector, nullptr);
    EXPECT_EQ(annex->visibilitySector, nullptr);

    // The device's shutdown does the same.
    BuildHallAndAnnex();
    // The rebuilt world has new sectors under the same names. Refreshing gives the views non-null
    // pointers again, without which the checks after shutdown would prove nothing.
    RefreshViewSectors();
    ASSERT_EQ(hall->currentSector, S("hall"));
    MorvekGfx gfx;
    EXPECT_TRUE(gfx.Shutdown());
    EXPECT_EQ(hall->currentSector, nullptr);
    EXPECT_EQ(annex->currentSector, nullptr);
    EXPECT_EQ(System().volumeMap, nullptr);
}

} // namespace
} // namespace Morvek
