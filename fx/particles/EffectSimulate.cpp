/*
 * Moves an effect's particles forward by one time step and rebuilds the box that encloses them.
 * SimulateEffect refreshes the transform, then takes each bucket through fields, erasers, movement
 * and ribbon data, in that order. The bucket boxes merge into one SimBox, which SimStoreBounds
 * turns into the effect's centre and half extents. UpdateEffectBBox gathers the same bounds from
 * the particles where they stand, without moving or erasing them.
 */
#include "fx/particles/Effect.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"
#include "fx/particles/ParticleMath.h"

#include <algorithm>
#include <cfloat>

namespace Morvek::fx {

using VintraMath::V4;

namespace {

// Keeps the emitter's w lane of a position and takes x, y and z from moved.
V4 SimKeepW(const V4& moved, const V4& original)
{
    // Lanes with all bits set come from moved and the zero lane from original, so w survives bit
    // for bit whatever the velocity holds in its own w.
    static const V4 xyz = VintraMath::V4FromBits(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u);
    return VintraMath::V4Select(xyz, moved, original);
}

// The box starts inside out, so the first merge replaces both corners, and a bucket without live
// particles, which reports the same inverted corners, changes nothing.
struct SimBox {
    V4 min = VintraMath::V4Splat(FLT_MAX);
    V4 max = VintraMath::V4Splat(-FLT_MAX);
    V4 largestExtent = VintraMath::V4Zero();
};

// The bounds of one bucket's particles where they stand.
void SimGatherBucket(const BucketSharedData& bucket, const V4& extent, const VintraMath::Mat44& w, V4& lo, V4& hi)
{
    lo = VintraMath::V4Splat(FLT_MAX);
    hi = VintraMath::V4Splat(-FLT_MAX);
    const V4* pos = bucket.pos;
    const int32_t n = bucket.liveCount;
    // World-space positions are used as they stand. The others are mapped first and widened
    // afterwards, because the extent is already in world units.
    if (bucket.flags & BucketSharedData::kWorldSpace) {
        for (int32_t i = 0; i < n; ++i) {
            lo = VintraMath::V4Min(lo, VintraMath::V4Sub(pos[i], extent));
            hi = VintraMath::V4Max(hi, VintraMath::V4Add(pos[i], extent));
        }
        return;
    }
    const V4 r0 = w.RowV4(0), r1 = w.RowV4(1), r2 = w.RowV4(2), r3 = w.RowV4(3);
    for (int32_t i = 0; i < n; ++i) {
        const V4 q = ParticleMapPoint(r0, r1, r2, r3, pos[i]);
        lo = VintraMath::V4Min(lo, VintraMath::V4Sub(q, extent));
        hi = VintraMath::V4Max(hi, VintraMath::V4Add(q, extent));
    }
}

bool SimBoxEmpty(const SimBox& box)
{
    // Exact comparison is enough here: the starting values are still in place when no particle was
    // merged.
    const bool minEmpty = box.min[0] == FLT_MAX && box.min[1] == FLT_MAX && box.min[2] == FLT_MAX;
    const bool maxEmpty = box.max[0] == -FLT_MAX && box.max[1] == -FLT_MAX && box.max[2] == -FLT_MAX;
    return minEmpty || maxEmpty;
}

VintraMath::Vec4 SimVec(const V4& v) { return VintraMath::Vec4(v[0], v[1], v[2], v[3]); }

void SimStoreBounds(EffectSharedData& effect, const SimBox& box, const VintraMath::Mat44& w)
{
    const V4 position = w.RowV4(3);
    // With no particles the bounds sit at the effect's position with the largest bucket extent as
    // their size, so they do not collapse to a point.
    if (SimBoxEmpty(box)) {
        effect.boundsExtents = SimVec(box.largestExtent);
        effect.boundsCentre = SimVec(position);
        return;
    }
    // The effect's own position is always taken in. Particles spanning x 2 to 6 around an effect
    // at x 0 give lo 0 and hi 6, so the half extent is 3 and the centre is 3.
    const V4 lo = VintraMath::V4Min(box.min, position);
    const V4 hi = VintraMath::V4Max(box.max, position);
    const V4 half = VintraMath::V4Abs(VintraMath::V4Mul(VintraMath::V4Sub(hi, lo), VintraMath::V4Splat(0.5f)));
    effect.boundsExtents = VintraMath::Vec4(half[0], half[1], half[2], 1.0f);
    effect.boundsCentre = SimVec(VintraMath::V4Mul(VintraMath::V4Add(hi, lo), VintraMath::V4Splat(0.5f)));
}

float SimLargest(const V4& scale) { return std::max(scale[0], std::max(scale[1], scale[2])); }

} // namespace

V4 WorldScale(const VintraMath::Mat44& world)
{
    // The row lengths of the matrix are the scale along each axis. The w lane only repeats s0, and
    // the step it is multiplied with has 0 there.
    const float s0 = FxLength3(world.RowV4(0)), s1 = FxLength3(world.RowV4(1)), s2 = FxLength3(world.RowV4(2));
    return V4(s0, s1, s2, s0);
}

V4 BucketExtent(const BucketSharedData& bucket, float largestWorldScale)
{
    // Takes the largest base plus variance of lanes 1 and 2 over the three scale envelopes, then
    // widens it by the anchor offset. With m 2, an anchor of length 0.5 and a world scale of 3,
    // the extent is 2 * (0.5 + 0.5) * 3 = 6.
    float m = -FLT_MAX;
    for (const TwoKeysWithVariance* s : {&bucket.scaleX, &bucket.scaleY, &bucket.scaleZ}) {
        m = std::max(m, s->base[1] + s->variance[1]);
        m = std::max(m, s->base[2] + s->variance[2]);
    }
    const float a = FxLength3(bucket.anchor);
    return VintraMath::V4Splat(m * (0.5f + a) * largestWorldScale);
}

void SimulateBucket(BucketSharedData& bucket, float step, float time, const V4& worldScale, V4& boundsMin, V4& boundsMax,
                    const V4& extent, const VintraMath::Mat44& world)
{
    const V4 d(step, step, step, 0.0f);
    if (bucket.flags & BucketSharedData::kFieldsInTask) {
        // Old velocities are dropped before the fields run, so only what the fields add in this
        // step moves the particles.
        if (bucket.flags & BucketSharedData::kZeroVelocity)
            for (int32_t i = 0; i < bucket.liveCount; ++i)
                bucket.vel[i] = VintraMath::V4Zero();
        for (int32_t f = 0; f < bucket.fields.Count(); ++f) {
            FieldBase* field = bucket.FieldAt(f);
            // A collision-plane field keeps the transform and plane the advance step gave it.
            if (field->type != FieldBase::kCollisionPlaneField)
                field->xform.Refresh(time);
            bucket.fieldWorkCount += FieldBase::apply(field, bucket.vel, bucket.pos, bucket.liveCount, d);
        }
    }
    // The count is kept before erasers lower it. Each eraser then works on the count the previous
    // one returned.
    bucket.preEraseCount = bucket.liveCount;
    for (int32_t e = 0; e < bucket.erasers.Count(); ++e) {
        Eraser* eraser = bucket.EraserAt(e);
        eraser->xform.Refresh(time);
        bucket.liveCount = Eraser::apply(eraser, time, bucket.liveCount, bucket.birth, bucket.rand, bucket.pos, bucket.vel,
                                         bucket.ribbon, bucket.ribbonLength);
    }
    V4 lo = VintraMath::V4Splat(FLT_MAX), hi = VintraMath::V4Splat(-FLT_MAX);
    V4* pos = bucket.pos;
    const V4* vel = bucket.vel;
    const int32_t n = bucket.liveCount;
    if (bucket.flags & BucketSharedData::kWorldSpace) {
        // No matrix is applied to these positions later, so the effect's scale has to enter
        // through the step: velocity 3, step 0.5 and scale 2 move a particle by 3. Local buckets
        // get the scale from the world matrix instead.
        const V4 scaledStep = VintraMath::V4Mul(worldScale, d);
        for (int32_t i = 0; i < n; ++i) {
            const V4 p = SimKeepW(VintraMath::V4MulAdd(vel[i], scaledStep, pos[i]), pos[i]);
            pos[i] = p;
            lo = VintraMath::V4Min(lo, VintraMath::V4Sub(p, extent));
            hi = VintraMath::V4Max(hi, VintraMath::V4Add(p, extent));
        }
    } else {
        const V4 r0 = world.RowV4(0), r1 = world.RowV4(1), r2 = world.RowV4(2), r3 = world.RowV4(3);
        for (int32_t i = 0; i < n; ++i) {
            const V4 p = SimKeepW(VintraMath::V4MulAdd(vel[i], d, pos[i]), pos[i]);
            pos[i] = p;
            const V4 q = ParticleMapPoint(r0, r1, r2, r3, p);
            lo = VintraMath::V4Min(lo, VintraMath::V4Sub(q, extent));
            hi = VintraMath::V4Max(hi, VintraMath::V4Add(q, extent));
        }
    }
    boundsMin = lo;
    boundsMax = hi;
    // Ribbon data comes last because it needs the survivors at their new positions.
    bucket.UpdateRibbonData(bucket.pos, bucket.ribbon);
}

void SimulateEffect(EffectSharedData& effect)
{
    effect.RefreshTransform();
    // One copy of the refreshed matrix serves all the buckets and the stored bounds, so they agree
    // with each other.
    const VintraMath::Mat44 w = effect.world;
    const V4 scale = WorldScale(w);
    const float largest = SimLargest(scale);
    SimBox box;
    for (int i = 0; i < effect.bucketCount; ++i) {
        BucketSharedData* bucket = effect.buckets[i].bucket;
        if (!bucket)
            continue;
        const V4 e = BucketExtent(*bucket, largest);
        V4 lo, hi;
        SimulateBucket(*bucket, effect.timeStep, effect.time, scale, lo, hi, e, w);
        // Buckets without live particles count here too, which gives an empty effect its size in
        // SimStoreBounds.
        box.largestExtent = VintraMath::V4Max(box.largestExtent, e);
        box.min = VintraMath::V4Min(box.min, lo);
        box.max = VintraMath::V4Max(box.max, hi);
    }
    SimStoreBounds(effect, box, w);
}

void UpdateEffectBBox(EffectSharedData& effect)
{
    effect.RefreshTransform();
    const VintraMath::Mat44 w = effect.world;
    const float largest = SimLargest(WorldScale(w));
    SimBox box;
    for (int i = 0; i < effect.bucketCount; ++i) {
        const BucketSharedData* bucket = effect.buckets[i].bucket;
        if (!bucket)
            continue;
        const V4 e = BucketExtent(*bucket, largest);
        V4 lo, hi;
        SimGatherBucket(*bucket, e, w, lo, hi);
        box.largestExtent = VintraMath::V4Max(box.largestExtent, e);
        box.min = VintraMath::V4Min(box.min, lo);
        box.max = VintraMath::V4Max(box.max, hi);
    }
    SimStoreBounds(effect, box, w);
}

} // namespace Morvek::fx
