#pragma once
// The catalog handlers of textures: a texture asset becomes a texture record
// with its device texture, made from its bytes in a pack or from its file;
// an asset whose data makes no texture fails its load. Unloading releases
// the device texture and frees the record.
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

void InstallTextureAssetHandlers(); // into the catalog's handler table, under the device's context

void* LoadTextureAsset(AssetCatalogItem* item, uint32_t flags);    // the TextureResource, or null
void UnloadTextureAsset(AssetCatalogItem* item, uint32_t, bool);
// The texture's catalog item by its name's CRC, or null; with `load` a
// texture not yet loaded is loaded.
AssetCatalogItem* FindTextureAsset(uint32_t nameCrc, bool load);

} // namespace Morvek
