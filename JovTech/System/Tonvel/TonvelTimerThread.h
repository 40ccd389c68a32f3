// The audio timer thread: sound buffers whose start is delayed register
// here; the thread sleeps until the earliest due tick and starts every due
// buffer together in one XAudio2 operation set, under the interface lock.
#pragma once

#include "JovTech/System/Tonvel/TonvelResult.h"

#include "platform/win32/WinTypes.h"

#include <atomic>
#include <cstdint>

struct IXAudio2;

namespace Tonvel {

class SoundBuffer;

// The operation set the voice calls pass now (0: at once), written only
// under the interface lock; a new one comes from the atomic counter.
uint32_t CurrentOperationSet();
uint32_t NewOperationSet();                    // becomes the current one
void EndOperationSet();                        // back to 0

class TimerThread {
public:
    static constexpr int kMaxEntries = 200;
    static constexpr uint32_t kStackBytes = 65536;
    static constexpr DWORD kStopPatienceMs = 2000;

    TimerThread();
    ~TimerThread();                            // stops the thread
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    Result InitThread(IXAudio2* engine);       // 13 "InitThread" when the event or thread cannot be made
    bool Add(SoundBuffer* soundBuffer);        // false when full, stopped or not running
    bool Remove(SoundBuffer* soundBuffer);     // every entry of it; true when any was removed
    void Stop();                               // for good: later adds are refused
    int GetPendingCount();
    bool IsRunning() const { return mThread != nullptr; }

    // One wake-up of the thread at "now": starts what is due and answers the
    // wait before the next one (INFINITE when nothing is pending).
    DWORD FireDueEntries(uint32_t now);

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();
    IXAudio2* Engine();

    HANDLE mThread = nullptr;
    HANDLE mWakeEvent = nullptr;
    jov_mutex_t mLock;
    std::atomic<bool> mStop{false};
    SoundBuffer* mEntries[kMaxEntries] = {};
    int mCount = 0;
    IXAudio2* mEngine = nullptr;               // the driver's, for committing a set
};

TimerThread& GetTimerThread();                 // the library's one thread

} // namespace Tonvel
