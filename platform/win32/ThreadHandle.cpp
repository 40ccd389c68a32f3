#include "platform/win32/ThreadHandle.h"

#include "platform/win32/LastError.h"
#include "platform/win32/ShellSupport.h"
#include "platform/win32/SyncPrimitive.h"
#include "platform/win32/ThreadLocalBlock.h"
#include "platform/win32/Threads.h"

#include <atomic>
#include <mutex>

namespace {

constexpr SIZE_T kDefaultStackSize = 0x100000;

std::atomic<DWORD> gNextThreadId { 1 };
std::once_flag gInitialThreadOnce;
ThreadHANDLE* gInitialThread = nullptr;
TaskStorageIndex gThreadSlot = 0;

}  // namespace

// The record of a thread the layer did not start, made on its first request
// and released when the thread ends.
struct ForeignThreadRecord {
    ThreadHANDLE* record = nullptr;
    ~ForeignThreadRecord()
    {
        if (record == nullptr)
            return;
        MPSetTaskStorageValue(gThreadSlot, nullptr);
        record->MarkEnded(0);
        record->Release();
    }
};

namespace {

thread_local ForeignThreadRecord tForeignRecord;

}  // namespace

OSStatus ThreadEntry(void* parameter)
{
    auto* record = static_cast<ThreadHANDLE*>(parameter);
    MPSetTaskStorageValue(gThreadSlot, record);
    record->MarkStarted(MPCurrentTaskID());
    QEL::CreateThreadLocalBlock();
    const DWORD exitCode = record->mStartRoutine(record->mParameter);
    QEL::FreeThreadLocalBlock();
    MPSetTaskStorageValue(gThreadSlot, nullptr);
    record->MarkEnded(exitCode);
    record->Release();  // the running thread's own reference
    return noErr;
}

ThreadHANDLE::ThreadHANDLE(LPTHREAD_START_ROUTINE startRoutine, LPVOID parameter)
    : mStartRoutine(startRoutine), mParameter(parameter), mThreadId(gNextThreadId.fetch_add(1))
{
}

ThreadHANDLE::~ThreadHANDLE() = default;

DWORD ThreadHANDLE::Wait(DWORD milliseconds)
{
    std::unique_lock<std::mutex> held(mLock);
    auto ended = [this] { return !mRunning; };
    std::chrono::steady_clock::time_point deadline;
    if (!QEL::WaitDeadline(milliseconds, &deadline)) {
        mEnded.wait(held, ended);
        return WAIT_OBJECT_0;
    }
    return mEnded.wait_until(held, deadline, ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD ThreadHANDLE::WaitAlertable(DWORD milliseconds)
{
    return WaitAlertableInSlices(milliseconds);
}

MPTaskID ThreadHANDLE::TaskID() const
{
    std::lock_guard<std::mutex> held(mLock);
    return mRunning ? mTask : nullptr;
}

DWORD ThreadHANDLE::ExitCode() const
{
    std::lock_guard<std::mutex> held(mLock);
    return mExitCode;
}

void ThreadHANDLE::MarkStarted(MPTaskID task)
{
    std::lock_guard<std::mutex> held(mLock);
    if (mRunning)
        mTask = task;
}

void ThreadHANDLE::MarkEnded(DWORD exitCode)
{
    std::lock_guard<std::mutex> held(mLock);
    mExitCode = exitCode;
    mRunning = false;
    mTask = nullptr;
    mEnded.notify_all();
}

namespace QEL {

void EnsureInitialThread()
{
    std::call_once(gInitialThreadOnce, [] {
        MPAllocateTaskStorageIndex(&gThreadSlot);
        gInitialThread = new ThreadHANDLE(nullptr, nullptr);
        gInitialThread->MarkStarted(MPCurrentTaskID());
        MPSetTaskStorageValue(gThreadSlot, gInitialThread);
        AllocateThreadLocalIndex();
        CreateThreadLocalBlock();
        KeepThreadLocalBlock();
    });
}

ThreadHANDLE* InitialThreadInfo()
{
    EnsureInitialThread();
    return gInitialThread;
}

ThreadHANDLE* CurrentThreadInfo()
{
    EnsureInitialThread();
    if (auto* record = static_cast<ThreadHANDLE*>(MPGetTaskStorageValue(gThreadSlot)))
        return record;
    auto* record = new ThreadHANDLE(nullptr, nullptr);
    record->MarkStarted(MPCurrentTaskID());
    tForeignRecord.record = record;
    MPSetTaskStorageValue(gThreadSlot, record);
    return record;
}

}  // namespace QEL

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startRoutine, LPVOID parameter,
                    DWORD, LPDWORD threadId)
{
    // Threads come after the shell has started (and never after it has shut down).
    if (!QEL::IsCoreInitialised())
        return nullptr;
    QEL::EnsureInitialThread();
    if (startRoutine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* record = new ThreadHANDLE(startRoutine, parameter);
    record->AddRef();  // held by the running thread until its start routine returns
    MPTaskID task = nullptr;
    if (MPCreateTask(ThreadEntry, record, stackSize == 0 ? kDefaultStackSize : stackSize, nullptr, nullptr,
                     nullptr, 0, &task) != noErr) {
        record->Release();
        record->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = record->ThreadID();
    return record;
}

BOOL SetThreadPriority(HANDLE, int)
{
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto* record = dynamic_cast<ThreadHANDLE*>(HANDLE_Mac::FromHandle(thread));
    if (record == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = record->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return QEL::CurrentThreadInfo()->ThreadID();
}
