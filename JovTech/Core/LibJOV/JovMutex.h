#pragma once
// The core library's mutex is the platform's critical section, used as it
// is: recursive for the holding thread. Pools, heaps, the asset catalog and
// many managers guard their state with it.

#include "platform/win32/Synchronization.h"

#include <atomic>
#include <cstdint>

using jov_mutex_t = CRITICAL_SECTION;

void jov_mutex_init(jov_mutex_t* m);
void jov_mutex_destroy(jov_mutex_t* m);
void jov_mutex_lock(jov_mutex_t* m);
bool jov_mutex_trylock(jov_mutex_t* m);  // true when entered
void jov_mutex_unlock(jov_mutex_t* m);

namespace jov {

// Holds a jov_mutex_t for the scope.
class AutoMutex {
public:
    explicit AutoMutex(jov_mutex_t& m) : mMutex(m) { jov_mutex_lock(&mMutex); }
    ~AutoMutex() { jov_mutex_unlock(&mMutex); }
    AutoMutex(const AutoMutex&) = delete;
    AutoMutex& operator=(const AutoMutex&) = delete;

private:
    jov_mutex_t& mMutex;
};

// A short exclusive lock for state held for a few instructions (the pools'
// free lists): taken by one exchange, left by one store. Not recursive. A
// waiter spins briefly, then gives its time slice away until it is free.
class SpinLock {
public:
    void Lock()
    {
        if (!mHeld.exchange(1, std::memory_order_acquire))
            return;
        LockContended();
    }
    bool TryLock() { return mHeld.load(std::memory_order_relaxed) == 0 && !mHeld.exchange(1, std::memory_order_acquire); }
    void Unlock() { mHeld.store(0, std::memory_order_release); }

private:
    void LockContended();
    std::atomic<uint32_t> mHeld{0};
};

// Holds a SpinLock for the scope.
class AutoSpinLock {
public:
    explicit AutoSpinLock(SpinLock& lock) : mLock(lock) { mLock.Lock(); }
    ~AutoSpinLock() { mLock.Unlock(); }
    AutoSpinLock(const AutoSpinLock&) = delete;
    AutoSpinLock& operator=(const AutoSpinLock&) = delete;

private:
    SpinLock& mLock;
};

} // namespace jov
