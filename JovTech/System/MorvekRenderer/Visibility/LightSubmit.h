// The light submission: once per frame the light manager hands over the
// lights active this frame. Each game-side light is copied into its render
// copy, converted to shader-ready values when it changed, and the render
// copies become the frame light list. The work runs as the task program
// LightSubmitTask in three batches of at most 342 lights, on the task
// system's workers while the submitting thread waits.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

namespace Morvek {

struct Light;

constexpr uint32_t kLightBatchSize = 342;
constexpr uint32_t kLightBatches = 3;
constexpr uint32_t kMaxFrameLights = 1024;

// Type bits of a light's flag word.
constexpr uint32_t kLightTypeMask = 0xE000;
constexpr uint32_t kLightTypeDirectional = 0x2000;
constexpr uint32_t kLightTypePoint = 0x4000;
constexpr uint32_t kLightTypeSpot = 0x8000;

// One batch: the task's input and output.
struct LightBatch {
    Light* input[kLightBatchSize];
    Light* output[kLightBatchSize];     // the render copies, in input order; null where the input was null
    uint32_t count;
};

struct LightSubmitTask : jov::TaskProgram<LightSubmitTask> {
    static constexpr const char* kTaskName = "LightSubmitTask";
    static void Main(uintptr_t* parameters);   // parameter 0: the batch
};

// Copies, converts and collects; the frame light list holds the render copies afterwards.
void SubmitLights(Light* const* lights, uint32_t count);
// Shader position, direction, attenuation, outer cone cosine and inverse cone delta from the type bits of word.
void ConvertLight(Light& light, uint32_t word);

Light* const* GetFrameLights();
uint32_t GetFrameLightCount();
void ClearFrameLights();
const LightBatch& GetLightBatch(uint32_t index);

} // namespace Morvek
