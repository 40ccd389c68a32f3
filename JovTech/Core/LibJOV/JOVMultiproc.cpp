#include "JovTech/Core/LibJOV/JOVMultiproc.h"

#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/JovThreadLocal.h"

#include <cstdio>

#include <windows.h>

namespace {

std::atomic<bool> gInitialised{false};
std::atomic<bool> gEnabled{false};
std::atomic<JOVMultiprocWorkerThreadInfo*> gWorkers{nullptr};
int gWorkerCount = 0;
int* gDispatchOrder = nullptr;

// Per-thread group state: group ids are odd; the top byte keeps the ids of
// different worker threads apart.
constinit jov::JovThreadLocal<uint32_t> JOVMultiprocCurrentGroupIDTLS_t{1};
constinit jov::JovThreadLocal<bool> JOVMultiprocGroupEnabledTLS_t{false};
[[maybe_unused]] const bool gGroupLocalsRegistered = JOVMultiprocCurrentGroupIDTLS_t.Register() && JOVMultiprocGroupEnabledTLS_t.Register();

DWORD WINAPI WorkerMain(LPVOID parameter)
{
    auto* w = static_cast<JOVMultiprocWorkerThreadInfo*>(parameter);
    JOVMultiprocCurrentGroupIDTLS_t.Get() = (uint32_t(w->index) << 24) + 1;
    w->start.Wait();
    void* threadSlot = nullptr;
    if (w->startCallback)
        w->startCallback(&threadSlot);
    for (;;) {
        w->function(w->user, w->data);
        w->function = nullptr;
        w->user = nullptr;
        w->data = 0;
        w->group.exchange(0);
        const uint32_t old = w->jobHandle.load();
        w->jobHandle.exchange((uint32_t(w->index) << 24) | ((old + 2) & 0xFFFFFEu) | 1u);
        w->runningJob.exchange(0);
        w->ready.Release(1);
        w->start.Wait();
    }
    return 0;
}

JOVMultiprocWorkerThreadInfo* Workers() { return gWorkers.load(std::memory_order_acquire); }

} // namespace

int JOVMultiprocWorkerCountForCores(int cores) { return cores - 1 > 1 ? cores - 1 : 1; }

void JOVMultiprocInit(JOVMultiprocThreadStartFunc startCallback, JOVMultiprocThreadEndFunc endCallback)
{
    if (gInitialised.exchange(true))
        return;
    const int n = JOVMultiprocWorkerCountForCores(jov::sys::CpuCoreCount());
    auto* workers = new JOVMultiprocWorkerThreadInfo[n];
    gDispatchOrder = new int[n];
    for (int i = 0; i < n; ++i) {
        JOVMultiprocWorkerThreadInfo& w = workers[i];
        gDispatchOrder[i] = i;
        w.index = i;
        w.jobHandle = (uint32_t(i) << 24) | 1u;
        w.ready.Create(1, 1);
        w.start.Create(0, 1);
        w.startCallback = startCallback;
        w.endCallback = endCallback;
        std::snprintf(w.name, sizeof(w.name), "jov_thread_%d", i);
    }
    gWorkerCount = n;
    for (int i = 0; i < n; ++i) {
        DWORD id = 0;
        workers[i].thread = CreateThread(nullptr, 0, WorkerMain, &workers[i], 0, &id);
        workers[i].threadId = id;
        // A worker without a thread (threads refused before the shell has
        // started) is never handed a job: its jobs run on the caller.
        if (!workers[i].thread)
            workers[i].ready.TryWait();
    }
    gWorkers.store(workers, std::memory_order_release);
}

bool JOVMultiprocIsInitialised() { return Workers() != nullptr; }
int JOVMultiprocWorkerCount() { return Workers() ? gWorkerCount : 0; }

uint32_t JOVMultiprocCall(JOVMultiprocJobFunc function, void* user, uintptr_t data, uint32_t jobNameCrc)
{
    if (!gEnabled.load()) {
        function(user, data);
        return 0;
    }
    if (!Workers())
        JOVMultiprocInit(nullptr, nullptr);
    JOVMultiprocWorkerThreadInfo* workers = Workers();
    for (int k = 0; workers && k < gWorkerCount; ++k) {
        JOVMultiprocWorkerThreadInfo& w = workers[gDispatchOrder[k]];
        if (!w.ready.TryWait())
            continue;
        const uint32_t handle = w.jobHandle.load();
        w.runningJob.exchange(handle);
        w.function = function;
        w.user = user;
        w.data = data;
        w.jobNameCrc = jobNameCrc;
        w.group.exchange(JOVMultiprocGroupEnabledTLS_t.Get() ? int32_t(JOVMultiprocCurrentGroupIDTLS_t.Get()) : -1);
        w.start.Release(1);
        return handle;
    }
    function(user, data);
    return 0;
}

bool JOVMultiprocFinished(uint32_t jobHandle)
{
    JOVMultiprocWorkerThreadInfo* workers = Workers();
    if (!workers || jobHandle == 0)
        return true;
    for (int i = 0; i < gWorkerCount; ++i)
        if (workers[i].runningJob.load() == jobHandle)
            return false;
    return true;
}

void JOVMultiprocWaitUntilFinished(uint32_t jobHandle)
{
    JOVMultiprocWorkerThreadInfo* workers = Workers();
    if (!workers || jobHandle == 0)
        return;
    for (;;) {
        JOVMultiprocWorkerThreadInfo* runner = nullptr;
        for (int i = 0; i < gWorkerCount && !runner; ++i)
            if (workers[i].runningJob.load() == jobHandle)
                runner = &workers[i];
        if (!runner)
            return;
        if (runner->ready.Wait()) {
            runner->ready.Release(1);
            return;
        }
    }
}

uint32_t JOVMultiprocNewGroup()
{
    if (!Workers())
        return 0;
    const uint32_t group = (JOVMultiprocCurrentGroupIDTLS_t.Get() + 2) | 1u;
    JOVMultiprocCurrentGroupIDTLS_t.Get() = group;
    JOVMultiprocGroupEnabledTLS_t.Get() = true;
    return group;
}

bool JOVMultiprocGroupFinished(uint32_t group)
{
    JOVMultiprocWorkerThreadInfo* workers = Workers();
    if (!workers || group == 0)
        return true;
    for (int i = 0; i < gWorkerCount; ++i)
        if (workers[i].group.load() == int32_t(group))
            return false;
    return true;
}

void JOVMultiprocWaitUntilGroupFinished(uint32_t group)
{
    if (!Workers() || group == 0)
        return;
    while (!JOVMultiprocGroupFinished(group))
        Sleep(0);
    if (group == JOVMultiprocCurrentGroupIDTLS_t.Get())
        JOVMultiprocGroupEnabledTLS_t.Get() = false;
}

bool JOVMultiprocGroupModeEnabled() { return JOVMultiprocGroupEnabledTLS_t.Get(); }
uint32_t JOVMultiprocCurrentGroup() { return JOVMultiprocCurrentGroupIDTLS_t.Get(); }

int JOVMultiprocIdleWorkerCount()
{
    JOVMultiprocWorkerThreadInfo* workers = Workers();
    int idle = 0;
    for (int k = 0; workers && k < gWorkerCount; ++k) {
        JOVMultiprocWorkerThreadInfo& w = workers[gDispatchOrder[k]];
        if (w.ready.TryWait()) {
            w.ready.Release(1);
            ++idle;
        }
    }
    return idle;
}

bool JOVMultiprocHasIdleWorker() { return JOVMultiprocIdleWorkerCount() > 0; }
void JOVMultiprocSetEnabled(bool enabled) { gEnabled.store(enabled); }
bool JOVMultiprocIsEnabled() { return gEnabled.load(); }
void JOVMultiprocTick() {}
