// The frame's passes on an off-screen device with the simplified shader-coded
// materials of tools/shaderpack: what reaches the back buffer, the shadow
// mask, and the constants, blur passes and amounts the passes give their
// materials.
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Frame/FilterKernels.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameVisibility.h"
#include "platform/shell/RendererSettings.h"
#include "tools/shaderpack/PostShaders.h"
#include "tests/support/ShaderAssembler.h"

#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// A catalog holding the shader-coded materials, a front object with an
// off-screen device and a renderer, installed as the process-wide ones.
class FramePasses : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        InstallMaterialAssetHandlers();
        MaterialRegistry::Instance().Reset();
        m_platform.SetUp();
        m_savedSurfaceMode = QEL::SetSurfaceMode(3);
        // As the shell's start-up sets it: render-target textures are stored bottom-up and read flipped.
        m_savedStorageMode = QEL::SetTextureStorageMode(2);
        m_savedGfx = gpMorvekGfx;
        m_savedRenderer = gpMorvekRenderer;
        ResetAlphaToStencilForTests();
        ResetExposureAdaptationForTests();
        ClearDrawLists();

        OpenShaderCodedPack("shadercoded", {});
    }
    // Writes and opens a level pack of the shader-coded materials and the
    // other assets given (one level pack is open at a time).
    void OpenShaderCodedPack(const std::string& name, std::vector<LevelPackAsset> assets)
    {
        std::vector<shaderpack::MaterialFile> files;
        std::string error;
        ASSERT_TRUE(shaderpack::BuildShaderCodedMaterials(&files, &error)) << error;
        for (const shaderpack::MaterialFile& f : files) {
            assets.push_back(Asset(f.materialPath, kMaterialAssetType, f.materialText));
            assets.push_back(Asset(f.packPath, ASSET_TYPE_SHADERVARIATIONFILE_D, f.packBytes));
        }
        WritePack(name, assets);
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), name.c_str()));
    }
    void TearDown() override
    {
        SetSceneItemDrawer(nullptr);
        delete renderer;
        delete gfx;
        gpMorvekGfx = m_savedGfx;
        gpMorvekRenderer = m_savedRenderer;
        QEL::SetSurfaceMode(m_savedSurfaceMode);
        QEL::SetTextureStorageMode(m_savedStorageMode);
        m_platform.TearDown();
        // What the test made goes back to its pools, so the next test makes
        // its own: the materials, the overrides the front object made among
        // them (the catalog's shut-down gives back only what its packs
        // hold), then, with no material left to use them, their routines.
        AssetCatalog::UnloadAssetsOfType(kMaterialAssetType, true);
        CatalogTest::TearDown();
        MaterialRegistry::Instance().FreeAllRoutines();
        MaterialRegistry::Instance().Reset();
    }
    void Start(int width, int height, int players, void (*configure)(FrameContext&) = nullptr)
    {
        ASSERT_TRUE(renderer_test::StartFrontObject(width, height, players, &gfx, &renderer, configure));
        frame = &renderer->GetFrameContext();
    }
    // Runs one frame as the engine does and reads the back buffer's pixel.
    std::array<int, 4> FramePixel(int x, int y, float dt = 1.0f / 30.0f)
    {
        MaterialRegistry::Instance().WirePendingMaterials();
        gfx->BeginFrame();
        renderer->RenderFrame(dt);
        gfx->EndFrame();
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // A 64 × 64 frame with shadows on and an empty item pool.
    void StartWithShadows()
    {
        Start(64, 64, 1, [](FrameContext& frame) {
            frame.shadows.enabled = true;
            frame.shadows.mapSize = 64;
        });
        gfx->RebuildShadowPasses();
        InitRenderItemPool();
    }
    // A 1 × 1 caster one unit above a wide floor, both opaque, the caster in
    // the shadow casters' list too.
    static void AddCasterAndFloor(RenderItem** caster, RenderItem** floor)
    {
        *caster = AllocRenderItem(GetDrawListSpec(0).mask | kListOpaque);
        *floor = AllocRenderItem(kListOpaque);
        ASSERT_TRUE(*caster && *floor);
        SubmitRenderItemHeader((*floor)->header);
        SubmitRenderItemHeader((*caster)->header);
    }
    // With the camera five units above the floor looking straight down and
    // the sun shining down towards −x at 45°, the caster's shadow falls one
    // unit towards −x: the mask's red channel (the sun's) is 1 − the shadow
    // alpha there and 1 in the light.
    void ExpectTheCastersShadowOnTheFloor();
    // Sorts the submitted items for a camera at the eye and gives player 0's
    // scene view that camera: 60 degrees, square, the given clip planes.
    View* SortAndLook(const float eye[4], const float target[3], const float up[3], float nearZ, float farZ)
    {
        RunSortTask(eye);
        View* scene = frame->viewSlots[kSceneViewSlot];
        if (scene) {
            Camera camera;
            camera.SetPerspective(60.0f, 1.0f, nearZ, farZ, false);
            camera.LookAt(eye, target, up);
            scene->SetCamera(camera);
        }
        return scene;
    }
    static int Byte(float v)
    {
        return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
    }

    MorvekGfx* gfx = nullptr;
    MorvekRenderer* renderer = nullptr;
    FrameContext* frame = nullptr;

private:
    renderer_test::PlatformState m_platform;
    MorvekGfx* m_savedGfx = nullptr;
    MorvekRenderer* m_savedRenderer = nullptr;
    int m_savedSurfaceMode = 0;
    int m_savedStorageMode = 0;
};

void ExpectNear(const std::array<int, 4>& got, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(got[0], r, 1) << what;
    EXPECT_NEAR(got[1], g, 1) << what;
    EXPECT_NEAR(got[2], b, 1) << what;
}

} // namespace

TEST_F(FramePasses, TheClearColourReachesTheBackBufferThroughTheWholeChain)
{
    Start(320, 180, 1);
    const float clear[4] = {0.05f, 0.05f, 0.1f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);

    // HDR off: the scene's clear colour, unchanged by the colour adjustment and motion blur.
    frame->settings.hdrEnabled = false;
    ExpectNear(FramePixel(160, 90), Byte(0.05f), Byte(0.05f), Byte(0.1f), "HDR off");

    // HDR on: the tone map scales by 2^(exposure + 2.47393); the dark clear gives no bloom.
    frame->settings.hdrEnabled = true;
    const float scale = std::exp2(-3.0f + 2.47393f);
    ExpectNear(FramePixel(160, 90), Byte(0.05f * scale), Byte(0.05f * scale), Byte(0.1f * scale), "HDR on");

    // A loading screen draws its own frames: nothing is composed.
    gfx->screenDrawing = true;
    frame->clearColour[0] = 1.0f;
    ExpectNear(FramePixel(160, 90), Byte(0.05f * scale), Byte(0.05f * scale), Byte(0.1f * scale), "loading");
}

// The game makes its device and front object again (a mode change, a new
// level) in the same process: the second front object's frames reach its own
// back buffer as the first one's did, whatever the first left behind.
TEST_F(FramePasses, ASecondFrontObjectInTheSameProcessDrawsThroughTheWholeChainToo)
{
    const float clears[2][4] = {{0.05f, 0.05f, 0.1f, 1.0f}, {0.2f, 0.1f, 0.05f, 1.0f}};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Everything of the first front object and its level goes, as between two tests.
            TearDown();
            SetUp();
        }
        Start(320, 180, 1);
        std::copy(clears[round], clears[round] + 4, frame->clearColour);
        frame->settings.hdrEnabled = false;
        const std::string what = round == 0 ? "first front object" : "second front object";
        ExpectNear(FramePixel(160, 90), Byte(clears[round][0]), Byte(clears[round][1]), Byte(clears[round][2]), what.c_str());
        // A second frame of the same front object still draws.
        ExpectNear(FramePixel(160, 90), Byte(clears[round][0]), Byte(clears[round][1]), Byte(clears[round][2]), what.c_str());
    }
}

namespace {

// Draws every item as a full-screen quad with a colour material (the depth
// pre-pass's quad lays the depth the opaque pass tests equal against), and
// records what it was asked to draw in which render phase.
struct QuadDrawer : SceneItemDrawer {
    bool IsVisibleInView(const RenderItemHeader*, const View*) override { return true; }
    void DrawWithLighting(RenderItem* item, AssetCatalogItem*) override
    {
        lit.push_back({item, gpMorvekGfx ? gpMorvekGfx->renderPhase : -1});
        if (material && quad)
            DrawQuad();
    }
    void DrawPlain(RenderItem* item) override
    {
        plain.push_back(item);
        if (material && quad)
            DrawQuad();
    }
    // The quad's winding is not the scene's: drawn with culling off.
    void DrawQuad()
    {
        Device::Instance()->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        DrawMaterialQuad(material, *quad);
    }

    struct Draw {
        RenderItem* item;
        int phase;
    };
    std::vector<Draw> lit;
    std::vector<RenderItem*> plain;
    AssetCatalogItem* material = nullptr;
    const ScreenQuad* quad = nullptr;
};

} // namespace

TEST_F(FramePasses, AnOpaqueItemDrawsThroughTheChainAndTranslucentItemsDrawInTheOpaquePass)
{
    Start(320, 180, 1);
    InitRenderItemPool();
    QuadDrawer drawer;
    drawer.material = GetMaterialOverride("Shared\\ShaderCoded\\FsFxColorBlack.material", "TestQuadColour");
    ASSERT_NE(drawer.material, nullptr);
    const float colour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    VintraMath::Vec4* cell = SetMaterialVec4(drawer.material, "gColour", VintraMath::Vec4(0.5f, 0.25f, 0.125f, 1.0f));
    ASSERT_NE(cell, nullptr);
    WireMaterial(drawer.material);
    drawer.quad = frame->FindQuad("FullUVQuad");
    SetSceneItemDrawer(&drawer);

    // One opaque item (depth pre-pass and opaque lists) and one translucent one.
    RenderItem* opaque = AllocRenderItem(kListOpaque);
    RenderItem* translucent = AllocRenderItem(kListAlpha);
    ASSERT_TRUE(opaque && translucent);
    SubmitRenderItemHeader(opaque->header);
    SubmitRenderItemHeader(translucent->header);
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);

    for (const bool hdrOn : {false, true}) {
        frame->settings.hdrEnabled = hdrOn;
        drawer.lit.clear();
        drawer.plain.clear();
        // The item's colour replaces the clear colour; the HDR chain scales it.
        const float scale = hdrOn ? std::exp2(-3.0f + 2.47393f) : 1.0f;
        ExpectNear(FramePixel(160, 90), Byte(colour[0] * scale), Byte(colour[1] * scale), Byte(colour[2] * scale),
                   hdrOn ? "HDR on" : "HDR off");
        ASSERT_EQ(drawer.plain.size(), 1u);
        EXPECT_EQ(drawer.plain[0], opaque);
        // With half resolution off the translucent item draws in the opaque pass, after the opaque one.
        ASSERT_EQ(drawer.lit.size(), 2u);
        EXPECT_EQ(drawer.lit[0].item, opaque);
        EXPECT_EQ(drawer.lit[0].phase, 5);
        EXPECT_EQ(drawer.lit[1].item, translucent);
        EXPECT_EQ(drawer.lit[1].phase, 3);
    }
    ClearDrawLists();
    InitRenderItemPool();
}

// The lightning target is drawn while the scene sees a lightning item and
// holds the frame's clear colour otherwise: the frame after the item goes
// clears it, a frame that skips its pass leaves that colour, and a new clear
// colour reaches it. A refracting item still draws in its own pass.
TEST_F(FramePasses, TheLightningTargetHoldsTheClearColourOnceItsItemsGo)
{
    Start(64, 64, 1);
    InitRenderItemPool();
    struct SeenQuadDrawer : QuadDrawer {
        bool IsVisibleInView(const RenderItemHeader*, const View*) override { return seen; }
        bool seen = true;
    } drawer;
    drawer.material = GetMaterialOverride("Shared\\ShaderCoded\\FsFxColorBlack.material", "TestLightningColour");
    ASSERT_NE(drawer.material, nullptr);
    ASSERT_NE(SetMaterialVec4(drawer.material, "gColour", VintraMath::Vec4(1.0f, 1.0f, 1.0f, 1.0f)), nullptr);
    WireMaterial(drawer.material);
    drawer.quad = frame->FindQuad("FullUVQuad");
    SetSceneItemDrawer(&drawer);
    RenderItem* lightning = AllocRenderItem(GetDrawListSpec(7).mask);
    RenderItem* refracting = AllocRenderItem(GetDrawListSpec(6).mask);
    ASSERT_TRUE(lightning && refracting);
    SubmitRenderItemHeader(lightning->header);
    SubmitRenderItemHeader(refracting->header);
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);
    AssetCatalogItem* item = frame->TargetItem("[LightningTex]");
    ASSERT_TRUE(item && item->mData);
    auto* target = static_cast<TextureResource*>(item->mData);

    struct Step {
        bool shown;   // the lightning item and the refracting one are seen
        float red;    // the frame's clear colour's red
        uint32_t red8; // the target's red after the frame
    };
    const Step steps[] = {{true, 0.0f, 0xFF}, {false, 0.0f, 0x00}, {false, 0.0f, 0x00}, {false, 0.5f, 0x80}, {true, 0.5f, 0xFF},
                          {false, 0.5f, 0x80}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const Step& step = steps[i];
        drawer.seen = step.shown;
        const float clear[4] = {step.red, 0.0f, 0.0f, 1.0f};
        std::copy(clear, clear + 4, frame->clearColour);
        drawer.lit.clear();
        FramePixel(32, 32);
        const std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(Device::Instance()->GetDeviceInterface(), target);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        EXPECT_NEAR(double((pixels[32 * 64 + 32] >> 16) & 0xFF), double(step.red8), 1.0);
        int refracted = 0;
        for (const QuadDrawer::Draw& draw : drawer.lit)
            refracted += draw.item == refracting;
        EXPECT_EQ(refracted, step.shown ? 1 : 0);
    }
    ClearDrawLists();
    InitRenderItemPool();
}

// The composed frame adds what the lightning target holds above its clear
// colour: all of a lightning item while one is seen, nothing once the target
// is cleared again (the composition then leaves the lightning out), and for
// a clear colour outside 0 to 1, which the target does not store as given,
// what it stores above that colour.
TEST_F(FramePasses, TheComposedFrameAddsTheLightningAboveTheTargetsClearColour)
{
    Start(64, 64, 1);
    frame->settings.hdrEnabled = false;
    InitRenderItemPool();
    struct SeenQuadDrawer : QuadDrawer {
        bool IsVisibleInView(const RenderItemHeader*, const View*) override { return seen; }
        bool seen = true;
    } drawer;
    drawer.material = GetMaterialOverride("Shared\\ShaderCoded\\FsFxColorBlack.material", "TestLightningWhite");
    ASSERT_NE(drawer.material, nullptr);
    ASSERT_NE(SetMaterialVec4(drawer.material, "gColour", VintraMath::Vec4(1.0f, 1.0f, 1.0f, 1.0f)), nullptr);
    WireMaterial(drawer.material);
    drawer.quad = frame->FindQuad("FullUVQuad");
    SetSceneItemDrawer(&drawer);
    RenderItem* lightning = AllocRenderItem(GetDrawListSpec(7).mask);
    ASSERT_NE(lightning, nullptr);
    SubmitRenderItemHeader(lightning->header);
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);

    const struct {
        bool shown;
        float red, green;   // the frame's clear colour
        int r, g;           // the composed pixel
    } frames[] = {{true, 0.25f, 0.0f, 254, 254},  {false, 0.25f, 0.0f, 64, 0}, {false, 0.25f, 0.0f, 64, 0},
                  {false, -0.5f, 0.25f, 255, 64}, {false, 0.0f, 0.25f, 0, 64}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        drawer.seen = frames[i].shown;
        const float clear[4] = {frames[i].red, frames[i].green, 0.0f, 1.0f};
        std::copy(clear, clear + 4, frame->clearColour);
        const std::array<int, 4> pixel = FramePixel(32, 32);
        EXPECT_NEAR(pixel[0], frames[i].r, 1) << "frame " << i;
        EXPECT_NEAR(pixel[1], frames[i].g, 1) << "frame " << i;
    }
    ClearDrawLists();
    InitRenderItemPool();
}

// A reset requested through the visibility system's byte (as the light
// manager sets it) clears every item's light counts in the next frame, once; the started front object also has a sector reset
// relocate every model instance.
TEST_F(FramePasses, ARequestedResetClearsEveryItemsLightCountsInTheNextFrame)
{
    Start(64, 64, 1);
    EXPECT_EQ(GetSectorResetHook(), &GameVisibilitySystem::RelocateModelInstances);
    InitRenderItemPool();
    RenderItem* item = AllocRenderItem(kListOpaque);
    ASSERT_NE(item, nullptr);
    const auto lightUp = [item] {
        item->header->shaderLightCount = 3;
        item->header->summedLightCount = 2;
    };
    const struct {
        uint8_t requested;
        uint32_t shaderLights, summedLights;
    } cases[] = {{1, 0, 0}, {0, 3, 2}};
    for (const auto& c : cases) {
        lightUp();
        *GameVisibilitySystem::ResetRequestedFlag() = c.requested;
        FramePixel(32, 32);
        EXPECT_EQ(*GameVisibilitySystem::ResetRequestedFlag(), 0) << int(c.requested);
        EXPECT_EQ(item->header->shaderLightCount, c.shaderLights) << int(c.requested);
        EXPECT_EQ(item->header->summedLightCount, c.summedLights) << int(c.requested);
    }
    SetSectorResetHook(nullptr);
    InitRenderItemPool();
}

TEST_F(FramePasses, AlphaToStencilRunsOnTheFirstFrameOnly)
{
    Start(64, 64, 1);
    frame->settings.alphaToStencilWanted = false;
    FramePixel(32, 32);
    EXPECT_FALSE(AlphaToStencilHasRun());
    frame->settings.alphaToStencilWanted = true;
    FramePixel(32, 32);
    EXPECT_TRUE(AlphaToStencilHasRun());
    // The noise quad's alpha 0.5 passes the references 0 to 125: six increments.
    unsigned char stencil = 0;
    Device::Instance()->BeginRenderPass(&frame->targets.scene, 1, 0, frame->targets.sceneDepth, 0, nullptr, 0, 0, 0, 0, -1);
    glReadPixels(32, 32, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    Device::Instance()->EndRenderPass();
    EXPECT_EQ(stencil, 6);
}

TEST_F(FramePasses, HdrConstantsFollowTheSettings)
{
    Start(64, 64, 1);
    frame->RefreshHdrConstants();
    EXPECT_NEAR(frame->hdr.exposureScale, 0.694f, 0.0005f);   // "Exposure" -3
    EXPECT_FLOAT_EQ(frame->hdr.kneeLow, std::exp2(-3.5f));
    const double f = frame->hdr.kneeFactor;
    EXPECT_GT(f, 0.0);
    EXPECT_NEAR(std::log(frame->hdr.kneeRange * f + 1.0) / f, std::exp2(3.5) - std::exp2(-3.5), 1e-3);
    ASSERT_NE(frame->post.toneMapCells[0][5], nullptr);
    EXPECT_FLOAT_EQ(frame->post.toneMapCells[0][5]->x, frame->hdr.exposureScale);

    // The first HDR frame adapts at once, later ones lag.
    ASSERT_NE(frame->post.exposureLag, nullptr);
    const PlayerScreenDimensions dimensions(64, 64);
    frame->RunHdrChain(0, dimensions);
    EXPECT_FLOAT_EQ(frame->post.exposureLag->x, 1.0f);
    frame->RunHdrChain(0, dimensions);
    EXPECT_FLOAT_EQ(frame->post.exposureLag->x, 0.05f);
}

TEST_F(FramePasses, BrightnessScalesTheLevelsOutOfTheComposition)
{
    Start(64, 64, 1);
    const struct {
        float brightness, scale;
    } cases[] = {{-1.0f, 0.6f}, {0.0f, 1.0f}, {1.0f, 1.4f}};
    for (const auto& c : cases) {
        float offset = -1, scale = -1;
        BrightnessToScale(c.brightness, &offset, &scale);
        EXPECT_EQ(offset, 0.0f);
        EXPECT_EQ(scale, c.scale) << c.brightness;
        frame->brightness = c.brightness;
        frame->RefreshHdrConstants();
        EXPECT_EQ(frame->adjustLayers.outLevelsOutRange.x, c.scale) << c.brightness;
        ASSERT_NE(frame->post.adjustConstants[1][5], nullptr);
        EXPECT_EQ(frame->post.adjustConstants[1][5]->destination->y, c.scale) << c.brightness;
    }
}

TEST_F(FramePasses, DepthOfFieldCellsBlurPassesAndTheDebugView)
{
    Start(64, 64, 1);
    DepthOfFieldSettings& dof = frame->settings.depthOfField[0];
    dof.farBlurAmount = 0.5f;
    dof.nearBlurAmount = 0.25f;
    frame->RefreshFrameSettings(1.0f / 30.0f);
    ASSERT_NE(frame->post.dofCells[0][2], nullptr);
    EXPECT_FLOAT_EQ(frame->post.dofCells[0][2]->x, 0.5f);
    EXPECT_FLOAT_EQ(frame->post.dofCells[1][5]->w, 0.25f);
    // far distance: (100 - near clip 0.15) / (1000 - 0.15)
    EXPECT_NEAR(frame->post.dofCells[0][1]->x, (100.0f - 0.15f) / 999.85f, 1e-6f);

    frame->settings.depthOfFieldType = 0.0f;
    frame->RefreshFrameSettings(1.0f / 30.0f);
    for (int m = 0; m < 2; ++m)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(frame->post.dofCells[m][c]->x, 0.0f) << m << " " << c;

    // A far amount that blends, so that the blur passes run.
    frame->settings.depthOfFieldType = 2.0f;
    frame->RefreshFrameSettings(1.0f / 30.0f);
    const struct {
        float passes;
        int run;
        const char* blurImage;
    } cases[] = {{20, 16, "[TMblur2]"},
                 {0, 0, "[TMout]"},
                 {-3, 0, "[TMout]"},
                 {1, 1, "[TMblur]"},
                 {3, 3, "[TMblur]"},
                 // Counts from sector data beyond what an unsigned holds are bounded first.
                 {4294967296.0f, 16, "[TMblur2]"},
                 {1e30f, 16, "[TMblur2]"},
                 {INFINITY, 16, "[TMblur2]"},
                 {-INFINITY, 0, "[TMout]"},
                 {NAN, 0, "[TMout]"}};
    for (const auto& c : cases) {
        frame->settings.depthOfFieldBlurPasses = c.passes;
        frame->RenderDepthOfField();
        EXPECT_EQ(frame->blurPassesRun, c.run) << c.passes;
        EXPECT_EQ(*frame->post.dofBlurImage[0], frame->TargetItem(c.blurImage)) << c.passes;
        EXPECT_EQ(frame->lastDofMaterial, frame->post.dof);
    }
    frame->settings.depthOfFieldType = 3.0f;
    frame->RenderDepthOfField();
    EXPECT_EQ(frame->lastDofMaterial, frame->post.dofDebug);
}

// The depth of field blends the tone-mapped image toward its blur by the far
// amount alone, and its debug view shows the depth channel: the blur passes
// draw only where the blend reads them. Otherwise the blend takes the image
// in the blur's place, and the frame is the one the blur would have given.
TEST_F(FramePasses, TheDepthOfFieldBlurDrawsOnlyWhereTheBlendReadsIt)
{
    Start(64, 64, 1);
    frame->settings.depthOfFieldBlurPasses = 2.0f;
    DepthOfFieldSettings& dof = frame->settings.depthOfField[0];
    const struct {
        float type, farAmount;
        bool blurred;
    } cases[] = {{2.0f, 0.0f, false}, {2.0f, -0.0f, false}, {2.0f, 1e-6f, true}, {2.0f, 0.5f, true},
                 {2.0f, 1.0f, true},  {2.0f, NAN, true},    {3.0f, 0.5f, false}, {0.0f, 0.5f, false}};
    for (const auto& c : cases) {
        frame->settings.depthOfFieldType = c.type;
        dof.farBlurAmount = c.farAmount;
        frame->RefreshFrameSettings(1.0f / 30.0f);
        frame->RenderDepthOfField();
        EXPECT_EQ(frame->blurPassesRun, c.blurred ? 2 : 0) << c.type << " " << c.farAmount;
        const int which = c.type == 3.0f ? 1 : 0;
        EXPECT_EQ(*frame->post.dofBlurImage[which], frame->TargetItem(c.blurred ? "[TMblur2]" : "[TMout]"))
            << c.type << " " << c.farAmount;
        // The blend draws where it reads the blur, and the debug view always;
        // otherwise what follows takes the tone-mapped image.
        EXPECT_EQ(frame->lastDofMaterial, which ? frame->post.dofDebug : c.blurred ? frame->post.dof : nullptr) << c.type;
        EXPECT_EQ(frame->DepthOfFieldResult(), c.blurred || which ? frame->targets.depthOfField : frame->targets.toneMapped)
            << c.type << " " << c.farAmount;
    }

    // Whole frames with HDR, both blur targets filled with green first: at a
    // far amount of 0 they stay green and the frame is the scene's; at 0.5
    // the blur overwrites them, and the blend of the uniform scene gives the
    // same pixel.
    const float clear[4] = {0.05f, 0.05f, 0.1f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);
    frame->settings.hdrEnabled = true;
    frame->settings.depthOfFieldType = 2.0f;
    Device* device = Device::Instance();
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    TextureResource* const blurs[2] = {frame->targets.toneMapBlur, frame->targets.toneMapBlur2};
    std::array<int, 4> pixels[2];
    for (int blurred = 0; blurred < 2; ++blurred) {
        for (TextureResource* blur : blurs) {
            ASSERT_NE(blur, nullptr);
            TextureResource* target = blur;
            device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
            ClearTargets(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            device->EndRenderPass();
        }
        dof.farBlurAmount = blurred ? 0.5f : 0.0f;
        FramePixel(32, 32);   // the first HDR frame adapts the exposure at once
        pixels[blurred] = FramePixel(32, 32);
        for (TextureResource* blur : blurs) {
            const std::vector<uint32_t> texels = renderer_test::ReadTargetPixels(d3d, blur);
            ASSERT_FALSE(texels.empty());
            EXPECT_EQ((texels[texels.size() / 2] & 0x00FFFFFFu) == 0x0000FF00u, !blurred) << blurred;
        }
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    const float scale = std::exp2(-3.0f + 2.47393f);
    ExpectNear(pixels[0], Byte(0.05f * scale), Byte(0.05f * scale), Byte(0.1f * scale), "no blur");
}

// The tone map weighs the bloom by the bloom scale: at exactly 0 the two
// bloom passes are not drawn, nor the quarter-size copy they read (the
// fixture's tone map has a fixed exposure, so the chain draws the tone map
// alone); any other scale, a not-a-number one included, draws all three. In whole frames the bloom
// target is filled with green first: without bloom the stale green is not
// added, and with it the bloom pass overwrites the green (the dim scene is
// below the bright pass's threshold), so both frames are the scene's.
TEST_F(FramePasses, TheBloomDrawsOnlyWhereTheToneMapWeighsIt)
{
    Start(64, 64, 1);
    const PlayerScreenDimensions dimensions(64, 64);
    const struct {
        float amount;
        int stages;
    } cases[] = {{0.0f, 1}, {-0.0f, 1}, {1e-6f, 4}, {0.75f, 4}, {NAN, 4}};
    for (const auto& c : cases) {
        frame->settings.bloomAmount = c.amount;
        frame->RefreshHdrConstants();
        frame->RunHdrChain(0, dimensions);
        EXPECT_EQ(frame->hdrStagesRun, c.stages) << c.amount;
    }

    const float clear[4] = {0.05f, 0.05f, 0.1f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);
    frame->settings.hdrEnabled = true;
    Device* device = Device::Instance();
    const float scale = std::exp2(-3.0f + 2.47393f);
    for (const float amount : {0.0f, 0.75f}) {
        frame->settings.bloomAmount = amount;
        TextureResource* target = frame->targets.bloom1;
        ASSERT_NE(target, nullptr);
        device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
        ClearTargets(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        device->EndRenderPass();
        FramePixel(32, 32);   // the first HDR frame adapts the exposure at once
        ExpectNear(FramePixel(32, 32), Byte(0.05f * scale), Byte(0.05f * scale), Byte(0.1f * scale),
                   amount == 0.0f ? "no bloom" : "bloom");
    }
}

// The composition draws the tone map itself where it would only copy
// "[TMout]": with HDR, no depth-of-field or motion-blur blend, no lightning
// and the identity colour adjustment. "[TMout]" is filled with green before
// each whole frame: a composed frame leaves it green and shows the scene
// tone-mapped all the same; a frame that is not composable (brightness 1
// scales the levels out) draws the tone map into "[TMout]" as before.
// The luminance stages feed only the tone map's "gSamSrcAutoTex2": a
// tone-map shader that samples it gets them (and the quarter-size copy they
// start from), one that only declares it, as the fixture's and the demo's
// fixed exposure, gets none. First the bytecode walk on assembled shaders,
// then the chain with the tone map's own shader as it is, as one that samples
// the result, and as one whose reads are unknown.
TEST_F(FramePasses, TheLuminanceChainDrawsOnlyWhereTheToneMapSamplesIt)
{
    const struct {
        const char* rows;
        uint32_t read;
    } shaders[] = {
        {"ps_2_0\ndcl t0\ndcl_2d s0\ndcl_2d s1\ndcl_2d s2\ntexld r0, t0, s0\ntexld r1, t0, s1\n"
         "mad r0, r1, c1, r0\nmov oC0, r0\n",
         0x3u},
        {"ps_2_0\ndcl t0\ndcl_2d s0\ndcl_2d s5\ntexld r0, t0, s5\nmov oC0, r0\n", 0x20u},
        {"ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n", 0x0u},
    };
    for (const auto& c : shaders) {
        std::string error;
        const std::vector<uint32_t> words = qo_test::AssembleShader(c.rows, &error);
        ASSERT_FALSE(words.empty()) << error;
        const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
        EXPECT_EQ(PixelShaderSamplersRead(bytes, words.size() * 4), c.read) << c.rows;
        EXPECT_EQ(PixelShaderSamplersRead(bytes, (words.size() - 1) * 4), ~0u) << "no end token: " << c.rows;
    }
    const uint32_t shaderModel1[] = {0xFFFF0101u, 0x0000FFFFu};
    EXPECT_EQ(PixelShaderSamplersRead(reinterpret_cast<const uint8_t*>(shaderModel1), sizeof shaderModel1), ~0u);

    Start(64, 64, 1);
    const PlayerScreenDimensions dimensions(64, 64);
    ItemLock lock(frame->post.hdrStage[8]);
    Material* toneMap = lock.as<Material>();
    ASSERT_TRUE(toneMap && toneMap->passes && toneMap->passes->drawRoutine);
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    toneMap->passes->drawRoutine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
    ASSERT_NE(pixel, nullptr);
    const int32_t sampler = SamplerRegister(pixel->table, "gSamSrcAutoTex2");
    ASSERT_GE(sampler, 0);
    ASSERT_LT(sampler, 32);
    const uint32_t own = pixel->samplersRead;
    EXPECT_EQ(own & (1u << sampler), 0u) << "the tone map declares the result but never samples it";
    const struct {
        uint32_t read;
        float bloom;
        int stages;
    } cases[] = {{own, 0.0f, 1}, {own, 0.75f, 4}, {own | (1u << sampler), 0.0f, 7},
                 {own | (1u << sampler), 0.75f, 9}, {~0u, 0.0f, 7}};
    for (const auto& c : cases) {
        pixel->samplersRead = c.read;
        frame->settings.bloomAmount = c.bloom;
        frame->RefreshHdrConstants();
        frame->RunHdrChain(0, dimensions);
        EXPECT_EQ(frame->ToneMapReadsLuminance(), (c.read & (1u << sampler)) != 0) << std::hex << c.read;
        EXPECT_EQ(frame->hdrStagesRun, c.stages) << std::hex << c.read << " " << c.bloom;
    }
    pixel->samplersRead = own;
}

TEST_F(FramePasses, TheCompositionDrawsTheToneMapWhereItWouldOnlyCopyIt)
{
    Start(64, 64, 1);
    const float dt = 1.0f / 30.0f;
    frame->settings.hdrEnabled = true;
    FramePixel(32, 32);   // a first frame: its lightning pass leaves the lightning target cleared
    frame->RefreshFrameSettings(dt);
    EXPECT_TRUE(frame->ToneMapComposable(dt));
    const struct {
        const char* what;
        void (*change)(FrameContext&);
    } cases[] = {
        {"HDR off", [](FrameContext& f) { f.settings.hdrEnabled = false; }},
        {"the depth-of-field debug view", [](FrameContext& f) { f.settings.depthOfFieldType = 3.0f; }},
        {"a far blur", [](FrameContext& f) {
             f.settings.depthOfFieldType = 2.0f;
             f.settings.depthOfField[0].farBlurAmount = 0.5f;
         }},
        {"motion blur", [](FrameContext& f) {
             f.settings.motionBlurEffective = 1.0f;
             f.settings.motionBlurAmount = 0.1f;
         }},
        {"brightness", [](FrameContext& f) { f.brightness = 1.0f; }},
    };
    for (const auto& c : cases) {
        const FrameSettings saved = frame->settings;
        const float brightness = frame->brightness;
        c.change(*frame);
        frame->RefreshFrameSettings(dt);
        EXPECT_FALSE(frame->ToneMapComposable(dt)) << c.what;
        frame->settings = saved;
        frame->brightness = brightness;
        frame->RefreshFrameSettings(dt);
        EXPECT_TRUE(frame->ToneMapComposable(dt)) << c.what << ", restored";
    }

    const float clear[4] = {0.05f, 0.05f, 0.1f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);
    Device* device = Device::Instance();
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    const float scale = std::exp2(-3.0f + 2.47393f);
    for (const float brightness : {0.0f, 1.0f}) {
        frame->brightness = brightness;
        FramePixel(32, 32);   // the first HDR frame adapts the exposure at once
        TextureResource* target = frame->targets.toneMapped;
        ASSERT_NE(target, nullptr);
        device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
        ClearTargets(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        device->EndRenderPass();
        const float levels = brightness == 0.0f ? 1.0f : 1.4f;
        ExpectNear(FramePixel(32, 32), Byte(0.05f * scale * levels), Byte(0.05f * scale * levels),
                   Byte(0.1f * scale * levels), brightness == 0.0f ? "composed" : "copied");
        const std::vector<uint32_t> texels = renderer_test::ReadTargetPixels(d3d, frame->targets.toneMapped);
        ASSERT_FALSE(texels.empty());
        EXPECT_EQ((texels[texels.size() / 2] & 0x00FFFFFFu) == 0x0000FF00u, brightness == 0.0f) << brightness;
    }
}

TEST_F(FramePasses, MotionBlurAmountOfTheCurrentFrame)
{
    FrameSettings settings;
    const struct {
        float enabled, dt;
        int pass, passes;
        float expected;
    } cases[] = {
        {1.0f, 1.0f / 120.0f, 0, 1, 1.0f}, {1.0f, 1.0f / 240.0f, 0, 1, 0.5f}, {1.0f, 1.0f / 30.0f, 0, 1, 1.0f},
        {1.0f, 0.0f, 0, 1, 0.0f},          {1.0f, NAN, 0, 1, 0.0f},            {0.0f, 1.0f / 240.0f, 0, 1, 1.0f},
        {1.0f, 1.0f / 240.0f, 2, 4, 1.0f / 3.0f}, {1.0f, 1.0f / 240.0f, 0, 4, 0.5f},
    };
    for (const auto& c : cases) {
        settings.motionBlurEffective = c.enabled;
        EXPECT_FLOAT_EQ(MotionBlurCurrentFrameAmount(settings, c.pass, c.passes, c.dt), c.expected)
            << c.dt << " pass " << c.pass << " of " << c.passes;
    }
}

// The motion blur's blend is drawn only where it weighs the accumulation:
// at an amount of 1 (outside a multi-pass frame) the composition shows the
// input itself and the accumulation is left alone; the next blend that
// weighs it starts it afresh at 1, since it holds no image of the last
// frame, and the one after blends by the frame's amount.
TEST_F(FramePasses, MotionBlurBlendsOnlyWhereItWeighsTheAccumulation)
{
    Start(64, 64, 1);
    const MotionBlurAccumulation& pair = frame->motionBlur[0];
    ASSERT_TRUE(pair.targets[0] && pair.targets[1] && frame->post.motionBlurAmount);
    const struct {
        const char* name;
        float enabled, dt;
        bool drawn;
        float blendAmount;
    } steps[] = {
        {"off: an amount of 1", 0.0f, 1.0f / 240.0f, false, 0.0f},
        {"on: the first blend starts afresh", 1.0f, 1.0f / 240.0f, true, 1.0f},
        {"on: the next blends by half", 1.0f, 1.0f / 240.0f, true, 0.5f},
        {"on, a long frame: an amount of 1", 1.0f, 1.0f / 30.0f, false, 0.0f},
        {"on again: afresh", 1.0f, 1.0f / 480.0f, true, 1.0f},
        {"on: by a quarter", 1.0f, 1.0f / 480.0f, true, 0.25f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        frame->settings.motionBlurEffective = step.enabled;
        frame->settings.motionBlurAmount = 1.0f;
        *frame->post.motionBlurAmount = VintraMath::Vec4(-1, -1, -1, -1);
        const int writeIndex = pair.writeIndex;
        frame->AccumulateMotionBlur(0, frame->targets.toneMapped, step.dt);
        EXPECT_EQ(pair.writeIndex != writeIndex, step.drawn);
        EXPECT_EQ(pair.shown, step.drawn ? nullptr : frame->TargetItem("[TMout]"));
        EXPECT_FLOAT_EQ(frame->post.motionBlurAmount->x, step.drawn ? step.blendAmount : -1.0f);
        if (step.drawn) {
            EXPECT_EQ(*frame->post.motionBlurInput, frame->TargetItem("[TMout]"));
        }
    }

    // A whole frame at an amount of 1 shows the scene through the input
    // itself, the accumulation targets untouched (still green).
    frame->settings.motionBlurEffective = 0.0f;
    frame->settings.hdrEnabled = false;
    const float clear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);
    Device* device = Device::Instance();
    for (TextureResource* accumulation : pair.targets) {
        TextureResource* target = accumulation;
        device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
        ClearTargets(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        device->EndRenderPass();
    }
    ExpectNear(FramePixel(32, 32), Byte(0.2f), Byte(0.4f), Byte(0.6f), "amount 1");
    EXPECT_EQ(pair.shown, frame->TargetItem("[Scene]"));
    for (TextureResource* accumulation : pair.targets) {
        const std::vector<uint32_t> texels = renderer_test::ReadTargetPixels(device->GetDeviceInterface(), accumulation);
        ASSERT_FALSE(texels.empty());
        EXPECT_EQ(texels[texels.size() / 2] & 0x00FFFFFFu, 0x0000FF00u);
    }
}

TEST_F(FramePasses, TwoPlayersGetTheNarrowUiAspectAndEachTheirAccumulation)
{
    Start(320, 180, 2);
    const float clear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::copy(clear, clear + 4, frame->clearColour);
    frame->settings.hdrEnabled = false;
    const auto left = FramePixel(80, 90);
    const auto right = FramePixel(240, 90);
    ExpectNear(left, Byte(0.2f), Byte(0.4f), Byte(0.6f), "player 0");
    ExpectNear(right, Byte(0.2f), Byte(0.4f), Byte(0.6f), "player 1");
    for (int p = 0; p < 2; ++p) {
        View* ui = frame->viewSlots[kUIViewSlot + p];
        ASSERT_NE(ui, nullptr);
        EXPECT_FLOAT_EQ(ui->camera.aspectRatio, 0.8888889f);
        EXPECT_FLOAT_EQ(ui->camera.projection.m[0][0], 1.0f / std::tan(1.046667f * 0.5f) / 0.8888889f);
        EXPECT_EQ(frame->motionBlur[p].writeIndex, 0) << p;   // at an amount of 1 nothing was accumulated
    }
}

TEST_F(FramePasses, MultiPassOffsetsAndTheFourPassCamera)
{
    const struct {
        int passes, pass;
        float x, y;
    } cases[] = {{1, 0, -0.5f, -0.5f}, {2, 0, -0.5f, -0.5f}, {2, 1, 0.5f, -0.5f}, {3, 0, -0.5f, -0.5f},
                 {3, 1, -0.5f, 0.0f},  {3, 2, 0.0f, -0.5f},  {4, 0, -0.5f, -0.5f}, {4, 1, -0.5f, 0.0f},
                 {4, 2, 0.0f, -0.5f},  {4, 3, 0.0f, 0.0f}};
    MultiPassCamera camera;
    for (const auto& c : cases) {
        camera.passCount = c.passes;
        camera.passIndex = c.pass;
        float x = 9, y = 9;
        GetMultiPassOffset(camera, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.passes << " " << c.pass;
        EXPECT_FLOAT_EQ(y, c.y) << c.passes << " " << c.pass;
    }

    Start(64, 64, 1);
    View view("MultiPassTestView");
    view.camera.SetPerspective(60.0f, 16.0f / 9.0f, 0.15f, 1000.0f, false);
    const VintraMath::Mat44 before = view.camera.projection;
    camera.passCount = 4;
    camera.passIndex = 3;
    frame->ApplyMultiPassCamera(&camera, &view);
    EXPECT_EQ(camera.passCountCopy, 4);
    EXPECT_FLOAT_EQ(view.camera.projection.m[2][0] - before.m[2][0], 0.0f);
    camera.passIndex = 0;
    View second("MultiPassTestView2");
    second.camera = view.camera;
    frame->ApplyMultiPassCamera(&camera, &second);
    EXPECT_NEAR(second.camera.projection.m[2][0] - view.camera.projection.m[2][0], -0.5f * 2.0f / 1280.0f, 1e-6f);
    EXPECT_NEAR(second.camera.projection.m[2][1] - view.camera.projection.m[2][1], -0.5f * 2.0f / 720.0f, 1e-6f);
}

TEST_F(FramePasses, TheLoadingScreenDrawsAtMost128ItemsOfEachKind)
{
    Start(64, 64, 1);
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    gfx->NextFrameId();
    std::vector<RenderItem*> first;
    for (int i = 0; i < 129; ++i) {
        RenderItem* item = AllocRenderItem(0x200000);
        ASSERT_NE(item, nullptr);
        item->header->frameId = gfx->GetFrameId();
        first.push_back(item);
    }
    RenderItem* second = AllocRenderItem(0x400000);
    second->header->frameId = gfx->GetFrameId();
    RenderItem* hidden = AllocRenderItem(0x400000);
    hidden->header->frameId = gfx->GetFrameId();
    hidden->header->itemFlags |= kItemHidden;
    frame->DrawLoadingScreenItems();
    ASSERT_EQ(drawer.lit.size(), 129u);
    for (size_t i = 0; i < 128; ++i)
        EXPECT_EQ(drawer.lit[i].item, first[i]);
    EXPECT_EQ(drawer.lit[128].item, second);   // the 129th of the first kind is not drawn
    InitRenderItemPool();
}

// The loading screen's second kind of items draws layered, the greater
// sort bias first.
TEST_F(FramePasses, TheLoadingScreensLayeredItemsDrawTheGreaterBiasFirst)
{
    Start(64, 64, 1);
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    gfx->NextFrameId();
    std::vector<RenderItem*> items;
    for (const float bias : {1.0f, 3.0f, 2.0f}) {
        RenderItem* item = AllocRenderItem(0x400000);
        ASSERT_NE(item, nullptr);
        item->header->frameId = gfx->GetFrameId();
        item->header->sortBias = bias;
        items.push_back(item);
    }
    frame->DrawLoadingScreenItems();
    ASSERT_EQ(drawer.lit.size(), 3u);
    EXPECT_EQ(drawer.lit[0].item, items[1]);
    EXPECT_EQ(drawer.lit[1].item, items[2]);
    EXPECT_EQ(drawer.lit[2].item, items[0]);
    InitRenderItemPool();
}

// The full-screen UI's third layer draws in creation order, whatever order
// its items were submitted in.
TEST_F(FramePasses, TheFullScreenUisThirdLayerDrawsInCreationOrder)
{
    Start(64, 64, 1);
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    std::vector<RenderItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(AllocRenderItem(0x10000));
        ASSERT_NE(items.back(), nullptr);
    }
    for (const int i : {2, 0, 1})
        SubmitRenderItemHeader(items[size_t(i)]->header);
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);
    frame->ComposeAndDrawUi();
    ASSERT_EQ(drawer.lit.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(drawer.lit[i].item, items[i]) << i;
    ClearDrawLists();
    InitRenderItemPool();
}

// The HUD switch: with it off the players' UI layer is not drawn, the
// full-screen UI still is.
TEST_F(FramePasses, TheHudSwitchHidesThePlayersUiAlone)
{
    Start(64, 64, 1);
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    RenderItem* hud = AllocRenderItem(0x200400);    // player 0's UI
    RenderItem* menu = AllocRenderItem(0x10000);    // the full-screen UI
    ASSERT_TRUE(hud && menu);
    const float camera[4] = {0, 0, 0, 1};
    const struct {
        bool on;
        std::vector<RenderItem*> drawn;
    } cases[] = {{true, {hud, menu}}, {false, {menu}}, {true, {hud, menu}}};
    for (const auto& c : cases) {
        SetHudEnabled(c.on);
        drawer.lit.clear();
        SubmitRenderItemHeader(hud->header);
        SubmitRenderItemHeader(menu->header);
        RunSortTask(camera);
        frame->ComposeAndDrawUi();
        std::vector<RenderItem*> drawn;
        for (const auto& d : drawer.lit)
            drawn.push_back(d.item);
        EXPECT_EQ(drawn, c.drawn) << "HUD " << (c.on ? "on" : "off");
        ClearSubmittedList();
    }
    ClearDrawLists();
    InitRenderItemPool();
}

// ClearTargets clears what the device draws into now.
TEST_F(FramePasses, ClearTargetsClearsTheCurrentTarget)
{
    Start(64, 64, 1);
    TextureResource* target = frame->targets.toneMapped;
    ASSERT_NE(target, nullptr);
    Device* device = Device::Instance();
    device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
    ClearTargets(kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    device->EndRenderPass();
    const std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(device->GetDeviceInterface(), target);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[pixels.size() / 2] & 0x00FFFFFFu, 0x0000FF00u);
}

TEST_F(FramePasses, PassConstantsBindToMaterialPropertiesByTheirNames)
{
    Start(64, 64, 1);
    AssetCatalogItem* material = GetMaterialOverride("Shared\\ShaderCoded\\FsFxCopy.material", "TestPassBinding");
    ASSERT_NE(material, nullptr);
    const struct {
        const char* name;
        int32_t kind;
        bool bound;
        const char* property;
        int32_t index, length;
    } cases[] = {
        {"g_avSampleOffsets[3]", RenderPassShaderConstantDesc::kVector, true, "g_avSampleOffsets", 3, 17},
        {"gScale", RenderPassShaderConstantDesc::kFloat, true, "gScale", 0, 0},
        {"gCount", RenderPassShaderConstantDesc::kInt, true, "gCount", 0, 0},
        {"gRows[2]", RenderPassShaderConstantDesc::kVectorArray, true, "gRows", 2, 5},
        {"gOther", 7, false, "gOther", 0, 0},
    };
    for (const auto& c : cases) {
        RenderPassShaderConstantDesc constant;
        constant.name.set(c.name);
        constant.kind = c.kind;
        constant.Bind(material);
        EXPECT_STREQ(constant.name.c_str(), c.property);
        EXPECT_EQ(constant.index, c.index) << c.name;
        EXPECT_EQ(constant.nameLength, c.length) << c.name;
        EXPECT_EQ(constant.valueAddress != nullptr, c.bound) << c.name;
        // A second binding finds no index to cut and keeps the first one's.
        constant.Bind(material);
        EXPECT_EQ(constant.index, c.index) << c.name;
        EXPECT_EQ(constant.nameLength, c.length) << c.name;
    }
}

// The shadow mask's two down-sample materials are made with the post
// materials and sample the unblurred mask: the 2 x 2 box over the player's
// viewport, and the 13-tap Gaussian diamond over a quarter of it, its
// weights normalised and its last three records empty.
TEST_F(FramePasses, TheShadowMasksDownSamplesSampleTheMaskWithTheirKernels)
{
    StartWithShadows();
    AssetCatalogItem* const mask = frame->TargetItem("[ShadowMask]");
    ASSERT_NE(mask, nullptr);
    const auto property = [](AssetCatalogItem* material, const char* name) -> const Mattrib* {
        const Material* m = material ? MaterialOf(material) : nullptr;
        return m ? m->GetProperty(name) : nullptr;
    };

    const Mattrib* source = property(frame->post.shadowMaskDownsample, "gSamSrcTex0");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(*source->Value<AssetCatalogItem*>(), mask);
    const Mattrib* box = property(frame->post.shadowMaskDownsample, "g_avSampleOffsets");
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->count, 4);
    VintraMath::Vec4 expected[4];
    SampleOffsets2x2(64, 64, expected);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(box->Value<VintraMath::Vec4>()[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(box->Value<VintraMath::Vec4>()[i].y, expected[i].y) << i;
    }

    const Mattrib* input = property(frame->post.shadowMaskGauss, "gSamplerInput");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(*input->Value<AssetCatalogItem*>(), mask);
    const Mattrib* offsets = property(frame->post.shadowMaskGauss, "g_avSampleOffsets");
    const Mattrib* weights = property(frame->post.shadowMaskGauss, "g_avSampleWeights");
    ASSERT_TRUE(offsets && weights);
    ASSERT_EQ(offsets->count, 16);
    ASSERT_EQ(weights->count, 16);
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float w = weights->Value<VintraMath::Vec4>()[i].x;
        EXPECT_EQ(w > 0.0f, i < 13) << i;
        sum += w;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    // The diamond's first tap is two texels left of a quarter-size source: 2 / 16.
    EXPECT_FLOAT_EQ(offsets->Value<VintraMath::Vec4>()[0].x, -2.0f / 16.0f);
    EXPECT_FLOAT_EQ(offsets->Value<VintraMath::Vec4>()[0].y, 0.0f);
}

// The half-size mask's blur steps one pixel of the view, half a mask texel:
// it spreads each texel over one texel either side, across into
// "[ShadowMaskScaled]" and then down into "[ShadowMaskBlurred]". A lit
// column or row of the mask comes out three texels wide, 0.3, 0.4 and 0.3
// of its value (as wide on screen as five taps over a full-size mask), and
// reaches no further.
TEST_F(FramePasses, TheShadowMasksBlurSpreadsEachTexelOverThreeAcrossAndDown)
{
    StartWithShadows();
    MaterialRegistry::Instance().WirePendingMaterials();
    const auto target = [&](const char* name) -> TextureResource* {
        RenderTargetManager::RenderTarget* const bound = renderer->targetBinder.LookupBinding(name);
        return bound ? bound->texture : nullptr;
    };
    TextureResource* const mask = target("[ShadowMask]");
    TextureResource* const scaled = target("[ShadowMaskScaled]");
    TextureResource* const blurred = target("[ShadowMaskBlurred]");
    const ScreenQuad* const quad = frame->FindQuad("FullUVQuad");
    ASSERT_TRUE(mask && scaled && blurred && quad);
    ASSERT_TRUE(frame->shadowMaterials.blur && frame->shadowMaterials.blurVertical);
    // The chain's targets: half the 64 x 64 viewport each way.
    constexpr int kSide = 32;
    ASSERT_EQ(mask->width, unsigned(kSide));
    ASSERT_EQ(blurred->height, unsigned(kSide));
    Device* const device = Device::Instance();
    IDirect3DDevice9* const d3d = device->GetDeviceInterface();
    // As the mask chain draws its quads: no depth, no blending.
    const auto blur = [&](TextureResource* into, AssetCatalogItem* material) {
        SetPassDefaultRenderStates();
        device->SetRevertableRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const float transparent[4] = {0, 0, 0, 0};
        device->BeginRenderPass(&into, 1, 0, nullptr, 0, transparent, 0.0f, 0.0f, 0, 0, -1);
        SetDeviceViewport(0, 0, int(into->width), int(into->height));
        EXPECT_TRUE(DrawMaterialQuad(material, *quad));
        device->EndRenderPass();
    };
    const struct {
        const char* name;
        D3DRECT lit;
        bool across;
    } cases[] = {
        {"a lit column", {16, 0, 17, kSide}, true},
        {"a lit row", {0, 16, kSide, 17}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DSurface9* level = nullptr;
        IDirect3DSurface9* saved = nullptr;
        ASSERT_EQ(mask->GetSurface(&level, nullptr, 0, -1), D3D_OK);
        ASSERT_EQ(d3d->GetRenderTarget(0, &saved), D3D_OK);
        d3d->SetRenderTarget(0, level);
        EXPECT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d3d->Clear(1, &c.lit, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
        d3d->SetRenderTarget(0, saved);
        saved->Release();
        level->Release();
        blur(scaled, frame->shadowMaterials.blur);
        blur(blurred, frame->shadowMaterials.blurVertical);
        SetPassDefaultRenderStates();
        const std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(d3d, blurred);
        ASSERT_EQ(pixels.size(), size_t(kSide * kSide));
        for (int offset = -3; offset <= 3; ++offset) {
            const int along = 16 + offset, elsewhere = 8;
            const int x = c.across ? along : elsewhere, y = c.across ? elsewhere : along;
            const int red = int((pixels[size_t(y) * kSide + size_t(x)] >> 16) & 0xFF);
            const int expected = offset == 0 ? 102 : std::abs(offset) == 1 ? 77 : 0;
            // The linear filter's weights at three quarters of a texel are rounded.
            EXPECT_NEAR(red, expected, 2) << "at " << offset << " texels";
        }
    }
}

// The mask of the sun's cascades (and of a spot light beside two cascades)
// compares a point with the map part of the cascade it lies in: the first
// whose split depth it is not below. Each slot's matrix here maps every point
// to the middle of its own third of the map at the point's own depth; the
// thirds hold the nearest depth (1) or the farthest (0), so a channel is
// 0 in shadow and 255 in the light, and a point read in the wrong cascade
// shows the wrong one. Scene depths 0.8, 0.4 and 0.1 across the screen lie
// in the cascades behind the split depths 0.6 and 0.3.
TEST_F(FramePasses, TheShadowMaskReadsEachPointInTheCascadeItLiesIn)
{
    StartWithShadows();
    MaterialRegistry::Instance().WirePendingMaterials();
    const auto target = [&](const char* name) -> TextureResource* {
        RenderTargetManager::RenderTarget* const bound = renderer->targetBinder.LookupBinding(name);
        return bound ? bound->texture : nullptr;
    };
    TextureResource* const map = target("[ShadowMap]");
    TextureResource* const depth = target("[DepthTex]");
    TextureResource* const mask = target("[ShadowMask]");
    const ScreenQuad* const quad = frame->FindQuad("FullUVQuad");
    ASSERT_TRUE(map && depth && mask && quad);
    ASSERT_EQ(mask->width, 32u);   // half the viewport each way
    ASSERT_EQ(mask->height, 32u);
    Device* const device = Device::Instance();
    IDirect3DDevice9* const d3d = device->GetDeviceInterface();
    // Clears rectangles of a target to grey levels (a float target reads level / 255).
    const auto fill = [&](TextureResource* target, const std::vector<std::pair<D3DRECT, int>>& rects) {
        IDirect3DSurface9* level = nullptr;
        IDirect3DSurface9* saved = nullptr;
        ASSERT_EQ(target->GetSurface(&level, nullptr, 0, -1), D3D_OK);
        ASSERT_EQ(d3d->GetRenderTarget(0, &saved), D3D_OK);
        d3d->SetRenderTarget(0, level);
        for (const auto& [rect, grey] : rects)
            EXPECT_EQ(d3d->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, grey, grey, grey), 1.0f, 0), D3D_OK);
        d3d->SetRenderTarget(0, saved);
        saved->Release();
        level->Release();
    };
    fill(depth, {{{0, 0, 21, 64}, 204}, {{21, 0, 43, 64}, 102}, {{43, 0, 64, 64}, 26}});
    const LONG third = LONG(map->width / 3), height = LONG(map->height);

    const struct {
        const char* what;
        AssetCatalogItem* material;
        int thirds[3];          // the map's grey level in each slot's third
        int red[3], green[3];   // the mask at the three depths
    } cases[] = {
        {"three cascades", frame->shadowMaterials.dirL3, {255, 0, 255}, {0, 255, 0}, {255, 255, 255}},
        {"three cascades, the thirds swapped", frame->shadowMaterials.dirL3, {0, 255, 0}, {255, 0, 255}, {255, 255, 255}},
        {"a spot light and two cascades", frame->shadowMaterials.dirL2Spot1, {255, 0, 255}, {0, 0, 0}, {255, 0, 0}},
        {"a spot light and two cascades, the thirds swapped", frame->shadowMaterials.dirL2Spot1, {0, 255, 0},
         {255, 255, 255}, {0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.material, nullptr);
        fill(map, {{{0, 0, third, height}, c.thirds[0]},
                   {{third, 0, 2 * third, height}, c.thirds[1]},
                   {{2 * third, 0, 3 * third, height}, c.thirds[2]}});
        // Slot k: (u, v, depth, 1) onto the middle of third k at the point's depth.
        VintraMath::Vec4 columns[12];
        for (int k = 0; k < 3; ++k) {
            columns[4 * k + 0] = VintraMath::Vec4(0, 0, 0, (2.0f * float(k) + 1.0f) / 6.0f);
            columns[4 * k + 1] = VintraMath::Vec4(0, 0, 0, 0.5f);
            columns[4 * k + 2] = VintraMath::Vec4(0, 0, 1, 0);
            columns[4 * k + 3] = VintraMath::Vec4(0, 0, 0, 1);
        }
        SetMaterialVec4Array(c.material, "gScrSpcShadowMat", columns, 12);
        const auto set = [&](const char* name, const VintraMath::Vec4& value) {
            if (VintraMath::Vec4* cell = SetMaterialVec4(c.material, name, value))
                *cell = value;
        };
        set("gShadowParams", VintraMath::Vec4(0, 0, 0, 1));   // no epsilon; full shadow
        set("gProjectedSplitDistance", VintraMath::Vec4(0.6f, 0.3f, 0, 0));
        SetPassDefaultRenderStates();
        device->SetRevertableRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        TextureResource* into = mask;
        const float transparent[4] = {0, 0, 0, 0};
        device->BeginRenderPass(&into, 1, 0, nullptr, kClearTarget, transparent, 0.0f, 0.0f, 0, 0, -1);
        SetDeviceViewport(0, 0, 32, 32);
        EXPECT_TRUE(DrawMaterialQuad(c.material, *quad));
        device->EndRenderPass();
        SetPassDefaultRenderStates();
        const std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(d3d, mask);
        ASSERT_EQ(pixels.size(), 32u * 32u);
        // Mask texels over the three depth bands (full-size columns 11, 33 and 55).
        const int xs[3] = {5, 16, 27};
        for (int i = 0; i < 3; ++i) {
            const uint32_t pixel = pixels[16 * 32 + size_t(xs[i])];
            EXPECT_EQ(int((pixel >> 16) & 0xFF), c.red[i]) << "red at depth " << i;
            EXPECT_EQ(int((pixel >> 8) & 0xFF), c.green[i]) << "green at depth " << i;
        }
    }
}

TEST_F(FramePasses, SceneViewsCarryTheirPostPassObjectsBoundToTheShaderCodedMaterials)
{
    Start(64, 64, 1);
    View* scene = frame->viewSlots[kSceneViewSlot];
    ASSERT_NE(scene, nullptr);
    const struct {
        const char* pass;
        const char* material;
        size_t inputs;
        int constants;
    } cases[] = {{"Blur", "FsFxGaussDownsample", 1, 9},
                 {"DepthOfFieldMultipass", "FsFxDepthOfFieldFast", 3, 7},
                 {"DepthOfFieldDebug", "FsFxDepthOfFieldDebug", 3, 7},
                 {"DepthOfField", "FsFxDepthOfField", 2, 12}};
    for (const auto& c : cases) {
        RenderPass* pass = scene->passManager.FindPass(c.pass);
        ASSERT_NE(pass, nullptr) << c.pass;
        ASSERT_EQ(pass->subPasses.size(), 1u) << c.pass;
        const RenderPass::SubPass& sub = pass->subPasses[0];
        EXPECT_EQ(sub.constantCount, c.constants) << c.pass;
        EXPECT_EQ(pass->inputs.size(), c.inputs) << c.pass;
        EXPECT_EQ(sub.boundMaterial, FindMaterialAsset(StringSprintf("Shared\\ShaderCoded\\%s.material", c.material)))
            << c.pass;
        for (size_t i = 0; i < c.inputs; ++i)
            EXPECT_NE(sub.inputValueAddresses[i], nullptr) << c.pass << " input " << i;
        ASSERT_EQ(pass->targets.size(), 1u);
        EXPECT_EQ(pass->targets[0], frame->TargetItem(c.pass[0] == 'B' ? "[TMblur]" : "[DoF]")) << c.pass;
    }
    RenderPass* ui = frame->viewSlots[kFullscreenUIViewSlot]->passManager.FindPass("UIPassMain");
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->subPasses.size(), 3u);
    EXPECT_EQ(ui->subPasses[2].drawListBits, 0x10000u);
    EXPECT_EQ(ui->subPasses[2].sortMode, 6u);
}

TEST_F(FramePasses, TheHalfResolutionHeuristicOnlyTurnsItOff)
{
    Start(64, 64, 1);
    gfx->halfResolution = true;
    frame->UpdateAutoHalfResolution();
    EXPECT_TRUE(gfx->halfResolution);   // the heuristic is off
    gfx->autoHalfResolution = true;
    frame->UpdateAutoHalfResolution();
    EXPECT_FALSE(gfx->halfResolution);
    EXPECT_EQ(frame->counterA, 1u);
    EXPECT_EQ(frame->counterB, 1u);
}

TEST_F(FramePasses, ViewsAreFoundByNameAndTakeACameraWhole)
{
    Start(64, 64, 1);
    EXPECT_EQ(LookupView(NameCrc("SceneP0")), frame->viewSlots[kSceneViewSlot]);
    EXPECT_EQ(LookupView(NameCrc("NeverRegistered")), nullptr);
    View* scene = frame->viewSlots[kSceneViewSlot];
    Camera camera;
    camera.SetPerspective(50.0f, 2.0f, 0.5f, 200.0f, false);
    scene->currentSector = reinterpret_cast<Sector*>(0x40);
    scene->SetCamera(camera);
    EXPECT_EQ(scene->camera.farPlane, 200.0f);
    EXPECT_EQ(scene->camera.projection.m[0][0], camera.projection.m[0][0]);
    EXPECT_EQ(scene->visibilitySector, scene->currentSector);
    scene->currentSector = scene->visibilitySector = nullptr;
}

namespace {

// Two items in the shadow-caster list, submitted and sorted.
std::array<RenderItem*, 2> SortedCasters()
{
    const std::array<RenderItem*, 2> items = {AllocRenderItem(GetDrawListSpec(0).mask),
                                              AllocRenderItem(GetDrawListSpec(0).mask)};
    for (RenderItem* item : items)
        if (item)
            SubmitRenderItemHeader(item->header);
    const float camera[4] = {0, 0, 0, 1};
    RunSortTask(camera);
    return items;
}

} // namespace

TEST_F(FramePasses, EveryShadowSlotDrawsTheCastersItsViewSeesPlain)
{
    Start(320, 180, 1, [](FrameContext& frame) { frame.shadows.enabled = true; });
    gfx->RebuildShadowPasses();
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    const auto [caster, hidden] = SortedCasters();
    ASSERT_TRUE(caster && hidden);
    hidden->header->itemFlags |= kItemNotCurrentLod;

    ShadowSetup& shadows = frame->shadows;
    shadows.matricesReady = false;
    shadows.spotSlotCount = 1, shadows.cascadeCount = 1, shadows.totalSlotCount = 2;
    shadows.atlasShares[0] = shadows.atlasShares[1] = 0.5f, shadows.atlasShares[2] = 0.0f;
    renderer->RenderShadowMaps(0);
    ASSERT_EQ(drawer.plain.size(), 2u);
    EXPECT_EQ(drawer.plain[0], caster);
    EXPECT_EQ(drawer.plain[1], caster);
    EXPECT_TRUE(drawer.lit.empty());
    EXPECT_EQ(frame->shadowViews[0][1]->viewport[0], 768.0f);   // the second half of the 1536-texel map
    InitRenderItemPool();
}

TEST_F(FramePasses, ACasterWhollyInsideAnEarlierCascadeIsNotDrawnAgain)
{
    Start(320, 180, 1, [](FrameContext& frame) { frame.shadows.enabled = true; });
    gfx->RebuildShadowPasses();
    InitRenderItemPool();
    QuadDrawer drawer;
    SetSceneItemDrawer(&drawer);
    const auto [inside, across] = SortedCasters();
    ASSERT_TRUE(inside && across);

    // Two cascade slots, each view registered with its second test.
    GameVisibilitySystem::ResetViews();
    for (int slot = 0; slot < 2; ++slot)
        ASSERT_TRUE(GameVisibilitySystem::AddView(frame->shadowViews[0][slot], false, true, false, 0x20000, true, 1.0f, 1,
                                                  0, 0));
    const uint32_t bit0 = GameVisibilitySystem::FindView(frame->shadowViews[0][0])->viewBit;
    const uint32_t bit1 = GameVisibilitySystem::FindView(frame->shadowViews[0][1])->viewBit;
    inside->header->viewId = bit0 | bit0 << 1 | bit1;   // wholly inside slot 0, seen by slot 1 too
    across->header->viewId = bit0 | bit1;

    ShadowSetup& shadows = frame->shadows;
    shadows.matricesReady = false;
    shadows.spotSlotCount = 0, shadows.cascadeCount = 2, shadows.totalSlotCount = 2;
    shadows.atlasShares[0] = shadows.atlasShares[1] = 0.5f, shadows.atlasShares[2] = 0.0f;
    renderer->RenderShadowMaps(0);
    EXPECT_EQ(drawer.plain, (std::vector<RenderItem*>{inside, across, across}));

    // Spot slots draw every caster they see, marked or not.
    drawer.plain.clear();
    shadows.spotSlotCount = 2, shadows.cascadeCount = 0;
    renderer->RenderShadowMaps(0);
    EXPECT_EQ(drawer.plain, (std::vector<RenderItem*>{inside, across, inside, across}));
    GameVisibilitySystem::ResetViews();
    InitRenderItemPool();
}

namespace {

// Draws items as level squares seen through the active view's camera, in
// the colour of their projected depth, as the depth passes' shader writes
// it (level squares under a camera looking straight down, or under the
// orthographic light, have one depth all over).
struct DepthSquareDrawer : SceneItemDrawer {
    struct Square {
        RenderItem* item;
        float height, halfSize;
    };
    bool IsVisibleInView(const RenderItemHeader*, const View*) override { return true; }
    void DrawWithLighting(RenderItem*, AssetCatalogItem*) override {}
    void DrawPlain(RenderItem* item) override
    {
        const View* view = GetActiveView();
        for (const Square& square : squares)
            if (square.item == item && view)
                Draw(square, view->camera.viewProjection);
    }
    void Draw(const Square& s, const VintraMath::Mat44& viewProjection)
    {
        // The strip's corners: left-bottom, left-top, right-bottom, right-top.
        const float corners[4][2] = {{-s.halfSize, s.halfSize}, {-s.halfSize, -s.halfSize}, {s.halfSize, s.halfSize},
                                     {s.halfSize, -s.halfSize}};
        ScreenQuad quad;
        float depth = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const VintraMath::Vec4 p = Project(viewProjection, corners[i][0], s.height, corners[i][1]);
            quad.vertices[i][0] = p.x, quad.vertices[i][1] = p.y, quad.vertices[i][2] = depth = p.z;
            quad.vertices[i][3] = 1.0f;
        }
        quad.valid = true;
        *colour = VintraMath::Vec4(depth, depth, depth, 1.0f);
        Device::Instance()->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        DrawMaterialQuad(material, quad);
    }
    // The world point through the row-vector matrix, divided by w.
    static VintraMath::Vec4 Project(const VintraMath::Mat44& m, float x, float y, float z)
    {
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
        return VintraMath::Vec4(out[0] / out[3], out[1] / out[3], out[2] / out[3], 1.0f);
    }

    std::vector<Square> squares;
    AssetCatalogItem* material = nullptr;
    VintraMath::Vec4* colour = nullptr;
};

} // namespace

void FramePasses::ExpectTheCastersShadowOnTheFloor()
{
    const float eye[4] = {0, 5, 0, 1}, target[3] = {0, 0, 0}, up[3] = {0, 0, -1};
    View* scene = SortAndLook(eye, target, up, 0.1f, 100.0f);
    ASSERT_NE(scene, nullptr);
    Light sun;
    sun.Init(kLightDirectional);
    sun.header.direction = VintraMath::Vec4(-0.70710678f, -0.70710678f, 0, 0);
    sun.flags |= kLightEnabled | kLightCastsShadows | kLightInVisibleSector;
    sun.data.colourOut = VintraMath::Vec4(1, 1, 1, 0);
    Light* lights[] = {&sun};
    frame->shadows.SetFrameLights(lights, 1);

    // The mask at a floor point, counted from the top left; the mask is half
    // the 64 x 64 viewport each way.
    auto maskAt = [&](float x, float z) {
        const VintraMath::Vec4 p = DepthSquareDrawer::Project(scene->camera.viewProjection, x, 0.0f, z);
        const int column = int((p.x + 1.0f) * 16.0f), row = int((1.0f - p.y) * 16.0f);
        const std::vector<uint32_t> pixels = renderer_test::ReadTargetPixels(
            Device::Instance()->GetDeviceInterface(), frame->targets.shadowMask);
        EXPECT_EQ(pixels.size(), 32u * 32u);
        return pixels.size() == 32u * 32u ? int((pixels[size_t(row) * 32 + size_t(column)] >> 16) & 0xFF) : -1;
    };
    const struct {
        float alpha;
        int shadowed;
    } cases[] = {{1.0f, 0}, {0.5f, 128}};
    for (const auto& c : cases) {
        frame->shadows.shadowAlpha = c.alpha;
        frame->UpdateShadows();
        ASSERT_EQ(frame->shadows.cascadeCount, 3);
        renderer->RenderShadowMaps(0);
        SetActiveView(scene, 0, 1);
        frame->RenderDepthPrepass(scene);
        frame->RenderShadowMask(0);
        EXPECT_NEAR(maskAt(-1.0f, 0.0f), c.shadowed, 1) << "in the shadow, alpha " << c.alpha;
        EXPECT_EQ(maskAt(2.0f, 0.0f), 255) << "in the light";
        EXPECT_EQ(maskAt(0.0f, -2.0f), 255) << "beside the caster";
    }
}

TEST_F(FramePasses, ACasterOverALitFloorDarkensTheMaskWhereItsShadowFalls)
{
    StartWithShadows();
    DepthSquareDrawer drawer;
    drawer.material = GetMaterialOverride("Shared\\ShaderCoded\\FsFxColorBlack.material", "TestDepthColour");
    ASSERT_NE(drawer.material, nullptr);
    drawer.colour = SetMaterialVec4(drawer.material, "gColour", VintraMath::Vec4(0, 0, 0, 1));
    ASSERT_NE(drawer.colour, nullptr);
    WireMaterial(drawer.material);
    MaterialRegistry::Instance().WirePendingMaterials();
    SetSceneItemDrawer(&drawer);

    RenderItem* caster = nullptr;
    RenderItem* floor = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddCasterAndFloor(&caster, &floor));
    drawer.squares = {{caster, 1.0f, 0.5f}, {floor, 0.0f, 20.0f}};
    ExpectTheCastersShadowOnTheFloor();
    InitRenderItemPool();
}

namespace {

// The engine's own item drawer decides what each pass draws; every draw is
// recorded with the render phase and the active view of the moment.
struct EngineDrawRecorder : SceneItemDrawer {
    struct Draw {
        RenderItem* item;
        int phase;
        const View* view;
        bool lit;
    };
    bool IsVisibleInView(const RenderItemHeader* header, const View* view) override
    {
        return GetVisibilityItemDrawer()->IsVisibleInView(header, view);
    }
    void DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial) override
    {
        Record(item, true);
        GetVisibilityItemDrawer()->DrawWithLighting(item, overrideMaterial);
    }
    void DrawPlain(RenderItem* item) override
    {
        Record(item, false);
        GetVisibilityItemDrawer()->DrawPlain(item);
    }
    void Record(RenderItem* item, bool lit)
    {
        draws.push_back({item, gpMorvekGfx ? gpMorvekGfx->renderPhase : -1, GetActiveView(), lit});
    }
    int Count(const RenderItem* item, int phase, const View* view, bool lit) const
    {
        int n = 0;
        for (const Draw& d : draws)
            n += d.item == item && d.phase == phase && d.view == view && d.lit == lit;
        return n;
    }
    std::vector<Draw> draws;
};

} // namespace

// One frame as the engine runs it: the sun submitted to the frame's lights,
// the shadow set-up, then RenderFrame with the visibility system's drawer.
// Every pass draws what the visibility system found in its own view: the
// caster into the shadow map from the first cascade's view, the reflected
// item in the reflection view (a reflector is seen), the opaque and
// translucent items in the scene view; and the shadow mask is rebuilt.
TEST_F(FramePasses, EachPassDrawsTheItemsTheVisibilitySystemFoundInItsView)
{
    StartWithShadows();
    EXPECT_EQ(gfx->renderPhase, 0) << "no pass has run yet";
    EngineDrawRecorder drawer;
    SetSceneItemDrawer(&drawer);
    ClearReflectorGroups();

    RenderItem* caster = AllocRenderItem(kListDynamicShadow | kListOpaque);
    RenderItem* translucent = AllocRenderItem(kListAlpha);
    RenderItem* reflected = AllocRenderItem(kListReflected);
    RenderItem* mirror = AllocRenderItem(kListOpaque);
    ASSERT_TRUE(caster && translucent && reflected && mirror);
    for (RenderItem* item : {caster, translucent, reflected, mirror})
        item->header->itemFlags |= kItemAlwaysVisible;
    // The mirror is a floor reflector at height 0.
    mirror->header->lighting |= kItemStateReflector;
    ReflectorMesh mesh;
    mesh.normal = ReflectorNormal(VintraMath::Vec4(0, 1, 0, 0));
    mesh.point = VintraMath::Vec4(0, 0, 0, 1);
    mesh.boundsMin = VintraMath::Vec4(-5, 0, -5, 0);
    mesh.boundsMax = VintraMath::Vec4(5, 0, 5, 0);
    mesh.instanceBounds[0] = VintraMath::Vec4(0, 0, 0, 1);
    mesh.instanceBounds[1] = VintraMath::Vec4(5, 0, 5, 0);
    ASSERT_NE(AddReflectorMesh(mesh, VintraMath::Mat44::Identity(), nullptr, mirror->header), nullptr);

    View* scene = frame->viewSlots[kSceneViewSlot];
    View* reflection = frame->viewSlots[kReflectionViewSlot];
    ASSERT_TRUE(scene && reflection && frame->shadowViews[0][0]);
    Camera camera;
    camera.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f, false);
    const float eye[3] = {0, 5, 2}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    camera.LookAt(eye, target, up);
    scene->SetCamera(camera);

    Light sun;
    sun.Init(kLightDirectional);
    sun.header.direction = VintraMath::Vec4(-0.70710678f, -0.70710678f, 0, 0);
    sun.flags |= kLightEnabled | kLightCastsShadows | kLightInVisibleSector;
    sun.data.colourOut = VintraMath::Vec4(1, 1, 1, 0);
    Light* lights[] = {&sun};
    SubmitLights(lights, 1);
    FrameContext::ClearTarget(frame->targets.shadowMask);

    MaterialRegistry::Instance().WirePendingMaterials();
    gfx->BeginFrame();
    for (RenderItem* item : {caster, translucent, reflected, mirror})
        item->header->frameId = gfx->GetFrameId();
    frame->UpdateShadows();
    renderer->RenderFrame(1.0f / 30.0f);
    gfx->EndFrame();

    EXPECT_EQ(frame->shadows.cascadeCount, 3) << "the submitted sun takes the cascades";
    EXPECT_EQ(drawer.Count(caster, 2, frame->shadowViews[0][0], false), 1) << "shadow map";
    EXPECT_EQ(drawer.Count(caster, 1, scene, false), 1) << "depth pre-pass";
    EXPECT_EQ(drawer.Count(caster, 5, scene, true), 1) << "opaque";
    EXPECT_EQ(drawer.Count(translucent, 3, scene, true), 1) << "translucent";
    EXPECT_EQ(drawer.Count(reflected, 0, reflection, true), 1) << "reflection";
    for (const EngineDrawRecorder::Draw& d : drawer.draws)
        EXPECT_TRUE(d.item != reflected || d.view == reflection) << "a reflected item draws in the reflection alone";
    // Nothing was drawn for real, so the map holds no caster: the rebuilt mask is lit all over.
    const std::vector<uint32_t> mask =
        renderer_test::ReadTargetPixels(Device::Instance()->GetDeviceInterface(), frame->targets.shadowMask);
    ASSERT_FALSE(mask.empty());
    EXPECT_EQ((mask[mask.size() / 2] >> 16) & 0xFF, 0xFFu) << "shadow mask";
    EXPECT_EQ(gfx->renderPhase, 0);

    // Without a reflector in sight the reflection pass does not run.
    mirror->header->lighting &= uint8_t(~kItemStateReflector);
    drawer.draws.clear();
    gfx->BeginFrame();
    for (RenderItem* item : {caster, translucent, reflected, mirror})
        item->header->frameId = gfx->GetFrameId();
    frame->UpdateShadows();
    renderer->RenderFrame(1.0f / 30.0f);
    gfx->EndFrame();
    EXPECT_EQ(drawer.Count(reflected, 0, reflection, true), 0) << "no reflector seen";
    EXPECT_EQ(drawer.Count(caster, 5, scene, true), 1) << "opaque";

    ClearFrameLights();
    ClearReflectorGroups();
    GameVisibilitySystem::ResetViews();
    ClearDrawLists();
    InitRenderItemPool();
}

#ifdef QO_DEMO_DIR
namespace {

// Draws items as the renderer does, each one visible.
struct ItemDrawer : SceneItemDrawer {
    bool IsVisibleInView(const RenderItemHeader*, const View*) override { return true; }
    void DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial) override
    {
        RenderItem::DrawWithLighting(item, overrideMaterial);
    }
    void DrawPlain(RenderItem* item) override { RenderItem::DrawPlain(item); }
};

std::string ReadDemoFile(const char* path)
{
    std::ifstream file(std::filesystem::path(QO_DEMO_DIR) / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The demo's Lit and ZOut packs as the build writes them, with the obelisk's
// material and "ZOut.material", in a level pack beside the shader-coded set.
class DemoShaderPasses : public FramePasses {
protected:
    void SetUp() override
    {
        FramePasses::SetUp();
        std::vector<LevelPackAsset> assets;
        for (const char* pack : {"Shared/Shaders/Lit", "Shared/Shaders/ZOut"}) {
            const std::string bytes = ReadDemoFile(pack);
            ASSERT_FALSE(bytes.empty()) << pack;
            assets.push_back({pack, ASSET_TYPE_SHADERVARIATIONFILE_D, std::vector<uint8_t>(bytes.begin(), bytes.end()), 0, 0});
        }
        for (const char* material : {"Shared/Models/obelisk.material", "Shared/ShaderNetworks/ZOut.material"})
            assets.push_back(Asset(material, kMaterialAssetType, ReadDemoFile(material)));
        ASSERT_NO_FATAL_FAILURE(OpenShaderCodedPack("demoshaders", assets));
    }
    // After the start: the device's Z-out shader and the obelisk's material, and items drawn as the renderer draws them.
    AssetCatalogItem* LoadDemoShaders()
    {
        if (!Device::Instance()->LoadZMaterials())
            return nullptr;
        SetSceneItemDrawer(&m_drawer);
        return LoadAndWireMaterial("Shared/Models/obelisk.material");
    }
    // The item becomes the unit quad, (x, y) placed at (x, y, 0) through the world matrix, drawn with the
    // material; false when it cannot.
    static bool MakeQuad(RenderItem* item, AssetCatalogItem* material, const VintraMath::Mat44& world)
    {
        if (!RenderItem::SetupScreenQuadNdc(item, 64, 64, 0, 0, 0, 0, 0.0f, false))
            return false;
        RenderItem::SetMaterial(item, material);
        item->cullMode = D3DCULL_NONE;
        item->header->world = world;
        return true;
    }
    // A new opaque item made the unit quad through the world matrix and
    // submitted, and player 0's scene view at the origin looking down -z,
    // clipping at 2 and 20 units; the view, or null with a failure.
    View* SquareInFront(AssetCatalogItem* material, const VintraMath::Mat44& world, RenderItem** item)
    {
        *item = AllocRenderItem(kListOpaque);
        if (!*item || !MakeQuad(*item, material, world)) {
            ADD_FAILURE() << "no square";
            return nullptr;
        }
        SubmitRenderItemHeader((*item)->header);
        const float eye[4] = {0, 0, 0, 1}, target[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        return SortAndLook(eye, target, up, 2.0f, 20.0f);
    }
    // A copy of the named target, drawn by ReadThrough into the 8-bit "[TMout]".
    AssetCatalogItem* TargetCopy(const char* instance, const char* target)
    {
        AssetCatalogItem* copy = GetMaterialOverride("Shared\\ShaderCoded\\FsFxCopy.material", instance);
        if (!copy || !SetMaterialTexture(copy, "gSamplerInput", frame->TargetItem(target)))
            return nullptr;
        WireMaterial(copy);
        MaterialRegistry::Instance().WirePendingMaterials();
        return copy;
    }
    // The copied target's pixels, from the top row.
    std::vector<uint32_t> ReadThrough(AssetCatalogItem* copy)
    {
        frame->DrawQuad("TargetCopy", frame->targets.toneMapped, *frame->FindQuad("FullUVQuad"), copy);
        return renderer_test::ReadTargetPixels(Device::Instance()->GetDeviceInterface(), frame->targets.toneMapped);
    }

private:
    ItemDrawer m_drawer;
};

} // namespace

// The demo's shaders as the build writes them: an item of the obelisk's
// material drawn by the depth pre-pass leaves in "[DepthTex]" the depth the
// device tests at each pixel, z / w of the camera's reversed projection.
TEST_F(DemoShaderPasses, TheDepthPrePassWritesEachPixelsDepth)
{
    Start(64, 64, 1);
    AssetCatalogItem* obelisk = LoadDemoShaders();
    ASSERT_NE(obelisk, nullptr);
    // "[DepthTex]" holds floats: copied into the 8-bit "[TMout]" to be read back.
    AssetCatalogItem* copy = TargetCopy("TestDepthCopy", "[DepthTex]");
    ASSERT_NE(copy, nullptr);
    InitRenderItemPool();

    // A 2 × 2 square leaning back from 4 to 8 units in front of the camera:
    // the unit quad's (x, y) lands on (x, y, -6 - 2y).
    VintraMath::Mat44 world = VintraMath::Mat44::Identity();
    world.m[1][2] = -2.0f;
    world.m[3][2] = -6.0f;
    RenderItem* item = nullptr;
    View* scene = SquareInFront(obelisk, world, &item);
    ASSERT_NE(scene, nullptr);

    SetActiveView(scene, 0, 1);
    frame->RenderDepthPrepass(scene);
    const std::vector<uint32_t> pixels = ReadThrough(copy);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    auto depthAt = [&pixels](int column, int row) { return int((pixels[size_t(row) * 64 + size_t(column)] >> 16) & 0xFF); };

    // Where the ray through a pixel's centre meets the square's plane
    // (2y + z + 6 = 0): the point, and its projected depth, the depth the
    // pixel should hold.
    VintraMath::Mat44 inverse;
    ASSERT_TRUE(VintraMath::Mat44Invert(inverse, scene->camera.viewProjection));
    auto hitAt = [&](int column, int row) {
        const float x = (float(column) + 0.5f) / 32.0f - 1.0f, y = 1.0f - (float(row) + 0.5f) / 32.0f;
        const VintraMath::Vec4 a = DepthSquareDrawer::Project(inverse, x, y, 1.0f);
        const VintraMath::Vec4 b = DepthSquareDrawer::Project(inverse, x, y, 0.5f);
        const auto plane = [](const VintraMath::Vec4& p) { return 2.0f * p.y + p.z + 6.0f; };
        const float t = plane(a) / (plane(a) - plane(b));
        return VintraMath::Vec4(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1.0f);
    };
    // Down the middle column from the square's far edge to its near edge,
    // and across one row: the depth grows towards the camera as 1 / distance.
    for (const auto& [column, row] : {std::pair{32, 27}, {32, 32}, {32, 38}, {32, 44}, {24, 40}, {40, 40}}) {
        const VintraMath::Vec4 hit = hitAt(column, row);
        ASSERT_LT(std::fabs(hit.x), 1.0f) << column << ", " << row << " lies on the square";
        ASSERT_LT(std::fabs(hit.y), 1.0f) << column << ", " << row << " lies on the square";
        const float expected = DepthSquareDrawer::Project(scene->camera.viewProjection, hit.x, hit.y, hit.z).z;
        EXPECT_NEAR(depthAt(column, row), expected * 255.0f, 3.0f) << column << ", " << row;
    }
    // Beside and beyond the square the cleared 0, the farthest depth.
    EXPECT_EQ(depthAt(2, 2), 0);
    EXPECT_EQ(depthAt(2, 40), 0);
    EXPECT_EQ(depthAt(32, 10), 0);
    EXPECT_EQ(depthAt(32, 52), 0);
    InitRenderItemPool();
}

// The opaque pass draws the items of the highlight list and of the target
// instance again with the targeting material, in the highlight list's
// colour and in the target's colour, where the scene view sees them; an item
// the view does not see, or an instance on neither list, keeps its own lit
// colour.
TEST_F(DemoShaderPasses, HighlightsDrawInTheirColoursWhereTheViewSeesTheItems)
{
    Start(64, 64, 1);
    AssetCatalogItem* obelisk = LoadDemoShaders();
    ASSERT_NE(obelisk, nullptr);
    ASSERT_NE(gfx->targetingMaterial, nullptr);
    AssetCatalogItem* copy = TargetCopy("TestSceneCopy", "[Scene]");
    ASSERT_NE(copy, nullptr);
    InitRenderItemPool();

    // A 2 x 2 square 6 units in front of the camera, filling the middle of the picture.
    VintraMath::Mat44 world = VintraMath::Mat44::Identity();
    world.m[3][2] = -6.0f;
    RenderItem* item = nullptr;
    View* scene = SquareInFront(obelisk, world, &item);
    ASSERT_NE(scene, nullptr);
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(GameVisibilitySystem::AddView(scene, true, true, false, 0x1, false, 1.0f, 0, 0, 0));
    const VisibilityView* record = GameVisibilitySystem::FindView(scene);
    ASSERT_NE(record, nullptr);

    // The instance whose one level shows the square.
    ModelInstance instance;
    ModelInstanceHeader header;
    RenderItemHeader* items[1] = {item->header};
    header.itemHeaders = items;
    header.itemCount = 1;
    header.lodStart[1] = 1;
    instance.header = &header;
    gfx->highlightColour = VintraMath::Vec4(0, 1, 0, 1);
    gfx->targetColour = VintraMath::Vec4(1, 0, 0, 1);

    const uint32_t kLit = 0xFFFFFFFFu;   // the square's own lit colour, whatever it is
    const struct {
        const char* what;
        bool listed, target, seen;
        uint32_t colour;
    } cases[] = {
        {"on neither list", false, false, true, kLit},
        {"highlighted", true, false, true, 0x00FF00u},
        {"the target", false, true, true, 0xFF0000u},
        {"highlighted, not seen", true, true, false, kLit},
    };
    uint32_t lit = 0;
    for (const auto& c : cases) {
        gfx->ResetInstanceLists();
        if (c.listed) {
            ASSERT_TRUE(gfx->AddModelInstance(&instance));
        }
        gfx->targetInstance = c.target ? &instance : nullptr;
        gfx->latchedTargetInstance = gfx->targetInstance;
        gfx->LatchInstanceList();
        item->header->viewId = c.seen ? record->viewBit : 0u;
        SetActiveView(scene, 0, 1);
        frame->RenderDepthPrepass(scene);
        frame->RenderOpaque(scene);
        const std::vector<uint32_t> pixels = ReadThrough(copy);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        const uint32_t centre = pixels[32 * 64 + 32] & 0xFFFFFFu;
        if (c.colour != kLit) {
            EXPECT_EQ(centre, c.colour) << c.what;
            continue;
        }
        if (lit == 0)
            lit = centre;
        EXPECT_EQ(centre, lit) << c.what;
        EXPECT_NE(centre, 0x00FF00u) << c.what;
        EXPECT_NE(centre, 0xFF0000u) << c.what;
    }
    instance.header = nullptr;
    gfx->ResetInstanceLists();
    GameVisibilitySystem::ResetViews();
    InitRenderItemPool();
}

// The opaque pass fogs the demo's lit shaders by the scene's fog values:
// the colour drawn is f C + (1 - f) fog colour with the fog factor f of the
// fog type over the depth along the view (6 for a square 6 units in front):
// none 1, exponential e^(-d density), quadratic e^(-(d density)^2), linear
// (far - d) / (far - near) kept in 0...1; a type it does not know fogs
// nothing.
TEST_F(DemoShaderPasses, TheSceneFogBlendsTheLitColourTowardTheFogColourByItsTypesFactor)
{
    Start(64, 64, 1);
    AssetCatalogItem* obelisk = LoadDemoShaders();
    ASSERT_NE(obelisk, nullptr);
    AssetCatalogItem* copy = TargetCopy("TestFogCopy", "[Scene]");
    ASSERT_NE(copy, nullptr);
    InitRenderItemPool();
    VintraMath::Mat44 world = VintraMath::Mat44::Identity();
    world.m[3][2] = -6.0f;
    RenderItem* item = nullptr;
    View* scene = SquareInFront(obelisk, world, &item);
    ASSERT_NE(scene, nullptr);
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(GameVisibilitySystem::AddView(scene, true, true, false, 0x1, false, 1.0f, 0, 0, 0));
    item->header->viewId = GameVisibilitySystem::FindView(scene)->viewBit;

    RenderGlobals& globals = GetRenderGlobals();
    const RenderGlobals kept = globals;
    const float fogColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(fogColour, fogColour + 4, globals.fogColour);
    const auto centre = [&](float type, float nearDistance, float farDistance, float density) {
        globals.fogType = type, globals.fogNear = nearDistance, globals.fogFar = farDistance;
        globals.fogDensity = density;
        SetActiveView(scene, 0, 1);
        frame->RenderDepthPrepass(scene);
        frame->RenderOpaque(scene);
        const std::vector<uint32_t> pixels = ReadThrough(copy);
        return pixels.size() == 64u * 64u ? pixels[32 * 64 + 32] : 0u;
    };
    const uint32_t lit = centre(0, 10, 50, 0.5f);
    ASSERT_NE(lit & 0xFFFFFFu, 0u) << "the square draws";
    const struct {
        const char* what;
        float type, nearDistance, farDistance, density, factor;
    } cases[] = {
        {"no fog, whatever the density", 0, 10, 50, 0.5f, 1.0f},
        {"exponential at density 0", 1, 10, 50, 0.0f, 1.0f},
        {"exponential", 1, 10, 50, 0.1f, std::exp(-0.6f)},
        {"quadratic", 2, 10, 50, 0.1f, std::exp(-0.36f)},
        {"linear, halfway from near to far", 3, 2, 10, 0.5f, 0.5f},
        {"linear, beyond far", 3, 1, 4, 0.5f, 0.0f},
        {"linear with near at far: a step", 3, 6.5f, 6.5f, 0.5f, 1.0f},
        {"a type it does not know", 7, 2, 10, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        const uint32_t got = centre(c.type, c.nearDistance, c.farDistance, c.density);
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 16 - 8 * channel;
            const float own = float((lit >> shift) & 0xFF), fog = fogColour[channel] * 255.0f;
            EXPECT_NEAR(float((got >> shift) & 0xFF), c.factor * own + (1.0f - c.factor) * fog, 3.0f)
                << c.what << ", channel " << channel;
        }
    }
    globals = kept;
    GameVisibilitySystem::ResetViews();
    InitRenderItemPool();
}

namespace {

// What the projected-decal drawer of the test below draws: the instance's
// items once more with the decal material, as the decal manager does.
ModelInstance* gDecalInstance = nullptr;
AssetCatalogItem* gDecalMaterial = nullptr;

void DrawTestDecals(uint32_t viewBit)
{
    ModelInstance::DrawMaskedItems(gDecalInstance, viewBit, gDecalMaterial, 0x800010);
}

} // namespace

// The two-decal projected material drawn over a lit square by the opaque
// pass: inside a decal's square the square takes the decal texture's colour,
// faded out over the falloff (2 s) after the hold (6 s); outside both squares
// and once faded the square keeps its own lit colour. Each decal has its own
// world-to-decal matrix and age.
TEST_F(DemoShaderPasses, AProjectedDecalDrawsItsTextureOnTheInstanceFadingAfterItsHold)
{
    Start(64, 64, 1);
    AssetCatalogItem* obelisk = LoadDemoShaders();
    ASSERT_NE(obelisk, nullptr);
    AssetCatalogItem* copy = TargetCopy("TestDecalSceneCopy", "[Scene]");
    ASSERT_NE(copy, nullptr);
    AssetCatalogItem* decal = GetMaterialOverride("Shared\\ShaderCoded\\DecalProjected2.material", "TestDecal");
    ASSERT_NE(decal, nullptr);
    // The decal's texture: a render target cleared to one colour (224, 32, 32).
    const uint32_t kTexture = 0xFFE02020u;
    TextureResource* target = frame->targets.toneMapBlur;
    AssetCatalogItem* texture = frame->TargetItem("[TMblur]");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(texture, nullptr);
    Device* device = Device::Instance();
    device->BeginRenderPass(&target, 1, 0, nullptr, 0u, nullptr, 0.0f, 0.0f, 0, 0, -1);
    ClearTargets(kClearTarget, 224.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f, 1.0f, 0.0f, 0.0f);
    device->EndRenderPass();
    ASSERT_NE(SetMaterialTexture(decal, "BaseTexture", texture), nullptr);
    VintraMath::Mat44* matrices[2] = {SetMaterialMat44(decal, "TexMatrix0", VintraMath::Mat44()),
                                      SetMaterialMat44(decal, "TexMatrix1", VintraMath::Mat44())};
    VintraMath::Vec4* ages[2] = {SetMaterialVec4(decal, "Age0", VintraMath::Vec4(0, 0, 0, 0)),
                                 SetMaterialVec4(decal, "Age1", VintraMath::Vec4(0, 0, 0, 0))};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(matrices[i], nullptr);
        ASSERT_NE(ages[i], nullptr);
    }
    WireMaterial(decal);
    MaterialRegistry::Instance().WirePendingMaterials();
    InitRenderItemPool();

    // The 2 x 2 square 6 units in front of the camera; decal 0's half-metre
    // square about its centre, decal 1's about (0.6, 0.6), in the square's
    // own space: u = 2 (x - cx) + 0.5.
    VintraMath::Mat44 world = VintraMath::Mat44::Identity();
    world.m[3][2] = -6.0f;
    RenderItem* item = nullptr;
    View* scene = SquareInFront(obelisk, world, &item);
    ASSERT_NE(scene, nullptr);
    GameVisibilitySystem::ResetViews();
    ASSERT_TRUE(GameVisibilitySystem::AddView(scene, true, true, false, 0x1, false, 1.0f, 0, 0, 0));
    item->header->viewId = GameVisibilitySystem::FindView(scene)->viewBit;
    const float centres[2][2] = {{0.0f, 0.0f}, {0.6f, 0.6f}};
    for (int i = 0; i < 2; ++i) {
        VintraMath::Mat44 m = VintraMath::Mat44::Identity();
        m.m[0][0] = 2.0f, m.m[1][1] = 2.0f;
        m.m[3][0] = 0.5f - 2.0f * centres[i][0], m.m[3][1] = 0.5f - 2.0f * centres[i][1];
        *matrices[i] = m;
    }
    ModelInstance instance;
    ModelInstanceHeader header;
    RenderItemHeader* items[1] = {item->header};
    header.itemHeaders = items;
    header.itemCount = 1;
    header.lodStart[1] = 1;
    instance.header = &header;
    gDecalInstance = &instance;
    gDecalMaterial = decal;

    // The colour at a point of the square, with or without the decals.
    const auto colourAt = [&](float x, float y, bool decals) {
        SetProjectedDecalDrawer(decals ? &DrawTestDecals : nullptr);
        SetActiveView(scene, 0, 1);
        frame->RenderDepthPrepass(scene);
        frame->RenderOpaque(scene);
        SetProjectedDecalDrawer(nullptr);
        const std::vector<uint32_t> pixels = ReadThrough(copy);
        const VintraMath::Vec4 p = DepthSquareDrawer::Project(scene->camera.viewProjection, x, y, -6.0f);
        const int column = int((p.x + 1.0f) * 32.0f), row = int((1.0f - p.y) * 32.0f);
        return pixels.size() == 64u * 64u ? pixels[size_t(row) * 64 + size_t(column)] : 0u;
    };
    const struct {
        const char* what;
        float x, y, age0, age1, share;   // share: how much of the texture's colour the point takes
    } cases[] = {
        {"inside decal 0, new", 0.05f, -0.05f, 0.0f, 0.0f, 1.0f},
        {"inside decal 0, at the end of its hold", 0.05f, -0.05f, 5.9f, 0.0f, 1.0f},
        {"inside decal 0, halfway through its falloff", 0.05f, -0.05f, 7.0f, 0.0f, 0.5f},
        {"inside decal 0, faded out", 0.05f, -0.05f, 8.5f, 0.0f, 0.0f},
        {"outside both squares", -0.6f, -0.6f, 0.0f, 0.0f, 0.0f},
        {"just outside decal 0's square", 0.35f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"inside decal 1, new", 0.6f, 0.65f, 8.5f, 0.0f, 1.0f},
        {"inside decal 1, three quarters through its falloff", 0.6f, 0.65f, 0.0f, 7.5f, 0.25f},
    };
    for (const auto& c : cases) {
        *ages[0] = VintraMath::Vec4(c.age0, c.age0, c.age0, c.age0);
        *ages[1] = VintraMath::Vec4(c.age1, c.age1, c.age1, c.age1);
        const uint32_t lit = colourAt(c.x, c.y, false);
        ASSERT_NE(lit & 0xFFFFFFu, 0u) << c.what << ": the square draws";
        const uint32_t got = colourAt(c.x, c.y, true);
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 16 - 8 * channel;
            const float own = float((lit >> shift) & 0xFF), mark = float((kTexture >> shift) & 0xFF);
            EXPECT_NEAR(float((got >> shift) & 0xFF), c.share * mark + (1.0f - c.share) * own, 4.0f)
                << c.what << ", channel " << channel;
        }
    }
    gDecalInstance = nullptr;
    gDecalMaterial = nullptr;
    instance.header = nullptr;
    GameVisibilitySystem::ResetViews();
    InitRenderItemPool();
}

// The same shaders draw the casters' light depth into the shadow map: the
// caster's shadow falls on the floor as in the drawn-depth test above, also
// under the demo annex's clear colour, which the map (cleared to the
// farthest depth) does not take.
TEST_F(DemoShaderPasses, TheCastersShadowFallsOnTheFloor)
{
    StartWithShadows();
    AssetCatalogItem* obelisk = LoadDemoShaders();
    ASSERT_NE(obelisk, nullptr);
    MaterialRegistry::Instance().WirePendingMaterials();
    RenderItem* caster = nullptr;
    RenderItem* floor = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddCasterAndFloor(&caster, &floor));
    // Level squares: the unit quad's (x, y) lands on (size x, height, -size y).
    const auto level = [](float height, float size) {
        VintraMath::Mat44 m = VintraMath::Mat44::Identity();
        m.m[0][0] = size;
        m.m[1][1] = 0.0f, m.m[1][2] = -size;
        m.m[2][1] = 1.0f, m.m[2][2] = 0.0f;
        m.m[3][1] = height;
        return m;
    };
    ASSERT_TRUE(MakeQuad(caster, obelisk, level(1.0f, 0.5f)));
    ASSERT_TRUE(MakeQuad(floor, obelisk, level(0.0f, 20.0f)));
    caster->header->flags |= GetDrawListSpec(0).mask;   // the material gave it the opaque lists alone
    {
        SCOPED_TRACE("black clear");
        ExpectTheCastersShadowOnTheFloor();
    }
    // Under the annex's clear colour.
    const float annex[4] = {0.45f, 0.3f, 0.15f, 1.0f};
    std::copy(annex, annex + 4, frame->clearColour);
    SCOPED_TRACE("annex clear");
    ExpectTheCastersShadowOnTheFloor();
    InitRenderItemPool();
}
#endif

TEST_F(FramePasses, APassQuadCoversTheBackBufferUnlessBothSizesAreGiven)
{
    Start(64, 64, 1);
    const struct {
        int width, height;
    } cases[] = {{256, -1}, {-1, 32}, {16, 8}};
    for (const auto& c : cases) {
        RenderPass pass;
        pass.width = c.width;
        pass.height = c.height;
        pass.BindMaterials();
        ASSERT_NE(pass.renderItem, nullptr);
        EXPECT_EQ(pass.renderItem->header->flags & 0x100000u, 0x100000u);
        ASSERT_NE(pass.renderItem->header->mesh, nullptr);
        RenderItem* kept = pass.renderItem;
        pass.BindMaterials();   // a second binding keeps the item
        EXPECT_EQ(pass.renderItem, kept);
    }
}


