#pragma once
// The worker pool: jobs run on a fixed set of worker threads when one is
// idle, otherwise at once on the calling thread. There is no queue. A job
// handle names one job (0: it ran inline and counts as finished); a group
// collects the jobs one thread dispatched so it can wait for all of them.

#include "JovTech/Core/LibJOV/JovSemaphore.h"

#include <atomic>
#include <cstdint>

using JOVMultiprocJobFunc = void (*)(void* user, uintptr_t data);
using JOVMultiprocThreadStartFunc = void (*)(void** threadSlot);   // called once on each worker with a pointer-sized slot
using JOVMultiprocThreadEndFunc = void (*)(void** threadSlot);     // kept, never called: workers live until the process ends

struct JOVMultiprocWorkerThreadInfo {
    int32_t index = 0;
    std::atomic<uint32_t> jobHandle{0};    // the handle the next job of this worker receives
    std::atomic<uint32_t> runningJob{0};   // 0 when idle
    std::atomic<int32_t> group{0};         // group of the running job; -1 outside a group, 0 when idle
    uint32_t jobNameCrc = 0;
    JovSemaphore ready;                    // available while idle
    JovSemaphore start;                    // signalled to hand over a job
    void* thread = nullptr;                // the platform's thread handle
    uint32_t threadId = 0;
    JOVMultiprocJobFunc function = nullptr;
    void* user = nullptr;
    uintptr_t data = 0;
    JOVMultiprocThreadStartFunc startCallback = nullptr;
    JOVMultiprocThreadEndFunc endCallback = nullptr;
    char name[32] = {};
};

int JOVMultiprocWorkerCountForCores(int cores);          // max(1, cores - 1)
void JOVMultiprocInit(JOVMultiprocThreadStartFunc startCallback, JOVMultiprocThreadEndFunc endCallback);  // once; later calls do nothing
bool JOVMultiprocIsInitialised();
int JOVMultiprocWorkerCount();                           // 0 before start
uint32_t JOVMultiprocCall(JOVMultiprocJobFunc function, void* user, uintptr_t data, uint32_t jobNameCrc);  // job handle, 0 when it ran inline
bool JOVMultiprocFinished(uint32_t jobHandle);
void JOVMultiprocWaitUntilFinished(uint32_t jobHandle);  // returns once the worker that ran the job is idle
uint32_t JOVMultiprocNewGroup();                         // opens a group for the calling thread; 0 before start
bool JOVMultiprocGroupFinished(uint32_t group);
void JOVMultiprocWaitUntilGroupFinished(uint32_t group); // then closes group mode when it is the thread's current group
bool JOVMultiprocGroupModeEnabled();                     // the calling thread dispatches into its current group
uint32_t JOVMultiprocCurrentGroup();                     // the calling thread's current group id
int JOVMultiprocIdleWorkerCount();
bool JOVMultiprocHasIdleWorker();
void JOVMultiprocSetEnabled(bool enabled);
bool JOVMultiprocIsEnabled();
void JOVMultiprocTick();                                 // once per frame; nothing to do
