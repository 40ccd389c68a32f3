// The effect systems stepped and submitted once per frame: running visual
// effects, lightning, decals, bone-blur trails and trails.
#pragma once

#include "fx/boneblur/BoneBlurComp.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectAlloc.h"

#include "JovTech/Core/LibJOV/JovRefHashtable.h"
#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {
class ModelInstance;
}

namespace Morvek::fx {

class Effect;

// The one owner of the running particle effects: the effects started and
// not yet retired, the retired ones waiting to be destroyed, and what the
// world's pool files and markers named. Reads the pool files at world load,
// advances, simulates and retires the effects in the react pass and submits
// the visible ones; everything on the main thread.
class Manager {
public:
    static constexpr size_t kMaxRunning = 600;     // Trigger refuses while this many run
    static constexpr size_t kMaxSubmitted = 1024;

    // A map value that is zero when the map creates the entry.
    template <class T>
    struct DefaultZero {
        DefaultZero() = default;
        DefaultZero(T v) : value(v) {}
        operator T() const { return value; }
        T value = 0;
    };

    using CommandDelegate = SequencerScriptDelegate;
    // Builds the effect of an asset in place of the import (null: the
    // import builds it from the asset's definition); tests hand in effects
    // they built.
    using EffectFactory = Effect* (*)(uint32_t assetId);

    Manager();
    ~Manager();

    void Init();                       // opens the load window for the world
    // Reads a pool file and the files it includes, preparing every effect
    // it names; the integer is not used.
    void ScanEffectPoolFile(const char* name, int);
    void Update(float dt);
    void Submit();
    void DestroyAllEffects();          // every effect and every record of the world
    static bool isInteger(const char* text);  // decimal digits only; "" counts
    static int LoadWindow();           // 0 closed; 1 after Init, 3 after one Update

    // The script keys' delegate (ScriptDelegate): the effect and the key's text.
    void SetCommandDelegate(CommandDelegate delegate) { ScriptDelegate() = delegate; }
    // Loads an effect asset and what it refers to (its models, materials,
    // textures and cues) ahead of its first trigger; the references of one
    // asset are requested once per world. Nothing for an id the catalog does
    // not know.
    void PrepareEffect(uint32_t assetId);
    void PrepareEffectByName(const char* name);   // the asset named exactly as written
    void PrepareEffectItem(AssetCatalogItem* item);
    void PrepareEffectAssets(const void* assets, uint32_t assetId);
    // Every asset a prepared definition refers to, in the order preparation
    // requests them (definition, cues, then per pass model, ribbon material,
    // material, texture), without loading anything; for the pack build.
    static void ListEffectAssets(const void* assets, std::vector<std::pair<uint32_t, uint32_t>>& nameAndType);
    // Starts an effect at the matrix, offset from a parent matrix that it
    // then follows by pointer (null: the matrix is the world). Null for
    // asset 0, while 600 run, when the effect cannot be built, and when it
    // would stand farther from the camera than the cull distance: a negative
    // distance takes the definition's, and with none 0 or less culls nothing.
    Effect* Trigger(uint32_t key, const VintraMath::Mat44& world, const VintraMath::Mat44* parent, float cullDistance);
    Effect* Trigger(const char* name, const VintraMath::Mat44& world);
    // World unload: every running effect stands where it is, unparented, and is killed.
    void TerminateAllEffects();
    void Stop(Effect* effect, bool kill);
    void StopAll(const char* text, bool kill);

    std::vector<Effect*> running;      // started, not yet retired
    std::vector<Effect*> retired;      // finished, destroyed in the fourth clean-up
    std::map<uint32_t, DefaultZero<unsigned int>> pooledEffects;   // named by a pool file
    std::map<uint32_t, DefaultZero<unsigned int>> placedEffects;   // found on a marker with an effect component
    std::map<uint32_t, DefaultZero<unsigned long>> failedTriggers; // refused triggers, per asset
    bool soundKeysEnabled = true;      // false: import leaves the sequencers' sound keys out

    std::set<uint32_t> prepared;       // effect assets already prepared in this world
    // Every accepted trigger request in order (the latest 256), kept until
    // the world's effects go: while no effect can be built (no factory) the
    // request is only recorded and the trigger gives null.
    std::vector<std::unique_ptr<EffectSharedData>> started;
    std::vector<Effect*> submitted;    // the visible list of the last Submit
    // The react dispatch's lists: the input (its first visible-count slots
    // nulled by the dispatch), and the culled and visible lists, each two
    // areas of 512, one per task, packed from the start after the merge;
    // the two task records {effects given, culled count, visible count}.
    struct ReactLists {
        Effect* input[kMaxSubmitted];
        Effect* culled[kMaxSubmitted];
        Effect* visible[kMaxSubmitted];
        alignas(128) uint32_t records[2][32];
    };
    ReactLists react{};
    EffectFactory effectFactory = nullptr;
    // Transform-track storage shared by key between the instances of an
    // asset, with reference counts.
    JovRefHashtable animationTracks{};
    void (*preparedByName)(const char* name) = nullptr;  // told of each preparation by name

private:
    void RetireFinished();
    bool ReadPoolFile(const char* name, uint32_t key);

    std::vector<uint32_t> m_poolFilesReading;
};

// Runs the view test over the first n (1 … 1,024) effects of the manager's
// react input in one task of up to 32 effects, or two tasks of
// 32 × ⌈n / 64⌉ and the rest, in place on the calling thread, and merges
// their lists; the counts of the visible and culled lists.
void RunReactEffectTasks(uint32_t& visibleCount, int& culledCount, uint32_t n, int mode);

// Lightning effects (the bolt machinery and its definitions are in fx/lightning/).
namespace Lightning {
// The frame's camera as lightning draws with it: screen-space mapping,
// the inverse view-projection, and a near plane 0.07 in front of the eye.
struct Camera {
    static constexpr float kNearDistance = 0.07f;

    Camera();   // from the renderer's current camera record and the full-screen viewport

    float width = 0.0f, height = 0.0f;
    VintraMath::Mat44 screen;              // row vectors times it give pixels before the divide by w
    VintraMath::Mat44 inverseViewProjection;
    int counter = 0;
    VintraMath::Vec4 eye;                  // w = 0
    VintraMath::Vec4 nearPoint;
    VintraMath::Vec4 forward;              // w = 0
    VintraMath::Vec4 nearPlane;            // (forward, -(forward . eye + 0.07))
};

// Ages, regrows and culls every running lightning effect and builds this
// frame's bolt vertices (fx/lightning/LightningSystem.h); killAll ends them all.
void UpdateAll(float dt, bool killAll = false);
// Draws this frame's bolts with the camera; the other arguments are unused.
void SubmitAll(const Camera& camera, int a, int b, float scale);
// Frees the pools, the definitions and the noise rows; running effects are gone.
void Shutdown();

} // namespace Lightning

struct ProjectedDecalSet;

// The marks hits leave: quad decals laid on surfaces and decal volumes
// (boxes around the hit drawn with a decal material), in groups of 128 by
// the pair (material, texture), whose key is the sum of the two name CRCs.
// One manager for the process; groups are made at world load and freed at
// unload. Each frame SubmitAll draws, ages and retires them.
class DecalMgr {
public:
    static constexpr int kGroupEntries = 128;
    static constexpr float kDefaultHold = 6.0f, kDefaultFalloff = 2.0f;   // for a material value of 0 or less

    struct alignas(16) QuadEntry {
        VintraMath::Vec4 corners[4];
        float uv[4][2] = {};
        VintraMath::Vec4 centre;
        VintraMath::Vec4 colour{1, 1, 1, 1};
        float hold = 2.0f, falloff = 1.0f, age = 0.0f;
    };
    struct alignas(16) QuadGroup {
        QuadEntry entries[kGroupEntries];
        AssetCatalogItem* material = nullptr;
        float hold = 2.0f, falloff = 1.0f;
        int count = 0;
    };
    struct alignas(16) VolumeEntry {
        VintraMath::Mat44 worldToDecal;   // rows as row vectors; row 3's w carries the age while drawn
        VintraMath::Vec4 front[4], back[4];
        VintraMath::Vec4 projected[8];    // the corners projected for the camera, relative to the eye
        float hold = 2.0f, falloff = 1.0f, age = 0.0f;
    };
    struct alignas(16) DecalVolumePool {
        MORVEK_FX_ALIGNED_NEW
        VolumeEntry entries[kGroupEntries];
        AssetCatalogItem* material = nullptr;
        float hold = 2.0f, falloff = 1.0f;
        int count = 0;
        static int FindOneToRemove();     // the shared counter, stepped before use
    };

    // A decal placed this world, as the manager was asked for it.
    enum DecalKind : int { kQuadDecal = 0, kVolumeDecal = 1, kProjectedDecal = 2 };
    struct PlacedDecal {
        DecalKind kind = kQuadDecal;
        uint32_t key = 0;
        float size = 0.0f, length = 0.0f;  // half sizes for quad decals
        VintraMath::Vec4 position, direction, normal;  // a projected decal's in its model's frame
        bool flag = false;
        uint32_t owner = 0;  // the entity whose model a projected decal lies on
    };
    // A decal material as registered: its kind, material and three textures.
    struct RegisteredMaterial {
        DecalKind kind = kQuadDecal;
        uint32_t material = 0;
        int value = 0;  // the projected materials' registration value
        uint32_t textures[3] = {};
    };

    static DecalMgr* Get();
    ~DecalMgr();
    void SetNumberOfDecalMaterialsHint(int count);   // room for that many groups; no content changes
    // Registers a definition's material: quad and volume kinds make their group.
    void RegisterMaterial(DecalKind kind, uint32_t material, int value, const uint32_t textures[3]);
    void CreateQuadGroup(uint32_t material, uint32_t texture, uint32_t texture2, uint32_t heightMap);
    void CreateVolumePool(uint32_t material, uint32_t texture, uint32_t texture2, uint32_t heightMap);   // none for material 0
    // The material of a group: the debug colour-alpha material without one; with
    // a texture its own override copy; the second texture and height map on
    // that copy only, never on a material other groups share.
    static AssetCatalogItem* CreateDecalMaterial(uint32_t material, uint32_t texture, uint32_t texture2,
                                                 uint32_t heightMap);
    void AddQuadDecal(uint32_t key, float halfWidth, float halfLength, const VintraMath::Vec4& position,
                      const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag);
    void AddVolumeDecal(uint32_t key, float size, float length, const VintraMath::Vec4& position,
                        const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag);
    // Records a projected decal asked for on an entity (the placed list).
    void AddProjectedDecal(uint32_t owner, uint32_t key, float size, float length, const VintraMath::Vec4& position,
                           const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag);

    // Projected decals live on a model instance, in its own space, and are
    // drawn by drawing the instance's items again with a decal material that
    // takes up to four decals; a group has one material per decal count.
    static constexpr int kProjectedSets = 8, kDecalsPerSet = 4;
    struct ProjGroup {
        // The sets registered per instance, sorted by instance; an instance's newest set first.
        std::vector<std::pair<ModelInstance*, ProjectedDecalSet*>> instances;
        AssetCatalogItem* materials[kDecalsPerSet] = {};   // k draws k + 1 decals
        // Per material k and decal i <= k: the material's "TexMatrix<i>",
        // "Direction<i>" and "Age<i>" values (null when it has none).
        VintraMath::Mat44* texMatrix[kDecalsPerSet][kDecalsPerSet] = {};
        VintraMath::Vec4* direction[kDecalsPerSet][kDecalsPerSet] = {};
        VintraMath::Vec4* age[kDecalsPerSet][kDecalsPerSet] = {};
        float hold = 0.0f, falloff = 0.0f;
    };
    // Makes the group of key materials[0] + texture unless it exists; nothing without a first material.
    void CreateProjGroup(const uint32_t* materials, uint32_t texture, uint32_t texture2, uint32_t heightMap, int count);
    ProjGroup* FindProjGroup(uint32_t key);
    // One decal on the instance: centre, direction and axis in its own space.
    // The instance's first set with room takes it, else the ring's next set.
    void AddProjected(ModelInstance* instance, uint32_t key, float halfWidth, float halfHeight,
                      const VintraMath::Vec4* centre, const VintraMath::Vec4* direction, const VintraMath::Vec4* axis,
                      uint8_t flag);
    // Draws each set's instance again for the view's item mask, ages the
    // decals by the frame's step and retires at most one expired decal a set;
    // a set whose instance is not drawn this frame loses its decals.
    void DrawProjected(uint32_t itemMask);
    void RemoveModelInstance(ModelInstance* instance);   // its sets freed; nothing for null
    void RemoveProjectedDecal(ProjectedDecalSet& set, int index);
    void ForgetPlaced();  // the placed decals and registered materials of a world that goes
    void Update(float dt);     // the step SubmitAll ages decals by
    void SubmitAll();
    void ResetCounts();        // every group and pool empty; the groups stay
    void Clear();              // every group and pool freed (world unload)

    QuadGroup* FindQuadGroup(uint32_t key);
    DecalVolumePool* FindVolumePool(uint32_t key);

    std::vector<std::pair<uint32_t, std::unique_ptr<QuadGroup>>> quadGroups;   // by key
    std::vector<std::pair<uint32_t, DecalVolumePool*>> volumePools;            // by key, owned
    float frameStep = 0.0f;
    int materialsHint = 0;
    std::vector<PlacedDecal> placed;
    std::vector<RegisteredMaterial> materials;
    std::vector<std::pair<uint32_t, std::unique_ptr<ProjGroup>>> projGroups;   // by key
    ProjectedDecalSet* sets = nullptr;   // kProjectedSets, the ring
    int nextSet = 0;                     // the set the ring hands over next

    DecalMgr();
    DecalMgr(const DecalMgr&) = delete;
    DecalMgr& operator=(const DecalMgr&) = delete;
};

// Up to four projected decals on one model instance.
struct alignas(16) ProjectedDecalSet {
    struct alignas(16) Decal {
        VintraMath::Mat44* texMatrix = nullptr;   // its values in the current material
        VintraMath::Vec4* direction = nullptr;
        VintraMath::Vec4* ageValue = nullptr;
        VintraMath::Vec4 towards;                 // its direction
        VintraMath::Mat44 worldToDecal;           // row vectors
        float hold = 0.0f, falloff = 0.0f, age = 0.0f;
    };
    ModelInstance* instance = nullptr;   // null when free
    int count = 0;                       // 0 … 4
    AssetCatalogItem* material = nullptr;   // the group's material for the count
    Decal decals[DecalMgr::kDecalsPerSet];
    std::vector<std::pair<ModelInstance*, ProjectedDecalSet*>>* registeredIn = nullptr;
    DecalMgr::ProjGroup* group = nullptr;

    // Out of its instance list, and empty.
    void Unregister();
};

// The asset key of an effect name: NameCrc of the name with ".vfx"
// appended when it does not end so (in any case); 0 for no name.
uint32_t StringToVfxName(const char* name);
uint32_t StringToVfxpoolsName(const char* name);  // the same with ".vfxpools"

// Loads and wires a material ahead of its use; nothing for an empty name or
// a material the catalog does not have.
void PrepareMaterial(const char* name);

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr(); // constructed on first use
// Creates the lightning pools and noise rows when there are none and reads
// the lightning library list (definitions already read are kept).
void LightningSystemInitialize();

// Bone-blur trails: Morvek::BoneBlurComp and its manager (fx/boneblur/BoneBlurComp.h).

class TrailEffect;

// A surface the trail probe's ray met.
struct TrailProbeHit {
    VintraMath::Vec4 position;
    VintraMath::Vec4 normal;
    void* contact = nullptr;   // the collision system's result, handed to the hit callback
};

// What the trails ask the engine: the game clock they sample by, and the
// probe's ray cast. An unbound cast leaves the probe idle.
struct TrailServices {
    const float* gameTime = nullptr;
    // The closest hit of the ray from → to, ignoring the owner, the Rens it
    // hangs on up its attachment chain, and the first player's Ren.
    bool (*rayCast)(uint32_t owner, const VintraMath::Vec4& from, const VintraMath::Vec4& to, TrailProbeHit& hit) = nullptr;
    // Stands a hit's contact at the reported position and normal.
    void (*placeContact)(void* contact, const VintraMath::Vec4& position, const VintraMath::Vec4& normal) = nullptr;

    static std::span<const jov::ServiceSlot> Slots()
    {
        static const jov::ServiceSlot kSlots[] = {
            JOV_SERVICE_SLOT(TrailServices, gameTime),
            JOV_SERVICE_SLOT(TrailServices, rayCast),
            JOV_SERVICE_SLOT(TrailServices, placeContact),
        };
        return kSlots;
    }
};
TrailServices& GetTrailServices();

// Trails of moving effects: the manager owns every trail; trails given
// back wait on its free list for the next owner.
class TrailEffectManager {
public:
    static void UpdateAll();
    static void SubmitAll();
    static void DestroyAll();

    static TrailEffectManager& Instance();
    ~TrailEffectManager();
    TrailEffect* AcquireTrail(uint32_t owner);   // from the free list or new, reset and bound to the owner
    void ReleaseTrail(TrailEffect* trail);        // pushed on the free list
    TrailEffect* FreeListHead() const { return freeList; }
    void AddHead(TrailEffect* head);              // listed: updated and drawn with the chain behind it
    const std::vector<TrailEffect*>& Heads() const { return m_heads; }
    // Trails that scripts name by their owner, marker name CRC and trail
    // asset key: the first listed trail of that triple (null for none), one
    // made and listed when missing, and a listed one with its chain given back.
    TrailEffect* Find(uint32_t owner, uint32_t markerCrc, uint32_t assetKey) const;
    TrailEffect* FindOrCreate(uint32_t owner, uint32_t markerCrc, uint32_t assetKey);
    void Destroy(uint32_t owner, uint32_t markerCrc, uint32_t assetKey);

    // The one hit callback: a weapon trail touched a surface (the contact
    // result of the collision system, and the trail's velocity).
    using HitCallback = void (*)(const void* contact, const VintraMath::Vec4& velocity);
    HitCallback hitCallback = nullptr;

    TrailEffect* freeList = nullptr;

private:
    std::vector<TrailEffect*> m_heads;   // the listed chains, by their first trail
    std::vector<TrailEffect*> m_trails;  // every trail made
};
