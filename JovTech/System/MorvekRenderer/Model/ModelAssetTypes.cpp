/*
 * Gives the asset catalog its load and unload callbacks for Gto models. Loading takes the raw
 * image from a pack when the flags ask for it and otherwise opens the file by name, then computes
 * bone bounds for each mesh before the model is returned. Unloading either deletes the model or
 * strips its device buffers and marks the item.
 */
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/DeviceContextAssets.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"
#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"

#include <climits>

namespace Morvek {

void* LoadModelAsset(AssetCatalogItem* item, uint32_t flags)
{
    if (item == nullptr || item->mAssetType != ASSET_TYPE_GTO_MODEL)
        return nullptr;
    Model* model = nullptr;
    bool fromPack = false;
    if (flags & kAssetLoadFromPacks) {
        // The catalog's read leaves the raw bytes in the item's data slot;
        // the slot gets the model instead.
        void* before = item->mData;
        uint32_t size = 0;
        void* image = AssetCatalog::ReadAssetData(item, flags, &size);
        // An image equal to the old slot value is not a fresh read: it is neither parsed nor
        // freed, and the file is tried instead.
        if (image != nullptr && image != before) {
            item->mData = before;
            fromPack = true;
            // fromPack is already set, so an image too large for the int length, or one that fails
            // to parse, ends in null without trying the file.
            if (size <= uint32_t(INT_MAX))
                model = LoadModelMemory(image, int(size), item->mName);
            jov_free(image);
        }
    }
    if (!fromPack && item->mName != nullptr)
        model = LoadModelFile(item->mName);
    if (model == nullptr)
        return nullptr;
    // An allocation that fails here throws: the lock must not outlive it.
    const ScopedCatalogLock lock;
    try {
        for (int i = 0; i < model->meshCount; ++i)
            ComputeBoneBounds(model, i, 1, 0);
    } catch (...) {
        DeleteModel(model);
        throw;
    }
    if (model->dmmData)
        item->mFlags |= kModelItemTetBindingPending;
    else
        item->mFlags &= ~kModelItemTetBindingPending;
    return model;
}

void UnloadModelAsset(AssetCatalogItem* item, uint32_t keepRecord, bool)
{
    if (item == nullptr || item->mAssetType != ASSET_TYPE_GTO_MODEL || item->mData == nullptr)
        return;
    auto* model = static_cast<Model*>(item->mData);
    // mData stays set on this path, so a later call with keepRecord 0 can still delete the whole
    // model.
    if (keepRecord != 0) {
        ReleaseModelIndexBuffers(model);
        ReleaseModelVertexBuffers(model);
        item->mFlags |= kModelItemKeptWithoutBuffers;
        return;
    }
    const ScopedCatalogLock lock;
    DeleteModel(model);
    item->mData = nullptr;
}

void InstallModelAssetHandlers()
{
    // Models make and free their vertex and index buffers on the device.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Model, LoadUnderDeviceContext<LoadModelAsset>);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Model, UnloadUnderDeviceContext<UnloadModelAsset>);
}

} // namespace Morvek
