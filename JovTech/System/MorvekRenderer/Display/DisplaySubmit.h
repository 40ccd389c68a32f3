// The per-frame submit of display components as a task program: two runs of
// DisplayCompSubmitTask share the gathered entity handles of the visible
// sectors, 160 at a time, and bring each component's model instance and
// render-item headers up to date. Placements they find pending are applied
// on the main thread afterwards.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"
#include "engine/entity/Ren.h"

#include <atomic>
#include <cstdint>

namespace Morvek {

class DisplayComp;

struct DisplayCompSubmitResult {
    DisplayComp* comp;
    uint32_t flags;            // 2: apply the pending placement on the main thread
    uint32_t spare;
};

// The task's parameter record (in-memory; one per task).
struct DisplayCompSubmitParams {
    std::atomic<uint32_t>* workCounter;          // next handle index to claim
    const RenID* handles;
    Ren* renTable;
    DisplayCompSubmitResult* results;
    std::atomic<uint32_t>* resultCount;
    uint32_t handleCount;
    uint32_t requiredRenFlags;                   // 0x2 | 0x4 | 0x8
    uint32_t excludedRenFlags;                   // 0x40 suspended
    uint32_t notResidentFlag;                    // 0x8000
    uint32_t loadingFlags;                       // 0xC00
    uint32_t frameId;
    uint32_t paletteBufferIndex;
    uint8_t positionDistortion;                  // always 0 on this path
};

struct DisplayCompSubmitTask : jov::TaskProgram<DisplayCompSubmitTask> {
    static constexpr const char* kTaskName = "DisplayCompSubmitTask";
    static void Main(uintptr_t* parameters);
    static void Run(const DisplayCompSubmitParams& params);
    // The update of one component inside a task; returns 0 (nothing more for the main thread).
    static uint32_t UpdateComp(const DisplayCompSubmitParams& params, Ren* ren, DisplayComp* comp);
};

// How many results the last task run wrote (for tests of the limits).
uint32_t GetLastSubmitResultCount();

} // namespace Morvek
