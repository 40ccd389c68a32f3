// The frame's draw lists: the submitted list that the visibility pass fills,
// the nine sorted lists that the sort task fills from it once per frame, and
// the seven pass lists the frame renderer orders for its passes.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cstdint>

namespace Morvek {

constexpr uint32_t kDrawListCount = 9;
constexpr uint32_t kDrawListSlots = 4213;       // also the most headers a frame submits
constexpr uint32_t kPassListCount = 7;

// How a sorted list orders its headers.
enum DrawListKind : uint32_t {
    kDrawListSubmission = 0,    // submission order
    kDrawListNearToFar = 1,     // distance ascending
    kDrawListFarToNear = 2,     // distance minus bias, descending
    kDrawListSortKey = 3,       // sort key ascending
};

struct DrawListSpec {
    uint32_t mask;              // shares a bit with the header flags: the header enters
    uint32_t capacity;
    DrawListKind kind;
    float biasFactor;
};
const DrawListSpec& GetDrawListSpec(uint32_t list);

// The sort task's parameter block, an in-memory record.
struct alignas(16) SortTaskParams {
    RenderItemHeader* const* submitted;
    uint32_t submittedCount;
    uint32_t listCount;                          // 9
    uint32_t masks[kDrawListCount];
    RenderItemHeader** buffers[kDrawListCount];
    float* keys[kDrawListCount];                 // the key each stored entry was sorted by
    int32_t spare[kDrawListCount];               // each -1
    uint32_t capacities[kDrawListCount];
    float biasFactors[kDrawListCount];
    uint32_t kinds[kDrawListCount];
    float cameraPosition[4];
    int32_t* counts;                             // the nine count words
};

// The program that distributes the submitted headers into the lists.
struct SortTask : jov::TaskProgram<SortTask> {
    static constexpr const char* kTaskName = "SortTask";
    static void Main(uintptr_t* parameters);
};

// The submitted list.
void ClearSubmittedList();
bool SubmitRenderItemHeader(RenderItemHeader* header);    // false when the frame's 4,213 are taken
uint32_t GetSubmittedCount();

// Fills the nine lists from the submitted list, seen from the main view's
// camera (or from the origin when there is none yet).
void RunSortTask();
void RunSortTask(const float cameraPosition[4]);
const SortTaskParams& GetLastSortTaskParams();            // the block of the last run

struct LatchedDrawList {
    RenderItemHeader** headers;
    int32_t count;              // -1 until the task has stored the list
};
LatchedDrawList LatchDrawList(uint32_t list);             // list 0-8; also becomes its latched count
int32_t GetLatchedCount(uint32_t list);
float GetDrawListKey(uint32_t list, uint32_t entry);      // the key the entry was sorted by

// The frame renderer's pass lists.
RenderItemHeader** GetPassList(uint32_t list);
uint32_t& PassListCount(uint32_t list);
void ClearDrawLists();                                    // pass lists, latched counts and the submitted list

} // namespace Morvek
