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

// One endpoint a lightning effect reaches for.
struct TargetSlot {
    VintraMath::V4 anchor{0, 0, 0, 0};
    VintraMath::V4 position{0, 0, 0, 0};
    uint8_t active = 0;
    Spark* bolt = nullptr;
    int32_t ids[2] = {-1, -1};
    int32_t words[3] = {};
    int32_t kind = 0;            // compared with a spark definition's mTargetType
    int32_t word4 = 0;
    int32_t more[2] = {};
    int32_t lastId = -1;

    void Clear() { *this = TargetSlot(); }
};

struct SparkEffectDef;

// One lightning effect: a tree of bolts reaching for up to 24 targets.
class SparkEffect {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int kMaxTargets = 24;

    explicit SparkEffect(int32_t index);
    void Clear();   // a fresh id; fields and slots as constructed

    int32_t poolIndex;
    int32_t uniqueId = 0;
    SparkEffectDef* definition = nullptr;
    int32_t word0 = 0;
    SparkEffect* nextFree = nullptr;
    Spark* firstBolt = nullptr;
    int32_t words1[2] = {};
    int32_t ids[2] = {-1, -1};
    int32_t words2[2] = {};
    uint8_t hasScale[2] = {};
    float scales[2] = {};        // set at spawn: the value given, or a random one in [0, 1)
    int32_t words3[2] = {};
    TargetSlot targets[kMaxTargets];
    int32_t targetsInUse = 0;    // handed out in order, never beyond 24
};

// One bolt.
class Spark {
public:
    MORVEK_FX_ALIGNED_NEW

    // Two V4 per vertex: the position (w carries the path value along the
    // bolt) and a second value the drawing uses.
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
    int32_t poolIndex;
    int32_t uniqueId = 0;
    SparkDef* definition = nullptr;
    SparkEffect* effect = nullptr;
    Spark* parent = nullptr;
    Spark* next = nullptr;         // the next sibling; the free list's link in the pool
    Spark* firstChild = nullptr;
    int32_t targetSlot = -1;
    void* attachedNode = nullptr;
    int32_t ids[3] = {-1, -1, -1};
    float value = 0.0f;
    int32_t spawnedForSlot = -1;
    int32_t spawnIndex = -1;
    int32_t word = 0;
    uint32_t flags = 0;
    float random[7] = {};          // four in [0, 1), an angle in [0, 360), two in [0, 1)
    Vertex* vertices = nullptr;
    int32_t vertexCount = 0;
    float pathValue = 0.0f;
    float length = 0.0f;           // start to end
    alignas(16) Noise<VintraMath::V4>::State noise[2];
};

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
