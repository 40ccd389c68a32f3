// One group of particles of a running effect. BucketSharedData is what the
// simulation, bounds and submit steps read and write: a fixed capacity of
// particle slots stored as arrays per channel ("rand" and "birth" floats,
// "pos" and "vel" 16-byte aligned vectors; live particles packed in slots
// 0 … live count − 1), the draw flags, the appearance envelopes and colour
// curve, the flipbook sprite table, the ribbon history and the erasers and
// fields. Bucket adds the emitter side, which only the main thread touches.
//
// FlipbookComputer is the sprite table of a tiled texture; BucketHash the
// spatial hash a heat emitter keeps over its source bucket.
#pragma once

#include "fx/particles/EffectAlloc.h"
#include "fx/particles/EffectCurves.h"
#include "fx/particles/EffectObjectList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstddef>
#include <cstdint>

namespace Morvek::fx {

class Emitter;
class Eraser;
class FieldBase;

// The texture coordinates (u, v) of one tile's corners: 0 (uLow, vHigh),
// 1 (uHigh, vHigh), 2 (uHigh, vLow), 3 (uLow, vLow).
struct UVSprite {
    float uv[4][2];
};

class FlipbookComputer {
public:
    FlipbookComputer() = default;
    ~FlipbookComputer();
    FlipbookComputer(const FlipbookComputer&) = delete;
    FlipbookComputer& operator=(const FlipbookComputer&) = delete;

    // Counts of 0 or less count as 1. tilesZ > 0: tilesZ frames over one
    // full-texture sprite; else tilesX × tilesY frames, one sprite per tile.
    void init(int32_t tilesX, int32_t tilesY, int32_t tilesZ);

    UVSprite* sprites = nullptr;  // counted, 16-byte aligned
    int32_t spriteCount = 0;
    uint32_t frameCount = 0;
    float frameCountRecip = 0.0f;
};

class BucketSharedData {
public:
    enum Flag : uint32_t {
        kColorPerParticle = 1u << 0,
        kRotEnabled = 1u << 1,
        kRotPerParticle = 1u << 2,
        kScaleEnabled = 1u << 3,
        kScalePerParticle = 1u << 4,
        kSortShift = 5,
        kSortMask = 0x1Fu << 5,
        kWorldSpace = 1u << 10,        // particles kept in world space (else in the effect's space)
        kZeroVelocity = 1u << 11,      // velocities cleared before the fields run (a Velocity field)
        kFieldsInTask = 1u << 12,      // every field is applied in the simulation step
        kNoMainThreadField = 1u << 13, // and none needs a main-thread update (no collision plane)
    };
    enum : int32_t { kRand = 0, kBirth = 1 };  // float channels
    enum : int32_t { kPos = 0, kVel = 1 };     // vector channels

    // Where the particle arrays come from: alignment and bytes in, null on
    // failure. The default asks the core allocator (category 12) and turns
    // its failure into null.
    using ArrayAllocFn = void* (*)(size_t alignment, size_t bytes);
    using ArrayFreeFn = void (*)(void* block);
    static ArrayAllocFn& ArrayAllocator();
    static ArrayFreeFn& ArrayFree();

    BucketSharedData();
    ~BucketSharedData();
    BucketSharedData(const BucketSharedData&) = delete;
    BucketSharedData& operator=(const BucketSharedData&) = delete;

    // All four arrays for the capacity, or none: on failure the capacity and
    // live count become 0 so that nothing writes into the bucket.
    bool AllocateArrays();
    void FreeArrays();

    // The draw order: order[0 … live count) becomes 0, 1, 2, … sorted by
    // the sort type in flag bits 5–9 (ParticleSort.h); the particles stay
    // where they are. Nothing for an empty bucket. Main thread only.
    void SortParticles(const VintraMath::V4& cameraPos, float time, const VintraMath::V4* positions, const float* births,
                       const float* rands);
    // Appends every live particle's position to its ribbon history (newest
    // first, the count of valid points in point 0's w) and totals the
    // segments; nothing without ribbons.
    void UpdateRibbonData(const VintraMath::V4* positions, VintraMath::V4* history);

    float* FloatChannel(int32_t channel) const { return channel == kBirth ? birth : rand; }
    VintraMath::V4* V4Channel(int32_t channel) const { return channel == kVel ? vel : pos; }
    VintraMath::V4* RibbonPoints(int32_t particle) const { return ribbon ? ribbon + size_t(particle) * ribbonLength : nullptr; }
    Eraser* EraserAt(int32_t i) const { return erasers.At(i); }
    FieldBase* FieldAt(int32_t i) const { return fields.At(i); }

    int32_t capacity = 0;
    int32_t liveCount = 0;
    int32_t* order = nullptr;      // draw order, capacity entries
    uint32_t flags = 0;
    uint8_t ribbonLength = 0;      // 0: no ribbons
    uint8_t textureFlip = 0;
    float* rand = nullptr;
    float* birth = nullptr;
    VintraMath::V4* pos = nullptr;
    VintraMath::V4* vel = nullptr;
    VintraMath::V4 anchor{0.0f, 0.0f, 0.0f, 0.0f};
    TwoKeysWithVariance rot;
    TwoKeysWithVariance scaleX, scaleY, scaleZ;
    TwoKeysWithVariance flipbookFrame;
    LinearTimeCurveWithVariance<VintraMath::V4> color;
    int32_t fieldWorkCount = 0;
    int32_t preEraseCount = 0;     // live count before the last erasure; erased particles wait past the live range
    uint8_t tilesX = 1, tilesY = 1;
    uint32_t ribbonSegmentCount = 0;   // segments over all ribbons (not wrapped to 16 bits)
    FlipbookComputer flipbook;
    EffectObjectList<Eraser> erasers;
    Eraser* ageEraser = nullptr;
    EffectObjectList<FieldBase> fields;
    VintraMath::V4* ribbon = nullptr;  // capacity × ribbon length points
};

class Bucket : public BucketSharedData {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int32_t kMaxCapacity = 2048;
    static constexpr int32_t kMaxModelCapacity = 100;
    static constexpr int32_t kMaxRibbonPoints = 1024;

    Bucket();
    ~Bucket();

    // "rand" 0, "birth" 1; "pos" 0, "vel" 1; any other name 0.
    static int32_t StringToDataTypeFloat(const char* name);
    static int32_t StringToDataTypeV4(const char* name);

    // Particles one emitter can have alive at once; −1 unbounded.
    int32_t ComputeMaxParticlesForEmitter(const Emitter& emitter) const;
    // The same over the bucket's own emitters; −1 at an endless one without an age eraser.
    int32_t ComputeMaxParticles() const;
    // The capacity for a particle count: one more, at most 100 for a bucket
    // drawn with a model (and not below 0 there), at most 2048.
    static int32_t CapacityForMaxParticles(int32_t maxParticles, bool drawnWithModel);

    // Fixes the capacity (a negative one counts as 0), makes the order
    // array, empties the bucket, stops the emitters and derives flag bits
    // 11–13 from the fields. The particle arrays come from AllocateArrays.
    bool Init(int32_t particleCapacity);
    // The ribbon history: made once, zeroed, after Init; later calls and
    // length 0 change nothing and give what there is.
    VintraMath::V4* CreateRibbonData(uint8_t length);
    // Tile counts stored up to 255; the table built from the full counts,
    // then the static part of the mirror mode applied to every sprite.
    void SetFlipbookTiles(int32_t tilesX, int32_t tilesY, int32_t tilesZ, int32_t mirrorMode);

    // The lists own what is added (see ownsObjects). The last Age eraser added is the age eraser.
    void AddEraser(Eraser* eraser);
    void AddField(FieldBase* field);
    void AddEmitter(Emitter* emitter);
    Emitter* EmitterAt(int32_t i) const { return emitters.At(i); }

    bool HasEndlessEmitter() const;
    bool LacksAgeEraser() const;
    bool HasLiveParticles() const { return liveCount > 0; }
    bool CanStillEmit() const;   // some own emitter may still emit

    void Update(float dt, float time);          // emission, then the fields that run on the main thread
    void RunReEmitters(float dt, float time);   // from live particles and from those just erased
    void Trigger();                             // restarts: empty, emitters, erasers and fields triggered
    void Kill();                                // empty, emitters stopped
    void StopEmitters();                        // own emitters and both re-emitters

    EffectObjectList<Emitter> emitters;
    Emitter* lifetimeEmitter = nullptr;
    Emitter* eraserEmitter = nullptr;
    Bucket* eraserReemitBucket = nullptr;     // borrowed: a bucket of the same effect
    Bucket* lifetimeReemitBucket = nullptr;   // borrowed
    bool castReflections = false;
    // The lists own what they hold unless the effect does (an imported
    // effect, whose objects several buckets may share).
    bool ownsObjects = true;
    VintraMath::V4 drawValues[2] = {VintraMath::V4(0.0f, 0.0f, 0.0f, 0.0f), VintraMath::V4(0.0f, 0.0f, 0.0f, 0.0f)};
};

// A grid of cells over one plane of a source bucket's space, chained per
// cell. Nothing inserts cells here, so queries find nothing.
class BucketHash {
public:
    MORVEK_FX_ALIGNED_NEW
    struct Cell {
        int32_t id;
        Cell* next;
        VintraMath::V4 pos;
    };

    BucketHash() = default;
    ~BucketHash() { Release(); }
    BucketHash(const BucketHash&) = delete;
    BucketHash& operator=(const BucketHash&) = delete;

    Cell* Init(int32_t cells, Bucket* source);   // the cell pool
    void ResizeTable(int32_t size);              // size 0: no table
    void Release();
    // The two cell coordinates of a point; another plane writes nothing.
    void GetCell(const VintraMath::V4& point, int32_t& cellA, int32_t& cellB) const;
    // Ids of cells within radius of point (taken through the frame), skipping
    // those in exclude (ended by −1; null: none); the number written.
    int32_t FindInRadius(float radius, const VintraMath::V4& point, int32_t* ids, int32_t maxIds, const int32_t* exclude) const;

    uint32_t plane = 0;   // 0: x and z, 1: x and y, 2: y and z
    VintraMath::Mat44 frame;
    float extentA = 1.0f, extentB = 1.0f;
    float minA = 0.0f, minB = 0.0f;
    float cellsA = 1.0f, cellsB = 1.0f;
    int32_t cellCapacity = 0;
    Bucket* source = nullptr;
    int32_t cellsInUse = 0;
    Cell** table = nullptr;   // counted
    Cell* pool = nullptr;     // counted, 16-byte aligned
    int32_t tableSize = 0;
};

} // namespace Morvek::fx
