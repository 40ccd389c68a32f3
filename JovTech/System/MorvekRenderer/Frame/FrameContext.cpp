/*
 * Turns the player count and split orientation into a screen grid, then makes the views, render
 * targets and post-effect passes that fit it. BuildScreenLayout drives this in a fixed order:
 * grid, targets, views with their passes, lookup by name, viewports. The building steps register
 * views and targets with the RendererCore under names such as "SceneP0" or "[Scene]", and
 * BindLayout resolves those names into viewSlots and targets. A name spelt differently in the two
 * places therefore gives a null entry, not an error. playerCount, columns and rows are the shared
 * state, and the target sizes are derived from them.
 */
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Frame/FilterKernels.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

// Once asked for, simple scene rendering stays on for every later layout.
bool gSimpleSceneRender = false;

// The formats are held as int because MakeTarget takes an int and casts it back to D3DFORMAT. A
// half4 texel takes 8 bytes, an R32F or A8R8G8B8 texel 4, which the size comparison in
// CreateTargets relies on.
constexpr int kFormatA8R8G8B8 = D3DFMT_A8R8G8B8;
constexpr int kFormatHalf4 = D3DFMT_A16B16G16R16F;
constexpr int kFormatR32F = D3DFMT_R32F;
constexpr uint32_t kNoDescriptor = 0;   // the word a new texture gets

} // namespace

// Halves and quarters round down: 1366 × 768 gives 683 × 384 and 341 × 192.
PlayerScreenDimensions::PlayerScreenDimensions(int w, int h)
    : width(w), height(h), halfWidth(w / 2), halfHeight(h / 2), quarterWidth(w / 4), quarterHeight(h / 4)
{
    // The order of this list fixes the meaning of each texelOffsets index: full, half and quarter
    // size, width before height. The factor's in-class initialiser has already run when the body
    // starts.
    int const sizes[6] = {width, height, halfWidth, halfHeight, quarterWidth, quarterHeight};
    for (int i = 0; i < 6; ++i)
        texelOffsets[i] = texelOffsetFactor * 0.25f / float(sizes[i]);
}

// Sets values only. No view or target exists until ResetLayout or BuildScreenLayout runs.
FrameContext::FrameContext(RendererCore* renderer) : m_renderer(renderer)
{
    SetDefaults();
}

void FrameContext::SetDefaults()
{
    // Assigning a fresh object restores the in-class initialisers of FrameSettings, so a new
    // setting gets its default here without another line.
    settings = FrameSettings();
    reflectionMapSize = kReflectionViewportSize;
    ResetClearColour();
}

void FrameContext::ResetClearColour()
{
    for (float& c : clearColour)
        c = 0.0f;
}

void FrameContext::ResetLayout()
{
    // 0xFFFF means that no query is held, and the sky counts as visible until a query says
    // otherwise.
    skyQueryIndex = 0xFFFF;
    skyQuerySecond = 0;
    skyVisible = true;
    shadows.SetDefaults();
    BuildScreenLayout();
}

// Gives 0 while there is no graphics state, so code that divides by a size taken from here needs
// its own guard, as BuildSceneViewPasses has.
int FrameContext::GetBackBufferWidth() const
{
    return GetGfxState() ? GetGfxState()->backBufferWidth : 0;
}

int FrameContext::GetBackBufferHeight() const
{
    return GetGfxState() ? GetGfxState()->backBufferHeight : 0;
}

// With three players on 1280 × 720, player 2 gets column 2 % 2 = 0 and row 2 / 2 = 1, so the cell
// (0, 360, 640, 360); with splitOrientation set it gets column 1, row 0, so (640, 0, 640, 360).
// Sizes round down, so an odd pixel at the right or bottom belongs to no cell. On false the four
// outputs are left unwritten.
bool FrameContext::GetPlayerCell(int player, int* x, int* y, int* width, int* height) const
{
    if (player < 0 || player >= playerCount || columns <= 0 || rows <= 0)
        return false;
    // A custom viewport moves and sizes the cells alone: CreateTargets still divides the whole
    // back buffer.
    int const areaX = customViewport ? customX : 0;
    int const areaY = customViewport ? customY : 0;
    int const areaWidth = customViewport ? customWidth : GetBackBufferWidth();
    int const areaHeight = customViewport ? customHeight : GetBackBufferHeight();
    // Players fill the grid from its first cell: down the rows first when
    // the split orientation is set, along the columns first otherwise.
    int const column = splitOrientation ? player / rows : player % columns;
    int const row = splitOrientation ? player % rows : player / columns;
    *width = areaWidth / columns;
    *height = areaHeight / rows;
    *x = areaX + column * *width;
    *y = areaY + row * *height;
    return true;
}

void FrameContext::BuildScreenLayout()
{
    // The lower bound also protects the division below: zero players would make first 0. The upper
    // bound keeps player numbers inside the arrays of kMaxPlayers entries and the target set names
    // BuildPassSet knows.
    if (playerCount < 1)
        playerCount = 1;
    if (playerCount > kMaxPlayers)
        playerCount = kMaxPlayers;
    // Two cells along the first direction, as many as needed along the
    // other: three players get a 2 × 2 grid with the fourth cell empty.
    int const first = int(std::ceil(float(playerCount) * 0.5f));
    // A division rounded up. One to four players give first × second of 1 × 1, 1 × 2, 2 × 2 and 2
    // × 2.
    int const second = (playerCount + first - 1) / first;
    // Two players thus get one column of two rows when splitOrientation is set, and two columns
    // side by side otherwise.
    columns = splitOrientation ? first : second;
    rows = splitOrientation ? second : first;

    // BuildPassSet recognises this name and calls CreateTargets. It has to come after columns and
    // rows are set, which size the targets, and before the scene passes, which look up items such
    // as "[DepthTex]" by name.
    StringSprintf const targets("targets%dup.renderpasses", playerCount);
    BuildPassSet("", targets, "", 0);

    for (int p = 0; p < playerCount; ++p)
        m_renderer->RegisterView(new View(StringSprintf("UIView%d", p)));
    BuildUiPasses();
    if (settings.reflectionsEnabled) {
        for (int p = 0; p < playerCount; ++p) {
            StringSprintf const name("ReflectionView%d", p);
            m_renderer->RegisterView(new View(name));
            BuildPassSet(name, StringSprintf("%s.renderpasses", name.c_str()), "", p);
        }
    }
    for (int p = 0; p < playerCount; ++p) {
        StringSprintf const name("SceneP%d", p);
        auto* view = new View(name);
        view->playerNumber = p;
        // Registered before its passes are built, because BuildSceneViewPasses finds the view by
        // name and returns without adding anything when the lookup fails.
        m_renderer->RegisterView(view);
        BuildPassSet(name, StringSprintf("%s.renderpasses", name.c_str()), "", p);
    }
    // Fills viewSlots, which the viewport loops below read; run later, it would leave them with
    // null or earlier views.
    BindLayout();

    for (int p = 0; p < playerCount; ++p) {
        int x, y, w, h;
        // The result needs no check: p is below playerCount and the grid has at least one column
        // and row, so the four values are written.
        GetPlayerCell(p, &x, &y, &w, &h);
        for (int slot : {kSceneViewSlot + p, kUIViewSlot + p})
            if (View* view = viewSlots[slot])
                view->SetViewport(float(x), float(y), float(w), float(h));
    }
    // Reflection views cover their own square map, not a screen cell. Slots of unused players, or
    // of a layout without reflections, are null and skipped.
    for (int p = 0; p < kMaxPlayers; ++p)
        if (View* view = viewSlots[kReflectionViewSlot + p])
            view->SetViewport(0.0f, 0.0f, float(kReflectionViewportSize), float(kReflectionViewportSize));
}

// Selects a builder by the set's name; no file is read here. The target and scene names must match
// exactly and carry their own number, so index matters only to the shadow branch.
void FrameContext::BuildPassSet(const char* viewName, const char* passSetName, const char* suffix, int index)
{
    if (!passSetName)
        return;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        if (std::strcmp(passSetName, StringSprintf("targets%dup.renderpasses", n)) == 0) {
            // The name overrides the player count, but columns and rows stay as they were, so the
            // grid has to fit that count already when CreateTargets divides by it.
            playerCount = n;
            CreateTargets();
            return;
        }
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (std::strcmp(passSetName, StringSprintf("SceneP%d.renderpasses", p)) == 0) {
            BuildSceneViewPasses(viewName, suffix, p);
            return;
        }
    }
    // Tested last and as a case-sensitive substring, so a name only has to contain "shadows" in
    // lower case.
    if (std::strstr(passSetName, "shadows"))
        SetShadowViewSlot(viewName, index);
    // Every other name, the reflection views' among them, selects nothing.
}

namespace {

// The reference points into the pass's own list, so callers finish filling one sub-pass before
// appending the next, which may move the elements. A null and an empty material both count as no
// material.
RenderPass::SubPass& AddSubPass(RenderPass* pass, const char* material)
{
    pass->subPasses.emplace_back();
    RenderPass::SubPass& sub = pass->subPasses.back();
    sub.hasMaterialName = material && *material ? 1 : 0;
    sub.materialName.set(material ? material : "");
    return sub;
}

// A constant beyond kMaxShaderConstants is dropped silently. The largest user here, the
// "DepthOfField" pass, adds 12: six settings and six filter taps.
void AddConstant(RenderPass::SubPass& sub, const char* name, const VintraMath::Vec4& value)
{
    if (sub.constantCount >= RenderPass::kMaxShaderConstants)
        return;
    RenderPassShaderConstantDesc& c = sub.constants[sub.constantCount++];
    c.name.set(name);
    c.vector = value;
    c.kind = RenderPassShaderConstantDesc::kVector;
}

void AddInput(RenderPass* pass, int kind, AssetCatalogItem* texture, const char* sampler)
{
    RenderPass::Input input;
    input.kind = kind;
    input.texture = texture;
    input.samplerName.set(sampler);
    pass->inputs.push_back(input);
}

} // namespace

// One pass holds three sub-passes without a material, each drawing the list named by its bit. The
// view spans the whole back buffer, not a player's cell, and BindLayout later finds it by its
// name.
void FrameContext::BuildUiPasses()
{
    auto* pass = new RenderPass;
    pass->name.set("UIPassMain");
    // The three full-screen UI layers.
    const uint32_t layers[3] = {0x4000, 0x8000, 0x10000};
    const uint32_t colours[3] = {0xE0E0E0, 0xD0D0D0, 0xC0FFEE};
    const uint32_t sortModes[3] = {4, 4, 6};
    for (int i = 0; i < 3; ++i) {
        RenderPass::SubPass& sub = AddSubPass(pass, "");
        sub.drawListBits = layers[i];
        sub.debugColour = colours[i];
        sub.sortMode = sortModes[i];
    }
    auto* view = new View("UIFullscreenView");
    view->passManager.AddPass("UIPassMain", pass, false);
    view->SetViewport(0.0f, 0.0f, float(GetBackBufferWidth()), float(GetBackBufferHeight()));
    m_renderer->RegisterView(view);
}

// Needs the view registered and the targets made beforehand. The constants are copied from the
// settings and kernels as they stand now.
void FrameContext::BuildSceneViewPasses(const char* viewName, const char*, int player)
{
    View* view = m_renderer->LookupView(NameCrc(viewName ? viewName : ""));
    if (!view || player < 0 || player >= kMaxPlayers)
        return;
    RefreshHdrConstants();
    // The size of one player's cell, the same division CreateTargets uses for its targets.
    const int w = GetBackBufferWidth() / (columns > 0 ? columns : 1);
    const int h = GetBackBufferHeight() / (rows > 0 ? rows : 1);

    auto* blur = new RenderPass;
    blur->name.set("Blur");
    RenderPass::SubPass& blurSub = AddSubPass(blur, "FsFxGaussDownsample");
    VintraMath::Vec4 offsets[4], weights[4];
    // The size is kept at 1 or more because the texel step is 1 / size. The four taps lie equally
    // far from the centre, so normalising gives each a weight of about 0.25, whatever the sigma.
    GaussKernel2x2(w > 0 ? w : 1, h > 0 ? h : 1, 4, offsets, weights, 1.0f, true, 0.5f);
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "g_avSampleOffsets[%d]", i);
        AddConstant(blurSub, name, offsets[i]);
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "g_avSampleWeights[%d]", i);
        AddConstant(blurSub, name, weights[i]);
    }
    AddConstant(blurSub, "g_scaleAndOffset", VintraMath::Vec4(1, 1, 0, 0));
    AddInput(blur, 2, nullptr, "gSamplerInput");
    blur->targets.push_back(TargetItem("[TMblur]"));
    view->passManager.AddPass("Blur", blur, false);
    blur->BindMaterials();

    const DepthOfFieldSettings& dof = settings.depthOfField[player];
    // Builds one depth-of-field pass. The fast form reads the ready-made blur in "[TMblur2]" and
    // takes an edge sensitivity; the other takes six filter taps instead. Each variant writes to
    // "[DoF]".
    auto depthOfField = [&](const char* passName, const char* material, bool fast) {
        auto* pass = new RenderPass;
        pass->name.set(passName);
        RenderPass::SubPass& sub = AddSubPass(pass, material);
        AddConstant(sub, "gDepthOfFieldFarBlurDistance", SplatVec4(dof.farBlurDistance));
        AddConstant(sub, "gDepthOfFieldFarBlurAmount", SplatVec4(dof.farBlurAmount));
        AddConstant(sub, "gDepthOfFieldNearBlurDistance", SplatVec4(dof.nearBlurDistance));
        if (fast)
            AddConstant(sub, "gEdgeDetectSensitivity", SplatVec4(256.0f));
        AddConstant(sub, "gDepthOfFieldNearBlurAmount", SplatVec4(dof.nearBlurAmount));
        // The settings hold the planes as distances from the blur distance, while the shader gets
        // positions: with the defaults the far plane is 100 + 100 = 200 and the near plane 5.5 −
        // 5.5 = 0.
        AddConstant(sub, "gDepthOfFieldFarBlurPlane", SplatVec4(dof.farBlurDistance + dof.farBlurPlane));
        AddConstant(sub, "gDepthOfFieldNearBlurPlane", SplatVec4(dof.nearBlurDistance - dof.nearBlurPlane));
        if (!fast)
            for (int i = 0; i < 6; ++i) {
                std::snprintf(name, sizeof name, "gFilterTaps[%d]", i);
                AddConstant(sub, name, filterTaps[i]);
            }
        AddInput(pass, 2, nullptr, "gSamplerImage");
        AddInput(pass, 0, TargetItem("[DepthTex]"), "gSamplerDepthChannel");
        if (fast)
            AddInput(pass, 0, TargetItem("[TMblur2]"), "gSamplerBlurImage");
        pass->targets.push_back(TargetItem("[DoF]"));
        view->passManager.AddPass(passName, pass, false);
        pass->BindMaterials();
    };
    depthOfField("DepthOfFieldMultipass", "FsFxDepthOfFieldFast", true);
    depthOfField("DepthOfFieldDebug", "FsFxDepthOfFieldDebug", true);
    // Must run before the last call, which copies filterTaps into the pass's constants; the two
    // fast passes above don't use the taps.
    ComputeFilterTaps();
    depthOfField("DepthOfField", "FsFxDepthOfField", false);
}

// Resolves names into pointers once per layout, so the passes need no lookup of their own. It must
// be called again whenever views or targets are remade, or the pointers would still name the
// earlier ones. targets.shadowMask isn't looked up here: CreateTargets sets it.
void FrameContext::BindLayout()
{
    // Players beyond the layout keep no views from an earlier layout.
    for (int p = 0; p < kMaxPlayers; ++p) {
        bool const used = p < playerCount;
        viewSlots[kSceneViewSlot + p] = used ? m_renderer->LookupView(NameCrc(StringSprintf("SceneP%d", p))) : nullptr;
        viewSlots[kReflectionViewSlot + p] =
            used && settings.reflectionsEnabled ? m_renderer->LookupView(NameCrc(StringSprintf("ReflectionView%d", p)))
                                                : nullptr;
        viewSlots[kUIViewSlot + p] = used ? m_renderer->LookupView(NameCrc(StringSprintf("UIView%d", p))) : nullptr;
    }
    viewSlots[kFullscreenUIViewSlot] = m_renderer->LookupView(NameCrc("UIFullscreenView"));
    BuildQuads();

    targets.depthTex = BoundTexture("[DepthTex]");
    targets.scene = BoundTexture("[Scene]");
    targets.scenePreRefract = BoundTexture("[ScenePreRefract]");
    targets.hdrTexScaled = BoundTexture("[hdrTexScaled]");
    targets.depthDown = BoundTexture("[depthDownTexture]");
    targets.alphaDown = BoundTexture("[alphaDownTexture]");
    targets.oldAdaptedLuminance = BoundTexture("[oldAdapLum]");
    for (int i = 0; i < 4; ++i)
        targets.toneMap[i] = BoundTexture(StringSprintf("[gapTexToneMap%d]", i));
    targets.bloomSource = BoundTexture("[bloomSrcTex]");
    targets.bloom0 = BoundTexture("[gapTexBloom0]");
    targets.bloomHorizontal = BoundTexture("[gapTexBloomHz]");
    targets.bloom1 = BoundTexture("[gapTexBloom1]");
    targets.toneMapped = BoundTexture("[TMout]");
    targets.toneMapBlur = BoundTexture("[TMblur]");
    targets.toneMapBlur2 = BoundTexture("[TMblur2]");
    targets.depthOfField = BoundTexture("[DoF]");
    targets.reflection = BoundTexture("[refmap]");
    targets.reflectionBlur = BoundTexture("[refmapBlur]");
    targets.sceneDepth = m_renderer->depthBinder.LookupBinding("[SceneDepthSurface]");
    targets.reflectionDepth = m_renderer->depthBinder.LookupBinding("[refDepthSurface]");
    for (int p = 0; p < kMaxPlayers; ++p) {
        bool const used = p < playerCount;
        // Clearing shown and holdsLastFrame drops the motion-blur history, so a new layout doesn't
        // blend with an image from the one before. writeIndex is reset in CreateTargets, not here.
        motionBlur[p].targets[0] = used ? BoundTexture(StringSprintf("[mbluraccumP%d]", p)) : nullptr;
        motionBlur[p].targets[1] = used ? BoundTexture(StringSprintf("[mbluraccumP%d2]", p)) : nullptr;
        motionBlur[p].shown = nullptr;
        motionBlur[p].holdsLastFrame = false;
    }
}

// Gives null for an unknown name as well as for a target that has no texture.
TextureResource* FrameContext::BoundTexture(const char* name) const
{
    RenderTargetManager::RenderTarget* target = m_renderer->targetBinder.LookupBinding(name);
    return target ? target->texture : nullptr;
}

void FrameContext::SetShadowViewSlot(const char* viewName, int slot)
{
    if (View* view = m_renderer->LookupView(NameCrc(viewName)))
        view->shadowSlot = slot;
}

// Creates a target and binds it under its name, which is how BindLayout finds it again. The
// texture can be null.
TextureResource* FrameContext::MakeTarget(const char* name, int width, int height, int format, uint32_t descriptor,
                                          bool clear)
{
    auto* target = new RenderTargetManager::RenderTarget;
    target->Init(width, height, D3DFORMAT(format), 0, name, nullptr, 0, 0);
    m_renderer->targetBinder.AddBinding(name, target);
    TextureResource* texture = target->texture;
    // Replaces the lower 31 bits of the sampler state and keeps the top bit; kNoDescriptor leaves
    // the state as Init made it.
    if (texture && descriptor != kNoDescriptor)
        texture->samplerState = (texture->samplerState & 0x80000000u) | descriptor;
    // No null check is needed, since ClearTarget returns at once for a null texture.
    if (clear)
        ClearTarget(texture);
    return texture;
}

DepthBuffer* FrameContext::MakeDepthSurface(const char* name, int width, int height)
{
    auto* surface = new DepthBuffer;
    surface->Init(uint32_t(width), uint32_t(height), D3DFMT_D24S8);
    m_renderer->BindDepthSurface(name, surface);
    return surface;
}

// The map is three squares wide: size 1024 gives 3072 × 1024. It reads gSimpleSceneRender
// directly, so CreateTargets must have updated that flag first.
void FrameContext::CreateShadowMap(int size)
{
    bool const simple = gSimpleSceneRender;
    TextureResource* map =
        MakeTarget("[ShadowMap]", simple ? 1 : 3 * size, simple ? 1 : size, kFormatR32F, kNoDescriptor, false);
    // Keeps the top three bits where MakeTarget would keep one, which is why the descriptor is
    // applied here and kNoDescriptor is passed above.
    if (map)
        map->samplerState = (map->samplerState & 0xE0000000u) | kShadowMapDescriptor;
}

void FrameContext::CreateTargets()
{
    int const backWidth = GetBackBufferWidth(), backHeight = GetBackBufferHeight();
    int const w = backWidth / (columns > 0 ? columns : 1), h = backHeight / (rows > 0 ? rows : 1);
    PlayerScreenDimensions const player(w, h);
    // The flag is set but never cleared, so turning the setting off later doesn't bring full-size
    // targets back.
    if (settings.simpleSceneRender)
        gSimpleSceneRender = true;
    bool const simple = gSimpleSceneRender;
    // In simple scene rendering every colour target is one texel.
    auto colour = [this, simple](const char* name, int width, int height, int format, uint32_t descriptor,
                                 bool clear) {
        return MakeTarget(name, simple ? 1 : width, simple ? 1 : height, format, descriptor, clear);
    };
    // Rounded down to multiples of 8 so that the quarter and eighth sizes divide evenly: a width
    // of 1366 becomes 1360, then 340 and 170.
    int const w8 = w - w % 8, h8 = h - h % 8;
    int const s = shadows.mapSize, r = reflectionMapSize;

    targets.depthTex = colour("[DepthTex]", w, h, kFormatR32F, kDepthTargetDescriptor, false);
    bool shadowMapMade = false;
    // Compares bytes: 3s × s texels of 4 bytes against w × h texels of 8, and makes the shadow map
    // ahead of "[Scene]" when it is the larger. At 1280 × 720 the scene takes 7,372,800 bytes, so
    // s = 1024 (12,582,912) goes first and s = 512 (3,145,728) waits. This branch doesn't look at
    // shadows.enabled.
    if (12 * s * s > 8 * w * h) {
        CreateShadowMap(s);
        shadowMapMade = true;
    }
    colour("[Scene]", w, h, kFormatHalf4, kColourTargetDescriptor, true);
    colour("[ScenePreRefract]", w, h, kFormatHalf4, kNoDescriptor, true);
    colour("[LightningTex]", w, h, kFormatA8R8G8B8, kNoDescriptor, true);
    lightningCleared = false; // made again: the next lightning pass clears it to the frame's colour
    if (shadows.enabled) {
        if (!shadowMapMade)
            CreateShadowMap(s);
        // Depth surfaces keep their full size in simple rendering too; Direct3D 9 accepts a depth
        // surface larger than the colour target, but not a smaller one.
        MakeDepthSurface("[ShadowDepthSurface]", 3 * s, s);
        // The mask chain runs at half the player's size each way: a quarter
        // of the texels to compare and blur, and the lit items read the
        // blurred mask through linear filtering, which hides the coarser grid
        // under the blur's own softness.
        int const mw = std::max(w / 2, 1), mh = std::max(h / 2, 1);
        colour("[ShadowMask]", mw, mh, kFormatA8R8G8B8, kColourTargetDescriptor, false);
        colour("[ShadowMaskScaled]", mw, mh, kFormatA8R8G8B8, kColourTargetDescriptor, false);
        targets.shadowMask = colour("[ShadowMaskBlurred]", mw, mh, kFormatA8R8G8B8, kColourTargetDescriptor, false);
    } else {
        // With shadows off, a small cleared texture stands under the same name, so readers of the
        // mask still have something to bind.
        targets.shadowMask = colour("[ShadowMaskBlurred]", 32, 32, kFormatA8R8G8B8, kNoDescriptor, true);
    }
    colour("[hdrTexScaled]", w8 / 4, h8 / 4, kFormatHalf4, kColourTargetDescriptor, false);
    // Half the whole back buffer, not the player's viewport.
    colour("[depthDownTexture]", backWidth / 2, backHeight / 2, kFormatR32F, kDepthTargetDescriptor, false);
    colour("[alphaDownTexture]", backWidth / 2, backHeight / 2, kFormatHalf4, kNoDescriptor, true);
    for (int i = 0; i < 4; ++i) {
        // Sides of 1, 4, 16 and 64 texels: each level is a quarter of the next one's side, and
        // level 0 is a single texel.
        int const side = 1 << (2 * i);
        colour(StringSprintf("[gapTexToneMap%d]", i), side, side, kFormatHalf4, kNoDescriptor, false);
    }
    // Without a graphics state the 8-bit format is chosen.
    int const accumulationFormat = GetGfxState() && GetGfxState()->multiPass ? kFormatHalf4 : kFormatA8R8G8B8;
    // Covers the players of this layout only; BindLayout sets the target pointers of the others to
    // null.
    for (int p = 0; p < playerCount; ++p) {
        motionBlur[p].writeIndex = 0;
        motionBlur[p].shown = nullptr;
        motionBlur[p].holdsLastFrame = false;
        motionBlur[p].targets[0] =
            colour(StringSprintf("[mbluraccumP%d]", p), w, h, accumulationFormat, kNoDescriptor, true);
        motionBlur[p].targets[1] =
            colour(StringSprintf("[mbluraccumP%d2]", p), w, h, accumulationFormat, kNoDescriptor, false);
    }
    colour("[TMblur]", player.halfWidth, player.halfHeight, kFormatA8R8G8B8, kNoDescriptor, false);
    colour("[TMblur2]", player.halfWidth, player.halfHeight, kFormatA8R8G8B8, kNoDescriptor, true);
    colour("[TMout]", w, h, kFormatA8R8G8B8, kNoDescriptor, true);
    colour("[oldAdapLum]", 1, 1, kFormatHalf4, kNoDescriptor, false);
    colour("[bloomSrcTex]", w8 / 8, h8 / 8, kFormatHalf4, kColourTargetDescriptor, false);
    colour("[gapTexBloom0]", w8 / 8, h8 / 8, kFormatHalf4, kColourTargetDescriptor, false);
    colour("[gapTexBloom1]", w8 / 4, h8 / 4, kFormatHalf4, kColourTargetDescriptor, true);
    colour("[gapTexBloomHz]", w8 / 4, h8 / 4, kFormatHalf4, kColourTargetDescriptor, false);
    colour("[DoF]", w, h, kFormatA8R8G8B8, kNoDescriptor, false);
    TextureResource* reflection = colour("[refmap]", r, r, kFormatHalf4, kNoDescriptor, false);
    TextureResource* reflectionBlur = colour("[refmapBlur]", r, r, kFormatHalf4, kNoDescriptor, false);
    MakeDepthSurface("[refDepthSurface]", r, r);
    ClearTarget(reflection);
    ClearTarget(reflectionBlur);
    MakeDepthSurface("[SceneDepthSurface]", w, h);
}

// The lock is held just long enough to read the pointer, so the caller gets no hold on the asset
// and must not unlock it. A failed lock gives null and is not matched by an unlock.
TextureResource* FrameContext::GetTargetTexture(AssetCatalogItem* item)
{
    auto* texture = static_cast<TextureResource*>(AssetCatalog::LockAsset(item));
    if (texture)
        AssetCatalog::UnlockAsset(item);
    return texture;
}

// The clear happens through kClearTarget when the pass begins, so the pass is ended with nothing
// drawn. Without a device interface, or with a null texture, nothing is done and the contents stay
// undefined. The second parameter is ignored.
void FrameContext::ClearTarget(TextureResource* texture, int)
{
    Device* device = Device::Instance();
    if (!texture || !device->GetDeviceInterface())
        return;
    static float const kTransparentBlack[4] = {0, 0, 0, 0};
    // Default render states are restored on both sides, so the clear doesn't depend on states set
    // earlier and leaves none of its own behind.
    device->RevertToDefaultRenderStates();
    device->BeginRenderPass(&texture, 1, 0, nullptr, kClearTarget, kTransparentBlack, 0.0f, 0.0f, 0, 0, -1);
    device->EndRenderPass();
    device->RevertToDefaultRenderStates();
}

} // namespace Morvek
