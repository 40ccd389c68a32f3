// The shadow passes of a player: three slot views per player that draw the
// shadow casters into their parts of the shadow map "[ShadowMap]", with the
// slots' light matrices from the shadow set-up; then the screen-space mask
// that compares the scene depth with the map, blurred across and down into
// "[ShadowMaskBlurred]", which lit items sample.
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <bit>

namespace Morvek {

namespace {

// Sends the default cull mode again, so that a change of the device's cull
// mirroring reaches the device (clockwise when no default was ever set).
void ReapplyCullMode(Device* device)
{
    const uint32_t cull = device->GetDefaultRenderState(D3DRS_CULLMODE);
    device->SetDefaultRenderState(D3DRS_CULLMODE, cull ? cull : uint32_t(D3DCULL_CW));
}

// A shadow material: an instance of the shader-coded base that samples the
// shadow map and the depth texture, queued for wiring.
AssetCatalogItem* ShadowMaterialInstance(const char* base, const char* name, const char* firstSampler,
                                         AssetCatalogItem* first, const char* secondSampler, AssetCatalogItem* second)
{
    AssetCatalogItem* material = LoadMaterialOverride(StringSprintf("Shared\\ShaderCoded\\%s.material", base), name);
    if (material) {
        if (AssetCatalogItem** cell = SetMaterialTexture(material, firstSampler, first))
            *cell = first;
        if (AssetCatalogItem** cell = SetMaterialTexture(material, secondSampler, second))
            *cell = second;
        WireMaterial(material);
    }
    return material;
}

// One full-screen pass of the mask chain: no depth, no alpha test, no culling.
void DrawMaskQuad(TextureResource* target, AssetCatalogItem* material, const ScreenQuad& quad, bool clear,
                  bool noBlending)
{
    Device* const device = Device::Instance();
    SetPassDefaultRenderStates();
    device->SetRevertableRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (noBlending)
        device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->BeginRenderPass(&target, 1, 0, nullptr, clear ? uint32_t(kClearTarget) : 0u, transparent, 0.0f, 0.0f, 0, 0, -1);
    SetDeviceViewport(0, 0, int(target->width), int(target->height));
    DrawMaterialQuad(material, quad);
    device->EndRenderPass();
}

// Sets the material's vector property to the value.
void SetVector(AssetCatalogItem* material, const char* name, const VintraMath::Vec4& value)
{
    if (VintraMath::Vec4* cell = SetMaterialVec4(material, name, value))
        *cell = value;
}

// One texel of the target along one axis, for the blur taps.
VintraMath::Vec4 TexelStep(const TextureResource* target, bool vertical)
{
    if (!target || target->width == 0 || target->height == 0)
        return VintraMath::Vec4(0, 0, 0, 0);
    return vertical ? VintraMath::Vec4(0, 1.0f / float(target->height), 0, 0)
                    : VintraMath::Vec4(1.0f / float(target->width), 0, 0, 0);
}

// The mask material's matrices: per slot, from the screen position (u, v,
// scene depth, 1) through the camera's inverse view-projection to the slot's
// part of the shadow map, one column a register. A slot not in use maps
// every point to a depth of 2, nearer than anything the map holds: lit.
void ScreenToShadowMapColumns(const SceneShadowConstants& scene, int player, int slots, VintraMath::Vec4 out[12])
{
    using VintraMath::Mat44;
    Mat44 screen;   // u, v in [0, 1] from the top left onto x, y in [-1, 1] from the bottom left
    screen.m[0][0] = 2.0f;
    screen.m[1][1] = -2.0f;
    screen.m[3][0] = -1.0f;
    screen.m[3][1] = 1.0f;
    Mat44 toWorld;
    VintraMath::Mat44Mul(toWorld, screen, scene.inverseViewProjection[player]);
    for (int k = 0; k < kShadowSlots; ++k) {
        VintraMath::Vec4* columns = out + 4 * k;
        if (k >= slots) {
            columns[0] = columns[1] = VintraMath::Vec4(0, 0, 0, 0);
            columns[2] = VintraMath::Vec4(0, 0, 0, 2);
            columns[3] = VintraMath::Vec4(0, 0, 0, 1);
            continue;
        }
        Mat44 m;
        VintraMath::Mat44Mul(m, toWorld, scene.worldToShadowMap[ShadowSetup::Index(player, k)]);
        for (int c = 0; c < 4; ++c)
            columns[c] = VintraMath::Vec4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]);
    }
}

// Writes the mask material's constants for the player: the screen-to-map
// matrices of the slots in use, the shadow parameters and the projected
// split depths. The properties are made on the first call, which comes
// before the material is wired.
void SetMaskConstants(AssetCatalogItem* material, const SceneShadowConstants& scene, int player, int slots)
{
    VintraMath::Vec4 columns[4 * kShadowSlots];
    ScreenToShadowMapColumns(scene, player, slots, columns);
    SetMaterialVec4Array(material, "gScrSpcShadowMat", columns, 4 * kShadowSlots);
    SetVector(material, "gShadowParams", scene.parameters);
    const float* splits = scene.splitDepths[player];
    SetVector(material, "gProjectedSplitDistance", VintraMath::Vec4(splits[0], splits[1], splits[2], 0.0f));
}

} // namespace

void FrameContext::CreateShadowMaterials()
{
    AssetCatalogItem* const map = TargetItem("[ShadowMap]");
    AssetCatalogItem* const depth = TargetItem("[DepthTex]");
    struct Pair {
        const char* base;
        const char* instance;
        AssetCatalogItem** cell;
    } const screenSpace[] = {
        {"ScreenSpaceShadows", "ScreenSpaceShadowsA", &shadowMaterials.screenSpace},
        {"ScreenSpaceShadowsDirL3", "ScreenSpaceShadowsDirL3A", &shadowMaterials.dirL3},
        {"ScreenSpaceShadowsDirL2", "ScreenSpaceShadowsDirL2A", &shadowMaterials.dirL2},
        {"ScreenSpaceShadowsDirL1", "ScreenSpaceShadowsDirL1A", &shadowMaterials.dirL1},
        {"ScreenSpaceShadowsDirL2Spot1", "ScreenSpaceShadowsDirL2Spot1A", &shadowMaterials.dirL2Spot1},
    };
    for (const Pair& pair : screenSpace) {
        *pair.cell = ShadowMaterialInstance(pair.base, pair.instance, "gSamplerShadowMap", map, "gSamplerDepthChannel", depth);
        if (*pair.cell)
            SetMaskConstants(*pair.cell, GetRenderGlobals().shadow, 0, 0);
    }
    shadowMaterials.blur = ShadowMaterialInstance("FsFxShadowBlur", "FsFxShadowBlur1", "gColorSampler",
                                                  TargetItem("[ShadowMask]"), "gDepthSampler", depth);
    shadowMaterials.blurVertical = ShadowMaterialInstance("FsFxShadowBlurVertical", "FsFxShadowBlurVertical1",
                                                          "gColorSampler", TargetItem("[ShadowMaskScaled]"),
                                                          "gDepthSampler", depth);
    // The blur steps one pixel of the player's view ("[DepthTex]" is the
    // view's size), half a texel of the half-size mask: its taps 1.5 pixels
    // out read three mask texels (0.3, 0.4, 0.3), so the blur spans about as
    // much of the screen as five taps over a full-size mask did.
    TextureResource* const viewSized = BoundTexture("[DepthTex]");
    SetVector(shadowMaterials.blur, "gBlurStep", TexelStep(viewSized, false));
    SetVector(shadowMaterials.blurVertical, "gBlurStep", TexelStep(viewSized, true));
    shadowMaterials.render = ShadowMaterialInstance("RenderShadow", "RenderShadow1", "gSamplerShadowMap", map,
                                                    "gSamplerDepthChannel", depth);
}

void FrameContext::DrawCasters(View* view, bool once)
{
    SceneItemDrawer* const drawer = GetSceneItemDrawer();
    if (!drawer)
        return;
    // A caster wholly inside an earlier slot that draws once (its second-test
    // bit, one above the view's visibility bit) is marked there and skipped
    // by the later ones; the visibility run clears the marks.
    const VisibilityView* const record = once ? GameVisibilitySystem::FindView(view) : nullptr;
    const uint32_t insideBit = record ? record->viewBit << 1 : 0u;
    const LatchedDrawList latched = LatchDrawList(0);
    for (int32_t i = 0; i < latched.count; ++i) {
        RenderItemHeader* const header = latched.headers[i];
        if (!header || !header->renderItem || (header->itemFlags & kItemNotCurrentLod))
            continue;
        if (!drawer->IsVisibleInView(header, view))
            continue;
        if (once) {
            if (header->lighting & kItemStateRunMark)
                continue;
            if (header->viewId & insideBit)
                header->lighting |= kItemStateRunMark;
        }
        drawer->DrawPlain(header->renderItem);
    }
}

void FrameContext::RenderShadowMask(int player)
{
    if (player < 0 || player >= kMaxPlayers || !shadows.enabled || !shadows.targetsReady ||
        std::min(shadows.totalSlotCount, kShadowSlots) <= 0)
        return;
    AssetCatalogItem* const material = shadows.cascadeCount == 2   ? shadowMaterials.dirL2Spot1
                                       : shadows.cascadeCount == 3 ? shadowMaterials.dirL3
                                                                   : shadowMaterials.screenSpace;
    TextureResource* const mask = BoundTexture("[ShadowMask]");
    TextureResource* const scaled = BoundTexture("[ShadowMaskScaled]");
    TextureResource* const blurred = BoundTexture("[ShadowMaskBlurred]");
    const ScreenQuad* const quad = FindQuad("FullUVQuad");
    // Without its materials the chain would leave a cleared mask behind: the last mask stays.
    if (!material || !mask || !scaled || !blurred || !quad)
        return;
    SetMaskConstants(material, GetRenderGlobals().shadow, player, std::min(shadows.totalSlotCount, kShadowSlots));
    // The mask quad writes every texel unblended: nothing of a clear would show.
    DrawMaskQuad(mask, material, *quad, false, true);
    DrawMaskQuad(scaled, shadowMaterials.blur, *quad, false, false);
    Device::Instance()->SetTexture(15, nullptr);
    DrawMaskQuad(blurred, shadowMaterials.blurVertical, *quad, false, true);
    SetPassDefaultRenderStates();
}

void FrameContext::UpdateShadows()
{
    if (GetGfxState() && GetGfxState()->screenDrawing)
        return;
    shadows.Update();
}

void FrameContext::CreateShadowViews()
{
    if (!shadows.enabled)
        return;
    const float size = float(shadows.mapSize);
    for (int p = 0; p < kMaxPlayers; ++p) {
        for (int v = 0; v < kShadowSlots; ++v) {
            StringSprintf const name("ShadowsP%dView%d", p, v);
            // A second call finds the views of the first.
            if (!m_renderer->LookupView(NameCrc(name))) {
                auto* view = new View(name);
                view->playerNumber = p;
                m_renderer->RegisterView(view);
            }
            BuildPassSet(name, StringSprintf("shadows.renderpassesP%dView%d", p, v), "", v);
            View* const view = m_renderer->LookupView(NameCrc(name));
            shadowViews[p][v] = view;
            if (view)
                view->SetViewport(float(v) * size, 0.0f, size, size);
        }
    }
}

void RendererCore::RenderShadowMaps(int player)
{
    if (player < 0 || player >= kMaxPlayers)
        return;
    ShadowSetup& shadows = m_frame.shadows;
    const int slots = std::min(shadows.totalSlotCount, kShadowSlots);
    if (!shadows.enabled || !shadows.targetsReady || slots <= 0 || !m_frame.shadowViews[player][0])
        return;
    GfxState* const gfx = GetGfxState();
    Device* const device = Device::Instance();
    const bool multiPass = gfx && gfx->multiPass;
    if (gfx)
        gfx->renderPhase = 2;

    // Casters are drawn with the opposite faces culled.
    SetPassDefaultRenderStates();
    device->cullMirroring = 1;
    ReapplyCullMode(device);
    device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_ALPHAREF, 0);
    device->SetRevertableRenderState(D3DRS_DEPTHBIAS, std::bit_cast<uint32_t>(0.0f));
    const float slopeBias = multiPass ? GetShadowBias() : -2.0f;
    device->SetRevertableRenderState(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<uint32_t>(slopeBias));

    const uint32_t clearFlags = m_frame.shadowViews[player][0]->shadowSlot <= 0 ? kClearTarget | kClearDepth : 0;
    RenderTargetManager::RenderTarget* const bound = targetBinder.LookupBinding("[ShadowMap]");
    TextureResource* target = bound ? bound->texture : nullptr;
    DepthBuffer* const depth = depthBinder.LookupBinding("[ShadowDepthSurface]");
    const float size = float(shadows.mapSize);
    // The clear covers the whole map, whatever viewport the last pass left.
    // The map's colour is the casters' depth, so it is cleared like the
    // depth surface to 0, the farthest depth: the scene's clear colour there
    // would read as a caster wherever none was drawn and shadow the light.
    const float farthest[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    auto begin = [&] {
        SetDeviceViewport(0, 0, int(3.0f * size), int(size));
        device->BeginRenderPass(&target, 1, 0, depth, clearFlags, farthest, 0.0f, 0.0f, 0, 0, -1);
    };
    if (!multiPass)
        begin();

    float start = 0.0f;
    for (int slot = 0; slot < slots; ++slot) {
        View* const view = m_frame.shadowViews[player][slot];
        const float share = shadows.atlasShares[slot];
        if (multiPass)
            begin();
        if (view) {
            view->SetViewport(3.0f * size * start, 0.0f, 3.0f * size * share, size);
            SetActiveView(view, 0, 0);
            if (shadows.matricesReady) {
                shadows.RefitFarCascade(player, slot);
                const int i = ShadowSetup::Index(player, slot);
                view->camera.SetViewMatrix(shadows.lightView[i]);
                view->camera.SetProjectionMatrix(shadows.projection[i]);
                view->SetWorldToProjShadowZOrig(shadows.shadowDepthRow[i]);
                view->SetWorldToProjShadowWOrig(shadows.shadowWRow[i]);
            }
            SetDeviceViewport(int(view->viewport[0]), int(view->viewport[1]), int(view->viewport[2]),
                              int(view->viewport[3]));
            SetViewVertexConstants(view);
            LatchDrawList(0);
            m_frame.DrawCasters(view, slot >= shadows.spotSlotCount);
        }
        if (multiPass)
            device->EndRenderPass();
        start += share;
    }
    if (!multiPass)
        device->EndRenderPass();
    // The far cascade may have moved: the scene takes the slots as drawn.
    if (shadows.matricesReady)
        if (const View* scene = m_frame.viewSlots[kSceneViewSlot + player])
            GetRenderGlobals().Update(player, scene->camera.cameraToWorld);

    device->cullMirroring = 0;
    ReapplyCullMode(device);
    if (gfx)
        gfx->renderPhase = 0;
}

} // namespace Morvek
