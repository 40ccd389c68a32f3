/*
 * Gives the rest of the program materials by name and pointers to their property values. A name is
 * hashed to a CRC, the catalog finds the item, and a short lock yields the material inside it.
 * Loading, pinning, wiring and overriding build on that lookup and pass a null item along as a
 * null result. The property setters share one template that adds a missing property and returns
 * the address of its stored value, which callers can keep writing to.
 */
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

// The type check must come before the cast, since the data slot is untyped. The lock lasts only
// for this call, so it does not pin the returned pointer; LoadMaterialResident does that with a
// lock it keeps.
Material* MaterialOf(AssetCatalogItem* item)
{
    if (item == nullptr || item->mAssetType != kMaterialAssetType)
        return nullptr;
    ItemLock lock(item);
    return lock.as<Material>();
}

namespace {

void MarkInUse(AssetCatalogItem* item, Material* material)
{
    item->mFlags |= kAssetItemResident;
    // Draw routines look for this flag on a root material when they bind, and become global if it
    // is set.
    material->flags |= kMaterialGlobal;
}

// The material's property of that name and type, added when missing.
template <class T>
T* Property(AssetCatalogItem* item, const char* name, int32_t type, const T& initial, unsigned count, bool stateMap)
{
    Material* material = MaterialOf(item);
    if (material == nullptr || name == nullptr)
        return nullptr;
    Mattrib* a = material->AddProperty<T>(name, type, initial, stateMap, count, true, false);
    // An existing property of another type is refused rather than reinterpreted: asking for an int
    // under a name that already holds a float gives null.
    if (a == nullptr || a->type != type || a->value == nullptr)
        return nullptr;
    if (type == MATTRIB_INT || type == MATTRIB_FLOAT)
        a->flags |= Mattrib::kPerInstance; // written per use: never trimmed as implied
    // This is the attribute's own storage. Render-state entries point at the same storage, so a
    // later write reaches them without wiring again.
    return a->Value<T>();
}

} // namespace

AssetCatalogItem* FindMaterialAsset(const char* name)
{
    return name == nullptr ? nullptr : FindMaterialById(NameCrc(name));
}

AssetCatalogItem* FindMaterialById(uint32_t materialCrc)
{
    // The type is part of the search, so an item of another type with the same CRC is not
    // returned.
    return AssetCatalog::FindAsset(materialCrc, kMaterialAssetType, false);
}

AssetCatalogItem* LoadMaterial(const char* name)
{
    AssetCatalogItem* item = FindMaterialAsset(name);
    // The item is returned even when its load produced no material, so callers still have to check
    // MaterialOf.
    if (item != nullptr)
        ItemLock load(item);
    return item;
}

AssetCatalogItem* LoadMaterialResident(const char* name)
{
    AssetCatalogItem* item = FindMaterialAsset(name);
    auto* material = static_cast<Material*>(AssetCatalog::LockAsset(item)); // held for good (a material item)
    // The item may exist and still hold no material; that also gives null, and nothing is marked.
    if (material == nullptr)
        return nullptr;
    MarkInUse(item, material);
    return item;
}

AssetCatalogItem* LoadAndWireMaterial(const char* name)
{
    AssetCatalogItem* item = LoadMaterialResident(name);
    // MaterialOf takes the null item of a failed load, so no separate check is needed. Wiring runs
    // here and now, unlike WireMaterial, which queues it.
    if (Material* material = MaterialOf(item))
        material->Wire();
    return item;
}

AssetCatalogItem* GetMaterialOverride(const char* name, const char* overrideName)
{
    AssetCatalogItem* base = FindMaterialAsset(name);
    if (base == nullptr || overrideName == nullptr)
        return nullptr;
    return MaterialRegistry::Instance().CreateOverrideMaterial(base, overrideName);
}

AssetCatalogItem* LoadMaterialOverride(const char* name, const char* overrideName)
{
    AssetCatalogItem* item = GetMaterialOverride(name, overrideName);
    Material* material = MaterialOf(item);
    if (material == nullptr)
        return nullptr;
    MarkInUse(item, material);
    // The override refers to its base, so the base is marked as well. No lasting lock is taken
    // here, only the flags are set.
    if (material->base != nullptr)
        if (Material* base = MaterialOf(material->base))
            MarkInUse(material->base, base);
    return item;
}

AssetCatalogItem* LoadMaterialOverrideCopy(const char* name, const char* overrideName)
{
    return LoadMaterialOverride(name, overrideName);
}

AssetCatalogItem* WireMaterial(AssetCatalogItem* item)
{
    Material* material = MaterialOf(item);
    if (material == nullptr)
        return nullptr;
    material->QueueWire();
    return item;
}

void RewireFlaggedMaterials()
{
    MaterialRegistry::Instance().RequeueFlaggedMaterials();
}

AssetCatalogItem* CreateMaterialFromMemory(const char*, uint32_t)
{
    return nullptr;
}

// The only setter that passes true for the state map. Bound render states take ints and bools, so
// a float or vector could not drive one.
int* SetMaterialInt(AssetCatalogItem* item, const char* name, int initial)
{
    return Property<int>(item, name, MATTRIB_INT, initial, 1, true);
}

float* SetMaterialFloat(AssetCatalogItem* item, const char* name, float initial)
{
    return Property<float>(item, name, MATTRIB_FLOAT, initial, 1, false);
}

VintraMath::Vec4* SetMaterialVec4(AssetCatalogItem* item, const char* name, const VintraMath::Vec4& initial)
{
    return Property<VintraMath::Vec4>(item, name, MATTRIB_VEC4, initial, 1, false);
}

VintraMath::Vec4* SetMaterialVec4(AssetCatalogItem* item, const char* name, const VintraMath::Vec4& initial, bool)
{
    return SetMaterialVec4(item, name, initial);
}

VintraMath::Vec4* SetMaterialVec4Components(AssetCatalogItem* item, const char* name, float x, float y, float z, float w)
{
    return SetMaterialVec4(item, name, VintraMath::Vec4(x, y, z, w));
}

// Unlike the single-value setters, this overwrites the values of an array that already exists. Its
// length is left as it is.
VintraMath::Vec4* SetMaterialVec4Array(AssetCatalogItem* item, const char* name, const VintraMath::Vec4* values,
                                       unsigned count)
{
    if (values == nullptr || count == 0)
        return nullptr;
    VintraMath::Vec4* array = Property<VintraMath::Vec4>(item, name, MATTRIB_VEC4_ARRAY, values[0], count, false);
    if (array == nullptr)
        return nullptr;
    // An existing array may be shorter than the values given.
    Material* material = MaterialOf(item);
    const Mattrib* a = material->GetProperty(name);
    // Six values into an existing array of four copy the first four; two values into it leave the
    // last two elements as they were.
    std::memcpy(static_cast<void*>(array), values, sizeof(VintraMath::Vec4) * std::min<unsigned>(count, a->count));
    return array;
}

VintraMath::Mat44* SetMaterialMat44(AssetCatalogItem* item, const char* name, const VintraMath::Mat44& initial)
{
    return Property<VintraMath::Mat44>(item, name, MATTRIB_MAT44, initial, 1, false);
}

// The value is itself an item pointer, so the caller gets its address and can swap the texture
// later. Wiring loads the texture that is set at that moment.
AssetCatalogItem** SetMaterialTexture(AssetCatalogItem* item, const char* name, AssetCatalogItem* texture)
{
    return Property<AssetCatalogItem*>(item, name, MATTRIB_TEXTURE, texture, 1, false);
}

} // namespace Morvek
