/*
 * Gives single render items their own material values and supplies default materials to meshes
 * without one. The typed front ends and AddPerInstanceOfKind all lead to AddPerInstanceMattrib,
 * which finds the item, makes sure its material has the property, and stores the value in a patch
 * on the item. Separately, ResolveMeshMaterial fills a cache of default materials shared by all
 * callers, and ForgetDefaultMeshMaterials empties it.
 */
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"

#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstring>

namespace Morvek {

namespace {

enum DefaultKind { kDefaultSkin, kDefaultDMM, kDefaultPlain, kDefaultKinds };
// Indexed by DefaultKind, so the names must stay in the order of the enum.
const char* const kDefaultNames[kDefaultKinds] = {"DefaultMaterialSkin", "DefaultMaterialDMM", "DefaultMaterial"};
AssetCatalogItem* gDefaults[kDefaultKinds] = {};

RenderItem* ItemOf(ModelInstance* instance, uint32_t item, uint32_t lod)
{
    const ModelInstanceHeader* h = instance ? instance->header : nullptr;
    if (!h || lod >= kMaxLods)
        return nullptr;
    // Items are numbered within their level: with lodStart[1] = 4, item 2 of LOD 1 is header 6.
    const uint32_t index = uint32_t(h->lodStart[lod]) + item;
    if (index >= h->itemCount || !h->itemHeaders[index])
        return nullptr;
    return h->itemHeaders[index]->renderItem;
}

} // namespace

// The property is marked and, if needed, created on the material, while the value itself goes into
// the item's patch. A property is found by name alone, so T and type must agree with what the
// material already holds under that name.
template <class T>
T* AddPerInstanceMattrib(ModelInstance* instance, uint32_t item, const T& value, const char* name, int32_t type, bool queueWire,
                         uint32_t lod, bool addFlag)
{
    RenderItem* renderItem = ItemOf(instance, item, lod);
    Material* material = renderItem ? MaterialOf(renderItem->material) : nullptr;
    if (!material || !name)
        return nullptr;
    Mattrib* mattrib = Material::FindMattrib(material, NameCrc(name));
    // The given value becomes the material's own only when the property is new; an existing one
    // keeps its value.
    if (!mattrib)
        mattrib = material->AddProperty<T>(name, type, value, addFlag, 1, true, false);
    if (!mattrib || !mattrib->value)
        return nullptr;
    mattrib->flags |= Mattrib::kPerInstance;
    if (queueWire)
        material->QueueWire();
    // The patch is made from the property's storage in the material, which is why a property
    // without a value was turned away above.
    PropertyPatch* patch = renderItem->AddMaterialPropertyPatch(mattrib, mattrib->value, sizeof(T), name);
    if (!patch)
        return nullptr;
    // Written after the patch exists, so the caller's value replaces whatever the patch started
    // with. The returned pointer refers to these same bytes.
    std::memcpy(patch->value, &value, sizeof(T));
    return reinterpret_cast<T*>(patch->value);
}

// The template's body is visible only in this source file, so other files can link just the types
// instantiated here. A new value type needs its own line.
template AssetCatalogItem** AddPerInstanceMattrib<AssetCatalogItem*>(ModelInstance*, uint32_t, AssetCatalogItem* const&,
                                                                     const char*, int32_t, bool, uint32_t, bool);
template VintraMath::Vec4* AddPerInstanceMattrib<VintraMath::Vec4>(ModelInstance*, uint32_t, const VintraMath::Vec4&, const char*,
                                                                   int32_t, bool, uint32_t, bool);
template float* AddPerInstanceMattrib<float>(ModelInstance*, uint32_t, const float&, const char*, int32_t, bool, uint32_t, bool);
template int* AddPerInstanceMattrib<int>(ModelInstance*, uint32_t, const int&, const char*, int32_t, bool, uint32_t, bool);
template bool* AddPerInstanceMattrib<bool>(ModelInstance*, uint32_t, const bool&, const char*, int32_t, bool, uint32_t, bool);

AssetCatalogItem** AddPerInstanceTexture(ModelInstance* instance, uint32_t item, AssetCatalogItem* value, const char* name,
                                         bool queueWire, uint32_t lod, bool addFlag)
{
    return AddPerInstanceMattrib<AssetCatalogItem*>(instance, item, value, name, MATTRIB_TEXTURE, queueWire, lod, addFlag);
}

VintraMath::Vec4* AddPerInstanceVec4(ModelInstance* instance, uint32_t item, const VintraMath::Vec4& value, const char* name,
                                     bool queueWire, uint32_t lod, bool addFlag)
{
    return AddPerInstanceMattrib<VintraMath::Vec4>(instance, item, value, name, MATTRIB_VEC4, queueWire, lod, addFlag);
}

float* AddPerInstanceFloat(ModelInstance* instance, uint32_t item, float value, const char* name, bool queueWire, uint32_t lod,
                           bool addFlag)
{
    return AddPerInstanceMattrib<float>(instance, item, value, name, MATTRIB_FLOAT, queueWire, lod, addFlag);
}

int* AddPerInstanceInt(ModelInstance* instance, uint32_t item, int value, const char* name, bool queueWire, uint32_t lod,
                       bool addFlag)
{
    return AddPerInstanceMattrib<int>(instance, item, value, name, MATTRIB_INT, queueWire, lod, addFlag);
}

bool* AddPerInstanceBool(ModelInstance* instance, uint32_t item, bool value, const char* name, bool queueWire, uint32_t lod,
                         bool addFlag)
{
    return AddPerInstanceMattrib<bool>(instance, item, value, name, MATTRIB_BOOL, queueWire, lod, addFlag);
}

void* AddPerInstanceOfKind(ModelInstance* instance, uint32_t item, const void* value, const char* name, int kind, uint32_t lod)
{
    if (!value)
        return nullptr;
    // The argument serves only to pick the type; its content is overwritten from value. Copying
    // the bytes means value need not be aligned, but it must point to at least the size of that
    // type. For a texture, that is the address of an item pointer, not the item itself.
    const auto add = [&](auto typed) -> void* {
        std::memcpy(&typed, value, sizeof typed);
        return AddPerInstanceMattrib(instance, item, typed, name, kind, true, lod, false);
    };
    switch (kind) {
    case MATTRIB_INT: return add(int());
    case MATTRIB_BOOL: return add(bool());
    case MATTRIB_FLOAT: return add(float());
    case MATTRIB_VEC4: return add(VintraMath::Vec4());
    case MATTRIB_TEXTURE: return add(static_cast<AssetCatalogItem*>(nullptr));
    default: return nullptr;
    }
}

AssetCatalogItem* ResolveMeshMaterial(const ModelMesh* mesh, const Model* model, AssetCatalogItem* material, const char*, bool wire)
{
    if (material) {
        // An item that holds no material is still returned, just not wired.
        if (wire && MaterialOf(material))
            WireMaterial(material);
        return material;
    }
    // The bone palette is tested first, so a skinned mesh in a model with destruction data gets
    // the skin default. With neither mesh nor model the plain one is chosen.
    const DefaultKind kind = mesh && mesh->bonePalette ? kDefaultSkin : (model && model->dmmData ? kDefaultDMM : kDefaultPlain);
    // A failed load leaves the entry null, so the next call tries again. A default is wired once
    // when loaded, whatever the wire argument says.
    if (!gDefaults[kind]) {
        gDefaults[kind] = LoadMaterialOverride("Default.material", kDefaultNames[kind]);
        if (gDefaults[kind])
            WireMaterial(gDefaults[kind]);
    }
    return gDefaults[kind];
}

void ForgetDefaultMeshMaterials()
{
    // Only drops the pointers and releases nothing. Without this, ResolveMeshMaterial would go on
    // handing out the old items after the catalog is gone.
    for (AssetCatalogItem*& item : gDefaults)
        item = nullptr;
}

} // namespace Morvek
