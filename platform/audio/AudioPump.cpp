/*
 * Provides an event loop that is sure to be run for audio timers. A thread whose own loop is
 * serviced gets that one, and any other thread gets the loop of a single shared pump thread,
 * started on first use.
 */
#include "platform/audio/AudioPump.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace QEL {

namespace {

void KeepAlive(void*) {}

class AudioPumpThread {
public:
    AudioPumpThread()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Started in the constructor body, when all members are initialised. The lock is held
        // until the wait, whose condition also covers a loop published early.
        thread_ = std::thread([this] { Run(); });
        ready_.wait(lock, [this] { return loop_ != nullptr; });
    }

    ~AudioPumpThread()
    {
        // The flag is set before the stop, so the woken thread sees it and leaves its while loop.
        stop_ = true;
        CFRunLoopStop(GetCFRunLoopFromEventLoop(loop_));
        thread_.join();
    }

    EventLoopRef Loop() const { return loop_; }

private:
    void Run()
    {
        // A source that is never signalled keeps the loop from finishing
        // while no voice has a timer on it.
        CFRunLoopSourceContext context{};
        context.perform = KeepAlive;
        CFRunLoopSourceRef keepAlive = CFRunLoopSourceCreate(nullptr, 0, &context);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), keepAlive, kCFRunLoopDefaultMode);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loop_ = GetCurrentEventLoop();
        }
        ready_.notify_all();
        // The one-second limit makes the flag be read again regularly.
        while (!stop_)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false);
        CFRunLoopSourceDispose(keepAlive);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    EventLoopRef loop_ = nullptr;
};

} // namespace

EventLoopRef AudioPumpLoop()
{
    static AudioPumpThread pump;
    return pump.Loop();
}

EventLoopRef ServiceLoopForCurrentThread()
{
    const EventLoopRef current = GetCurrentEventLoop();
    return MacStandIn::RunLoopIsServiced(GetCFRunLoopFromEventLoop(current)) ? current : AudioPumpLoop();
}

} // namespace QEL
