/*
 * Turns each event that reaches phase 1 of a processor into calls on registered handlers. The
 * constructor hooks a step into the processor; the step's callback casts its user value back to
 * this object and enters HandleEvent. That method copies the matching listeners out of the
 * registrar, calls them in turn and then tells the observers. The processor must outlive this
 * object, because the destructor unhooks the step from it.
 */
#include "ui_runtime/kernel/EventDispatch.h"

#include <algorithm>

namespace Kivra {

CEventDispatch::CEventDispatch(CPresentation* presentation, CEventRegistrar* registrar, CEventProcessor* processor,
                               int32_t presentationId)
    : mPresentation(presentation), mRegistrar(registrar), mProcessor(processor), mPresentationId(presentationId),
      mTrigger{&CEventDispatch::Static_HandleEvent, reinterpret_cast<uintptr_t>(this), kPriority}
{
    mListeners.reserve(CEventProcessor::kReserved);
    mProcessor->AddProcessorTrigger(1, &mTrigger);
}

CEventDispatch::~CEventDispatch()
{
    mProcessor->RemoveProcessorTrigger(1, &mTrigger);
}

void CEventDispatch::AddObserver(IEvents* observer)
{
    if (observer)
        mObservers.push_back(observer);
}

void CEventDispatch::RemoveObserver(IEvents* observer)
{
    const auto it = std::find(mObservers.begin(), mObservers.end(), observer);
    if (it != mObservers.end())
        mObservers.erase(it);
}

bool CEventDispatch::Static_HandleEvent(CElement& event, uintptr_t user)
{
    return reinterpret_cast<CEventDispatch*>(user)->HandleEvent(event);
}

bool CEventDispatch::HandleEvent(CElement& event)
{
    if (!IsEvent(event))
        return false;
    // A handler that fires an event at once runs a dispatch inside this one;
    // the outer walk keeps its list.
    CEventRegistrar::TListenerList nested;
    CEventRegistrar::TListenerList& listeners = mDepth == 0 ? mListeners : nested;
    listeners.clear();
    // The list is a copy, so registering or unregistering a handler during the walk does not
    // change it. It holds pointers to the records, so a record must stay alive until every
    // dispatch that lists it has ended.
    mRegistrar->GetHandlers(GetTargetId(event), GetEventNameId(event), listeners);
    ++mDepth;
    bool handled = false;
    // Taken before the first call, because the event itself cannot be asked once a handler has
    // deleted it.
    const ElementRef eventRef = event.GetElementID();
    const CElementHub* hub = mProcessor->GetHub();
    for (size_t i = 0; i < listeners.size(); ++i) {
        const CEventRegistrar::SListener listener = listeners[i];
        if (listener.first->callback && listener.first->callback(event, listener.first->user, listener.second))
            handled = true;
        if (!hub->Resolve(eventRef))
            break;   // a handler deleted the event
    }
    for (size_t i = 0; i < mObservers.size() && hub->Resolve(eventRef); ++i)
        mObservers[i]->OnEventDispatched(event, listeners);
    --mDepth;
    return handled;
}

} // namespace Kivra
