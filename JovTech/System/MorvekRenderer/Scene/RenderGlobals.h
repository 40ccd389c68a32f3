// The render globals: the "Scene" record the renderer shares with the
// render items: fog, the world's fade multipliers and image-based lighting
// intensity, the accumulated time and the global lights (shader constants
// of every draw).
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// The shadow constants the shadow set-up writes for the draws: per view and
// slot (view × 3 + slot) the map from world to shadow-map texels and the
// slot's depth and w rows, per view the camera's inverse view-projection and
// the projected split depths, per slot index the atlas mapping.
struct SceneShadowConstants {
    VintraMath::Vec4 parameters{0.0f, 0.1f, 0.75f, 1.0f};   // epsilon, map size, 0.75, shadow alpha
    VintraMath::Mat44 worldToShadowMap[12];
    VintraMath::Vec4 depthRows[12];
    VintraMath::Vec4 wRows[12];
    VintraMath::Mat44 inverseViewProjection[4];
    float splitDepths[4][3] = {};
    float cascadeFade[4] = {};
    VintraMath::Vec4 atlasMapping[3];
    // What the last update made current for the player being drawn.
    int currentPlayer = 0;
    VintraMath::Mat44 currentSlotMatrices[3];   // the player's camera matrix × the slot's world-to-map matrix
    VintraMath::Vec4 currentDepthRows[3];
    VintraMath::Vec4 currentWRows[3];
    VintraMath::Mat44 currentCameraMatrix;      // the player's camera-to-world
};

struct RenderGlobals {
    float fogType = 0.0f;                   // the fog symbols as a float: none 0, exponential 1, quadratic 2, linear 3
    alignas(16) float fogColour[4] = {0.5f, 0.3f, 0.3f, 1.0f};   // written as one vector by the environment blend
    float fogNear = 10.0f, fogFar = 50.0f;
    float farClipOffset = 0.0f;
    float fogDensity = 0.02f;
    float reflectionFadeMultiplier = 1.0f;
    float shadowFadeMultiplier = 1.0f;
    float iblIntensity = 1.0f;
    float accumulatedTime = 0.0f;           // seconds of frame steps ("gTime")
    // The global-light factors ("gGlobalLightA" … "gGlobalLightD"): white
    // until lights that publish a global colour write their slots.
    VintraMath::Vec4 globalLights[4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                                        {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    float reflectionUVMult[4] = {1.0f, 1.0f, 0.0f, 0.0f};   // "gRefUVMult"
    SceneShadowConstants shadow;

    // Makes the player's shadow slots current (the player's camera matrix is
    // its camera-to-world); the frame runs it for each player before the
    // player's passes, and the shadow passes again once they moved the slots.
    void Update(int player, const VintraMath::Mat44& cameraMatrix);
    // Sets the four global-light factors back to (1, 1, 1, 1); the light
    // manager runs it each frame before the lights publish their colours.
    void ResetGlobalLights();
};

RenderGlobals& GetRenderGlobals();  // the process-wide record

} // namespace Morvek
