// The render globals: the "Scene" record the renderer shares with the
// render items: fog and the world's fade multipliers and image-based
// lighting intensity (shader constants of every draw).
#pragma once

namespace Morvek {

struct RenderGlobals {
    float fogType = 0.0f;                   // the fog symbols as a float: none 0, exponential 1, quadratic 2, linear 3
    alignas(16) float fogColour[4] = {0.5f, 0.3f, 0.3f, 1.0f};   // written as one vector by the environment blend
    float fogNear = 10.0f, fogFar = 50.0f;
    float farClipOffset = 0.0f;
    float fogDensity = 0.02f;
    float reflectionFadeMultiplier = 1.0f;
    float shadowFadeMultiplier = 1.0f;
    float iblIntensity = 1.0f;
};

RenderGlobals& GetRenderGlobals();  // the process-wide record

} // namespace Morvek
