// Emitters create the particles of a bucket: each step they work out how
// many particles are owed (rate × step plus the carry of earlier steps),
// pick a point on their unit-sized shape for each, give it its first
// attribute values by the creation rules and place it through their world
// matrix. A re-emitter spawns particles from the particles of a source
// bucket instead (ReEmit). The shape classes differ only in GeneratePoint,
// except the heat emitter, which spawns bursts from burning source particles.
#pragma once

#include "fx/particles/EffectAlloc.h"
#include "fx/particles/EffectCurves.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstdint>
#include <vector>

namespace Morvek::fx {

class Bucket;
class BucketHash;

// A point uniform in the ball of radius 0.5, w = 0 (one four-lane draw per try).
VintraMath::V4 CreatePointInSphere();

class Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    enum Type : int32_t {
        kXZPlane = 0, kBox = 1, kSphere = 2, kSphereSurface = 3, kLine = 4, kPoint = 5, kHeat = 6, kCircle = 7, kCircleSurface = 8,
    };
    enum ReemitType : int32_t { kInherit = 0, kBounce = 1, kStick = 2, kStickXZ = 3, kGenPosition = 4 };

    // A scalar creation rule: channel (0 "rand", 1 "birth") = RandomRange(min, max).
    struct FloatAttrCreate {
        int32_t channel;
        float minimum;
        float maximum;
    };

    // A vector creation rule: a randomised direction of randomised length
    // into "pos" (0) or "vel" (1).
    struct alignas(16) V4AttrCreate {
        enum Rule : int32_t { kZero = 0, kRandomSprayUp = 1, kRandomBurstUp = 2, kRandomSphere = 3, kRandomBox = 4 };

        VintraMath::V4 shapeScale;
        VintraMath::V4 shapeScaleVar;
        int32_t rule;
        float magnitudeScale;
        float magnitudeScaleVar;
        int32_t channel;
        VintraMath::V4 triggerRandom;   // drawn at every trigger of the emitter

        // Writes element index of the channel array.
        void Apply(VintraMath::V4* array, int32_t index, const VintraMath::Mat44& world) const;
        // The one counter of every "randomSprayUp" application in the
        // program: even counts go straight up.
        static int32_t& SprayCount();
        // "zero" 0, "randomSprayUp" 1, "randomBurstUp" 2, "randomSphere" 3, "randomBox" 4; anything else 0.
        static int32_t RuleFromName(const char* name);
    };

    Emitter() = default;
    virtual ~Emitter() = default;
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Appends particles to the bucket while it has room; the number emitted.
    virtual int32_t Emit(float dt, float time, Bucket& bucket);
    virtual void GeneratePoint(VintraMath::V4& out, float time) = 0;   // in local space
    // Each whole particle owed spawns one particle per source particle of
    // first … first + count − 1 into destination; the number emitted.
    virtual int32_t ReEmit(float dt, float time, Bucket& destination, const Bucket& source, int32_t first, int32_t count);
    virtual int32_t GetApproxSizeInBytes() const;

    void Trigger();                    // counting restarts, new random factors, the track re-randomised
    void Stop() { emitted = limit, carry = 0.0f; }
    // The stop test: still emitting when the count is below the limit, or
    // endless and not stopped (−1).
    bool CanStillEmit() const { return (emitted >= 0 && emitted < limit) || (totalToEmit == -1 && emitted != -1); }

    void AddFloatRule(int32_t channel, float minimum, float maximum);
    void AddV4Rule(int32_t channel, int32_t rule, const VintraMath::V4& shapeScale, const VintraMath::V4& shapeScaleVar,
                   float magnitudeScale, float magnitudeScaleVar);

    int32_t reemitType = kStickXZ;
    uint32_t exposedNameCrc = 0;
    int32_t emitted = -1;        // −1 stopped, else emitted since the last trigger
    float carry = 0.0f;          // owed, fraction included; negative: a debt
    float totalRandom = 0.0f;
    float rateRandom = 0.0f;
    int32_t limit = -1;
    float rate = 0.0f;           // particles per second
    float rateVar = 0.0f;
    int32_t totalToEmit = -1;    // −1: endless
    int32_t totalVar = 0;
    std::vector<FloatAttrCreate> floatRules;
    std::vector<V4AttrCreate> v4Rules;
    float randomPeriod = 1.0f;   // seconds between draws of the rate random
    float randomPeriodVar = 0.0f;
    float periodClock = 0.0f;
    AnimatedXform xform;

protected:
    float Owed(float dt);   // (rate + variance × rate random) × dt + carry; steps the random period
    void ApplyRules(Bucket& bucket, int32_t particle) const;
};

class XZPlaneEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // the unit square in XZ
};

class BoxEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // the unit cube
};

class SphereEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // in the ball of radius 0.5
};

class SphereSurfaceEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // on the sphere of radius 0.5
};

class LineEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // between end and start
    int32_t GetApproxSizeInBytes() const override { return Emitter::GetApproxSizeInBytes() + 32; }

    VintraMath::V4 start{1.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::V4 end{-1.0f, 0.0f, 0.0f, 0.0f};
};

class PointEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;   // the origin
};

// Disc (Circle) or circle line (CircleSurface) of radius 0.5 in XZ; an angle
// below the full circle gives a sector from +x towards +z.
class CircleEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr float kFullCircle = 6.29f;
    void GeneratePoint(VintraMath::V4& out, float time) override;
    int32_t GetApproxSizeInBytes() const override { return Emitter::GetApproxSizeInBytes() + 8; }
    void SetAngle(float radians);   // kept in 0 … full circle

    float fullCircle = kFullCircle;
    float angle = kFullCircle;
};

class CircleSurfaceEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    void GeneratePoint(VintraMath::V4& out, float time) override;
    int32_t GetApproxSizeInBytes() const override { return Emitter::GetApproxSizeInBytes() + 8; }
    void SetAngle(float radians);   // kept in 0 … full circle

    float fullCircle = CircleEmitter::kFullCircle;
    float angle = CircleEmitter::kFullCircle;
};

// Bursts of 50 particles from each burning particle of a source bucket, at
// the source particle's position. A particle burns while its heat is above
// 0; each burst costs 25 heat, and a burnt-out particle (heat −1) sets its
// neighbours alight through the spatial hash.
class HeatEmitter : public Emitter {
public:
    MORVEK_FX_ALIGNED_NEW
    static constexpr int32_t kQueueSize = 10000;
    static constexpr int32_t kHashCells = 10000;
    static constexpr int32_t kBurst = 50;

    HeatEmitter() { SetSource(nullptr, nullptr); }
    ~HeatEmitter() override;

    int32_t Emit(float dt, float time, Bucket& bucket) override;
    void GeneratePoint(VintraMath::V4& out, float time) override { (void)out, (void)time; }

    // With a source bucket: the hash over it and an empty queue. Without:
    // neither, and the emitter emits nothing.
    void SetSource(Bucket* bucket, Emitter* emitter);
    // Sets a source particle alight with that heat (above 0) and queues it;
    // false without a queue or when the queue is full.
    bool Ignite(int32_t particle, float heat);

    BucketHash* hash = nullptr;
    void (*burn)(float x, float y, float z) = nullptr;
    void (*idle)() = nullptr;
    int32_t queueLength = 0;
    int32_t* queue = nullptr;       // source particle indices, ended by −1
    Bucket* sourceBucket = nullptr;
    Emitter* sourceEmitter = nullptr;
    std::vector<float> heat;        // per source particle

private:
    void ReleaseSource();
    void ClearQueue();
};

} // namespace Morvek::fx
