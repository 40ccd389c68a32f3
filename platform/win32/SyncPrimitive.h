// The named, waitable kernel objects: events and semaphores. Each keeps its
// own state under a lock so that a signal wakes exactly the waiters it should
// and a semaphore knows its count.
#pragma once

#include "platform/win32/HandleMac.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

class SyncPrimitive : public HANDLE_Mac {
public:
    enum Kind { kEvent = 1, kSemaphore = 2 };

    ~SyncPrimitive() override;

    Kind GetKind() const { return mKind; }
    const std::wstring& Name() const { return mName; }

    // The registry of live objects. Creation looks a name up and adds the new
    // object under one hold of the lock, so two threads creating one name get
    // one object.
    static std::mutex& RegistryLock();
    static SyncPrimitive* FindNamedLocked(const std::wstring& name);  // with a reference added; null when free
    static void AddLocked(SyncPrimitive* object);
    static bool IsLive(const SyncPrimitive* object);

protected:
    SyncPrimitive(Kind kind, std::wstring name);

    // Waits until `ready` holds (it runs under the object's lock); WAIT_OBJECT_0 or WAIT_TIMEOUT.
    template <typename Ready> DWORD WaitUntilReady(DWORD milliseconds, Ready ready);

    std::mutex mLock;
    std::condition_variable mChanged;

private:
    const Kind mKind;
    const std::wstring mName;  // at most 260 characters; empty when unnamed
};

class EventHANDLE : public SyncPrimitive {
public:
    EventHANDLE(std::wstring name, bool manualReset, bool initialState);

    DWORD Wait(DWORD milliseconds) override;
    DWORD WaitAlertable(DWORD milliseconds) override;
    void Signal() override;  // sets the event
    void Reset();
    bool IsManualReset() const { return mManualReset; }

private:
    const bool mManualReset;
    bool mSignalled;
};

class SemaphoreHANDLE : public SyncPrimitive {
public:
    SemaphoreHANDLE(std::wstring name, LONG initialCount, LONG maximumCount);

    DWORD Wait(DWORD milliseconds) override;
    DWORD WaitAlertable(DWORD milliseconds) override;
    void Signal() override;                                         // releases one count
    bool ReleaseCount(LONG count, LONG* previousCount);             // false when it would pass the maximum

private:
    LONG mCount;
    const LONG mMaximum;
};

namespace QEL {

// Milliseconds of a Win32 wait as a steady-clock deadline; false for INFINITE.
bool WaitDeadline(DWORD milliseconds, std::chrono::steady_clock::time_point* deadline);

}  // namespace QEL

template <typename Ready> DWORD SyncPrimitive::WaitUntilReady(DWORD milliseconds, Ready ready)
{
    std::unique_lock<std::mutex> held(mLock);
    // A zero timeout only tests the state: a wait until a deadline already
    // past would still enter the kernel and give up the processor, and the
    // job dispatchers poll their workers this way many times a frame.
    if (milliseconds == 0)
        return ready() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    std::chrono::steady_clock::time_point deadline;
    if (!QEL::WaitDeadline(milliseconds, &deadline)) {
        mChanged.wait(held, ready);
        return WAIT_OBJECT_0;
    }
    return mChanged.wait_until(held, deadline, ready) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
