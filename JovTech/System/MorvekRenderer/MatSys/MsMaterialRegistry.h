// The material registry: reads ".material" files into materials with their
// properties, passes and routines; keeps the routine pair of every defining
// material, the default material, the wiring queue, the search folders of
// shader sources and the translations between the file vocabulary and
// Direct3D 9 render states.
#pragma once

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {

// Names in material files compare with ASCII case ignored; null matches nothing.
bool SameNameNoCase(const char* a, const char* b);

class MaterialRegistry {
public:
    static constexpr uint32_t kWireQueueSize = 1024;

    static MaterialRegistry& Instance();
    virtual ~MaterialRegistry();

    // Material files.
    Material* LoadMaterial(const void* bytes, size_t length); // null, with a message, when the file cannot be read
    AssetCatalogItem* FindMaterial(const char* name) const;
    AssetCatalogItem* FindBaseMaterial(const char* name) const;       // also tries name + ".material", loading it
    AssetCatalogItem* CreateOverrideMaterial(AssetCatalogItem* baseItem, const char* name);
    AssetCatalogItem* CreateOverrideMaterial(const char* baseName, const char* name);
    AssetCatalogItem* CreateOverrideMaterial(uint32_t baseCrc, const char* name);
    Mattrib* BuildProperty(Material* material, std::vector<Mattrib*>& list, const char* name, const char* type,
                           const char* text, const char* arraySizeText);

    static const char* TranslateToStateName(const char* name);  // "ZWrite" -> "ZWRITEENABLE"; others unchanged
    static const char* TranslateToProperName(const char* name); // "ZWRITEENABLE" -> "ZWrite"
    static void TranslateStateValue(const char* name, int& value);

    // Routine sets of the defining materials.
    void StoreRoutineSet(uint32_t materialCrc, DrawRoutine* draw, StateRoutine* state);
    const RoutineSet* FindRoutineSet(uint32_t materialCrc) const;
    void BindRoutineAssets();    // world load: packs of routines that have none
    void FreeRoutines();         // world unload: routines whose pack is gone
    // Catalog shut-down: every set's routines, the global materials' too, go
    // back to their pools and the sets and pack links go. Only once the
    // catalog has let the materials that use them go.
    void FreeAllRoutines();
    void MarkShaderReloaded(AssetCatalogItem* shaderItem);
    void RequeueFlaggedMaterials();

    // The routine a variation pack item was named by (the item's back link).
    void SetShaderItemRoutine(AssetCatalogItem* item, DrawRoutine* routine);
    DrawRoutine* ShaderItemRoutine(const AssetCatalogItem* item) const;

    // Wiring.
    bool Queue(Material* material);   // false when already queued or the queue is full
    void WirePendingMaterials();
    void ClearWiringQueue();          // world unload: drops the queue unwired
    uint32_t QueuedCount() const { return mQueueCount; }

    // Drops every routine set, the default material, the wiring queue and the
    // pack links, without freeing routines the materials still reference
    // (engine shut-down; tests).
    void Reset();

    const std::string& LastMessage() const { return mLastMessage; }
    void Report(const char* format, ...);

    Material* defaultMaterial = nullptr;
    std::vector<DynamicRenderStateProperty> defaultRenderStates;
    std::vector<FixedSizeString<64>> searchFolders;

    // Live values that "AlphaDepthTex", "ScreenSizeX", "ScreenSizeY" and
    // "SkyboxAutoDofDepth" point at; the renderer sets them at start-up.
    AssetCatalogItem** depthTextureSlot = nullptr;
    float* screenWidth = nullptr;
    float* screenHeight = nullptr;
    float* skyboxAutoDofDepth = nullptr;

private:
    MaterialRegistry();

    std::map<uint32_t, RoutineSet> mRoutineSets;
    std::unordered_map<const AssetCatalogItem*, DrawRoutine*> mShaderItemRoutines;
    Material* mQueue[kWireQueueSize] = {};
    uint32_t mQueueCount = 0;
    std::mutex mLoadMutex; // material files are read one at a time
    std::string mLastMessage;
};

template <class T>
bool DiffersFromDefaultMattribs(const char* name, int32_t type, const T* value);

} // namespace Morvek
