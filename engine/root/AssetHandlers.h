// The engine's handlers in the asset catalog: what turns an item's bytes
// into its runtime object and releases it again, per asset kind. Handlers
// for kinds whose runtime objects belong to the renderer, the physics world
// or the UI are installed by those systems beside these.
#pragma once

#include <cstddef>
#include <cstdint>

struct AssetCatalogItem;

// Item flag bits the handlers set.
enum MorvekAssetItemFlags : uint32_t {
    kMorvekItemLoaded = 0x1000,
};

void MorvekInstallAssetHandlers();   // into the catalog's handler table; the catalog must be initialised
void* MorvekCatalogAlloc(size_t size, size_t alignment);  // the catalog's allocation callback
int MorvekCatalogConfigNumber(const char* name, int fallback);  // the game-internal store; the GPU rule for texture preloads

// The handlers themselves (the catalog calls them through its table).
void* MorvekLoadRawAsset(AssetCatalogItem* item, uint32_t flags);       // the bytes, unchanged
void MorvekUnloadRawAsset(AssetCatalogItem* item, uint32_t, bool);
void* MorvekLoadUnicodeText(AssetCatalogItem* item, uint32_t flags);    // 16-bit characters widened to 32-bit
void MorvekUnloadUnicodeText(AssetCatalogItem* item, uint32_t, bool);
void* MorvekLoadPhysicsAsset(AssetCatalogItem* item, uint32_t flags);   // the physics world's asset, from the pack
void MorvekUnloadPhysicsAsset(AssetCatalogItem* item, uint32_t, bool);
void* MorvekLoadDefinitionAsset(AssetCatalogItem* item, uint32_t flags);  // flag 2: cooks the folded blob
// The item's definition as a folded blob in the file cache (flag 0x40: the
// second platform's path, 0x80 the third's, else the first's); false when
// nothing was folded or the file cannot be written.
bool MorvekWriteFoldedDefinition(AssetCatalogItem* item, uint32_t flags);
void MorvekUnloadDefinitionAsset(AssetCatalogItem* item, uint32_t, bool);

// Cooking in the tool modes (load flag 2): the converted asset goes into the
// catalog's file cache; false when nothing was stored.
bool MorvekCookModel(AssetCatalogItem* item);                     // the gzip model unpacked, for platform 1
bool MorvekCookScript(AssetCatalogItem* item, uint32_t flags);    // compiled, for the first platform named (3, 2, 1)
