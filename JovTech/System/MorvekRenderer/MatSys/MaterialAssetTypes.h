// The catalog handlers of material files and shader variation packs: what
// turns an item's bytes into a material or a pack and releases it again.
#pragma once

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

void InstallMaterialAssetHandlers(); // into the catalog's handler table; the catalog must be initialised

void* LoadMaterialAsset(AssetCatalogItem* item, uint32_t flags);   // the material, or null
void UnloadMaterialAsset(AssetCatalogItem* item, uint32_t, bool);
void* LoadShaderPackAsset(AssetCatalogItem* item, uint32_t flags); // the pack, or null
void UnloadShaderPackAsset(AssetCatalogItem* item, uint32_t, bool);

} // namespace Morvek
