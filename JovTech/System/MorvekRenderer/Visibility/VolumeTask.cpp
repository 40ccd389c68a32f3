/*
 * Finds which pooled volumes each game component's state record is inside and turns the
 * differences from its stored list into enter and exit results. RunVolumeTask points the shared
 * header at the records and the volume pool, then queues one task and executes it; Run walks the
 * records in windows, and UpdateRecord does the comparison. The stored lists already count
 * reported changes as made, and each run that tests records starts its results from zero, so
 * UpdateAll has to deliver them before the next run.
 */
#include "JovTech/System/MorvekRenderer/Visibility/VolumeTask.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

constexpr uint32_t kWindowRecords = 16;
constexpr uint32_t kWindowSlots = 3;       // slots 1 to 3 take turns
constexpr uint32_t kVolumeTaskListEntries = 16;
constexpr uint32_t kVolumeTaskBuilderWords = 16;

static_assert(sizeof(VolumeComp) % 16 == 0, "pool slots are the records side by side");
// The loop in Run loads and stores whole windows, so a remainder would take it past the last
// record.
static_assert(kVolumeStateRecords % kWindowRecords == 0);

// The pooled volumes as the task sees them, with their reciprocal extents.
struct VolumeSet {
    // Indexed by pool slot, as are the two members below; entries are meaningful only where inUse
    // is set.
    const VolumeComp* volumes;
    const uint8_t* inUse;
    VintraMath::Vec4 reciprocal[VolumeManager::kPoolSize];
};

// Lists are packed from the front and end at the first zero id, so the search may stop there.
bool Holds(const RenID* list, RenID id)
{
    for (int i = 0; i < kVolumeHeaderSlots && list[i] != 0; ++i)
        if (list[i] == id)
            return true;
    return false;
}

// False means the result array is full and nothing was recorded; the caller must then leave the
// change out of the record's list.
bool Append(VolumeTaskHeader& header, RenID entity, RenID volumeOwner, bool enter)
{
    if (header.resultCount >= kVolumeTaskResults)
        return false;
    VolumeEnterExitRecord& r = header.results[header.resultCount++];
    r = VolumeEnterExitRecord{entity, volumeOwner, uint8_t(enter ? 1 : 0), {}};
    return true;
}

// Compares what the record is inside now with its list and reports the
// changes, exits first. A change whose result finds no room stays out of the
// list, so the next frame reports it again.
void UpdateRecord(VolumeTaskHeader& header, GameCompVolumeHeader& record, const VolumeSet& set)
{
    // Zero-filled so that unused slots compare equal in the memcmp below and end the list for
    // Holds. Volumes are gathered in pool order, up to the number of slots.
    RenID fresh[kVolumeHeaderSlots] = {};
    int count = 0;
    for (uint32_t v = 0; v < VolumeManager::kPoolSize && count < kVolumeHeaderSlots; ++v)
        if (set.inUse[v] &&
            VolumeComp::ContainsPointKernel(&set.volumes[v], record.position, set.reciprocal[v], uint16_t(record.mask)))
            fresh[count++] = set.volumes[v].renID;
    if (std::memcmp(fresh, record.volumes, sizeof fresh) == 0)
        return;

    RenID kept[kVolumeHeaderSlots] = {};
    int keptCount = 0;
    bool dropped = false;
    for (int i = 0; i < kVolumeHeaderSlots && record.volumes[i] != 0; ++i) {
        const RenID old = record.volumes[i];
        // An entry goes only if it is no longer inside and its exit found room; one that is still
        // inside is kept without a result.
        if (!Holds(fresh, old) && Append(header, record.owner, old, false))
            continue;
        dropped = dropped || !Holds(fresh, old);
        kept[keptCount++] = old;
    }
    for (int i = 0; i < count; ++i) {
        if (Holds(record.volumes, fresh[i]))
            continue;
        // Exits that could not be reported still take up slots, so the list itself may be full
        // even when results have room.
        if (keptCount < kVolumeHeaderSlots && Append(header, record.owner, fresh[i], true))
            kept[keptCount++] = fresh[i];
        else
            dropped = true;
    }
    // With everything reported, the fresh list is stored, so an unchanged record matches at once
    // next time. Otherwise the kept list is: going from A, B to B, C with room for one result
    // reports the exit of A and stores only B, so the enter of C comes up again next run.
    std::memcpy(record.volumes, dropped ? kept : fresh, sizeof fresh);
}

} // namespace

void VolumeTask::Main(uintptr_t* parameters)
{
    if (auto* header = reinterpret_cast<VolumeTaskHeader*>(parameters[0]))
        Run(*header);
}

void VolumeTask::Run(VolumeTaskHeader& h)
{
    jov::Task::Context* context = jov::Task::CurrentContext();
    // Work goes through the pointer the load returns, while h remains the address that the final
    // store writes to.
    auto& header = *reinterpret_cast<VolumeTaskHeader*>(jov::Task::LoadBufferAsync(context, 0, &h));
    header.resultCount = 0;
    if (!header.records || !header.recordsInUse || !header.volumes || !header.volumesInUse)
        return;
    const auto* recordsInUse = jov::Task::LoadBufferAsync(context, 4, const_cast<uint8_t*>(header.recordsInUse));
    VolumeSet volumes{reinterpret_cast<const VolumeComp*>(jov::Task::LoadBufferAsync(context, 5, header.volumes)),
                      jov::Task::LoadBufferAsync(context, 6, const_cast<uint8_t*>(header.volumesInUse)), {}};
    // Done once here, since each record is tested against up to 384 volumes.
    for (uint32_t v = 0; v < VolumeManager::kPoolSize; ++v)
        if (volumes.inUse[v])
            volumes.reciprocal[v] = VolumeComp::ReciprocalExtents(&volumes.volumes[v]);

    for (uint32_t first = 0; first < kVolumeStateRecords; first += kWindowRecords) {
        // Windows starting at records 0, 16, 32 and 48 use slots 1, 2, 3 and 1 again.
        const uint32_t slot = 1 + (first / kWindowRecords) % kWindowSlots;
        GameCompVolumeHeader* target = header.records + first;
        auto* window = reinterpret_cast<GameCompVolumeHeader*>(jov::Task::LoadBufferAsync(context, slot, target));
        for (uint32_t i = 0; i < kWindowRecords; ++i)
            if (recordsInUse[first + i])
                UpdateRecord(header, window[i], volumes);
        // The whole window goes back to where it came from, including records that did not change.
        jov::Task::StoreBufferAsync(context, slot, target, kWindowRecords * sizeof(GameCompVolumeHeader));
    }
    jov::Task::StoreBufferAsync(context, 0, &h, sizeof(VolumeTaskHeader));
}

void VolumeManager::RunVolumeTask()
{
    // Header, list and builder are made on the first run and reused afterwards.
    if (!mTaskHeader) {
        mTaskHeader = std::make_unique<VolumeTaskHeader>();
        mTaskList.reset(new jov::TaskList(kVolumeTaskListEntries));
        mTaskBuilder = std::make_unique<jov::TaskBuilder>(kVolumeTaskBuilderWords);
    }
    VolumeTaskHeader& header = *mTaskHeader;
    const VolumeEventHooks& hooks = GetVolumeEventHooks();
    // Cleared first because the hook fills it through the pointer; with no hook both record
    // pointers are null and Run tests nothing.
    header.recordsInUse = nullptr;
    header.records = hooks.stateRecords ? hooks.stateRecords(&header.recordsInUse) : nullptr;
    header.volumes = reinterpret_cast<VolumeComp*>(mPool.FirstChunkSlots());
    header.volumesInUse = mInUse;

    mTaskList->Reset();
    mTaskBuilder->Rewind();
    mTaskBuilder->BeginTask();
    mTaskBuilder->InsertLoadProg<VolumeTask>();
    mTaskBuilder->AddParameter(0, reinterpret_cast<uintptr_t>(&header));
    // Slot numbers and sizes must match the loads in Run: 0 the header, 1 to 3 the record windows,
    // 4 the records' in-use bytes, 5 the volume pool and 6 its in-use bytes.
    mTaskBuilder->AddLocalBuffer(0, sizeof(VolumeTaskHeader));
    for (uint32_t slot = 1; slot <= kWindowSlots; ++slot)
        mTaskBuilder->AddLocalBuffer(slot, kWindowRecords * sizeof(GameCompVolumeHeader));
    mTaskBuilder->AddLocalBuffer(4, kVolumeStateRecords);
    mTaskBuilder->AddLocalBuffer(5, kPoolSize * sizeof(VolumeComp));
    mTaskBuilder->AddLocalBuffer(6, kPoolSize);
    mTaskBuilder->AddRun();
    if (mTaskBuilder->PushTask(*mTaskList))
        mTaskList->ExecuteNow();
    else
        VolumeTask::Run(header);  // not expected: the list and builder are sized for this one task
}

} // namespace Morvek
