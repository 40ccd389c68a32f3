/*
 * Spawns particles into buckets, fresh from a shape in Emit or on top of another bucket's
 * particles in ReEmit. Trigger starts a run: it clears the emitted count and the carry and draws
 * the random factors that Owed and the creation rules read afterwards. On each step Owed turns
 * time into a fractional particle count; the caller spends whole units and stores the rest in
 * carry. A new particle is built in slot liveCount, and liveCount rises only once its channels are
 * filled. The heat emitter replaces this rate with a queue of burning source particles.
 */
#include "fx/particles/Emitter.h"

#include "fx/particles/Bucket.h"
#include "fx/particles/ParticleMath.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::fx {

namespace {

using VintraMath::V4;

// The turn plus the translation row: where a local point lands.
V4 EmitterPlace(const V4& v, const VintraMath::Mat44& m) { return VintraMath::V4Add(ParticleTurn(v, m), m.RowV4(3)); }

V4 EmitterUnitDraw() { return VintraMath::RandomMT4::NextUnit(RandomV4()); }

// A point of the unit disc in XZ, y = w = 0, by rejection from [−1, 1)².
V4 EmitterDiscPoint()
{
    // About 79% of draws (π/4) are accepted, so the loop has no fixed bound. Pulling corner draws
    // back onto the disc instead would crowd points towards the diagonals.
    for (;;) {
        const V4 r = RandomV4Range(-1.0f, 1.0f);
        const float x = r[0], z = r[2];
        if (x * x + z * z <= 1.0f)
            return V4(x, 0.0f, z, 0.0f);
    }
}

// The upper clamp lands exactly on fullCircle, which is what lets the circle shapes select their
// whole-circle branch with angle >= fullCircle. A negative angle becomes 0.
float EmitterClampAngle(float radians, float fullCircle) { return std::min(std::max(radians, 0.0f), fullCircle); }

} // namespace

// Rejection from the cube keeps the density even through the ball; about 52% of draws pass. The
// halving makes the radius 0.5, so the ball has diameter 1, and w is 0.
V4 CreatePointInSphere()
{
    for (;;) {
        const V4 r = RandomV4Range(-1.0f, 1.0f);
        const V4 p(r[0], r[1], r[2], 0.0f);
        if (VintraMath::V4Dot3(p, p) <= 1.0f)
            return VintraMath::V4Mul(p, V4(0.5f, 0.5f, 0.5f, 0.0f));
    }
}

// ---------------------------------------------------------------------------
// Creation rules

int32_t& Emitter::V4AttrCreate::SprayCount()
{
    // One count for the whole program: each emitter using the spray rule advances it, so the
    // alternation in Apply runs across emitters. It is a plain integer, so spray rules must run on
    // one thread at a time.
    static int32_t count = 0;
    return count;
}

int32_t Emitter::V4AttrCreate::RuleFromName(const char* name)
{
    // The index found is returned as the rule value, so this order must match the rule constants.
    // A null or unknown name gives kZero, whose result is a zero vector.
    static const char* const kNames[] = {"zero", "randomSprayUp", "randomBurstUp", "randomSphere", "randomBox"};
    for (int32_t i = 0; name && i < 5; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return kZero;
}

// The rule only picks a direction: the shape vector is turned into world space, normalised, then
// given its own random length. A uniform change of shape scale therefore has no effect on speed;
// only the magnitude values do.
void Emitter::V4AttrCreate::Apply(V4* array, int32_t index, const VintraMath::Mat44& world) const
{
    static const V4 kUp(0.0f, 0.25f, 0.0f, 1.0f);
    static const V4 kConeFactor(1.0f, 1.25f, 1.0f, 0.0f);
    static const V4 kConeOffset(0.0f, 1.75f, 0.0f, 1.0f);
    static const V4 kSprayScale(0.75f, 0.75f, 0.75f, 1.0f);
    static const V4 kBurstScale(1.5f, 0.5f, 1.5f, 1.0f);

    const V4 s = VintraMath::V4MulAdd(triggerRandom, shapeScaleVar, shapeScale);
    V4 d(0.0f, 0.0f, 0.0f, 1.0f);
    switch (rule) {
    case kRandomSprayUp:
        // Even counts go straight up, odd counts take a random direction in the cone below.
        if ((SprayCount()++ & 1) == 0) {
            d = VintraMath::V4Mul(s, kUp);
            break;
        }
        // Before scaling, y runs from 1.75 − 1.25 = 0.5 to 3.0 while x and z stay within ±1, so
        // the spray always has an upward part when the shape scale is positive.
        d = VintraMath::V4Mul(s, VintraMath::V4Mul(VintraMath::V4MulAdd(RandomV4Range(-1.0f, 1.0f), kConeFactor, kConeOffset), kSprayScale));
        break;
    case kRandomBurstUp:
        // Same draw as the spray, but flattened: y becomes 0.25 to 1.5 and x and z reach ±1.5,
        // which opens the cone.
        d = VintraMath::V4Mul(s, VintraMath::V4Mul(VintraMath::V4MulAdd(RandomV4Range(-1.0f, 1.0f), kConeFactor, kConeOffset), kBurstScale));
        break;
    case kRandomSphere: d = VintraMath::V4Mul(s, CreatePointInSphere()); break;
    case kRandomBox: {
        const V4 r = RandomV4Range(-1.0f, 1.0f);
        d = VintraMath::V4Mul(s, V4(r[0], r[1], r[2], 1.0f));
        break;
    }
    default: break;
    }
    V4 v = ParticleTurn(d, world);
    const float lengthSq = VintraMath::V4Dot3(v, v);
    // A zero vector has no direction and stays zero. Otherwise one Newton step sharpens the
    // estimate: for lengthSq 4 and y0 0.49, y is 0.49 + 0.5 · (0.49 − 0.4706) ≈ 0.4997, close to
    // the exact 0.5.
    if (lengthSq > 0.0f) {
        const float y0 = ApproxRsqrt(lengthSq);
        const float y = y0 + 0.5f * (y0 - lengthSq * y0 * y0 * y0);
        v = VintraMath::V4Mul(v, VintraMath::V4Splat(y));
    }
    const float length = magnitudeScale + VintraMath::RandomRange(0.0f, 1.0f) * magnitudeScaleVar;
    array[index] = VintraMath::V4Mul(v, VintraMath::V4Splat(length));
}

// ---------------------------------------------------------------------------
// The emitter

void Emitter::AddFloatRule(int32_t channel, float minimum, float maximum) { floatRules.push_back({channel, minimum, maximum}); }

void Emitter::AddV4Rule(int32_t channel, int32_t rule, const V4& shapeScale, const V4& shapeScaleVar, float magnitudeScale,
                        float magnitudeScaleVar)
{
    V4AttrCreate r;
    r.shapeScale = shapeScale;
    r.shapeScaleVar = shapeScaleVar;
    r.rule = rule;
    r.magnitudeScale = magnitudeScale;
    r.magnitudeScaleVar = magnitudeScaleVar;
    r.channel = channel;
    // Until the next Trigger draws a factor, the rule uses shapeScale without variation.
    r.triggerRandom = VintraMath::V4Zero();
    v4Rules.push_back(r);
}

void Emitter::Trigger()
{
    emitted = 0;
    carry = 0.0f;
    for (V4AttrCreate& r : v4Rules)
        r.triggerRandom = RandomV4Range(-1.0f, 1.0f);
    totalRandom = VintraMath::RandomRange(-1.0f, 1.0f);
    rateRandom = VintraMath::RandomRange(-1.0f, 1.0f);
    periodClock = 0.0f;
    xform.Trigger();
    // The cast drops the fraction towards zero: totalVar 10, totalRandom −0.55 and totalToEmit 100
    // give −5 + 100 = 95.
    limit = int32_t(float(totalVar) * totalRandom) + totalToEmit;
}

// Returns the particles due, including the carry, but does not store the remainder; the caller
// must write carry back or the old fraction is counted again.
float Emitter::Owed(float dt)
{
    const float n = (rate + rateVar * rateRandom) * dt + carry;
    // Tested after n is computed, so a new rateRandom takes effect on the next call. The same
    // factor also stretches or shortens the period.
    if (periodClock > rateRandom * randomPeriodVar + randomPeriod) {
        periodClock = 0.0f;
        rateRandom = VintraMath::RandomRange(-1.0f, 1.0f);
    }
    periodClock += dt;
    return n;
}

// Rules whose channel the bucket lacks are skipped. Float rules run before vector rules, each list
// in the order added, so a later rule on the same channel wins.
void Emitter::ApplyRules(Bucket& bucket, int32_t particle) const
{
    for (const FloatAttrCreate& r : floatRules)
        if (float* channel = bucket.FloatChannel(r.channel))
            channel[particle] = VintraMath::RandomRange(r.minimum, r.maximum);
    for (const V4AttrCreate& r : v4Rules)
        if (V4* channel = bucket.V4Channel(r.channel))
            r.Apply(channel, particle, xform.world);
}

int32_t Emitter::Emit(float dt, float time, Bucket& bucket)
{
    float n = Owed(dt);
    const int32_t k = int32_t(n);
    int32_t count = 0;
    for (int32_t i = 0; i < k && CanStillEmit() && bucket.liveCount < bucket.capacity; ++i) {
        const int32_t j = bucket.liveCount;
        GeneratePoint(bucket.pos[j], time);
        bucket.birth[j] = time;
        bucket.rand[j] = VintraMath::RandomRange(-1.0f, 1.0f);
        // Defaults go in before ApplyRules so that a rule can overwrite them.
        bucket.vel[j] = V4(0.0f, 0.0f, 0.0f, 1.0f);
        if (V4* ribbon = bucket.RibbonPoints(j))
            ribbon[0] = VintraMath::V4Zero();
        ApplyRules(bucket, j);
        bucket.pos[j] = EmitterPlace(bucket.pos[j], xform.world);
        n -= 1.0f;
        ++emitted;
        ++bucket.liveCount;
        ++count;
    }
    carry = n;
    return count;
}

// Each whole unit owed is one pass over the source range, not one particle. With c 2.5, count 3
// and room for 4, the passes make 3 and 1 particles and carry 0.5.
int32_t Emitter::ReEmit(float dt, float time, Bucket& destination, const Bucket& source, int32_t first, int32_t count)
{
    float c = Owed(dt);
    int32_t emittedHere = 0;
    int32_t b = count;
    while (c >= 1.0f && CanStillEmit()) {
        // b only shrinks. Once the destination is full the passes are empty but still use up c, so
        // no backlog builds as it does in Emit.
        b = std::min(b, std::max(0, destination.capacity - destination.liveCount));
        for (int32_t s = first; s < first + b; ++s) {
            const int32_t j = destination.liveCount;
            V4 offset = VintraMath::V4Zero();
            if (reemitType == kStickXZ) {
                offset = ParticleTurn(V4(0.0f, 0.1f, 0.0f, 0.0f), xform.world);
            } else if (reemitType == kGenPosition) {
                GeneratePoint(destination.pos[j], time);
                // The slot's position serves as scratch here. The offset is turned but not
                // translated, because the source position added below already places it.
                offset = ParticleTurn(destination.pos[j], xform.world);
            }
            destination.birth[j] = time;
            destination.rand[j] = VintraMath::RandomRange(-1.0f, 1.0f);
            if (destination.vel) {
                const V4 from = source.vel ? source.vel[s] : VintraMath::V4Zero();
                if (reemitType == kInherit)
                    destination.vel[j] = from;
                else if (reemitType == kBounce)
                    destination.vel[j] = VintraMath::V4Mul(from, V4(1.0f, -1.0f, 1.0f, 1.0f));
                else
                    destination.vel[j] = VintraMath::V4Zero();
            }
            ApplyRules(destination, j);
            // Written after the rules, so it replaces anything they put in the position.
            destination.pos[j] = VintraMath::V4Add(offset, source.pos[s]);
            ++destination.liveCount;
            ++emitted;
            ++emittedHere;
        }
        c -= 1.0f;
    }
    carry = c;
    return emittedHere;
}

int32_t Emitter::GetApproxSizeInBytes() const
{
    int32_t keys = 0;
    const XformCurve& track = xform.curve;
    if (track.position)
        keys += track.position->Count();
    if (track.rotation)
        keys += track.rotation->Count();
    if (track.scale)
        keys += track.scale->Count();
    // An estimate: 2 float rules, 1 vector rule and 10 curve keys give 480 + 32 + 64 + 320 = 896.
    return 480 + 16 * int32_t(floatRules.size()) + 64 * int32_t(v4Rules.size()) + 32 * keys;
}

// ---------------------------------------------------------------------------
// Shapes

void XZPlaneEmitter::GeneratePoint(V4& out, float)
{
    const V4 u = EmitterUnitDraw();
    out = V4(u[0] - 0.5f, 0.0f, u[2] - 0.5f, 0.0f);
}

void BoxEmitter::GeneratePoint(V4& out, float)
{
    const V4 u = EmitterUnitDraw();
    out = V4(u[0] - 0.5f, u[1] - 0.5f, u[2] - 0.5f, 0.0f);
}

void SphereEmitter::GeneratePoint(V4& out, float) { out = CreatePointInSphere(); }

void SphereSurfaceEmitter::GeneratePoint(V4& out, float)
{
    const V4 p = CreatePointInSphere();
    // Dividing by the length pushes the point out to radius 0.5, as closely as the unrefined
    // estimate allows.
    out = VintraMath::V4Mul(p, VintraMath::V4Splat(ApproxRsqrt(VintraMath::V4Dot3(p, p)) * 0.5f));
}

void LineEmitter::GeneratePoint(V4& out, float)
{
    const V4 u = EmitterUnitDraw();
    // One factor for all three axes keeps the point on the segment: 0 gives end, 1 gives start.
    const V4 p = VintraMath::V4MulAdd(VintraMath::V4Sub(start, end), VintraMath::V4SplatX(u), end);
    out = V4(p[0], p[1], p[2], 0.0f);
}

void PointEmitter::GeneratePoint(V4& out, float) { out = VintraMath::V4Zero(); }

void CircleEmitter::SetAngle(float radians) { angle = EmitterClampAngle(radians, fullCircle); }

void CircleEmitter::GeneratePoint(V4& out, float)
{
    if (angle >= fullCircle) {
        out = VintraMath::V4Mul(EmitterDiscPoint(), VintraMath::V4Splat(0.5f));
        return;
    }
    const float theta = VintraMath::RandomRange(0.0f, angle);
    const V4 u = EmitterUnitDraw();
    out = V4(0.5f * u[0] * std::cos(theta), 0.0f, 0.5f * u[2] * std::sin(theta), 0.0f);
}

void CircleSurfaceEmitter::SetAngle(float radians) { angle = EmitterClampAngle(radians, fullCircle); }

void CircleSurfaceEmitter::GeneratePoint(V4& out, float)
{
    if (angle >= fullCircle) {
        const V4 p = EmitterDiscPoint();
        out = VintraMath::V4Mul(p, VintraMath::V4Splat(ApproxRsqrt(VintraMath::V4Dot3(p, p)) * 0.5f));
        return;
    }
    const float theta = VintraMath::RandomRange(0.0f, angle);
    // The arc starts on +X and turns towards +Z; an angle of π/2 covers (0.5, 0, 0) to (0, 0,
    // 0.5).
    out = V4(0.5f * std::cos(theta), 0.0f, 0.5f * std::sin(theta), 0.0f);
}

// ---------------------------------------------------------------------------
// Heat

HeatEmitter::~HeatEmitter() { ReleaseSource(); }

// The hash and queue are owned here, the source bucket is not. Nulling both pointers lets
// SetSource and the destructor each call this without freeing twice.
void HeatEmitter::ReleaseSource()
{
    delete hash;
    hash = nullptr;
    DeleteArray(queue);
    queue = nullptr;
}

// A null bucket leaves no queue, which turns Ignite and Emit into no-ops. Both callbacks are
// cleared, so set them after this call.
void HeatEmitter::SetSource(Bucket* bucket, Emitter* emitter)
{
    ReleaseSource();
    sourceBucket = bucket;
    sourceEmitter = emitter;
    if (bucket) {
        hash = new BucketHash;
        hash->Init(kHashCells, bucket);
        queue = NewArray<int32_t>(kQueueSize, 4, __FILE__, __LINE__);
        queue[0] = -1;
    }
    queueLength = 0;
    burn = nullptr;
    idle = nullptr;
}

void HeatEmitter::ClearQueue()
{
    queue[0] = -1;
    queueLength = 0;
}

bool HeatEmitter::Ignite(int32_t particle, float value)
{
    // One entry is held back for the −1 that ends the queue.
    if (!queue || particle < 0 || queueLength >= kQueueSize - 1)
        return false;
    if (heat.size() <= size_t(particle))
        heat.resize(size_t(particle) + 1, 0.0f);
    heat[size_t(particle)] = value;
    queue[queueLength++] = particle;
    queue[queueLength] = -1;
    return true;
}

// Cooling is per call, not per second, as the time step is ignored. A particle ignited at 100
// burns for four calls, 25 each, giving up to kBurst particles a call.
int32_t HeatEmitter::Emit(float, float time, Bucket& bucket)
{
    if (!queue || !sourceBucket)
        return 0;
    if (queue[0] == -1) {
        queue[0] = -1;
        return 0;
    }
    int32_t emittedHere = 0;
    for (int32_t q = 0; q < kQueueSize && queue[q] != -1; ++q) {
        const int32_t s = queue[q];
        // Burnt-out particles stay queued with heat −1 and are passed over here.
        if (size_t(s) >= heat.size() || !(heat[size_t(s)] > 0.0f) || s >= sourceBucket->capacity)
            continue;
        for (int32_t burst = 0; burst < kBurst; ++burst) {
            // A full bucket ends the call before this particle cools. If nothing was spawned at
            // all, the queue is dropped and the fire goes out.
            if (bucket.liveCount >= bucket.capacity) {
                if (emittedHere == 0)
                    ClearQueue();
                return emittedHere;
            }
            const int32_t j = bucket.liveCount;
            // Birth is set up to 5 back in time, so a burst starts with mixed ages.
            if (bucket.birth)
                bucket.birth[j] = time - VintraMath::RandomRange(0.0f, 5.0f);
            ApplyRules(bucket, j);
            bucket.pos[j] = sourceBucket->pos[s];
            ++bucket.liveCount;
            ++emitted;
            ++emittedHere;
        }
        float& h = heat[size_t(s)];
        h -= 25.0f;
        if (h <= 0.0f) {
            h = -1.0f;
            const V4 at = EmitterPlace(sourceBucket->pos[s], xform.world);
            // The queue grows while the outer loop walks it, so neighbours added here are reached
            // in this same call; the limit keeps space for the end mark.
            const int32_t room = std::min(kBurst, kQueueSize - 1 - queueLength);
            if (hash && room > 0) {
                int32_t near[kBurst];
                const int32_t found = hash->FindInRadius(0.25f, at, near, room, queue);
                for (int32_t i = 0; i < found; ++i)
                    queue[queueLength++] = near[i];
                queue[queueLength] = -1;
            }
        }
        if (burn) {
            const V4& p = sourceBucket->pos[s];
            burn(p[0], p[1], p[2]);
        }
    }
    // Reached when queued particles gave nothing. Clearing the queue makes later calls return
    // early, so idle fires once until something is ignited again.
    if (emittedHere == 0) {
        if (idle)
            idle();
        ClearQueue();
    }
    return emittedHere;
}

} // namespace Morvek::fx
