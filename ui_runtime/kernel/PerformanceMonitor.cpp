/*
 * Samples heap and pool allocation totals on each push notification from the kernel and turns them
 * into per-update differences, running averages and maxima. The constructor registers the
 * callbacks before it creates the elements; from then on OnPush calls Update, which advances both
 * snapshots and publishes them as attributes. Each snapshot keeps the previous totals, so every
 * update builds on the one before. Elements are held by id and resolved when needed, and
 * publishing skips one that no longer resolves.
 */
#include "ui_runtime/kernel/PerformanceMonitor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Kivra {
namespace {

// The "memory" slot each snapshot word goes to, with its label.
struct SCounterSlot {
    int slot;
    const char* label;
};
// Row order must match the words array in Publish, since both are indexed by the same w. The slots
// are a permutation of 0 to 12, so no two counters overwrite each other.
constexpr SCounterSlot kCounterSlots[CPerformanceMonitor::kWords] = {
    {4, "Current Usage"},
    {2, "Total Allocs"},
    {3, "Total Deallocs"},
    {12, "Bytes Allocated"},
    {11, "Bytes Deallocated"},
    {10, "Avg Allocs per frame"},
    {8, "Avg Deallocs per frame"},
    {6, "Allocs this frame"},
    {0, "Deallocs this frame"},
    {5, "Bytes Allocated this frame"},
    {1, "Bytes Deallocated this frame"},
    {9, "Max Allocs per frame"},
    {7, "Max Bytes Alloced per frame"},
};

} // namespace

AttributeId CPerformanceMonitor::CounterNameId(int slot)
{
    // The prefix, the longest int and the terminator take 25 characters, so the name is not cut.
    char name[32];
    std::snprintf(name, sizeof(name), "AKCounterName%d", slot);
    return HashAttributeName(name);
}

CPerformanceMonitor::CPerformanceMonitor(CKernel* kernel)
    : mKernel(kernel), mHub(&kernel->GetElementHub()),
      mTriggers{&CPerformanceMonitor::OnCreated, &CPerformanceMonitor::OnDeleting, reinterpret_cast<uintptr_t>(this)}
{
    // The heap snapshot starts at zero, so resetting the totals makes the first difference count
    // from this point.
    HeapStatistics().Reset();
    mKernel->RegisterNotify(CKernel::E_NOTIFY_PUSH, &CPerformanceMonitor::OnPush, this, -1);
    // The kernel and the hub are given this object's address and that of mTriggers, so the monitor
    // must stay in place and unregister before it goes away. Registering ahead of the creations
    // below lets the triggers see the monitor's own elements.
    mHub->RegisterCreationTriggers(Attr::Kind::Performance, &mTriggers);
    mHub->RegisterCreationTriggers(Attr::Kind::Memory, &mTriggers);
    mHeapElement = MakeMemoryElement("Heap:     ")->GetElementID();
    mPoolElement = MakeMemoryElement("PoolMgr: ")->GetElementID();
    CElement* frame = mHub->CreateElement(Attr::Kind::Performance, nullptr, -1);
    frame->SetStringAttribute(CounterNameId(0), "Frame Count");
    frame->SetInt32Attribute(Slot::Performance::framecount, 0);
    mFrameElement = frame->GetElementID();
}

CPerformanceMonitor::~CPerformanceMonitor()
{
    // Callbacks are withdrawn first, so deleting the elements below no longer calls back into a
    // monitor that is being destroyed.
    mKernel->UnregisterNotify(CKernel::E_NOTIFY_PUSH, &CPerformanceMonitor::OnPush, this, -1);
    mHub->UnregisterCreationTriggers(Attr::Kind::Performance, &mTriggers);
    mHub->UnregisterCreationTriggers(Attr::Kind::Memory, &mTriggers);
    for (const ElementRef ref : {mHeapElement, mPoolElement, mFrameElement})
        mHub->DeleteElement(mHub->Resolve(ref));
}

CElement* CPerformanceMonitor::MakeMemoryElement(const char* prefix)
{
    CElement* element = mHub->CreateElement(Attr::Kind::Memory, nullptr, -1);
    for (const SCounterSlot& counter : kCounterSlots) {
        char label[64];
        std::snprintf(label, sizeof(label), "%s%s", prefix, counter.label);
        element->SetStringAttribute(CounterNameId(counter.slot), label);
    }
    // Publishes zeros at once, so readers find every counter before the first push.
    Publish(element, SSnapshot{});
    return element;
}

void CPerformanceMonitor::OnPush(CKernel::ENotifyType, CPresentation*, void* user)
{
    static_cast<CPerformanceMonitor*>(user)->Update();
}

void CPerformanceMonitor::OnCreated(CElement* element, uintptr_t user)
{
    reinterpret_cast<CPerformanceMonitor*>(user)->mElements.push_back(element->GetElementID());
}

void CPerformanceMonitor::OnDeleting(CElement* element, uintptr_t user)
{
    AkVector<ElementRef>& list = reinterpret_cast<CPerformanceMonitor*>(user)->mElements;
    // An element created before the triggers were registered is not in the list, so a miss is
    // simply ignored.
    const auto it = std::find(list.begin(), list.end(), element->GetElementID());
    if (it != list.end())
        list.erase(it);
}

void CPerformanceMonitor::Advance(SSnapshot& s, const SMemoryStatistics& statistics)
{
    using C = SMemoryStatistics;
    const int64_t allocations = statistics.Get(C::kAllocations, 0);
    const int64_t frees = statistics.Get(C::kFrees, 0);
    const int64_t bytesAllocated = statistics.Get(C::kBytesAllocated, 0);
    const int64_t bytesFreed = statistics.Get(C::kBytesFreed, 0);
    // Differences must be taken before the stored totals are overwritten below. With a stored 100
    // and a new total of 130, allocationsNow is 30.
    s.allocationsNow = allocations - s.allocations;
    s.freesNow = frees - s.frees;
    s.bytesAllocatedNow = bytesAllocated - s.bytesAllocated;
    s.bytesFreedNow = bytesFreed - s.bytesFreed;
    s.liveBytes = statistics.Get(C::kLiveBytes, 0);
    s.allocations = allocations;
    s.frees = frees;
    s.bytesAllocated = bytesAllocated;
    s.bytesFreed = bytesFreed;
    // Moves a tenth of the way toward the newest figure: from 0, two updates of 50 allocations
    // give 5 and then 9.5. One busy update therefore fades gradually instead of vanishing at once.
    s.averageAllocations += (float(s.allocationsNow) - s.averageAllocations) * 0.1f;
    s.averageFrees += (float(s.freesNow) - s.averageFrees) * 0.1f;
    s.mostAllocations = std::max(s.mostAllocations, s.allocationsNow);
    s.mostBytesAllocated = std::max(s.mostBytesAllocated, s.bytesAllocatedNow);
}

void CPerformanceMonitor::Publish(CElement* element, const SSnapshot& s)
{
    if (!element)
        return;
    // The attributes hold 32 bits: a running total past them shows as the
    // largest value, never as a negative one.
    auto clamped = [](int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    // The zeros at 5 and 6 only hold the places of the two averages, which the loop writes as
    // floats from the snapshot.
    const int64_t words[kWords] = {s.liveBytes, s.allocations, s.frees, s.bytesAllocated, s.bytesFreed, 0, 0,
                                   s.allocationsNow, s.freesNow, s.bytesAllocatedNow, s.bytesFreedNow,
                                   s.mostAllocations, s.mostBytesAllocated};
    for (int w = 0; w < kWords; ++w) {
        const AttributeId slot = AttributeId(kCounterSlots[w].slot);
        if (w == 5)
            element->SetFloatAttribute(slot, s.averageAllocations);
        else if (w == 6)
            element->SetFloatAttribute(slot, s.averageFrees);
        else
            element->SetInt32Attribute(slot, clamped(words[w]));
    }
}

void CPerformanceMonitor::Update()
{
    ++mUpdateCount;
    // Both sets of totals are read before anything is published, so allocations made while setting
    // attributes count toward the next update.
    const SMemoryStatistics heap = HeapStatistics();
    Advance(mHeap, heap);
    Advance(mPool, CMemoryPoolManager::GetGlobalManager().GetPoolTotals());
    Publish(GetHeapElement(), mHeap);
    Publish(GetPoolElement(), mPool);
    if (CElement* frame = GetFrameElement())
        frame->SetInt32Attribute(Slot::Performance::framecount, mUpdateCount);
}

} // namespace Kivra
