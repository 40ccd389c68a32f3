// The post passes after the scene passes of a player: the quad step every
// post pass uses, depth of field, motion-blur accumulation, the composition
// of every player and the UI onto the back buffer, the loading-screen items,
// the frame's screen quads and one player's whole chain of passes.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr int kUiBinCount = 7;
constexpr uint32_t kUiBinBits[kUiBinCount] = {0x200400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
constexpr int kMaxLoadingItems = 128;
constexpr uint32_t kLoadingItemFirst = 0x200000, kLoadingItemSecond = 0x400000;

void State(D3DRENDERSTATETYPE state, uint32_t value)
{
    Device::Instance()->SetDefaultRenderState(state, value);
}

// The published left-handed perspective: depth 0 at the near plane, 1 at the far plane.
VintraMath::Mat44 PerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    VintraMath::Mat44 m;
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    for (auto& row : m.m)
        for (float& v : row)
            v = 0.0f;
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

// The bin put in the order of its kind (against the sort camera of the
// active view), then drawn filtered by the view.
void DrawBin(std::vector<RenderItemHeader*>& bin, View* view, int sortKind)
{
    SceneItemDrawer* drawer = GetSceneItemDrawer();
    if (!drawer)
        return;
    DrawListSort::Sort(bin.data(), bin.data() + bin.size(), sortKind);
    for (RenderItemHeader* header : bin)
        if (header->renderItem && !(header->itemFlags & kItemNotCurrentLod) && drawer->IsVisibleInView(header, view))
            drawer->DrawWithLighting(header->renderItem, nullptr);
}

} // namespace

void FrameContext::DrawQuad(const char*, TextureResource* target, const ScreenQuad& quad, AssetCatalogItem* material)
{
    Device* device = Device::Instance();
    if (!device->GetDeviceInterface() || !target)
        return;
    SetPassDefaultRenderStates();
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    device->BeginRenderPass(&target, 1, 0, nullptr, 0, nullptr, 0.0f, 0.0f, 0, 0, -1);
    SetDeviceViewport(0, 0, int(target->width), int(target->height));
    DrawMaterialQuad(material, quad);
    device->EndRenderPass();
}

void FrameContext::RenderDepthOfField()
{
    const ScreenQuad* quad = FindQuad("FullUVQuad");
    AssetCatalogItem* toneMapped = TargetItem("[TMout]");
    if (post.dofBlurInput)
        *post.dofBlurInput = toneMapped;
    AssetCatalogItem* lastBlur = toneMapped;
    // The count comes from sector data: bounded before it is converted
    // (not a number gives no pass).
    constexpr float kMaxBlurPasses = 16.0f;
    const float requested = settings.depthOfFieldBlurPasses;
    const unsigned wanted = requested > 0.0f ? unsigned(std::min(requested, kMaxBlurPasses)) : 0u;
    // The blend takes the blur by the far amount alone, and the debug view
    // never reads it: at a far amount of exactly 0 the blend's result is the
    // image whatever the blur holds, so the blur passes are not drawn and the
    // blend reads the image in the blur's place.
    const bool debug = settings.depthOfFieldType == 3.0f;
    const Vec4* farAmount = post.dofCells[0][2];
    const bool blurRead = !debug && (!farAmount || farAmount->x != 0.0f);
    const unsigned passes = blurRead ? wanted : 0u;
    int index = 0;
    blurPassesRun = 0;
    for (unsigned i = 0; i < passes && quad; ++i) {
        const char* name = index == 0 ? "[TMblur]" : "[TMblur2]";
        DrawQuad("DofBlur", index == 0 ? targets.toneMapBlur : targets.toneMapBlur2, *quad, post.dofBlur);
        lastBlur = TargetItem(name);
        if (post.dofBlurInput)
            *post.dofBlurInput = lastBlur;
        index ^= 1;
        ++blurPassesRun;
    }
    const bool multiPass = GetGfxState() && GetGfxState()->multiPass && gMultiPassCamera.passCount >= 2;
    if (post.edgeDetect)
    {
        const float sensitivity = edgeDetect == 1 && !multiPass ? 256.0f : 0.0f;
        *post.edgeDetect = Vec4(sensitivity, sensitivity, sensitivity, sensitivity);
    }
    const int which = debug ? 1 : 0;
    if (post.dofBlurImage[which])
        *post.dofBlurImage[which] = lastBlur;
    // Where the blur is not read the blend would hand on its image, so it is
    // not drawn either: what follows takes "[TMout]" in the place of "[DoF]".
    // (Drawn, it would only resample the image half a texel off, as each
    // whole-screen quad does, at the cost of a whole-screen pass.)
    lastDofMaterial = DepthOfFieldBlend();
    if (quad && lastDofMaterial)
        DrawQuad(debug ? "DofDebug" : "Dof", targets.depthOfField, *quad, lastDofMaterial);
}

AssetCatalogItem* FrameContext::DepthOfFieldBlend() const
{
    if (settings.depthOfFieldType == 3.0f)
        return post.dofDebug;
    const Vec4* farAmount = post.dofCells[0][2];
    return !farAmount || farAmount->x != 0.0f ? post.dof : nullptr;
}

bool FrameContext::ToneMapComposable(float dt) const
{
    const GfxState* gfx = GetGfxState();
    if (!settings.hdrEnabled || playerCount != 1 || (gfx && (gfx->screenDrawing || gfx->multiPass)) ||
        DepthOfFieldBlend() || !LightningAddsNothing() || !post.hdrStage[8])
        return false;
    if (MotionBlurCurrentFrameAmount(settings, gMultiPassCamera.passIndex, 1, dt) != 1.0f)
        return false;
    // The colour adjustment must leave the colours as they are; its alpha
    // (the levels' fourth component, 0 in the rooms' settings) only reaches
    // the back buffer's alpha, which the window does not show, so the tone
    // map's alpha may stand there in its place.
    const Vec4& minimum = adjustLayers.outLevelsOutMinimum;
    const Vec4& range = adjustLayers.outLevelsOutRange;
    return minimum.x == 0.0f && minimum.y == 0.0f && minimum.z == 0.0f && range.x == 1.0f && range.y == 1.0f &&
           range.z == 1.0f;
}

TextureResource* FrameContext::DepthOfFieldResult() const
{
    return lastDofMaterial ? targets.depthOfField : targets.toneMapped;
}

float MotionBlurCurrentFrameAmount(const FrameSettings& settings, int passIndex, int passCount, float dt)
{
    if (passCount > 1 && passIndex > 0)
        return 1.0f / float(passIndex + 1);
    if (settings.motionBlurEffective > 0.5f) {
        const float amount = dt * settings.motionBlurAmount * 120.0f;
        if (!(amount > 0.0f))
            return 0.0f;
        return amount >= 1.0f ? 1.0f : amount;
    }
    return 1.0f;
}

void FrameContext::AccumulateMotionBlur(int player, TextureResource* source, float dt)
{
    if (player < 0 || player >= kMaxPlayers)
        return;
    MotionBlurAccumulation& pair = motionBlur[player];
    const ScreenQuad* quad = FindQuad("FullUVQuad");
    const bool multiPass = GetGfxState() && GetGfxState()->multiPass;
    float amount =
        MotionBlurCurrentFrameAmount(settings, gMultiPassCamera.passIndex, multiPass ? gMultiPassCamera.passCount : 1, dt);
    const char* sourceName = source == targets.depthOfField ? "[DoF]" : source == targets.toneMapped ? "[TMout]" : "[Scene]";
    // At an amount of 1 the blend's result is its input: outside a
    // multi-pass frame (whose later passes blend into the first's) it is not
    // drawn, and the composition shows the input itself. (Drawn, it would
    // only resample the input half a texel off, at the cost of a
    // whole-screen pass.) The accumulation then holds no image of this frame,
    // so the next blend that weighs it starts it afresh, at an amount of 1.
    if (amount == 1.0f && !multiPass) {
        pair.shown = TargetItem(sourceName);
        pair.holdsLastFrame = false;
        return;
    }
    if (!pair.holdsLastFrame)
        amount = 1.0f;
    if (post.motionBlurAmount)
        *post.motionBlurAmount = Vec4(amount, amount, amount, amount);
    if (post.motionBlurInput)
        *post.motionBlurInput = TargetItem(sourceName);
    const int previous = pair.writeIndex ^ 1;
    if (post.motionBlurAccumulator)
        *post.motionBlurAccumulator =
            TargetItem(StringSprintf(previous == 0 ? "[mbluraccumP%d]" : "[mbluraccumP%d2]", player));
    if (quad && pair.targets[pair.writeIndex]) {
        SetPassDefaultRenderStates();
        DrawQuad("MotionBlur", pair.targets[pair.writeIndex], *quad, post.motionBlur);
    }
    pair.writeIndex = (pair.writeIndex + 1) % 2;
    pair.shown = nullptr;
    pair.holdsLastFrame = true;
}

void FrameContext::ComposeAndDrawUi()
{
    Device* device = Device::Instance();
    IDirect3DDevice9* d3d = device->GetDeviceInterface();
    if (!d3d)
        return;
    GfxState* gfx = GetGfxState();
    std::vector<RenderItemHeader*> bins[kUiBinCount];
    const LatchedDrawList ui = LatchDrawList(8);
    for (int32_t i = 0; i < ui.count; ++i) {
        RenderItemHeader* header = ui.headers[i];
        if (!header)
            continue;
        for (int b = 0; b < kUiBinCount; ++b)
            if (header->flags & kUiBinBits[b]) {
                bins[b].push_back(header);
                break;
            }
    }

    IDirect3DSurface9* backBuffer = device->GetBackBuffer();
    device->SetRenderTarget(0, backBuffer);
    if (backBuffer)
        backBuffer->Release();
    const bool inScene = device->BeginScene();
    const bool screenDrawing = gfx && gfx->screenDrawing;
    const ScreenQuad* quad = FindQuad(gfx && gfx->mirror ? "FullUVQuadMirror" : "FullUVQuad");
    for (int p = 0; p < playerCount; ++p) {
        MotionBlurAccumulation& pair = motionBlur[p];
        const int last = pair.writeIndex ^ 1;   // the target written last
        AssetCatalogItem* image =
            pair.shown ? pair.shown : TargetItem(StringSprintf(last == 0 ? "[mbluraccumP%d]" : "[mbluraccumP%d2]", p));
        for (AssetCatalogItem** input : post.adjustInput)
            if (input)
                *input = image;
        SetPassDefaultRenderStates();
        State(D3DRS_ZENABLE, 0);
        State(D3DRS_ZWRITEENABLE, 0);
        State(D3DRS_ALPHABLENDENABLE, 0);
        State(D3DRS_CULLMODE, D3DCULL_NONE);
        View* scene = viewSlots[kSceneViewSlot + p];
        if (scene)
            SetViewport(scene);
        if (!screenDrawing && quad) {
            // The lightning target starts each frame from the colour it was cleared with.
            if (post.lightningClear)
                *post.lightningClear = VintraMath::Vec4(lightningClearColour[0], lightningClearColour[1],
                                                        lightningClearColour[2], lightningClearColour[3]);
            // A tone map left to the composition draws here, in the place of
            // the copy of "[TMout]" it would have made.
            const bool toneMapHere = toneMapComposed && pair.shown == TargetItem("[TMout]");
            DrawMaterialQuad(toneMapHere                             ? post.hdrStage[8]
                             : LightningAddsNothing() && post.adjust ? post.adjust
                                                                     : post.adjustLightning,
                             *quad);
        }
        State(D3DRS_ALPHATESTENABLE, 1);
        State(D3DRS_ALPHABLENDENABLE, 1);
        if (View* uiView = viewSlots[kUIViewSlot + p]) {
            const float aspect = playerCount == 1 ? 1.777778f : 0.8888889f;
            uiView->camera.SetProjectionMatrix(PerspectiveFovLH(1.046667f, aspect, 0.1f, 1000.0f));
            uiView->camera.aspectRatio = aspect;
            uiView->visibilityFlag = 0;
            SetActiveView(uiView, 0, 0);
            SetViewport(uiView);
            if (!GetGfxState() || GetGfxState()->hudEnabled)
                DrawBin(bins[p], uiView, DrawListSort::kScene);
        }
    }
    if (View* full = viewSlots[kFullscreenUIViewSlot]) {
        SetActiveView(full, 0, 0);
        SetViewport(full);
        DrawBin(bins[4], full, DrawListSort::kSweep);
        DrawBin(bins[5], full, DrawListSort::kSweep);
        DrawBin(bins[6], full, DrawListSort::kCreation);
    }
    toneMapComposed = false;
    if (inScene)
        device->EndScene();
}

// Outside the engine's frame (a start screen of its own): the screen-overlay
// items submitted this frame, in layer order, straight over the back buffer.
void FrameContext::DrawScreenOverlayItems()
{
    Device* device = Device::Instance();
    if (!device->GetDeviceInterface())
        return;
    std::vector<RenderItemHeader*> items;
    const RenderItemPoolStats stats = GetRenderItemPoolStats();
    const uint32_t frame = GetGfxState() ? GetGfxState()->GetFrameId() : 0;
    for (uint32_t i = 0; i < stats.highWater; ++i) {
        RenderItemHeader* header = GetRenderItemHeader(i);
        if (header && header->renderItem && (header->flags & kListScreenOverlay) &&
            !(header->itemFlags & (kItemHidden | kItemNotCurrentLod)) && header->frameId == frame)
            items.push_back(header);
    }
    IDirect3DSurface9* backBuffer = device->GetBackBuffer();
    device->SetRenderTarget(0, backBuffer);
    if (backBuffer)
        backBuffer->Release();
    SetPassDefaultRenderStates();
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ALPHATESTENABLE, 1);
    State(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    State(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    SetDeviceViewport(0, 0, GetBackBufferWidth(), GetBackBufferHeight());
    if (SceneItemDrawer* drawer = GetSceneItemDrawer()) {
        DrawListSort::Sort(items.data(), items.data() + items.size(), DrawListSort::kLayered);
        for (RenderItemHeader* header : items)
            drawer->DrawWithLighting(header->renderItem, nullptr);
    }
}

void FrameContext::DrawLoadingScreenItems()
{
    Device* device = Device::Instance();
    if (!device->GetDeviceInterface())
        return;
    std::vector<RenderItem*> first;
    std::vector<RenderItemHeader*> second;   // layered: drawn in sort order
    const RenderItemPoolStats stats = GetRenderItemPoolStats();
    const uint32_t frame = GetGfxState() ? GetGfxState()->GetFrameId() : 0;
    for (uint32_t i = 0; i < stats.highWater; ++i) {
        RenderItemHeader* header = GetRenderItemHeader(i);
        if (!header || !header->renderItem || (header->itemFlags & (kItemHidden | kItemNotCurrentLod)) || header->frameId != frame)
            continue;
        if ((header->flags & kLoadingItemFirst) && first.size() < size_t(kMaxLoadingItems))
            first.push_back(header->renderItem);
        else if ((header->flags & kLoadingItemSecond) && second.size() < size_t(kMaxLoadingItems))
            second.push_back(header);
    }
    IDirect3DSurface9* backBuffer = device->GetBackBuffer();
    device->SetRenderTarget(0, backBuffer);
    if (backBuffer)
        backBuffer->Release();
    const bool inScene = device->BeginScene();
    SetPassDefaultRenderStates();
    State(D3DRS_ZENABLE, 0);
    State(D3DRS_ZWRITEENABLE, 0);
    State(D3DRS_ALPHABLENDENABLE, 1);
    State(D3DRS_CULLMODE, D3DCULL_NONE);
    State(D3DRS_ALPHATESTENABLE, 1);
    SetDeviceViewport(0, 0, GetBackBufferWidth(), GetBackBufferHeight());
    if (SceneItemDrawer* drawer = GetSceneItemDrawer()) {
        for (RenderItem* item : first)
            drawer->DrawWithLighting(item, nullptr);
        DrawListSort::Sort(second.data(), second.data() + second.size(), DrawListSort::kLayered);
        for (RenderItemHeader* header : second)
            drawer->DrawWithLighting(header->renderItem, nullptr);
    }
    loadingItemsDrawn = int(first.size() + second.size());
    if (inScene)
        device->EndScene();
}

void FrameContext::BuildQuads()
{
    const int bw = GetBackBufferWidth(), bh = GetBackBufferHeight();
    const int r = reflectionMapSize;
    struct Made {
        const char* name;
        ScreenQuad quad;
    };
    const Made made[kScreenQuadCount] = {
        {"FullUVQuad", BuildNdcQuad(bw, bh, 0, 0, 0, 0, 0.5f, false)},
        {"FullUVQuadMirror", BuildNdcQuad(bw, bh, 0, 0, 0, 0, 0.5f, true)},
        {"FullQuad", BuildPixelQuad(bw, bh, 0, 0, 0.5f, false)},
        {"HalfQuad", BuildPixelQuad(bw / 2, bh / 2, 0, 0, 0.5f, false)},
        {"ReflectionBlurQuad", BuildPixelQuad(r, r, 0, 0, 0.5f, false)},
        {"QuarterQuad", BuildPixelQuad(bw / 4, bh / 4, 0, 0, 0.5f, false)},
        {"EigthQuad", BuildPixelQuad(bw / 8, bh / 8, 0, 0, 0.5f, false)},
        {"64x64Quad", BuildPixelQuad(64, 64, 0, 0, 0.5f, false)},
        {"16x16Quad", BuildPixelQuad(16, 16, 0, 0, 0.5f, false)},
        {"4x4Quad", BuildPixelQuad(4, 4, 0, 0, 0.5f, false)},
        {"1x1Quad", BuildPixelQuad(1, 1, 0, 0, 0.5f, false)},
        {"SkyboxOccludedQuad", BuildNdcQuad(bw, bh, 4, 4, bw / 2, bh / 2 + 100, settings.autoDofDepth, false)},
    };
    for (int i = 0; i < kScreenQuadCount; ++i) {
        quads[i] = made[i].quad;
        std::snprintf(quads[i].name, sizeof quads[i].name, "%s", made[i].name);
    }
    ComputeFilterTaps();
}

const ScreenQuad* FrameContext::FindQuad(const char* name) const
{
    for (const ScreenQuad& quad : quads)
        if (quad.valid && std::strcmp(quad.name, name) == 0)
            return &quad;
    return nullptr;
}

void FrameContext::ComputeFilterTaps()
{
    const int bw = GetBackBufferWidth(), bh = GetBackBufferHeight();
    const float sx = bw > 0 ? 1.3f / float(bw) : 0.0f, sy = bh > 0 ? 1.3f / float(bh) : 0.0f;
    const float taps[6][2] = {{0.77f, -0.33f}, {0, 0.77f}, {-0.77f, -0.33f}, {0.44f, 0.22f}, {-0.44f, 0.22f}, {0, 0.44f}};
    for (int i = 0; i < 6; ++i)
        filterTaps[i] = Vec4(taps[i][0] * sx, taps[i][1] * sy, 0, 0);
}

void FrameContext::RenderPlayer(int player, float dt)
{
    View* scene = viewSlots[kSceneViewSlot + player];
    if (!scene)
        return;
    Device* device = Device::Instance();
    GfxState* gfx = GetGfxState();
    GetRenderGlobals().Update(player, scene->camera.cameraToWorld);
    m_renderer->RenderShadowMaps(player);
    View* reflection = viewSlots[kReflectionViewSlot + player];
    // Only when a reflector is seen: an item marked as one is visible in the scene view.
    const VisibilityView* const seen = GameVisibilitySystem::FindView(scene);
    if (settings.reflectionsEnabled && reflection && reflectorFound[player] && seen && seen->reflectorFlags != 0) {
        SetActiveView(reflection, 0, 0);
        RenderReflection(reflection);
    }
    if (gfx)
        gfx->sceneViewDrawing = true;
    SetActiveView(scene, 0, 1);
    if (settings.alphaToStencilWanted)
        RenderAlphaToStencil(scene);
    const int fillMode = gfx ? gfx->debugFillMode : 0;
    device->SetFillMode(fillMode);
    RenderDepthPrepass(scene);
    RenderShadowMask(player);
    device->SetFillMode(0);
    device->SetFillMode(fillMode);
    RenderOpaque(scene);
    RenderHalfResAlpha(scene);
    if (gfx)
        gfx->sceneViewDrawing = false;
    device->SetFillMode(0);
    // The copy of the scene is read by the refracting items alone.
    if (AnyInListVisible(6, scene)) {
        CopyToPreRefract();
        RenderRefraction(scene);
    }
    RenderLightning(scene);
    if (settings.hdrEnabled) {
        const int w = GetBackBufferWidth() / (columns > 0 ? columns : 1);
        const int h = GetBackBufferHeight() / (rows > 0 ? rows : 1);
        // Where the composition would only copy the tone-mapped image, the
        // composition draws the tone map itself: one whole-screen pass and
        // one target switch fewer, the same colours on the back buffer.
        toneMapComposed = ToneMapComposable(dt);
        RunHdrChain(player, PlayerScreenDimensions(w, h));
        RenderDepthOfField();
        AccumulateMotionBlur(player, DepthOfFieldResult(), dt);
    } else {
        toneMapComposed = false;
        RenderDepthOfField();
        AccumulateMotionBlur(player, targets.scene, dt);
    }
}

} // namespace Morvek
