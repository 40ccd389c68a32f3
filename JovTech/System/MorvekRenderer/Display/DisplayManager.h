// Layer Display/ (library morvek_display): display components, the engine
// components that own model instances, and their per-frame submission into
// the scene's render items.
//
// Morvek::DisplayManager: every display component of the running world, in
// one doubly linked list (newest first), the fog transition it runs, the
// script layer's deferred hide and unhide requests, and the per-frame submit
// that brings every visible component's model instance up to date.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include "engine/entity/Ren.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class ModelInstance;
struct ModelMesh;
struct Model;
struct RenderItem;

// One lighting volume of a sector: a moving instance takes the zone index of
// the volume it is deepest in.
struct DisplayLightingVolume {
    float rows[3][3];          // the volume's axes
    float origin[3];
    float halfExtents[3];
    float falloff;             // weight lost per unit outside the box
    int32_t zoneIndex;
};

// What display components ask of the subsystems that own the other parts of
// an entity and of the frame (visibility, animation, attachments, physics,
// weapons, decals, material binding). The engine binds them as it creates
// those managers; a hook left null is skipped, with the fallback its comment
// gives.
struct DisplayHooks {
    void (*queueAddModelInstance)(ModelInstance* instance) = nullptr;
    void (*queueRemoveModelInstance)(ModelInstance* instance) = nullptr;   // null: the instance is freed at once
    void (*removeInstanceDecals)(ModelInstance* instance) = nullptr;
    void (*releaseRigidBodies)(Ren* ren) = nullptr;                         // the physics component's bodies
    bool (*hasSkeletonBinding)(RenID ren) = nullptr;                        // the animation component has one
    void (*bindModelInstance)(RenID ren, ModelInstance* instance) = nullptr;
    int (*attachedRens)(RenID ren, RenID* out, int capacity) = nullptr;     // in attach-point order; how many
    bool (*setMeleeWeaponHidden)(RenID ren, bool hidden) = nullptr;         // false: the entity has no weapon
    void (*registerReflectorMeshes)(ModelInstance* instance, const VintraMath::Mat44& world) = nullptr;
    void (*setItemMaterialsFlag)(ModelInstance* instance, bool on) = nullptr;   // material flag 0x800 of every item
    // The material a mesh's render item is bound to (null material: the mesh's default); null hook: the material as given.
    AssetCatalogItem* (*resolveMeshMaterial)(const ModelMesh* mesh, const Model* model, AssetCatalogItem* material,
                                             const char* ownerName, bool wire) = nullptr;
    // Binds a material to an item; null: the item's material pointer is set.
    void (*setItemMaterial)(RenderItem* item, AssetCatalogItem* material) = nullptr;
    // Recomputes an item's draw-list flags from its material and its
    // instance's lighting flags; null: the flags the item had before it was hidden come back.
    void (*refreshItemListFlags)(RenderItem* item) = nullptr;
    // The renderer's material-from-text routine (none in this build).
    AssetCatalogItem* (*createMaterialFromText)(const char* text, uint32_t length, const char* name) = nullptr;
    // Per-instance property of item `item` of level `lod`; null hook: nothing is set.
    void* (*addPerInstance)(ModelInstance* instance, uint32_t item, const void* value, const char* name, int kind,
                            uint32_t lod) = nullptr;
    void* (*tetTextureOf)(void* dmmObject, const char* name) = nullptr;     // the destruction system's tet texture
    uint32_t (*dmmObjectId)(const void* dmmObject) = nullptr;              // a destruction object's 32-bit identifier
    bool (*installDmmCallback)(RenderItem* item, bool animated) = nullptr;  // the destruction callbacks
    int (*sectorLightingVolumes)(uint32_t sector, const DisplayLightingVolume** out) = nullptr;   // how many
    void (*evaluateWind)(VintraMath::Vec4& offset, const VintraMath::Vec4& point) = nullptr;   // null: the game's wind
    // The model's catalog item, not loaded, or the model type's failure
    // placeholder; null: the catalog's own find with that fallback.
    AssetCatalogItem* (*findModelAsset)(uint32_t nameCrc) = nullptr;
    const float* frameTime = nullptr;        // the engine frame's step in seconds
    bool toolMode = false;                   // the engine runs its asset-gathering tool mode

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
DisplayHooks& GetDisplayHooks();
void ResetDisplayHooks();
// Points the hooks that the renderer serves itself at its own operations:
// item materials and list flags, the meshes' default materials, per-instance
// properties, reflective meshes and the materials' rewire flag.
void BindRendererDisplayHooks(DisplayHooks& hooks);

// Kinds of per-instance properties (the material attribute types).
enum DisplayPerInstanceKind : int { kPerInstanceInt = 2, kPerInstanceVec4 = 7, kPerInstanceTexture = 27 };

// The renderer's per-frame inputs of the submit.
struct DisplayFrameState {
    bool positionDistortion = false;   // display.EnablePositionDistortion
    uint32_t paletteBufferIndex = 0;   // reset by every engine frame
    uint32_t headerCounts[2] = {0, 0}; // snapshot of the single-LOD and multi-LOD header counts
};
DisplayFrameState& GetDisplayFrameState();

class DisplayManager {
public:
    static constexpr uint32_t kMaxGatheredHandles = 10000;
    static constexpr uint32_t kMaxSubmitResults = 3000;
    static constexpr uint32_t kSubmitChunk = 160;

    DisplayManager();               // preloads the default baked-lighting textures
    virtual ~DisplayManager();      // every component destroyed

    DisplayComp* CreateComp(RenID ren, uint32_t actorKey);   // the existing one when there is one; null for a stale handle
    DisplayComp* InitComp(RenID ren);                        // builds the model instance; null without a component
    void DestroyComp(RenID ren);
    void DestroyAllComps();
    DisplayComp* FindComp(RenID ren) const;                  // null for a stale handle or none
    DisplayComp* GetHead() const { return m_head; }

    // Fog transitions of the renderer's fog values.
    void StartFogTransition(const float colour[3], float nearDistance, float farDistance, float density, float seconds);
    void StepFogTransition();                                // by the engine frame's step
    void StepFogTransition(float dt);
    bool IsFogTransitionActive() const { return m_fogActive != 0; }

    // Deferred layer requests of the script layer, drained by the next SubmitAll.
    static void QueueHideFromLayer(RenID ren);
    static void QueueUnhideFromLayer(RenID ren);
    void MaskRenItems(RenID ren, uint32_t mask, bool recurse);
    void RestoreRenItems(RenID ren, bool recurse);

    // The per-frame submit.
    virtual void SubmitAll();
    void SubmitWithTasks();
    void RunSubmitTasks(struct DisplayCompSubmitParams* params, uint32_t count);

private:
    friend class DisplayComp;
    void Link(DisplayComp* comp);
    void Unlink(DisplayComp* comp);
    void SubmitListPath();
    void SubmitSectorPath();

    DisplayComp* m_head = nullptr;
    uint8_t m_fogActive = 0;
    float m_targetColour[3] = {0, 0, 0};
    float m_targetNear = 0.0f, m_targetFar = 0.0f, m_targetDensity = 0.0f;
    float m_colourRate = 0.0f;
    float m_nearRate = 0.0f, m_farRate = 0.0f, m_densityRate = 0.0f;
};

extern DisplayManager* gpDisplayManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
