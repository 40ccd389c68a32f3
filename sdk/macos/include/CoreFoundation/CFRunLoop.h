// CoreFoundation run loops over a C++ condition variable: one loop per
// thread, serving version-0 sources, timers and per-pass observers.
#pragma once

#include "CoreFoundation/CFBase.h"

typedef double CFTimeInterval;

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef struct __CFRunLoopObserver* CFRunLoopObserverRef;

// Modes are accepted and ignored: every loop has the one default mode.
extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;

enum {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

enum : CFOptionFlags {
    kCFRunLoopBeforeTimers = 1u << 1,
    kCFRunLoopBeforeSources = 1u << 2,
};

struct CFRunLoopSourceContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
    Boolean (*equal)(const void* info1, const void* info2);
    unsigned long (*hash)(const void* info);
    void (*schedule)(void* info, CFRunLoopRef rl, CFStringRef mode);
    void (*cancel)(void* info, CFRunLoopRef rl, CFStringRef mode);
    void (*perform)(void* info);
};

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);
typedef void (*CFRunLoopObserverCallBack)(CFRunLoopObserverRef observer, CFOptionFlags activity, void* info);

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain(); // the loop of the process's first thread
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopStop(CFRunLoopRef rl);  // the loop's current (or next) run returns kCFRunLoopRunStopped
void CFRunLoopWakeUp(CFRunLoopRef rl);

// A source's schedule and cancel callbacks run (on the calling thread) when
// it is added to and removed from a loop.
// Sources are owned by whoever creates them: CFRunLoopSourceDispose frees one
// (after removing it from every loop); there is no general CFRelease here.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
void CFRunLoopSourceSignal(CFRunLoopSourceRef source); // any thread; perform runs on the loop's thread
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
void CFRunLoopSourceDispose(CFRunLoopSourceRef source);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode);

// Timers: a repeating timer fires every interval (0 = once). Invalidating a
// timer whose callback runs on another thread waits for that callback to end,
// so its data can be freed right after; from inside its own callback it does not wait.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFTimeInterval fireDelay, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callback, void* info);
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
void CFRunLoopTimerDispose(CFRunLoopTimerRef timer); // invalidates, then frees
void CFRunLoopTimerSetNextFireDelay(CFRunLoopTimerRef timer, CFTimeInterval delay);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);

// Observers run on every pass of the loop for the activities they asked for.
CFRunLoopObserverRef CFRunLoopObserverCreateWithCallback(CFOptionFlags activities, CFRunLoopObserverCallBack callback, void* info);
void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFStringRef mode);
void CFRunLoopRemoveObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFStringRef mode);
void CFRunLoopObserverDispose(CFRunLoopObserverRef observer);

namespace MacStandIn {

// True once the loop's thread has run it (CFRunLoopRunInMode), or for the
// main thread's loop: work handed to such a loop is served.
bool RunLoopIsServiced(CFRunLoopRef rl);

// Seconds until the loop's earliest timer is due (0 when one is due now,
// a negative value when it has no timer). For event pumps that wait on
// something else (SDL's queue) and must wake up for the loop's timers.
double RunLoopNextTimerDelay(CFRunLoopRef rl);

} // namespace MacStandIn
