// Drawing a render item: the lit draw of the scene passes and the plain
// (depth) draw of the depth, shadow and priming passes. Both choose shader
// variations from the item's shader flags, set the constants the renderer
// owns, apply the material's states, add the item's own states, draw, and
// put every state they touched back to its default.
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/PassApply.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/MorphFactors.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItemLighting.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"

#include <cstring>

namespace Morvek {

namespace {

// Render phases of the front object.
constexpr int kPhaseDepthOnly = 0;
// Phase() also reports this value when there is no graphics state, so a draw without one is
// treated as part of the depth pass and not as the opaque or translucent one.
constexpr int kPhaseDepthPass = 1;
constexpr int kPhaseShadow = 2;
constexpr int kPhaseTranslucent = 3;
constexpr int kPhasePriming = 4;
constexpr int kPhaseOpaque = 5;

// CachedVariations refuses to reuse the variations of an item on either of these lists. Such an
// item requests them again at each draw, and a lit draw with its own material then rewrites its
// sort key as well.
constexpr uint32_t kNeverCachedLists = kListNoFadeBlend | kListNoFadeBlend2;
// Items on these lists keep the blend and depth-write states of their material in DrawWithLighting
// even while faded. Their fade still reaches the pixel shader through gFade.
constexpr uint32_t kNoFadeBlendLists = kListScreenOverlay | kListNoFadeBlend | kListNoFadeBlend2;
// Compared with ModelInstance::nameCrc in DrawDrawRoutine. A match suppresses the draw in whatever
// phase it comes, but just for items with kItemMultipassMaterial set.
constexpr uint32_t kHiddenIdentifiers[3] = {0x298E45F6u, 0x5339A978u, 0x6E2E3F26u};
// Returned for an item without an instance. The stencil code accepts values up to 254, so 255
// turns the stencil test off for that item.
constexpr uint32_t kStencilOff = 255;
// The same bit that DrawPlain copies from the result of GetFlags as 0x4. A change to the bit has
// to be made in both places.
constexpr uint32_t kShaderFlagDeformed = 0x4u;   // 'd'

// Read afresh at each call, because DepthPrimeInstance changes the phase in the middle of a lit
// draw. DrawWithLighting keeps its own copy from before the priming, which equals the restored
// value afterwards.
int Phase()
{
    const GfxState* const gfx = GetGfxState();
    return gfx ? gfx->renderPhase : 1;
}


// A material draws when its first pass is wired and has a draw routine.
Pass* ReadyPass(Material* material)
{
    // Just the first pass of the material is looked at. The result is null for a null material, a
    // material without passes, an unbound pass or a pass without a draw routine, and both draw
    // functions then return before touching device state.
    Pass* pass = material ? material->passes : nullptr;
    return pass && pass->bound && pass->drawRoutine ? pass : nullptr;
}

// An item without a mesh counts as ready, since its geometry can come from the draw callback or an
// immediate primitive. With a mesh, the index buffer and the first vertex buffer must both hold a
// device buffer; further vertex buffers are not tested.
bool GeometryReady(const RenderItem* item)
{
    const ModelMesh* mesh = item->header->mesh;
    if (!mesh)
        return true;
    return mesh->indexBuffer && mesh->indexBuffer->buffer && mesh->vertexBufferCount > 0 && mesh->vertexBuffers &&
           mesh->vertexBuffers[0] && mesh->vertexBuffers[0]->buffer;
}

const View* CurrentView()
{
    return GetActiveView();
}

// Null until SetViewFadeSlotLookup installs a function. ViewFade tests the pointer at each call,
// so drawing may start before that and reads slot 0 meanwhile.
uint32_t (*gViewFadeSlot)(const View*) = nullptr;

// The fade byte the current view wrote into the item (its visibility record's slot; slot 0 without one).
uint32_t ViewFade(const RenderItemHeader& h)
{
    // The mask keeps the index inside the four bytes of displayBytes whatever the lookup returns:
    // a slot of 5 reads byte 1. The lookup receives the active view, which may be null.
    return h.displayBytes[gViewFadeSlot ? gViewFadeSlot(CurrentView()) & 3 : 0];
}

bool IsMainView()
{
    // With no active view the answer is false, even if the main view is null too. Without that
    // test two null pointers would compare equal and the sector stencil would be applied.
    const View* view = CurrentView();
    return view && view == GetMainView();
}

// The model stencil value of the item's instance; none (255) without one.
uint32_t StencilValue(const RenderItem* item)
{
    return item->instance ? item->instance->stencilValue : kStencilOff;
}

// Matrices here are built for row vectors, while one shader register holds four consecutive
// floats. After the transpose each register holds one matrix column, so a dot product with the
// point gives one output component. The translation in row 3 lands in out[3], out[7] and out[11],
// the w parts of the first three registers.
void Transposed(const VintraMath::Mat44& m, float out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = m.m[r][c];
}

// With row vectors the left matrix is applied first: Multiply(world, viewProjection) takes a local
// point to the world and then to projection space. Swapping the arguments gives a different
// transform.
VintraMath::Mat44 Multiply(const VintraMath::Mat44& a, const VintraMath::Mat44& b)
{
    VintraMath::Mat44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

VintraMath::Mat44 Inverse(const VintraMath::Mat44& m)
{
    // General 4 × 4 inverse by cofactors; a singular matrix gives identity.
    const float* a = &m.m[0][0];
    float inv[16];
    // The inv array receives the transposed cofactor matrix in the same row-major layout as the
    // input, so dividing it by the determinant gives the inverse directly.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant is expanded along the first row, reusing the four cofactors already stored
    // in the first column of inv.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The default-constructed matrix is what the caller gets for a determinant of exactly zero.
    // The test also keeps the division below from producing infinities in that case.
    VintraMath::Mat44 out;
    if (det == 0.0f)
        return out;
    for (int i = 0; i < 16; ++i)
        (&out.m[0][0])[i] = inv[i] / det;
    return out;
}

// The count is in registers of four floats, so data must point at count * 4 floats. A negative
// register means that the variation has no place for the constant and the upload is skipped, which
// lets callers pass table entries without testing them first.
void SetVertex(Device* device, int32_t reg, const float* data, uint32_t count)
{
    if (reg >= 0)
        device->SetVertexShaderConstantF(uint32_t(reg), data, count);
}

// The pixel-shader counterpart of SetVertex, with the same skip for negative registers. Constants
// persist on the device between draws, so a value that is not uploaded leaves whatever an earlier
// draw wrote there.
void SetPixel(Device* device, int32_t reg, const float* data, uint32_t count)
{
    if (reg >= 0)
        device->SetPixelShaderConstantF(uint32_t(reg), data, count);
}

void BindPixelShader(Device* device, PixelShaderVariation* pixel)
{
    // The device remembers the last shader bound, so consecutive draws with one shader skip the
    // call. Code that binds a pixel shader directly on the Direct3D device must update
    // lastPixelShader too, or this comparison skips a bind that is needed.
    if (device->lastPixelShader != pixel->shader) {
        if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
            d3d->SetPixelShader(pixel->shader);
        device->lastPixelShader = pixel->shader;
    }
}

// The sector stencil of the main view: items of a model with a stencil value test against it.
void ApplySectorStencil(Device* device, const RenderItem* item)
{
    // Values 0 to 254 are reduced to a reference of 0 to 10 by integer division: 60 gives 2 and
    // 254 gives 10. Values within the same group of 25 therefore share one reference.
    const uint32_t value = StencilValue(item);
    if (value > 254)
        return;
    device->SetRevertableRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRevertableRenderState(D3DRS_STENCILREF, value / 25);
    // Without the flag the comparison function stays as it was. The states set here are
    // revertable, so the callers' RevertToDefaultRenderStates ends the stencil test after the
    // draw.
    if (item->header->itemFlags & kItemFadingOut)
        device->SetRevertableRenderState(D3DRS_STENCILFUNC, D3DCMP_LESS);
}

// Variations from one of the item's caches, refilled when the key or the material changed.
bool CachedVariations(RenderItem* item, uint32_t flags, DrawRoutine* routine, AssetCatalogItem* material, uint32_t* key,
                      VertexShaderVariation** vertex, PixelShaderVariation** pixel, AssetCatalogItem** cachedFor,
                      bool* refilled)
{
    // A cached pair is reused when the item is on neither uncached list, the flags equal the
    // stored key, the material matches where cachedFor is given, and both pointers are set. The
    // own and plain caches pass null for cachedFor and are compared by flags alone.
    const bool cacheable = (item->header->flags & kNeverCachedLists) == 0;
    const bool same = cacheable && *key == flags && (!cachedFor || *cachedFor == material) && *vertex && *pixel;
    *refilled = !same;
    if (!same) {
        // The key is stored even if the request left a null variation. The pointer tests above
        // then fail at the next draw, so the request is repeated until both variations exist.
        RenderItem::RequestVariations(item, flags, routine, material, vertex, pixel);
        *key = flags;
        if (cachedFor)
            *cachedFor = material;
    }
    // Success needs a device shader in both variations. The lit draw gives up on false, while
    // DrawPlain ignores the result because it can do without the item's own pixel shader.
    return *vertex && (*vertex)->shader && *pixel && (*pixel)->shader;
}

// The texture published under the name, looked up at each use: a kept
// pointer would outlive a catalog that is shut down and opened again.
AssetCatalogItem* NamedTexture(const char* name)
{
    // The CRC is computed once, on the first call, and kept for later calls; the catalog search
    // itself is repeated each time.
    static const uint32_t crc = NameCrc(name);
    return AssetCatalog::State() ? AssetCatalog::FindItem(crc, ASSET_TYPE_TEXTURE) : nullptr;
}

// What the scene, the current view and its shadows give every lit draw.
void SetSceneConstants(Device* device, PixelShaderVariation* pixel)
{
    // The table gives the register of each constant in this variation. Most uploads rely on
    // SetPixel to skip negative entries; explicit tests guard the blocks that would cost extra
    // work or touch a sampler.
    const int32_t* r = pixel->registers;
    const RenderGlobals& scene = GetRenderGlobals();
    SetPixel(device, r[PEC_gFogColor], scene.fogColour, 1);
    const float uvMult[4] = {scene.reflectionUVMult[0], scene.reflectionUVMult[1], scene.reflectionUVMult[2],
                             scene.reflectionUVMult[3]};
    SetPixel(device, r[PEC_gRefUVMult], uvMult, 1);
    const float time[4] = {scene.accumulatedTime, scene.accumulatedTime, scene.accumulatedTime, scene.accumulatedTime};
    SetPixel(device, r[PEC_gTime], time, 1);
    SetPixel(device, r[PEC_gGlobalLightA], &scene.globalLights[0].x, 1);
    SetPixel(device, r[PEC_gGlobalLightB], &scene.globalLights[1].x, 1);
    SetPixel(device, r[PEC_gGlobalLightC], &scene.globalLights[2].x, 1);
    SetPixel(device, r[PEC_gGlobalLightD], &scene.globalLights[3].x, 1);

    const View* view = CurrentView();
    // Guarded because three matrices are transposed for it. The scale-bias and shadow parameters
    // are sent inside the same block, so a variation without gWorldToLightProj gets neither.
    if (r[PEC_gWorldToLightProj] >= 0) {
        // The three shadow slots of the view's player.
        const int player = view && view->playerNumber > 0 && view->playerNumber < 4 ? view->playerNumber : 0;
        float m[3][16];
        // The matrices lie three in a row per player: player 2, slot 1 reads index 2 * 3 + 1 = 7.
        // A missing view or a player number outside 1 to 3 falls back to indices 0 to 2.
        for (int slot = 0; slot < 3; ++slot)
            Transposed(scene.shadow.worldToShadowMap[player * 3 + slot], m[slot]);
        // Twelve registers are three matrices of four registers each, sent in one call because m
        // is contiguous.
        SetPixel(device, r[PEC_gWorldToLightProj], m[0], 12);
        SetPixel(device, r[PEC_gShadowViewportScaleBias], &scene.shadow.atlasMapping[0].x, 3);
        SetPixel(device, r[PEC_gShadowParams], &scene.shadow.parameters.x, 1);
    }
    if (view) {
        // Camera z and w of a projected point: its dot products with the inverse projection's last two columns.
        const VintraMath::Mat44& inverse = view->camera.inverseProjection;
        // For a row vector p, component 2 of p times the inverse is the dot product of p with
        // column 2. Gathering the columns here lets the shader get camera z and w with two dot
        // products instead of a full matrix product.
        const float z[4] = {inverse.m[0][2], inverse.m[1][2], inverse.m[2][2], inverse.m[3][2]};
        const float w[4] = {inverse.m[0][3], inverse.m[1][3], inverse.m[2][3], inverse.m[3][3]};
        SetPixel(device, r[PEC_gProjToCameraZ], z, 1);
        SetPixel(device, r[PEC_gProjToCameraW], w, 1);
        SetPixel(device, r[PEC_gCameraPos], view->camera.cameraToWorld.m[3], 1);
    }
    if (r[PEC_gSamShadowMap] >= 0) {
        if (IDirect3DDevice9* d3d = device->GetDeviceInterface()) {
            AssetCatalogItem* mask = NamedTexture("[ShadowMaskBlurred]");
            SET_TEXTURE_SAMPLER_STATES_FROM_AH(d3d, r[PEC_gSamShadowMap], mask, "gSamShadowMap");
            SET_TEXTURE_FROM_AH(d3d, r[PEC_gSamShadowMap], mask, "gSamShadowMap");
        }
    }
}

// The wind block's vectors for the vertex shaders that bend with the wind.
void SetWindConstants(Device* device, VertexShaderVariation* vertex)
{
    const int32_t* r = vertex->registers;
    const fx::WindSettings& wind = fx::GetWindSettings();
    // The register of the first constant decides for its whole group. The others in the group
    // still go through SetVertex, which skips those the variation lacks.
    if (r[VEC_gDistort1PhaseFreq] >= 0) {
        SetVertex(device, r[VEC_gDistort1PhaseFreq], &wind.wavePhase1.x, 1);
        SetVertex(device, r[VEC_gDistort2PhaseFreq], &wind.wavePhase2.x, 1);
        SetVertex(device, r[VEC_gDistort1SizeOffset], &wind.effectiveAmplitude1.x, 1);
        SetVertex(device, r[VEC_gDistort2SizeOffset], &wind.effectiveAmplitude2.x, 1);
    }
    if (r[VEC_gPushPosRadius] >= 0) {
        SetVertex(device, r[VEC_gPushPosRadius], &wind.pushOrigin.x, 1);
        SetVertex(device, r[VEC_gPushSpeedSize], &wind.pushDirection.x, 1);
        SetVertex(device, r[VEC_gPushVertFlatnessAndSize], &wind.pushVertical.x, 1);
    }
    if (r[VEC_gPlayerPosRadius] >= 0) {
        SetVertex(device, r[VEC_gPlayerPosRadius], &wind.viewer.x, 1);
        SetVertex(device, r[VEC_gPlayerSpeedSize], &wind.viewerSecond.x, 1);
    }
    SetVertex(device, r[VEC_gPulsateScale], &wind.pulsateScale.x, 1);
}

} // namespace

void SetViewFadeSlotLookup(uint32_t (*lookup)(const View* view))
{
    // Passing null brings back the initial behaviour, in which slot 0 is read for each view.
    gViewFadeSlot = lookup;
}

// These constants go to fixed registers and not through a variation's table, so they stay valid
// across shader changes as long as no item constant is written over them. Without a view just fog
// and time are set, and the camera registers keep their earlier contents.
void SetViewVertexConstants(const View* view)
{
    Device* device = Device::Instance();
    const RenderGlobals& scene = GetRenderGlobals();
    // Each scalar is repeated in the four components of its register, so a shader can read it
    // through whichever component it likes.
    const float splat[4][4] = {{scene.fogType, scene.fogType, scene.fogType, scene.fogType},
                               {scene.fogNear, scene.fogNear, scene.fogNear, scene.fogNear},
                               {scene.fogFar, scene.fogFar, scene.fogFar, scene.fogFar},
                               {scene.fogDensity, scene.fogDensity, scene.fogDensity, scene.fogDensity}};
    device->SetVertexShaderConstantF(223, splat[0], 1);
    device->SetVertexShaderConstantF(209, splat[1], 1);
    device->SetVertexShaderConstantF(210, splat[2], 1);
    device->SetVertexShaderConstantF(211, splat[3], 1);
    const float time[4] = {scene.accumulatedTime, scene.accumulatedTime, scene.accumulatedTime, scene.accumulatedTime};
    device->SetVertexShaderConstantF(213, time, 1);
    if (!view)
        return;
    device->SetVertexShaderConstantF(208, view->camera.cameraToWorld.m[3], 1);
    // The camera looks down its negative z axis: the viewing direction is
    // row 2 of camera-to-world reversed.
    const float* backward = view->camera.cameraToWorld.m[2];
    const float direction[4] = {-backward[0], -backward[1], -backward[2], 0.0f};
    device->SetVertexShaderConstantF(227, direction, 1);
    device->SetVertexShaderConstantF(225, &view->worldToProjShadowZOrig.x, 1);
    device->SetVertexShaderConstantF(226, &view->worldToProjShadowWOrig.x, 1);
    float m[16];
    Transposed(view->camera.viewProjection, m);
    // Occupies registers 204 to 207, directly below the camera position in 208. A larger count
    // here would overwrite that position and the fog values after it.
    device->SetVertexShaderConstantF(204, m, 4);
}

// Called by both draw functions after the property patches are swapped in and before the pass
// uploads its own vertex constants. It binds the vertex shader and also writes localToProjection
// in the item, so that field reflects the view of the latest draw unless the item owns its
// projection.
void RenderItem::SetItemVertexConstants(RenderItem* item, VertexShaderVariation* vertex, DrawRoutine*,
                                        TessellationParameters* tessellation)
{
    Device* device = Device::Instance();
    // The same filter as for pixel shaders: lastVertexShader must agree with the device, or a
    // needed bind is skipped.
    if (device->lastVertexShader != vertex->shader) {
        if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
            d3d->SetVertexShader(vertex->shader);
        device->lastVertexShader = vertex->shader;
    }
    const RenderItemHeader& h = *item->header;
    const int32_t* r = vertex->registers;
    const TessellationParameters untessellated;
    // Both draw functions pass null for the tessellation settings, so a default-constructed
    // TessellationParameters supplies the factor.
    SetVertex(device, r[VEC_gTessellationFactor], (tessellation ? *tessellation : untessellated).factor, 1);
    // A destructible object's vertices are weights of its tets, whose
    // current corners the 'd' variations read from the object's tet texture.
    if ((vertex->flags.bits & kShaderFlagDeformed) && r[VEC_DMMExtras] >= 0 && item->tetTexture) {
        // The item is the destruction system's own, not a loaded asset: its
        // data is the texture it last published.
        const auto* texture = static_cast<const TextureResource*>(item->tetTexture->mData);
        IDirect3DDevice9* d3d = device->GetDeviceInterface();
        if (d3d && texture && texture->texture) {
            // Binding is left out when the texture resource or its device texture is absent, and
            // the sampler then keeps its earlier texture.
            ApplySamplerWord(d3d, uint32_t(r[VEC_DMMExtras]), texture->samplerState);
            d3d->SetTexture(DWORD(r[VEC_DMMExtras]), texture->texture);
        }
    }
    float m[16];
    Transposed(h.world, m);
    SetVertex(device, r[VEC_gLocalToWorld], m, 4);
    // The inverse is worked out just for variations that read it, since the cofactor expansion is
    // costly to run for each draw.
    if (r[VEC_gWorldToLocal] >= 0) {
        Transposed(Inverse(h.world), m);
        SetVertex(device, r[VEC_gWorldToLocal], m, 4);
    }
    // An item flagged kItemOwnProjection keeps the matrix its owner stored. For others the matrix
    // is rebuilt at each draw, because the same item can be drawn in several views within one
    // frame. Without an active view the world matrix alone is used.
    if ((h.itemFlags & kItemOwnProjection) == 0) {
        const View* view = CurrentView();
        SetLocalToProjection(item, view ? Multiply(h.world, view->camera.viewProjection) : h.world);
    }
    Transposed(item->localToProjection, m);
    SetVertex(device, r[VEC_gLocalToProjection], m, 4);
    // Points already in the world (a destructible object's tets) need the view alone.
    if (r[VEC_gWorldToProjection] >= 0) {
        const View* view = CurrentView();
        Transposed(view ? view->camera.viewProjection : VintraMath::Mat44::Identity(), m);
        SetVertex(device, r[VEC_gWorldToProjection], m, 4);
    }
    SetWindConstants(device, vertex);
    // A mirrored item sends 1 in x and others send 0. It is uploaded for both cases because the
    // register would otherwise still hold the value of the previous draw.
    const float negative[4] = {(item->flags & kRenderItemMirrored) ? 1.0f : 0.0f, 0, 0, 0};
    SetVertex(device, r[VEC_gNegativelyScaled], negative, 1);
}

void RenderItem::SetupSkinningMatrices(RenderItem* item, VertexShaderVariation* vertex, PixelShaderVariation*)
{
    // One palette for every draw: three registers (a transposed 4 × 3 matrix) per bone.
    static float palette[kMaxPaletteBones][3][4];
    const ModelMesh* mesh = item->header->mesh;
    // An item without an instance has no pose; the bone upload is then skipped, but the morph
    // inputs further down are still prepared.
    const ModelInstanceHeader* ih = item->instance ? item->instance->header : nullptr;
    const auto* pose = ih ? static_cast<const BonePoseEntry*>(ih->bonePalette) : nullptr;
    IDirect3DDevice9* d3d = Device::Instance()->GetDeviceInterface();
    // Each part is needed: the mesh's list of bones, a pose with at least one bone, and a
    // variation that has a register for the palette.
    if (mesh && mesh->bonePalette && mesh->boneCount > 0 && pose && ih->boneCount > 0 && vertex->registers[VEC_gBones] >= 0) {
        // Bones past the palette's 64 are not sent.
        const int count = mesh->boneCount < int(kMaxPaletteBones) ? mesh->boneCount : int(kMaxPaletteBones);
        const int poseBones = ih->boneCount;
        for (int b = 0; b < count; ++b) {
            // Vertices refer to positions in the mesh's own list, and the list names the bone in
            // the instance's pose. If entry 2 holds 17, palette slot 2 receives pose bone 17.
            const int bone = mesh->bonePalette[b];
            if (bone >= poseBones) {
                // A list naming a bone the pose lacks: the identity keeps the vertices in place.
                const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
                std::memcpy(palette[b], identity, sizeof identity);
                continue;
            }
            const BonePoseEntry& entry = pose[bone];
            float rotation[16];
            VintraMath::QuatToMat44_UA(rotation, entry.rotation);
            for (int row = 0; row < 3; ++row) {
                // The indices are exchanged to transpose the rotation, as Transposed does for full
                // matrices. The translation goes into the fourth float of each register, so one
                // dot product per register yields one coordinate.
                for (int column = 0; column < 3; ++column)
                    palette[b][row][column] = rotation[column * 4 + row];
                palette[b][row][3] = entry.translation[row];
            }
        }
        // The static palette is refilled by each call and sent before the function returns. Two
        // threads skinning at once would overwrite each other's bones.
        if (d3d)
            d3d->SetVertexShaderConstantF(UINT(vertex->registers[VEC_gBones]), &palette[0][0][0], UINT(count * 3));
    }
    MorphFactorInputs inputs;
    FillMorphInputs(item, inputs);
    // Without a level-of-detail model morphParameters keeps what FillMorphInputs left in it.
    if (inputs.lodModel)
        inputs.morphParameters = &inputs.lodModel->morphTextureScale.x;
    inputs.factorRegister = vertex->registers[VEC_gMorphFactors];
    inputs.scaleRegister = vertex->registers[VEC_gMorphTextureScaleFactors];
    inputs.renderPhase = Phase();
    inputs.phase3DepthWrite = GetGfxState() && GetGfxState()->multiPass;
    SetupMorphFactors(item, inputs, d3d);
}

// The last step shared by the lit and plain draws. It runs after they have set shaders, constants
// and pass states, so the states set here replace the pass's. It reverts nothing itself: the early
// returns are fine because both callers swap the patches out and revert the states afterwards.
void RenderItem::DrawDrawRoutine(RenderItem* item, DrawRoutine*, VertexShaderVariation* vertex, PixelShaderVariation* pixel,
                                 TessellationParameters* tessellation)
{
    RenderItemHeader& h = *item->header;
    if (h.lighting & kItemStateNotDrawn)
        return;
    Device* device = Device::Instance();
    const int phase = Phase();
    // Skinning also sets the morph factors, so on this path they are set just for items flagged
    // kItemSkinned whose vertex variation has a bone register.
    if ((h.itemFlags & kItemSkinned) && vertex && vertex->registers[VEC_gBones] >= 0)
        SetupSkinningMatrices(item, vertex, pixel);
    if (h.itemFlags & kItemMultipassMaterial) {
        // This exit comes before the multipass states and the geometry, so an instance with one of
        // the listed name CRCs is not drawn at all when its material is multipass.
        if (item->instance)
            for (uint32_t id : kHiddenIdentifiers)
                if (item->instance->nameCrc == id)
                    return;
        if (phase == kPhaseTranslucent) {
            device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, 1);
            device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, 1);
            device->SetRevertableRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
            // Together with the LESS function this lets through just the pixels whose alpha is
            // below 255, so fully opaque pixels are left out of the translucent phase.
            device->SetRevertableRenderState(D3DRS_ALPHAREF, 255);
            // Depth is written in the translucent phase only while the graphics state has
            // multiPass set.
            device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, GetGfxState() && GetGfxState()->multiPass ? 1 : 0);
        } else {
            device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, 0);
            device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, 0);
            device->SetRevertableRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            device->SetRevertableRenderState(D3DRS_ZENABLE, 1);
            device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, 1);
            uint32_t ref = 255;
            if (phase == kPhasePriming) {
                // The view fade and the item's alpha are multiplied and scaled back to 0 to 255.
                // Two values of 255 give 255 and a reference of 254; 128 and 255 give 128 and a
                // reference of 127. Raising the fade to at least 1 before subtracting keeps a fade
                // of 0 at reference 0 instead of wrapping the unsigned value.
                const uint32_t fade = ViewFade(h) * h.alpha / 255;
                ref = (fade > 1 ? fade : 1) - 1;
            }
            device->SetRevertableRenderState(D3DRS_ALPHAREF, ref);
        }
    }
    if (item->drawCallback) {
        // A pass without tessellation settings draws the callback's geometry as it is.
        TessellationParameters plain;
        // A callback replaces the item's other geometry: the mesh and the immediate primitive are
        // not drawn after it. It takes both variations by reference, so nothing is drawn if either
        // is null, which can happen in DrawPlain when the plain pixel variation is missing.
        if (vertex && pixel)
            (*item->drawCallback)(tessellation ? *tessellation : plain, *vertex, *pixel);
        return;
    }
    if (h.mesh)
        device->DrawGeometry(h.mesh, 0, 0, 0);
    // Not an alternative to the mesh: an item that has both draws both, with the same shaders and
    // states.
    if (item->immediate)
        device->DrawImmediate(*item->immediate);
}

// Control runs from the occlusion test through depth priming, light selection, shader flags and
// variations to constants, states and the draw. Light selection must come before the flags, since
// GetFlags reads the lighting record. A non-null override material is used in place of the item's
// own and has its own cached variations.
void RenderItem::DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial)
{
    if (!item || !item->header)
        return;
    RenderItemHeader& h = *item->header;
    Device* device = Device::Instance();
    const int phase = Phase();
    const GfxState* const gfx = GetGfxState();
    OcclusionQueryStore* store = gfx ? gfx->GetQueryStore() : nullptr;
    // A true result skips the opaque draw. The results come from the queries DrawPlain issues in
    // the depth pass, so that pass must run for them to be refreshed. Items with a callback issue
    // no query and are exempt, and the slot is checked against the store's size before it is used.
    if (phase == kPhaseOpaque && gfx && gfx->occlusionCulling && !item->drawCallback && store &&
        item->occlusion.slot < store->SlotsPerSet() && store->Result(item->occlusion))
        return;
    // Priming has to come before this item's own setup: it draws through DrawPlain, which binds
    // other shaders, rewrites constants and reverts render states. A translucent item with full
    // alpha skips it.
    if (phase == kPhaseTranslucent && h.alpha != 0xFF)
        DepthPrimeInstance(item);

    AssetCatalogItem* materialItem = overrideMaterial ? overrideMaterial : item->material;
    Material* material = MaterialOf(materialItem);
    Pass* pass = ReadyPass(material);
    if (!pass || !GeometryReady(item))
        return;

    // One shared record serves the lit draws, so it is cleared or refilled here before anything
    // reads it. Starting another lit draw before this one has uploaded its constants would replace
    // the lights.
    RenderItemLightingData& lighting = GetScratchLightingData();
    if (h.itemFlags & kItemNoDynamicLighting)
        lighting.Clear();
    else
        SelectLights(item, lighting, h.shaderLightCount, h.summedLights, h.summedLightCount);

    ShaderFlags flags;
    GetFlags(item, &flags, false, &lighting);
    VertexShaderVariation* vertex = nullptr;
    PixelShaderVariation* pixel = nullptr;
    bool refilled = false;
    if (overrideMaterial) {
        // The flag is cleared before the lookup so that the changed bits also form the cache key.
        flags.SetFlag('S', 0);
        if (!CachedVariations(item, flags.bits, pass->drawRoutine, overrideMaterial, &item->overrideCacheKey,
                              &item->overrideVertex, &item->overridePixel, &item->overrideMaterial, &refilled))
            return;
        vertex = item->overrideVertex;
        pixel = item->overridePixel;
    } else {
        if (!CachedVariations(item, flags.bits, pass->drawRoutine, materialItem, &item->ownCacheKey, &item->ownVertex,
                              &item->ownPixel, nullptr, &refilled))
            return;
        vertex = item->ownVertex;
        pixel = item->ownPixel;
        // The key groups items that use the same vertex variation. A variation at address
        // 0x12345670 gives 0x1234567 after the division and 0x34567, or 214375, after the modulo.
        // Results stay below 2^20, which a float holds exactly. Override draws leave the key
        // alone, so a special pass does not disturb the sorting.
        if (refilled)
            h.sortKey = float((reinterpret_cast<uintptr_t>(vertex) / 16) % (1u << 20));
    }

    BindPixelShader(device, pixel);
    // The patches write into the property's own storage, which other items with the material can
    // read as well. They must be in place before the pass uploads its constants, and each path
    // from here on has to reach SwapOutPropertyPatches, or this item's values stay in the
    // material.
    SwapInPropertyPatches(item->patches);
    SetItemVertexConstants(item, vertex, pass->drawRoutine, nullptr);

    const int32_t* r = pixel->registers;
    const RenderItemLightingData& L = lighting;
    // 65025 is 255 * 255, so two full bytes give 1. A view fade of 128 with full alpha gives 32640
    // / 65025, about 0.5. Items without an instance send 1.
    const float fade[4] = {item->instance ? float(ViewFade(h) * h.alpha) / 65025.0f : 1.0f, 0, 0, 0};
    SetPixel(device, r[PEC_gFade], fade, 1);
    SetPixel(device, r[PEC_gSpotLightColor], &L.colour[0][0], 6);
    if (item->instance) {
        const float scale[4] = {item->instance->lightMapScale, 0, 0, 0};
        SetPixel(device, r[PEC_gLightMapScale], scale, 1);
    }
    // The per-light vectors are skipped when no shader light was selected. Their registers may
    // then hold an earlier draw's lights, so the enable values further down are uploaded outside
    // this block.
    if (L.shaderLightCount > 0) {
        SetPixel(device, r[PEC_gBakedShadowLightMask1], &L.bakedShadowMask[0].x, 4);
        SetPixel(device, r[PEC_gBakedShadowLightMask2], &L.bakedShadowMask[4].x, 4);
        if (item->instance) {
            // One register each: a block of four would read past the instance's two vectors.
            SetPixel(device, r[PEC_gAmbientOcclusionMask], item->instance->aoChannelSelector, 1);
            SetPixel(device, r[PEC_gAOContrast], &item->instance->occlusionMask.x, 1);
        }
        // Six registers are 24 floats, or three for each of the 8 possible shader lights; eight
        // registers allow four per light and two registers one per light. Changing
        // kMaxShaderLights means changing these counts too.
        SetPixel(device, r[PEC_gSpotLightPos], &L.position[0][0], 6);
        SetPixel(device, r[PEC_gSpotLightAtten], &L.attenuation[0][0], 8);
        SetPixel(device, r[PEC_gSpotLightDir], &L.direction[0][0], 6);
        SetPixel(device, r[PEC_gSpotLightConeInvDelta], L.invConeDelta, 2);
        SetPixel(device, r[PEC_gSpotLightCosOuterConehalf], L.cosOuter, 2);
        if (r[PEC_gSpotLightCastsShadows] >= 0) {
            // Boolean shader constants have their own register file and take BOOL values, so this
            // one cannot go through SetPixel.
            const BOOL casts = L.spotCastsShadows ? TRUE : FALSE;
            device->SetPixelShaderConstantB(uint32_t(r[PEC_gSpotLightCastsShadows]), &casts, 1);
        }
        SetPixel(device, r[PEC_gSpotLightShadMask], &L.shadowMask[0][0], 8);
    }
    // Sent even with no lights, so that lights enabled by an earlier draw do not carry over into
    // this one.
    SetPixel(device, r[PEC_gSpotLightEnabled], L.spotEnabled, 2);
    if (L.projectorLightCount > 0) {
        IDirect3DDevice9* d3d = device->GetDeviceInterface();
        if (r[PEC_gSpotLightPos] >= 0 && r[PEC_gProjTexLightProjMat] >= 0) {
            float m[16];
            Transposed(L.projection, m);
            SetPixel(device, r[PEC_gProjTexLightProjMat], m, 4);
        }
        if (r[PEC_gProjTexLightTex] >= 0 && d3d) {
            SET_TEXTURE_SAMPLER_STATES_FROM_AH(d3d, r[PEC_gProjTexLightTex], L.projectorTexture, "gProjTexLightTex");
            SET_TEXTURE_FROM_AH(d3d, r[PEC_gProjTexLightTex], L.projectorTexture, "gProjTexLightTex");
        }
    }
    // Sent whether or not a projector light was selected, for the same reason: it overwrites the
    // enable value of the previous draw.
    const float projectorEnabled[4] = {float(L.projectorEnabled), 0, 0, 0};
    SetPixel(device, r[PEC_gProjTexLightEnabled], projectorEnabled, 1);
    SetPixel(device, r[PEC_gProjTexLightOptions], L.projectorOptions, 1);
    SetPixel(device, r[PEC_gSHLightingCoefficient], &L.sh[0].x, 9);
    if (item->instance)
        SetPixel(device, r[PEC_ModelVariation], &item->instance->randomVector.x, 1);
    // The scene's values go first and the pass's constants after them, so where both write the
    // same register the pass decides.
    SetSceneConstants(device, pixel);
    pass->SetPixelConstants(device->GetDeviceInterface(), pass->pixelBound, pixel);
    pass->SetVertexConstants(device->GetDeviceInterface(), pass->vertexBound, vertex);

    if (phase == kPhaseTranslucent && item->instance && IsMainView())
        ApplySectorStencil(device, item);
    pass->ApplyRenderStates();
    // The item's cull mode is set after the pass states and so takes precedence over a cull mode
    // among them.
    device->SetRevertableRenderState(D3DRS_CULLMODE, item->cullMode);
    // Blending starts as soon as either byte drops below 255: 254 and 255 multiply to 64770, not
    // 65025. Depth writes are turned off with it, so a fading item does not hide what is drawn
    // behind it later.
    if ((h.flags & kNoFadeBlendLists) == 0 && ViewFade(h) * h.alpha != 255u * 255u) {
        device->SetRevertableRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRevertableRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRevertableRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    DrawDrawRoutine(item, pass->drawRoutine, vertex, pixel, nullptr);
    SwapOutPropertyPatches(item->patches);
    device->RevertToDefaultRenderStates();
}

// Draws with hand-built shader flags instead of the full lit set, so that items differing just in
// lighting can share depth variations. It is used for single items and, through
// DepthPrimeInstance, for the items of a whole level of detail.
void RenderItem::DrawPlain(RenderItem* item)
{
    if (!item || !item->header)
        return;
    RenderItemHeader& h = *item->header;
    Material* material = MaterialOf(item->material);
    Pass* pass = ReadyPass(material);
    if (!pass || !GeometryReady(item))
        return;
    Device* device = Device::Instance();
    const int phase = Phase();

    ShaderFlags flags;
    if (h.itemFlags & kItemSkinned)
        flags.SetFlag('s', 1);
    flags.SetFlag('z', 1);
    const bool alphaTested = (material->flags & (kMaterialAlphaTest | kMaterialMultipassAlpha)) != 0;
    if (alphaTested)
        flags.SetFlag('T', 1);
    ShaderFlags lit;
    // Called without lighting and just for the 'd' bit. The other bits it returns are dropped,
    // since a depth variation does not depend on them.
    GetFlags(item, &lit, false, nullptr);
    flags.bits |= lit.bits & 0x4u;   // 'd'
    if (item->flags & kRenderItemShaderFlagH)
        flags.SetFlag('h', 1);

    // In the main view's shadow phase an item with a stencil value is drawn only while it is
    // fading out. In the other phases it is drawn under the same stencil test as in the lit draw.
    if (item->instance && StencilValue(item) <= 254 && IsMainView()) {
        if (phase == kPhaseShadow) {
            if ((h.itemFlags & kItemFadingOut) == 0)
                return;
        } else {
            ApplySectorStencil(device, item);
        }
    }

    bool refilled = false;
    // The result is ignored on purpose of the code below: a vertex shader is enough here, and the
    // pixel variation is tested separately before it is used.
    CachedVariations(item, flags.bits, pass->drawRoutine, item->material, &item->plainCacheKey, &item->plainVertex,
                     &item->plainPixel, nullptr, &refilled);
    VertexShaderVariation* vertex = item->plainVertex;
    if (!vertex || !vertex->shader) {
        // The stencil states may already be set at this point, so this exit has to revert them.
        // The patches are not yet swapped in and need no undoing.
        device->RevertToDefaultRenderStates();
        return;
    }
    SwapInPropertyPatches(item->patches);
    SetItemVertexConstants(item, vertex, pass->drawRoutine, nullptr);
    if (alphaTested && item->plainPixel && item->plainPixel->shader) {
        PixelShaderVariation* pixel = item->plainPixel;
        BindPixelShader(device, pixel);
        if (item->instance)
            SetPixel(device, pixel->registers[PEC_ModelVariation], &item->instance->randomVector.x, 1);
        // A negative value means there is no reference to send. Otherwise the byte is scaled to a
        // fraction, so 128 becomes about 0.502.
        const int alphaRef = pass->GetRenderStateValue(D3DRS_ALPHAREF);
        if (alphaRef >= 0) {
            const float ref[4] = {float(alphaRef) / 255.0f, 0, 0, 0};
            SetPixel(device, pixel->registers[PEC_gAlphaRef], ref, 1);
        }
        pass->SetPixelConstants(device->GetDeviceInterface(), pass->pixelBound, pixel);
        device->SetRevertableRenderState(D3DRS_CULLMODE, item->cullMode);
        pass->ApplyRenderStates();
        // Comes after ApplyRenderStates so that the pass cannot switch the fixed alpha test back
        // on.
        device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, 0);
        if (phase == kPhasePriming) {
            device->SetRevertableRenderState(D3DRS_ZENABLE, 1);
            device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, 1);
            device->SetRevertableRenderState(D3DRS_COLORWRITEENABLE, 0);
            // Within this branch the condition selects multipass-alpha materials that are also
            // flagged alpha but not alpha-tested. The test set here passes alpha 127 and above and
            // rejects 126. DrawDrawRoutine sets the alpha states again for items flagged
            // kItemMultipassMaterial.
            if ((material->flags & kMaterialAlpha) && (material->flags & kMaterialAlphaTest) == 0) {
                device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, 1);
                device->SetRevertableRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                device->SetRevertableRenderState(D3DRS_ALPHAREF, 126);
            }
        }
    } else {
        // Materials without alpha testing share the device's depth-output pixel shader, as do
        // alpha-tested ones whose pixel shader is not ready. The pass's render states are not
        // applied in this branch; the cull mode is set directly.
        if (device->lastPixelShader != device->zOutPixelShader) {
            if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
                d3d->SetPixelShader(device->zOutPixelShader);
            device->lastPixelShader = device->zOutPixelShader;
        }
        device->SetRevertableRenderState(D3DRS_CULLMODE, item->cullMode);
    }

    const GfxState* const gfx = GetGfxState();
    OcclusionQueryStore* store = gfx ? gfx->GetQueryStore() : nullptr;
    if (phase == kPhaseDepthPass && gfx && gfx->occlusionCulling && store && !item->drawCallback &&
        !alphaTested) {
        // The slot is updated before its result is read. An item with a true result is still
        // drawn, but without depth writes, so the new query can find it visible again and the
        // opaque draw can resume.
        store->UpdateSlot(item->occlusion);
        if (store->Result(item->occlusion))
            device->SetRevertableRenderState(D3DRS_ZWRITEENABLE, 0);
        store->BeginQuery(item->occlusion);
        DrawDrawRoutine(item, pass->drawRoutine, vertex, item->plainPixel, nullptr);
        // The query is closed even if DrawDrawRoutine returned without drawing, which keeps begin
        // and end paired.
        store->EndQuery(item->occlusion);
    } else {
        DrawDrawRoutine(item, pass->drawRoutine, vertex, item->plainPixel, nullptr);
    }
    SwapOutPropertyPatches(item->patches);
    device->RevertToDefaultRenderStates();
}

// Lays down the depth of the instance's whole current level of detail before one of its items is
// blended, so that nearer parts of the model can hide farther ones. It needs a skinned item with
// an instance; others return without effect.
void RenderItem::DepthPrimeInstance(RenderItem* item)
{
    ModelInstance* instance = item->instance;
    GfxState* const gfx = GetGfxState();
    if (!instance || (item->header->itemFlags & kItemSkinned) == 0 || !instance->header || !gfx)
        return;
    const uint32_t frame = gfx->GetFrameId();
    // Several items of one instance can ask for priming in the same frame. The first one draws
    // them together and the rest return here.
    if (instance->primedFrame == frame)
        return;
    Device* device = Device::Instance();
    const int savedPhase = gfx->renderPhase;
    gfx->renderPhase = kPhaseDepthOnly;
    const uint32_t zEnable = device->GetCurrentRenderState(D3DRS_ZENABLE);
    const uint32_t zWrite = device->GetCurrentRenderState(D3DRS_ZWRITEENABLE);
    const uint32_t colourWrite = device->GetCurrentRenderState(D3DRS_COLORWRITEENABLE);
    // The defaults are changed instead of revertable states because DrawPlain ends with
    // RevertToDefaultRenderStates. Revertable values would be lost after the first item of the
    // loop.
    device->SetDefaultRenderState(D3DRS_ZENABLE, 1);
    device->SetDefaultRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetDefaultRenderState(D3DRS_COLORWRITEENABLE, 0);
    // DrawPlain and DrawDrawRoutine read the phase through Phase(), so it must be set before the
    // loop and put back after it, or later draws would take the priming branches.
    gfx->renderPhase = kPhasePriming;
    ModelInstanceHeader* ih = instance->header;
    const uint32_t level = ih->currentLod;
    if (level < ih->lodCount && level < kMaxLods && ih->itemHeaders) {
        // The items of a level run from its start up to the start of the next. With starts 0, 4
        // and 9, level 1 covers items 4 to 8; an itemCount of 7 shortens that to 4 to 6. The test
        // against kMaxLods above bounds the level + 1 index.
        const uint32_t end = ih->lodStart[level + 1] < ih->itemCount ? ih->lodStart[level + 1] : ih->itemCount;
        for (uint32_t i = ih->lodStart[level]; i < end; ++i)
            DrawPlain(ih->itemHeaders[i]->renderItem);
    }
    // Both depth switches are restored as 0 or 1, while the colour write mask goes back unchanged
    // because its separate channel bits matter.
    device->SetDefaultRenderState(D3DRS_ZENABLE, zEnable ? 1 : 0);
    device->SetDefaultRenderState(D3DRS_ZWRITEENABLE, zWrite ? 1 : 0);
    device->SetDefaultRenderState(D3DRS_COLORWRITEENABLE, colourWrite);
    gfx->renderPhase = savedPhase;
    // Recorded even if the level was out of range and nothing was drawn, so the attempt is not
    // repeated until the frame id changes.
    instance->primedFrame = frame;
}

} // namespace Morvek
