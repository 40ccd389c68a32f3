// Layer Frame/ (library morvek_frame): the frame: the renderer core with
// its frame context, view activation, the scene and shadow passes,
// post-process, composition, render targets and the immediate batches.
//
// Morvek::RendererCore: the renderer's frame-level core, what the frame and
// the layers above it reach the renderer through: the frame context, the
// registry of named views, the render targets and depth surfaces bound by
// name, the clip planes and the sky fade. The front object (MorvekRenderer)
// is one; the layers find the current one through GetRendererCore, a lookup
// the front object installs.
#pragma once

#include "JovTech/Core/LibJOV/Binder.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Morvek {

class View;
struct DepthBuffer;

class RendererCore {
public:
    RendererCore();
    RendererCore(const RendererCore&) = delete;
    RendererCore& operator=(const RendererCore&) = delete;

    void RegisterView(View* view);    // the map keeps the newest view of a name, the list every view
    View* LookupView(uint32_t nameCrc) const;              // null when no view has the name
    View* GetPlayerView(int slot) const;                   // view slot i of the frame context, null outside
    const std::vector<View*>& GetViews() const { return m_viewList; }
    FrameContext& GetFrameContext() { return m_frame; }
    float GetSkyFade() const { return m_skyFade; }
    View* GetMainView() const { return m_frame.viewSlots[kSceneViewSlot]; }
    void RenderShadowMaps(int player);   // the casters of the player's shadow slots into "[ShadowMap]"

    // Binds a depth surface under its name; one bound there before gives its surface back first.
    void BindDepthSurface(const char* name, DepthBuffer* surface);

    Binder<RenderTargetManager::RenderTarget*> targetBinder;   // render targets by name ("[Scene]")
    Binder<DepthBuffer*> depthBinder;                          // depth surfaces by name ("[SceneDepthSurface]")
    bool skipMainPass = false;
    float nearClip = 0.15f, farClip = 1000.0f;   // "NearClip", "FarClip"

protected:
    ~RendererCore() = default;

    FrameContext m_frame;
    float m_skyFade = 1.0f;
    std::map<uint32_t, View*> m_viewMap;
    std::vector<View*> m_viewList;
    std::vector<DepthBuffer*> m_depthSurfaces;   // bound ones, whose surfaces go back with the renderer
};

// The renderer's core, or null while there is no renderer.
RendererCore* GetRendererCore();
// Installed by the front object: the lookup GetRendererCore answers with.
void SetRendererCoreLookup(RendererCore* (*lookup)());

} // namespace Morvek
