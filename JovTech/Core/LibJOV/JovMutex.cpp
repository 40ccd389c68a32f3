#include "JovTech/Core/LibJOV/JovMutex.h"

#include "JovTech/Core/LibJOV/JovSystem.h"

void jov_mutex_init(jov_mutex_t* m) { InitializeCriticalSection(m); }
void jov_mutex_destroy(jov_mutex_t* m) { DeleteCriticalSection(m); }
void jov_mutex_lock(jov_mutex_t* m) { EnterCriticalSection(m); }
bool jov_mutex_trylock(jov_mutex_t* m) { return TryEnterCriticalSection(m) != FALSE; }
void jov_mutex_unlock(jov_mutex_t* m) { LeaveCriticalSection(m); }

void jov::SpinLock::LockContended()
{
    for (unsigned round = 0;; ++round) {
        // Wait reading only, so that the holder's cache line is not taken
        // from it, then try again.
        for (int spin = 0; spin < 64 && mHeld.load(std::memory_order_relaxed); ++spin) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (!mHeld.load(std::memory_order_relaxed) && !mHeld.exchange(1, std::memory_order_acquire))
            return;
        if (round >= 4)
            jov::sys::Yield();  // the holder may have been preempted
    }
}
