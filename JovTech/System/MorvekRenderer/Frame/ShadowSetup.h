// Morvek::ShadowSetup: the shadow settings of the frame and, per player view,
// which lights cast shadows and where: the shadow map is 3S × S, three slots
// side by side per view, each holding one spot light (perspective from the
// light) or one cascade of the view's directional light (orthographic, fitted
// around a slice of the camera frustum). Kept in the frame context; updated
// once per frame before the views are drawn.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

struct Camera;
struct Light;
struct RenderGlobals;
class Sector;

constexpr int kShadowViews = 4;
constexpr int kShadowSlots = 3;
constexpr int kShadowViewSlots = kShadowViews * kShadowSlots;
constexpr int kMaxShadowCandidates = 1024;

// Shadow fields of a light: the cone scale, shadow strength and shadow
// distance are the light's three parameters; the channel mask lives in the
// renderer's area of the record.
float LightShadowConeScale(const Light& light);
float LightShadowStrength(const Light& light);
float LightShadowDistance(const Light& light);
float LightConeAngle(const Light& light);   // outer cone, full angle in degrees
VintraMath::Vec4& LightShadowChannelMask(Light& light);
bool IsShadowCandidate(const Light& light); // enabled, casting shadows and in a visible sector

// Shadow tuning globals.
float GetShadowBias();       // slope-scaled depth bias of the shadow passes in multi-pass mode
void SetShadowBias(float bias);
float GetShadowNear();       // near distance of the cascades in multi-pass mode
void SetShadowNear(float nearDistance);

struct ShadowSetup {
    static int Index(int view, int slot) { return view * kShadowSlots + slot; }

    float splits[kShadowViews][4] = {};                 // near, first split, second split, far
    VintraMath::Vec4 scratch[8];
    VintraMath::Vec4 sliceCorners[kShadowViews][kShadowSlots][8];   // world space, per cascade
    VintraMath::Vec4 boxCorners[kShadowViewSlots][8];   // the slot's shadow volume in light space
    VintraMath::Mat44 lightToWorld[kShadowViewSlots];
    VintraMath::Mat44 cameraToWorld[kShadowViews];
    VintraMath::Mat44 cameraViewProjection[kShadowViews];
    VintraMath::Vec4 cameraPosition{0, 0, 0, 1};
    RenderGlobals* scene = nullptr;
    const Camera* camera = nullptr;
    VintraMath::Vec4 eye{0, 0, 0, 1};
    VintraMath::Vec4 viewDirection{0, 0, -1, 0};
    VintraMath::Vec4 mainLightDirection{0, 1, 0, 0};
    bool cascadeIndexOffset = true;                     // cascade index = slot − spot-slot count
    int appliedCascadeCount = 3;                        // the setting the pull and push distances follow
    int frameLightCount = 0;
    int shadowedLightCount = 0;                         // spot slots, plus one with cascades
    Light* const* frameLights = nullptr;
    bool ownFrameLights = false;                        // SetFrameLights gave a list: the light submission's is not read
    Light* slotLights[kShadowViewSlots] = {};
    VintraMath::Mat44 projection[kShadowViewSlots];
    VintraMath::Mat44 lightView[kShadowViewSlots];
    VintraMath::Vec4 shadowDepthRow[kShadowViewSlots];  // column 2 of light view × projection
    VintraMath::Vec4 shadowWRow[kShadowViewSlots];      // column 3
    VintraMath::Mat44 textureScaleBias[kShadowViewSlots];
    float atlasShares[kShadowSlots] = {1.0f, 0.0f, 0.0f};   // of the map's width; the last view's
    float channelOverflow[4] = {};                      // per channel: shadow strength above 1
    float pullDistances[kShadowSlots] = {100, 100, 100};    // per cascade index, below the slice in light z
    float pushDistances[kShadowSlots] = {25, 25, 25};       // above it
    float boxMargin = 0.0f;
    bool matricesReady = true;
    bool lowDetail = true;                              // shadow views draw the lowest level of detail
    int splitLimit = 3;                                 // the cascade count setting: the world's split limit
    float zNear = 4.5f, zFar = 70.0f, split0 = 10.0f, split1 = 30.0f;   // tweakables; the splits use fixed ratios
    int spotSlotCount = 0, cascadeCount = 0, totalSlotCount = 0;        // of the last view updated
    bool enabled = false;        // "PyrrsShadows-Enabled"; set from the start-up options, kept by the defaults
    bool targetsReady = false;   // set when the front object rebuilds the shadow targets and passes
    float parameters[4] = {0.0f, 0.1f, 0.75f, 1.0f};    // "ShadowEpsilon", S, 0.75, "ShadowAlpha"
    int mapSize = 512;           // S: the shadow map is 3S × S
    float blurDeviation = 1.0f;  // "ShadowBlurDeviation"
    float shadowAlpha = 1.0f;    // how dark shadows are; a world sets it

    void SetDefaults();          // every field with a default gets it
    void Update();               // every player view of the renderer, when enabled and ready
    // Update reads the light submission's frame list each frame unless a
    // caller gives its own list here (null gives the submission's back).
    void SetFrameLights(Light* const* lights, int count);
    void UpdateView(int view, RenderGlobals& sceneRecord, const Camera& viewCamera, Light* const* lights, int count,
                    Sector* currentSector = nullptr);   // sectors seen from the current sector are stamped

    // Steps of a view update.
    void CaptureCamera(int view);
    bool SelectLights(int view, Light* const* candidates, int count);   // whether any slot is used
    void ComputeSplits(float nearDistance, float farDistance, int view);
    // The light's spot frustum: light-space and world corners, light view and its inverse.
    void BuildSpotFrustum(const Light& light, VintraMath::Vec4* lightCorners, VintraMath::Vec4* worldCorners,
                          VintraMath::Mat44* view, VintraMath::Mat44* toWorld) const;
    void LayoutAtlas(int view);
    void BuildSpotProjection(int view, int slot);

    // Cascades.
    void FitCascadeStable(int view, int cascade, int slot, const VintraMath::Vec4& direction);
    void FitCascadeBox(int view, int cascade, int slot, const VintraMath::Vec4& direction);
    void BuildCascadeProjection(int view, int slot);
    void RefitFarCascade(int view, int slot);   // the third cascade again with the stable fit, before it is drawn

private:
    void FinishSlotProjection(int view, int slot);   // depth and w rows and the scene's shadow matrix
};

} // namespace Morvek
