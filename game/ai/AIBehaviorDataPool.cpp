/*
 * Keeps behaviour parameters in fixed slots, where a record's kind doubles as the slot's in-use
 * mark. Nothing else tracks use, so a pointer from Get goes stale once its slot is released, and
 * may later show a different record.
 */
#include "game/ai/AIBehaviorDataPool.h"

namespace Morvek {

int AIBehaviorDataPool::Allocate(const AIBehaviorData& record)
{
    // A record of the free kind would leave its slot looking empty, and the next call would
    // overwrite it.
    if (record.kind == kBehaviorDataFree)
        return kNone;
    for (int i = 0; i < kSlots; ++i) {
        if (mSlots[i].kind == kBehaviorDataFree) {
            mSlots[i] = record;
            return i;
        }
    }
    return kNone;
}

AIBehaviorData* AIBehaviorDataPool::Get(int handle)
{
    if (!IsValidHandle(handle) || mSlots[handle].kind == kBehaviorDataFree)
        return nullptr;
    return &mSlots[handle];
}

void AIBehaviorDataPool::Release(int handle)
{
    if (!IsValidHandle(handle))
        return;
    // A default record carries the free kind, which is what makes the slot available again.
    mSlots[handle] = AIBehaviorData();
}

void AIBehaviorDataPool::ReleaseIfAutoRelease(int handle)
{
    if (const AIBehaviorData* record = Get(handle); record && record->autoRelease)
        Release(handle);
}

int AIBehaviorDataPool::Copy(int handle)
{
    const AIBehaviorData* record = Get(handle);
    if (!record)
        return kNone;
    const AIBehaviorData source = *record;
    const int copy = Allocate(source);
    // A record meant to be used once lives on in its copy alone.
    if (source.autoRelease)
        Release(handle);
    return copy;
}

int AIBehaviorDataPool::FreeCount() const
{
    int n = 0;
    for (const AIBehaviorData& slot : mSlots)
        n += slot.kind == kBehaviorDataFree ? 1 : 0;
    return n;
}

void AIBehaviorDataPool::Clear()
{
    for (AIBehaviorData& slot : mSlots)
        slot = AIBehaviorData();
}

AIBehaviorDataPool& GetAIBehaviorDataPool()
{
    static AIBehaviorDataPool pool;
    return pool;
}

} // namespace Morvek
