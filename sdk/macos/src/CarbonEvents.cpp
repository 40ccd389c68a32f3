// Carbon Event Manager over SDL's event pump and a mutex-guarded queue per
// thread; the main thread's queue is the main event queue.
#include "Carbon/CarbonEvents.h"
#include "Carbon/AppleEvents.h"
#include "CoreFoundation/CFRunLoop.h"

#include "sdk/macos/src/EventTargets.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A reference-counted event. Its creator holds the first reference and a queue holds one more
// while the event is listed there; parameters are private copies that go with the event.
struct OpaqueEventRef {
    std::atomic<int> refCount{1};
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    EventTime when = 0;
    EventAttributes attributes = 0;
    struct Param {
        EventParamType type;
        std::vector<unsigned char> bytes;
    };
    std::map<EventParamName, Param> params;
    // Set by a post and cleared by a pull, removal or flush, each under the queue's mutex. It
    // makes a second post fail instead of listing the event twice.
    bool queued = false;
};

// One installed handler, owned by the list of its target. The target pointer leads
// RemoveEventHandler back to that list.
struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    void* userData;
    std::vector<EventTypeSpec> types;
    // An empty type list matches nothing here, unlike in Matches, where no types means every
    // event.
    bool Handles(UInt32 cls, UInt32 kind) const
    {
        return std::any_of(types.begin(), types.end(),
                           [&](const EventTypeSpec& t) { return t.eventClass == cls && t.eventKind == kind; });
    }
};

// Owns its handlers but not its parent. A dispatch goes on to the parent's handlers once its own
// have all declined the event.
struct OpaqueEventTargetRef {
    ~OpaqueEventTargetRef()
    {
        for (EventHandlerRef handler : handlers)
            delete handler;
    }
    EventTargetRef parent = nullptr;
    std::vector<EventHandlerRef> handlers; // newest last; dispatch runs from the back
};

// The handlers still to run for one dispatch: CallNextEventHandler goes on
// from the handler that called it.
struct OpaqueEventHandlerCallRef {
    std::vector<EventHandlerRef> chain;
    // Index of the first handler not yet started. The dispatch loop and CallNextEventHandler share
    // it, so neither repeats what the other has run.
    size_t next = 0;
};

// The mutex guards the three lists, and every listed event carries one reference that belongs to
// the queue. A post signals wake to end a receiver's wait early.
struct OpaqueEventQueueRef {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<EventRef> byPriority[3]; // low, standard, high
};

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point gStartTime = Clock::now();
// Taken during static initialization: the thread that runs it counts as the main thread for
// ThreadQueue and PumpSDLEvents.
const std::thread::id gMainThread = std::this_thread::get_id();

// Handler lists are changed and walked on the main thread (the Part's
// concurrency rule); the lock keeps a stray other-thread install safe.
std::recursive_mutex& TargetLock()
{
    static std::recursive_mutex lock;
    return lock;
}

EventTargetRef ApplicationTarget()
{
    static OpaqueEventTargetRef target;
    return &target;
}

// Null means that the application target stands in for the focus.
EventTargetRef gFocusTarget = nullptr;

EventQueueRef MainQueue()
{
    static OpaqueEventQueueRef queue;
    return &queue;
}

EventQueueRef ThreadQueue()
{
    // The main thread must get the shared queue, or events that other threads post to the main
    // queue would never reach its receiver. Any other thread gets a queue of its own on first use,
    // which dies with the thread.
    if (std::this_thread::get_id() == gMainThread)
        return MainQueue();
    thread_local std::unique_ptr<OpaqueEventQueueRef> queue = std::make_unique<OpaqueEventQueueRef>();
    return queue.get();
}

// The list is built on first use, so a translator can be added even during static initialization.
std::vector<MacStandIn::SDLEventTranslator>& Translators()
{
    static std::vector<MacStandIn::SDLEventTranslator> list;
    return list;
}

// One quit flag per running application loop, innermost last.
std::vector<bool> gLoopQuit;
bool gOpenApplicationSent = false;
// The last state reported to the handlers; focus events that don't change it are dropped.
bool gApplicationActive = false;

bool Matches(EventRef event, UInt32 numTypes, const EventTypeSpec* list)
{
    if (numTypes == 0 || !list)
        return true;
    for (UInt32 i = 0; i < numTypes; ++i) {
        if (list[i].eventClass == event->eventClass && list[i].eventKind == event->eventKind)
            return true;
    }
    return false;
}

// Takes (or peeks at) the first queued event of the types, high priority first.
EventRef TakeMatching(EventQueueRef queue, UInt32 numTypes, const EventTypeSpec* list, bool pull)
{
    // The caller holds the queue's mutex. Within one priority the oldest match wins: asked for A,
    // a list of B, A1, A2 gives A1 and leaves B in place.
    for (int priority = kEventPriorityHigh; priority >= kEventPriorityLow; --priority) {
        auto& events = queue->byPriority[priority];
        for (auto it = events.begin(); it != events.end(); ++it) {
            if (!Matches(*it, numTypes, list))
                continue;
            EventRef event = *it;
            // A pull hands the queue's reference to the caller and lets the event be posted again.
            // A peek leaves the event listed and gives the caller no reference.
            if (pull) {
                events.erase(it);
                event->queued = false;
            }
            return event;
        }
    }
    return nullptr;
}

OSStatus RunChain(OpaqueEventHandlerCallRef& call, EventRef event)
{
    while (call.next < call.chain.size()) {
        // The index moves on before the call, because the handler may itself call
        // CallNextEventHandler. In a chain C, B, A, a call from C then starts at B, not at C
        // again.
        EventHandlerRef handler = call.chain[call.next++];
        const OSStatus result = handler->proc(&call, event, handler->userData);
        if (result != eventNotHandledErr)
            return result;
    }
    return eventNotHandledErr;
}

// Dispatches at once instead of queueing, so the handlers have run by the time this returns. Their
// result is dropped.
void SendApplicationEvent(UInt32 kind)
{
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassApplication, kind, GetCurrentEventTime(), kEventAttributeNone, &event) != noErr)
        return;
    SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
}

void TranslateSDLEvent(const SDL_Event& sdlEvent)
{
    // Translators are asked in the order they were added, and the first to return true consumes
    // the event. Quit and focus changes are handled below only if none did.
    for (MacStandIn::SDLEventTranslator translator : Translators()) {
        if (translator(sdlEvent))
            return;
    }
    if (sdlEvent.type == SDL_QUIT) {
        AEProcessAppleEvent(kCoreEventClass, kAEQuitApplication);
    } else if (sdlEvent.type == SDL_WINDOWEVENT) {
        const bool gained = sdlEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        const bool lost = sdlEvent.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        // Two gains in a row send one activation; a loss followed by a gain sends a deactivation
        // and then an activation.
        if ((gained && !gApplicationActive) || (lost && gApplicationActive)) {
            gApplicationActive = gained;
            SendApplicationEvent(gained ? kEventAppActivated : kEventAppDeactivated);
        }
    }
}

} // namespace

namespace MacStandIn {

// The caller owns the target until DisposeEventTarget. The parent is kept as a plain pointer and
// has to outlive it.
EventTargetRef CreateEventTarget(EventTargetRef parent)
{
    auto* target = new OpaqueEventTargetRef;
    target->parent = parent;
    return target;
}

void DisposeEventTarget(EventTargetRef target)
{
    // The application target is a static object and must never reach the delete below.
    if (!target || target == ApplicationTarget())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(TargetLock());
        // Without this, GetUserFocusEventTarget would go on returning the deleted target; now it
        // falls back to the application target.
        if (gFocusTarget == target)
            gFocusTarget = nullptr;
    }
    delete target; // with its handlers
}

void SetUserFocusTarget(EventTargetRef target) { gFocusTarget = target; }

EventRef NewEventNow(UInt32 eventClass, UInt32 kind)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, eventClass, kind, GetCurrentEventTime(), kEventAttributeNone, &event);
    return event;
}

void AddSDLEventTranslator(SDLEventTranslator translator) { Translators().push_back(translator); }

void PumpSDLEvents()
{
    // Does nothing off the main thread or before SDL's events are initialised, so ReceiveNextEvent
    // can call it without having SDL up.
    if (std::this_thread::get_id() != gMainThread || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent))
        TranslateSDLEvent(sdlEvent);
}

} // namespace MacStandIn

EventTime GetCurrentEventTime()
{
    // Seconds since static initialization, from a steady clock: changes to the wall clock don't
    // affect it.
    return std::chrono::duration<double>(Clock::now() - gStartTime).count();
}

OSStatus CreateEvent(void*, OSType eventClass, UInt32 eventKind, EventTime when, EventAttributes flags, EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    auto* event = new OpaqueEventRef;
    event->eventClass = eventClass;
    event->eventKind = eventKind;
    // A time of 0 stands for now.
    event->when = when == 0 ? GetCurrentEventTime() : when;
    event->attributes = flags;
    *outEvent = event;
    return noErr;
}

EventRef RetainEvent(EventRef event)
{
    if (event)
        event->refCount.fetch_add(1, std::memory_order_relaxed);
    return event;
}

void ReleaseEvent(EventRef event)
{
    // The old count of 1 marks the last owner. A poster may release its own reference right after
    // posting, as the queue's reference keeps the event alive.
    if (event && event->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete event;
}

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->eventKind : 0; }
EventTime GetEventTime(EventRef event) { return event ? event->when : 0; }

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data)
{
    if (!event || (size > 0 && !data))
        return paramErr;
    // The data is copied, so the caller's memory may go afterwards. Setting a name again replaces
    // both its type and its bytes; size 0 stores an empty value.
    OpaqueEventRef::Param param{type, std::vector<unsigned char>(size)};
    if (size > 0)
        std::memcpy(param.bytes.data(), data, size);
    event->params[name] = std::move(param);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* outActualType,
                           UInt32 bufferSize, UInt32* outActualSize, void* outData)
{
    if (!event)
        return paramErr;
    const auto it = event->params.find(name);
    if (it == event->params.end())
        return eventParameterNotFoundErr;
    const OpaqueEventRef::Param& param = it->second;
    // No coercion between types: a request for another type finds nothing.
    if (desiredType != typeWildCard && desiredType != param.type)
        return eventParameterNotFoundErr;
    // The full size is reported even if the buffer is smaller: 8 stored bytes read into a buffer
    // of 4 report 8 and copy 4. A caller can therefore ask for the size first, with a null
    // outData.
    const UInt32 size = static_cast<UInt32>(param.bytes.size());
    if (outActualType)
        *outActualType = param.type;
    if (outActualSize)
        *outActualSize = size;
    if (outData && bufferSize > 0)
        std::memcpy(outData, param.bytes.data(), std::min(size, bufferSize));
    return noErr;
}

EventTargetRef GetApplicationEventTarget() { return ApplicationTarget(); }
EventTargetRef GetEventDispatcherTarget() { return ApplicationTarget(); }
EventTargetRef GetUserFocusEventTarget() { return gFocusTarget ? gFocusTarget : ApplicationTarget(); }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef)
{
    if (!target || !handler || (numTypes > 0 && !list))
        return paramErr;
    // The type list is copied. Installing the same function twice makes two registrations, and
    // both run.
    auto* ref = new OpaqueEventHandlerRef{target, handler, userData, std::vector<EventTypeSpec>(list, list + numTypes)};
    {
        std::lock_guard<std::recursive_mutex> lock(TargetLock());
        target->handlers.push_back(ref);
    }
    if (outRef)
        *outRef = ref;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    if (!handler)
        return paramErr;
    // The handler must still exist, as its target is read before the list is searched. On success
    // the reference is dead for the caller too.
    std::lock_guard<std::recursive_mutex> lock(TargetLock());
    auto& handlers = handler->target->handlers;
    const auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end())
        return paramErr;
    handlers.erase(it);
    delete handler;
    return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list)
{
    if (!handler || (numTypes > 0 && !list))
        return paramErr;
    // Repeated types change nothing, since Handles only asks whether any entry matches.
    handler->types.insert(handler->types.end(), list, list + numTypes);
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event)
{
    if (!callRef || !event)
        return paramErr;
    return RunChain(*callRef, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    if (!event || !target)
        return paramErr;
    // The chain is fixed when the dispatch starts: handlers that a handler
    // installs or removes take effect with the next event. A removed handler
    // later in the chain would dangle, so the chain holds only handlers that
    // exist when it runs (checked again under the lock below).
    OpaqueEventHandlerCallRef call;
    {
        std::lock_guard<std::recursive_mutex> lock(TargetLock());
        for (EventTargetRef t = target; t; t = t->parent) {
            // Newest first within a target, then the parent's. With A and then B installed on a
            // window target and C on its parent, the chain is B, A, C.
            for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it) {
                if ((*it)->Handles(event->eventClass, event->eventKind))
                    call.chain.push_back(*it);
            }
        }
    }
    // Keeps the event alive to the end of the dispatch even if a handler releases it.
    RetainEvent(event);
    OSStatus result = eventNotHandledErr;
    while (call.next < call.chain.size()) {
        EventHandlerRef handler = call.chain[call.next];
        bool alive;
        {
            // Held only for the lookup and not while the handler runs. The handler is compared by
            // address alone, because it may have been deleted since the chain was built.
            std::lock_guard<std::recursive_mutex> lock(TargetLock());
            alive = false;
            for (EventTargetRef t = target; t && !alive; t = t->parent)
                alive = std::find(t->handlers.begin(), t->handlers.end(), handler) != t->handlers.end();
        }
        // Must come before the call, so that CallNextEventHandler inside the handler starts at the
        // one after it.
        ++call.next;
        if (!alive)
            continue;
        result = handler->proc(&call, event, handler->userData);
        if (result != eventNotHandledErr)
            break;
    }
    ReleaseEvent(event);
    return result;
}

EventQueueRef GetMainEventQueue() { return MainQueue(); }
EventQueueRef GetCurrentEventQueue() { return ThreadQueue(); }

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority)
{
    if (!queue || !event || priority < kEventPriorityLow || priority > kEventPriorityHigh)
        return paramErr;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (event->queued)
            return eventAlreadyPostedErr;
        event->queued = true;
        // The queue takes a reference of its own; the poster keeps its reference and still has to
        // release it.
        queue->byPriority[priority].push_back(RetainEvent(event));
    }
    // Signalled after the mutex is free, so a woken receiver doesn't run straight into a held
    // lock.
    queue->wake.notify_all();
    return noErr;
}

OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event)
{
    if (!queue || !event)
        return paramErr;
    std::lock_guard<std::mutex> lock(queue->mutex);
    for (auto& events : queue->byPriority) {
        const auto it = std::find(events.begin(), events.end(), event);
        if (it != events.end()) {
            events.erase(it);
            // Cleared before the release, which may delete the event.
            event->queued = false;
            ReleaseEvent(event);
            return noErr;
        }
    }
    return eventNotInQueueErr;
}

UInt32 GetNumEventsInQueue(EventQueueRef queue)
{
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> lock(queue->mutex);
    size_t count = 0;
    for (const auto& events : queue->byPriority)
        count += events.size();
    return static_cast<UInt32>(count);
}

OSStatus FlushEventsMatchingListFromQueue(EventQueueRef queue, UInt32 numTypes, const EventTypeSpec* list)
{
    if (!queue)
        return paramErr;
    // Collects the events so that their references are dropped after the mutex is released;
    // deleting them doesn't hold up other threads.
    std::vector<EventRef> removed;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        for (auto& events : queue->byPriority) {
            for (auto it = events.begin(); it != events.end();) {
                if (Matches(*it, numTypes, list)) {
                    (*it)->queued = false;
                    removed.push_back(*it);
                    it = events.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    for (EventRef event : removed)
        ReleaseEvent(event);
    return noErr;
}

OSStatus FlushEventQueue(EventQueueRef queue) { return FlushEventsMatchingListFromQueue(queue, 0, nullptr); }

OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pullEvent, EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    *outEvent = nullptr;
    EventQueueRef queue = ThreadQueue();
    // A negative timeout waits without limit. A timeout of 0 still makes one full pass, because
    // the deadline is tested only after the queue has been searched.
    const bool forever = timeout < 0;
    const Clock::time_point deadline =
        forever ? Clock::time_point::max() : Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    const bool pumpsSDL = queue == MainQueue();
    for (;;) {
        // Ends a wait without limit once the innermost loop is told to quit. It comes before the
        // search, so a quit wins over events still queued.
        if (!gLoopQuit.empty() && gLoopQuit.back() && queue == MainQueue())
            return eventLoopQuitErr;
        // Pumping and the run loop must come before the queue's mutex is taken: code they call may
        // post to this queue, and that locks the same non-recursive mutex.
        if (pumpsSDL)
            MacStandIn::PumpSDLEvents();
        // The thread's run loop (its timers and sources) is served on every pass.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
        std::unique_lock<std::mutex> lock(queue->mutex);
        if (EventRef event = TakeMatching(queue, numTypes, list, pullEvent)) {
            *outEvent = event; // a pulled event carries the queue's reference to the caller
            return noErr;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return eventLoopTimedOutErr;
        // Waits in slices of a few milliseconds: SDL's queue and the run loop's
        // sources have no way to wake this one. A timer due sooner shortens the slice.
        Clock::time_point until = std::min(deadline, now + std::chrono::milliseconds(5));
        const double timerDelay = MacStandIn::RunLoopNextTimerDelay(CFRunLoopGetCurrent());
        // A negative delay means that no timer shortens the wait. With a distant deadline, a timer
        // due in 2 ms gives a 2 ms slice and one due in 30 ms leaves it at 5 ms.
        if (timerDelay >= 0)
            until = std::min(until, now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timerDelay)));
        // Gives up the mutex while waiting, so others can post. Whatever ends the wait, the next
        // pass checks everything again.
        queue->wake.wait_until(lock, until);
    }
}

void RunApplicationEventLoop()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        SDL_InitSubSystem(SDL_INIT_EVENTS);
    gLoopQuit.push_back(false);
    if (!gOpenApplicationSent) {
        // Set before the event is sent, so a loop that a handler starts meanwhile doesn't send it
        // a second time.
        gOpenApplicationSent = true;
        AEProcessAppleEvent(kCoreEventClass, kAEOpenApplication);
    }
    while (!gLoopQuit.back()) {
        EventRef event = nullptr;
        // A quit arrives here as an error with no event to release; the loop condition then ends
        // the loop.
        if (ReceiveNextEvent(0, nullptr, kEventDurationForever, true, &event) != noErr)
            continue;
        SendEventToEventTarget(event, GetEventDispatcherTarget());
        // Drops the reference that came over from the queue with the pull.
        ReleaseEvent(event);
    }
    // Brings back the flag of the enclosing loop, which runs on after a nested one has quit.
    gLoopQuit.pop_back();
}

void QuitApplicationEventLoop()
{
    // Stops only the innermost loop. The signal below then wakes the main thread's receiver so
    // that it sees the flag without waiting out its slice.
    if (!gLoopQuit.empty())
        gLoopQuit.back() = true;
    MainQueue()->wake.notify_all();
}

OSStatus ProcessHICommand(const HICommand* command)
{
    if (!command)
        return paramErr;
    EventRef event = nullptr;
    OSStatus result = CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), kEventAttributeUserEvent, &event);
    if (result != noErr)
        return result;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(HICommand), command);
    // Starts at the focus target and climbs through its parents, so the handlers nearest the focus
    // get the command first.
    result = SendEventToEventTarget(event, GetUserFocusEventTarget());
    ReleaseEvent(event);
    // The system's own answer to an unhandled 'hide': the application hides.
    if (result == eventNotHandledErr && command->commandID == kHICommandHide)
        SendApplicationEvent(kEventAppHidden);
    // After a default hide the caller still gets eventNotHandledErr.
    return result;
}
