/*
 * Splits the incoming light pointers over fixed batches, has one task per batch copy and convert
 * its lights, then gathers the results into a single list. Batches, list and task objects live in
 * one shared state that each submission overwrites. The getters read that state without a lock, so
 * they belong after SubmitLights has returned.
 */
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kLightTaskListEntries = 8;
constexpr uint32_t kLightTaskBuilderWords = 64;

struct SubmitState {
    LightBatch batches[kLightBatches];
    Light* frameLights[kMaxFrameLights];
    uint32_t frameLightCount = 0;
    jov::TaskList* taskList = nullptr;
    jov::TaskBuilder* builder = nullptr;
};

// Allocated on first use and kept from then on, so batch addresses handed to tasks and the array
// from GetFrameLights stay valid between frames.
SubmitState& LightSubmitState()
{
    static SubmitState* state = new SubmitState();
    return *state;
}

// Lights are plain records of floats, words and pointers: copied as bytes.
void CopyLight(Light& to, const Light& from)
{
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(Light));
}

} // namespace

// The case comes from word, not from the light's own flags. With no type bit or several set, such
// as 0x6000, no case matches and the render values stay as they were.
void ConvertLight(Light& light, uint32_t word)
{
    LightRenderArea& r = light.render;
    switch (word & kLightTypeMask) {
    case kLightTypePoint:
        r.shaderPosition = light.header.position;
        r.shaderDirection = VintraMath::Vec4(1, 0, 0, 0);
        r.shaderAttenuation = light.data.falloff;
        // No cosine is below -1, so this outer limit excludes no direction.
        r.cosOuter = -1.0f;
        r.invConeDelta = 1.0f;
        break;
    case kLightTypeSpot: {
        r.shaderPosition = light.header.position;
        r.shaderDirection = light.header.direction;
        r.shaderAttenuation = light.data.falloff;
        // Equal cone angles would divide by zero: such a cone has a hard edge.
        const float delta = light.data.cosInner - light.data.cosOuter;
        // Inner cosine 0.9 and outer 0.8 give a delta of 0.1 and an inverse of about 10. An inner
        // cosine below the outer one gives a negative inverse.
        r.invConeDelta = delta > 1e-6f || delta < -1e-6f ? 1.0f / delta : 1e6f;
        r.cosOuter = light.data.cosOuter;
        break;
    }
    case kLightTypeDirectional: {
        const VintraMath::Vec4& d = light.header.direction;
        r.shaderPosition = VintraMath::Vec4(d.x * -4096.0f, d.y * -4096.0f, d.z * -4096.0f, d.w);
        r.shaderDirection = d;
        r.shaderAttenuation = VintraMath::Vec4(1, 0, 0, 0);
        r.cosOuter = -1.0f;
        r.invConeDelta = 1.0f;
        break;
    }
    default:
        break;
    }
}

// Touches only its batch and the lights named there, not the shared list, so batches can run side
// by side as long as no light is in two of them.
void LightSubmitTask::Main(uintptr_t* parameters)
{
    auto* batch = reinterpret_cast<LightBatch*>(parameters[0]);
    if (!batch)
        return;
    const uint32_t count = std::min(batch->count, kLightBatchSize);
    for (uint32_t i = 0; i < count; ++i) {
        batch->output[i] = nullptr;
        Light* light = batch->input[i];
        if (!light)
            continue;
        // A light without a twin serves as its own render copy, so its conversion shows in the
        // same frame.
        Light* copy = light->twin ? light->twin : light;
        // The copy is taken before the conversion: a converted light reaches its render copy next frame.
        if (copy != light)
            CopyLight(*copy, *light);
        if (light->flags & kLightChanged) {
            light->flags &= ~kLightChanged;
            ConvertLight(*light, light->flags);
        }
        batch->output[i] = copy;
    }
}

void SubmitLights(Light* const* lights, uint32_t count)
{
    SubmitState& s = LightSubmitState();
    s.frameLightCount = 0;
    for (uint32_t b = 0; b < kLightBatches; ++b) {
        LightBatch& batch = s.batches[b];
        // Clearing also resets the count, so a batch left empty this frame does not process last
        // frame's lights.
        std::memset(static_cast<void*>(&batch), 0, sizeof batch);
        for (uint32_t i = 0; i < kLightBatchSize; ++i) {
            const uint32_t at = b * kLightBatchSize + i;
            if (!lights || at >= count)
                break;
            batch.input[i] = lights[at];
            ++batch.count;
        }
    }
    if (!s.taskList) {
        s.taskList = new jov::TaskList(kLightTaskListEntries);
        s.builder = new jov::TaskBuilder(kLightTaskBuilderWords);
    }
    const bool workers = jov::Scheduler::IsCreated();
    s.taskList->Reset();
    s.builder->Rewind();
    if (workers)
        s.taskList->Schedule();
    for (LightBatch& batch : s.batches) {
        s.builder->BeginTask();
        bool ok = s.builder->InsertLoadProg<LightSubmitTask>();
        ok &= s.builder->AddParameter(0, reinterpret_cast<uintptr_t>(&batch));
        ok &= s.builder->AddRun();
        if (!ok || !s.builder->PushTask(*s.taskList)) {
            uintptr_t parameters[jov::Task::kParameterCount] = {reinterpret_cast<uintptr_t>(&batch)};
            LightSubmitTask::Main(parameters);   // not expected: the list and the builder fit three tasks
        }
    }
    if (workers) {
        // The batches run on the task system's workers while this thread waits.
        s.taskList->Kick();
        s.taskList->WaitUntilDone();
        s.taskList->Unschedule();
    } else {
        s.taskList->ExecuteNow();
    }
    // Walking the batches in order keeps the input order whichever task ended first. Null entries
    // drop out, and the list stops at 1024 although the batches hold 1026.
    for (const LightBatch& batch : s.batches)
        for (uint32_t i = 0; i < batch.count; ++i)
            if (batch.output[i] && s.frameLightCount < kMaxFrameLights)
                s.frameLights[s.frameLightCount++] = batch.output[i];
}

Light* const* GetFrameLights() { return LightSubmitState().frameLights; }
uint32_t GetFrameLightCount() { return LightSubmitState().frameLightCount; }
// Only the count is reset; the old pointers stay in the array, so readers must stop at the count.
void ClearFrameLights() { LightSubmitState().frameLightCount = 0; }
const LightBatch& GetLightBatch(uint32_t index) { return LightSubmitState().batches[index < kLightBatches ? index : 0]; }

} // namespace Morvek
