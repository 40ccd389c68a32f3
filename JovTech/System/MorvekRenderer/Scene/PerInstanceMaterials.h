// Per-instance material values and the default materials of meshes that
// name none. A value set for one render item of one instance becomes a
// property patch of that item (the item's draw swaps it into the shared
// material); a material that lacks the property gains it, with the first
// value as its own.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class ModelInstance;
struct Model;
struct ModelMesh;

// The value bytes of the item's patch (item counted within LOD lod), to
// write later values through; null when the item does not exist or has no material.
template <class T>
T* AddPerInstanceMattrib(ModelInstance* instance, uint32_t item, const T& value, const char* name, int32_t type, bool queueWire,
                         uint32_t lod, bool addFlag);
AssetCatalogItem** AddPerInstanceTexture(ModelInstance* instance, uint32_t item, AssetCatalogItem* value, const char* name,
                                         bool queueWire, uint32_t lod, bool addFlag);
VintraMath::Vec4* AddPerInstanceVec4(ModelInstance* instance, uint32_t item, const VintraMath::Vec4& value, const char* name,
                                     bool queueWire, uint32_t lod, bool addFlag);
float* AddPerInstanceFloat(ModelInstance* instance, uint32_t item, float value, const char* name, bool queueWire, uint32_t lod,
                           bool addFlag);
int* AddPerInstanceInt(ModelInstance* instance, uint32_t item, int value, const char* name, bool queueWire, uint32_t lod,
                       bool addFlag);
bool* AddPerInstanceBool(ModelInstance* instance, uint32_t item, bool value, const char* name, bool queueWire, uint32_t lod,
                         bool addFlag);

// The front end of a kind (MattribType: int, bool, float, Vec4 or texture)
// for a value given by address; the material is queued for wiring, so that a
// property this adds reaches the shader. Null for any other kind.
void* AddPerInstanceOfKind(ModelInstance* instance, uint32_t item, const void* value, const char* name, int kind, uint32_t lod);

// The material a mesh draws with: the given one (wired when asked), else
// the default of its kind — "DefaultMaterialSkin" for a mesh with a bone
// palette, "DefaultMaterialDMM" for a model with destruction data, else
// "DefaultMaterial" — made as an override of "Default.material" on first
// need and wired only then. Null when neither can be had.
AssetCatalogItem* ResolveMeshMaterial(const ModelMesh* mesh, const Model* model, AssetCatalogItem* material,
                                      const char* ownerName, bool wire);
void ForgetDefaultMeshMaterials();   // with the catalog: the next need makes them again

} // namespace Morvek
