/*
 * Checks how an IBL object sets up its render targets, materials, views and passes on a real
 * off-screen device, and how it lets go of them. The fixture builds the chain in order: an asset
 * pack with two small materials, the front object and its device, then the IBL object registered
 * through SetIBL. Init publishes the targets in the asset catalog under bracketed names, and the
 * materials and passes refer to those catalog items. Teardown runs backwards, because the IBL
 * object's GPU resources have to go before the device does.
 */
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "platform/shell/RendererSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// The smallest material the set-up can use: one texture property, under the name that a target is
// later bound to, and a single drawing pass.
std::string MaterialBody(const char* textureProperty)
{
    return matsys_test::Property(textureProperty, "texture", "none.dds") +
           "<techniques><technique platform=\"hlsl\"><pass>"
           "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
           "</pass></technique></techniques>";
}

// A catalog with the capture's materials (when asked for), and an off-screen
// device under a front object whose own start-up set-up is replaced by the
// test's IBL object.
class IBLSetup : public matsys_test::MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        m_platform.SetUp();
        m_savedSurfaceMode = QEL::SetSurfaceMode(3);
        // The surface mode and the front object are global, so their old values are kept here and
        // put back in TearDown.
        m_savedGfx = gpMorvekGfx;
        InitRenderItemPool();
    }
    void TearDown() override
    {
        ibl.reset();   // releases its GPU objects before the device goes
        SetIBL(nullptr);
        // A test that has already destroyed the device sets gfx to null, which makes this delete
        // do nothing.
        delete gfx;
        gpMorvekGfx = m_savedGfx;
        QEL::SetSurfaceMode(m_savedSurfaceMode);
        m_platform.TearDown();
        InitRenderItemPool();
        MaterialTest::TearDown();
    }
    void Start(bool withMaterials)
    {
        // The pack has to be open before the IBL object's Init runs, because Init needs these
        // materials and fails without them.
        if (withMaterials) {
            WritePack("ibl", {Asset("Shared/Materials/IBL_SHEvaluate.material", kMaterialAssetType,
                                    matsys_test::MaterialText("IBL_SHEvaluate", MaterialBody("Coefficients"))),
                              Asset("Shared/Materials/IBL_BlurDebug.material", kMaterialAssetType,
                                    matsys_test::MaterialText("IBL_BlurDebug", MaterialBody("Cubemap")))});
            ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "ibl"));
        }
        gfx = new MorvekGfx;
        gpMorvekGfx = gfx;
        DeviceSettings device;
        device.width = 320;
        device.height = 240;
        ASSERT_TRUE(gfx->CreateDevice(device));
        ibl = std::make_unique<IBL>();
        // Registers the test's object, so that MorvekGfx::Init sets up this one. Tests that skip
        // that call run ibl->Init() themselves.
        SetIBL(ibl.get());
    }
    static AssetCatalogItem* Published(const char* name) { return AssetCatalog::FindItem(NameCrc(name), ASSET_TYPE_TEXTURE); }

    MorvekGfx* gfx = nullptr;
    std::unique_ptr<IBL> ibl;

private:
    renderer_test::PlatformState m_platform;
    MorvekGfx* m_savedGfx = nullptr;
    int m_savedSurfaceMode = 0;
};

} // namespace

TEST_F(IBLSetup, TheCatalogResolvesTheFourTargetsAtTheirSizesAndFormats)
{
    Start(true);
    ASSERT_TRUE(ibl->Init());
    const struct {
        const char* name;
        UINT width, height;
        D3DFORMAT format;
    } expected[] = {{"[RenderProbe0]", 64, 384, D3DFMT_A32B32G32R32F},
                    {"[RenderProbe1]", 64, 384, D3DFMT_A32B32G32R32F},
                    {"[SHProbe]", 16, 1, D3DFMT_A32B32G32R32F},
                    {"[probe]", 64, 384, D3DFMT_A16B16G16R16F}};
    // The table is in target index order. A height of 384 is six 64 x 64 cube faces stacked in one
    // texture.
    for (int i = 0; i < IBL::kTargetCount; ++i) {
        const auto& e = expected[i];
        AssetCatalogItem* item = Published(e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(item, ibl->targetAssets[i]) << e.name;
        auto* record = static_cast<TextureResource*>(item->mData);
        ASSERT_EQ(record, ibl->targetRecords[i]) << e.name;
        ASSERT_NE(record->texture, nullptr) << e.name;
        EXPECT_EQ(record->texture, ibl->targets[i]->texture) << e.name;
        EXPECT_EQ(record->flags & 0xFFFu, 0x011u) << e.name;
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(static_cast<IDirect3DTexture9*>(record->texture)->GetLevelDesc(0, &desc))) << e.name;
        EXPECT_EQ(desc.Width, e.width) << e.name;
        EXPECT_EQ(desc.Height, e.height) << e.name;
        EXPECT_EQ(desc.Format, e.format) << e.name;
        EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, DWORD(D3DUSAGE_RENDERTARGET)) << e.name;
    }
    EXPECT_EQ(ibl->depthBuffer.width, 64u);
    // The depth buffer is taller than the 384-line face targets; Direct3D 9 needs a depth surface
    // at least as large as the render target it is used with.
    EXPECT_EQ(ibl->depthBuffer.height, 512u);
    ASSERT_NE(ibl->depthBuffer.surface, nullptr);
    ASSERT_NE(ibl->readBackSurface, nullptr);
    D3DSURFACE_DESC readBack{};
    ASSERT_TRUE(SUCCEEDED(ibl->readBackSurface->GetDesc(&readBack)));
    EXPECT_EQ(readBack.Height, 512u);
    EXPECT_EQ(readBack.Format, D3DFMT_A32B32G32R32F);
    EXPECT_EQ(readBack.Pool, D3DPOOL_SYSTEMMEM);

    // The materials sample the targets by their catalog items.
    AssetCatalogItem* sh = ibl->materials[IBL::kSHEvaluateMaterial];
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh, FindMaterialAsset("IBL_SHEvaluateOverride"));
    // Passing null leaves the binding as it is, and the returned slot shows which catalog item the
    // material samples.
    EXPECT_EQ(*SetMaterialTexture(sh, "Coefficients", nullptr), Published("[SHProbe]"));
    EXPECT_EQ(*SetMaterialTexture(ibl->materials[IBL::kBlurredDebugMaterial], "Cubemap", nullptr), Published("[probe]"));
    EXPECT_EQ(*SetMaterialTexture(ibl->materials[IBL::kUnblurredDebugMaterial], "Cubemap", nullptr),
              Published("[RenderProbe0]"));

    // Without a probe mesh there is no debug instance, but the probe item is there.
    EXPECT_EQ(ibl->probeInstance, nullptr);
    ASSERT_NE(ibl->probeItem, nullptr);
    EXPECT_STREQ(ibl->probeItem->debugName, "IBL Probe Protagonist");
    ASSERT_NE(ibl->probeItem->drawCallback, nullptr);
    EXPECT_EQ(static_cast<IBLDrawCallback*>(ibl->probeItem->drawCallback)->ibl, ibl.get());

    // Released, the catalog no longer hands out the records.
    ibl->ReleaseSetup();
    // The item stays in the catalog after the release and only its data pointer is cleared, so a
    // lookup by name still succeeds but finds no texture record.
    EXPECT_EQ(Published("[SHProbe]")->mData, nullptr);
    EXPECT_EQ(ibl->faceViews[0], nullptr);
}

TEST_F(IBLSetup, FaceViewsAreMirroredSquareCapturesIntoTheStackedTarget)
{
    Start(true);
    ASSERT_TRUE(ibl->Init());
    for (int face = 0; face < IBL::kCubeFaces; ++face) {
        const std::string name = "IBL" + std::to_string(face);
        View* view = ibl->faceViews[face];
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->name, name);
        EXPECT_EQ(view->firstSwitch, 1);
        EXPECT_EQ(view->visibilityFlag, 0);
        const VintraMath::Mat44& p = view->camera.projection;
        EXPECT_NEAR(p.m[0][0], -1.0f, 1e-6f) << name;   // 90°, mirrored in x
        EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f) << name;
        // Reversed depth: the near plane at 0.05 maps to 1, the far plane at 5000 to 0.
        for (const float distance : {0.05f, 5000.0f}) {
            // The camera looks down -z, so a point in front of it has a negative z. Depth is
            // compared after dividing by w, as the hardware does.
            alignas(16) const float point[4] = {0.0f, 0.0f, -distance, 1.0f};
            alignas(16) float clip[4];
            VintraMath::Mat44MulVec4(clip, p, point);
            EXPECT_NEAR(clip[2] / clip[3], distance < 1.0f ? 1.0f : 0.0f, 1e-5f) << name << " at " << distance;
        }

        RenderPass* pass = view->passManager.FindPass(name.c_str());
        ASSERT_NE(pass, nullptr) << name;
        EXPECT_EQ(pass, ibl->facePasses[face]);
        EXPECT_EQ(view->passManager.GetTopLevel(0), pass);
        ASSERT_EQ(pass->subPasses.size(), 2u);
        EXPECT_EQ(pass->subPasses[0].clearFlags, kSubPassClearDepth);
        EXPECT_EQ(pass->subPasses[0].clearColour, 0x00FFFF00u);
        EXPECT_EQ(pass->subPasses[0].drawListBits, 0x4u);
        EXPECT_EQ(pass->subPasses[1].clearColour, 0x00EEEE00u);
        EXPECT_EQ(pass->subPasses[1].drawListBits, 0x20u);
        EXPECT_EQ(pass->subPasses[1].subPassKind, 2u);
        EXPECT_EQ(pass->subPasses[1].depthWrite, 1u);
        ASSERT_EQ(pass->targets.size(), 1u);
        EXPECT_EQ(pass->targets[0], Published("[RenderProbe0]"));
        EXPECT_EQ(pass->depthBuffer, &ibl->depthBuffer);
        // The six passes draw into one stacked target, so only the two ends of the run are marked:
        // face 0 by its face mode and face 5 as the last.
        EXPECT_EQ(pass->faceMode, face == 0 ? 6u : 0u);
        EXPECT_EQ(pass->lastFace, face == 5);
        EXPECT_EQ(pass->passKind, 2u);
        EXPECT_EQ(pass->clearVector.x, 0.0f);
        EXPECT_EQ(pass->clearVector.w, 1.0f);
    }
    // This pass draws into [probe], while the IBL_SHEvaluate material samples [SHProbe] as its
    // Coefficients texture. It has no depth buffer, so depth testing is off and only colour is
    // cleared.
    RenderPass* sh = ibl->shView->passManager.FindPass("IBL_SHEvaluate");
    ASSERT_NE(sh, nullptr);
    ASSERT_EQ(sh->subPasses.size(), 1u);
    EXPECT_EQ(sh->subPasses[0].clearFlags, kSubPassClearColour);
    EXPECT_EQ(sh->subPasses[0].clearColour, 0x00CCCC00u);
    EXPECT_EQ(sh->subPasses[0].depthTest, 0u);
    EXPECT_EQ(sh->subPasses[0].drawListBits, 0x40000u);
    EXPECT_EQ(sh->targets[0], Published("[probe]"));
    EXPECT_EQ(sh->depthBuffer, nullptr);
    EXPECT_EQ(sh->faceMode, 2u);
    EXPECT_EQ(ibl->shView->camera.projection.m[0][0], 1.0f);
}

// The targets are published before the materials are needed, and the views come after both. A
// missing material stops Init between those steps: it returns false with the targets already in
// the catalog and no face view made.
TEST_F(IBLSetup, MissingMaterialsFailTheSetUpButKeepTheTargets)
{
    Start(false);
    EXPECT_FALSE(ibl->Init());
    EXPECT_NE(Published("[RenderProbe0]"), nullptr);
    EXPECT_NE(Published("[probe]"), nullptr);
    EXPECT_EQ(ibl->materials[IBL::kSHEvaluateMaterial], nullptr);
    EXPECT_EQ(ibl->faceViews[0], nullptr);
}

// MorvekGfx::Init reaches the registered IBL object and sets it up. Deleting the front object
// releases the targets and surfaces but not the IBL object itself, which belongs to the fixture
// and can still be inspected.
TEST_F(IBLSetup, TheFrontObjectSetsUpItsIBLAtStartAndReleasesItWithTheDevice)
{
    Start(true);
    ASSERT_TRUE(gfx->Init());
    EXPECT_NE(ibl->faceViews[5], nullptr);
    EXPECT_NE(Published("[SHProbe]")->mData, nullptr);
    delete gfx;
    // Both pointers are cleared, so that TearDown does not delete the object a second time and
    // nothing reaches it through the global.
    gfx = nullptr;
    gpMorvekGfx = nullptr;
    EXPECT_EQ(ibl->targets[IBL::kRenderProbe0], nullptr);
    EXPECT_EQ(ibl->readBackSurface, nullptr);
    EXPECT_EQ(Published("[SHProbe]")->mData, nullptr);
}
