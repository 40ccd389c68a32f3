#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include "platform/audio/XAudio2.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/Threads.h"

namespace Tonvel {

namespace {

std::atomic<uint32_t> gOperationSetCounter{0};
uint32_t gCurrentOperationSet = 0;

} // namespace

uint32_t CurrentOperationSet() { return gCurrentOperationSet; }

uint32_t NewOperationSet()
{
    gCurrentOperationSet = gOperationSetCounter.fetch_add(1) + 1;
    return gCurrentOperationSet;
}

void EndOperationSet() { gCurrentOperationSet = 0; }

TimerThread::TimerThread() { jov_mutex_init(&mLock); }

TimerThread::~TimerThread()
{
    Stop();
    jov_mutex_destroy(&mLock);
}

Result TimerThread::InitThread(IXAudio2* engine)
{
    jov::AutoMutex hold(mLock);
    mEngine = engine;
    if (mThread)
        return kOk;
    // A library started again after its shut-down gets its timers back.
    mStop.store(false);
    if (!mWakeEvent)
        mWakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (mWakeEvent)
        mThread = CreateThread(nullptr, kStackBytes, &TimerThread::ThreadMain, this, 0, nullptr);
    if (!mWakeEvent || !mThread) {
        ReportError(kErrEngineCreation, "InitThread");
        return kErrEngineCreation;
    }
    SetThreadPriority(mThread, THREAD_PRIORITY_ABOVE_NORMAL);
    return kOk;
}

bool TimerThread::Add(SoundBuffer* soundBuffer)
{
    {
        jov::AutoMutex hold(mLock);
        if (mCount >= kMaxEntries || !mWakeEvent || !mThread || mStop.load())
            return false;
        mEntries[mCount++] = soundBuffer;
        // Signalled under the lock so that a racing Stop cannot close the
        // event in between; the thread waits on the event without the lock.
        SetEvent(mWakeEvent);
    }
    return true;
}

bool TimerThread::Remove(SoundBuffer* soundBuffer)
{
    bool removed = false;
    {
        jov::AutoMutex hold(mLock);
        for (int i = 0; i < mCount;) {
            if (mEntries[i] == soundBuffer) {
                mEntries[i] = mEntries[--mCount];
                mEntries[mCount] = nullptr;
                removed = true;
            } else {
                ++i;
            }
        }
        if (removed && mWakeEvent)
            SetEvent(mWakeEvent);
    }
    return removed;
}

void TimerThread::Stop()
{
    HANDLE thread = nullptr;
    {
        jov::AutoMutex hold(mLock);
        mStop.store(true);
        thread = mThread;
        if (thread && SetEvent(mWakeEvent) == FALSE)
            thread = nullptr;
    }
    if (thread)
        WaitForSingleObject(thread, kStopPatienceMs);
    jov::AutoMutex hold(mLock);
    if (mThread)
        CloseHandle(mThread);
    if (mWakeEvent)
        CloseHandle(mWakeEvent);
    mThread = nullptr;
    mWakeEvent = nullptr;
}

IXAudio2* TimerThread::Engine()
{
    jov::AutoMutex hold(mLock);
    return mEngine;
}

int TimerThread::GetPendingCount()
{
    jov::AutoMutex hold(mLock);
    return mCount;
}

DWORD TimerThread::FireDueEntries(uint32_t now)
{
    // The interface lock is taken first and held until the due buffers have
    // started: a buffer paused, stopped or destroyed on another thread then
    // either is still in the list or has already started, never half-way.
    // Callers of Add hold the interface lock before the timer lock, so the
    // order is the same here.
    AudioLock audio;
    SoundBuffer* due[kMaxEntries];
    int dueCount = 0;
    DWORD timeout = INFINITE;
    {
        jov::AutoMutex hold(mLock);
        bool anyLater = false;
        uint32_t earliest = 0;
        for (int i = 0; i < mCount;) {
            SoundBuffer* entry = mEntries[i];
            if (entry->GetDueTick() > now) {
                if (!anyLater || entry->GetDueTick() < earliest)
                    earliest = entry->GetDueTick();
                anyLater = true;
                ++i;
                continue;
            }
            due[dueCount++] = entry;
            mEntries[i] = mEntries[--mCount];   // the moved entry is looked at next
            mEntries[mCount] = nullptr;
        }
        if (anyLater)
            timeout = earliest - now;
    }
    if (dueCount > 0) {
        const uint32_t set = NewOperationSet();
        for (int i = 0; i < dueCount; ++i)
            due[i]->StartSound();
        if (IXAudio2* engine = Engine())
            engine->CommitChanges(set);
        EndOperationSet();
    }
    return timeout;
}

DWORD WINAPI TimerThread::ThreadMain(LPVOID self)
{
    static_cast<TimerThread*>(self)->Run();
    return 0;
}

void TimerThread::Run()
{
    DWORD timeout = INFINITE;
    while (!mStop.load()) {
        WaitForSingleObject(mWakeEvent, timeout);
        if (mStop.load())
            break;
        timeout = FireDueEntries(Ticks());
    }
}

TimerThread& GetTimerThread()
{
    static TimerThread thread;
    return thread;
}

} // namespace Tonvel
