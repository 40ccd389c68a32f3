// Morvek::DisplayComp: what makes an entity visible. It names the entity's
// model, owns the model instance built from it (all levels of detail, one
// render item per mesh and level) and carries the per-entity display state
// that the per-frame submit pushes into the instance and its render items.
// Components are made and destroyed by Morvek::DisplayManager.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>

struct AssetCatalogItem;
struct Actor;
struct ActorMaterialAssignment;
struct ActorMaterialMapping;
struct ActorMaterialOverride;
struct PerMeshDataAssignment;
namespace Def {
struct AttribMap;
}

namespace Morvek {

class DisplayManager;
class ModelInstance;
struct Model;
struct RenderItem;

constexpr uint32_t kDisplayMaxBones = 150;       // bones a level-0 skeleton may have for the LOD bone reordering
constexpr uint32_t kDisplayMaxLodSearch = 4;     // "_LOD1" to "_LOD4" are looked for
// The name CRC of the data's display-options attribute group ("AlphaSortBias",
// "NoPositionDistortion", "DrawInMiniMap"), read from the marker that places an actor.
constexpr uint32_t kDisplayOptionsGroup = 0x845E6F8A;

// One locator record of a model: 48 bytes.
struct DisplayLocator {
    float position[3];
    float rotation[4];      // quaternion x, y, z, w
    uint32_t words[3];
    int32_t bone;
    uint32_t nameCrc;
};
static_assert(sizeof(DisplayLocator) == 48, "locator records are 48 bytes");

// The baked-lighting settings of an actor, read from attribute maps.
struct BakedLightingOptions {
    float aoChannelSelector[4] = {0, 0, 0, 0};   // 1.0 for each channel the map does not name
    VintraMath::Vec4 aoMask{0.5f, 1.0f, 0.0f, 0.0f};
    uint32_t apertureMap = 0;
    uint32_t bakedShadowMap = 0;
    uint32_t bounceMap = 0;
    uint32_t lightMap = 0;
    uint32_t directionMap = 0;
    float lightMapScale = 1.0f;
    uint32_t aoMap = 0;
    uint8_t allLevels = 0;                       // 0: levels other than 0 get the default textures
    float apertureShadowHardness = 0.0f;
    float apertureScale = 0.0f;
    float apertureAmbientAlpha = 0.0f;
    float apertureAmbientColour[3] = {0, 0, 0};
    float bakedShadowAmbient[3] = {0, 0, 0};
    int32_t bakedShadowLights[3] = {0, 0, 0};    // name CRC of each light, -1 for an empty name
    uint32_t spareWord = 0;
};

class alignas(16) DisplayComp {
public:
    struct BoneInfo {
        uint32_t nameCrc;
        uint32_t parentNameCrc;    // 0 for a root
        int smallestBoneCount;     // smallest bone count among the levels holding the bone
        int levelZeroIndex;
    };

    // Links the component at the front of the manager's list, finds the
    // actor definition (loading it) for the owner's Ren and marks the owner
    // visible.
    DisplayComp(DisplayManager& manager, RenID owner, uint32_t actorKey);
    ~DisplayComp();                 // clears the Ren's field, unlinks, destroys the model instance
    DisplayComp(const DisplayComp&) = delete;
    DisplayComp& operator=(const DisplayComp&) = delete;

    static void* operator new(size_t size);   // general allocator, 16-byte aligned
    static void operator delete(void* p);

    // Lifecycle of the model instance.
    void CreateModelInstance();     // finds the levels of detail, allocates the header, tessellation options
    void DestroyModelInstance();    // decals off, queued for removal from the visibility system and the renderer
    void RemapLodBones();           // one bone order for every level's skeleton
    void BuildRenderItems();        // body-part choice, items, placement, queued for the visibility system
    void SetMeshFadeDistances(uint32_t count, const PerMeshDataAssignment* assignments, float fadeDistance,
                              float fadeRange, const char* renName);
    void SetupMorphData();          // morph textures of skinned levels, created once per model
    void ApplyMirroredCullMode();   // front and back culling swapped for a mirrored instance
    void WireMaterials();           // every item's material queued for wiring
    void ApplyPendingPlacement();   // re-placed at the entity's transform when asked

    // World population's display set-up for an actor, in order: lighting
    // flags, render items, block-out, the definition's materials, placement
    // mode 2, scale and mirrored culling, LOD and fade distances, morph
    // textures and baked lighting (from the marker's and the actor's maps).
    // Nothing but the morph and baked-lighting steps without a model instance.
    void SetupFromActor(const Actor& actor, const Def::AttribMap* markerAttribs, const VintraMath::Vec4& scale,
                        const char* ownerName, const char* renName);

    // Materials and baked lighting.
    // Makes its models and the textures of its materials and their bases
    // members of the loading groups (every group for 0), recorded under the name.
    void MarkLoadGroupAssets(uint32_t groups, const char* entityName);
    void ApplyMaterialMappings(uint32_t count, const ActorMaterialMapping* mappings, const char* ownerName);
    void ApplyMaterialAssignments(uint32_t count, const ActorMaterialAssignment* assignments, const char* ownerName);
    void ApplyMaterialOverrides(uint32_t count, const ActorMaterialOverride* overrides, uint32_t actorKey,
                                const char* ownerName);
    static bool ReadBakedLightingOptions(BakedLightingOptions& options, const Def::AttribMap* markerMap,
                                         const Def::AttribMap* actorMap);
    static bool ReadLegacyBakedLightingOptions(BakedLightingOptions& options, const Def::AttribMap* markerMap,
                                               const Def::AttribMap* actorMap);
    void ApplyBakedLighting(const BakedLightingOptions& options);

    // Services other subsystems call.
    void SetRenderItemsFlag(bool clear);                          // item flag 0x400 on every item of every level
    void SetDmmTetTexture(void* dmmObject);
    void SetDmmDrawCallbacks(AssetCatalogItem* tetTexture);
    void SetDmmAnimationDrawCallbacks(AssetCatalogItem* tetTexture);
    bool FindAttachPoint(DisplayLocator& out, uint32_t key) const;  // the first locator with the name CRC
    static bool GetAttachPointMatrix(VintraMath::Mat44& out, const DisplayLocator* locator);
    void UpdateMobileSectors();                                     // the lighting zone of a moving instance

    // The per-frame update on the main thread.
    void UpdateRenderState(Ren* ren);

    RenID GetOwner() const { return owner; }
    ModelInstance* GetModelInstance() const { return modelInstance; }

    Ren* ren = nullptr;                       // the owner's slot
    RenID owner = kNoRen;
    uint32_t modelKey = 0;                    // the actor definition's model, set by world population
    AssetCatalogItem* modelAsset = nullptr;   // found when the instance is built
    ModelInstance* modelInstance = nullptr;   // owned
    float alpha = 1.0f;
    uint32_t lastFrame = 0;                   // renderer frame of the last per-frame update
    uint16_t pendingPlacement = 0;            // 1 or 2: re-place before the next update
    uint16_t firstUpdate = 1;                 // the next update rebuilds the transform even when nothing moved
    DisplayComp* previous = nullptr;
    DisplayComp* next = nullptr;

private:
    template <class Fn>
    void ForEachLockedLevel(Fn&& fn);         // fn(level, model, first item, end item) for each lockable level
    void ApplyDefaultMaterials();
    void ApplyMaterials(const Actor& actor, const char* ownerName);   // overrides, assignments, mappings
    void BindToItems(AssetCatalogItem* material, const char* ownerName, uint32_t meshCrc, bool byUniqueSubmesh);

    DisplayManager* m_manager = nullptr;
    AssetCatalogItem* m_lockedLevels[5] = {};  // the levels this component keeps locked
};

} // namespace Morvek
