// Carbon event loops and event-loop timers over our CFRunLoop stand-in: an
// EventLoopRef is the thread's run loop, and a timer fires on it whenever
// that thread runs its loop. An event pump that waits on something else
// (ReceiveNextEvent on SDL's queue) serves the loop with
// CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true) on each pass and wakes
// up for the next timer (MacStandIn::RunLoopNextTimerDelay).
#pragma once

#include "CoreFoundation/CFRunLoop.h"
#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

typedef double EventTimerInterval;
typedef double EventTimeout;

typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct __EventLoopTimer* EventLoopTimerRef;

typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef inTimer, void* inUserData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

// kEventDurationNoWait and kEventDurationForever come with the event manager
// (Carbon/CarbonEvents.h).
constexpr EventTimerInterval kEventDurationSecond = 1.0;
constexpr EventTimerInterval kEventDurationMillisecond = kEventDurationSecond / 1000.0;

EventLoopRef GetCurrentEventLoop();
EventLoopRef GetMainEventLoop();
CFRunLoopRef GetCFRunLoopFromEventLoop(EventLoopRef loop);

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc);
void DisposeEventLoopTimerUPP(EventLoopTimerUPP upp);

// Fires first after fireDelay, then every interval (0 = once). The timer
// stays allocated until RemoveEventLoopTimer, even after a one-shot fired.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
// Waits for a callback running on another thread; safe inside the timer's own callback.
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);
