/*
 * Turns the bytes of material and shader pack items into live objects for the asset catalog, and
 * releases them again. The catalog calls the registered handlers, each wrapped to run under the
 * device context. Both loaders draw on one byte source, which tries the pack first and the sandbox
 * folder second and hands what it finds to a callback that builds the object. Sandbox bytes count
 * as a reload, so a material is then queued for wiring and a shader item is marked as reloaded.
 * The unloaders take the built object from the item's data slot and clear that slot.
 */
#include "JovTech/System/MorvekRenderer/MatSys/MaterialAssetTypes.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/DeviceContextAssets.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

#include <string>

namespace Morvek {

namespace {

// Bits above the low 24 are not part of the length: 0x01000200 gives 0x200, which is 512 bytes.
constexpr uint32_t kPackSizeMask = 0xFFFFFF; // packs store 24-bit sizes

bool IsShaderPackType(uint32_t type)
{
    return type == ASSET_TYPE_SHADERVARIATIONFILE_D || type == ASSET_TYPE_SHADERVARIATIONFILE_X ||
           type == ASSET_TYPE_SHADERVARIATIONFILE_P || type == ASSET_TYPE_SHADERVARIATIONFILE_G;
}

// The loose file in the sandbox folder, read whole.
std::string ReadSandboxFile(const AssetCatalogItem* item, bool* ok)
{
    *ok = false;
    if (item->mName == nullptr)
        return {};
    // An item without a base name is looked up under its full name instead.
    const std::string sandbox = std::string("Sandbox\\") + (item->BaseName() != nullptr ? item->BaseName() : item->mName);
    char path[260] = {};
    if (AssetCatalog::ResolveAssetPath(sandbox.c_str(), path, sizeof path, false) == nullptr)
        return {};
    JovInFile file;
    if (!file.Open(path))
        return {};
    // Sized right after opening, so BytesLeft is the whole file; a short read leaves ok false,
    // while an empty file counts as read.
    std::string bytes(size_t(file.BytesLeft()), '\0');
    *ok = file.Read(bytes.data(), bytes.size()) == bytes.size();
    return bytes;
}

// Calls use with the item's bytes (from its pack, or the sandbox file on a
// reload); false when there are none.
template <class Use>
bool WithItemBytes(AssetCatalogItem* item, uint32_t flags, Use use)
{
    if (flags & kAssetLoadFromPacks) {
        // The catalog's read leaves the raw bytes in the item's data slot;
        // the slot gets the built object instead.
        void* before = item->mData;
        uint32_t size = 0;
        void* data = AssetCatalog::ReadAssetData(item, flags, &size);
        // A pointer equal to the old slot value is not newly read data: it is neither used nor
        // freed, and the sandbox gets its turn.
        if (data != nullptr && data != before) {
            item->mData = before;
            // The bytes are freed as soon as use returns, so use must not keep pointers into them.
            use(data, size_t(size & kPackSizeMask), false);
            jov_free(data);
            return true;
        }
    }
    if (flags & kAssetLoadFromSandbox) {
        bool ok = false;
        const std::string bytes = ReadSandboxFile(item, &ok);
        if (ok) {
            use(bytes.data(), bytes.size(), true);
            return true;
        }
    }
    return false;
}

} // namespace

void* LoadMaterialAsset(AssetCatalogItem* item, uint32_t flags)
{
    if (item == nullptr || item->mAssetType != kMaterialAssetType)
        return nullptr;
    Material* material = nullptr;
    WithItemBytes(item, flags, [&](const void* bytes, size_t length, bool reload) {
        // Stays null when no bytes were found or they do not parse; the catalog then gets null.
        material = MaterialRegistry::Instance().LoadMaterial(bytes, length);
        if (material != nullptr && reload)
            material->QueueWire();
    });
    return material;
}

void UnloadMaterialAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (item == nullptr || item->mAssetType != kMaterialAssetType || item->mData == nullptr)
        return;
    MaterialPools::Instance().FreeMaterial(static_cast<Material*>(item->mData));
    // The cleared slot makes a second unload return early instead of freeing the material twice.
    item->mData = nullptr;
}

void* LoadShaderPackAsset(AssetCatalogItem* item, uint32_t flags)
{
    if (item == nullptr || !IsShaderPackType(item->mAssetType))
        return nullptr;
    MaterialRegistry& registry = MaterialRegistry::Instance();
    ShaderVariationPack* pack = nullptr;
    bool reloaded = false;
    WithItemBytes(item, flags, [&](const void* bytes, size_t length, bool reload) {
        pack = LoadVariationPack(&registry, registry.ShaderItemRoutine(item), item, bytes, length);
        reloaded = reload;
    });
    // Marked only once a pack has been built, so a failed reload leaves the registry unmarked.
    if (pack != nullptr && reloaded)
        registry.MarkShaderReloaded(item);
    return pack;
}

void UnloadShaderPackAsset(AssetCatalogItem* item, uint32_t, bool)
{
    if (item == nullptr || !IsShaderPackType(item->mAssetType) || item->mData == nullptr)
        return;
    // The pack is deleted and the slot cleared under one catalog lock, so code holding that lock
    // never sees a slot that points at a deleted pack.
    AssetCatalog::LockCatalog(true);
    delete static_cast<ShaderVariationPack*>(item->mData);
    item->mData = nullptr;
    AssetCatalog::LockCatalog(false);
}

void InstallMaterialAssetHandlers()
{
    // Materials and shader packs make and free shaders on the device.
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Material, LoadUnderDeviceContext<LoadMaterialAsset>);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Material, UnloadUnderDeviceContext<UnloadMaterialAsset>);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::ShaderVariation, LoadUnderDeviceContext<LoadShaderPackAsset>);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::ShaderVariation,
                                    UnloadUnderDeviceContext<UnloadShaderPackAsset>);
}

} // namespace Morvek
