// The per-frame renderer: the one renderer object of the process. Its core
// (Frame/RendererCore.h: the frame context, the named views, the bound
// targets) is what the layers below reach; on top of it the renderer sets
// up the screen layout, runs the sky fade and renders the frame with the
// visibility system and the environment.
#pragma once

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

namespace Morvek {

class MorvekRenderer : public RendererCore {
public:
    static MorvekRenderer* Create(); // makes the process-wide renderer once and returns it

    MorvekRenderer();
    virtual ~MorvekRenderer();        // destroys every registered view
    MorvekRenderer(const MorvekRenderer&) = delete;
    MorvekRenderer& operator=(const MorvekRenderer&) = delete;

    // Builds the screen layout, views and targets for the players.
    void Init(int players, bool split, int dynamicDrawSize, bool resetRenderItems);
    virtual void Think(float dt);     // the think pass: the sky fade
    virtual void RenderFrame(float dt);
    virtual void ClearSubmissionFlags();
    virtual void WorldUnload();       // clear colour, sky fade and current camera back to their start
    void UpdateSkyFade(float dt);

    void RefreshViewSectors();        // every registered view locates its camera's sector
    // Each player's scene view locates its camera's sector; the main view's
    // becomes the camera sector the environment blend reads, and its camera
    // the current camera record whose eye the blend measures from.
    void LocatePlayerViewSectors();
    // The player views locate their sectors and the main view walks the
    // portals from its camera now, so that a submission that comes before
    // this frame's views have walked (the first frame after a world load,
    // when no walk has run yet) finds the sectors it sees stamped visible.
    void WalkMainViewSectors();
    Camera* GetCurrentCamera() const { return m_currentCamera; }
    void SetCurrentCamera(Camera* camera) { m_currentCamera = camera; }
    float skyFadeOutRate = 1.0f, skyFadeInRate = 1.0f;

private:
    Camera* m_currentCamera = nullptr;
    uint32_t m_reserved = 0;
    int m_players = 1;
    bool m_split = false;
    int m_dynamicDrawSize = 0;
    bool m_dynamicDrawStarted = false;   // Init started the immediate-mode buffers; they end with the renderer
};

extern MorvekRenderer* gpMorvekRenderer; // null until created

// The renderer's RefreshViewSectors; nothing before the renderer exists.
void RefreshViewSectors();
// The sector tables emptied, then every view forgets the sector it was in
// (world unload and device shutdown).
void ResetVisibilitySectors();

} // namespace Morvek
