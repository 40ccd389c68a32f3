// The renderer's materials service: how game code, effects, the UI glue and
// the frame find, load, pin, wire and override materials by name, and get
// material property values to write into. Every operation returns null when
// the name is not found or the item holds no material.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class Material;

Material* MaterialOf(AssetCatalogItem* item);                      // the item's material; null for another type

AssetCatalogItem* FindMaterialAsset(const char* name);             // find only
AssetCatalogItem* FindMaterialById(uint32_t materialCrc);          // find only
AssetCatalogItem* LoadMaterial(const char* name);                  // find, then load
AssetCatalogItem* LoadMaterialResident(const char* name);          // find, lock for good, mark in use
AssetCatalogItem* LoadAndWireMaterial(const char* name);           // resident and global, wired at once
AssetCatalogItem* GetMaterialOverride(const char* name, const char* overrideName); // made when missing; marks nothing
AssetCatalogItem* LoadMaterialOverride(const char* name, const char* overrideName); // marks it and its base in use
AssetCatalogItem* LoadMaterialOverrideCopy(const char* name, const char* overrideName);
AssetCatalogItem* WireMaterial(AssetCatalogItem* item);            // queued for wiring
void RewireFlaggedMaterials();                                     // queues every material flagged for rewiring
AssetCatalogItem* CreateMaterialFromMemory(const char* text, uint32_t length); // not supported: always null
AssetCatalogItem* GetColAlphaMaterial();                           // the front object's translucent debug colour material

// A property of the material to write later values through: added with the
// initial value when missing (an existing one keeps its value). Null when
// the item holds no material.
int* SetMaterialInt(AssetCatalogItem* item, const char* name, int initial);
float* SetMaterialFloat(AssetCatalogItem* item, const char* name, float initial);
VintraMath::Vec4* SetMaterialVec4(AssetCatalogItem* item, const char* name, const VintraMath::Vec4& initial);
VintraMath::Vec4* SetMaterialVec4(AssetCatalogItem* item, const char* name, const VintraMath::Vec4& initial, bool);
VintraMath::Vec4* SetMaterialVec4Components(AssetCatalogItem* item, const char* name, float x, float y, float z, float w);
VintraMath::Vec4* SetMaterialVec4Array(AssetCatalogItem* item, const char* name, const VintraMath::Vec4* values,
                                       unsigned count);
VintraMath::Mat44* SetMaterialMat44(AssetCatalogItem* item, const char* name, const VintraMath::Mat44& initial);
AssetCatalogItem** SetMaterialTexture(AssetCatalogItem* item, const char* name, AssetCatalogItem* texture);

} // namespace Morvek
