// Over our CFRunLoop stand-in: Carbon event-loop timers (EventLoopTimers.h).
#include "Carbon/EventLoopTimers.h"

struct __EventLoopTimer {
    CFRunLoopTimerRef timer = nullptr;
    EventLoopTimerUPP proc = nullptr;
    void* userData = nullptr;
};

namespace {

void FireCarbonTimer(CFRunLoopTimerRef, void* info)
{
    auto* timer = static_cast<__EventLoopTimer*>(info);
    timer->proc(timer, timer->userData);
}

} // namespace

EventLoopRef GetCurrentEventLoop()
{
    return reinterpret_cast<EventLoopRef>(CFRunLoopGetCurrent());
}

EventLoopRef GetMainEventLoop()
{
    return reinterpret_cast<EventLoopRef>(CFRunLoopGetMain());
}

CFRunLoopRef GetCFRunLoopFromEventLoop(EventLoopRef loop)
{
    return reinterpret_cast<CFRunLoopRef>(loop);
}

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc)
{
    return proc;
}

void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    if (!loop || !proc)
        return paramErr;
    auto* timer = new __EventLoopTimer;
    timer->proc = proc;
    timer->userData = userData;
    timer->timer = CFRunLoopTimerCreate(nullptr, fireDelay, interval, 0, 0, FireCarbonTimer, timer);
    CFRunLoopAddTimer(GetCFRunLoopFromEventLoop(loop), timer->timer, kCFRunLoopDefaultMode);
    if (outTimer)
        *outTimer = timer;
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    if (!timer)
        return paramErr;
    // Safe from inside the timer's own callback: the run loop frees the CF
    // timer after the callback returns, and FireCarbonTimer reads nothing of
    // the record once the callback has run.
    CFRunLoopTimerRef cfTimer = timer->timer;
    CFRunLoopTimerDispose(cfTimer);
    delete timer;
    return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire)
{
    if (!timer)
        return paramErr;
    CFRunLoopTimerSetNextFireDelay(timer->timer, nextFire);
    return noErr;
}
