/*
 * Connects texture assets to the asset catalog. InstallTextureAssetHandlers must run before the
 * catalog can call the load and unload functions, which it registers wrapped in the device
 * context. A load hands back a TextureResource, and an unload expects that same record in the
 * item's mData.
 */
#include "JovTech/System/MorvekRenderer/Device/TextureAssetTypes.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/DeviceContextAssets.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"

#include <cstdio>

namespace Morvek {

void* LoadTextureAsset(AssetCatalogItem* item, uint32_t flags)
{
    if (item == nullptr || item->mAssetType != ASSET_TYPE_TEXTURE)
        return nullptr;
    TextureResource* record = TextureResource::New(0, 0, D3DFMT_UNKNOWN);
    bool made = false;
    // Packs win when both flags are set: the sandbox file is tried only without the pack flag, not
    // as a fallback after a failed pack read.
    if (flags & kAssetLoadFromPacks) {
        // The catalog's read leaves the raw bytes in the item's data slot;
        // the slot gets the record instead.
        void* before = item->mData;
        uint32_t size = 0;
        void* bytes = AssetCatalog::ReadAssetData(item, flags, &size);
        if (bytes != nullptr && bytes != before) {
            // The raw bytes are freed below, so the slot must stop pointing at them first.
            item->mData = before;
            made = record->LoadFromMemory(bytes, size);
            jov_free(bytes);
        }
    } else if ((flags & kAssetLoadFromSandbox) && item->mName != nullptr) {
        made = record->LoadFromFile(item->mName);
    }
    if (!made || record->texture == nullptr) {
        std::fprintf(stderr, "texture \"%s\": its data makes no texture\n", item->mName ? item->mName : "");
        // The record exists before any bytes are read, so a failed load has to destroy it here.
        TextureResource::Destroy(record);
        return nullptr;
    }
    return record;
}

void UnloadTextureAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (item == nullptr || item->mAssetType != ASSET_TYPE_TEXTURE || item->mData == nullptr)
        return;
    TextureResource::Destroy(static_cast<TextureResource*>(item->mData));
    // With the slot cleared, a second unload returns early instead of destroying the record twice.
    item->mData = nullptr;
}

void InstallTextureAssetHandlers()
{
    // Textures are made and released on the device.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Texture, LoadUnderDeviceContext<LoadTextureAsset>);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Texture, UnloadUnderDeviceContext<UnloadTextureAsset>);
}

AssetCatalogItem* FindTextureAsset(uint32_t nameCrc, bool load)
{
    return load ? AssetCatalog::GetAsset(nameCrc, ASSET_TYPE_TEXTURE, false)
                : AssetCatalog::FindItem(nameCrc, ASSET_TYPE_TEXTURE);
}

} // namespace Morvek
