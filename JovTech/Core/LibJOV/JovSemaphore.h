#pragma once
// The core library's counting semaphore over the platform's semaphores. The
// handle lives in a cell of its own, null until Create succeeds.

#include <cstdint>

class JovSemaphore {
public:
    JovSemaphore();
    ~JovSemaphore();   // closes the semaphore when created
    JovSemaphore(const JovSemaphore&) = delete;
    JovSemaphore& operator=(const JovSemaphore&) = delete;

    bool Create(int32_t initialCount, int32_t maximumCount);   // false when maximum < 1 or maximum < initial
    bool Release(int32_t count);                               // false when the maximum would be passed or not created
    bool TryWait();                                            // true when a count was taken at once
    bool Wait();                                               // blocks; true when a count was taken
    bool IsCreated() const { return *mCell != nullptr; }

private:
    void** mCell;  // the semaphore's handle
};

void JovSleep(uint32_t milliseconds);                  // 0 yields
void JovSleepEx(uint32_t milliseconds, int alertable); // as JovSleep
