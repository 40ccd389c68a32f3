// The comparison objects a bucket sorts its draw order with: by squared
// distance to the camera, by birth time, and by the alpha, red or red plus
// alpha of the bucket's colour curve, each either way. Each answers whether
// particle a is drawn before particle b; only the 32-bit indices move.
#pragma once

#include "fx/particles/EffectCurves.h"

#include "JovTech/Core/LibJOV/math/V4.h"

#include <algorithm>
#include <cstdint>

namespace Morvek::fx {

// The draw-order sort types (bucket flag bits 5–9); 0 and 11–31 leave the order alone.
enum BucketSortType : uint32_t {
    kSortOff = 0,
    kSortBackToFront = 1,
    kSortFrontToBack = 2,
    kSortYoungToOld = 3,
    kSortOldToYoung = 4,
    kSortAlpha = 5,
    kSortAlphaInv = 6,
    kSortRed = 7,
    kSortRedInv = 8,
    kSortAlphaPlusRed = 9,
    kSortAlphaPlusRedInv = 10,
};

inline float SortDistanceSq(const VintraMath::V4& camera, const VintraMath::V4& p)
{
    const VintraMath::V4 d = VintraMath::V4Sub(camera, p);
    return VintraMath::V4Dot3(d, d);
}

struct FrontToBackSort {
    const VintraMath::V4* camera;
    const VintraMath::V4* pos;
    bool operator()(int32_t a, int32_t b) const { return SortDistanceSq(*camera, pos[a]) < SortDistanceSq(*camera, pos[b]); }
};

struct BackToFrontSort {
    const VintraMath::V4* camera;
    const VintraMath::V4* pos;
    bool operator()(int32_t a, int32_t b) const { return SortDistanceSq(*camera, pos[b]) < SortDistanceSq(*camera, pos[a]); }
};

// Flag 0: the latest birth first; flag 1: the earliest first.
template <unsigned OldestFirst>
struct LifetimeSort {
    const float* birth;
    bool operator()(int32_t a, int32_t b) const { return OldestFirst ? birth[a] < birth[b] : birth[a] > birth[b]; }
};

// The colour keys: value(t) + rand × variance(t) of the bucket's colour
// curve, t the effect time T, or (T − birth) × reciprocal time with the
// per-particle flag. Reverse swaps the operands.
template <class Key, unsigned Reverse, unsigned PerParticle>
struct ColourSort {
    float recipTime = 0.0f;
    float time = 0.0f;
    const float* rand = nullptr;
    const float* birth = nullptr;
    const LinearTimeCurveWithVariance<VintraMath::V4>* curve = nullptr;

    float KeyOf(int32_t i) const
    {
        const float t = PerParticle ? (time - birth[i]) * recipTime : time;
        return Key::Of(curve->Eval(t, rand[i]));
    }
    bool operator()(int32_t a, int32_t b) const { return Reverse ? KeyOf(b) < KeyOf(a) : KeyOf(a) < KeyOf(b); }
};

struct SortKeyAlpha {
    static float Of(const VintraMath::V4& c) { return c[3]; }
};
struct SortKeyRed {
    static float Of(const VintraMath::V4& c) { return c[0]; }
};
struct SortKeyAlphaPlusRed {
    static float Of(const VintraMath::V4& c) { return c[0] + c[3]; }
};

template <unsigned Reverse, unsigned PerParticle>
using AlphaSort = ColourSort<SortKeyAlpha, Reverse, PerParticle>;
template <unsigned Reverse, unsigned PerParticle>
using RedSort = ColourSort<SortKeyRed, Reverse, PerParticle>;
template <unsigned Reverse, unsigned PerParticle>
using AlphaPlusRedSort = ColourSort<SortKeyAlphaPlusRed, Reverse, PerParticle>;

// Sorts the index range [first, last) with the functor (an introsort: no
// defined order among equal keys).
template <class Functor>
void ParticleSort(int32_t* first, int32_t* last, const Functor& functor)
{
    std::sort(first, last, functor);
}

} // namespace Morvek::fx
