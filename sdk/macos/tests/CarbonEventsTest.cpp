/*
 * Checks event dispatch, event parameters, the main queue, the application loop and commands
 * through the Carbon Events calls. Small handlers note their calls in a Recorder or in global
 * counters, and their return value decides whether an event goes on to the next handler. The
 * application target and the main queue outlive a single test, so tests remove the handlers they
 * install and the queue test flushes first. Counters are reset at the start of a test, apart from
 * the one for the open event.
 */
#include "Carbon/AppleEvents.h"
#include "Carbon/CarbonEvents.h"
#include "sdk/macos/src/EventTargets.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One list shared by several handlers as their user data, so it shows the order between them. It
// has to outlive their installation.
struct Recorder {
    std::vector<std::string> calls;
};

// This result lets dispatch go on to the next older handler, whereas noErr would end it.
OSStatus Declines(EventHandlerCallRef, EventRef, void* data)
{
    static_cast<Recorder*>(data)->calls.push_back("declines");
    return eventNotHandledErr;
}

OSStatus Takes(EventHandlerCallRef, EventRef, void* data)
{
    static_cast<Recorder*>(data)->calls.push_back("takes");
    return noErr;
}

// Runs the rest of the chain from inside itself, so its first entry comes before those of the
// other handlers and its second after them. Returning the inner result keeps the sender's view
// unchanged.
OSStatus PassesOn(EventHandlerCallRef call, EventRef event, void* data)
{
    static_cast<Recorder*>(data)->calls.push_back("passes on");
    const OSStatus next = CallNextEventHandler(call, event);
    static_cast<Recorder*>(data)->calls.push_back(next == noErr ? "next took it" : "next declined");
    return next;
}

const EventTypeSpec kPrivate = {'KWIN', 'KWIN'};

} // namespace

TEST(CarbonEvents, NewestHandlerRunsFirstAndDeclinedEventsGoOn)
{
    Recorder recorder;
    EventHandlerRef first = nullptr, second = nullptr, third = nullptr;
    ASSERT_EQ(InstallApplicationEventHandler(Takes, 1, &kPrivate, &recorder, &first), noErr);
    ASSERT_EQ(InstallApplicationEventHandler(Declines, 1, &kPrivate, &recorder, &second), noErr);
    ASSERT_EQ(InstallApplicationEventHandler(PassesOn, 1, &kPrivate, &recorder, &third), noErr);

    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, 'KWIN', 'KWIN', GetCurrentEventTime(), kEventAttributeNone, &event), noErr);
    EXPECT_EQ(SendEventToEventTarget(event, GetApplicationEventTarget()), noErr);
    // The third handler runs first and calls on: the second declines, the first takes the event,
    // and control returns to the third.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"passes on", "declines", "takes", "next took it"}));

    // Another kind of the same class reaches nobody.
    EventRef other = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, 'KWIN', 'OTHR', 0, kEventAttributeNone, &other), noErr);
    EXPECT_EQ(SendEventToEventTarget(other, GetApplicationEventTarget()), eventNotHandledErr);

    ReleaseEvent(other);
    ReleaseEvent(event);
    RemoveEventHandler(first);
    RemoveEventHandler(second);
    RemoveEventHandler(third);
}

TEST(CarbonEvents, ParametersRoundTripAndWrongTypeIsNotFound)
{
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &event), noErr);
    HICommand command{};
    command.commandID = kHICommandQuit;
    ASSERT_EQ(SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command), noErr);

    HICommand back{};
    UInt32 size = 0;
    // A parameter is found by name and type together. The same name asked for as typeUInt32 below
    // gives the same error as a name that was never set, with no conversion tried.
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof back, &size, &back), noErr);
    EXPECT_EQ(size, sizeof(HICommand));
    EXPECT_EQ(back.commandID, static_cast<UInt32>(kHICommandQuit));
    UInt32 value = 0;
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeUInt32, nullptr, sizeof value, nullptr, &value),
              eventParameterNotFoundErr);
    EXPECT_EQ(GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof value, nullptr, &value),
              eventParameterNotFoundErr);
    ReleaseEvent(event);
}

TEST(CarbonEvents, QueueDeliversByPriorityThenOrderAndTimesOut)
{
    EventQueueRef queue = GetMainEventQueue();
    // The main queue is shared, so leftovers from elsewhere would upset the count of three and the
    // order below.
    FlushEventQueue(queue);
    EventRef low = nullptr, standard = nullptr, high = nullptr;
    CreateEvent(nullptr, 'test', 1, 0, 0, &low);
    CreateEvent(nullptr, 'test', 2, 0, 0, &standard);
    CreateEvent(nullptr, 'test', 3, 0, 0, &high);
    ASSERT_EQ(PostEventToQueue(queue, low, kEventPriorityLow), noErr);
    ASSERT_EQ(PostEventToQueue(queue, standard, kEventPriorityStandard), noErr);
    ASSERT_EQ(PostEventToQueue(queue, high, kEventPriorityHigh), noErr);
    // An event can sit in a queue only once; the refused second post leaves the count at 3.
    EXPECT_EQ(PostEventToQueue(queue, high, kEventPriorityHigh), eventAlreadyPostedErr);
    EXPECT_EQ(GetNumEventsInQueue(queue), 3u);

    // A type filter skips events of other kinds.
    const EventTypeSpec onlyLow = {'test', 1};
    EventRef got = nullptr;
    // The low event comes out first despite its priority, because the filter passes over the other
    // two. Without a filter high then precedes standard, though it was posted later.
    ASSERT_EQ(ReceiveNextEvent(1, &onlyLow, kEventDurationNoWait, true, &got), noErr);
    EXPECT_EQ(got, low);
    // Gives back the reference that came with taking the event off the queue. The one from
    // CreateEvent is separate and is released at the end of the test.
    ReleaseEvent(got);
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &got), noErr);
    EXPECT_EQ(got, high);
    ReleaseEvent(got);
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &got), noErr);
    EXPECT_EQ(got, standard);
    ReleaseEvent(got);
    // The queue is empty by now, so the call waits a hundredth of a second and times out.
    EXPECT_EQ(ReceiveNextEvent(0, nullptr, 0.01, true, &got), eventLoopTimedOutErr);

    ReleaseEvent(low);
    ReleaseEvent(standard);
    ReleaseEvent(high);
}

namespace {

int gLoopRuns = 0;
int gOpenApplications = 0;

// The loop in the test below returns only because this handler asks it to quit.
OSStatus QuitsTheLoop(EventHandlerCallRef, EventRef, void*)
{
    ++gLoopRuns;
    QuitApplicationEventLoop();
    return noErr;
}

OSErr CountsOpenApplication(const AppleEvent* event, AppleEvent*, SRefCon)
{
    AEEventClass cls = 0;
    AEEventID id = 0;
    // Looks at the class and ID inside the event instead of counting mere calls, so the event must
    // also carry the right identity.
    if (AEGetEventClassAndID(event, &cls, &id) == noErr && cls == kCoreEventClass && id == kAEOpenApplication)
        ++gOpenApplications;
    return noErr;
}

} // namespace

TEST(CarbonEvents, ApplicationLoopRunsPostedEventFromAnotherThreadAndQuits)
{
    gLoopRuns = 0;
    ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenApplication, CountsOpenApplication, 0, false), noErr);
    EventHandlerRef handler = nullptr;
    // Installed before the thread starts: an event dispatched with no handler in place would leave
    // the loop running forever.
    ASSERT_EQ(InstallApplicationEventHandler(QuitsTheLoop, 1, &kPrivate, nullptr, &handler), noErr);
    // The post may come before or after the loop starts; either way the event waits in the queue
    // until the loop takes it.
    std::thread poster([] {
        EventRef event = nullptr;
        CreateEvent(nullptr, 'KWIN', 'KWIN', 0, 0, &event);
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        // The thread drops its own reference at once, so the queue must hold one until the event
        // is dispatched.
        ReleaseEvent(event);
    });
    RunApplicationEventLoop();
    poster.join();
    EXPECT_EQ(gLoopRuns, 1);
    EXPECT_EQ(gOpenApplications, 1);  // sent by the process's first loop only, so never reset
    RemoveEventHandler(handler);
    AERemoveEventHandler(kCoreEventClass, kAEOpenApplication, nullptr, false);
}

namespace {

int gQuitEvents = 0;

OSErr CountsQuit(const AppleEvent*, AppleEvent*, SRefCon)
{
    ++gQuitEvents;
    return noErr;
}

} // namespace

TEST(CarbonEvents, SDLQuitBecomesTheQuitAppleEvent)
{
    gQuitEvents = 0;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, CountsQuit, 0, false), noErr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EventRef got = nullptr;
    // The wait is what lets the SDL event be picked up and turned into the Apple event. Its result
    // does not matter here, and the event is released only if one was handed over.
    ReceiveNextEvent(0, nullptr, 0.02, true, &got);
    if (got)
        ReleaseEvent(got);
    EXPECT_EQ(gQuitEvents, 1);
    AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, nullptr, false);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

namespace {

UInt32 gCommandSeen = 0;
int gHiddenEvents = 0;

OSStatus SeesCommand(EventHandlerCallRef, EventRef event, void*)
{
    // Starts zeroed, so a missing parameter would be recorded as command 0. Only Preferences is
    // taken; every other command is declined and left to the default treatment.
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    gCommandSeen = command.commandID;
    if (command.commandID == kHICommandPreferences)
        return noErr;
    return eventNotHandledErr;
}

OSStatus SeesHidden(EventHandlerCallRef, EventRef, void*)
{
    ++gHiddenEvents;
    return eventNotHandledErr;
}

} // namespace

TEST(CarbonEvents, HICommandsReachTheApplicationAndUnhandledHideHidesIt)
{
    const EventTypeSpec commandSpec = {kEventClassCommand, kEventCommandProcess};
    const EventTypeSpec hiddenSpec = {kEventClassApplication, kEventAppHidden};
    EventHandlerRef commands = nullptr, hidden = nullptr;
    gCommandSeen = 0;
    gHiddenEvents = 0;
    InstallApplicationEventHandler(SeesCommand, 1, &commandSpec, nullptr, &commands);
    InstallApplicationEventHandler(SeesHidden, 1, &hiddenSpec, nullptr, &hidden);

    HICommand pref{};
    pref.commandID = kHICommandPreferences;
    EXPECT_EQ(ProcessHICommand(&pref), noErr);
    EXPECT_EQ(gCommandSeen, static_cast<UInt32>(kHICommandPreferences));

    HICommand hide{};
    hide.commandID = kHICommandHide;
    // The handler declines Hide, and the sender still sees that result, yet the hidden event shows
    // that the default action ran.
    EXPECT_EQ(ProcessHICommand(&hide), eventNotHandledErr);
    EXPECT_EQ(gHiddenEvents, 1);

    // Window targets pass what they decline to the application.
    EventTargetRef window = MacStandIn::CreateEventTarget(GetApplicationEventTarget());
    MacStandIn::SetUserFocusTarget(window);
    EXPECT_EQ(ProcessHICommand(&pref), noErr);
    MacStandIn::DisposeEventTarget(window);
    EXPECT_EQ(GetUserFocusEventTarget(), GetApplicationEventTarget());

    RemoveEventHandler(commands);
    RemoveEventHandler(hidden);
}
