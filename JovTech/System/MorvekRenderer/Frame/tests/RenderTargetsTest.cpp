/*
 * Starts a renderer on an off-screen device for a given back buffer size and player count, then
 * checks which targets it made, under which names, and how they are sized, cleared and handed to
 * the frame. The fixture saves the process-wide front object and renderer, and each test calls
 * Start before touching either. Settings that decide which targets exist, such as shadows, must go
 * in through Start's callback, because the targets are made during Init. Tests find targets by
 * name in the asset catalog and depth surfaces in the renderer's depth binder, then compare them
 * with the pointers in the frame context. The last two tests cover morph textures and the sharing
 * of data between copied texture records.
 */
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"
#include "JovTech/System/MorvekRenderer/Scene/MorphTextures.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// A catalog, a front object with an off-screen device of the back buffer's
// size and a renderer, installed as the process-wide ones.
class RenderTargets : public CatalogTest {
protected:
    // The order matters: the catalog and platform state must be ready before a test calls Start,
    // and the old globals and surface mode are read here, while they still hold the values
    // TearDown has to put back.
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog();
        m_platform.SetUp();
        m_savedSurfaceMode = QEL::SetSurfaceMode(3);   // render targets on framebuffer objects, as the shell sets
        m_savedGfx = gpMorvekGfx;
        m_savedRenderer = gpMorvekRenderer;
    }
    // Undoes SetUp in reverse. Both deletes do nothing on null, so a test whose Start failed
    // before making the objects still restores the globals, the surface mode and the catalog.
    void TearDown() override
    {
        delete renderer;   // its targets go back before the device
        delete gfx;        // shuts the device down
        gpMorvekGfx = m_savedGfx;
        gpMorvekRenderer = m_savedRenderer;
        QEL::SetSurfaceMode(m_savedSurfaceMode);
        m_platform.TearDown();
        CatalogTest::TearDown();
    }
    // CreateDevice, then Init with the players; the frame's settings may be
    // changed before Init through `configure`.
    void Start(int width, int height, int players, void (*configure)(FrameContext&) = nullptr)
    {
        ASSERT_TRUE(renderer_test::StartFrontObject(width, height, players, &gfx, &renderer, configure));
    }
    // Looks the target up by the checksum of its name. Null means either that no texture item has
    // the name or that the item holds no data, so a test for null accepts both.
    static TextureResource* Target(const char* name)
    {
        AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(name), ASSET_TYPE_TEXTURE);
        return item ? static_cast<TextureResource*>(item->mData) : nullptr;
    }
    // The first texel of a float target, read while it is the pass's target.
    static std::vector<float> FirstTexel(TextureResource* target)
    {
        // The -1 fill cannot be mistaken for a cleared texel: if the read writes nothing, the
        // caller sees -1 and not 0.
        std::vector<float> texel(4, -1.0f);
        // The clear flags are 0, so the pass keeps what the target already holds. The read has to
        // come before EndRenderPass, since glReadPixels takes its data from the framebuffer bound
        // at that moment.
        Device::Instance()->BeginRenderPass(&target, 1, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
        Device::Instance()->EndRenderPass();
        return texel;
    }

    // Null until Start fills them; TearDown deletes both.
    MorvekGfx* gfx = nullptr;
    MorvekRenderer* renderer = nullptr;

private:
    renderer_test::PlatformState m_platform;
    MorvekGfx* m_savedGfx = nullptr;
    MorvekRenderer* m_savedRenderer = nullptr;
    int m_savedSurfaceMode = 0;
};

struct Expected {
    const char* name;
    UINT width, height;
    D3DFORMAT format;
};

// Checks the top mip level of each named target. A missing target ends the whole list at once,
// while a wrong size or format is reported and the loop goes on. The function returns void because
// the ASSERT macros leave it with a plain return. The text in `what` tells the cases apart in the
// failure message.
void ExpectTargets(const std::vector<Expected>& expected, const char* what)
{
    for (const Expected& e : expected) {
        AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(e.name), ASSET_TYPE_TEXTURE);
        TextureResource* target = item ? static_cast<TextureResource*>(item->mData) : nullptr;
        ASSERT_NE(target, nullptr) << what << " " << e.name;
        ASSERT_NE(target->texture, nullptr) << what << " " << e.name;
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(static_cast<IDirect3DTexture9*>(target->texture)->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, e.width) << what << " " << e.name;
        EXPECT_EQ(desc.Height, e.height) << what << " " << e.name;
        EXPECT_EQ(desc.Format, e.format) << what << " " << e.name;
    }
}

} // namespace

// One player's viewport is the whole back buffer, so the sizes are plain fractions of 1280 x 720:
// 640 x 360 is a half, 320 x 180 a quarter and 160 x 90 an eighth. The tone map, luminance,
// reflection and small shadow mask targets have fixed sizes instead.
TEST_F(RenderTargets, OnePlayerGetsEveryTargetAtItsSizeUnderItsName)
{
    Start(1280, 720, 1);
    ExpectTargets(
        {
            {"[DepthTex]", 1280, 720, D3DFMT_R32F},
            {"[Scene]", 1280, 720, D3DFMT_A16B16G16R16F},
            {"[ScenePreRefract]", 1280, 720, D3DFMT_A16B16G16R16F},
            {"[LightningTex]", 1280, 720, D3DFMT_A8R8G8B8},
            {"[hdrTexScaled]", 320, 180, D3DFMT_A16B16G16R16F},
            {"[depthDownTexture]", 640, 360, D3DFMT_R32F},
            {"[alphaDownTexture]", 640, 360, D3DFMT_A16B16G16R16F},
            {"[gapTexToneMap0]", 1, 1, D3DFMT_A16B16G16R16F},
            {"[gapTexToneMap3]", 64, 64, D3DFMT_A16B16G16R16F},
            {"[mbluraccumP0]", 1280, 720, D3DFMT_A8R8G8B8},
            {"[mbluraccumP02]", 1280, 720, D3DFMT_A8R8G8B8},
            {"[TMblur]", 640, 360, D3DFMT_A8R8G8B8},
            {"[TMblur2]", 640, 360, D3DFMT_A8R8G8B8},
            {"[TMout]", 1280, 720, D3DFMT_A8R8G8B8},
            {"[oldAdapLum]", 1, 1, D3DFMT_A16B16G16R16F},
            {"[bloomSrcTex]", 160, 90, D3DFMT_A16B16G16R16F},
            {"[gapTexBloom0]", 160, 90, D3DFMT_A16B16G16R16F},
            {"[gapTexBloom1]", 320, 180, D3DFMT_A16B16G16R16F},
            {"[gapTexBloomHz]", 320, 180, D3DFMT_A16B16G16R16F},
            {"[DoF]", 1280, 720, D3DFMT_A8R8G8B8},
            {"[refMap]", 256, 256, D3DFMT_A16B16G16R16F},   // names ignore letter case
            {"[refmapBlur]", 256, 256, D3DFMT_A16B16G16R16F},
            // Shadows off, and the map would not fit 8 viewports: only the small mask.
            {"[ShadowMaskBlurred]", 32, 32, D3DFMT_A8R8G8B8},
        },
        "one player");
    // 12 x 512² is 3,145,728, less than eight viewports of 1280 x 720, which come to 7,372,800.
    // With shadows off this leaves the map, its depth surface and the unblurred mask unmade.
    EXPECT_EQ(Target("[ShadowMap]"), nullptr);
    EXPECT_EQ(renderer->depthBinder.LookupBinding("[ShadowDepthSurface]"), nullptr);
    EXPECT_EQ(Target("[ShadowMask]"), nullptr);

    DepthBuffer* sceneDepth = renderer->depthBinder.LookupBinding("[SceneDepthSurface]");
    ASSERT_NE(sceneDepth, nullptr);
    EXPECT_EQ(sceneDepth->width, 1280u);
    EXPECT_NE(sceneDepth->surface, nullptr);
    DepthBuffer* reflectionDepth = renderer->depthBinder.LookupBinding("[refDepthSurface]");
    ASSERT_NE(reflectionDepth, nullptr);
    EXPECT_EQ(reflectionDepth->height, 256u);

    // Sampler words: point filtering for depth, linear for colour, top bit kept.
    EXPECT_EQ(Target("[DepthTex]")->samplerState & 0x7FFFFFFFu, 0x20C63011u);
    EXPECT_EQ(Target("[Scene]")->samplerState & 0x7FFFFFFFu, 0x20C63022u);

    // The frame context holds the textures and the first player's accumulation pair.
    FrameContext& frame = renderer->GetFrameContext();
    EXPECT_EQ(frame.targets.scene, Target("[Scene]"));
    EXPECT_EQ(frame.targets.reflection, Target("[refmap]"));
    EXPECT_EQ(frame.targets.sceneDepth, sceneDepth);
    EXPECT_EQ(frame.targets.shadowMask, Target("[ShadowMaskBlurred]"));
    // The digit after P is the player, and a trailing 2 marks the second target of the pair: P02
    // is player 0's second target. Player 1 is not playing, so that pair stays null.
    EXPECT_EQ(frame.motionBlur[0].targets[1], Target("[mbluraccumP02]"));
    EXPECT_EQ(frame.motionBlur[1].targets[0], nullptr);
    // OpenGL keeps an error flag until it is read, so this one check at the end also catches
    // errors raised by earlier calls.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Four players split the screen both ways: 1366 x 768 gives viewports of 683 x 384. Odd sizes
// round down, so half of 683 is 341. [depthDownTexture] has the full viewport size here, not half
// of it as with one player.
TEST_F(RenderTargets, FourPlayersSizeTheirTargetsByTheirViewport)
{
    Start(1366, 768, 4);
    ExpectTargets(
        {
            {"[Scene]", 683, 384, D3DFMT_A16B16G16R16F},
            {"[TMblur]", 341, 192, D3DFMT_A8R8G8B8},
            // Widths first rounded down to a multiple of 8: 680.
            {"[hdrTexScaled]", 170, 96, D3DFMT_A16B16G16R16F},
            {"[gapTexBloom1]", 170, 96, D3DFMT_A16B16G16R16F},
            {"[bloomSrcTex]", 85, 48, D3DFMT_A16B16G16R16F},
            {"[depthDownTexture]", 683, 384, D3DFMT_R32F},
            {"[mbluraccumP3]", 683, 384, D3DFMT_A8R8G8B8},
            // 12 × 512² is more than 8 viewports: the map is made even with shadows off.
            {"[ShadowMap]", 1536, 512, D3DFMT_R32F},
        },
        "four players");
    // Only the low 29 bits are compared: both sides reduce to 0x00C63011, the same low bits as
    // [DepthTex], so the map is point filtered too. Eight viewports of 683 x 384 come to
    // 2,098,176, below the map's 3,145,728, which is why it exists without shadows; its depth
    // surface still does not.
    EXPECT_EQ(Target("[ShadowMap]")->samplerState & 0x1FFFFFFFu, 0x60C63011u & 0x1FFFFFFFu);
    EXPECT_EQ(renderer->depthBinder.LookupBinding("[ShadowDepthSurface]"), nullptr);
    EXPECT_EQ(renderer->GetFrameContext().motionBlur[3].targets[0], Target("[mbluraccumP3]"));
}

TEST_F(RenderTargets, ShadowsOnMakeTheMapItsDepthSurfaceAndHalfSizeMasks)
{
    // The callback is a plain function pointer, so the lambda cannot capture anything. The map is
    // three 512-wide slots side by side, 1536 in all, whatever the viewport, while the masks are
    // half the viewport instead of the 32 x 32 used with shadows off.
    Start(640, 360, 1, [](FrameContext& frame) { frame.shadows.enabled = true; });
    ExpectTargets(
        {
            {"[ShadowMap]", 1536, 512, D3DFMT_R32F},
            {"[ShadowMask]", 320, 180, D3DFMT_A8R8G8B8},
            {"[ShadowMaskScaled]", 320, 180, D3DFMT_A8R8G8B8},
            {"[ShadowMaskBlurred]", 320, 180, D3DFMT_A8R8G8B8},
        },
        "shadows");
    DepthBuffer* shadowDepth = renderer->depthBinder.LookupBinding("[ShadowDepthSurface]");
    ASSERT_NE(shadowDepth, nullptr);
    EXPECT_EQ(shadowDepth->width, 1536u);
    EXPECT_EQ(shadowDepth->height, 512u);
}

TEST_F(RenderTargets, WithShadowsOffNoShadowViewExists)
{
    Start(640, 360, 1);
    gfx->RebuildShadowPasses();
    EXPECT_EQ(renderer->LookupView(NameCrc("ShadowsP0View0")), nullptr);
    EXPECT_EQ(renderer->GetFrameContext().shadowViews[0][0], nullptr);
    renderer->RenderShadowMaps(0);   // nothing to draw into
}

// Two players are started, yet the loop expects views for every player index up to kMaxPlayers, so
// the set does not depend on how many are playing.
TEST_F(RenderTargets, ShadowsOnMakeThreeSlotViewsPerPlayer)
{
    Start(640, 360, 2, [](FrameContext& frame) { frame.shadows.enabled = true; });
    gfx->RebuildShadowPasses();
    const FrameContext& frame = renderer->GetFrameContext();
    EXPECT_TRUE(frame.shadows.targetsReady);
    for (int p = 0; p < kMaxPlayers; ++p) {
        for (int v = 0; v < kShadowSlots; ++v) {
            View* view = renderer->LookupView(NameCrc(StringSprintf("ShadowsP%dView%d", p, v)));
            ASSERT_NE(view, nullptr) << p << " " << v;
            EXPECT_EQ(frame.shadowViews[p][v], view);
            EXPECT_EQ(view->shadowSlot, v);
            // Slots lie side by side in the map, so slot 1 starts at x = 512 and slot 2 at 1024.
            EXPECT_EQ(view->viewport[0], float(v * 512));
            EXPECT_EQ(view->viewport[2], 512.0f);
        }
    }
    // A lookup by name would not show a duplicate view, so the second rebuild is checked by the
    // number of registered views.
    const size_t views = renderer->GetViews().size();
    gfx->RebuildShadowPasses();   // a second rebuild makes no second set
    EXPECT_EQ(renderer->GetViews().size(), views);
}

TEST_F(RenderTargets, TheShadowMapPassClearsTheMapAndTakesItsSlopeBias)
{
    Start(640, 360, 1, [](FrameContext& frame) { frame.shadows.enabled = true; });
    // The rebuild makes the slot views that RenderShadowMaps draws through and that are read from
    // the frame context below.
    gfx->RebuildShadowPasses();
    FrameContext& frame = renderer->GetFrameContext();
    ShadowSetup& shadows = frame.shadows;
    shadows.matricesReady = false;
    // A single cascade with a share of 1 takes the full 1536 x 512 map, replacing the 512-wide
    // viewport that the rebuild gave the slot.
    shadows.totalSlotCount = 1, shadows.spotSlotCount = 0, shadows.cascadeCount = 1;
    shadows.atlasShares[0] = 1.0f, shadows.atlasShares[1] = shadows.atlasShares[2] = 0.0f;
    // The red channel tells the outcomes apart: 0.5 means the map was not cleared, 0.25 that it
    // was cleared to the main colour, and 0 that it got the shadow pass's own clear.
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::copy(clear, clear + 4, frame.clearColour);
    // The bias is set through free functions, not through this test's frame context, so the old
    // value is put back at the end.
    const float savedBias = GetShadowBias();
    SetShadowBias(-5.0f);
    // A depth left in the map from before.
    TextureResource* map = Target("[ShadowMap]");
    const float stale[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Device::Instance()->BeginRenderPass(&map, 1, 0, nullptr, kClearTarget, stale, 0, 0, 0, 0, -1);
    Device::Instance()->EndRenderPass();
    // 0.5 x 255 is 127.5, so a byte can only hold 127 or 128, about 0.498 or 0.502. Both lie
    // within the tolerance of one step.
    ASSERT_NEAR(FirstTexel(map)[0], 0.5f, 1.0f / 255.0f);   // one byte per channel on the way

    renderer->RenderShadowMaps(0);
    Device* device = Device::Instance();
    // Direct3D 9 render states are 32-bit words, so a float state is compared by its bits. In a
    // single pass the state is -2 although the bias was set to -5; the set value is used only once
    // multiPass is on, as checked below.
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_SLOPESCALEDEPTHBIAS), std::bit_cast<uint32_t>(-2.0f));
    EXPECT_EQ(gfx->renderPhase, 0);
    const View* slot = frame.shadowViews[0][0];
    EXPECT_EQ(slot->viewport[2], 1536.0f);   // one slot with the whole map
    EXPECT_EQ(slot->viewport[3], 512.0f);
    // The map holds the casters' depth: it was cleared to the farthest, 0,
    // not to the main clear colour.
    EXPECT_EQ(FirstTexel(map)[0], 0.0f);

    gfx->multiPass = true;
    renderer->RenderShadowMaps(0);
    EXPECT_EQ(device->GetCurrentRenderState(D3DRS_SLOPESCALEDEPTHBIAS), std::bit_cast<uint32_t>(-5.0f));
    SetShadowBias(savedBias);
}

TEST_F(RenderTargets, AFrameWithReflectionsOffLeavesTheReflectionMapsTransparent)
{
    Start(320, 240, 1, [](FrameContext& frame) { frame.settings.reflectionsEnabled = false; });
    FrameContext& frame = renderer->GetFrameContext();
    ASSERT_NE(frame.targets.reflection, nullptr);
    // Switching reflections off removes the view but not the targets, so code that samples the
    // maps still finds a texture.
    EXPECT_EQ(renderer->LookupView(NameCrc("ReflectionView0")), nullptr);

    // Something drawn into the map before the frame is gone after it.
    float const red[4] = {1, 0, 0, 1};
    TextureResource* reflection = frame.targets.reflection;
    Device::Instance()->BeginRenderPass(&reflection, 1, 0, nullptr, kClearTarget, red, 0, 0, 0, 0, -1);
    Device::Instance()->EndRenderPass();
    // 0 and 1 survive float and byte storage exactly, so the texels can be compared without a
    // tolerance.
    ASSERT_EQ(FirstTexel(reflection), (std::vector<float>{1, 0, 0, 1}));

    renderer->RenderFrame(1.0f / 30.0f);
    EXPECT_EQ(FirstTexel(reflection), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(FirstTexel(frame.targets.reflectionBlur), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargets, LoadingFramesDrawNoView)
{
    Start(320, 240, 2);
    View* main = renderer->GetMainView();
    ASSERT_NE(main, nullptr);
    auto* outsider = new View("Outsider");
    renderer->RegisterView(outsider);
    // The outsider serves as a marker: drawing a view makes that view the active one, so if the
    // outsider is still active after the frame, nothing was drawn.
    SetActiveView(outsider, 0, 0);
    FrameContext& frame = renderer->GetFrameContext();
    frame.viewSlots[kOneFrameViewSlot] = outsider;

    gfx->screenDrawing = true;
    renderer->RenderFrame(1.0f / 30.0f);
    EXPECT_EQ(GetActiveView(), outsider);
    // The one-frame slot is emptied even by a loading frame that did not draw its view.
    EXPECT_EQ(frame.viewSlots[kOneFrameViewSlot], nullptr);

    // A normal frame draws every player's scene view, then the composition
    // draws the UI views, the full-screen one last.
    gfx->screenDrawing = false;
    renderer->RenderFrame(1.0f / 30.0f);
    EXPECT_EQ(GetActiveView(), renderer->GetPlayerView(kFullscreenUIViewSlot));
    // A finished frame leaves no scene view marked as being drawn and the pass count back at 1.
    EXPECT_FALSE(gfx->sceneViewDrawing);
    EXPECT_EQ(gMultiPassCamera.passCount, 1);
}

TEST_F(RenderTargets, MorphTexturesHoldTheirRowsUnderTheirNames)
{
    Start(64, 64, 1);
    std::vector<float> positions(3000);
    // Each float holds its own index, so a value read back shows where in the array it came from.
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i);
    std::vector<uint8_t> const masks = {0x10, 0x20, 0x30, 0x40, 0xFF};
    AssetCatalogItem* positionItem = nullptr;
    AssetCatalogItem* maskItem = nullptr;
    TextureResource* positionTexture = nullptr;
    TextureResource* maskTexture = nullptr;
    VintraMath::Vec4 scale;
    CreateMorphTextures("mPdat_0", "mMdat_0", uint32_t(positions.size()), positions.data(), &positionItem,
                             &positionTexture, uint32_t(masks.size()), masks.data(), &maskItem, &maskTexture, &scale);
    ASSERT_NE(positionTexture, nullptr);
    ASSERT_NE(maskTexture, nullptr);
    EXPECT_EQ(positionItem, AssetCatalog::FindItem(NameCrc("mPdat_0"), ASSET_TYPE_TEXTURE));
    EXPECT_EQ(positionItem->mData, positionTexture);
    EXPECT_EQ(maskItem->mData, maskTexture);
    // A row is 512 texels of four floats, 8,192 bytes, so 12,000 bytes need a second, partly
    // filled row. The scale holds the reciprocals of that size, 1/512 and 1/2, and its w is the
    // mask factor, 1 when there are masks.
    EXPECT_EQ(positionTexture->height, 2u);   // 12,000 bytes
    EXPECT_EQ(maskTexture->height, 1u);
    EXPECT_EQ(positionTexture->format, D3DFMT_A32B32G32R32F);
    EXPECT_EQ(positionTexture->samplerState & 0x07FFF000u, 0xC63000u);
    EXPECT_EQ(scale.x, 1.0f / 512.0f);
    EXPECT_EQ(scale.y, 0.5f);
    EXPECT_EQ(scale.w, 1.0f);

    void* level = nullptr;
    int pitch = 0;
    ASSERT_TRUE(SUCCEEDED(positionTexture->LockLevel(&level, &pitch, D3DLOCK_READONLY, 0)));
    auto const* rows = static_cast<const uint8_t*>(level);
    // The first row ends at float 2047 and the second holds the other 952, the last at index 951.
    // The second row is reached through the pitch returned by the lock, which need not equal the
    // row's own size.
    EXPECT_EQ(reinterpret_cast<const float*>(rows)[2047], 2047.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(rows + pitch)[0], 2048.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(rows + pitch)[951], 2999.0f);
    positionTexture->UnlockLevel(0);
    ASSERT_TRUE(SUCCEEDED(maskTexture->LockLevel(&level, &pitch, D3DLOCK_READONLY, 0)));
    auto const* mask = static_cast<const float*>(level);
    // Masks are stored as floats, byte / 255, with the channels of each group of four moved round:
    // the first byte goes to the fourth channel and the second to the first. The fifth mask
    // therefore opens the second texel and lands in its fourth channel, index 7.
    EXPECT_EQ(mask[0], 0x20 / 255.0f);
    EXPECT_EQ(mask[3], 0x10 / 255.0f);
    EXPECT_EQ(mask[7], 1.0f);
    maskTexture->UnlockLevel(0);

    // No mask data: no mask texture, a factor of 0.
    AssetCatalogItem* noItem = nullptr;
    TextureResource* noMask = nullptr;
    TextureResource* small = nullptr;
    AssetCatalogItem* smallItem = nullptr;
    CreateMorphTextures("mPdat_1", "mMdat_1", 1000, positions.data(), &smallItem, &small, 0, nullptr, &noItem,
                             &noMask, &scale);
    EXPECT_EQ(small->height, 1u);
    EXPECT_EQ(noMask, nullptr);
    EXPECT_EQ(noItem, nullptr);
    EXPECT_EQ(scale.w, 0.0f);

    // The catalog still has these items, so their data pointers are cleared before the textures
    // are destroyed; otherwise the items would point at freed records.
    for (AssetCatalogItem* item : {positionItem, maskItem, smallItem})
        item->mData = nullptr;
    for (TextureResource* texture : {positionTexture, maskTexture, small})
        TextureResource::Destroy(texture);
}

TEST_F(RenderTargets, CopiedTextureRecordsShareTheTextureAndCountTheCpuData)
{
    Start(64, 64, 1);
    TextureResource* original = TextureResource::Create(16, 16, D3DFMT_A8R8G8B8);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(original->texture, nullptr);
    original->cpuCopy = new uint8_t[64]{7};
    original->samplerState = 0x12345678;
    original->flags = 0xFFFFFFFFu;

    auto* copy = new TextureResource;
    copy->flags = 0x00020200u;
    copy->CopyFrom(*original);
    EXPECT_EQ(copy->texture, original->texture);
    EXPECT_EQ(copy->cpuCopy, original->cpuCopy);
    EXPECT_EQ(copy->width, 16u);
    EXPECT_EQ(copy->samplerState, 0x12345678u);
    // The bits in 0x30F00 come from the copy and the rest from the source: 0xFFFCF0FF | 0x20200
    // gives 0xFFFEF2FF.
    EXPECT_EQ(copy->flags, (0xFFFFFFFFu & ~0x30F00u) | 0x20200u);   // pool and ownership bits stay the copy's
    // One more reference on the texture: two releases leave it alive.
    original->texture->AddRef();
    // AddRef and Release cancel out; the pair is only a way to read the count, which is 2 for the
    // two records.
    EXPECT_EQ(original->texture->Release(), 2u);

    // Freeing through one record leaves the data to the other.
    original->flags = 0x1100u;
    TextureResource::Destroy(original);
    EXPECT_EQ(copy->cpuCopy[0], 7);
    TextureResource::Destroy(copy);   // the last holder frees the data and the texture
}
