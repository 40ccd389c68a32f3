#include "platform/win32/SyncPrimitive.h"

#include <algorithm>
#include <vector>

namespace {

// Never destroyed: threads of the layer (the File Manager's among them) may
// close the last handle of an object while the process exits.
std::vector<SyncPrimitive*>& Registry()
{
    static auto* live = new std::vector<SyncPrimitive*>;
    return *live;
}

}  // namespace

namespace QEL {

bool WaitDeadline(DWORD milliseconds, std::chrono::steady_clock::time_point* deadline)
{
    if (milliseconds == INFINITE)
        return false;
    *deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return true;
}

}  // namespace QEL

SyncPrimitive::SyncPrimitive(Kind kind, std::wstring name) : mKind(kind), mName(std::move(name)) {}

SyncPrimitive::~SyncPrimitive()
{
    std::lock_guard<std::mutex> held(RegistryLock());
    auto& live = Registry();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::mutex& SyncPrimitive::RegistryLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

SyncPrimitive* SyncPrimitive::FindNamedLocked(const std::wstring& name)
{
    for (SyncPrimitive* object : Registry()) {
        // An object whose last reference is gone is on its way out of the
        // registry; it no longer holds its name.
        if (object->mName == name && object->AddRefUnlessDead())
            return object;
    }
    return nullptr;
}

void SyncPrimitive::AddLocked(SyncPrimitive* object)
{
    Registry().push_back(object);
}

bool SyncPrimitive::IsLive(const SyncPrimitive* object)
{
    std::lock_guard<std::mutex> held(RegistryLock());
    const auto& live = Registry();
    return std::find(live.begin(), live.end(), object) != live.end();
}

EventHANDLE::EventHANDLE(std::wstring name, bool manualReset, bool initialState)
    : SyncPrimitive(kEvent, std::move(name)), mManualReset(manualReset), mSignalled(initialState)
{
}

DWORD EventHANDLE::Wait(DWORD milliseconds)
{
    return WaitUntilReady(milliseconds, [this] {
        if (!mSignalled)
            return false;
        if (!mManualReset)
            mSignalled = false;
        return true;
    });
}

DWORD EventHANDLE::WaitAlertable(DWORD milliseconds)
{
    return WaitAlertableInSlices(milliseconds);
}

void EventHANDLE::Signal()
{
    std::lock_guard<std::mutex> held(mLock);
    mSignalled = true;
    mChanged.notify_all();
}

void EventHANDLE::Reset()
{
    std::lock_guard<std::mutex> held(mLock);
    mSignalled = false;
}

SemaphoreHANDLE::SemaphoreHANDLE(std::wstring name, LONG initialCount, LONG maximumCount)
    : SyncPrimitive(kSemaphore, std::move(name)), mCount(initialCount), mMaximum(maximumCount)
{
}

DWORD SemaphoreHANDLE::Wait(DWORD milliseconds)
{
    return WaitUntilReady(milliseconds, [this] {
        if (mCount <= 0)
            return false;
        --mCount;
        return true;
    });
}

DWORD SemaphoreHANDLE::WaitAlertable(DWORD milliseconds)
{
    return WaitAlertableInSlices(milliseconds);
}

void SemaphoreHANDLE::Signal()
{
    ReleaseCount(1, nullptr);
}

bool SemaphoreHANDLE::ReleaseCount(LONG count, LONG* previousCount)
{
    std::lock_guard<std::mutex> held(mLock);
    if (count <= 0 || count > mMaximum - mCount)
        return false;
    if (previousCount != nullptr)
        *previousCount = mCount;
    mCount += count;
    mChanged.notify_all();
    return true;
}
