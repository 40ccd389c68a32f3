/*
 * Stores handler records in one sorted list per pair of target and event id, and gathers the lists
 * that apply to a given event. A lookup that finds no key yields a shared empty list and adds
 * nothing to the map. The records stay the caller's; only pointers to them are kept, so a record
 * must be unregistered before it goes away.
 */
#include "ui_runtime/kernel/EventRegistrar.h"

#include <algorithm>

namespace Kivra {

void CEventRegistrar::RegisterHandler(ElementRef target, AttributeId eventId, CHandleEventTriggers* trigger,
                                      int32_t listenerData)
{
    if (!trigger)
        return;
    TListenerList& list = mListeners[SKey(HandleValue(target), eventId)];
    // After every record of the same or a lower priority: the stable order.
    const auto at = std::upper_bound(list.begin(), list.end(), trigger->priority,
                                     [](int32_t priority, const SListener& listener) {
                                         return priority < listener.first->priority;
                                     });
    // With priorities 1, 5, 5, 9 in the list, a new 5 goes to index 3, after its equals and before
    // the 9.
    list.insert(at, SListener(trigger, listenerData));
}

void CEventRegistrar::UnregisterHandler(ElementRef target, AttributeId eventId, CHandleEventTriggers* trigger,
                                        int32_t listenerData)
{
    const auto entry = mListeners.find(SKey(HandleValue(target), eventId));
    if (entry == mListeners.end())
        return;
    TListenerList& list = entry->second;
    const auto it = std::find(list.begin(), list.end(), SListener(trigger, listenerData));
    if (it != list.end())
        list.erase(it);
}

const CEventRegistrar::TListenerList& CEventRegistrar::GetListeners(ElementRef target, AttributeId eventId) const
{
    const auto entry = mListeners.find(SKey(HandleValue(target), eventId));
    return entry == mListeners.end() ? mEmpty : entry->second;
}

void CEventRegistrar::GetHandlers(ElementRef target, AttributeId eventId, TListenerList& out) const
{
    auto append = [&out](const TListenerList& list) { out.insert(out.end(), list.begin(), list.end()); };
    // Whole lists are appended without merging, so priority orders handlers only within one list:
    // those for this target and id come before the wildcard ones, whatever their priorities.
    append(GetListeners(target, eventId));
    append(GetListeners(target, kAnyEvent));
    // For an event without a target the two lists above already are the untargeted ones; adding
    // them again would call each handler twice.
    if (target != kNoElement) {
        append(GetListeners(kNoElement, eventId));
        append(GetListeners(kNoElement, kAnyEvent));
    }
}

} // namespace Kivra
