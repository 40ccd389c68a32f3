#pragma once
// A scoped hold of the device's GL context, and catalog handlers run under
// it. Handlers that make, fill or free device resources need the context:
// while the loading screen draws on a worker, the loading thread does not
// hold it. Installed in place of the bare handler:
//     AssetCatalog::SetLoadCallback(slot, LoadUnderDeviceContext<LoadX>);

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device.h"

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

template <AssetLoadFn Load>
void* LoadUnderDeviceContext(AssetCatalogItem* item, uint32_t flags)
{
    ScopedDeviceContext held;
    return Load(item, flags);
}

template <AssetUnloadFn Unload>
void UnloadUnderDeviceContext(AssetCatalogItem* item, uint32_t zero, bool force)
{
    ScopedDeviceContext held;
    Unload(item, zero, force);
}

} // namespace Morvek
