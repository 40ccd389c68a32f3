#pragma once
// The catalog handlers of models: a model asset loads from its memory image
// in the level pack, or from its file, and gets its bone bounds; it unloads
// whole, or keeps its record and gives back only its device buffers.
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

constexpr uint32_t kModelItemKeptWithoutBuffers = 0x800;  // item flag: the record stayed, its buffers went
// Item flag: a model loaded with a tetrahedral mesh whose vertices have not yet
// been bound to its tets (the destruction system binds them, once per load).
constexpr uint32_t kModelItemTetBindingPending = 0x1000;

void InstallModelAssetHandlers(); // into the catalog's handler table

void* LoadModelAsset(AssetCatalogItem* item, uint32_t flags);          // the model, or null
void UnloadModelAsset(AssetCatalogItem* item, uint32_t keepRecord, bool force); // keepRecord != 0: buffers only

} // namespace Morvek
