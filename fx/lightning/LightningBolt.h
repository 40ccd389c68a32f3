// What decides the shape of a lightning bolt and where new bolts attach:
// the lightning system's random generator, the frames bolts are built in,
// the records of effects and bolts with their clears, and the air-jump
// search for the bolt point closest to a target. Main thread only; the
// shared generator and the id counters are plain globals.
#pragma once

#include "fx/lightning/Noise.h"
#include "fx/lightning/SparkDef.h"
#include "fx/particles/EffectAlloc.h"

#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstdint>

namespace Morvek::fx::Lightning {

// The Park–Miller minimal standard generator (multiplier 48,271, modulus
// 2^31 − 1), stepped by Schrage's method; state in 1 … 2,147,483,646.
class LCG {
public:
    static constexpr int32_t kStartState = 0xC0FFEE;

    explicit LCG(int32_t seed = kStartState) : state(seed) {}

    int32_t Next();   // steps and returns the new state
    int32_t RandomInteger(int32_t low, int32_t high);                         // low when high < low, unstepped
    float RandomFloat(float low, float high);                                 // may give high (rounding)
    int32_t RandomIndex(int32_t low, int32_t high, float power, const range<float>* skew);  // low when low ≥ high

    int32_t state;
};
LCG& SharedLCG();   // the one generator of the lightning system, from 0xC0FFEE at start-up

// An orthonormal frame whose Z row is a bolt direction (rows act on row vectors).
struct mat3x3 {
    VintraMath::V4 X{1, 0, 0, 0};
    VintraMath::V4 Y{0, 1, 0, 0};
    VintraMath::V4 Z{0, 0, 1, 0};

    void ConstructFromZ(const VintraMath::V4& z);
    mat3x3 ConstructFromZBasis(const VintraMath::V4& z) const;   // turned from this frame as little as possible
    VintraMath::V4 ZThetaPhi(float theta, float phi) const;     // azimuth and polar angle, degrees
};

class Spark;

// One endpoint a lightning effect reaches for: slot 0 of an effect is its
// source, the others its targets. A caller activates a slot and keeps the
// source position it points at up to date; the system reads it every frame.
struct TargetSlot {
    VintraMath::V4 anchor{0, 0, 0, 0};     // the position, or the offset added to the source's
    VintraMath::V4 position{0, 0, 0, 0};   // anchor + source, recomputed every update
    uint8_t active = 0;
    Spark* bolt = nullptr;                 // the bolt that ends here (targets only)
    int32_t createdFrame = -1;             // written by callers when they activate the slot
    int32_t lastUpdateFrame = -1;
    float age = 0.0f;
    float lifetime = 0.0f;                 // inactive once the age exceeds it
    int32_t reservedA = 0;
    int32_t kind = 0;                      // compared with a spark definition's mTargetType
    int32_t reservedB = 0;
    const VintraMath::V4* source = nullptr;   // null: the anchor is the position
    const int32_t* watch = nullptr;           // the slot ends when *watch differs from expected
    int32_t expected = -1;

    void Clear() { *this = TargetSlot(); }
    // What every caller does to a slot it took: active at the source
    // (kind 1, lifetime 10,000 s, no watch) from the given frame on.
    void Activate(const VintraMath::V4* sourcePosition, int32_t frame);
};
using MarkerSlot = TargetSlot;

struct SparkEffectDef;

// One lightning effect: a tree of bolts reaching for up to 24 targets.
class SparkEffect {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int kMaxTargets = 24;

    explicit SparkEffect(int32_t index);
    void Clear();   // a fresh id; fields and slots as constructed

    // The callers' operations (null effects allowed): a slot taken in order
    // (null beyond 24), the whole effect ended at its next update, one target
    // slot ended at its next update (never slot 0).
    static TargetSlot* AddMarker(SparkEffect* effect);
    static void Stop(SparkEffect* effect);
    static void StopMarker(SparkEffect* effect, int32_t index);

    int32_t poolIndex;
    int32_t uniqueId = 0;
    SparkEffectDef* definition = nullptr;   // null while free
    const char* tag = nullptr;              // the caller's, kept and never read
    SparkEffect* next = nullptr;            // in the live list or the free list
    Spark* firstBolt = nullptr;             // the first root bolt
    void* markerList = nullptr;             // always empty
    int32_t createdFrame = -1;
    int32_t lastUpdateFrame = -1;
    float age = 0.0f;
    uint8_t explicitLifetime = 0;
    uint8_t explicitFade = 0;
    float lifetimeParam = 0.0f;   // set at spawn: the value given, or a random one in [0, 1)
    float fadeParam = 0.0f;
    float fadeValue = 0.0f;       // 0 … 1, recomputed every update
    int32_t activeTargets = 0;    // active targets while the source is inactive, else 0
    TargetSlot targets[kMaxTargets];
    int32_t targetsInUse = 0;    // handed out in order, never beyond 24
};

// One bolt.
class Spark {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr uint32_t kFlagVisible = 4;

    // Two V4 per vertex: the position (w carries the running length along
    // the bolt) and (thickness factor, intensity factor, 0, fraction of the
    // whole bolt).
    struct Vertex {
        VintraMath::V4 position;
        VintraMath::V4 extra;
    };

    // Seeds both noise layers from the shared generator, then clears: four
    // draws from the generator.
    explicit Spark(int32_t index);
    int32_t Clear();       // a fresh id and pattern; the new seed of the second layer
    void ClearFrame();     // the per-frame state

    VintraMath::V4 start{0, 0, 0, 0};
    VintraMath::V4 end{0, 0, 0, 0};
    mat3x3 orientation;            // rows X, Y across, Z along
    int32_t poolIndex;
    int32_t uniqueId = 0;
    SparkDef* definition = nullptr;
    SparkEffect* effect = nullptr;
    Spark* parent = nullptr;
    Spark* next = nullptr;         // the next sibling; the free list's link in the pool
    Spark* firstChild = nullptr;
    int32_t targetSlot = -1;       // the slot the bolt ends at, -1 for a free branch
    void* attachedNode = nullptr;  // always null
    int32_t createdFrame = -1;
    int32_t lastUpdateFrame = -1;  // -1: never updated
    int32_t pointsFrame = -1;
    float age = 0.0f;
    int32_t branchIndexCopy = -1;
    int32_t parentPointIndex = -1; // the parent's vertex it starts at, -1 for roots
    int32_t branchTargetCount = 0;
    uint32_t flags = 0;            // bit 0 explicit lifetime, bit 1 explicit fade, bit 2 visible this frame
    float random[7] = {};          // four in [0, 1), an angle in [0, 360), two in [0, 1)
    Vertex* vertices = nullptr;    // this frame's
    int32_t vertexCount = 0;       // fixed at the first update
    float fade = 0.0f;
    float thicknessFactor = 0.0f;
    float intensityFactor = 0.0f;
    float startDistance = 0.0f;    // running length along the whole bolt where this one starts
    float startFraction = 0.0f;
    float length = 0.0f;           // start to end
    alignas(16) Noise<VintraMath::V4>::State noise[2];
};
using SparkVertex = Spark::Vertex;

// Where a new bolt leaves an existing one to reach a target slot: the
// cheapest sampled vertex (about 16 a bolt) of the bolts whose definition
// aims at the slot's kind.
struct ClosestSparkInfo {
    Spark* bestBolt = nullptr;
    int32_t bestIndex = -1;
    const TargetSlot* slot = nullptr;
    float bestCost = 0.0f;

    void Find(Spark* firstBolt);
};

} // namespace Morvek::fx::Lightning
