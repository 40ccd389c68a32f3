// Walks an ordered list of elements in three phases and calls the traversal
// triggers registered for each element's exact kind; the presentation's
// render pass hands it its scene graph's active list.
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

namespace Kivra {

struct CElementTraverseTriggers {
    void (*callback)(int32_t phase, CElement* element, uintptr_t user) = nullptr;
    int32_t priority = 0x7FFFFFFF;   // kept for the registering code; the walk runs in registration order
    uintptr_t user = 0;
};

// Told when a phase's walk begins (state 0) and ends (state 1).
struct CElementTraverseStateChangeTrigger {
    void (*callback)(int32_t phase, int32_t state, uintptr_t user) = nullptr;
    uintptr_t user = 0;
};

class CElementTraverser {
public:
    static constexpr int kPhaseCount = 3;
    static constexpr int kBucketCount = 307;

    explicit CElementTraverser(CElementHub* hub) : mHub(hub) {}
    virtual ~CElementTraverser();   // frees the buckets, never the records
    CElementTraverser(const CElementTraverser&) = delete;
    CElementTraverser& operator=(const CElementTraverser&) = delete;

    // kindIds: count kind ids; a phase outside 0 to 2 registers nothing.
    void RegisterTraverse(int32_t phase, const uint32_t* kindIds, uint32_t count, CElementTraverseTriggers* trigger);
    void UnregisterTraverse(int32_t phase, const uint32_t* kindIds, uint32_t count, CElementTraverseTriggers* trigger);
    void RegisterStateChange(int32_t phase, CElementTraverseStateChangeTrigger* trigger);
    void UnregisterStateChange(int32_t phase, CElementTraverseStateChangeTrigger* trigger);

    // Up to count entries, stopping at the first none handle; stale handles are passed over.
    void Traverse(int32_t phase, const ElementRef* list, uint32_t count);
    void TraverseAll(const ElementRef* list, uint32_t count, int32_t presentationId);   // phases 0, 1, 2

private:
    struct STriggerData {
        uint32_t kindId;
        CElementTraverseTriggers* trigger;
    };
    using TTriggerDataVector = AkVector<STriggerData>;
    static bool ValidPhase(int32_t phase) { return phase >= 0 && phase < kPhaseCount; }
    TTriggerDataVector*& Bucket(int32_t phase, uint32_t kindId)
    {
        return mBuckets[phase * kBucketCount + kindId % kBucketCount];
    }

    CElementHub* mHub;
    AkVector<CElementTraverseStateChangeTrigger*> mStateChange[kPhaseCount];
    TTriggerDataVector* mBuckets[kPhaseCount * kBucketCount] = {};
};

} // namespace Kivra
