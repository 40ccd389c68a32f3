// Shadow set-up of a view: which lights get slots, the cascade splits and
// fits, the atlas shares and slot mappings, the channel masks, and the
// guards for lights and slices that cannot be fitted.
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"

#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Morvek {
namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// MakeLight ORs in all three bits, so a light made here is a shadow candidate unless a test clears
// one again, as the bystander does with kLightCastsShadows.
constexpr uint32_t kShadowCaster = kLightEnabled | kLightCastsShadows | kLightInVisibleSector;

// The cone angle travels in direction.w and position.w is forced to 1, so the w of either argument
// is ignored. A test that overwrites header.direction later has to put the cone back itself.
std::unique_ptr<Light> MakeLight(uint32_t type, const Vec4& position, const Vec4& direction, float cone = 60.0f)
{
    auto light = std::make_unique<Light>();
    light->Init(type);
    light->header.position = Vec4(position.x, position.y, position.z, 1.0f);
    light->header.direction = Vec4(direction.x, direction.y, direction.z, cone);
    light->range = 20.0f;
    // ORed after Init, so the flag bits Init leaves behind are kept.
    light->flags |= kShadowCaster;
    light->data.colourOut = Vec4(1, 1, 1, 0);
    return light;
}

// A spot light above the floor in front of the camera, shining down.
std::unique_ptr<Light> SpotAhead(float distance, float cone = 60.0f)
{
    // The camera of the fixture stands at height 1.5 and looks along −z, so a distance of 5 puts
    // the light at (0, 2, −5), half a unit above eye level.
    return MakeLight(kLightSpot, Vec4(0, 2, -distance, 1), Vec4(0, -1, 0, 0), cone);
}

// Brightness goes into the red channel alone, which is enough to rank suns against each other. The
// direction has a positive y: for directional lights these tests use the vector towards the light,
// unlike the spots, whose vector points where they shine.
std::unique_ptr<Light> Sun(float brightness = 1.0f)
{
    auto light = MakeLight(kLightDirectional, Vec4(0, 0, 0, 1), Vec4(0.3f, 0.8f, 0.2f, 0));
    light->data.colourOut = Vec4(brightness, 0, 0, 0);
    return light;
}

bool Same(const Mat44& a, const Mat44& b)
{
    // A bytewise comparison is stricter than comparing floats: 0 and −0 differ, so it proves that
    // a matrix was left untouched rather than rebuilt to nearly the same values.
    return std::memcmp(&a, &b, sizeof(Mat44)) == 0;
}

bool Finite(const Mat44& m)
{
    for (const auto& row : m.m)
        for (const float v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

class ShadowSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults come first so that the switches and the scene pointer set below hold
        // whatever SetDefaults writes.
        setup->SetDefaults();
        setup->enabled = setup->targetsReady = true;
        setup->scene = scene.get();
        const float eye[3] = {0, 1.5f, 0}, target[3] = {0, 1.5f, -1}, up[3] = {0, 1, 0};
        camera.SetPerspective(60.0f, 16.0f / 9.0f, 0.1f, 1000.0f, false);
        camera.LookAt(eye, target, up);
    }
    // MultiPassGivesThirds points the global at a local object; without this reset later tests
    // would follow a pointer to a dead stack frame.
    void TearDown() override { gpMorvekGfx = nullptr; }

    void Run(const std::vector<Light*>& lights)
    {
        // The setup ends up holding the raw pointers that SlotLight returns, so the caller's
        // owning pointers must outlive the checks.
        setup->UpdateView(0, *scene, camera, lights.data(), int(lights.size()));
    }
    Light* SlotLight(int slot) const { return setup->slotLights[ShadowSetup::Index(0, slot)]; }

    std::unique_ptr<ShadowSetup> setup = std::make_unique<ShadowSetup>();
    std::unique_ptr<RenderGlobals> scene = std::make_unique<RenderGlobals>();
    Camera camera;
};

TEST_F(ShadowSetupTest, TwoNearestSpotsAndOneCascadeWithADirectionalLight)
{
    // The distances are listed out of order (15, 5, 10), so slots 0 and 1 can hold the 5 and 10
    // lights only if the choice goes by distance and not by list position.
    auto far = SpotAhead(15), nearest = SpotAhead(5), middle = SpotAhead(10), sun = Sun();
    Run({far.get(), sun.get(), nearest.get(), middle.get()});
    EXPECT_EQ(setup->spotSlotCount, 2);
    EXPECT_EQ(setup->cascadeCount, 1);
    // Three slots are shared: two spots leave one for the sun, whose cascade follows the spots in
    // slot 2. The spot at 15 is left out of shadowedLightCount too.
    EXPECT_EQ(setup->totalSlotCount, 3);
    EXPECT_EQ(setup->shadowedLightCount, 3);
    EXPECT_EQ(SlotLight(0), nearest.get());
    EXPECT_EQ(SlotLight(1), middle.get());
    EXPECT_EQ(SlotLight(2), sun.get());
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(Finite(setup->projection[s])) << s;
    EXPECT_FLOAT_EQ(scene->shadow.parameters.y, 512.0f);
}

TEST_F(ShadowSetupTest, CascadeSettingOneWithoutSpotsFillsSlotZeroAndShortensPullAndPush)
{
    setup->splitLimit = 1;
    setup->Update();   // no renderer: only the pull and push distances follow the setting
    EXPECT_FLOAT_EQ(setup->pullDistances[0], 10.0f);
    EXPECT_FLOAT_EQ(setup->pushDistances[2], 10.0f);
    auto sun = Sun();
    Run({sun.get()});
    EXPECT_EQ(setup->cascadeCount, 1);
    EXPECT_EQ(setup->totalSlotCount, 1);
    EXPECT_EQ(SlotLight(0), sun.get());
    // Slots 1 and 2 are fitted too (stable and plain), though not drawn.
    for (int s = 1; s < 3; ++s)
        EXPECT_FALSE(Same(setup->lightView[s], Mat44())) << s;
}

TEST_F(ShadowSetupTest, TiesKeepTheEarlierLight)
{
    // Equal brightness: the first sun stays only if a later one must be strictly brighter to
    // replace it.
    auto first = Sun(2.0f), second = Sun(2.0f);
    Run({first.get(), second.get()});
    EXPECT_EQ(SlotLight(0), first.get());

    // Mirrored at x = ±1 about a camera at x = 0, the two spots are equally far away, so list
    // order alone decides their slots.
    auto left = MakeLight(kLightSpot, Vec4(-1, 2, -6, 1), Vec4(0, -1, 0, 0));
    auto right = MakeLight(kLightSpot, Vec4(1, 2, -6, 1), Vec4(0, -1, 0, 0));
    Run({left.get(), right.get()});
    EXPECT_EQ(SlotLight(0), left.get());
    EXPECT_EQ(SlotLight(1), right.get());
}

TEST_F(ShadowSetupTest, StrengthAboveOneSpillsIntoItsChannelOfEveryLight)
{
    auto a = SpotAhead(5), b = SpotAhead(8);
    auto bystander = MakeLight(kLightPoint, Vec4(0, 2, -3, 1), Vec4(0, -1, 0, 0));
    bystander->flags &= ~kLightCastsShadows;
    // Slot 1 gets a strength of 1.5. Its own light is capped at 1 in channel y, and the excess of
    // 0.5 appears in channel y of the other lights, even the bystander that casts no shadow. The
    // light in slot 0 therefore expects (1, 0.5).
    b->data.params[1] = 1.5f;
    Run({a.get(), b.get(), bystander.get()});
    const Vec4 expected[3] = {Vec4(1, 0.5f, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0.5f, 0, 0)};
    Light* const lights[3] = {a.get(), b.get(), bystander.get()};
    for (int i = 0; i < 3; ++i) {
        const Vec4& mask = LightShadowChannelMask(*lights[i]);
        EXPECT_FLOAT_EQ(mask.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(mask.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(mask.z, 0.0f) << i;
    }
}

TEST_F(ShadowSetupTest, AFarAwayOrBehindSpotGetsNoSlot)
{
    auto beyond = SpotAhead(100);   // its nearest corner is beyond its shadow distance of 70
    // The camera looks along −z, and this light at z = 30 shines along +z; its range of 20 carries
    // it to z = 50, further away from the view.
    auto behind = MakeLight(kLightSpot, Vec4(0, 2, 30, 1), Vec4(0, 0, 1, 0));
    Run({beyond.get(), behind.get()});
    EXPECT_EQ(setup->totalSlotCount, 0);
}

// Eight corners of a cube of half-size h about (cx, cy, cz): the radius is h·√3.
void CubeSlice(Vec4* out, float cx, float cy, float cz, float h)
{
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 0 is the lowest one and corner
    // 7 the highest.
    for (int i = 0; i < 8; ++i)
        out[i] = Vec4(cx + (i & 1 ? h : -h), cy + (i & 2 ? h : -h), cz + (i & 4 ? h : -h), 1.0f);
}

TEST_F(ShadowSetupTest, TheStableFitQuantisesTheRadiusAndSnapsToTexels)
{
    const Vec4 toward(0, 0, 1, 0);
    CubeSlice(setup->sliceCorners[0][0], 0.25f, 0.37f, 0.0f, 12.347f / std::sqrt(3.0f));
    setup->FitCascadeStable(0, 0, 0, toward);
    // The radius is cut down to hundredths: 12.347 becomes 12.34, where rounding to the nearest
    // would give 12.35. Corners 0 and 3 lie at plus and minus that radius.
    EXPECT_NEAR(setup->boxCorners[0][0].x, 12.34f, 1e-4f);
    EXPECT_NEAR(setup->boxCorners[0][3].x, -12.34f, 1e-4f);

    // S = 512, r = 25.6: a texel is 0.1; nearby centres in one cell give one translation.
    struct Case {
        float cx, cy;
    } const cases[] = {{0.25f, 0.37f}, {0.28f, 0.31f}};
    // A radius of 25.605 is cut to 25.6, so a texel is 2 · 25.6 / 512 = 0.1. Both centres snap
    // down to (0.2, 0.3), even 0.28 and 0.37, and the view matrix holds the negated centre. This
    // keeps shadow edges from crawling when the slice moves by less than a texel.
    for (const Case& c : cases) {
        CubeSlice(setup->sliceCorners[0][1], c.cx, c.cy, 0.0f, 25.605f / std::sqrt(3.0f));
        setup->FitCascadeStable(0, 1, 1, toward);
        EXPECT_NEAR(setup->boxCorners[1][0].x, 25.6f, 1e-4f);
        EXPECT_NEAR(setup->lightView[1].m[3][0], -0.2f, 1e-5f) << c.cx;
        EXPECT_NEAR(setup->lightView[1].m[3][1], -0.3f, 1e-5f) << c.cy;
    }
}

TEST_F(ShadowSetupTest, ThePlainFitBoxReachesPullBelowAndPushAboveTheSlice)
{
    CubeSlice(setup->sliceCorners[0][2], 0.0f, 0.0f, -12.5f, 7.5f);   // z from −20 to −5
    setup->FitCascadeBox(0, 2, 2, Vec4(0, 0, 1, 0));                  // light space is world space
    const Vec4* box = setup->boxCorners[2];
    // The slice starts at z = −20 and the pull of 100 extends it to −120; at the other end −5 plus
    // a push of 25 gives 20. In x and y the box stays at the slice's own extent of 7.5.
    EXPECT_FLOAT_EQ(box[0].z, -120.0f);
    EXPECT_FLOAT_EQ(box[4].z, 20.0f);
    EXPECT_FLOAT_EQ(box[3].x, -7.5f);
    EXPECT_FLOAT_EQ(box[0].y, 7.5f);
    setup->BuildCascadeProjection(0, 2);
    // Depth is 1 at the near end of the box and 0 at the far end.
    const Vec4& depth = setup->shadowDepthRow[2];
    const Vec4& w = setup->shadowWRow[2];
    // Projects the point (0, 0, −120): with x and y zero only the z and w terms of each row
    // remain, and dividing by w gives the depth.
    EXPECT_NEAR((depth.z * -120.0f + depth.w) / (w.z * -120.0f + w.w), 1.0f, 1e-5f);
    EXPECT_NEAR((depth.z * 20.0f + depth.w) / (w.z * 20.0f + w.w), 0.0f, 1e-5f);
}

TEST_F(ShadowSetupTest, OneSpotAndThreeCascadesGiveTwoStableCascadesAndNoRefit)
{
    auto spot = SpotAhead(5), sun = Sun();
    Run({spot.get(), sun.get()});
    EXPECT_EQ(setup->spotSlotCount, 1);
    EXPECT_EQ(setup->cascadeCount, 2);
    EXPECT_EQ(SlotLight(1), sun.get());
    // Taken by value, because a reference would follow any change RefitFarCascade makes and the
    // comparison could not fail.
    const Mat44 before = setup->lightView[2];
    setup->RefitFarCascade(0, 2);
    EXPECT_TRUE(Same(setup->lightView[2], before));

    auto sunOnly = Sun();
    Run({sunOnly.get()});
    ASSERT_EQ(setup->cascadeCount, 3);
    setup->RefitFarCascade(0, 2);   // the far cascade of a view without spots is refitted stably
    // Opposite corners at plus and minus one value show the symmetric box of the stable fit; a
    // plain box follows the slice's extents.
    EXPECT_FLOAT_EQ(setup->boxCorners[2][0].x, -setup->boxCorners[2][3].x);
}

TEST_F(ShadowSetupTest, AtlasSharesFollowDistanceAndCone)
{
    struct Case {
        float spotDistance, cone;
        float shares[3];
    } const cases[] = {
        {0.0f, 45.0f, {0.36f, 0.32f, 0.32f}},   // 1.125, 1, 1
        {60.0f, 40.0f, {0.0f, 0.5f, 0.5f}},     // 0.111 quantises to 0
    };
    // Shares are weights divided by their sum: 1.125 / 3.125 = 0.36 and 1 / 3.125 = 0.32. In the
    // second case the spot's weight drops to 0, the sum is 2 and the cascades take half each.
    for (const Case& c : cases) {
        auto spot = MakeLight(kLightSpot, Vec4(0, 1.5f, -c.spotDistance, 1), Vec4(0, -1, 0, 0), c.cone);
        setup->cameraPosition = Vec4(0, 1.5f, 0, 1);
        setup->slotLights[0] = spot.get();
        // LayoutAtlas runs here without UpdateView, so the counts, the spot and the camera
        // position are set by hand.
        setup->spotSlotCount = 1, setup->cascadeCount = 2, setup->totalSlotCount = 3;
        setup->LayoutAtlas(0);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(setup->atlasShares[j], c.shares[j], 1e-6f) << c.spotDistance << " slot " << j;
    }
}

TEST_F(ShadowSetupTest, ASingleCascadeCoversTheMapAndEveryQuantisedZeroShareBecomesEqual)
{
    setup->spotSlotCount = 0, setup->cascadeCount = 1, setup->totalSlotCount = 1;
    setup->LayoutAtlas(0);
    const Mat44& t = setup->textureScaleBias[0];
    // 2.01 is twice 1.005, so x from −1.005 to 1.005 maps onto 0 to 1. The offset is therefore 0.5
    // plus half a texel of a map 3 · 512 = 1536 texels wide.
    EXPECT_FLOAT_EQ(t.m[0][0], 1.0f / 2.01f);
    EXPECT_FLOAT_EQ(t.m[3][0], 1.005f / 2.01f + 0.5f / (3.0f * 512.0f));
    EXPECT_FLOAT_EQ(scene->shadow.atlasMapping[0].x, 1.005f);

    auto distant = MakeLight(kLightSpot, Vec4(0, 0, -60, 1), Vec4(0, -1, 0, 0), 20.0f);
    setup->slotLights[0] = distant.get();
    setup->spotSlotCount = 1, setup->cascadeCount = 0, setup->totalSlotCount = 1;
    setup->LayoutAtlas(0);
    // The only weight quantises to 0, so dividing by the sum would be 0 / 0; the equal share of a
    // single slot is 1.
    EXPECT_FLOAT_EQ(setup->atlasShares[0], 1.0f);
    EXPECT_TRUE(std::isfinite(setup->textureScaleBias[0].m[3][0]));
}

TEST_F(ShadowSetupTest, MultiPassGivesThirds)
{
    MorvekGfx gfx;
    gfx.multiPass = true;
    gpMorvekGfx = &gfx;
    setup->spotSlotCount = 0, setup->cascadeCount = 1, setup->totalSlotCount = 1;
    setup->LayoutAtlas(0);
    // All three shares are checked, although just one slot is in use.
    for (const float share : setup->atlasShares)
        EXPECT_FLOAT_EQ(share, 1.0f / 3.0f);
}

TEST_F(ShadowSetupTest, UnfittableLightsAndSlicesGetNoSlot)
{
    auto pointless = SpotAhead(5);
    // A zero vector and, below, a NaN component both defeat normalising; the cone is kept so that
    // the direction alone is at fault.
    pointless->header.direction = Vec4(0, 0, 0, 60.0f);
    auto dark = Sun();
    dark->header.direction = Vec4(NAN, 0, 0, 0);
    Run({pointless.get(), dark.get()});
    EXPECT_EQ(setup->totalSlotCount, 0);

    // A camera so narrow that the cascade slices shrink below a hundredth of a unit.
    camera.SetPerspective(5.0f, 16.0f / 9.0f, 0.1f, 1000.0f, false);
    auto shortSun = Sun();
    shortSun->data.params[2] = 0.1f;   // the shadow ends where the cascades start
    Run({shortSun.get()});
    EXPECT_EQ(setup->totalSlotCount, 0);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(Finite(setup->lightView[s])) << s;

    // More candidates than the list holds: the first 1,024 are considered.
    std::vector<std::unique_ptr<Light>> many;
    std::vector<Light*> list;
    for (int i = 0; i < kMaxShadowCandidates + 50; ++i) {
        many.push_back(Sun(1.0f + float(i)));
        list.push_back(many.back().get());
    }
    Run(list);
    // Brightness rises with the index, so the brightest of all is the last one, at index 1,073.
    // Expecting index 1,023 shows that the entries past the limit were not looked at.
    EXPECT_EQ(SlotLight(0), list[kMaxShadowCandidates - 1]);
}

TEST_F(ShadowSetupTest, ALightStraightDownIsFittedWithFiniteMatrices)
{
    // The direction is parallel to the y axis, where a cross product with that axis has zero
    // length and normalising it would give NaNs.
    auto overhead = MakeLight(kLightDirectional, Vec4(0, 0, 0, 1), Vec4(0, 1, 0, 0));
    Run({overhead.get()});
    ASSERT_EQ(setup->totalSlotCount, 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(Finite(setup->lightView[s])) << s;
        EXPECT_TRUE(Finite(setup->projection[s])) << s;
    }
}

} // namespace
} // namespace Morvek

namespace Morvek {
namespace {

TEST(SceneUpdate, MakesThePlayersSlotsCurrentThroughItsCameraMatrix)
{
    auto scene = std::make_unique<RenderGlobals>();
    Mat44 camera;
    camera.m[3][0] = 2.0f, camera.m[3][1] = -1.0f, camera.m[3][2] = 5.0f;   // a camera moved off the origin
    for (int slot = 0; slot < 3; ++slot) {
        // Player 1 is used so that a lookup that ignored the player's offset would read the wrong
        // slots.
        Mat44& map = scene->shadow.worldToShadowMap[ShadowSetup::Index(1, slot)];
        map.m[0][0] = float(slot + 2);
        map.m[3][2] = float(slot);
        scene->shadow.depthRows[ShadowSetup::Index(1, slot)] = Vec4(0, 0, 1, float(slot));
    }
    scene->Update(1, camera);
    EXPECT_EQ(scene->shadow.currentPlayer, 1);
    for (int slot = 0; slot < 3; ++slot) {
        const Mat44& m = scene->shadow.currentSlotMatrices[slot];
        // Row 3 of camera × map is 2 · (slot + 2), that is 4, 6 and 8. Multiplied the other way
        // round it would be 2 for each slot, so this line fixes the order of the product.
        EXPECT_FLOAT_EQ(m.m[3][0], 2.0f * float(slot + 2)) << slot;   // the camera's x through the slot's scale
        EXPECT_FLOAT_EQ(m.m[3][2], 5.0f + float(slot)) << slot;
        EXPECT_FLOAT_EQ(scene->shadow.currentDepthRows[slot].w, float(slot)) << slot;
    }
    EXPECT_FLOAT_EQ(scene->shadow.currentCameraMatrix.m[3][2], 5.0f);
    scene->Update(4, Mat44());   // no such player: nothing changes
    EXPECT_EQ(scene->shadow.currentPlayer, 1);
}

} // namespace
} // namespace Morvek
