// The scene passes of a player's view: view preparation, the multi-pass
// camera, alpha-to-stencil, the depth pre-pass, reflections, the opaque pass
// with the sky quad and highlights, half-resolution translucency, the copy
// before refraction, refraction and lightning; and what every pass shares.
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderFlags.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

SceneItemDrawer* gItemDrawer = nullptr;
bool gAlphaToStencilDone = false;   // the pass runs once per program run

Device* ActiveDevice()
{
    Device* device = Device::Instance();
    return device->GetDeviceInterface() ? device : nullptr;
}

void State(D3DRENDERSTATETYPE state, uint32_t value)
{
    Device::Instance()->SetDefaultRenderState(state, value);
}

void BeginPass(TextureResource* target, DepthBuffer* depth, uint32_t clearFlags, const float colour[4])
{
    static const float kBlack[4] = {0, 0, 0, 0};
    Device::Instance()->BeginRenderPass(&target, 1, 0, depth, clearFlags, colour ? colour : kBlack, 0.0f, 0.0f, 0, 0, -1);
}

ProjectedDecalDrawer gProjectedDecalDrawer = nullptr;

// The scene's fog as the device's fog states, for the opaque and blended
// draws of a view: the world's vertex shaders write their fog factor (vertex
// fog), which the device blends toward the fog colour after the pixel
// shader. Both fog modes stay none. A vertex shader that writes no factor
// is fogged fully, so the other shaders drawn here (highlights, decals,
// effects) write 1 and are left as they are.
void SceneFogStates(bool on)
{
    State(D3DRS_FOGENABLE, on ? 1u : 0u);
    if (!on)
        return;
    const float* c = GetRenderGlobals().fogColour;
    const auto channel = [](float v) { return DWORD(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    State(D3DRS_FOGCOLOR, D3DCOLOR_ARGB(channel(c[3]), channel(c[0]), channel(c[1]), channel(c[2])));
    State(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    State(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
}

} // namespace

void SetPassDefaultRenderStates()
{
    Device* device = ActiveDevice();
    if (!device)
        return;
    State(D3DRS_DEPTHBIAS, 0);
    State(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    if (device->cullMirroring) {
        device->cullMirroring = 0;
        State(D3DRS_CULLMODE, device->GetDefaultRenderState(D3DRS_CULLMODE));
    }
    State(D3DRS_ZENABLE, 1);
    State(D3DRS_ZWRITEENABLE, 1);
    State(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    State(D3DRS_COLORWRITEENABLE, 0xF);
    State(D3DRS_ALPHATESTENABLE, 0);
    State(D3DRS_ALPHAREF, 0);
    State(D3DRS_ALPHABLENDENABLE, 0);
    State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    State(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    State(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    State(D3DRS_CULLMODE, D3DCULL_CW);
    State(D3DRS_STENCILENABLE, 0);
    State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    State(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    State(D3DRS_STENCILWRITEMASK, 0);
    State(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    State(D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO);
    State(D3DRS_STENCILZFAIL, D3DSTENCILOP_ZERO);
    State(D3DRS_DEPTHBIAS, 0);
    for (uint32_t stage = 0; stage < 4; ++stage)
        device->SetTexture(stage, nullptr);
}

void SetViewport(D3DVIEWPORT9& record, int x, int y, int width, int height)
{
    record.X = DWORD(x < 0 ? 0 : x);
    record.Y = DWORD(y < 0 ? 0 : y);
    record.Width = DWORD(width < 0 ? 0 : width);
    record.Height = DWORD(height < 0 ? 0 : height);
    record.MinZ = 0.0f;
    record.MaxZ = 1.0f;
    if (Device* device = ActiveDevice())
        device->GetDeviceInterface()->SetViewport(&record);
}

void SetViewportDepthRange(D3DVIEWPORT9& record, float minimum, float maximum)
{
    record.MinZ = minimum;
    record.MaxZ = maximum;
    if (Device* device = ActiveDevice())
        device->GetDeviceInterface()->SetViewport(&record);
}

void SetDeviceViewport(int x, int y, int width, int height)
{
    if (ActiveDevice())
        SetViewport(Device::Instance()->viewport, x, y, width, height);
}

ScreenQuad BuildNdcQuad(int targetWidth, int targetHeight, int width, int height, int x, int y, float depth, bool mirror)
{
    ScreenQuad quad;
    const float tw = float(targetWidth > 0 ? targetWidth : 1), th = float(targetHeight > 0 ? targetHeight : 1);
    // From the lower-left corner up; no size spans two units.
    const float left = 2.0f * float(x) / tw - 1.0f, bottom = 2.0f * float(y) / th - 1.0f;
    const bool sized = width != 0 || height != 0;
    const float right = left + (sized ? 2.0f * float(width) / tw : 2.0f);
    const float top = bottom + (sized ? 2.0f * float(height) / th : 2.0f);
    const float u0 = mirror ? 1.0f : 0.0f, u1 = mirror ? 0.0f : 1.0f;
    const float corners[4][4] = {{left, bottom, u0, 1}, {left, top, u0, 0}, {right, bottom, u1, 1}, {right, top, u1, 0}};
    for (int i = 0; i < 4; ++i) {
        float* v = quad.vertices[i];
        v[0] = corners[i][0];
        v[1] = corners[i][1];
        v[2] = depth;
        v[3] = 1.0f;
        v[4] = corners[i][2];
        v[5] = corners[i][3];
    }
    quad.valid = true;
    return quad;
}

ScreenQuad BuildPixelQuad(int width, int height, int x, int y, float depth, bool mirror)
{
    const int bw = GetGfxState() ? GetGfxState()->backBufferWidth : width;
    const int bh = GetGfxState() ? GetGfxState()->backBufferHeight : height;
    return BuildNdcQuad(bw, bh, width > 0 ? width : 1, height > 0 ? height : 1, x, y, depth, mirror);
}

bool DrawMaterialQuad(AssetCatalogItem* material, const ScreenQuad& quad)
{
    Device* device = ActiveDevice();
    if (!device || !material || !quad.valid || material->mAssetType != kMaterialAssetType)
        return false;
    ItemLock lock(material);
    Material* m = lock.as<Material>();
    Pass* pass = m ? m->passes : nullptr;
    if (!pass || !pass->drawRoutine)
        return false;
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    pass->drawRoutine->GetVariations(&vertex, &pixel, ShaderFlags(ShaderFlags::kBase));
    if (!vertex || !pixel || !vertex->shader || !pixel->shader)
        return false;
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    IDirect3DVertexDeclaration9* declaration = device->GetScreenQuadDeclaration();
    if (!declaration)
        return false;
    d3d->SetVertexDeclaration(declaration);
    d3d->SetVertexShader(vertex->shader);
    d3d->SetPixelShader(pixel->shader);
    device->lastVertexShader = vertex->shader;
    device->lastPixelShader = pixel->shader;
    pass->SetVertexConstants(d3d, pass->vertexBound, vertex);
    pass->SetPixelConstants(d3d, pass->pixelBound, pixel);
    pass->ApplyRenderStates();
    // Direct3D samples pixel centres half a pixel off its texel centres: the
    // quad moves half a pixel of the viewport left and up, so that each
    // pixel reads the texel under it instead of a blend of four.
    D3DVIEWPORT9 viewport{};
    d3d->GetViewport(&viewport);
    float vertices[4][6];
    std::memcpy(vertices, quad.vertices, sizeof vertices);
    if (viewport.Width > 0 && viewport.Height > 0) {
        for (float* v : vertices) {
            v[0] -= v[3] / float(viewport.Width);
            v[1] += v[3] / float(viewport.Height);
        }
    }
    d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof vertices[0]);
    device->RevertToDefaultRenderStates();
    return true;
}

void SetSceneItemDrawer(SceneItemDrawer* drawer)
{
    gItemDrawer = drawer;
}

SceneItemDrawer* GetSceneItemDrawer()
{
    return gItemDrawer;
}

void GetMultiPassOffset(const MultiPassCamera& camera, float* x, float* y)
{
    const int n = camera.passCount > 0 ? camera.passCount : 1;
    const int i = camera.passIndex;
    int b = 1, c = 1;
    for (;; ++b) {
        if (b * b >= n) {
            c = b;
            break;
        }
        if (b * (b + 1) >= n) {
            c = b + 1;
            break;
        }
    }
    *x = float(i / b) / float(b) - 0.5f;
    *y = float(i % b) / float(c) - 0.5f;
}

void BrightnessToScale(float brightness, float* offset, float* scale)
{
    // One unit below the single-precision value nearest 0.8.
    uint32_t const bits = 0x3F4CCCCCu;
    float factor;
    std::memcpy(&factor, &bits, sizeof factor);
    const float sum = brightness + 1.0f;
    const float scaled = sum * factor;
    const float half = scaled * 0.5f;
    *offset = 0.0f;
    *scale = half + 0.6f;
}

void View::SetCamera(const Camera& source)
{
    camera = source;
    SyncVisibilitySector();
}

View* LookupView(uint32_t nameCrc)
{
    return GetRendererCore() ? GetRendererCore()->LookupView(nameCrc) : nullptr;
}

// --- the passes -----------------------------------------------------------------

void FrameContext::SetViewport(const View* view)
{
    if (!view)
        return;
    SetDeviceViewport(int(view->viewport[0]), int(view->viewport[1]), int(view->viewport[2]), int(view->viewport[3]));
    SetViewVertexConstants(view);
}

void FrameContext::DrawListFiltered(uint32_t list, View* view)
{
    SceneItemDrawer* drawer = gItemDrawer;
    if (!drawer)
        return;
    const LatchedDrawList latched = LatchDrawList(list);
    for (int32_t i = 0; i < latched.count; ++i) {
        RenderItemHeader* header = latched.headers[i];
        if (!header || !header->renderItem || (header->itemFlags & kItemNotCurrentLod))
            continue;
        if (drawer->IsVisibleInView(header, view))
            drawer->DrawWithLighting(header->renderItem, nullptr);
    }
}

bool FrameContext::AnyInListVisible(uint32_t list, View* view) const
{
    SceneItemDrawer* drawer = gItemDrawer;
    if (!drawer)
        return false;
    const LatchedDrawList latched = LatchDrawList(list);
    for (int32_t i = 0; i < latched.count; ++i) {
        RenderItemHeader* header = latched.headers[i];
        if (header && header->renderItem && !(header->itemFlags & kItemNotCurrentLod) && drawer->IsVisibleInView(header, view))
            return true;
    }
    return false;
}

void FrameContext::PrepareViews()
{
    // The visibility system registers the frame's views for itself; here
    // each shadow slot view takes its light's matrices, so that it sees the
    // casters from the light, and each reflection view takes the scene
    // camera mirrored in the planar reflector nearest to it, when there is one.
    for (int p = 0; p < playerCount && p < kMaxPlayers; ++p) {
        if (shadows.enabled && shadows.matricesReady)
            for (int slot = 0; slot < kShadowSlots; ++slot)
                if (View* view = shadowViews[p][slot]) {
                    const int i = ShadowSetup::Index(p, slot);
                    view->camera.SetViewMatrix(shadows.lightView[i]);
                    view->camera.SetProjectionMatrix(shadows.projection[i]);
                    view->SetWorldToProjShadowZOrig(shadows.shadowDepthRow[i]);
                    view->SetWorldToProjShadowWOrig(shadows.shadowWRow[i]);
                }
        View* scene = viewSlots[kSceneViewSlot + p];
        View* reflection = viewSlots[kReflectionViewSlot + p];
        reflectorFound[p] = false;
        if (!scene || !reflection || !settings.reflectionsEnabled || settings.simpleSceneRender)
            continue;
        VintraMath::Mat44 mirrored;
        if (!SetupReflectionCamera(scene->camera.view, scene->camera.cameraToWorld, 0xFFFFFFFFu, &mirrored))
            continue;
        reflectorFound[p] = true;
        Camera& camera = reflection->camera;
        camera.SetViewMatrix(mirrored);
        const float* eye = camera.cameraToWorld.m[3];
        const float* direction = camera.cameraToWorld.m[2];
        camera.eye = VintraMath::Vec4(eye[0], eye[1], eye[2], 1.0f);
        camera.direction = VintraMath::Vec4(direction[0], direction[1], direction[2], 0.0f);
        camera.SetProjection(scene->camera.projection, scene->camera.nearPlane, scene->camera.farPlane);
    }
}

void FrameContext::ApplyMultiPassCamera(MultiPassCamera* multiPass, View* view)
{
    if (!multiPass)
        return;
    multiPass->passCountCopy = multiPass->passCount;
    if (multiPass->passCount < 2 || !view)
        return;
    multiPass->camera = view->camera;
    Camera temporary = view->camera;
    float ox = 0, oy = 0;
    GetMultiPassOffset(*multiPass, &ox, &oy);
    VintraMath::Mat44 projection = temporary.projection;
    projection.m[2][0] += ox * 2.0f / 1280.0f;
    projection.m[2][1] += oy * 2.0f / 720.0f;
    temporary.SetProjection(projection, temporary.nearPlane, temporary.farPlane);
    view->camera = temporary;
}

void FrameContext::RenderAlphaToStencil(View* view)
{
    Device* device = ActiveDevice();
    if (gAlphaToStencilDone || !device)
        return;
    gAlphaToStencilDone = true;
    SetPassDefaultRenderStates();
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ALPHATESTENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    State(D3DRS_COLORWRITEENABLE, 0);
    BeginPass(targets.scene, targets.sceneDepth, kClearStencil, nullptr);
    SetViewport(view);
    State(D3DRS_ALPHATESTENABLE, 1);
    State(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    State(D3DRS_STENCILENABLE, 1);
    State(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    State(D3DRS_STENCILREF, 0);
    State(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    State(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    State(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    State(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    if (const ScreenQuad* quad = FindQuad("FullUVQuad"))
        for (int reference = 0; reference <= 250; reference += 25) {
            State(D3DRS_ALPHAREF, uint32_t(reference));
            DrawMaterialQuad(post.screenNoiseCopy, *quad);
        }
    State(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->EndRenderPass();
}

bool AlphaToStencilHasRun()
{
    return gAlphaToStencilDone;
}

void ResetAlphaToStencilForTests()
{
    gAlphaToStencilDone = false;
}

void FrameContext::RenderDepthPrepass(View* view)
{
    Device* device = ActiveDevice();
    if (!device)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ALPHATESTENABLE, 1);
    State(D3DRS_COLORWRITEENABLE, 1u);
    BeginPass(targets.depthTex, targets.sceneDepth, kClearTarget | kClearDepth, nullptr);
    SetViewport(view);
    if (GetGfxState())
        GetGfxState()->renderPhase = 1;
    if (SceneItemDrawer* drawer = gItemDrawer) {
        const LatchedDrawList list = LatchDrawList(3);
        for (int32_t i = 0; i < list.count; ++i) {
            RenderItemHeader* header = list.headers[i];
            if (header && header->renderItem && !(header->itemFlags & kItemNotCurrentLod) && drawer->IsVisibleInView(header, view))
                drawer->DrawPlain(header->renderItem);
        }
    }
    if (GetGfxState())
        GetGfxState()->renderPhase = 0;
    device->EndRenderPass();
}

void FrameContext::RenderReflection(View* view)
{
    Device* device = ActiveDevice();
    if (!device || !view)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ALPHATESTENABLE, 1);
    BeginPass(targets.reflection, targets.reflectionDepth, kClearTarget | kClearDepth, reflectionClearColour);
    SetViewport(view);
    DrawListFiltered(1, view);
    State(D3DRS_ALPHABLENDENABLE, 1);
    DrawListFiltered(2, view);
    device->EndRenderPass();
    if (const ScreenQuad* quad = FindQuad("FullUVQuad"))
        DrawQuad("ReflectionBlur", targets.reflectionBlur, *quad, post.reflectionBlur);
}

void FrameContext::RenderSkyQuad(bool withQuery)
{
    State(D3DRS_ZENABLE, 1);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_ALPHATESTENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    const ScreenQuad* quad = FindQuad("SkyboxOccludedQuad");
    OcclusionQueryStore* store = GetGfxState() ? GetGfxState()->GetQueryStore() : nullptr;
    if (!withQuery || !store) {
        if (quad)
            DrawMaterialQuad(post.skyboxTriTest, *quad);
        return;
    }
    OcclusionSlotRecord record;
    record.slot = skyQueryIndex;
    record.lastUseFrame = skyQuerySecond;
    store->UpdateSlot(record);
    skyVisible = record.slot < store->SlotsPerSet() && store->Result(record) != 0;
    store->BeginQuery(record);
    if (quad)
        DrawMaterialQuad(post.skyboxTriTest, *quad);
    store->EndQuery(record);
    skyQueryIndex = record.slot;
    skyQuerySecond = record.lastUseFrame;
}

void FrameContext::SetHighlightColour(const VintraMath::Vec4& colour)
{
    AssetCatalogItem* const material = GetGfxState() ? GetGfxState()->targetingMaterial : nullptr;
    if (!material)
        return;
    // Looked up on every call: a material reloaded into a new item can take
    // the old item's address, so a remembered cell could point into freed
    // storage.
    if (VintraMath::Vec4* cell = SetMaterialVec4(material, "TargetColor", colour))
        *cell = colour;
}

void SetProjectedDecalDrawer(ProjectedDecalDrawer drawer) { gProjectedDecalDrawer = drawer; }

void FrameContext::DrawHighlights(View* view)
{
    GfxState* const gfx = GetGfxState();
    const VisibilityView* const record = GameVisibilitySystem::FindView(view);
    AssetCatalogItem* const material = gfx ? gfx->targetingMaterial : nullptr;
    if (!record || !material)
        return;
    // The items each instance shows in this view, drawn again with the
    // targeting material: the highlight list both sides, the target instance
    // with its own colour.
    const int count = gfx->GetLatchedHighlightCount();
    if (count > 0) {
        State(D3DRS_CULLMODE, D3DCULL_NONE);
        SetHighlightColour(gfx->highlightColour);
        for (int i = 0; i < count; ++i)
            ModelInstance::DrawMaskedItems(gfx->GetLatchedHighlight(i), record->viewBit, material, 0);
        State(D3DRS_CULLMODE, D3DCULL_CW);
    }
    if (gfx->latchedTargetInstance) {
        SetHighlightColour(gfx->targetColour);
        ModelInstance::DrawMaskedItems(gfx->latchedTargetInstance, record->viewBit, material, 0);
    }
}

void FrameContext::RenderOpaque(View* view)
{
    Device* device = ActiveDevice();
    if (!device)
        return;
    GfxState* gfx = GetGfxState();
    SetPassDefaultRenderStates();
    const bool clear = !gfx || !gfx->occlusionCulling || gfx->clearAlways;
    BeginPass(targets.scene, targets.sceneDepth, clear ? uint32_t(kClearTarget) : 0u, sceneClearColour);
    SetViewport(view);
    RenderSkyQuad(true);
    SetPassDefaultRenderStates();
    State(D3DRS_ALPHATESTENABLE, 0);
    // Only the depth the pre-pass left passes: writing it again changes nothing.
    State(D3DRS_ZFUNC, D3DCMP_EQUAL);
    State(D3DRS_ZWRITEENABLE, 0);
    SceneFogStates(true);
    if (gfx)
        gfx->renderPhase = 5;
    DrawListFiltered(4, view);
    if (gfx)
        gfx->renderPhase = 3;
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    DrawHighlights(view);
    if (!gfx || !gfx->halfResolution) {
        State(D3DRS_CULLMODE, D3DCULL_NONE);
        if (gProjectedDecalDrawer)
            if (const VisibilityView* record = GameVisibilitySystem::FindView(view))
                gProjectedDecalDrawer(record->viewBit);
        State(D3DRS_CULLMODE, D3DCULL_CW);
        DrawListFiltered(5, view);
    }
    SceneFogStates(false);
    if (gfx)
        gfx->renderPhase = 0;
    device->EndRenderPass();
}

void FrameContext::RenderHalfResAlpha(View* view)
{
    Device* device = ActiveDevice();
    GfxState* gfx = GetGfxState();
    if (!device || !gfx || !gfx->halfResolution || !view)
        return;
    const ScreenQuad* quad = FindQuad("FullUVQuad");
    SetPassDefaultRenderStates();
    State(D3DRS_COLORWRITEENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    BeginPass(targets.depthDown, nullptr, kClearDepth | kClearStencil, nullptr);
    SetDeviceViewport(0, 0, GetBackBufferWidth() / 2, GetBackBufferHeight() / 2);
    if (quad)
        DrawMaterialQuad(post.depthDownSample, *quad);
    device->EndRenderPass();

    SetPassDefaultRenderStates();
    static const float kOpaqueBlack[4] = {0, 0, 0, 1};
    BeginPass(targets.alphaDown, nullptr, kClearTarget, kOpaqueBlack);
    SetDeviceViewport(int(view->viewport[0]), int(view->viewport[1]), int(view->viewport[2]) / 2, int(view->viewport[3]) / 2);
    State(D3DRS_ALPHATESTENABLE, 0);
    gfx->renderPhase = 3;
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    State(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    State(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
    DrawListFiltered(5, view);
    State(D3DRS_SEPARATEALPHABLENDENABLE, 0);
    gfx->renderPhase = 0;
    device->EndRenderPass();

    AssetCatalogItem* composite = gfx->blurComposite ? post.downSampleCompositeBlur : post.downSampleComposite;
    SetPassDefaultRenderStates();
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_SRCBLEND, D3DBLEND_ONE);
    State(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    BeginPass(targets.scene, targets.sceneDepth, 0, nullptr);
    SetViewport(view);
    if (quad)
        DrawMaterialQuad(composite, *quad);
    device->EndRenderPass();
}

void FrameContext::CopyToPreRefract()
{
    const ScreenQuad* quad = FindQuad("FullUVQuad");
    if (!ActiveDevice() || !quad)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ALPHATESTENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    BeginPass(targets.scenePreRefract, nullptr, 0, nullptr);
    DrawMaterialQuad(post.copyToPreRefract, *quad);
    Device::Instance()->EndRenderPass();
}

void FrameContext::RenderRefraction(View* view)
{
    Device* device = ActiveDevice();
    if (!device)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ALPHATESTENABLE, 1);
    BeginPass(targets.scene, targets.sceneDepth, 0, nullptr);
    SetViewport(view);
    DrawListFiltered(6, view);
    device->EndRenderPass();
}

void FrameContext::RenderLightning(View* view)
{
    Device* device = ActiveDevice();
    if (!device)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    State(D3DRS_ALPHATESTENABLE, 0);
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    // A target that holds only its clear colour is not cleared again while
    // nothing of the lightning list is seen: a whole-screen pass saved.
    const bool drawing = AnyInListVisible(7, view);
    if (!drawing && lightningCleared && std::equal(clearColour, clearColour + 4, lightningClearColour))
        return;
    TextureResource* lightning = nullptr;
    if (AssetCatalogItem* item = TargetItem("[LightningTex]"))
        lightning = static_cast<TextureResource*>(item->mData);
    BeginPass(lightning, targets.sceneDepth, kClearTarget, clearColour);
    SetViewport(view);
    DrawListFiltered(7, view);
    device->EndRenderPass();
    lightningCleared = !drawing && lightning;
    std::copy(clearColour, clearColour + 4, lightningClearColour);
}

// The lightning composition adds what its target holds above the clear
// colour less a rounding step (0.004). A clear colour within 0 to 1 is
// stored within 1/510 of itself, so then it adds nothing and the plain
// composition gives the same image; a colour outside is not stored as given.
bool FrameContext::LightningAddsNothing() const
{
    return lightningCleared && std::all_of(lightningClearColour, lightningClearColour + 4,
                                           [](float c) { return c >= 0.0f && c <= 1.0f; });
}

} // namespace Morvek
