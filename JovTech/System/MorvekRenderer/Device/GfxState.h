#pragma once
// Morvek::GfxState: what the renderer's front object holds that every layer
// below it reads: the settings the engine copies in at start-up, the frame
// id, the occlusion query store, the switches the frame's passes set and
// the targeting highlight lists. The front object (MorvekGfx) is one; the
// layers reach the current one through GetGfxState, a lookup the front
// object installs, since they cannot link the front object itself.

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class ModelInstance;
class OcclusionQueryStore;

class GfxState {
public:
    GfxState();
    GfxState(const GfxState&) = delete;
    GfxState& operator=(const GfxState&) = delete;

    uint32_t GetFrameId() const { return m_frameId; }
    OcclusionQueryStore* GetQueryStore() const { return m_queryStore; }   // made by the front object's Init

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
    int32_t platformKind = 1;           // what the device renders for: 2 and 3 are the consoles, anything else the desktop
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

protected:
    ~GfxState() = default;

    OcclusionQueryStore* m_queryStore = nullptr;
    int m_highlightCount = 0;
    ModelInstance* m_highlights[kMaxHighlights] = {};
    int m_latchedCount = 0;
    ModelInstance* m_latched[kMaxHighlights] = {};
    uint32_t m_frameId = 0;
};

// The front object's state, or null while there is none.
GfxState* GetGfxState();
// Installed by the front object: the lookup GetGfxState answers with.
void SetGfxStateLookup(GfxState* (*lookup)());

// The screen's viewport: 0, 0 and the back buffer's size (0 by 0 without a front object).
void GetScreenViewport(int* x, int* y, int* width, int* height);

} // namespace Morvek
