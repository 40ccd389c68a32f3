// The per-frame renderer: the one renderer object of the process with its
// frame context, the registry of named views, the sky fade and the frame it
// renders.
#pragma once

#include "JovTech/Core/LibJOV/Binder.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

class View;
struct DepthBuffer;

// The camera the renderer draws the current view with.
struct CameraRecord {
    VintraMath::Mat44 view, projection, viewProjection;
    VintraMath::Mat44 cameraToWorld;     // rows: X, Y, Z (the viewing axis), then the eye
    VintraMath::V4 eye{0, 0, 0, 1};
};
CameraRecord& GetCurrentCameraRecord();
void GetScreenViewport(int* x, int* y, int* width, int* height);  // 0, 0 and the back buffer's size

class MorvekRenderer {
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
    void RenderShadowMaps(int player);   // the casters of the player's shadow slots into "[ShadowMap]"
    virtual void ClearSubmissionFlags();
    virtual void WorldUnload();       // clear colour, sky fade and current camera back to their start
    void UpdateSkyFade(float dt);

    void RegisterView(View* view);    // the map keeps the newest view of a name, the list every view
    View* LookupView(uint32_t nameCrc) const;              // null when no view has the name
    View* GetPlayerView(int slot) const;                   // view slot i of the frame context, null outside
    const std::vector<View*>& GetViews() const { return m_viewList; }
    void RefreshViewSectors();        // every registered view locates its camera's sector
    // Each player's scene view locates its camera's sector; the main view's
    // becomes the camera sector the environment blend reads, and its camera
    // the current camera record whose eye the blend measures from.
    void LocatePlayerViewSectors();
    FrameContext& GetFrameContext() { return m_frame; }
    Camera* GetCurrentCamera() const { return m_currentCamera; }
    void SetCurrentCamera(Camera* camera) { m_currentCamera = camera; }
    float GetSkyFade() const { return m_skyFade; }
    View* GetMainView() const { return m_frame.viewSlots[kSceneViewSlot]; }

    // Binds a depth surface under its name; one bound there before gives its surface back first.
    void BindDepthSurface(const char* name, DepthBuffer* surface);

    Binder<RenderTargetManager::RenderTarget*> targetBinder;   // render targets by name ("[Scene]")
    Binder<DepthBuffer*> depthBinder;                          // depth surfaces by name ("[SceneDepthSurface]")
    bool skipMainPass = false;
    float nearClip = 0.15f, farClip = 1000.0f;   // "NearClip", "FarClip"
    float skyFadeOutRate = 1.0f, skyFadeInRate = 1.0f;

private:
    Camera* m_currentCamera = nullptr;
    FrameContext m_frame;
    float m_skyFade = 1.0f;
    uint32_t m_reserved = 0;
    int m_players = 1;
    bool m_split = false;
    int m_dynamicDrawSize = 0;
    bool m_dynamicDrawStarted = false;   // Init started the immediate-mode buffers; they end with the renderer
    std::map<uint32_t, View*> m_viewMap;
    std::vector<View*> m_viewList;
    std::vector<DepthBuffer*> m_depthSurfaces;   // bound ones, whose surfaces go back with the renderer
};

extern MorvekRenderer* gpMorvekRenderer; // null until created

// The renderer's RefreshViewSectors; nothing before the renderer exists.
void RefreshViewSectors();
// The sector tables emptied, then every view forgets the sector it was in
// (world unload and device shutdown).
void ResetVisibilitySectors();

} // namespace Morvek
