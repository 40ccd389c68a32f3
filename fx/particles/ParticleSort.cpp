/*
 * Rebuilds a bucket's draw order on each call: the index array is reset to 0 … n − 1 and then
 * sorted by the key that the sort bits of the flags select. Distance and birth-time sorts run
 * directly, while the colour sorts go through two helpers that turn the reverse and per-particle
 * choices into template arguments. The particle arrays themselves are only read.
 */
#include "fx/particles/Bucket.h"
#include "fx/particles/ParticleSort.h"

namespace Morvek::fx {

using VintraMath::V4;

namespace {

// The colour sorts keep one object per combination, refilled on every call
// (the sort runs on the main thread only) and copied into the sort.
template <template <unsigned, unsigned> class Sort, unsigned Reverse, unsigned PerParticle>
void SortByColourWith(int32_t* order, int32_t count, float time, float recip, const float* rands, const float* births,
                      const LinearTimeCurveWithVariance<V4>* curve)
{
    // Holds the pointers of the last call between sorts, so all five fields have to be set again
    // before each use.
    static Sort<Reverse, PerParticle> functor;
    functor.time = time;
    functor.recipTime = recip;
    functor.rand = rands;
    functor.birth = births;
    functor.curve = curve;
    ParticleSort(order, order + count, Sort<Reverse, PerParticle>(functor));
}

template <template <unsigned, unsigned> class Sort>
void SortByColourKey(bool reverse, bool perParticle, int32_t* order, int32_t count, float time, float recip,
                     const float* rands, const float* births, const LinearTimeCurveWithVariance<V4>* curve)
{
    if (reverse)
        perParticle ? SortByColourWith<Sort, 1, 1>(order, count, time, recip, rands, births, curve)
                    : SortByColourWith<Sort, 1, 0>(order, count, time, recip, rands, births, curve);
    else
        perParticle ? SortByColourWith<Sort, 0, 1>(order, count, time, recip, rands, births, curve)
                    : SortByColourWith<Sort, 0, 0>(order, count, time, recip, rands, births, curve);
}

} // namespace

void BucketSharedData::SortParticles(const V4& cameraPos, float time, const V4* positions, const float* births,
                                     const float* rands)
{
    const int32_t n = liveCount;
    if (n <= 0 || !order)
        return;
    // Starting from the identity means a sort type of 0 or above 10 draws in slot order, not in
    // the order of an earlier call.
    for (int32_t i = 0; i < n; ++i)
        order[i] = i;
    const uint32_t type = (flags & kSortMask) >> kSortShift;
    switch (type) {
    case kSortBackToFront:
        ParticleSort(order, order + n, BackToFrontSort{&cameraPos, positions});
        return;
    case kSortFrontToBack:
        ParticleSort(order, order + n, FrontToBackSort{&cameraPos, positions});
        return;
    case kSortYoungToOld:
        ParticleSort(order, order + n, LifetimeSort<0u>{births});
        return;
    case kSortOldToYoung:
        ParticleSort(order, order + n, LifetimeSort<1u>{births});
        return;
    default:
        break;
    }
    if (type < kSortAlpha || type > kSortAlphaPlusRedInv)
        return;
    const bool perParticle = (flags & kColorPerParticle) != 0;
    // The colour types come in pairs from 5 on, the second of each being the reversed one: 7 gives
    // 2 % 2 = 0, ascending red, and 8 gives 1, descending red.
    const bool reverse = (type - kSortAlpha) % 2 == 1;
    // Scales a particle's age to the effect time: at time 4 a birth of 3 gives (4 − 3) × 0.25 =
    // 0.25. The fallback of 1 avoids dividing by zero at the start.
    const float recip = time > 0.0f ? 1.0f / time : 1.0f;
    if (type <= kSortAlphaInv)
        SortByColourKey<AlphaSort>(reverse, perParticle, order, n, time, recip, rands, births, &color);
    else if (type <= kSortRedInv)
        SortByColourKey<RedSort>(reverse, perParticle, order, n, time, recip, rands, births, &color);
    else
        SortByColourKey<AlphaPlusRedSort>(reverse, perParticle, order, n, time, recip, rands, births, &color);
}

} // namespace Morvek::fx
