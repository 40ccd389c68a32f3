/*
 * Sorts a frame's submitted headers by flag mask into nine lists, ordered by sort key, by camera
 * distance or as submitted. Callers submit header pointers, then RunSortTask fills a parameter
 * block over the shared store, marks the counts as pending and has SortTask::Main fill the lists,
 * on a worker when the scheduler exists and otherwise on the calling thread. Readers go through
 * LatchDrawList, which takes the count last published. The store keeps plain pointers and owns no
 * header, so headers must outlive the use of the lists. The pass lists share the store, but the
 * sort does not touch them.
 */
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"

#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

// A list's number is its row. Masks may overlap: flag 0x1 puts a header in both list 3 and list 4,
// once by distance and once by sort key. A capacity must not exceed kDrawListSlots, the size of
// the output arrays; the largest here is 4096 against 4213.
constexpr DrawListSpec kListSpecs[kDrawListCount] = {
    {0x20000, 2048, kDrawListSubmission, 0.0f},
    {0x8, 2048, kDrawListSortKey, 0.0f},
    {0x40, 1024, kDrawListFarToNear, 1.0f},
    {0x1, 4096, kDrawListNearToFar, 0.0f},
    {0x1, 4096, kDrawListSortKey, 0.0f},
    {0x12, 2048, kDrawListFarToNear, 1.0f},
    {0x100, 1024, kDrawListNearToFar, 0.0f},
    {0x200, 64, kDrawListSubmission, 0.0f},
    {0x61FC00, 1024, kDrawListSubmission, 0.0f},
};

constexpr uint32_t kTaskListEntries = 4;
constexpr uint32_t kTaskBuilderWords = 64;
constexpr uint32_t kLocalBufferSpare = 16;

// One entry of a list while the task fills it: its key and the index of the
// header in the submitted list.
struct SortEntry {
    float key;
    uint32_t index;
};

// Summed at compile time to size the fallback scratch, 17,472 entries for the table above, so a
// changed capacity resizes it too.
constexpr uint32_t TotalCapacity()
{
    uint32_t total = 0;
    for (const DrawListSpec& s : kListSpecs)
        total += s.capacity;
    return total;
}

struct DrawListStore {
    RenderItemHeader* submitted[kDrawListSlots];
    uint32_t submittedCount = 0;
    RenderItemHeader* lists[kDrawListCount][kDrawListSlots];
    float keys[kDrawListCount][kDrawListSlots];
    // Accessed through std::atomic_ref while a run may be in progress; -1 marks a list that the
    // current run has not stored yet.
    alignas(8) int32_t counts[kDrawListCount];
    int32_t latched[kDrawListCount];
    RenderItemHeader* passLists[kPassListCount][kDrawListSlots];
    uint32_t passCounts[kPassListCount];
    SortTaskParams params;
    // Where the task works when it runs without a context of its own.
    SortEntry scratch[TotalCapacity()];
};

DrawListStore& Store()
{
    // The parentheses zero the whole block, so counts read 0, not -1, before the first run. It is
    // never freed, which keeps the pointers handed out valid until the process ends.
    static DrawListStore* store = new DrawListStore();
    return *store;
}

float DistanceTo(const float camera[4], const RenderItemHeader& h)
{
    const VintraMath::Vec4 c = h.WorldCentre();
    const float dx = c.x - camera[0], dy = c.y - camera[1], dz = c.z - camera[2];
    return std::max(0.0f, std::sqrt(dx * dx + dy * dy + dz * dz));
}

} // namespace

const DrawListSpec& GetDrawListSpec(uint32_t list)
{
    return kListSpecs[list < kDrawListCount ? list : 0];
}

// Works in two passes: the first collects key and index pairs for each list, the second sorts the
// pairs and writes the header pointers out. Sorting pairs means each header is loaded once,
// however many lists it enters.
void SortTask::Main(uintptr_t* parameters)
{
    const auto* block = reinterpret_cast<const SortTaskParams*>(parameters[0]);
    if (!block)
        return;
    const uint32_t listCount = std::min(block->listCount, kDrawListCount);

    jov::Task::Context* context = jov::Task::CurrentContext();
    SortEntry* work[kDrawListCount];
    uint32_t count[kDrawListCount] = {};
    SortEntry* scratch = Store().scratch;
    for (uint32_t l = 0; l < listCount; ++l) {
        // Slots 4 and up match the AddLocalBuffer(4 + l) calls in RunSortTask. The fallback
        // pointer advances even when a local buffer is used, so the lists' scratch regions cannot
        // overlap.
        unsigned char* local = context ? context->slots[4 + l].work : nullptr;
        work[l] = local ? reinterpret_cast<SortEntry*>(local) : scratch;
        scratch += block->capacities[l];
    }

    for (uint32_t i = 0; i < block->submittedCount; ++i) {
        // Headers stream through two alternating buffers.
        const auto* h = reinterpret_cast<const RenderItemHeader*>(LoadBufferAsync(2 + (i & 1), block->submitted[i]));
        if (!h)
            continue;
        bool haveDistance = false;
        float distance = 0.0f;
        for (uint32_t l = 0; l < listCount; ++l) {
            // A full list turns away later matches before any sorting, so what it keeps depends on
            // submission order, not on distance.
            if ((h->flags & block->masks[l]) == 0 || count[l] >= block->capacities[l])
                continue;
            float key;
            if (block->kinds[l] == kDrawListSortKey) {
                key = h->sortKey;
            } else {
                // Worked out at most once per header and shared by its lists. Submission-order
                // lists get a distance key too, though they are not sorted by it.
                if (!haveDistance) {
                    distance = DistanceTo(block->cameraPosition, *h);
                    haveDistance = true;
                }
                // With factor 1, distance 100 and bias 30 give a key of 70, so a far-to-near list
                // places the header after an unbiased one at distance 80.
                key = distance - block->biasFactors[l] * h->sortBias;
            }
            work[l][count[l]++] = SortEntry{key, i};
        }
    }

    for (uint32_t l = 0; l < listCount; ++l) {
        SortEntry* first = work[l];
        SortEntry* last = first + count[l];
        switch (block->kinds[l]) {
        case kDrawListNearToFar:
        case kDrawListSortKey: {
            const auto less = [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; };
            // Heap sort needs no extra memory but is not stable: entries with equal keys may leave
            // their submission order.
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            break;
        }
        case kDrawListFarToNear: {
            // The reversed comparison makes sort_heap leave the largest key first.
            const auto greater = [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; };
            std::make_heap(first, last, greater);
            std::sort_heap(first, last, greater);
            break;
        }
        default:
            break;
        }
        for (uint32_t k = 0; k < count[l]; ++k) {
            // The pointer is taken from the submitted list, not from h, whose buffer is reused for
            // later headers.
            block->buffers[l][k] = block->submitted[first[k].index];
            if (block->keys[l])
                block->keys[l][k] = first[k].key;
        }
        // Published last, so a reader that sees this count also sees the entries and keys written
        // before it.
        std::atomic_ref<int32_t>(block->counts[l]).exchange(int32_t(count[l]));
    }
}

void ClearSubmittedList()
{
    Store().submittedCount = 0;
}

bool SubmitRenderItemHeader(RenderItemHeader* header)
{
    DrawListStore& s = Store();
    if (!header || s.submittedCount >= kDrawListSlots)
        return false;
    s.submitted[s.submittedCount++] = header;
    return true;
}

uint32_t GetSubmittedCount()
{
    return Store().submittedCount;
}

void RunSortTask()
{
    float camera[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Points are row vectors, so row 3 of the camera-to-world matrix holds the camera's position.
    if (const View* view = GetMainView())
        std::memcpy(camera, view->camera.cameraToWorld.m[3], sizeof camera);
    RunSortTask(camera);
}

// The task list, the builder and the parameter block are shared by all calls, so two runs must not
// overlap.
void RunSortTask(const float cameraPosition[4])
{
    static jov::TaskList* taskList = new jov::TaskList(kTaskListEntries);
    static jov::TaskBuilder* builder = new jov::TaskBuilder(kTaskBuilderWords);
    DrawListStore& s = Store();

    taskList->Reset();
    builder->Rewind();
    builder->BeginTask();
    builder->InsertLoadProg<SortTask>();
    builder->AddLocalBuffer(0, sizeof(SortTaskParams), kLocalBufferSpare);
    builder->AddLocalBuffer(1, sizeof s.submitted, kLocalBufferSpare);
    builder->AddLocalBuffer(2, sizeof(RenderItemHeader), kLocalBufferSpare);
    builder->AddLocalBuffer(3, sizeof(RenderItemHeader), kLocalBufferSpare);

    SortTaskParams& p = s.params;
    p.submitted = s.submitted;
    p.submittedCount = s.submittedCount;
    p.listCount = kDrawListCount;
    for (uint32_t l = 0; l < kDrawListCount; ++l) {
        p.masks[l] = kListSpecs[l].mask;
        p.buffers[l] = s.lists[l];
        p.keys[l] = s.keys[l];
        p.spare[l] = -1;
        p.capacities[l] = kListSpecs[l].capacity;
        p.biasFactors[l] = kListSpecs[l].biasFactor;
        p.kinds[l] = kListSpecs[l].kind;
        builder->AddLocalBuffer(4 + l, uint32_t(kListSpecs[l].capacity * sizeof(SortEntry)));
    }
    std::memcpy(p.cameraPosition, cameraPosition, sizeof p.cameraPosition);
    // Marked pending before the task can start, so a latch taken during the run sees -1 and not
    // the previous run's count.
    for (int32_t& c : s.counts)
        std::atomic_ref<int32_t>(c).store(-1);
    p.counts = s.counts;

    builder->AddParameter(0, reinterpret_cast<uintptr_t>(&p));
    builder->AddRun();
    // With the task system's workers the sort runs on one of them; the lists
    // are read only after it has published every count.
    const bool workers = jov::Scheduler::IsCreated();
    if (workers)
        taskList->Schedule();
    if (builder->PushTask(*taskList)) {
        if (workers) {
            taskList->Kick();
            taskList->WaitUntilDone();
        } else {
            taskList->ExecuteNow();
        }
    } else {
        // Not expected: the builder and the list are sized for this one task.
        uintptr_t parameters[jov::Task::kParameterCount] = {reinterpret_cast<uintptr_t>(&p)};
        SortTask::Main(parameters);
    }
    if (workers)
        taskList->Unschedule();
}

const SortTaskParams& GetLastSortTaskParams()
{
    return Store().params;
}

LatchedDrawList LatchDrawList(uint32_t list)
{
    if (list >= kDrawListCount)
        return {nullptr, 0};
    DrawListStore& s = Store();
    // Adding 0 reads the count atomically without changing it. The result can be -1, so it must be
    // checked before it is used as a length.
    const int32_t count = std::atomic_ref<int32_t>(s.counts[list]).fetch_add(0);
    s.latched[list] = count;
    return {s.lists[list], count};
}

int32_t GetLatchedCount(uint32_t list)
{
    return list < kDrawListCount ? Store().latched[list] : 0;
}

float GetDrawListKey(uint32_t list, uint32_t entry)
{
    // The entry is checked against the array size, not the list's count; past the count it gives a
    // key left by an earlier run, or 0.
    return list < kDrawListCount && entry < kDrawListSlots ? Store().keys[list][entry] : 0.0f;
}

RenderItemHeader** GetPassList(uint32_t list)
{
    return Store().passLists[list < kPassListCount ? list : 0];
}

uint32_t& PassListCount(uint32_t list)
{
    return Store().passCounts[list < kPassListCount ? list : 0];
}

void ClearDrawLists()
{
    // The sorted lists, their keys and their counts stay as the last run left them; RunSortTask
    // resets the counts itself.
    DrawListStore& s = Store();
    s.submittedCount = 0;
    std::memset(s.passLists, 0, sizeof s.passLists);
    std::memset(s.passCounts, 0, sizeof s.passCounts);
    std::memset(s.latched, 0, sizeof s.latched);
}

} // namespace Morvek
