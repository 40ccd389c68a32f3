/*
 * Brings the renderer up and down and holds settings that other layers read. CreateDevice must
 * succeed before Init does anything; Init then makes the query store, sets up the renderer if one
 * exists, loads the materials and, when enabled, starts the IBL. Shutdown releases those frame
 * objects before the device and empties the sector tables last. The per-frame calls mark the frame
 * open or closed, hand out frame ids and set the sampler states again. Free functions that go
 * through gpMorvekGfx do nothing while it is null.
 */
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Device/OcclusionQueryStore.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

MorvekGfx* gpMorvekGfx = nullptr;

MorvekGfx::MorvekGfx()
{
    // The lookup reads the global at each call, so it yields null until gpMorvekGfx is assigned;
    // constructing the object does not assign it.
    SetGfxStateLookup([]() -> GfxState* { return gpMorvekGfx; });
}

MorvekGfx::~MorvekGfx()
{
    for (PropertyPatch* node : m_overridePool)
        delete node;
    ReleaseClothRings();
    // Shutdown also resets the visibility sectors. Without a device only the frame objects are
    // left to release.
    if (m_hasDevice)
        Shutdown();
    else
        ReleaseFrameObjects();
}

// Can be called repeatedly: the flag and the nulled pointer turn a second call into a no-op. The
// store is tested apart from m_initialised because SetQueryStore can supply one without Init.
void MorvekGfx::ReleaseFrameObjects()
{
    if (m_initialised)
        GetIBL()->ReleaseSetup();   // its targets and surfaces go back before the device
    m_initialised = false;
    if (m_queryStore) {
        m_queryStore->Release();
        delete m_queryStore;
        m_queryStore = nullptr;
    }
}

bool MorvekGfx::Shutdown()
{
    ReleaseFrameObjects();
    bool result = true;
    if (m_hasDevice) {
        // The result stays true when there was no device to shut down, so a second Shutdown also
        // reports success.
        result = Device::Instance()->Shutdown();
        m_hasDevice = false;
    }
    ResetVisibilitySectors();
    return result;
}

void MorvekGfx::SetQueryStore(OcclusionQueryStore* store)
{
    // Handing in the store already held must not free it, as the same pointer is kept below. Null
    // simply drops the current store.
    if (m_queryStore && m_queryStore != store) {
        m_queryStore->Release();
        delete m_queryStore;
    }
    m_queryStore = store;
}

bool MorvekGfx::CreateDevice(const DeviceSettings& settings)
{
    DeviceSettings device = settings;
    // Done before the range check, so in mode 2 the caller's width and height don't matter, even
    // when they are 0.
    if (device.displayMode == 2)
        device.width = device.height = 8;
    if (device.width <= 0 || device.height <= 0 || device.width > kMaxBackBuffer || device.height > kMaxBackBuffer)
        return false;
    if (device.title.size() > 150)
        device.title.resize(150);

    // The renderer's start-up: the set-up record with the three target
    // entries (window, colour, depth) of the back-buffer size, the device,
    // then the render-state table defaults matching the device's own.
    const uint32_t width = static_cast<uint32_t>(device.width), height = static_cast<uint32_t>(device.height);
    // params only points at this array, so it has to stay alive until Init below has returned.
    const DeviceTargetEntry targets[3] = {
        {kTargetWindow, width, height, 32}, {kTargetColour, width, height, 32}, {kTargetDepth, width, height, 32}};
    DeviceInitParams params;
    params.windowMode = device.displayMode == 2 ? kDeviceBatchWindow : device.windowed ? kDeviceWindowed : kDeviceFullScreen;
    params.windowStyle = kWindowBorder | kWindowCaption | kWindowSystemMenu;
    params.targetCount = 3;
    params.targets = targets;
    Device* hardware = Device::Instance();
    if (!hardware->Init(params, nullptr, 0, device.title.c_str())) {
        hardware->Shutdown();
        return false;
    }
    hardware->SetDefaultRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    hardware->SetDefaultRenderState(D3DRS_ZENABLE, TRUE);
    // The greater depth wins, so near surfaces must hold the larger values and a depth clear has
    // to use the small end of the range.
    hardware->SetDefaultRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    hardware->SetDefaultRenderState(D3DRS_DITHERENABLE, FALSE);
    hardware->SetDefaultRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    hardware->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    hardware->SetDefaultRenderState(D3DRS_STENCILENABLE, FALSE);
    // Stored only on success, and with the adjustments made above (the 8 x 8 size, the shortened
    // title). The back-buffer size is read from the device instead, so the two may differ.
    m_device = device;
    backBufferWidth = static_cast<int>(hardware->GetBackBufferWidth());
    backBufferHeight = static_cast<int>(hardware->GetBackBufferHeight());
    wideScreen = hardware->IsWideScreen();
    m_hasDevice = true;
    // The first NextFrameId after this returns 2.
    frameCounter = 1;
    return true;
}

bool MorvekGfx::Init()
{
    if (!m_hasDevice)
        return false;
    if (m_initialised)
        return true;
    // Set ahead of the work below, so a repeated Init returns early. A renderer created after this
    // point is therefore not set up by calling Init again.
    m_initialised = true;
    m_queryStore = new OcclusionQueryStore;
    m_queryStore->Init();
    // A reset of the sector tables leaves every model instance to take its sectors anew.
    SetSectorResetHook(&GameVisibilitySystem::RelocateModelInstances);
    if (gpMorvekRenderer)
        gpMorvekRenderer->Init(playerCount, splitLayout, dynamicDrawSize, true);
    LoadDefaultMaterials();
    if (gpMorvekRenderer)
        gpMorvekRenderer->GetFrameContext().CreatePostMaterials();
    if (iblEnabled)
        GetIBL()->Init();
    m_highlightCount = m_latchedCount = 0;
    std::fill(std::begin(m_highlights), std::end(m_highlights), nullptr);
    std::fill(std::begin(m_latched), std::end(m_latched), nullptr);
    return true;
}

uint32_t MorvekGfx::NextFrameId()
{
    uint32_t id = frameCounter + 1;
    // Wraps before the two highest values: after 0xFFFFFFFD the sum is 0xFFFFFFFE, which becomes
    // 1, so 0 is skipped too.
    if (id == 0xFFFFFFFEu)
        id = 1;
    frameCounter = id;
    m_frameId = id;
    return id;
}

// Only the shadow materials depend on shadows being enabled; the views are created and the targets
// marked ready either way. Does nothing without a renderer.
void MorvekGfx::RebuildShadowPasses()
{
    MorvekRenderer* const renderer = gpMorvekRenderer;
    if (!renderer)
        return;
    FrameContext& frame = renderer->GetFrameContext();
    frame.CreatePostMaterials();
    if (frame.shadows.enabled)
        frame.CreateShadowMaterials();
    frame.CreateShadowViews();
    frame.shadows.targetsReady = true;
}

AssetCatalogItem* MorvekGfx::LoadAndWireMaterialGlobal(const char* name)
{
    return LoadAndWireMaterial(name);
}

void MorvekGfx::BeginFrame()
{
    m_frameOpen = true;
    if (m_queryStore)
        m_queryStore->BeginFrame();
}

void MorvekGfx::EndFrame()
{
    m_frameOpen = false;
}

void MorvekGfx::UpdateFrame(float timeStep)
{
    GetRenderGlobals().accumulatedTime += timeStep;
    Device* device = Device::Instance();
    // Puts the first eight stages back to the same filtering and wrapping, so sampler changes made
    // by earlier drawing don't carry past this call. maxAnisotropy is read anew here, which is how
    // a changed setting takes effect.
    for (uint32_t stage = 0; stage < 8; ++stage) {
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, maxAnisotropy);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

// The value and time are ignored: callers change the setting first, and this derives the constants
// from what is stored. The name is tested for null before strcmp, which can't take one.
void MorvekGfx::RefreshRenderSettings(const char* name, float, float)
{
    if (name && std::strcmp(name, "Distortion") == 0)
        fx::GetWindSettings().Apply(0.0f);
    if (gpMorvekRenderer)
        gpMorvekRenderer->GetFrameContext().RefreshHdrConstants();
}

void SetHudEnabled(bool on)
{
    if (gpMorvekGfx)
        gpMorvekGfx->hudEnabled = on;
}

void SetPositionDistortionEnabled(bool on)
{
    // Held in the display frame state rather than the front object, so this works while
    // gpMorvekGfx is null.
    GetDisplayFrameState().positionDistortion = on;
}

void ClearTargets(uint32_t flags, float red, float green, float blue, float alpha, float depth, float stencil)
{
    Device::Instance()->Clear(flags, red, green, blue, alpha, depth, stencil);
}

void RefreshRenderSettings(const char* name, float value, float time)
{
    if (gpMorvekGfx)
        gpMorvekGfx->RefreshRenderSettings(name, value, time);
}

void MorvekGfx::SetWindowPosition(int x, int y)
{
    windowX = x;
    windowY = y;
}

void MorvekGfx::SetViewportOverride(int x, int y, int width, int height)
{
    // The flag stays set after the call; calling again only replaces the rectangle.
    viewportOverride = true;
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
}

} // namespace Morvek
