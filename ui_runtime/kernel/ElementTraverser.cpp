#include "ui_runtime/kernel/ElementTraverser.h"

namespace Kivra {

CElementTraverser::~CElementTraverser()
{
    for (TTriggerDataVector*& bucket : mBuckets) {
        PoolDelete(bucket);
        bucket = nullptr;
    }
}

void CElementTraverser::RegisterTraverse(int32_t phase, const uint32_t* kindIds, uint32_t count,
                                         CElementTraverseTriggers* trigger)
{
    if (!ValidPhase(phase) || !trigger)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        TTriggerDataVector*& bucket = Bucket(phase, kindIds[i]);
        if (!bucket)
            bucket = PoolNew<TTriggerDataVector>("TTriggerDataVector");
        bucket->push_back(STriggerData{kindIds[i], trigger});
    }
}

void CElementTraverser::UnregisterTraverse(int32_t phase, const uint32_t* kindIds, uint32_t count,
                                           CElementTraverseTriggers* trigger)
{
    if (!ValidPhase(phase))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        TTriggerDataVector* bucket = Bucket(phase, kindIds[i]);
        if (!bucket)
            continue;
        for (auto it = bucket->begin(); it != bucket->end(); ++it) {
            if (it->trigger == trigger) {
                bucket->erase(it);
                break;
            }
        }
    }
}

void CElementTraverser::RegisterStateChange(int32_t phase, CElementTraverseStateChangeTrigger* trigger)
{
    if (ValidPhase(phase) && trigger)
        mStateChange[phase].push_back(trigger);
}

void CElementTraverser::UnregisterStateChange(int32_t phase, CElementTraverseStateChangeTrigger* trigger)
{
    if (!ValidPhase(phase))
        return;
    auto& list = mStateChange[phase];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == trigger) {
            list.erase(it);
            return;
        }
    }
}

void CElementTraverser::Traverse(int32_t phase, const ElementRef* list, uint32_t count)
{
    if (!ValidPhase(phase))
        return;
    for (size_t i = 0; i < mStateChange[phase].size(); ++i) {
        const CElementTraverseStateChangeTrigger* trigger = mStateChange[phase][i];
        if (trigger->callback)
            trigger->callback(phase, 0, trigger->user);
    }
    for (uint32_t n = 0; list && n < count && list[n] != kNoElement; ++n) {
        CElement* element = mHub->Resolve(list[n]);
        if (!element)
            continue;   // deleted since the list was built
        const uint32_t kindId = element->GetKind()->kindId;
        const TTriggerDataVector* bucket = Bucket(phase, kindId);
        for (size_t i = 0; bucket && i < bucket->size(); ++i) {
            const STriggerData data = (*bucket)[i];
            if (data.kindId == kindId && data.trigger->callback)
                data.trigger->callback(phase, element, data.trigger->user);
            bucket = Bucket(phase, kindId);
        }
    }
    for (size_t i = 0; i < mStateChange[phase].size(); ++i) {
        const CElementTraverseStateChangeTrigger* trigger = mStateChange[phase][i];
        if (trigger->callback)
            trigger->callback(phase, 1, trigger->user);
    }
}

void CElementTraverser::TraverseAll(const ElementRef* list, uint32_t count, int32_t)
{
    for (int32_t phase = 0; phase < kPhaseCount; ++phase)
        Traverse(phase, list, count);
}

} // namespace Kivra
