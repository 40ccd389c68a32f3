#include "platform/win32/Synchronization.h"

#include "platform/win32/LastError.h"
#include "platform/win32/SyncPrimitive.h"
#include "platform/win32/ThreadHandle.h"
#include "platform/win32/WideStrings.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr size_t kMaxObjectName = 260;

// Converts a Mac Roman object name; false (last error set) when it is too long.
bool ObjectName(LPCSTR name, std::wstring* wide)
{
    wide->clear();
    if (name == nullptr)
        return true;
    if (!QEL::NarrowToWide(name, wide) || wide->size() > kMaxObjectName) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// Finds the live object of that name or makes a new one with `make`, under
// one hold of the registry lock.
template <typename Make>
HANDLE CreateNamed(const std::wstring& name, SyncPrimitive::Kind kind, Make make)
{
    SyncPrimitive* otherKind = nullptr;
    {
        std::lock_guard<std::mutex> held(SyncPrimitive::RegistryLock());
        SyncPrimitive* existing = name.empty() ? nullptr : SyncPrimitive::FindNamedLocked(name);
        if (existing == nullptr) {
            SyncPrimitive* created = make();
            SyncPrimitive::AddLocked(created);
            SetLastError(ERROR_SUCCESS);
            return created;
        }
        if (existing->GetKind() == kind) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return existing;
        }
        otherKind = existing;
    }
    // Released outside the lock: if it was the last reference, the
    // destructor takes the registry lock itself.
    otherKind->Release();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Holds a reference for the length of a wait so that a close from another
// thread cannot free the object under the waiter.
class WaitHold {
public:
    explicit WaitHold(HANDLE_Mac* object) : mObject(object) { mObject->AddRef(); }
    ~WaitHold() { mObject->Release(); }

private:
    HANDLE_Mac* mObject;
};

void SleepFor(time_t seconds, long nanoseconds)
{
    timespec request { seconds, nanoseconds };
    timespec remaining {};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

}  // namespace

BOOL CloseHandle(HANDLE handle)
{
    HANDLE_Mac* object = HANDLE_Mac::FromHandle(handle);
    if (object == nullptr)
        return TRUE;
    return object->Release();
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable)
{
    HANDLE_Mac* object = HANDLE_Mac::FromHandle(handle);
    if (object == nullptr)
        return WAIT_OBJECT_0;
    WaitHold hold(object);
    return alertable ? object->WaitAlertable(milliseconds) : object->Wait(milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    constexpr DWORD kMaxObjects = 64;
    if (handles == nullptr || count == 0 || count > kMaxObjects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (HANDLE_Mac::FromHandle(handles[i]) == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    std::chrono::steady_clock::time_point deadline;
    const bool limited = QEL::WaitDeadline(milliseconds, &deadline);
    auto remaining = [&]() -> DWORD {
        if (!limited)
            return INFINITE;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? DWORD(left.count()) : 0;
    };
    if (waitAll) {
        // Takes the objects one after another; an object taken before a later
        // one timed out stays taken.
        for (DWORD i = 0; i < count; ++i) {
            if (WaitForSingleObject(handles[i], remaining()) != WAIT_OBJECT_0)
                return WAIT_TIMEOUT;
        }
        return WAIT_OBJECT_0;
    }
    // Any one: look at every object, then block briefly on each in turn.
    constexpr DWORD kSliceMs = 1;
    for (DWORD round = 0;; ++round) {
        for (DWORD i = 0; i < count; ++i) {
            if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0)
                return WAIT_OBJECT_0 + i;
        }
        const DWORD left = remaining();
        if (left == 0)
            return WAIT_TIMEOUT;
        const DWORD turn = round % count;
        if (WaitForSingleObject(handles[turn], left < kSliceMs ? left : kSliceMs) == WAIT_OBJECT_0)
            return WAIT_OBJECT_0 + turn;
    }
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    std::wstring wide;
    if (!ObjectName(name, &wide))
        return nullptr;
    return CreateNamed(wide, SyncPrimitive::kEvent, [&] {
        return new EventHANDLE(wide, manualReset != 0, initialState != 0);
    });
}

BOOL SetEvent(HANDLE event)
{
    if (auto* object = dynamic_cast<EventHANDLE*>(HANDLE_Mac::FromHandle(event)))
        object->Signal();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    if (auto* object = dynamic_cast<EventHANDLE*>(HANDLE_Mac::FromHandle(event)))
        object->Reset();
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return nullptr;
    }
    std::wstring wide;
    if (!ObjectName(name, &wide))
        return nullptr;
    return CreateNamed(wide, SyncPrimitive::kSemaphore, [&] {
        return new SemaphoreHANDLE(wide, initialCount, maximumCount);
    });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto* object = dynamic_cast<SemaphoreHANDLE*>(HANDLE_Mac::FromHandle(semaphore));
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->ReleaseCount(releaseCount, previousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr)
        return;
    std::memset(section, 0, sizeof(*section));
    MPCreateCriticalRegion(&section->Region);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount)
{
    if (section == nullptr)
        return FALSE;
    InitializeCriticalSection(section);
    // The top byte of the Win32 spin count holds flags, not a count.
    section->SpinCount = MPProcessorsScheduled() > 1 ? (spinCount & 0x00FFFFFFu) : 0;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr)
        return;
    for (DWORD spin = 0; spin < section->SpinCount; ++spin) {
        if (MPEnterCriticalRegion(section->Region, kDurationImmediate) != kMPTimeoutErr)
            return;
        AbsoluteTime until = AddDurationToAbsolute(kDurationMicrosecond, UpTime());
        MPDelayUntil(&until);
    }
    MPEnterCriticalRegion(section->Region, kDurationForever);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr)
        return FALSE;
    return MPEnterCriticalRegion(section->Region, kDurationImmediate) == noErr ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    if (section != nullptr)
        MPExitCriticalRegion(section->Region);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr || section->Region == nullptr)
        return;
    MPDeleteCriticalRegion(section->Region);
    section->Region = nullptr;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        SleepFor(0, 1);
    else
        SleepFor(time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L);
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable)
{
    if (!alertable) {
        Sleep(milliseconds);
        return 0;
    }
    std::chrono::steady_clock::time_point deadline;
    const bool limited = QEL::WaitDeadline(milliseconds, &deadline);
    for (;;) {
        if (QEL::RunCompletedReads())
            return WAIT_IO_COMPLETION;
        if (limited && std::chrono::steady_clock::now() >= deadline)
            return 0;
        Sleep(1);
    }
}
