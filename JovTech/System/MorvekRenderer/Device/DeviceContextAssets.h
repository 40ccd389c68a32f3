#pragma once
// A scoped hold of the device's GL context, and catalog handlers run under
// it. Handlers that make, fill or free device resources need the context:
// while the loading screen draws on a worker, the loading thread does not
// hold it. Installed in place of the bare handler:
//     AssetCatalog::SetLoadCallback(slot, LoadUnderDeviceContext<LoadX>);
//
// Lock order: the catalog lock, then the context. The loading frame takes
// them in that order, and so does a pack close that unloads its items under
// the catalog lock. A handler looks items up (the catalog lock) while it
// makes buffers (the context), so it takes the catalog lock first and keeps
// it for the whole call: holding the context while waiting for the catalog
// would wait on a worker that holds the catalog while waiting for the context.

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"

namespace Morvek {

// Holds the device's GL context for a scope: acquires it on the way in and
// releases it on the way out. Acquires nest, so it is harmless on a thread
// that already holds the context; with no device, or one not made yet, it
// does nothing.
class ScopedDeviceContext {
public:
    explicit ScopedDeviceContext(Device* device = Device::Instance())
        : mDevice(device != nullptr && device->GetDeviceInterface() != nullptr ? device : nullptr)
    {
        if (mDevice)
            mDevice->AcquireContext();
    }
    ~ScopedDeviceContext()
    {
        if (mDevice)
            mDevice->ReleaseContext();
    }
    ScopedDeviceContext(const ScopedDeviceContext&) = delete;
    ScopedDeviceContext& operator=(const ScopedDeviceContext&) = delete;

private:
    Device* mDevice;
};

// Holds the catalog lock for a scope.
class ScopedCatalogLock {
public:
    ScopedCatalogLock() { AssetCatalog::LockCatalog(true); }
    ~ScopedCatalogLock() { AssetCatalog::LockCatalog(false); }
    ScopedCatalogLock(const ScopedCatalogLock&) = delete;
    ScopedCatalogLock& operator=(const ScopedCatalogLock&) = delete;
};

// The catalog lock and then the context, for the work of one handler call;
// released the other way round.
struct ScopedCatalogAndContext {
    ScopedCatalogLock catalog;
    ScopedDeviceContext context;
};

template <AssetLoadFn Load>
void* LoadUnderDeviceContext(AssetCatalogItem* item, uint32_t flags)
{
    ScopedCatalogAndContext held;
    return Load(item, flags);
}

template <AssetUnloadFn Unload>
void UnloadUnderDeviceContext(AssetCatalogItem* item, uint32_t zero, bool force)
{
    ScopedCatalogAndContext held;
    Unload(item, zero, force);
}

} // namespace Morvek
