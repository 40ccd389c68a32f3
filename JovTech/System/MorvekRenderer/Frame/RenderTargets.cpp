#include "JovTech/System/MorvekRenderer/Frame/RenderTargets.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

namespace RenderTargetManager {

RenderTarget::~RenderTarget()
{
    // The catalog may have gone first; if its item is still there, it must
    // not keep pointing at the texture.
    AssetCatalogItem* published = nameCrc ? AssetCatalog::FindItem(nameCrc, ASSET_TYPE_TEXTURE) : nullptr;
    if (published && published->mData == texture)
        published->mData = nullptr;
    Morvek::TextureResource::Destroy(texture);
}

bool RenderTarget::Init(int width, int height, D3DFORMAT format, int, const char* name, RenderTarget*, int, int)
{
    Morvek::Device::Instance()->CreateRenderTarget(UINT(width), UINT(height), format, &texture);
    nameCrc = NameCrc(name);
    item = AssetCatalog::GetOrAddItem(nameCrc, ASSET_TYPE_TEXTURE, 0x40, texture,
                                      uint32_t(sizeof(Morvek::TextureResource)));
    return texture && texture->texture;
}

} // namespace RenderTargetManager
