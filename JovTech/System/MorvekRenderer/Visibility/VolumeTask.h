// The per-frame containment test of trigger volumes as a task program: every
// entity that takes part in the volumes is tested against the box, sphere
// and cylinder volumes of the volume pool, and each change of the volumes it
// is inside becomes an enter or an exit result.
#pragma once

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class VolumeComp;

constexpr int kVolumeHeaderSlots = 16;
constexpr uint32_t kVolumeStateRecords = 4096;  // the game components' record pool
constexpr uint32_t kVolumeTaskResults = 4096;

// An entity's part in the trigger volumes, kept by the game components'
// manager in a pool of kVolumeStateRecords records.
struct alignas(16) GameCompVolumeHeader {
    VintraMath::Vec4 position;            // the entity's world position, refreshed on every move
    RenID volumes[kVolumeHeaderSlots];    // owners of the volumes it is inside, packed; 0: free
    int32_t mask;                         // 0x1000 player, 0x2000 AI, 0x4000 other; 0 no filter; negative: no plane events
    RenID owner;
};
static_assert(sizeof(GameCompVolumeHeader) == 96);

struct VolumeEnterExitRecord {
    RenID entity;
    RenID volumeOwner;
    uint8_t enter;                        // 1 enter, 0 exit
    uint8_t unused[3];
};

// The task's input and output block.
struct VolumeTaskHeader {
    GameCompVolumeHeader* records;        // the first chunk of the records' pool
    const uint8_t* recordsInUse;          // kVolumeStateRecords bytes
    VolumeComp* volumes;                  // the first chunk of the volume pool
    const uint8_t* volumesInUse;          // VolumeManager::kPoolSize bytes
    uint32_t resultCount;                 // results kept, at most kVolumeTaskResults
    VolumeEnterExitRecord results[kVolumeTaskResults];
};

struct VolumeTask : jov::TaskProgram<VolumeTask> {
    static constexpr const char* kTaskName = "VolumeTask";
    static void Main(uintptr_t* parameters);  // parameter 0: the header
    static void Run(VolumeTaskHeader& header);
};

} // namespace Morvek
