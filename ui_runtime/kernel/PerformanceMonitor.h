// Publishes the runtime's allocation counters as attributes of elements that
// presentations and scripts read: one "memory" element for the heap, one for
// the pools and a "performance" element with the frame count. Brought up to
// date whenever the kernel pushes a presentation.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class CPerformanceMonitor {
public:
    static constexpr int kWords = 13;
    // The thirteen words of a snapshot: totals, per-update figures and their averages and maxima.
    struct SSnapshot {
        int64_t liveBytes = 0, allocations = 0, frees = 0, bytesAllocated = 0, bytesFreed = 0;
        float averageAllocations = 0, averageFrees = 0;
        int64_t allocationsNow = 0, freesNow = 0, bytesAllocatedNow = 0, bytesFreedNow = 0;
        int64_t mostAllocations = 0, mostBytesAllocated = 0;
    };

    explicit CPerformanceMonitor(CKernel* kernel);
    ~CPerformanceMonitor();
    CPerformanceMonitor(const CPerformanceMonitor&) = delete;
    CPerformanceMonitor& operator=(const CPerformanceMonitor&) = delete;

    void Update();
    int32_t GetUpdateCount() const { return mUpdateCount; }
    const SSnapshot& GetHeapSnapshot() const { return mHeap; }
    const SSnapshot& GetPoolSnapshot() const { return mPool; }
    CElement* GetHeapElement() const { return mHub->Resolve(mHeapElement); }
    CElement* GetPoolElement() const { return mHub->Resolve(mPoolElement); }
    CElement* GetFrameElement() const { return mHub->Resolve(mFrameElement); }
    const AkVector<ElementRef>& GetElements() const { return mElements; }   // live "performance" and "memory" elements

    // The id of the text attribute that labels counter slot k: "AKCounterName" and k.
    static AttributeId CounterNameId(int slot);

private:
    static void OnPush(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static void OnCreated(CElement* element, uintptr_t user);
    static void OnDeleting(CElement* element, uintptr_t user);
    static void Advance(SSnapshot& snapshot, const SMemoryStatistics& statistics);
    static void Publish(CElement* element, const SSnapshot& snapshot);
    CElement* MakeMemoryElement(const char* prefix);

    CKernel* mKernel;
    CElementHub* mHub;
    CElementCreationTriggers mTriggers;
    AkVector<ElementRef> mElements;
    ElementRef mHeapElement = kNoElement;
    ElementRef mPoolElement = kNoElement;
    ElementRef mFrameElement = kNoElement;
    SSnapshot mHeap;
    SSnapshot mPool;
    int32_t mUpdateCount = 0;
};

} // namespace Kivra
