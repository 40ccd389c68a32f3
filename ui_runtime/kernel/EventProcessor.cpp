/*
 * Runs queued events through three phases of triggers. ProcessEvents takes the current queue as
 * its work list and points AddEvent at the other queue, so events added in phases 1 and 2 wait for
 * the next run, while those added in phase 0 gather in a pending list and join the same run.
 * RunPhase walks a list and DispatchOne calls the triggers for one event; what phase 1 leaves
 * unhandled is the input of phase 2.
 */
#include "ui_runtime/kernel/EventProcessor.h"

#include <algorithm>

namespace Kivra {

CEventProcessor::CEventProcessor(CElementHub* hub) : mHub(hub), mPending(&mPendingA), mQueue(&mQueueC)
{
    for (TEventList* list : {&mPendingA, &mPendingB, &mQueueC, &mQueueD})
        list->reserve(kReserved);
    // Filled with none so that GetUnhandled reads as an empty list before the first run.
    mUnhandled.assign(kReserved, kNoElement);
}

void CEventProcessor::AddEvent(ElementRef event)
{
    (mProcessing ? mPending : mQueue)->push_back(event);
}

void CEventProcessor::AddProcessorTrigger(int32_t phase, CEventProcessorTriggers* trigger)
{
    if (phase < 0 || phase >= kPhaseCount || !trigger)
        return;
    auto& list = mPhases[phase];
    const auto at = std::upper_bound(list.begin(), list.end(), trigger->priority,
                                     [](int32_t priority, const CEventProcessorTriggers* other) {
                                         return priority < other->priority;
                                     });
    // Only the pointer is stored: the trigger must stay alive until it is removed, and its
    // priority must not change meanwhile, or the search above would work on an unsorted list.
    list.insert(at, trigger);
}

void CEventProcessor::RemoveProcessorTrigger(int32_t phase, CEventProcessorTriggers* trigger)
{
    if (phase < 0 || phase >= kPhaseCount)
        return;
    auto& list = mPhases[phase];
    const auto it = std::find(list.begin(), list.end(), trigger);
    if (it != list.end())
        list.erase(it);
}

void CEventProcessor::DispatchOne(int32_t phase, ElementRef eventRef, TEventList* out, uint32_t& written)
{
    CElement* event = mHub->Resolve(eventRef);
    if (!event)
        return;   // deleted by an earlier step of the run
    bool handled = false;
    // Indexes: a trigger may add or remove triggers of the phase.
    for (size_t i = 0; i < mPhases[phase].size(); ++i) {
        const CEventProcessorTriggers* trigger = mPhases[phase][i];
        if (trigger->callback && trigger->callback(*event, trigger->user))
            handled = true;
    }
    if (handled || !out)
        return;
    // Keeps one slot free for the closing none. With 1024 slots and 1023 written, the list grows
    // to 2048 first; the event then takes index 1023 and the end mark fits at 1024.
    if (written + 1 >= out->size())
        out->resize(out->size() + kReserved, kNoElement);
    (*out)[written++] = eventRef;
}

void CEventProcessor::RunPhase(int32_t phase, const TEventList& list, TEventList* out)
{
    uint32_t written = 0;
    if (!mPhases[phase].empty()) {
        // By index: a phase-0 step of a nested run may append to this list.
        for (size_t i = 0; i < list.size() && list[i] != kNoElement; ++i) {
            const ElementRef ref = list[i];
            const CElement* event = mHub->Resolve(ref);
            if (event && IsEventRef(*event)) {
                const ElementRef* referenced = nullptr;
                uint32_t count = 0;
                event->ReadArrayAttribute(Slot::EventRef::referenceeventarray, referenced, count, true);
                // Copied one by one: a step may change the array while it runs.
                for (uint32_t k = 0; k < count; ++k) {
                    // Read again on each turn: if the first step shrinks the array from 3 entries
                    // to 1, k = 1 is no longer below now and the walk stops.
                    const ElementRef* again = nullptr;
                    uint32_t now = 0;
                    const CElement* owner = mHub->Resolve(ref);
                    if (!owner || !owner->ReadArrayAttribute(Slot::EventRef::referenceeventarray, again, now, true) ||
                        k >= now)
                        break;
                    DispatchOne(phase, again[k], out, written);
                }
                continue;
            }
            DispatchOne(phase, ref, out, written);
        }
    }
    if (out) {
        if (written >= out->size())
            out->resize(out->size() + kReserved, kNoElement);
        (*out)[written] = kNoElement;
    }
}

void CEventProcessor::ProcessEvents(const TEventList* extra, ElementRef event, bool atEnd)
{
    TEventList& work = *mQueue;
    mQueue = mQueue == &mQueueC ? &mQueueD : &mQueueC;
    const bool given = event != kNoElement;
    if (given && !atEnd)
        work.insert(work.begin(), event);
    // Put in front after the given event, so the order becomes extra, event, queued events.
    if (extra && !extra->empty())
        work.insert(work.begin(), extra->begin(), extra->end());

    mProcessing = true;
    RunPhase(0, work, nullptr);
    // If phase 0 of A adds B, and phase 0 of B adds C, the first turn runs B and the second runs
    // C, and work ends as A, B, C. The lists swap before each walk so that C does not land in the
    // list holding B.
    while (!mPending->empty()) {
        TEventList& old = *mPending;
        mPending = mPending == &mPendingA ? &mPendingB : &mPendingA;
        work.insert(work.end(), old.begin(), old.end());
        RunPhase(0, old, nullptr);
        old.clear();
    }
    mProcessing = false;
    // Phase 0 is over by now, so an event placed at the end goes through phases 1 and 2 only.
    if (given && atEnd)
        work.push_back(event);

    RunPhase(1, work, &mUnhandled);
    RunPhase(2, mUnhandled, nullptr);

    for (size_t i = 0; i < work.size(); ++i) {
        CElement* element = mHub->Resolve(work[i]);
        if (element && IsAutoDelete(*element) && !IsGlobalEvent(*element))
            mHub->DeleteElement(element);
    }
    work.clear();
}

} // namespace Kivra
