/*
 * Renders the frame from the players' views and keeps what lasts between frames, such as the sky
 * fade and the sector each view is in. Init sets the layout and starts the immediate-mode buffers.
 * RenderFrame refreshes the settings, runs visibility and the player rendering for each camera
 * pass, then composes the result once. The sector functions locate views and feed the shared
 * sector system, and the free functions reach the renderer through gpMorvekRenderer.
 */
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameVisibility.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVisibility.h"

#include <algorithm>

namespace Morvek {

MorvekRenderer* gpMorvekRenderer = nullptr;

MorvekRenderer* MorvekRenderer::Create()
{
    // Only Create stores the global; the constructor leaves it alone. The destructor clears it, so
    // a later Create makes a new renderer.
    if (!gpMorvekRenderer)
        gpMorvekRenderer = new MorvekRenderer;
    return gpMorvekRenderer;
}

MorvekRenderer::MorvekRenderer()
{
    SetRendererCoreLookup([]() -> RendererCore* { return gpMorvekRenderer; });
}

MorvekRenderer::~MorvekRenderer()
{
    if (gpMorvekRenderer == this)
        gpMorvekRenderer = nullptr;   // nothing may walk the views freed here
    for (View* view : m_viewList)
        delete view;
    // The immediate-mode buffers belong to the device this renderer drew
    // with; a later renderer starts its own.
    if (m_dynamicDrawStarted)
        ShutdownDynamicDraw();
    // The binder frees the records; their surfaces go back here.
    for (DepthBuffer* surface : m_depthSurfaces)
        surface->Release();
}

void MorvekRenderer::Init(int players, bool split, int dynamicDrawSize, bool resetRenderItems)
{
    if (resetRenderItems)
        InitRenderItemPool();
    SetSceneItemDrawer(GetVisibilityItemDrawer());
    m_skyFade = skyFadeOutRate = skyFadeInRate = 1.0f;
    m_currentCamera = nullptr;
    m_players = players;
    m_split = split;
    m_dynamicDrawSize = dynamicDrawSize;
    m_frame.playerCount = players;
    m_frame.splitOrientation = split;
    m_frame.ResetLayout();
    // A size of 0 or less picks the default. The result is kept so that the destructor shuts the
    // buffers down only if they started.
    m_dynamicDrawStarted = InitDynamicDraw(dynamicDrawSize > 0 ? uint32_t(dynamicDrawSize) : kDefaultDynamicDrawSize);
}

void MorvekRenderer::Think(float dt)
{
    UpdateSkyFade(dt);
}

// Moves the fade by a share of the remaining distance, so it slows as it nears its end. With a
// rate of 1 and dt 0.1, a fade in from 0 gives 0.1, then 0.19.
void MorvekRenderer::UpdateSkyFade(float dt)
{
    if (m_frame.skyVisible) {
        m_skyFade += dt * skyFadeInRate * (1.0f - m_skyFade);
        // The easing only approaches 1, so the last step is a snap.
        if (m_skyFade > 0.999f)
            m_skyFade = 1.0f;
    } else {
        m_skyFade += dt * skyFadeOutRate * (0.0f - m_skyFade);
        // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
        if (!(m_skyFade >= 0.001f))
            m_skyFade = 0.0f;
    }
    // A long frame can overshoot: when dt times the rate exceeds 1, the step goes past its target.
    m_skyFade = std::clamp(m_skyFade, 0.0f, 1.0f);
    // Environment transitions ramp the effective value; otherwise it follows the setting.
    if (fx::gpTransitionManager)
        fx::gpTransitionManager->SetBaseValue(&m_frame.settings.motionBlurEffective, m_frame.settings.motionBlurEnabled, 0);
}

void MorvekRenderer::RenderFrame(float dt)
{
    MorvekGfx* gfx = gpMorvekGfx;
    FrameContext& frame = m_frame;
    // Repeated each frame while reflections are off, so the targets don't keep an old reflection.
    if (!frame.settings.reflectionsEnabled) {
        FrameContext::ClearTarget(frame.targets.reflection);
        FrameContext::ClearTarget(frame.targets.reflectionBlur);
    }
    frame.RefreshFrameSettings(dt);
    // A one-shot request: the flag is lowered here, so the item flags are reset once per request.
    if (uint8_t* const reset = GameVisibilitySystem::ResetRequestedFlag(); *reset != 0) {
        *reset = 0;
        ResetRenderItemFrameFlags();
    }
    GameVisibilitySystem::ResetViews();

    // A loading or movie screen draws its own frames: no view, no composition.
    if (!gfx || !gfx->screenDrawing) {
        const bool multiPass = gfx && gfx->multiPass;
        // Without multi-pass, or with a count of 1 or less, the loop still runs once.
        const int passes = multiPass && gfx->passCount > 1 ? gfx->passCount : 1;
        if (multiPass)
            gfx->occlusionCulling = false;
        gMultiPassCamera.passCountCopy = gMultiPassCamera.passCount = passes;
        View* first = frame.viewSlots[kSceneViewSlot];
        for (int pass = 0; pass < passes; ++pass) {
            gMultiPassCamera.passIndex = pass;
            frame.ApplyMultiPassCamera(&gMultiPassCamera, first);
            if (multiPass)
                frame.shadows.Update();
            GameVisibilitySystem::ResetViews();
            // The order matters: the views are prepared and registered before the visibility
            // update, and the players are rendered from its outcome.
            frame.PrepareViews();
            RegisterPlayerViews(frame);
            GameVisibilitySystem::Update();
            for (int player = 0; player < frame.playerCount; ++player)
                frame.RenderPlayer(player, dt);
            // Undone after every pass, the last included, so neither the next pass nor later code
            // starts from a camera altered for one pass.
            if (passes > 1 && first)
                first->camera = gMultiPassCamera.camera;
        }
        frame.ComposeAndDrawUi();
    }
    RestoreInstanceVisibilityFlags();
    // Only the slot is emptied; the view is not deleted. This also happens on frames drawn by a
    // loading or movie screen, so the view has to be placed again for each frame.
    frame.viewSlots[kOneFrameViewSlot] = nullptr;
}
void MorvekRenderer::ClearSubmissionFlags() {}

void MorvekRenderer::WorldUnload()
{
    m_frame.ResetClearColour();
    if (fx::gpTransitionManager)
        fx::gpTransitionManager->ClearBaseValues(0);
    m_skyFade = skyFadeOutRate = skyFadeInRate = 1.0f;
    m_currentCamera = nullptr;
    ClearReflectorGroups();   // groups list instances the unload frees
    GetIBL()->ReleaseProbes();
}

void MorvekRenderer::RefreshViewSectors()
{
    for (View* view : m_viewList)
        if (view)
            LocateViewSector(*view);
}

void MorvekRenderer::LocatePlayerViewSectors()
{
    // Player views sit in consecutive slots from kSceneViewSlot. The second bound keeps a large
    // playerCount within the player slots, and empty slots are skipped.
    for (int player = 0; player < m_frame.playerCount && player < kMaxPlayers; ++player)
        if (View* view = m_frame.viewSlots[kSceneViewSlot + player])
            LocateViewSector(*view);
    // The environment blend runs before any view of this frame is active: it
    // measures portal distances from the current camera, so that is the main
    // view's, the one whose sector it blends from.
    if (const View* main = GetMainView()) {
        // Read after the loop, so a main view located there passes on its new sector. The value
        // may be null when no sector was found.
        GetSectorSystem().cameraSector = main->currentSector;
        SetCurrentCameraRecord(*main);
    }
}

void MorvekRenderer::WalkMainViewSectors()
{
    LocatePlayerViewSectors();
    // Without a main view or a sector to start from there is no walk, and the visit stamp stays as
    // it was.
    if (View* main = GetMainView(); main && main->currentSector) {
        // Raised before the walk so that marks left by an earlier walk no longer count as current.
        ++GetSectorSystem().visitStamp;
        UpdateVisibleSectors(main->camera, main->currentSector);
    }
}

void RefreshViewSectors()
{
    if (gpMorvekRenderer)
        gpMorvekRenderer->RefreshViewSectors();
}

void ResetVisibilitySectors()
{
    // The tables are emptied first, so that the views then look themselves up in empty tables. The
    // other way round they would find their old sectors again and keep them.
    ResetSectors();
    RefreshViewSectors();
}

} // namespace Morvek
