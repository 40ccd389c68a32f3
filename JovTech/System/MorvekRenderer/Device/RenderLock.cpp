/*
 * Provides one process-wide recursive mutex and a guard that takes it only if the worker flag is
 * set when the guard is constructed.
 */
#include "JovTech/System/MorvekRenderer/Device/RenderLock.h"

#include <atomic>

namespace Morvek {

namespace {

std::atomic<bool> gWorkerMayDraw{false};

} // namespace

std::recursive_mutex& RenderLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void SetWorkerMayDraw(bool mayDraw) { gWorkerMayDraw = mayDraw; }
bool WorkerMayDraw() { return gWorkerMayDraw; }

RenderStateLock::RenderStateLock()
    : m_lock(RenderLock(), std::defer_lock)
{
    if (WorkerMayDraw())
        m_lock.lock();
}

void RenderStateLock::Unlock()
{
    // Unlocking a std::unique_lock that owns nothing throws, so an unlocked guard is skipped.
    if (m_lock.owns_lock())
        m_lock.unlock();
}

} // namespace Morvek
