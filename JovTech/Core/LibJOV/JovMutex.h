#pragma once
// The core library's mutex is the platform's critical section, used as it
// is: recursive for the holding thread. Pools, heaps, the asset catalog and
// many managers guard their state with it.

#include "platform/win32/Synchronization.h"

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

} // namespace jov
