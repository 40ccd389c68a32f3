// Holds the platform mutex (QEL::gPlatformMutex) for a scope, creating it
// first when nobody has yet.
#pragma once

#include "platform/win32/ShellSupport.h"

namespace QEL {

class PlatformMutexLock {
public:
    PlatformMutexLock()
    {
        InitPlatformMutex();
        pthread_mutex_lock(&gPlatformMutex);
    }
    ~PlatformMutexLock() { pthread_mutex_unlock(&gPlatformMutex); }
    PlatformMutexLock(const PlatformMutexLock&) = delete;
    PlatformMutexLock& operator=(const PlatformMutexLock&) = delete;
};

} // namespace QEL
