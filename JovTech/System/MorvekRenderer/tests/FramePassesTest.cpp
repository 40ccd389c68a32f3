// The frame's passes on an off-screen device with the simplified shader-coded
// materials of tools/shaderpack: what reaches the back buffer, and the
// constants, blur passes and amounts the passes give their materials.
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include "JovTech/System/MorvekRenderer/Device.h"
#include "JovTech/System/MorvekRenderer/DrawLists.h"
#include "JovTech/System/MorvekRenderer/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/RenderItem.h"
#include "JovTech/System/MorvekRenderer/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/View.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tools/shaderpack/PostShaders.h"

#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

struct Platform : renderer_test::PlatformTest {
    void TestBody() override {}
    using PlatformTest::SetUp;
    using PlatformTest::TearDown;
};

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
        m_savedGfx = gpMorvekGfx;
        m_savedRenderer = gpMorvekRenderer;
        ResetAlphaToStencilForTests();
        ResetExposureAdaptationForTests();
        ClearDrawLists();

        std::vector<shaderpack::MaterialFile> files;
        std::string error;
        ASSERT_TRUE(shaderpack::BuildShaderCodedMaterials(&files, &error)) << error;
        std::vector<LevelPackAsset> assets;
        for (const shaderpack::MaterialFile& f : files) {
            assets.push_back(Asset(f.materialPath, kMaterialAssetType, f.materialText));
            assets.push_back(Asset(f.packPath, ASSET_TYPE_SHADERVARIATIONFILE_D, f.packBytes));
        }
        WritePack("shadercoded", assets);
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "shadercoded"));
    }
    void TearDown() override
    {
        SetSceneItemDrawer(nullptr);
        delete renderer;
        delete gfx;
        gpMorvekGfx = m_savedGfx;
        gpMorvekRenderer = m_savedRenderer;
        QEL::SetSurfaceMode(m_savedSurfaceMode);
        m_platform.TearDown();
        MaterialRegistry::Instance().Reset();
        CatalogTest::TearDown();
    }
    void Start(int width, int height, int players)
    {
        gfx = new MorvekGfx;
        gpMorvekGfx = gfx;
        renderer = new MorvekRenderer;
        gpMorvekRenderer = renderer;
        DeviceSettings device;
        device.width = width;
        device.height = height;
        ASSERT_TRUE(gfx->CreateDevice(device));
        gfx->playerCount = players;
        ASSERT_TRUE(gfx->Init());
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
    static int Byte(float v)
    {
        return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
    }

    MorvekGfx* gfx = nullptr;
    MorvekRenderer* renderer = nullptr;
    FrameContext* frame = nullptr;

private:
    Platform m_platform;
    MorvekGfx* m_savedGfx = nullptr;
    MorvekRenderer* m_savedRenderer = nullptr;
    int m_savedSurfaceMode = 0;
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
