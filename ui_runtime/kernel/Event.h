// Events are elements of the kind "event" or a kind derived from it: their
// name, target and arguments are attributes, read from the event itself and
// never from its parents. Also the two trigger records event work goes through.
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

namespace Kivra {

constexpr AttributeId kAnyEvent = 0xFFFFFFFFu;   // a handler's event id that matches every event

// A handler of events by target and name; true when it handled the event.
struct CHandleEventTriggers {
    bool (*callback)(CElement& event, uintptr_t user, int32_t listenerData) = nullptr;
    uintptr_t user = 0;
    int32_t priority = 0x3FFFFFFF;   // lower runs first
};

// A step of a presentation's event processing, called for every event of a phase.
struct CEventProcessorTriggers {
    bool (*callback)(CElement& event, uintptr_t user) = nullptr;
    uintptr_t user = 0;
    int32_t priority = 0x3FFFFFFF;   // lower runs first
};

inline bool IsEvent(const CElement& element) { return element.IsA(KindBit::Event); }
inline bool IsEventRef(const CElement& element) { return element.IsA(KindBit::EventRef); }
inline bool IsUpdateEvent(const char* name) { return name && std::strcmp(name, "onUpdate") == 0; }

const char* GetEventName(const CElement& event);   // "" when unset
AttributeId GetEventNameId(const CElement& event);  // the attribute id of the name
void SetEventName(CElement& event, const char* name);   // null stores ""
void SetEventClass(CElement& event, const char* text);
ElementRef GetTargetId(const CElement& event);          // none when unset
void SetTargetId(CElement& event, ElementRef target);
uint32_t GetTargetIdList(const CElement& event, const ElementRef*& first);   // the count; 0 when unset
ElementRef GetActiveElementId(const CElement& event);
bool IsBubbly(const CElement& event);
int32_t GetBubbleType(const CElement& event);
bool IsGlobalEvent(const CElement& event);
void SetGlobalEvent(CElement& event, bool global);
bool IsAutoDelete(const CElement& event);               // true when unset
void SetAutoDelete(CElement& event, bool autoDelete);   // true removes the value, false stores it

// The id a handler's event name is stored under: "*" is kAnyEvent.
AttributeId HandlerEventId(const char* name);

} // namespace Kivra
