#pragma once
// Morvek::LightComp and Morvek::LightManager: an entity that is a light owns
// a renderer light and drives it. Every frame a task program animates each
// enabled light's colour (flicker, blinking, fading blink), position
// (jitter, orbit) and direction (spin, sway) from its effects record; then
// the manager hands the enabled lights of the visible sectors to the
// renderer. Destruction is deferred to the manager's next update.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/ManagerInterface.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"

#include <cstdint>
#include <memory>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek {

// LightCompData::flags.
constexpr uint32_t kLightCompEnabled = 0x1;
constexpr uint32_t kLightCompPostLoad = 0x2;
constexpr uint32_t kLightCompTransformSet = 0x10;
constexpr uint32_t kLightCompEffectActive = 0x20;
constexpr uint32_t kLightCompEffectStarted = 0x40;
constexpr uint32_t kLightCompFirstPhase = 0x80;
constexpr uint32_t kLightCompQueuedForDestruction = 0x200;

// Colour effects (bits 0–2 of the effects flags).
enum LightColorEffect : uint32_t { kLightEffectNone = 0, kLightEffectFlicker = 1, kLightEffectBlink = 2, kLightEffectFadingBlink = 3 };

struct alignas(16) LightCompData {
    VintraMath::Mat44 matrix;  // the light's transform
    uint32_t flags = 0;
    float elapsed = 0.0f;      // effect time accumulated
    float timer = 0.0f;        // time left in the current blink phase
};

class alignas(16) LightComp {
public:
    Ren* ren = nullptr;        // null once queued for destruction
    RenID renID = kNoRen;
    int16_t index = -1;
    int16_t group = 0;
    Light* light = nullptr;    // its twin is the render copy
    LightCompData data;
    FixedSizeString<256> name;
    int serial = 0;

    Light* SetMatrix(const VintraMath::Mat44& m);  // stores and places the light
    void ApplyDesc(const LightDesc& desc);         // the light, the owner's matrix and the owner's visibility
};

// The animation routines the think task runs for each enabled light.
namespace LightCompSharedCode {
void UpdateAnimation(LightCompData& data, LightData& lightData, LightHeader& header, LightEffectsData* effects,
                     const VintraMath::Mat44& matrix, float dt, float time);
void UpdateColorEffects(LightCompData& data, LightData& lightData, LightEffectsData::Internal& effects, float dt,
                        float time);
void SeedRandom(uint32_t seed);  // the routines' own generator
} // namespace LightCompSharedCode

// The task program that animates one block of up to 96 lights.
struct LightThinkTask : jov::TaskProgram<LightThinkTask> {
    static constexpr const char* kTaskName = "LightThinkTask";
    static void Main(uintptr_t* parameters);
    // Records are used in place: a load hands back the address, a store
    // copies only from a buffer that is not the record itself.
    static unsigned char* LoadBufferAsync(uint32_t slot, void* address);
    static void StoreBufferAsync(uint32_t slot, void* address);
};

constexpr int kLightsPerThinkBlock = 96;
constexpr int kLightThinkBlocks = 11;
constexpr int kLightDestroyQueueSize = 1024;
constexpr int kLightSubmitMax = 1024;

struct LightThinkBlock {
    uintptr_t comps[kLightsPerThinkBlock];
    uint32_t lightOffset;      // of the renderer-light pointer within a component
    uint32_t dataOffset;       // of the LightCompData within a component
    uint32_t lightDataOffset;  // of the LightData within a renderer light
    uint32_t effectsOffset;    // of the effects pointer within a renderer light
    uint32_t headerOffset;     // of the LightHeader within a renderer light
    uint32_t count;
    float gameTime;
    float dt;
};

// What the manager asks of the renderer.
struct LightRendererHooks {
    uint64_t (*visibleSectors)() = nullptr;                        // this frame's visible-sector mask
    void (*resetGlobalLights)() = nullptr;                          // Scene::ResetGlobalLights
    void (*submitLights)(Light* const* lights, int count) = nullptr;
    VintraMath::Vec4* globalColours = nullptr;                      // the four global light-colour slots
    const float* gameTime = nullptr;                                // null reads 0
    uint8_t* visibilityFlags = nullptr;                             // the game visibility system's first flag byte

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
LightRendererHooks& GetLightRendererHooks();
void ResetLightRendererHooks();

class LightManager : public ManagerInterface {
public:
    LightManager();
    ~LightManager() override;

    LightComp* GetOrCreateComp(RenID ren, uint32_t lightType);
    LightComp* FindComp(RenID ren);  // the live component, not one queued for destruction
    void ThinkAll(float dt) override;
    void InitPostWorldLoad() override;
    void UpdateAll();
    void DestroyComp(RenID ren) override;
    void DestroyAllComps() override;
    void SetEnabled(Ren* ren, bool enabled);  // the owner's visibility

    const SortedCompPtrList<LightComp>& Comps() const { return mComps; }
    int QueuedForDestruction() const { return mDestroyCount; }
    int SubmittedLastUpdate() const { return mSubmittedCount; }
    bool PostLoadDone() const { return mPostLoad != 0; }

private:
    void ProcessDestroyQueue();
    void FreeComp(LightComp* comp);

    SortedCompPtrList<LightComp> mComps;
    uint8_t mPostLoad = 0;
    LightThinkBlock mBlocks[kLightThinkBlocks];
    LightComp* mDestroyQueue[kLightDestroyQueueSize];
    int mDestroyCount = 0;
    int mSubmittedCount = 0;
    std::unique_ptr<jov::TaskList> mTaskList;
    std::unique_ptr<jov::TaskBuilder> mTaskBuilder;
    Light* mSubmit[kLightSubmitMax];
};

extern LightManager* gpLightManager;  // created by the engine
LightManager* GetLightMgr();
void MarkVisibilityLightsChanged();   // sets the game visibility system's first flag byte

} // namespace Morvek
