#pragma once
// Catalog handlers that make, fill or free device resources run under the
// device's GL context: while the loading screen draws on a worker, the thread
// that loads does not hold it. Installed in place of the bare handler:
//     AssetCatalog::SetLoadCallback(slot, LoadUnderDeviceContext<LoadX>);

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Device.h"

namespace Morvek {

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
