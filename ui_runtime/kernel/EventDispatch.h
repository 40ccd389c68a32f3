// A presentation's phase-1 step that hands each event to the handlers its
// registrar holds for the event's target and name, in priority order.
#pragma once

#include "ui_runtime/kernel/EventProcessor.h"
#include "ui_runtime/kernel/EventRegistrar.h"

namespace Kivra {

class CPresentation;

class CEventDispatch {
public:
    static constexpr int32_t kPriority = 0x3FFFFFFF;

    // Told of every dispatched event with the listeners that were called.
    class IEvents {
    public:
        virtual ~IEvents() = default;
        virtual void OnEventDispatched(CElement& event, const CEventRegistrar::TListenerList& listeners) = 0;
    };

    // Registers its own step in phase 1 of the processor; removes it when destroyed.
    CEventDispatch(CPresentation* presentation, CEventRegistrar* registrar, CEventProcessor* processor,
                   int32_t presentationId);
    ~CEventDispatch();
    CEventDispatch(const CEventDispatch&) = delete;
    CEventDispatch& operator=(const CEventDispatch&) = delete;

    void AddObserver(IEvents* observer);
    void RemoveObserver(IEvents* observer);

    // Calls every handler of the event; true when one handled it. False for an element that is no event.
    bool HandleEvent(CElement& event);

private:
    static bool Static_HandleEvent(CElement& event, uintptr_t user);

    CPresentation* mPresentation;
    CEventRegistrar* mRegistrar;
    CEventProcessor* mProcessor;
    int32_t mPresentationId;
    CEventProcessorTriggers mTrigger;
    CEventRegistrar::TListenerList mListeners;   // of the event in hand
    uint32_t mDepth = 0;                          // dispatches running: a nested one uses a list of its own
    AkVector<IEvents*> mObservers;
};

} // namespace Kivra
