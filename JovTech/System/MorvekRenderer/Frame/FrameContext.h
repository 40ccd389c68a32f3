// Morvek::FrameContext: what the renderer's frame works with: the fixed
// view slots, the frame settings, the split-screen layout of one to four
// players and the shadow set-up.
#pragma once

#include "JovTech/System/MorvekRenderer/Frame/AdjustLayersShaderInput.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Frame/ScenePasses.h"
#include "JovTech/System/MorvekRenderer/Frame/ShadowSetup.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

struct Camera;
struct MultiPassCamera;
class RendererCore;
class View;
struct DepthBuffer;
struct TextureResource;

// View slots of the frame context.
enum FrameViewSlot {
    kSceneViewSlot = 0,          // 0–3: "SceneP%d"
    kReflectionViewSlot = 4,     // 4–7: "ReflectionView%d"
    kUIViewSlot = 8,             // 8–11: "UIView%d"
    kFullscreenUIViewSlot = 12,  // "UIFullscreenView"
    kOneFrameViewSlot = 13,      // cleared at the end of every frame
    kViewSlotCount = 14,
};

constexpr int kMaxPlayers = 4;
constexpr int kReflectionViewportSize = 256;

// The sizes derived from a player's viewport.
struct PlayerScreenDimensions {
    PlayerScreenDimensions(int w, int h);

    int width, height;
    int halfWidth, halfHeight;
    int quarterWidth, quarterHeight;
    float texelOffsetFactor = 0.0f;
    float texelOffsets[6];       // the factor × 0.25 / each of the six sizes
};

// The textures of the named targets the passes draw with, looked up by
// name when the layout is bound.
struct FrameTargets {
    TextureResource* depthTex = nullptr;           // "[DepthTex]"
    TextureResource* scene = nullptr;              // "[Scene]"
    TextureResource* scenePreRefract = nullptr;    // "[ScenePreRefract]"
    TextureResource* hdrTexScaled = nullptr;       // "[hdrTexScaled]"
    TextureResource* depthDown = nullptr;          // "[depthDownTexture]"
    TextureResource* alphaDown = nullptr;          // "[alphaDownTexture]"
    TextureResource* oldAdaptedLuminance = nullptr; // "[oldAdapLum]"
    TextureResource* toneMap[4] = {};              // "[gapTexToneMap0]" … "[gapTexToneMap3]"
    TextureResource* bloomSource = nullptr;        // "[bloomSrcTex]"
    TextureResource* bloom0 = nullptr;             // "[gapTexBloom0]"
    TextureResource* bloomHorizontal = nullptr;    // "[gapTexBloomHz]"
    TextureResource* bloom1 = nullptr;             // "[gapTexBloom1]"
    TextureResource* toneMapped = nullptr;         // "[TMout]"
    TextureResource* toneMapBlur = nullptr;        // "[TMblur]"
    TextureResource* toneMapBlur2 = nullptr;       // "[TMblur2]"
    TextureResource* depthOfField = nullptr;       // "[DoF]"
    TextureResource* reflection = nullptr;         // "[refmap]"
    TextureResource* reflectionBlur = nullptr;     // "[refmapBlur]"
    TextureResource* shadowMask = nullptr;         // the current shadow mask: "[ShadowMaskBlurred]"
    DepthBuffer* sceneDepth = nullptr;             // "[SceneDepthSurface]"
    DepthBuffer* reflectionDepth = nullptr;        // "[refDepthSurface]"
};

// A player's motion-blur accumulation pair and the one written next.
struct MotionBlurAccumulation {
    int writeIndex = 0;
    TextureResource* targets[2] = {};              // "[mbluraccumP%d]", "[mbluraccumP%d2]"
    // The image the composition shows in the accumulation's place when the
    // blend was not drawn (its input), else null: the target written last.
    AssetCatalogItem* shown = nullptr;
    bool holdsLastFrame = false;                   // the target written last is the last frame's image
};

// Per-player depth-of-field settings.
struct DepthOfFieldSettings {
    float farBlurPlane = 100.0f, farBlurDistance = 100.0f, farBlurAmount = 0.0f;
    float nearBlurPlane = 5.5f, nearBlurDistance = 5.5f, nearBlurAmount = 0.0f;
    float useAutoDof = 1.0f;
};

// The frame settings, each exposed to the tweak module under its key.
struct FrameSettings {
    bool simpleSceneRender = false;     // "UseSimpleSceneRender": every post target 1 × 1
    bool hdrEnabled = true;             // "HDR-Enabled"
    float exposure = -3.0f;             // "Exposure"
    float autoExposureClampMin = -4.0f, autoExposureClampMax = 4.0f;
    float autoExposureRangeMin = 0.15f, autoExposureRangeMax = 10.0f;
    float exposureLag = 0.05f;          // "ExposureLag"
    float bloomThreshold = 0.5f;        // "BloomThreshold"
    float bloomAmount = 1.0f;           // "BloomAmount"
    float bloomDistance = 5.0f;         // a sector's bloom distance, blended
    float bloomOffsetX = 0.0f, bloomOffsetY = 0.0f;
    float depthOfFieldType = 2.0f;      // "DepthOfField-Type"; 3 selects the debug view
    float depthOfFieldBlurPasses = 1.0f;
    DepthOfFieldSettings depthOfField[kMaxPlayers];
    float autoDofDepth = 0.0045f;       // "DepthOfField-AutoDofDepth"
    float motionBlurEnabled = 1.0f;     // "MotionBlur-Enabled"
    float motionBlurEffective = 1.0f;   // the enabled value as the transitions ramp it
    float motionBlurAmount = 1.0f;      // "MotionBlur-Amount"
    bool reflectionsEnabled = true;     // "Reflections-Enabled"
    bool daoEnabled = false;            // "DAO-Enabled"; no pass reads it
    float skyboxScale = 1.0f, skyboxOffset[3] = {0, 0, 0};
    bool alphaToStencilWanted = true;
};

// One named constant of a post-process material whose value the frame
// context writes every frame.
struct BoundConstant {
    const char* name = nullptr;
    int kind = 1;                        // 1 vector, 2 float
    VintraMath::Vec4 value;
    float floatValue = 0.0f;
    VintraMath::Vec4* destination = nullptr;
};

// The HDR values derived from the settings.
struct HdrDerived {
    float kneeLowExponent = -3.5f, kneeHighExponent = 15.5f;
    float greyTarget = 1.0f, gamma = 1.0f, bloomDeviationScale = 1.0f;
    float kneeLow = 0, kneeRange = 0, kneeSpan = 0, kneeFactor = 0;
    float exposureScale = 0, clampMinScale = 0, clampMaxScale = 0, inverseGamma = 1;
    VintraMath::Vec4 bloomScale;
};

// The post-process material instances and the cells of their constants.
// The shadow mask's materials: the screen-space comparison (one per slot
// layout) and the two blurs.
struct ShadowMaterials {
    AssetCatalogItem* screenSpace = nullptr;        // "ScreenSpaceShadowsA"
    AssetCatalogItem* dirL3 = nullptr;              // "ScreenSpaceShadowsDirL3A"
    AssetCatalogItem* dirL2 = nullptr;              // "ScreenSpaceShadowsDirL2A"
    AssetCatalogItem* dirL1 = nullptr;              // "ScreenSpaceShadowsDirL1A"
    AssetCatalogItem* dirL2Spot1 = nullptr;         // "ScreenSpaceShadowsDirL2Spot1A"
    AssetCatalogItem* blur = nullptr;               // "FsFxShadowBlur1"
    AssetCatalogItem* blurVertical = nullptr;       // "FsFxShadowBlurVertical1"
    AssetCatalogItem* render = nullptr;             // "RenderShadow1": kept, drawn by no pass
};

struct PostMaterials {
    AssetCatalogItem* shadowMaskDownsample = nullptr;   // "Downsample4x4A": kept, drawn by no pass
    AssetCatalogItem* shadowMaskGauss = nullptr;        // "FsFxCostlyGaussDownsample1": kept, drawn by no pass
    AssetCatalogItem* screenNoiseCopy = nullptr;
    AssetCatalogItem* copyToPreRefract = nullptr;
    AssetCatalogItem* adjust = nullptr;              // "_ADJ_"
    AssetCatalogItem* adjustLightning = nullptr;     // "_ADJ_L_"
    VintraMath::Vec4* lightningClear = nullptr;      // its "mLightningClear": the lightning target's clear colour
    AssetCatalogItem* reflectionBlur = nullptr;
    AssetCatalogItem* dofBlur = nullptr;
    AssetCatalogItem* dof = nullptr;
    AssetCatalogItem* dofDebug = nullptr;
    AssetCatalogItem* depthDownSample = nullptr;
    AssetCatalogItem* downSampleComposite = nullptr;
    AssetCatalogItem* downSampleCompositeBlur = nullptr;
    AssetCatalogItem* clearColourBlack = nullptr;
    AssetCatalogItem* motionBlur = nullptr;
    AssetCatalogItem* frameBackDrop = nullptr;
    AssetCatalogItem* skyboxTriTest = nullptr;
    AssetCatalogItem* hdrStage[9] = {};              // the HDR chain's nine stages in drawing order
    AssetCatalogItem* toneMap2 = nullptr;            // "ToneMap": kept up to date, not drawn

    // Cells.
    AssetCatalogItem** adjustInput[2] = {};          // "gSamplerInput" of "_ADJ_" and "_ADJ_L_"
    BoundConstant* adjustConstants[2][6] = {};       // levels in min, range, balance, desaturation, levels out min, range
    AssetCatalogItem** dofBlurInput = nullptr;
    AssetCatalogItem** dofBlurImage[2] = {};         // "gSamplerBlurImage" of "Dof" and "DofDebug"
    VintraMath::Vec4* dofCells[2][6] = {};           // far plane, distance, amount, near plane, distance, amount
    VintraMath::Vec4* edgeDetect = nullptr;          // "gEdgeDetectSensitivity" of "Dof"
    AssetCatalogItem** motionBlurInput = nullptr;
    AssetCatalogItem** motionBlurAccumulator = nullptr;
    VintraMath::Vec4* motionBlurAmount = nullptr;    // "gAmountOfCurrentFrame"
    // The deform constants of "MotionBlur", which environment transitions drive.
    VintraMath::Vec4* motionBlurDeformDirection = nullptr;   // "gDeformDirection"
    VintraMath::Vec4* motionBlurDeformScale = nullptr;       // "gDeformScale"
    VintraMath::Vec4* motionBlurCenterPoint = nullptr;       // "gDeformCenterPoint"
    VintraMath::Vec4* motionBlurStartFade = nullptr;         // "gStartFade"; a float in x
    VintraMath::Vec4* motionBlurEndFade = nullptr;           // "gEndFade"; a float in x
    VintraMath::Vec4* motionBlurGreyScaleAmount = nullptr;   // "gGreyScaleAmt"; a float in x
    VintraMath::Vec4* bloomOffsets[2] = {};          // stages 7 and 8: 11 offsets each
    VintraMath::Vec4* bloomWeights[2] = {};
    VintraMath::Vec4* bloomThreshold[2] = {};
    VintraMath::Vec4* exposureLag = nullptr;
    VintraMath::Vec4* toneMapCells[2][12] = {};      // of "_ToneMapNL_" and "ToneMap"
    AssetCatalogItem** compositeInputs[2][3] = {};   // background, down-sampled, full depth
};

class FrameContext {
public:
    explicit FrameContext(RendererCore* renderer);

    void SetDefaults();                              // the frame settings' defaults and transparent black clear
    void ResetClearColour();                         // scene clear colour (0, 0, 0, 0)
    void ResetLayout();                              // sky query state, shadow defaults, then BuildScreenLayout

    // The split-screen grid, views, pass objects and targets.
    void BuildScreenLayout();
    void BuildPassSet(const char* viewName, const char* passSetName, const char* suffix, int index);
    void BuildUiPasses();                            // the full-screen UI view and its pass
    void BuildSceneViewPasses(const char* viewName, const char* suffix, int player);
    void BindLayout();                               // fills the view slots by name
    void SetShadowViewSlot(const char* viewName, int slot);
    void CreateTargets();                            // every named render target of the layout
    void CreateShadowMap(int size);                  // "[ShadowMap]", 3 size × size
    void CreateShadowViews();                        // "ShadowsP%dView%d", three per player, when shadows are on
    void CreateShadowMaterials();                    // the mask and blur materials over the shadow targets
    // The latched casters the slot view sees, drawn plain; once: none that an
    // earlier once-slot held wholly inside.
    void DrawCasters(View* view, bool once);
    void RenderShadowMask(int player);               // "[ShadowMask]", blurred into "[ShadowMaskBlurred]"
    void UpdateShadows();                            // the shadow set-up, unless a loading or movie screen draws
    static TextureResource* GetTargetTexture(AssetCatalogItem* item);
    static void ClearTarget(TextureResource* texture, int format = 0);  // to transparent black

    // Scene passes of a player's view.
    void PrepareViews();
    void ApplyMultiPassCamera(MultiPassCamera* multiPass, View* view);
    void RenderAlphaToStencil(View* view);
    void RenderDepthPrepass(View* view);
    void RenderReflection(View* view);
    void RenderOpaque(View* view);
    void RenderSkyQuad(bool withQuery);
    void SetHighlightColour(const VintraMath::Vec4& colour);   // the targeting material's "TargetColor"
    void DrawHighlights(View* view);   // the highlight list's and the target instance's items the view sees
    void RenderHalfResAlpha(View* view);
    void CopyToPreRefract();
    void RenderRefraction(View* view);
    void RenderLightning(View* view);
    // True while "[LightningTex]" holds only a clear colour within 0..1: the
    // lightning composition would add nothing, so the plain one is drawn.
    bool LightningAddsNothing() const;
    void DrawListFiltered(uint32_t list, View* view);
    bool AnyInListVisible(uint32_t list, View* view) const; // an item DrawListFiltered would draw
    void SetViewport(const View* view);
    void RenderPlayer(int player, float dt);       // the chain of one player's scene view, from the depth pre-pass on

    // Post-process materials, HDR and colour adjustment.
    void CreatePostMaterials();
    void CreateHdrMaterials();
    void RefreshHdrConstants();
    void RefreshFrameSettings(float dt);
    void RunHdrChain(int player, const PlayerScreenDimensions& dimensions);
    // The tone map's pixel shader samples the luminance chain's result
    // ("[gapTexToneMap0]"); true when that cannot be told.
    bool ToneMapReadsLuminance() const;
    // True when the player's tone map can be drawn by the composition itself,
    // straight onto the back buffer: one player, nothing after the tone map
    // reads "[TMout]" (no depth-of-field blend, no motion-blur blend), the
    // lightning adds nothing and the colour adjustment leaves the colours as
    // they are, so the composition would copy the colours of "[TMout]"
    // unchanged (the back buffer's alpha, not shown, then holds the tone
    // map's alpha in the place of the adjustment's).
    bool ToneMapComposable(float dt) const;
    BoundConstant* BindConstant(AssetCatalogItem* material, const char* name, const VintraMath::Vec4& initial);
    void ApplyBoundConstants();
    void UpdateAutoHalfResolution();

    // Depth of field, motion blur and the composition.
    void DrawQuad(const char* passName, TextureResource* target, const ScreenQuad& quad, AssetCatalogItem* material);
    void RenderDepthOfField();
    // The depth of field's image: "[DoF]" when the blend was drawn, else "[TMout]".
    TextureResource* DepthOfFieldResult() const;
    // The blend RenderDepthOfField draws with the present settings: the debug
    // view, the blend where it reads the blur, else none.
    AssetCatalogItem* DepthOfFieldBlend() const;
    void AccumulateMotionBlur(int player, TextureResource* source, float dt);
    void ComposeAndDrawUi();
    void DrawLoadingScreenItems();
    void DrawScreenOverlayItems();                  // a start screen's text, outside the engine's frame
    void BuildQuads();                              // the full-screen quads of the back buffer
    const ScreenQuad* FindQuad(const char* name) const;
    void ComputeFilterTaps();
    AssetCatalogItem* TargetItem(const char* name) const;   // the catalog item of a named target

    // The player's cell of the layout: x, y, width, height. A player
    // number outside the layout gives false.
    bool GetPlayerCell(int player, int* x, int* y, int* width, int* height) const;
    int GetBackBufferWidth() const;
    int GetBackBufferHeight() const;

    View* viewSlots[kViewSlotCount] = {};
    View* shadowViews[kMaxPlayers][kShadowSlots] = {};   // per player, the view of each shadow slot
    FrameSettings settings;
    alignas(16) float clearColour[4] = {0, 0, 0, 0};   // written as one vector by the environment blend
    int reflectionMapSize = kReflectionViewportSize;
    AdjustLayersShaderInput adjustLayers;
    ShadowSetup shadows;
    FrameTargets targets;
    MotionBlurAccumulation motionBlur[kMaxPlayers];

    // Screen layout.
    int playerCount = 1;
    bool splitOrientation = false;       // set: players stacked in rows first
    int columns = 1, rows = 1;
    bool customViewport = false;
    int customX = 0, customY = 0, customWidth = 0, customHeight = 0;

    // Post-process state.
    PostMaterials post;
    ShadowMaterials shadowMaterials;
    BoundConstant boundConstants[64];
    int boundConstantCount = 0;
    HdrDerived hdr;
    float brightness = 0.0f;                 // the options screen's picture brightness, -1 to 1
    float sceneClearColour[4] = {0, 0, 0, 0};   // this frame's: the clear colour, or the debug colour
    float reflectionClearColour[4] = {0, 0, 0, 0};
    float debugBackgroundColour[4] = {0, 0, 0, 0};
    bool depthOfFieldEnabled = true;
    int edgeDetect = 1;
    VintraMath::Vec4 filterTaps[6];
    ScreenQuad quads[kScreenQuadCount];
    int hdrWidth8 = -1, hdrHeight8 = -1;     // W and H rounded down to 8, fixed on first use
    int blurPassesRun = 0;                   // depth-of-field blur passes of the last player
    int hdrStagesRun = 0;                    // HDR chain stages the last player drew
    bool toneMapComposed = false;            // this frame's tone map is left to the composition
    AssetCatalogItem* lastDofMaterial = nullptr;   // the blend drawn last; null when none was
    int loadingItemsDrawn = 0;               // items the last loading frame drew
    bool reflectorFound[kMaxPlayers] = {};   // a planar reflector mirrors the player's camera this frame
    bool lightningCleared = false;           // "[LightningTex]" holds lightningClearColour alone: nothing drew since
    float lightningClearColour[4] = {};
    // The half-resolution heuristic.
    float loadA = 0, sumA = 0, loadB = 0, sumB = 0, averageB = 0;
    uint32_t counterA = 0, counterB = 0;

    // Sky visibility.
    uint16_t skyQueryIndex = 0xFFFF;     // 0xFFFF: no query
    uint16_t skyQuerySecond = 0;
    bool skyVisible = true;

private:
    TextureResource* MakeTarget(const char* name, int width, int height, int format, uint32_t descriptor, bool clear);
    DepthBuffer* MakeDepthSurface(const char* name, int width, int height);
    TextureResource* BoundTexture(const char* name) const;

    RendererCore* m_renderer;
};

} // namespace Morvek
