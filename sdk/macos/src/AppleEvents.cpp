// Apple Event Manager: a table of handlers for core events, called directly
// by the event loop (the events never leave this process).
#include "Carbon/AppleEvents.h"

#include <map>
#include <utility>

namespace {

// Keeps one handler per pair of event class and event ID in a process-wide map and runs it
// synchronously when that pair is processed. Processing wraps the pair in an event descriptor,
// which the handler can pass to AEGetEventClassAndID to learn what it was called for. The map has
// no lock, so installing, removing and processing must not overlap across threads.
struct Installed {
    AEEventHandlerUPP handler;
    SRefCon refcon;
};

struct EventIdentity {
    AEEventClass eventClass;
    AEEventID eventID;
};

std::map<std::pair<AEEventClass, AEEventID>, Installed>& Handlers()
{
    static std::map<std::pair<AEEventClass, AEEventID>, Installed> handlers;
    return handlers;
}

} // namespace

OSErr AEInstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, SRefCon refcon, Boolean)
{
    if (!handler)
        return paramErr;
    Handlers()[{eventClass, eventID}] = Installed{handler, refcon}; // a second install replaces the first
    return noErr;
}

OSErr AERemoveEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, Boolean)
{
    const auto it = Handlers().find({eventClass, eventID});
    // A null handler removes whichever one is installed; any other must match, so a caller cannot
    // remove a handler that has since replaced its own.
    if (it == Handlers().end() || (handler && it->second.handler != handler))
        return errAEEventNotHandled;
    Handlers().erase(it);
    return noErr;
}

OSErr AEProcessAppleEvent(AEEventClass eventClass, AEEventID eventID)
{
    const auto it = Handlers().find({eventClass, eventID});
    if (it == Handlers().end())
        return errAEEventNotHandled;
    EventIdentity identity{eventClass, eventID};
    // The descriptor points at a local variable, so a handler must not keep the event after it
    // returns.
    const AppleEvent event{typeAppleEvent, &identity};
    AppleEvent reply{typeNull, nullptr};
    const Installed installed = it->second; // the handler may replace itself
    return installed.handler(&event, &reply, installed.refcon);
}

OSErr AEGetEventClassAndID(const AppleEvent* event, AEEventClass* outClass, AEEventID* outID)
{
    if (!event || event->descriptorType != typeAppleEvent || !event->dataHandle)
        return errAEDescNotFound;
    const auto* identity = static_cast<const EventIdentity*>(event->dataHandle);
    if (outClass)
        *outClass = identity->eventClass;
    if (outID)
        *outID = identity->eventID;
    return noErr;
}
