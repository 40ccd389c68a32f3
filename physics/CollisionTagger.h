// The collision tagger: what collisions look and sound like. Every surface
// carries a collision material (a name CRC); a pair of materials, the
// source that hits and the destination that is hit, picks decals, hit
// effects and sounds from seven response matrices loaded with each world.
// The responses reach the effect, decal, audio, animation and attachment
// layers through the services the engine installs; a missing service does
// nothing.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

struct AssetCatalogItem;
struct Decal;
struct VfxResponseElement;
class MorvekPhysicsEntity_Base;

class CollisionTagger {
public:
    static constexpr int kMaxVfxHits = 5;          // hit effects spawned in one frame
    static constexpr float kDefaultLevel1 = 0.6f;  // strength above which the medium cue plays
    static constexpr float kDefaultLevel2 = 4.0f;  // and above which the heavy one
    static constexpr float kContactSpeedScale = 0.1f;
    static constexpr float kMinContactStrength = 0.05f;
    static constexpr float kTrailSoundGap = 0.3f;  // game seconds between two weapon-trail sounds
    static constexpr float kBodyfallGap = 0.5f;    // between two body-fall cues of one level
    static constexpr float kBodyfallForget = 1.0f; // a body-fall record without hits is dropped after this
    static constexpr float kFootstepHeavySpeed = 3.0f;

    // Audio categories and weights of the one-shots.
    static constexpr int kFootstepCategory = 0;
    static constexpr int kCollisionCategory = 1;
    static constexpr float kCollisionWeight = 5.0f;
    static constexpr float kFootstepWeight = 1.0f;

    // Where a hit landed and on what.
    struct HitRecord {
        VintraMath::Vec4 position;
        VintraMath::Vec4 direction;
        VintraMath::Vec4 normal;
        uint32_t bone = 0;    // name CRC of the hit bone, 0 for none
        uint32_t hitRen = 0;  // the touched entity
        bool set = false;
    };

    // What the tagger asks of the layers above it.
    struct Services {
        bool (*audioDisabled)() = nullptr;
        bool (*contentPasses)(uint32_t nameCrc) = nullptr;  // null: every name passes
        void (*lookupCue)(uint32_t cue) = nullptr;          // preloads a cue
        void (*playCue)(int category, uint32_t cue, const VintraMath::Vec4& position, float weight) = nullptr;

        void (*prepareEffect)(uint32_t effect) = nullptr;
        // Starts an effect at a world matrix; the effect or null.
        void* (*triggerEffect)(uint32_t effect, const VintraMath::Mat44& world) = nullptr;
        void (*setEffectOffset)(void* effect, const VintraMath::Mat44& offset) = nullptr;
        void (*startEffectOnRen)(uint32_t ren, uint32_t effect) = nullptr;
        void (*stopEffectsOnRen)(uint32_t ren) = nullptr;

        void (*decalMaterialsHint)(int count) = nullptr;
        void (*registerDecal)(const Decal& decal) = nullptr;  // its quad, projected and volume materials
        void (*quadDecal)(uint32_t key, float halfSize, float halfLength, const VintraMath::Vec4& p,
                          const VintraMath::Vec4& v, const VintraMath::Vec4& n, bool flag) = nullptr;
        void (*volumeDecal)(uint32_t key, float size, float length, const VintraMath::Vec4& p,
                            const VintraMath::Vec4& v, const VintraMath::Vec4& n, bool flag) = nullptr;
        // A decal on the entity's model, in the model's frame.
        void (*projectedDecal)(uint32_t ren, uint32_t key, float size, float length, const VintraMath::Vec4& p,
                               const VintraMath::Vec4& v, const VintraMath::Vec4& n, bool flag) = nullptr;
        // Whether a projected decal may land on the entity: it has a display
        // component and no destructible body that refuses decals.
        bool (*takesProjectedDecals)(uint32_t ren) = nullptr;

        // Whether the entity's animation is driven by its physical behaviour,
        // and the physical part a body of it stands for.
        bool (*behaviourDriving)(uint32_t ren) = nullptr;
        uint32_t (*physicalPart)(uint32_t ren, const MorvekPhysicsEntity_Base* body) = nullptr;
        // The world matrix of a bone of the entity's skeleton: 1 found, 0 the
        // skeleton lacks the bone, -1 the entity has no skeleton of more
        // than one bone (out then holds its model's world matrix).
        int (*boneWorldMatrix)(uint32_t ren, uint32_t bone, VintraMath::Mat44& out) = nullptr;

        bool (*hasAttachments)(uint32_t ren) = nullptr;
        // Attaches the carrier to the entity at the bone with the offset in
        // the bone's frame, marked as an effect carrier.
        void (*attach)(uint32_t ren, uint32_t carrier, uint32_t bone, const VintraMath::Vec4& offset) = nullptr;
        void (*detach)(uint32_t ren, uint32_t carrier) = nullptr;
        // Installs the weapon trails' hit callback.
        void (*installTrailHit)(void (*onHit)(const CollisionSystem::CollisionResult& hit,
                                              const VintraMath::Vec4& velocity)) = nullptr;

        static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
    };
    static void SetServices(const Services& services);
    static const Services& GetServices();

    // One decal or effect matrix: rows by (source, destination); of a
    // duplicated pair the first row wins. The list stays locked while loaded.
    class MatrixLookupTable {
    public:
        MatrixLookupTable(const char* fileName, uint32_t assetType) : m_fileName(fileName), m_assetType(assetType) {}
        void Load();
        void Unload();
        const void* Find(uint32_t source, uint32_t destination) const;  // a DecalResponse or VfxResponse, or null
        const Decal* PickDecal(uint32_t source, uint32_t destination) const;  // null when no row or an empty list
        const VfxResponseElement* PickVfx(uint32_t source, uint32_t destination) const;
        size_t RowCount() const { return m_rows.size(); }
        const char* FileName() const { return m_fileName; }
        uint32_t AssetType() const { return m_assetType; }
        template <class Fn>
        void ForEachRow(Fn fn) const { for (const auto& [key, row] : m_rows) fn(row); }

    private:
        const char* m_fileName;
        uint32_t m_assetType;
        AssetCatalogItem* m_item = nullptr;
        std::map<std::pair<uint32_t, uint32_t>, const void*> m_rows;
    };

    // A contact or body-fall sound matrix.
    class CollisionSoundMatrix {
    public:
        struct ResponseSet {
            uint32_t single = 0, light = 0, medium = 0, heavy = 0;
        };
        struct QueuedHit {
            ResponseSet fallback;  // the row of the "source_layer" destination
            ResponseSet exact;     // the pair's row, else the "dest_layer" row
            float strength = 0.0f;
            VintraMath::Vec4 position;
        };
        struct PlayingSound {
            float lastChange = 0.0f, lastStrength = 0.0f, lastUpdate = 0.0f;
            float lastLight = 0.0f, lastMedium = 0.0f, lastHeavy = 0.0f;
        };

        explicit CollisionSoundMatrix(const char* fileName) : m_fileName(fileName) {}
        void Load();
        void ClearQueues();  // queued hits and playing sounds
        void ClearResponses();  // the rows, body-part weights and levels loads wrote; the tagger's unload keeps them
        const ResponseSet* Find(uint32_t source, uint32_t destination) const;
        uint32_t PickCue(const ResponseSet& set, float strength) const;  // the single cue, else by the levels
        void QueueHit(uint32_t ren, uint32_t source, uint32_t destination, float strength,
                      const VintraMath::Vec4& position);
        void UpdateBodyfalls();
        float Level1() const { return m_level1; }
        float Level2() const { return m_level2; }
        size_t QueuedCount() const { return m_queued.size(); }
        size_t PlayingCount() const { return m_playing.size(); }
        size_t ResponseCount() const { return m_responses.size(); }

    private:
        const char* m_fileName;
        std::map<std::pair<uint32_t, uint32_t>, ResponseSet> m_responses;
        std::map<std::pair<uint32_t, uint32_t>, QueuedHit> m_queued;  // by (Ren, destination)
        std::map<uint32_t, float> m_bodyPartWeights;
        float m_level1 = kDefaultLevel1;
        float m_level2 = kDefaultLevel2;
        std::map<uint32_t, PlayingSound> m_playing;  // by Ren
    };

    // Footstep cues by (source, destination, index 0-5).
    class FootstepSoundMatrix {
    public:
        explicit FootstepSoundMatrix(const char* fileName) : m_fileName(fileName) {}
        void Load();
        void Clear() { m_cues.clear(); }
        uint32_t Find(uint32_t source, uint32_t destination, int index) const;  // 0 for none
        size_t Size() const { return m_cues.size(); }

    private:
        const char* m_fileName;
        std::map<std::tuple<uint32_t, uint32_t, int>, uint32_t> m_cues;
    };

    // A queued hit effect.
    struct VfxHit {
        const VfxResponseElement* element = nullptr;
        uint32_t ren = 0;
        HitRecord hit;
        float strength = 0.0f;
    };

    static CollisionTagger& Get();

    // Loading with the world.
    void LoadResponseMatrices();  // decal and effect tables, decal materials and effects prepared
    void LoadSoundMatrices();     // once after an unload; the queued body-falls cleared every time
    void Unload();

    // Material keys of the layer rows and fallbacks.
    static uint32_t SourceLayerKey();
    static uint32_t DestLayerKey();
    static uint32_t DefaultMaterial();
    static uint32_t DirtMaterial();
    static uint32_t GlaiveMaterial();

    // The sound rules.
    void PlayContactSound(uint32_t source, uint32_t destination, float strength, const VintraMath::Vec4& position);
    void PlayTrailSound(uint32_t destination, const VintraMath::Vec4& position);
    void PlayFootstepSound(uint32_t source, uint32_t destination, const VintraMath::Vec4& position, uint32_t ren,
                           int index);
    void QueueBodyfallSound(uint32_t fallingRen, const HitRecord& hit, float strength, uint32_t subShapeMaterial);

    // Responses to collisions.
    void ContactResponseForRen(uint32_t ren, const HitRecord& hit, float strength, uint32_t ownSubShape,
                               uint32_t hitSubShape);
    void ContactResponse(uint32_t source, const HitRecord& hit, float strength, uint32_t hitSubShape);
    void HandleExplosionEvent(uint32_t source, const VintraMath::Vec4& position, float radius);
    void OnTrailHit(const CollisionSystem::CollisionResult& hit, const VintraMath::Vec4& velocity);
    void PlayFootstep(uint32_t source, uint32_t destination, const VintraMath::Vec4& position, uint32_t ren,
                      int index, char foot);
    void ApplyDecal(const Decal& decal, const HitRecord& hit, bool hasDefinition, int decalType, float size,
                    float length, bool explicitLength, bool decalFlag);
    void QueueVfxHit(const VfxResponseElement* element, uint32_t ren, const HitRecord& hit, float strength);
    void Update();  // spawns the queued hit effects, plays the body-falls
    // The material a foot meets on the entity it stands on: the entity's
    // definition's surface (or the reported surface where the definition
    // asks for it); without a definition (a level's collision primitive)
    // the reported surface, 0 when it has none.
    static uint32_t SupportMaterial(uint32_t ren, uint32_t surface);
    // The foot bone's world matrix ("L" or "R"), else the entity's own.
    static VintraMath::Mat44 GetFootBoneWorldMatrix(uint32_t ren, char foot);

    MatrixLookupTable& DecalTable() { return m_decals; }
    MatrixLookupTable& VfxTable() { return m_vfx; }
    CollisionSoundMatrix& ContactSounds() { return m_contactSounds; }
    CollisionSoundMatrix& BodyfallSounds() { return m_bodyfallSounds; }
    MatrixLookupTable& FootstepDecalTable() { return m_footDecals; }
    MatrixLookupTable& FootstepVfxTable() { return m_footVfx; }
    FootstepSoundMatrix& FootstepSounds() { return m_footSounds; }
    int QueuedVfxHitCount() const { return m_vfxHitCount; }
    bool SoundMatricesLoaded() const { return m_soundsLoaded; }

    CollisionTagger();

private:
    void SpawnVfxHit(const VfxHit& hit);

    MatrixLookupTable m_decals;
    MatrixLookupTable m_vfx;
    CollisionSoundMatrix m_contactSounds;
    CollisionSoundMatrix m_bodyfallSounds;
    MatrixLookupTable m_footDecals;
    MatrixLookupTable m_footVfx;
    FootstepSoundMatrix m_footSounds;
    VfxHit m_vfxHits[kMaxVfxHits];
    int m_vfxHitCount = 0;
    bool m_soundsLoaded = false;
    float m_lastTrailSound = 0.0f;
};

namespace Morvek {

// The carriers of effects attached to moving objects: four entities made at
// each world load; a fifth object hit takes over the oldest carrier.
class CollisionRenPool {
public:
    static constexpr int kCarriers = 4;
    struct UsedEntry {
        uint32_t carrier = 0;
        uint32_t target = 0;  // the entity it is attached to
    };

    static CollisionRenPool& Get();
    void Fill();                      // makes the carriers
    uint32_t Acquire(uint32_t target);  // a carrier attached nowhere yet, 0 without carriers
    void Reset();                     // forgets the carriers without destroying them
    const std::vector<uint32_t>& FreeCarriers() const { return m_free; }
    const std::vector<UsedEntry>& UsedCarriers() const { return m_used; }

private:
    std::vector<uint32_t> m_free;
    std::vector<UsedEntry> m_used;  // oldest first
};

} // namespace Morvek
