// The destruction sounds: which sound fits a collision between two materials
// at a speed, size and piece count, a fracture of a material, and bending a
// material (a looping creak and an accent). A table is read from a
// ".DMMSoundtable.xml" definition; every answer comes from a bucket of
// alternatives, taking the one heard least recently, and plays on a cue
// hook that lets the cue run to its end.
#pragma once

#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/JOVSortedVector.h"
#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct AssetCatalogItem;

namespace Pixelux {

// What the table asks of the game around it, bound at start-up.
struct SoundTableServices {
    float (*gameTime)() = nullptr;            // seconds of the engine's game clock; none: 0
    void (*preloadCue)(uint32_t cue) = nullptr;   // looks the cue asset up ahead of its first play
    // Plays a cue once at a place through the game's audio manager.
    bool (*playCueAtPosition)(uint32_t cue, const VintraMath::Vec4& position, float volume) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();
};
SoundTableServices& GetSoundTableServices();

// One playable alternative.
struct CSound {
    uint32_t asset = 0;            // the cue definition asset
    float lastStart = 0.0f;        // engine seconds of its last start
    TonvelCueHandle cue = 0;       // its last cue; 0 for none

    // A new sound from the shared blocks; its cue is preloaded.
    static CSound* Make(uint32_t asset);
    static void FreeAllSounds();   // every sound of every block
    static size_t LiveCount();
};

class SoundBucket {
public:
    explicit SoundBucket(bool ownedBySet = false) : owned(ownedBySet) {}
    // The qualifying sound heard least recently, from a random start; its
    // start time becomes now. A sound whose cue lives, or that started in
    // the last second, does not qualify.
    CSound* GetSound();

    std::vector<CSound*> sounds;
    bool owned;
};

enum SoundSpeed : int { kSpeedAll = 0, kSpeedSlow = 1, kSpeedFast = 2 };
enum SoundSize : int { kSizeAll = 0, kSizeSmall = 1, kSizeLarge = 2 };
enum SoundNumeracy : int { kQuantityAll = 0, kQuantityOne = 1, kQuantityFew = 2, kQuantityMany = 3, kQuantityEvery = 4 };
enum SoundBin : int { kBinAll = 0, kBinLoop = 1, kBinSweet = 2 };

class SoundTable {
public:
    struct CollisionSet {
        static constexpr int kSlots = 36;   // 9 × quantity + 3 × size + speed
        CollisionSet();
        ~CollisionSet();
        CollisionSet(const CollisionSet&) = delete;
        CollisionSet& operator=(const CollisionSet&) = delete;
        static int Slot(int quantity, int size, int speed) { return 9 * quantity + 3 * size + speed; }
        SoundBucket* Bucket(int quantity, int size, int speed) { return buckets[Slot(quantity, size, speed)]; }
        // The slot's sound for an impact; none below the slow cutoff.
        CSound* GetSound(float speed, float size, int count);

        SoundBucket* buckets[kSlots] = {};
        float slowCutoff = 5.0f, fastCutoff = 10.0f, largeCutoff = 10.0f;
        int fewCutoff = 2, manyCutoff = 10;
    };
    struct FractureBuckets {
        SoundBucket* few = nullptr;
        SoundBucket* many = nullptr;
        float threshold = 3.0f;
    };
    struct BendingBuckets {
        SoundBucket* loop = nullptr;
        SoundBucket* sweet = nullptr;
    };
    struct BendingChoice {
        CSound* loop = nullptr;
        CSound* sweet = nullptr;
        SoundBucket* loopBucket = nullptr;
    };

    SoundTable() = default;
    ~SoundTable() { Unload(); }
    SoundTable(const SoundTable&) = delete;
    SoundTable& operator=(const SoundTable&) = delete;

    // False when the catalog holds no sound table of the name, or audio is off.
    bool Load(const char* name);
    void Unload();   // every set once, the named buckets; the asset lock is released
    bool IsLoaded() const { return mItem != nullptr; }

    // Plays the sound of the pair's set for the impact; true when a set was found.
    bool PlayCollisionSound(uint32_t materialA, uint32_t materialB, float speed, float size, int count,
                            const VintraMath::Vec4& position);
    bool PlayCollisionSound(uint32_t materialA, uint32_t materialB, float speed, float sizeA, float sizeB, int count,
                            const VintraMath::Vec4& position);
    // The set of the two materials, with the wildcard sets as fall-backs; null for none.
    CollisionSet* FindCollisionSet(uint32_t materialA, uint32_t materialB);
    // The bucket is given also when it has no sound to give.
    CSound* GetFractureSound(uint32_t material, float amount, SoundBucket** bucket = nullptr);
    BendingChoice GetBendingSounds(uint32_t material);   // no loop: nothing at all
    CSound* GetSweetBendingSound(uint32_t material);
    SoundBucket* NamedBucket(uint32_t name);

    // Plays at the position; the hook lets the cue go. Whether it plays.
    static bool PlaySound(CSound* sound, const VintraMath::Vec4& position, float volume);
    static void StopSound(CSound* sound);

private:
    CollisionSet* SetOf(uint32_t a, uint32_t b);   // created when missing
    SoundBucket* FindOrMakeNamed(uint32_t name);
    static void Place(CollisionSet& set, int speed, int size, int quantity, SoundBucket* bucket, CSound* sound);

    AssetCatalogItem* mItem = nullptr;
    jov::JOVSortedVector<uint64_t, CollisionSet*> mCollisionSets;
    jov::JOVSortedVector<uint32_t, FractureBuckets> mFracture;
    jov::JOVSortedVector<uint32_t, BendingBuckets> mBending;
    jov::JOVSortedVector<uint32_t, SoundBucket*> mNamed;
};

} // namespace Pixelux
