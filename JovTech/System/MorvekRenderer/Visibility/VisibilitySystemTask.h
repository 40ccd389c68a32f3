// VisibilitySystemTask: the task program of the game visibility system.
// Kind 0 decides which render items each view sees and fades items with
// distance; kind 3 picks each model instance's level of detail per view;
// kind 1 assigns lights to render items. A run is two jobs, each with its
// own job block and its own share of the records, so the two never write the
// same record.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

#include <cstdint>
#include <vector>

namespace Morvek {

struct RenderItem;

constexpr uint32_t kVisibilityJobs = 2;
constexpr uint32_t kVisibilityBatch = 16;
constexpr uint32_t kVisibleListRoom = 4213;         // per job
constexpr uint32_t kVisibilityStopCount = 4180;     // a job takes no further batch past this many outputs

enum VisibilityTaskKind : uint32_t { kVisibilityItems = 0, kVisibilityLights = 1, kVisibilityLod = 3 };

// Kind 0.
struct ItemVisibilityJob {
    uint32_t frame;                     // the renderer's current frame id
    RenderItemHeader* headers;          // the pool's headers
    RenderItemHeader** output;          // kVisibleListRoom entries
    uint32_t highWater;
    uint32_t outputCount;
    uint32_t viewCount;
    uint32_t jobIndex;
    uint32_t jobCount;
    uint32_t onlyForced;                // always 0
    VisibilityView views[kMaxVisibilityViews];
};

// Kind 3.
struct LodJob {
    ModelInstanceHeader* headers;       // the instance header array
    uint32_t headerCount;               // both stacks: the multi-level ones from the front, the others from the back
    uint32_t multiLodCount;
    LodChangeEntry* output;             // kMaxLodChanges entries
    uint32_t outputCount;
    uint32_t viewCount;
    uint32_t frame;
    uint32_t jobIndex;
    uint32_t jobCount;
    VisibilityView views[kMaxVisibilityViews];
};

// Kind 1.
struct LightJob {
    uint64_t unionMask[2];
    uint32_t viewBits;                  // views to light (view 0)
    Light* const* ranked;
    Light* const* changed;
    Light** candidatesA;                // ranked lights in the union of sectors
    Light** candidatesB;                // changed lights in it
    RenderItemHeader** relight;         // items whose lights are assigned anew
    RenderItemHeader** keep;            // items that only merge in the changed lights
    RenderItemHeader* const* visible;
    uint32_t rankedCount, changedCount, countA, countB, relightCount, keepCount, visibleCount;
    uint32_t jobIndex;
    uint32_t jobCount;
    uint32_t maxShaderLights;
};

struct VisibilitySystemTask : jov::TaskProgram<VisibilitySystemTask> {
    static constexpr const char* kTaskName = "VisibilitySystemTask";
    static void Main(uintptr_t* parameters);                 // parameter 0 the job block, 1 the kind
    static void Run(void* job, uint32_t kind);

    static void ItemVisibility(ItemVisibilityJob& job);
    static void SelectLod(LodJob& job);
    static uint32_t LodForView(const ModelInstanceHeader& header, const VisibilityView& view);
    static void AssignLights(LightJob& job);
    static void MergeChangedLights(LightJob& job);
    static bool LightTouchesBox(const RenderItemHeader& item, const Light& light);
    // Fade of the item in the view (255 opaque); changed unless fade × own fade = 255 × 255.
    static uint32_t ComputeFade(const RenderItemHeader& item, const VisibilityView& view, const float reference[3],
                                bool* changed);
    static void ApplyFade(RenderItemHeader& item, const VisibilityView& view, const float reference[3]);
};

// The system's own lists that the level-of-detail code works on.
std::vector<ModelInstance*>& LodFadeList();
const LodChangeEntry* LodChanges(uint32_t* count);

} // namespace Morvek
