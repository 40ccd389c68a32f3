/*
 * Keeps the atomic reference count shared by emulated handles and supplies default waits that
 * return at once. WaitAlertableInSlices builds a timed alertable wait out of the virtual Wait, so
 * an override of Wait decides when the object counts as ready.
 */
#include "platform/win32/HandleMac.h"

#include "platform/win32/SyncPrimitive.h"
#include "platform/win32/ThreadHandle.h"

#include <algorithm>
#include <chrono>

namespace {

// How long an alertable wait blocks on its object before it looks for
// finished reads again.
constexpr DWORD kAlertableSliceMs = 2;

}  // namespace

DWORD HANDLE_Mac::Wait(DWORD)
{
    return WAIT_OBJECT_0;
}

DWORD HANDLE_Mac::WaitAlertable(DWORD)
{
    return QEL::RunCompletedReads() ? WAIT_IO_COMPLETION : WAIT_OBJECT_0;
}

void HANDLE_Mac::Signal() {}

BOOL HANDLE_Mac::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other threads' earlier writes visible before the
    // destructor runs.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
    return TRUE;
}

void HANDLE_Mac::AddRef()
{
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

bool HANDLE_Mac::AddRefUnlessDead()
{
    LONG count = mRefCount.load(std::memory_order_relaxed);
    while (count > 0) {
        // A failed exchange reloads count, so the loop tests for zero again before it retries.
        if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

LONG HANDLE_Mac::RefCount() const
{
    return mRefCount.load(std::memory_order_relaxed);
}

HANDLE_Mac* HANDLE_Mac::FromHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<HANDLE_Mac*>(handle);
}

DWORD HANDLE_Mac::WaitAlertableInSlices(DWORD milliseconds)
{
    std::chrono::steady_clock::time_point deadline;
    const bool limited = QEL::WaitDeadline(milliseconds, &deadline);
    for (;;) {
        if (QEL::RunCompletedReads())
            return WAIT_IO_COMPLETION;
        DWORD slice = kAlertableSliceMs;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Never sleeps past the deadline: with 1.6 ms left the slice is 1, and under 1 ms it
            // is 0, which makes Wait a poll.
            slice = DWORD(std::clamp<long long>(left.count(), 0, kAlertableSliceMs));
        }
        const DWORD result = Wait(slice);
        if (result != WAIT_TIMEOUT)
            return result;
        if (limited && std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
    }
}
