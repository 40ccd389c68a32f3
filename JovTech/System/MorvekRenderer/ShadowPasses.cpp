// The shadow passes of a player: three slot views per player that draw the
// shadow casters into their parts of the shadow map "[ShadowMap]", with the
// slots' light matrices from the shadow set-up.
#include "JovTech/System/MorvekRenderer/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device.h"
#include "JovTech/System/MorvekRenderer/FrameContext.h"
#include "JovTech/System/MorvekRenderer/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/View.h"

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

} // namespace

// The shadow set-up is left as it is while the front object is drawing a screen.
void FrameContext::UpdateShadows()
{
    if (gpMorvekGfx && gpMorvekGfx->screenDrawing)
        return;
    shadows.Update();
}

// Makes the kMaxPlayers * kShadowSlots views and their pass sets, or refreshes those that exist.
// It can run again after a change of map size: the viewports are set on each call, for old views
// as for new.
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
            // The pass set is built under the view's name, so the view has to be registered before
            // this.
            BuildPassSet(name, StringSprintf("shadows.renderpassesP%dView%d", p, v), "", v);
            // Looked up again so that new and existing views take the same path; a null result is
            // stored too, and RenderShadowMaps checks for it.
            View* const view = m_renderer->LookupView(NameCrc(name));
            shadowViews[p][v] = view;
            // Equal parts side by side: with a size of 512 the slots start at x = 0, 512 and 1024.
            // RenderShadowMaps later replaces these by the shares of the atlas.
            if (view)
                view->SetViewport(float(v) * size, 0.0f, size, size);
        }
    }
}

// Sets targetsReady even when shadows are off and no views were made; RenderShadowMaps tests both
// flags and the player's first view.
void MorvekGfx::RebuildShadowPasses()
{
    MorvekRenderer* const renderer = gpMorvekRenderer;
    if (!renderer)
        return;
    FrameContext& frame = renderer->GetFrameContext();
    frame.CreateShadowViews();
    frame.shadows.targetsReady = true;
}

// Sets up the device for shadow rendering, then activates the player's slot views one after
// another with their viewports and light matrices. The render phase and cull mirroring changed
// here are put back at the end, so an early return belongs before the first of those changes.
void MorvekRenderer::RenderShadowMaps(int player)
{
    if (player < 0 || player >= kMaxPlayers)
        return;
    ShadowSetup& shadows = m_frame.shadows;
    const int slots = std::min(shadows.totalSlotCount, kShadowSlots);
    // Only the first slot's view is required; a later one that is null is passed over in the loop.
    if (!shadows.enabled || !shadows.targetsReady || slots <= 0 || !m_frame.shadowViews[player][0])
        return;
    MorvekGfx* const gfx = gpMorvekGfx;
    Device* const device = Device::Instance();
    const bool multiPass = gfx && gfx->multiPass;
    if (gfx)
        gfx->renderPhase = 2;

    // Casters are drawn with the opposite faces culled.
    device->RevertToDefaultRenderStates();
    device->cullMirroring = 1;
    // Has to follow the change of cullMirroring, since sending the cull mode again is what makes
    // the change take effect.
    ReapplyCullMode(device);
    device->SetRevertableRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRevertableRenderState(D3DRS_ALPHAREF, 0);
    device->SetRevertableRenderState(D3DRS_DEPTHBIAS, std::bit_cast<uint32_t>(0.0f));
    const float slopeBias = multiPass ? GetShadowBias() : -2.0f;
    // Direct3D 9 takes this float as its bit pattern in a DWORD: -2.0f is sent as 0xC0000000. A
    // numeric conversion would give a wrong bias.
    device->SetRevertableRenderState(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<uint32_t>(slopeBias));

    // With flags of 0 the pass keeps what the map already holds, so that a first view with a
    // higher shadow slot does not wipe it.
    const uint32_t clearFlags = m_frame.shadowViews[player][0]->shadowSlot <= 0 ? kClearTarget | kClearDepth : 0;
    RenderTargetManager::RenderTarget* const bound = targetBinder.LookupBinding("[ShadowMap]");
    TextureResource* target = bound ? bound->texture : nullptr;
    DepthBuffer* const depth = depthBinder.LookupBinding("[ShadowDepthSurface]");
    const float size = float(shadows.mapSize);
    // Keeps the device object's own copy of the viewport in step with what Direct3D is given.
    // Fractions are cut off by the conversion to DWORD.
    auto setViewport = [device](float x, float y, float width, float height) {
        device->viewport.X = DWORD(x);
        device->viewport.Y = DWORD(y);
        device->viewport.Width = DWORD(width);
        device->viewport.Height = DWORD(height);
        device->viewport.MinZ = 0.0f;
        device->viewport.MaxZ = 1.0f;
        if (IDirect3DDevice9* d3d = device->GetDeviceInterface())
            d3d->SetViewport(&device->viewport);
    };
    // The clear covers the whole map, whatever viewport the last pass left.
    auto begin = [&] {
        setViewport(0.0f, 0.0f, 3.0f * size, size);
        device->BeginRenderPass(&target, 1, 0, depth, clearFlags, m_frame.clearColour, 0.0f, 0.0f, 0, 0, -1);
    };
    // Either one render pass encloses all the slots or, with multiPass, each slot has its own; the
    // matching EndRenderPass calls test the same flag.
    if (!multiPass)
        begin();

    // Left edge of the current slot as a fraction of the map's width, the sum of the shares before
    // it.
    float start = 0.0f;
    for (int slot = 0; slot < slots; ++slot) {
        View* const view = m_frame.shadowViews[player][slot];
        const float share = shadows.atlasShares[slot];
        if (multiPass)
            begin();
        if (view) {
            // With a size of 512, a start of 0.5 and a share of 0.25, the slot begins at x = 768
            // and is 384 wide.
            view->SetViewport(3.0f * size * start, 0.0f, 3.0f * size * share, size);
            SetActiveView(view, 0, 0);
            if (shadows.matricesReady) {
                // Called before the slot's matrices are copied into the camera, so that a refit is
                // part of what is copied.
                shadows.RefitFarCascade(player, slot);
                const int i = ShadowSetup::Index(player, slot);
                view->camera.SetViewMatrix(shadows.lightView[i]);
                view->camera.SetProjectionMatrix(shadows.projection[i]);
            }
            // Needed in both modes, as begin left the viewport covering the whole map.
            setViewport(view->viewport[0], view->viewport[1], view->viewport[2], view->viewport[3]);
        }
        if (multiPass)
            device->EndRenderPass();
        // Advances even when the slot has no view, which keeps the later slots in their places.
        start += share;
    }
    if (!multiPass)
        device->EndRenderPass();

    device->cullMirroring = 0;
    ReapplyCullMode(device);
    if (gfx)
        gfx->renderPhase = 0;
}

} // namespace Morvek
