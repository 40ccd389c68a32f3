// The renderer's front object: the device it draws with, the window's place,
// the frame sequence (begin, end, frame id) and the settings the engine
// copies in at start-up.
//
// The front object sits above every layer of the renderer (the folders
// beside it); the layers read its settings through GfxState
// (Device/GfxState.h), which the front object installs itself as.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "platform/d3d9/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class OcclusionQueryStore;
struct PropertyPatch;

// Flags of the immediate-mode quads.
enum : uint32_t {
    kQuadAdditive = 0x1,     // additive blending (else blended over)
    kQuadWorldSpace = 0x2,   // else in screen pixels
    kQuadCentred = 0x4,      // textured rectangles and sprites centred on the point
};

// What the device is created with.
struct DeviceSettings {
    std::string title;            // the window title, at most 150 characters
    int width = 0, height = 0;    // back buffer
    int bitsPerPixel = 32;
    bool windowed = true;
    int displayMode = 0;          // 2: an off-screen 8 x 8 device
    int windowX = 100, windowY = 100;
    int scratchSize = 0;
};

class MorvekGfx : public GfxState {
public:
    static constexpr int kMaxBackBuffer = 16384;

    MorvekGfx();
    virtual ~MorvekGfx();

    // Creates the rendering device (Morvek::Device) in its window. False
    // when it cannot be made: a back buffer of no size or larger than the
    // device supports, or a device the Direct3D layer refuses. The
    // destructor shuts the device down again.
    virtual bool CreateDevice(const DeviceSettings& settings);
    virtual bool Init();                 // false before a device exists
    // Undoes Init and CreateDevice: the query store and the device go, the
    // sector tables are emptied and the views forget their sectors; the
    // device's result.
    bool Shutdown();
    virtual void BeginFrame();
    virtual void EndFrame();
    uint32_t NextFrameId();              // 1 … 0xFFFFFFFD, never 0 or the two highest values
    virtual void UpdateFrame(float dt);
    // Finds the material, pins it, marks it and its item in use (global) and
    // wires it at once; null when the catalog has no such material.
    AssetCatalogItem* LoadAndWireMaterialGlobal(const char* name);
    void LoadDefaultMaterials();         // the fixed material set; names not in the catalog are skipped
    void RebuildShadowPasses();          // after the materials: the shadow views, then shadow targets ready
    AssetCatalogItem* GetColOpaqueMaterial();   // the default set's, else an override of "ColOpaque.material"
    AssetCatalogItem* GetColAlphaMaterial();    // the default set's, else an override of "ColAlpha.material"
    // Immediate-mode and debug drawing (ImmediateDraw.cpp). Each service
    // opens an immediate batch; when none can be had it draws nothing.
    void DrawMaterialQuad(const char* name, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                          const D3DXVECTOR2 texCoords[4], const VintraMath::Vec4& colour, uint32_t flags,
                          uint32_t drawListBits, float depth);
    void DrawTexture(const char* name, AssetCatalogItem* texture, float x, float y, float scaleX, float scaleY,
                     float centringScale, const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits);
    void DrawSprite(const char* name, AssetCatalogItem* texture, float x, float y, float scale,
                    const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits);
    void DrawDebugLine(const char* name, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                       const VintraMath::Vec4& fromColour, const VintraMath::Vec4& toColour, bool translucent);
    // A circle around the draw matrix's origin in its plane y = 0.
    void DrawDebugCircle(const char* name, float radius, const VintraMath::Vec4& centreColour,
                         const VintraMath::Vec4& edgeColour, bool outline, bool translucent);
    void DrawDebugCircleTransformed(const char* name, float radius, const VintraMath::Vec4& centreColour,
                                    const VintraMath::Vec4& edgeColour, bool outline, const VintraMath::Mat44* matrix,
                                    bool translucent);
    AssetCatalogItem* DrawSetup(AssetCatalogItem* texture, uint32_t flags); // the material of the next quad, or null
    // A material value (at most 16 bytes) the next immediate batch draws with.
    PropertyPatch* OverrideDynamicDrawMaterialProperty(void* destination, const void* source, uint32_t length);
    void EnsureImmediateMaterials();
    void ResetDynamicOverrides() { m_dynamicOverrideCount = 0; } // the render submission hands the nodes out again
    size_t GetDynamicOverridePoolSize() const { return m_overridePool.size(); }
    PropertyPatch* GetDynamicOverrides() const { return m_dynamicOverrides; }
    AssetCatalogItem* GetImmediateTextureMaterial() const { return m_immediateTextureWired; }
    AssetCatalogItem* GetImmediateColourMaterial() const { return m_immediateColourWired; }
    // Re-derives what the frame computes from its settings after one of
    // them changed: the wind's push and wave values when name is
    // "Distortion", and in every case the frame's derived post-process
    // constants. A null name stands for no particular setting.
    void RefreshRenderSettings(const char* name, float value, float time);
    void SetWindowPosition(int x, int y);
    void SetViewportOverride(int x, int y, int width, int height);

    bool HasDevice() const { return m_hasDevice; }
    const DeviceSettings& GetDeviceSettings() const { return m_device; }
    bool IsFrameOpen() const { return m_frameOpen; }
    bool IsInitialised() const { return m_initialised; }
    void SetQueryStore(OcclusionQueryStore* store);   // takes it over (a device made outside CreateDevice); the old one is released and freed

private:
    void ReleaseFrameObjects();   // what Init made: the IBL set-up and the query store

    bool m_hasDevice = false;
    bool m_frameOpen = false;
    bool m_initialised = false;
    AssetCatalogItem* m_colAlphaOverride = nullptr;
    AssetCatalogItem* m_colOpaqueOverride = nullptr;
    DeviceSettings m_device;
    // Immediate-mode drawing.
    AssetCatalogItem* m_immediateTexture = nullptr;      // "TexColAlphaOverride"
    AssetCatalogItem* m_immediateTextureWired = nullptr;
    AssetCatalogItem** m_baseTextureValue = nullptr;
    int* m_textureDestBlend = nullptr;
    AssetCatalogItem* m_immediateColour = nullptr;       // "ColAlphaOverride"
    AssetCatalogItem* m_immediateColourWired = nullptr;
    int* m_colourDestBlend = nullptr;
    float m_lastSpriteWidth = 0.0f, m_lastSpriteHeight = 0.0f;
    PropertyPatch* m_dynamicOverrides = nullptr;
    std::vector<PropertyPatch*> m_overridePool;          // grows by 100 nodes, never shrinks
    uint32_t m_dynamicOverrideCount = 0;
};

extern MorvekGfx* gpMorvekGfx; // the renderer front object; null until the engine creates it

// The front object's settings refresh (nothing without a front object).
void RefreshRenderSettings(const char* name, float value, float time);

// Front-object switches (nothing without a front object): the players' UI,
// and the displays' position distortion.
void SetHudEnabled(bool on);
void SetPositionDistortionEnabled(bool on);

// Clears the device's current targets (kClearTarget, kClearDepth and
// kClearStencil of the flags) to the colour, depth and stencil value; the
// loading and movie screens clear with it around their own drawing.
void ClearTargets(uint32_t flags, float red, float green, float blue, float alpha, float depth, float stencil);

// The drawing services on the front object (nothing without one).
void DrawMaterialQuad(const char* name, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                      const D3DXVECTOR2 texCoords[4], const VintraMath::Vec4& colour, uint32_t flags); // lists 0, depth 0
void DrawTexture(const char* name, AssetCatalogItem* texture, float x, float y, float scaleX, float scaleY, float centringScale,
                 const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits);
void DrawSprite(const char* name, AssetCatalogItem* texture, float x, float y, float scale, const VintraMath::Vec4* colour,
                uint32_t flags, uint32_t drawListBits);
// Translucent when the product of the two alphas is below 1.
void DrawDebugLine(const char* name, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                   const VintraMath::Vec4& fromColour, const VintraMath::Vec4& toColour);
// Translucent when the alpha of the edge colour (outline) or of the centre colour (disc) is below 1.
void DrawDebugCircle(const char* name, float radius, const VintraMath::Vec4& centreColour, const VintraMath::Vec4& edgeColour,
                     bool outline);
void DrawDebugCircleTransformed(const char* name, float radius, const VintraMath::Vec4& centreColour,
                                const VintraMath::Vec4& edgeColour, bool outline, const VintraMath::Mat44* matrix);

} // namespace Morvek
