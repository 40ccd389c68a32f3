// A presentation's event queue and the three phases its events run through
// once per processing run: phase 0 prepares (and may queue more events into
// the same run), phase 1 handles, phase 2 sees what phase 1 left unhandled.
#pragma once

#include "ui_runtime/kernel/Event.h"

namespace Kivra {

class CEventProcessor {
public:
    static constexpr int kPhaseCount = 3;
    static constexpr uint32_t kReserved = 1024;
    using TEventList = AkVector<ElementRef>;

    explicit CEventProcessor(CElementHub* hub);
    CEventProcessor(const CEventProcessor&) = delete;
    CEventProcessor& operator=(const CEventProcessor&) = delete;

    // While a run is in phase 0 the event joins that run, else the next one.
    void AddEvent(ElementRef event);
    void AddProcessorTrigger(int32_t phase, CEventProcessorTriggers* trigger);   // ascending priority, stable
    void RemoveProcessorTrigger(int32_t phase, CEventProcessorTriggers* trigger);

    // One run over the queued events. extra (may be null) goes first; the
    // given event (none for no event) goes before the queued events, or
    // after every event of the run when atEnd is set. Events whose
    // "autodelete" holds and that are not global are deleted afterwards.
    void ProcessEvents(const TEventList* extra, ElementRef event, bool atEnd);

    CElementHub* GetHub() const { return mHub; }
    bool IsProcessing() const { return mProcessing; }
    uint32_t GetQueuedCount() const { return uint32_t(mQueue->size()); }
    const ElementRef* GetUnhandled() const { return mUnhandled.data(); }   // ends with none

private:
    // Every trigger of the phase for each event (an event reference stands
    // for its referenced events); with out, the events none handled.
    void RunPhase(int32_t phase, const TEventList& list, TEventList* out);
    void DispatchOne(int32_t phase, ElementRef event, TEventList* out, uint32_t& written);

    CElementHub* mHub;
    bool mProcessing = false;
    TEventList* mPending;
    TEventList mPendingA, mPendingB;
    TEventList* mQueue;
    TEventList mQueueC, mQueueD;
    AkVector<CEventProcessorTriggers*> mPhases[kPhaseCount];
    TEventList mUnhandled;
};

} // namespace Kivra
