/*
 * Creates a render target's texture through the device and enters it in the asset catalog under
 * the CRC of its name. The target owns the texture, while the catalog item only refers to it.
 */
#include "JovTech/System/MorvekRenderer/RenderTargets.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device.h"
#include "JovTech/System/MorvekRenderer/GpuResources.h"

namespace RenderTargetManager {

RenderTarget::~RenderTarget()
{
    // The catalog item outlives the target: it must not keep pointing at it.
    if (item && item->mData == texture)
        item->mData = nullptr;
    Morvek::TextureResource::Destroy(texture);
}

bool RenderTarget::Init(int width, int height, D3DFORMAT format, int, const char* name, RenderTarget*, int, int)
{
    Morvek::Device::Instance()->CreateRenderTarget(UINT(width), UINT(height), format, &texture);
    item = AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_TEXTURE, 0x40, texture,
                                      uint32_t(sizeof(Morvek::TextureResource)));
    // Creation succeeded only if the wrapper and the device texture inside it both exist; the
    // catalog entry is requested either way.
    return texture && texture->texture;
}

} // namespace RenderTargetManager
