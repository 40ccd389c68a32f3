// ThreadHANDLE: the layer's record of one thread (its task, start routine,
// exit code, pending asynchronous reads and message queue). Threads made by
// CreateThread get theirs at creation; every other thread on first request.
#pragma once

#include <CoreServices/Multiprocessing.h>

#include "platform/win32/HandleMac.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace QEL {
struct AsyncReadRequest;
}

class ThreadHANDLE : public HANDLE_Mac {
public:
    ThreadHANDLE(LPTHREAD_START_ROUTINE startRoutine, LPVOID parameter);
    ~ThreadHANDLE() override;

    DWORD Wait(DWORD milliseconds) override;          // until the start routine has returned
    DWORD WaitAlertable(DWORD milliseconds) override;

    MPTaskID TaskID() const;                          // null once the thread has ended
    DWORD ThreadID() const { return mThreadId; }
    DWORD ExitCode() const;                           // STILL_ACTIVE while running

    // Touched only by the thread itself (the list of reads whose completion
    // routine runs in its alertable waits).
    QEL::AsyncReadRequest* pendingReads = nullptr;

    // The thread's message queue, owned by the window layer (null until it
    // makes one); the deleter runs when the record goes.
    std::unique_ptr<void, void (*)(void*)> messageQueue { nullptr, [](void*) {} };

    void MarkStarted(MPTaskID task);  // the task that runs the thread (ignored once it has ended)
    void MarkEnded(DWORD exitCode);   // ends every wait on the thread

private:
    friend OSStatus ThreadEntry(void* parameter);

    const LPTHREAD_START_ROUTINE mStartRoutine;
    const LPVOID mParameter;
    const DWORD mThreadId;
    mutable std::mutex mLock;
    std::condition_variable mEnded;
    MPTaskID mTask = nullptr;
    DWORD mExitCode = STILL_ACTIVE;
    bool mRunning = true;
};

namespace QEL {

ThreadHANDLE* CurrentThreadInfo();    // the calling thread's record; made on first request for other threads
ThreadHANDLE* InitialThreadInfo();    // the first thread that used the layer (made on first use)
void EnsureInitialThread();           // makes the initial record, the storage index and its thread-local block

// Runs the completion routines of the calling thread's finished reads;
// true when any ran.
bool RunCompletedReads();

// Puts read requests aside until `count` are kept (at most the store's 64):
// a reader that never has more reads pending than it reserved takes no
// allocation for a read, however late the file system's thread runs.
void ReserveAsyncReadRequests(int count);

}  // namespace QEL
