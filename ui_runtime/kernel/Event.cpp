#include "ui_runtime/kernel/Event.h"

namespace Kivra {

const char* GetEventName(const CElement& event)
{
    const AK_STRING* name = event.GetStringAttribute(Slot::Event::name, nullptr, true);
    return name ? name->c_str() : "";
}

AttributeId GetEventNameId(const CElement& event) { return HashAttributeName(GetEventName(event)); }

void SetEventName(CElement& event, const char* name) { event.SetStringAttribute(Slot::Event::name, name ? name : ""); }

void SetEventClass(CElement& event, const char* text) { event.SetStringAttribute(Slot::Event::class_, text); }

ElementRef GetTargetId(const CElement& event)
{
    return *event.GetElementRefAttribute(Slot::Event::targetid, &kNoElement, true);
}

void SetTargetId(CElement& event, ElementRef target) { event.SetElementRefAttribute(Slot::Event::targetid, target); }

uint32_t GetTargetIdList(const CElement& event, const ElementRef*& first)
{
    uint32_t count = 0;
    if (!event.ReadArrayAttribute(Slot::Event::targetidlist, first, count, true))
        return 0;
    return count;
}

ElementRef GetActiveElementId(const CElement& event)
{
    return *event.GetElementRefAttribute(Slot::Event::activeelementid, &kNoElement, true);
}

bool IsBubbly(const CElement& event)
{
    const bool no = false;
    return *event.GetBoolAttribute(Slot::Event::isbubbly, &no, true);
}

int32_t GetBubbleType(const CElement& event)
{
    int8_t type = 0;
    event.ReadInt8Attribute(Slot::Event::bubbletype, type, true);
    return type;
}

bool IsGlobalEvent(const CElement& event)
{
    const bool no = false;
    return *event.GetBoolAttribute(Slot::Event::global, &no, true);
}

void SetGlobalEvent(CElement& event, bool global) { event.SetBoolAttribute(Slot::Event::global, global); }

bool IsAutoDelete(const CElement& event)
{
    const bool yes = true;
    return *event.GetBoolAttribute(Slot::Event::autodelete, &yes, true);
}

void SetAutoDelete(CElement& event, bool autoDelete)
{
    if (autoDelete)
        event.RemoveAttribute(Slot::Event::autodelete, -1);
    else
        event.SetBoolAttribute(Slot::Event::autodelete, false);
}

AttributeId HandlerEventId(const char* name)
{
    if (name && std::strcmp(name, "*") == 0)
        return kAnyEvent;
    return HashAttributeName(name);
}

} // namespace Kivra
