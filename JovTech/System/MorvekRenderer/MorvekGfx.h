// The renderer's front object: the device it draws with, the window's place,
// the frame sequence (begin, end, frame id) and the settings the engine
// copies in at start-up.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "platform/d3d9/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

class ModelInstance;
class OcclusionQueryStore;
struct ImmediatePrimitive;
struct PropertyPatch;
struct TextureResource;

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

class MorvekGfx {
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
    // The position and mask textures of a model's morph targets, entered in
    // the catalog under their names; scale gets the texel-to-coordinate
    // factors (1/512, 1/position rows, 1/512, 1/mask rows).
    void CreateMorphTextures(const char* positionName, const char* maskName, uint32_t positionFloatCount,
                             const float* positions, AssetCatalogItem** positionItem, TextureResource** positionTexture,
                             uint32_t maskByteCount, const uint8_t* masks, AssetCatalogItem** maskItem,
                             TextureResource** maskTexture, VintraMath::Vec4* scale);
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
    // The two steps that turn a flushed batch into its render item.
    void PrepareBatchRenderItem(ImmediatePrimitive* slot, AssetCatalogItem* material, uint32_t drawListBits,
                                PropertyPatch* overrides, bool screenSpace);
    bool SetBatchDrawParams(ImmediatePrimitive* slot, AssetCatalogItem* material, uint32_t drawListBits,
                            PropertyPatch* overrides, const float* bounds);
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
    uint32_t GetFrameId() const { return m_frameId; }
    bool IsFrameOpen() const { return m_frameOpen; }
    bool IsInitialised() const { return m_initialised; }
    OcclusionQueryStore* GetQueryStore() const { return m_queryStore; }   // made by Init
    void SetQueryStore(OcclusionQueryStore* store);   // takes it over (a device made outside CreateDevice); the old one is released and freed

    // The instances drawn with the targeting highlight, at most 256, and
    // the copy of them the translucent pass draws.
    static constexpr int kMaxHighlights = 256;
    bool AddModelInstance(ModelInstance* instance);     // false for null or a full list; true when listed
    void RemoveModelInstance(ModelInstance* instance);  // the last entry takes the removed one's place
    void LatchInstanceList();
    void ResetInstanceLists();                          // both lists and both target instances
    int GetHighlightCount() const { return m_highlightCount; }
    ModelInstance* GetHighlight(int i) const { return m_highlights[i]; }
    int GetLatchedHighlightCount() const { return m_latchedCount; }
    ModelInstance* GetLatchedHighlight(int i) const { return m_latched[i]; }
    bool GetOptionA() const { return optionA; }   // camera projections scaled to the depth range
    bool GetOptionB() const { return optionB; }   // read by the model render-item building

    // The device's back buffer (set when the device is made) and whether it is wider than 1.3666666 : 1.
    int backBufferWidth = 0, backBufferHeight = 0;
    bool wideScreen = false;

    float nearPlane = 0.15f, farPlane = 1000.0f;
    float fieldOfView = 45.0f, aspectRatio = 4.0f / 3.0f;
    int loadCounter = 0;
    bool mirror = false;
    bool environmentTransitions = true; // the switch that turns environment transitions off
    int windowX = 100, windowY = 100;
    bool viewportOverride = false;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    int renderLevel = 0;
    float overrideSet[4] = {-1, -1, -1, -1};
    bool passSwitchA = true, passSwitchB = true, passSwitchC = true;
    float scaleValue = 2.0f;
    float effectValues[3] = {1, 1, 1};
    int sampleCount = 1;
    bool supportsMultisample = false;
    int debugFontSize = 0;
    float debugFontColour[4] = {1, 1, 1, 1};
    bool renderInProgress = false;
    bool skipNextRender = false;
    // What a world sets: occlusion culling, and the lights a draw may take
    // (a forced count of 0 or more keeps the world from changing it).
    bool occlusionCulling = false;       // from "OcclusionCulling" (default 0) at construction
    bool bakedLighting = false;          // actors placed only as probe sources load while it is on
    int maxLightCount = 8;
    int forcedLightCount = -1;
    bool optionB = true, optionA = false;
    uint32_t frameCounter = 0;           // the render globals' counter NextFrameId advances
    int playerCount = 1;                 // player views of the screen layout
    bool splitLayout = false;            // players stacked in rows first
    bool iblEnabled = true;              // Init sets up image-based lighting; engine creation copies the start-up switch
    int dynamicDrawSize = 2097152;     // bytes of each of the two immediate-mode vertex buffers
    bool multiPass = false;              // the frame renders passCount passes
    int passCount = 1;
    bool screenDrawing = false;          // a loading or movie screen draws the frames
    bool sceneViewDrawing = false;       // set while the frame draws a player's scene view
    ModelInstance* targetInstance = nullptr;
    ModelInstance* latchedTargetInstance = nullptr;
    AssetCatalogItem* targetingMaterial = nullptr;   // "Shared\ShaderCoded\Targeting.material"
    AssetCatalogItem* movieMaterial = nullptr;       // the movie screens' colour conversion
    AssetCatalogItem* colAlphaMaterial = nullptr;    // debug colour materials
    AssetCatalogItem* colOpaqueMaterial = nullptr;

    // Read by the material system: trimming of render states that a
    // material's flags already imply, and the render phase (2 while a player
    // view is drawn).
    bool clothSwitch = false;            // meshes with cloth data may draw as simulated cloth
    bool stateTrimming = true;
    int renderPhase = 0;                 // none until a pass sets its own
    uint32_t maxAnisotropy = 4;          // applied to every texture stage by UpdateFrame

    // Read by the frame's passes.
    bool clearAlways = false;            // the opaque pass clears even with occlusion culling on
    bool halfResolution = false;         // translucency at half resolution (cleared every frame)
    bool autoHalfResolution = false;     // the frame-time heuristic may switch half resolution
    float halfResLoadThresholdA = 100.0f, halfResLoadThresholdB = 100.0f, halfResAverageThresholdB = 35.0f;
    int halfResPeriodA = 1, halfResPeriodB = 1;
    bool blurComposite = false;          // the half-resolution composite blurs
    bool debugColours = false;           // magenta scene clear, debug reflection clear
    int debugFillMode = 0;               // 1 wireframe, 2 point, else solid
    VintraMath::Vec4 targetColour{1, 1, 1, 1};   // the targeting highlight's colour on the target instance
    VintraMath::Vec4 highlightColour{0, 0, 0, 0}; // its colour on the highlight list, set by whoever fills the list
    bool hudEnabled = true;                       // the players' UI is drawn (SetHudEnabled)
    float sceneWidth = 0, sceneHeight = 0;       // the scene's size, given every frame
    AssetCatalogItem* sceneDepthTexture = nullptr;

private:
    void ReleaseFrameObjects();   // what Init made: the IBL set-up and the query store

    bool m_hasDevice = false;
    bool m_frameOpen = false;
    bool m_initialised = false;
    OcclusionQueryStore* m_queryStore = nullptr;
    AssetCatalogItem* m_colAlphaOverride = nullptr;
    AssetCatalogItem* m_colOpaqueOverride = nullptr;
    int m_highlightCount = 0;
    ModelInstance* m_highlights[kMaxHighlights] = {};
    int m_latchedCount = 0;
    ModelInstance* m_latched[kMaxHighlights] = {};
    uint32_t m_frameId = 0;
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
