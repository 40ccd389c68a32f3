// A presentation's event handlers, keyed by target element and event id.
// Each key's list is kept in ascending priority, registration order among equals.
#pragma once

#include "ui_runtime/kernel/Event.h"

#include <utility>

namespace Kivra {

class CEventRegistrar {
public:
    using SListener = std::pair<CHandleEventTriggers*, int32_t>;   // the record and its listener data
    using TListenerList = AkVector<SListener>;

    CEventRegistrar() = default;
    CEventRegistrar(const CEventRegistrar&) = delete;
    CEventRegistrar& operator=(const CEventRegistrar&) = delete;

    // target: none matches every target; eventId kAnyEvent matches every event.
    void RegisterHandler(ElementRef target, AttributeId eventId, CHandleEventTriggers* trigger, int32_t listenerData);
    void RegisterHandler(ElementRef target, const char* eventName, CHandleEventTriggers* trigger, int32_t listenerData)
    {
        RegisterHandler(target, HandlerEventId(eventName), trigger, listenerData);
    }
    void RegisterHandlerForAll(ElementRef target, CHandleEventTriggers* trigger, int32_t listenerData)
    {
        RegisterHandler(target, kAnyEvent, trigger, listenerData);
    }
    // The first pair with the same record and data; the key's list stays, empty or not.
    void UnregisterHandler(ElementRef target, AttributeId eventId, CHandleEventTriggers* trigger, int32_t listenerData);
    void UnregisterHandler(ElementRef target, const char* eventName, CHandleEventTriggers* trigger, int32_t listenerData)
    {
        UnregisterHandler(target, HandlerEventId(eventName), trigger, listenerData);
    }

    const TListenerList& GetListeners(ElementRef target, AttributeId eventId) const;   // empty when none
    // Appends (target, id), (target, any) and, for a target other than none, (none, id) and (none, any).
    void GetHandlers(ElementRef target, AttributeId eventId, TListenerList& out) const;

private:
    using SKey = std::pair<int32_t, AttributeId>;
    AkMap<SKey, TListenerList> mListeners;
    TListenerList mEmpty;
};

} // namespace Kivra
