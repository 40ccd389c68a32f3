/*
 * Tests how the renderer lays out its views for one to four players, and the per-frame services of
 * the front object around that layout. Tests on FrameLayout set a back buffer size and call the
 * renderer's Init directly, mostly without a device, then read viewports, view names and
 * visibility records. Tests on FrontObject make a real 64 × 64 device, because they check what
 * reaches Direct3D or what the front object keeps from frame to frame. Several tests change
 * process-wide settings and put them back at their end.
 */
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameVisibility.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// A front object with a back buffer and a renderer, installed as the
// process-wide ones for the test.
class FrameLayout : public renderer_test::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_savedGfx = gpMorvekGfx;
        m_savedRenderer = gpMorvekRenderer;
        gpMorvekGfx = &gfx;
        gpMorvekRenderer = &renderer;
        // Init derives the viewports from this size, so it has to be set before a test calls Init.
        UseBackBuffer(1280, 720);
    }
    void TearDown() override
    {
        gpMorvekGfx = m_savedGfx;
        gpMorvekRenderer = m_savedRenderer;
        Device::Instance()->Shutdown(); // before the platform's windows go
        PlatformTest::TearDown();
    }
    // Sets the size fields alone; no device or window is made.
    void UseBackBuffer(int width, int height)
    {
        gfx.backBufferWidth = width;
        gfx.backBufferHeight = height;
    }
    // A slot without a view gives four times -1, which no expected cell contains, so a comparison
    // fails instead of reading through null.
    std::array<float, 4> Viewport(int slot) const
    {
        View* view = renderer.GetPlayerView(slot);
        if (!view)
            return {-1, -1, -1, -1};
        return {view->viewport[0], view->viewport[1], view->viewport[2], view->viewport[3]};
    }
    // The names come in the order of registration, which the tests compare as well.
    std::vector<std::string> ViewNames() const
    {
        std::vector<std::string> names;
        for (View* view : renderer.GetViews())
            names.push_back(view->name);
        return names;
    }

    MorvekGfx gfx;
    MorvekRenderer renderer;

private:
    MorvekGfx* m_savedGfx = nullptr;
    MorvekRenderer* m_savedRenderer = nullptr;
};

using Cell = std::array<float, 4>;

} // namespace

// The grid depends on the player count, and the split flag on the order of filling. Without it
// players go along a row first, with it down a column first: of three players, the second is at
// (640, 0) in one case and at (0, 360) in the other. For two players the flag also turns the grid
// from 2 × 1 into 1 × 2.
TEST_F(FrameLayout, PlayersFillTheGridInOrientationOrder)
{
    struct Case {
        int players;
        bool split;
        int columns, rows;
        std::vector<Cell> cells;
    };
    std::vector<Case> const cases = {
        {1, false, 1, 1, {{0, 0, 1280, 720}}},
        {1, true, 1, 1, {{0, 0, 1280, 720}}},
        {2, false, 2, 1, {{0, 0, 640, 720}, {640, 0, 640, 720}}},
        {2, true, 1, 2, {{0, 0, 1280, 360}, {0, 360, 1280, 360}}},
        // Three players share a 2 × 2 grid; the fourth cell stays empty.
        {3, false, 2, 2, {{0, 0, 640, 360}, {640, 0, 640, 360}, {0, 360, 640, 360}}},
        {3, true, 2, 2, {{0, 0, 640, 360}, {0, 360, 640, 360}, {640, 0, 640, 360}}},
        {4, false, 2, 2, {{0, 0, 640, 360}, {640, 0, 640, 360}, {0, 360, 640, 360}, {640, 360, 640, 360}}},
        {4, true, 2, 2, {{0, 0, 640, 360}, {0, 360, 640, 360}, {640, 0, 640, 360}, {640, 360, 640, 360}}},
    };
    for (Case const& c : cases) {
        // Every case gets a renderer of its own, so views of one case cannot show up in the next.
        MorvekRenderer fresh;
        gpMorvekRenderer = &fresh;
        fresh.Init(c.players, c.split, 0, true);
        FrameContext& frame = fresh.GetFrameContext();
        std::string const what = std::to_string(c.players) + (c.split ? " split" : " side by side");
        EXPECT_EQ(frame.columns, c.columns) << what;
        EXPECT_EQ(frame.rows, c.rows) << what;
        // Goes past the case's players on purpose: the slots of absent players must be null. The
        // loop moves on before it reads cells[p], which has entries for present players only.
        for (int p = 0; p < kMaxPlayers; ++p) {
            View* scene = fresh.GetPlayerView(kSceneViewSlot + p);
            View* ui = fresh.GetPlayerView(kUIViewSlot + p);
            View* reflection = fresh.GetPlayerView(kReflectionViewSlot + p);
            if (p >= c.players) {
                EXPECT_EQ(scene, nullptr) << what << " player " << p;
                EXPECT_EQ(ui, nullptr) << what << " player " << p;
                EXPECT_EQ(reflection, nullptr) << what << " player " << p;
                continue;
            }
            ASSERT_NE(scene, nullptr) << what << " player " << p;
            ASSERT_NE(ui, nullptr) << what << " player " << p;
            ASSERT_NE(reflection, nullptr) << what << " player " << p;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(scene->viewport[i], c.cells[p][i]) << what << " player " << p;
                EXPECT_EQ(ui->viewport[i], c.cells[p][i]) << what << " player " << p;
                // Reflections ignore the grid: each player's is 256 × 256 at the origin.
                EXPECT_EQ(reflection->viewport[i], i < 2 ? 0.0f : 256.0f) << what << " player " << p;
            }
            EXPECT_EQ(scene->playerNumber, p);
        }
        EXPECT_EQ(fresh.GetPlayerView(kFullscreenUIViewSlot)->viewport[2], 1280.0f) << what;
    }
}

TEST_F(FrameLayout, OnePlayerHasItsViewsAndTheFullscreenUiView)
{
    renderer.Init(1, false, 0, true);
    EXPECT_EQ(ViewNames(),
              (std::vector<std::string>{"UIView0", "UIFullscreenView", "ReflectionView0", "SceneP0"}));
    View* fullscreen = renderer.GetPlayerView(kFullscreenUIViewSlot);
    ASSERT_NE(fullscreen, nullptr);
    EXPECT_NE(fullscreen->passManager.FindPass("UIPassMain"), nullptr);
    EXPECT_EQ(fullscreen->passManager.GetTopLevelCount(), 1);
    EXPECT_EQ(Viewport(kFullscreenUIViewSlot), (Cell{0, 0, 1280, 720}));
    // The lookup is in lower case while the view is called SceneP0; the name CRC does not depend
    // on case.
    EXPECT_EQ(renderer.GetMainView(), renderer.LookupView(NameCrc("scenep0")));

    MorvekRenderer noReflections;
    gpMorvekRenderer = &noReflections;
    // Must be set before Init, which decides then whether to create the reflection views.
    noReflections.GetFrameContext().settings.reflectionsEnabled = false;
    noReflections.Init(2, false, 0, true);
    EXPECT_EQ(noReflections.LookupView(NameCrc("ReflectionView0")), nullptr);
    EXPECT_EQ(noReflections.GetPlayerView(kReflectionViewSlot), nullptr);
    EXPECT_NE(noReflections.GetPlayerView(kSceneViewSlot + 1), nullptr);
}

// The frame registers per player the scene view, the three shadow slot views
// (with shadows on) and the reflection view (with reflections on), then
// player 0's UI view and the full-screen UI view with the UI layers' lists.
TEST_F(FrameLayout, TheFrameRegistersEachPlayersViewsThenTheUiViews)
{
    renderer.Init(2, false, 0, true);
    FrameContext& frame = renderer.GetFrameContext();
    frame.shadows.enabled = true;
    // The shadow views are requested explicitly here, because shadows are switched on only after
    // Init has run.
    frame.CreateShadowViews();
    RenderGlobals& scene = GetRenderGlobals();
    // These multipliers are process-wide, so they are saved here and written back at the end. The
    // values 0.5 and 0.25 differ so that a record's distance scale shows which of the two it took.
    const float savedShadowFade = scene.shadowFadeMultiplier, savedReflectionFade = scene.reflectionFadeMultiplier;
    scene.shadowFadeMultiplier = 0.5f;
    scene.reflectionFadeMultiplier = 0.25f;
    // One expected visibility record: the view and the values that registration should give it.
    struct Row {
        const View* view;
        uint32_t mask;
        uint8_t secondTest, lowestLod, mainMask;
        float distanceScale;
        uint32_t fadeSlot, fadeClear, fadeSet;
    };
    std::vector<Row> rows;
    for (int p = 0; p < 2; ++p) {
        // The two players' masks differ in one bit, 0x1000000, which only player 0 has.
        rows.push_back({frame.viewSlots[kSceneViewSlot + p], p == 0 ? 0x1800313u : 0x800313u, 0, 0, 1, 1.0f, 0, 0x1, 0x10});
        // The first two shadow slots ask for the second test and the last one does not.
        for (int slot = 0; slot < kShadowSlots; ++slot)
            rows.push_back({frame.shadowViews[p][slot], 0x20000, uint8_t(slot < 2), 1, 0, 0.5f, 1, 0, 0});   // shadow low detail
        rows.push_back({frame.viewSlots[kReflectionViewSlot + p], 0x48, 0, 1, 0, 0.25f, 2, 0x8, 0x40});
    }
    // With two players there is still one record for a player's UI view, that of player 0.
    rows.push_back({frame.viewSlots[kUIViewSlot], 0x200400, 0, 0, 0, 1.0f, 3, 0, 0});
    rows.push_back({frame.viewSlots[kFullscreenUIViewSlot], 0x1C000, 0, 0, 0, 1.0f, 3, 0, 0});

    const struct {
        bool shadows, reflections;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shadows " << c.shadows << ", reflections " << c.reflections);
        frame.shadows.enabled = c.shadows;
        frame.settings.reflectionsEnabled = c.reflections;
        std::vector<Row> expected;
        for (const Row& row : rows) {
            ASSERT_NE(row.view, nullptr);
            // The pass mask tells the kind of a row: 0x20000 appears only on shadow views and 0x48
            // only on reflection views. Rows that are switched off drop out and the rest keep
            // their order.
            const bool shadowView = row.mask == 0x20000, reflectionView = row.mask == 0x48;
            if ((shadowView && !c.shadows) || (reflectionView && !c.reflections))
                continue;
            expected.push_back(row);
        }
        // Empties the list, so that the count below covers this registration alone.
        GameVisibilitySystem::ResetViews();
        RegisterPlayerViews(frame);
        ASSERT_EQ(GameVisibilitySystem::GetViewCount(), expected.size());
        for (uint32_t i = 0; i < expected.size(); ++i) {
            const VisibilityView* record = GameVisibilitySystem::GetView(i);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->view, expected[i].view) << i;
            EXPECT_EQ(record->passMask, expected[i].mask) << i;
            EXPECT_EQ(record->secondTest, expected[i].secondTest) << i;
            EXPECT_EQ(record->lowestLod, expected[i].lowestLod) << i;
            EXPECT_EQ(record->mainMask, expected[i].mainMask) << i;
            EXPECT_FLOAT_EQ(record->drawDistanceScale, expected[i].distanceScale) << i;
            EXPECT_EQ(record->fadeSlot, expected[i].fadeSlot) << i;
            EXPECT_EQ(record->fadeClearBits, expected[i].fadeClear) << i;
            EXPECT_EQ(record->fadeSetBits, expected[i].fadeSet) << i;
            // The two UI views do not fade; all the others do.
            EXPECT_EQ(record->fade, expected[i].mask == 0x200400 || expected[i].mask == 0x1C000 ? 0 : 1) << i;
        }
    }
    scene.shadowFadeMultiplier = savedShadowFade;
    scene.reflectionFadeMultiplier = savedReflectionFade;
    GameVisibilitySystem::ResetViews();
}

// The custom rectangle replaces the back buffer for the player cells. Its 800 units make two
// columns of 400, so the second player starts at 100 + 400 = 500. The full-screen UI view keeps
// the whole back buffer.
TEST_F(FrameLayout, CustomViewportMovesThePlayerCellsButNotTheReflections)
{
    FrameContext& frame = renderer.GetFrameContext();
    frame.customViewport = true;
    frame.customX = 100;
    frame.customY = 50;
    frame.customWidth = 800;
    frame.customHeight = 600;
    renderer.Init(2, false, 0, true);
    EXPECT_EQ(Viewport(kSceneViewSlot), (Cell{100, 50, 400, 600}));
    EXPECT_EQ(Viewport(kSceneViewSlot + 1), (Cell{500, 50, 400, 600}));
    EXPECT_EQ(Viewport(kUIViewSlot + 1), (Cell{500, 50, 400, 600}));
    EXPECT_EQ(Viewport(kReflectionViewSlot + 1), (Cell{0, 0, 256, 256}));
    EXPECT_EQ(Viewport(kFullscreenUIViewSlot), (Cell{0, 0, 1280, 720}));
}

// A pass set's name only selects what BuildPassSet does; no views are created from it.
TEST_F(FrameLayout, PassSetNamesSelectCodePathsOnly)
{
    renderer.Init(2, false, 0, true);
    FrameContext& frame = renderer.GetFrameContext();
    std::vector<std::string> const before = ViewNames();
    // None of these names has an effect: the views stay the same, and 5 is not taken as a player
    // count.
    for (char const* name : {"ReflectionView2.renderpasses", "nothing.renderpasses", "targets5up.renderpasses"})
        frame.BuildPassSet("SceneP0", name, "", 1);
    EXPECT_EQ(ViewNames(), before);
    EXPECT_EQ(frame.playerCount, 2);
    EXPECT_EQ(renderer.LookupView(NameCrc("SceneP0"))->shadowSlot, -1);

    // The shadows name stores slot 2 in the view named by the first argument; the view had -1, no
    // slot, by default.
    frame.BuildPassSet("SceneP1", "shadows.renderpassesP1View2", "", 2);
    EXPECT_EQ(renderer.LookupView(NameCrc("SceneP1"))->shadowSlot, 2);

    // The digit in the name becomes the player count, and no view name is needed.
    frame.BuildPassSet("", "targets3up.renderpasses", "", 0);
    EXPECT_EQ(frame.playerCount, 3);
}

// The two names differ in case only and so share one CRC. The map can hold one view per CRC and
// the later one replaces the earlier, while the list keeps both in order.
TEST_F(FrameLayout, ASecondViewOfOneNameWinsTheMapAndTheListKeepsBoth)
{
    auto* first = new View("Probe");
    auto* second = new View("PROBE");
    renderer.RegisterView(first);
    renderer.RegisterView(second);
    EXPECT_EQ(renderer.LookupView(NameCrc("probe")), second);
    ASSERT_EQ(renderer.GetViews().size(), 2u);
    EXPECT_EQ(renderer.GetViews()[0], first);
    EXPECT_EQ(renderer.GetViews()[1], second);
    EXPECT_EQ(renderer.LookupView(NameCrc("other")), nullptr);
}

// Each step moves the fade from its present value towards 1 or 0 by the given fraction of the
// distance left. The fade starts at 1, so the first step of 0.5 towards 0 leaves 0.5.
TEST_F(FrameLayout, SkyFadeFollowsTheSkyAndSnapsAtItsEnds)
{
    FrameContext& frame = renderer.GetFrameContext();
    frame.skyVisible = false;
    renderer.UpdateSkyFade(0.5f);
    EXPECT_FLOAT_EQ(renderer.GetSkyFade(), 0.5f);
    // With the step before and the one after the check this makes ten halvings. The tenth gives
    // 1/1024, about 0.00098, which is under 0.001 and therefore becomes exactly 0.
    for (int i = 0; i < 8; ++i)
        renderer.UpdateSkyFade(0.5f);   // 0.5^9 ≈ 0.00195: not yet snapped
    EXPECT_GT(renderer.GetSkyFade(), 0.001f);
    renderer.UpdateSkyFade(0.5f);       // ≈ 0.00098
    EXPECT_EQ(renderer.GetSkyFade(), 0.0f);

    frame.skyVisible = true;
    renderer.UpdateSkyFade(0.999f);
    EXPECT_FLOAT_EQ(renderer.GetSkyFade(), 0.999f);
    // The step adds 0.001 of the remaining 0.001, giving 0.999001. That is over the upper limit,
    // so the fade becomes exactly 1.
    renderer.UpdateSkyFade(0.001f);     // just past 0.999
    EXPECT_EQ(renderer.GetSkyFade(), 1.0f);

    renderer.UpdateSkyFade(-5.0f);      // a step that overshoots is clamped
    EXPECT_GE(renderer.GetSkyFade(), 0.0f);
    EXPECT_LE(renderer.GetSkyFade(), 1.0f);

    // The colour and the camera get values of their own first, so that the checks show WorldUnload
    // resetting them.
    frame.clearColour[0] = 0.5f;
    Camera camera;
    renderer.SetCurrentCamera(&camera);
    renderer.WorldUnload();
    EXPECT_EQ(frame.clearColour[0], 0.0f);
    EXPECT_EQ(renderer.GetCurrentCamera(), nullptr);
    EXPECT_EQ(renderer.GetSkyFade(), 1.0f);
}

// The return value tells how the main view's camera moved since its last activation: 2 for a short
// move, 1 for a long one or when the distance is not to be used, and 0 for a view that is not the
// main one.
TEST_F(FrameLayout, ActivatingTheMainViewMeasuresHowFarItsCameraMoved)
{
    renderer.Init(2, false, 0, true);
    View* main = renderer.GetMainView();
    View* second = renderer.GetPlayerView(kSceneViewSlot + 1);
    ASSERT_NE(main, nullptr);
    // Only x changes between calls, so the distance moved is simply the difference in x.
    auto moveTo = [main](float x) {
        float const eye[3] = {x, 1, 0}, target[3] = {x, 1, -10}, up[3] = {0, 1, 0};
        main->camera.LookAt(eye, target, up);
    };
    moveTo(0.0f);
    EXPECT_EQ(SetActiveView(main, 0, 1), 1);   // first activation: nothing stored yet
    EXPECT_EQ(GetActiveView(), main);
    EXPECT_NEAR(main->mainViewPosition[1], 1.0f, 1e-6f);

    struct Step {
        float x;
        uint8_t useDistance;
        int mode;
    };
    // From 0 to 4 is short (2), from 4 to 10 is 6 units and long (1), and staying at 10 is short
    // again. The last two steps give 1 because the distance is not used, even for the single unit
    // from 10 to 11.
    Step const steps[] = {{4, 1, 2}, {10, 1, 1}, {10, 1, 2}, {11, 0, 1}, {40, 0, 1}};
    for (Step const& step : steps) {
        moveTo(step.x);
        EXPECT_EQ(SetActiveView(main, 0, step.useDistance), step.mode) << "to " << step.x;
    }

    // The position can come from another camera record.
    Camera elsewhere;
    float const eye[3] = {42, 1, 0}, target[3] = {42, 1, -1}, up[3] = {0, 1, 0};
    elsewhere.LookAt(eye, target, up);
    // The view's own camera stays at 40 and this record is at 42. The short result also shows that
    // the step to 40 stored its position although it ignored the distance; measured from 10 the
    // move would be long.
    main->positionSource = &elsewhere;
    EXPECT_EQ(SetActiveView(main, 0, 1), 2);   // 2 units from 40
    EXPECT_NEAR(main->mainViewPosition[0], 42.0f, 1e-5f);

    // The current camera record takes the active view's camera, its
    // projections and its eye.
    float const secondEye[3] = {-3, 2, 7}, secondTarget[3] = {0, 0, 0};
    second->camera.SetPerspective(50.0f, 1.5f, 0.5f, 300.0f, false);
    second->camera.LookAt(secondEye, secondTarget, up);
    // The second player's scene view is not the main view, so no distance is measured and the
    // result is 0.
    EXPECT_EQ(SetActiveView(second, 1, 1), 0);
    EXPECT_EQ(GetActiveView(), second);
    const CameraRecord& current = GetCurrentCameraRecord();
    EXPECT_EQ(current.view.m[3][0], second->camera.view.m[3][0]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Compared exactly, since the matrices are to be taken over unchanged; the eye below
            // is allowed a rounding error.
            EXPECT_EQ(current.projection.m[r][c], second->camera.projection.m[r][c]) << r << ", " << c;
            EXPECT_EQ(current.viewProjection.m[r][c], second->camera.viewProjection.m[r][c]) << r << ", " << c;
        }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(current.eye[i], secondEye[i], 1e-5f) << i;
}

TEST(ActiveViewLifetime, ADestroyedViewStopsBeingActiveAndAnotherViewsEndChangesNothing)
{
    // Immediate drawing sets the active view's viewport: a view freed while
    // active (an image-based-lighting set-up released, say) must not stay
    // behind as the active one.
    auto kept = std::make_unique<View>("kept");
    // Destroyed first, while the other view is active: the end of an inactive view must not clear
    // the active pointer.
    auto other = std::make_unique<View>("other");
    SetActiveView(kept.get(), 0, 0);
    other.reset();
    EXPECT_EQ(GetActiveView(), kept.get());
    kept.reset();
    EXPECT_EQ(GetActiveView(), nullptr);
}

// Init needs a device and the player count beforehand. A second call succeeds but must build
// nothing again.
TEST_F(FrameLayout, FrontObjectInitBuildsTheLayoutOnce)
{
    DeviceSettings device;
    device.width = 1280;
    device.height = 720;
    ASSERT_TRUE(gfx.CreateDevice(device));
    gfx.playerCount = 4;
    ASSERT_TRUE(gfx.Init());
    size_t const views = renderer.GetViews().size();
    // Four players have a scene, a UI and a reflection view each, and the full-screen UI view
    // makes 13.
    EXPECT_EQ(views, 4u * 3u + 1u);
    OcclusionQueryStore* const store = gfx.GetQueryStore();
    EXPECT_NE(store, nullptr);
    EXPECT_TRUE(gfx.Init());
    EXPECT_EQ(renderer.GetViews().size(), views);
    EXPECT_EQ(gfx.GetQueryStore(), store);   // no second store

    // Without CreateDevice the initialisation reports failure.
    MorvekGfx noDevice;
    EXPECT_FALSE(noDevice.Init());
}

TEST_F(FrameLayout, ASettingsRefreshRederivesThePostProcessConstantsAndOnDistortionTheWind)
{
    FrameContext& frame = renderer.GetFrameContext();
    frame.settings.exposure = 1.0f;
    frame.settings.bloomAmount = 0.75f;
    // A null name is accepted and still derives the post-process constants again. The exposure is
    // an exponent of two: 1 gives 2^3.47393, about 11.1, and one more would double it.
    RefreshRenderSettings(nullptr, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(frame.hdr.exposureScale, std::exp2(1.0f + 2.47393f));
    EXPECT_EQ(frame.hdr.bloomScale.y, 0.75f);

    fx::WindSettings& wind = fx::GetWindSettings();
    // The wind settings are process-wide, so a copy is kept and written back at the end.
    const fx::WindSettings saved = wind;
    wind.pushRadius = 6.0f;
    // Wrong case, a longer name and an empty one must all leave the wind alone, so the new push
    // radius does not yet reach pushOrigin.w.
    for (const char* name : {"distortion", "Distortion2", ""})
        RefreshRenderSettings(name, 0.0f, 0.0f);
    EXPECT_NE(wind.pushOrigin.w, 6.0f);   // only the exact name re-applies the wind
    RefreshRenderSettings("Distortion", 0.0f, 0.0f);
    EXPECT_EQ(wind.pushOrigin.w, 6.0f);
    wind = saved;
}

// Front objects that make their device in the platform state a game has.
class FrontObject : public renderer_test::PlatformTest {
protected:
    // A 64 × 64 device for the front object.
    static bool CreateSmallDevice(MorvekGfx& gfx)
    {
        DeviceSettings device;
        device.width = 64;
        device.height = 64;
        return gfx.CreateDevice(device);
    }
};

// The counter of a new front object is 1, so the first id handed out is 2.
TEST_F(FrontObject, FrameIdsSkipZeroAndTheTwoHighestValues)
{
    MorvekGfx gfx;
    ASSERT_TRUE(CreateSmallDevice(gfx));
    EXPECT_EQ(gfx.NextFrameId(), 2u);
    EXPECT_EQ(gfx.GetFrameId(), 2u);
    // Set just under the limit: the next id is 0xFFFFFFFD, and the one after it passes over
    // 0xFFFFFFFE, 0xFFFFFFFF and 0 to arrive at 1.
    gfx.frameCounter = 0xFFFFFFFCu;
    EXPECT_EQ(gfx.NextFrameId(), 0xFFFFFFFDu);
    EXPECT_EQ(gfx.NextFrameId(), 1u);
    EXPECT_EQ(gfx.GetFrameId(), 1u);
    EXPECT_EQ(gfx.frameCounter, 1u);
}

// The front object reads "OcclusionCulling" (default 0) when it is made.
TEST_F(FrontObject, OcclusionCullingFollowsTheConfigurationNumber)
{
    for (const double setting : {0.0, 1.0}) {
        // Static, so that the lambda can read it without a capture. It is assigned separately
        // because a static initialiser would run only on the first pass.
        static double value;
        value = setting;
        // Has to come before the front object is constructed, as the setting is read then. Other
        // keys get their fallback.
        OcclusionQueryStore::ResetConfiguration([](const char* key, double fallback, bool) {
            return std::string(key) == "OcclusionCulling" ? value : fallback;
        });
        MorvekGfx gfx;
        EXPECT_EQ(gfx.occlusionCulling, setting != 0.0) << setting;
    }
    // Takes the lambda out again, so later tests do not read their configuration through it.
    OcclusionQueryStore::ResetConfiguration(nullptr);
}

// Every frame the eight texture stages sample linear, anisotropic and
// wrapped, and the time steps add up.
TEST_F(FrontObject, UpdateFrameSetsTheStagesSamplersAndAddsTheTime)
{
    MorvekGfx gfx;
    ASSERT_TRUE(CreateSmallDevice(gfx));
    gfx.maxAnisotropy = 8;
    // The accumulated time is process-wide and may already be above zero, so only the difference
    // is checked: 0.25 + 0.5 = 0.75.
    const float before = GetRenderGlobals().accumulatedTime;
    gfx.UpdateFrame(0.25f);
    gfx.UpdateFrame(0.5f);
    EXPECT_FLOAT_EQ(GetRenderGlobals().accumulatedTime - before, 0.75f);
    IDirect3DDevice9* d3d = Device::Instance()->GetDeviceInterface();
    const struct {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    } rows[] = {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
                {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MAXANISOTROPY, 8},
                {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}};
    // The first and the last of the eight stages stand for the whole range.
    for (const DWORD stage : {0u, 7u})
        for (const auto& row : rows) {
            DWORD value = 0;
            ASSERT_EQ(d3d->GetSamplerState(stage, row.type, &value), D3D_OK);
            EXPECT_EQ(value, row.value) << stage << " " << row.type;
        }
}

// A viewport record takes its rectangle (negative values as 0) with depth 0
// to 1, or a depth range alone, and the device takes the record.
TEST_F(FrontObject, ViewportRecordsAreFilledAndApplied)
{
    MorvekGfx gfx;
    ASSERT_TRUE(CreateSmallDevice(gfx));
    IDirect3DDevice9* d3d = Device::Instance()->GetDeviceInterface();
    D3DVIEWPORT9 record{};
    // The negative x becomes 0 while the width stays 30; it is not shortened by the part cut off.
    SetViewport(record, -5, 2, 30, 20);
    D3DVIEWPORT9 applied{};
    ASSERT_EQ(d3d->GetViewport(&applied), D3D_OK);
    // The same values are expected in the caller's record and in what the device reports, since
    // the call fills the one and applies it to the other.
    for (const D3DVIEWPORT9& v : {record, applied}) {
        EXPECT_EQ(v.X, 0u);
        EXPECT_EQ(v.Y, 2u);
        EXPECT_EQ(v.Width, 30u);
        EXPECT_EQ(v.Height, 20u);
        EXPECT_EQ(v.MinZ, 0.0f);
        EXPECT_EQ(v.MaxZ, 1.0f);
    }
    // Changes the depth range alone; the rectangle from the call before must survive in the record
    // and on the device.
    SetViewportDepthRange(record, 0.25f, 0.5f);
    ASSERT_EQ(d3d->GetViewport(&applied), D3D_OK);
    EXPECT_EQ(applied.Width, 30u);
    EXPECT_EQ(applied.MinZ, 0.25f);
    EXPECT_EQ(applied.MaxZ, 0.5f);
}

// Counting from the back, n stands for index 7007 - n, so 0 is the last header and 7007 the first.
TEST(ModelInstanceHeaders, HeadersAreCountedFromTheFrontAndFromTheBack)
{
    ModelInstanceHeader* headers = GetModelInstanceHeaders();
    EXPECT_EQ(GetModelInstanceHeader(0), &headers[0]);
    EXPECT_EQ(GetModelInstanceHeader(3), &headers[3]);
    EXPECT_EQ(GetModelInstanceHeaderFromBack(0), &headers[7007]);
    EXPECT_EQ(GetModelInstanceHeaderFromBack(7007), &headers[0]);
}

TEST_F(FrontObject, HighlightListKeepsEachInstanceOnceAndFillsHoles)
{
    MorvekGfx gfx;
    // The list only stores the addresses.
    std::vector<char> storage(300);
    // Each index gives a distinct address to use as an identity; nothing may be read through these
    // pointers.
    auto instance = [&storage](int i) { return reinterpret_cast<ModelInstance*>(&storage[i]); };

    EXPECT_FALSE(gfx.AddModelInstance(nullptr));
    EXPECT_TRUE(gfx.AddModelInstance(instance(0)));
    // Adding a listed instance again reports success but leaves the count at 1.
    EXPECT_TRUE(gfx.AddModelInstance(instance(0)));
    EXPECT_EQ(gfx.GetHighlightCount(), 1);

    gfx.RemoveModelInstance(instance(0));   // the only one
    EXPECT_EQ(gfx.GetHighlightCount(), 0);
    EXPECT_EQ(gfx.GetHighlight(0), nullptr);

    for (int i : {1, 2, 3})
        gfx.AddModelInstance(instance(i));
    gfx.RemoveModelInstance(instance(9));   // not listed
    gfx.RemoveModelInstance(nullptr);
    // The instance behind the removed one moves up: 1, 2, 3 becomes 1, 3, and the freed last place
    // reads as null.
    gfx.RemoveModelInstance(instance(2));   // the second-to-last
    ASSERT_EQ(gfx.GetHighlightCount(), 2);
    EXPECT_EQ(gfx.GetHighlight(0), instance(1));
    EXPECT_EQ(gfx.GetHighlight(1), instance(3));
    EXPECT_EQ(gfx.GetHighlight(2), nullptr);

    // Latching takes a copy, so the removal that follows changes the live list and not the latched
    // one.
    gfx.LatchInstanceList();
    gfx.RemoveModelInstance(instance(1));
    EXPECT_EQ(gfx.GetLatchedHighlightCount(), 2);
    EXPECT_EQ(gfx.GetLatchedHighlight(0), instance(1));

    // Only instance 3 is listed here. Counting from 10 avoids it, so every call adds a new entry
    // until the list is full.
    for (int i = 10; gfx.GetHighlightCount() < MorvekGfx::kMaxHighlights; ++i)
        ASSERT_TRUE(gfx.AddModelInstance(instance(i)));
    EXPECT_FALSE(gfx.AddModelInstance(instance(299)));   // the 257th
    EXPECT_EQ(gfx.GetHighlightCount(), MorvekGfx::kMaxHighlights);

    // The target is set first to show that the reset clears it together with both lists.
    gfx.targetInstance = instance(5);
    gfx.ResetInstanceLists();
    EXPECT_EQ(gfx.GetHighlightCount(), 0);
    EXPECT_EQ(gfx.GetLatchedHighlightCount(), 0);
    EXPECT_EQ(gfx.targetInstance, nullptr);
}
