// The effect systems stepped and submitted once per frame: running visual
// effects, lightning, decals, bone-blur trails and trails.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Morvek::fx {

// The running visual effects (particle systems).
class Manager {
public:
    Manager();
    virtual ~Manager();

    using CommandDelegate = void (*)(const char* text);

    virtual void Init(bool sound);       // marks the manager ready for the world; sound off with the engine's audio
    void SetCommandDelegate(CommandDelegate delegate) { m_commandDelegate = delegate; }
    void ExecuteCommand(const char* text) const;  // hands an effect's command text to the delegate
    virtual void Update(float dt);
    virtual void Submit();
    bool IsInitialised() const { return m_initialised; }
    bool HasSound() const { return m_sound; }
    // Loads an effect asset ahead of its first trigger, so that starting it
    // costs no load; nothing for an id the catalog does not know.
    virtual void PrepareEffect(uint32_t assetId);
    virtual void DestroyAll();           // every effect of the world: the prepared and placed records go

    std::map<uint32_t, bool> prepared;     // asset ids already prepared in this world
    std::map<uint32_t, int> placedEffects; // effects markers placed in the world, by asset key

private:
    bool m_initialised = false;
    bool m_sound = true;
    CommandDelegate m_commandDelegate = nullptr;
};

// Lightning effects.
class Lightning {
public:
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

    static void UpdateAll(float dt);
    static void SubmitAll(const Camera& camera, int a, int b, float scale);
    static void Shutdown();
};

// Decals projected onto the world. One static manager; its counts go back
// to 0 without freeing storage, and a clear frees the volume pools after.
class DecalMgr {
public:
    static constexpr int kProjectedGroups = 8;

    struct DecalGroup {
        uint32_t decalCount = 0;
    };
    struct ProjectedGroup {
        uint32_t decalCount = 0;
        uint32_t volumeCount = 0;
    };
    struct VolumePool {
        uint32_t entryCount = 0;
    };

    static DecalMgr* Get();
    void Update(float dt);
    void SubmitAll();
    void ResetCounts();        // every group's, quad, projected and pool count to 0; storage kept
    void Clear();              // the counts, then the volume pools freed

    std::vector<DecalGroup> groups;
    uint32_t quadCount = 0;
    ProjectedGroup projected[kProjectedGroups];
    std::vector<std::pair<uint32_t, VolumePool*>> volumePools;   // key, pool (owned)
};

// The asset key of an effect name: NameCrc of the name with ".vfx"
// appended when it does not end so (in any case); 0 for no name.
uint32_t StringToVfxName(const char* name);

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr(); // constructed on first use
void LightningSystemInitialize();

namespace Morvek {

// Trails left by bones of fast-moving characters.
class BoneBlurComp {
public:
    static void UpdateAll(float dt);
    static void SubmitAll();
    static void DestroyAll();
};

// The bone-blur components of actors whose "boneblur_asset" names a blur set.
class BoneBlurManager {
public:
    virtual ~BoneBlurManager() = default;
    virtual void CreateComp(uint32_t ren, int32_t asset) { (void)ren, (void)asset; }
    virtual void InitComp(uint32_t ren) { (void)ren; }
};

extern BoneBlurManager* gpBoneBlurManager; // null until the engine creates it

} // namespace Morvek

class TrailEffect;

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

    TrailEffect* freeList = nullptr;

private:
    std::vector<TrailEffect*> m_heads;   // the listed chains, by their first trail
    std::vector<TrailEffect*> m_trails;  // every trail made
};
