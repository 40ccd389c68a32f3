// The time curves the effect objects animate with, and the effects' random
// generator:
// - Curve: key-framed records (authored time, its variance, the time in
//   force, a value) re-randomised at every trigger; read forward by
//   CurveIteratorFwdSequential with a linear, spline or quaternion blend;
// - XformCurve: the position, rotation and scale curves of one transform
//   track, optionally looping, evaluated into a matrix; AnimatedXform wraps
//   it with the owner's matrices;
// - LinearTimeCurve: keys of (value, time, reciprocal step) evaluated with
//   a clamp to the keyed range; LinearTimeCurveWithVariance pairs a curve
//   with its variance curve;
// - TwoKeysWithVariance: an envelope from an initial to a final value;
// - RandomV4: the four-lane generator the emitters draw from.
// Plain data plus evaluation code, without locks.
#pragma once

#include "JovTech/Core/LibJOV/JovRefHashtable.h"
#include "JovTech/Core/LibJOV/NewArray.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/V4.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

namespace Def {
struct FieldHandle;
}

namespace Morvek::fx {

// ---------------------------------------------------------------------------
// Key-framed curves

// One 32-byte key record. A curve is the address of its first record and
// owns nothing; the first record's first word holds the key count.
template <class T>
struct alignas(16) Curve {
    int32_t count;       // meaningful in the first record only
    float baseTime;      // the authored key time
    float timeVariance;  // the authored randomisation of the key time
    float time;          // the key time in force, set by Trigger
    T value;

    int32_t Count() const { return count; }
    Curve& Record(int32_t i) { return this[i]; }
    const Curve& Record(int32_t i) const { return this[i]; }

    // Re-randomises every key time (base + variance × RandomRange(−1, 1), at
    // least 0; one draw of the global generator per key), then sorts.
    void Trigger();
    // Orders the records by time in force; equal times keep their order.
    void Sort();
};
static_assert(sizeof(Curve<VintraMath::V4>) == 32 && sizeof(Curve<VintraMath::Quat>) == 32);

struct CurveLerp {};
struct CurveSpline {};
struct CurveSlerp {};

// Reads a curve forward: the key index only counts up until Reset, so an
// increasing time costs O(1) a step and a time running backwards
// extrapolates the current segment.
template <class T, class Interp>
struct CurveIteratorFwdSequential {
    Curve<T>* curve = nullptr;
    int32_t index = 0;

    void Bind(Curve<T>* c) { curve = c; index = 0; }
    void Reset() { index = 0; }
    // The curve's value at t into out; out untouched without a curve.
    void Eval(T& out, float t);
};

// The position, rotation and scale records of one transform track back to
// back in one 16-byte aligned block; a curve without keys takes no record.
class XformCurveConstantCurve {
public:
    // A block for the three key counts: each curve with keys has its count in
    // its first record and that record's times zeroed. Null when all are 0.
    static XformCurveConstantCurve* Create(int32_t positionKeys, int32_t rotationKeys, int32_t scaleKeys);
    static void Destroy(XformCurveConstantCurve* block);
    // The same built in memory of AllocationSize bytes (16-byte aligned) the caller owns.
    static XformCurveConstantCurve* Construct(void* memory, int32_t positionKeys, int32_t rotationKeys, int32_t scaleKeys);
    static size_t AllocationSize(int32_t positionKeys, int32_t rotationKeys, int32_t scaleKeys)
    {
        return size_t(kHeaderBytes + ByteSize(positionKeys, rotationKeys, scaleKeys));
    }
    bool HasCounts(int32_t p, int32_t r, int32_t s) const { return mPositionKeys == p && mRotationKeys == r && mScaleKeys == s; }
    static int32_t ByteSize(int32_t positionKeys, int32_t rotationKeys, int32_t scaleKeys)
    {
        return (positionKeys + rotationKeys + scaleKeys) * 32;
    }

    // Each null when that curve has no keys.
    Curve<VintraMath::V4>* Position() { return mPositionKeys > 0 ? reinterpret_cast<Curve<VintraMath::V4>*>(Records()) : nullptr; }
    Curve<VintraMath::Quat>* Rotation()
    {
        return mRotationKeys > 0 ? reinterpret_cast<Curve<VintraMath::Quat>*>(Records() + 32 * mPositionKeys) : nullptr;
    }
    Curve<VintraMath::V4>* Scale()
    {
        return mScaleKeys > 0 ? reinterpret_cast<Curve<VintraMath::V4>*>(Records() + 32 * (mPositionKeys + mRotationKeys))
                              : nullptr;
    }
    int32_t ByteSize() const { return ByteSize(mPositionKeys, mRotationKeys, mScaleKeys); }

private:
    XformCurveConstantCurve(int32_t p, int32_t r, int32_t s) : mPositionKeys(p), mRotationKeys(r), mScaleKeys(s) {}
    unsigned char* Records() { return reinterpret_cast<unsigned char*>(this) + kHeaderBytes; }

    static constexpr int32_t kHeaderBytes = 16;
    int32_t mPositionKeys, mRotationKeys, mScaleKeys, mPad = 0;
};

// One transform track: five iterators over the position, rotation and scale
// curves, an optional loop and the shared key storage.
struct XformCurve {
    enum : uint32_t { kSmoothing = 0x1, kLooping = 0x2, kSizeShift = 2 };

    CurveIteratorFwdSequential<VintraMath::V4, CurveSpline> positionSpline;    // [0]
    CurveIteratorFwdSequential<VintraMath::V4, CurveLerp> positionLinear;      // [1]
    CurveIteratorFwdSequential<VintraMath::Quat, CurveSlerp> rotationSmooth;   // [2]
    CurveIteratorFwdSequential<VintraMath::Quat, CurveLerp> rotationLinear;    // [3]
    CurveIteratorFwdSequential<VintraMath::V4, CurveLerp> scaleLinear;         // [4]
    float loopStart = 0.0f;
    float loopLength = -1.0f;  // −1: the track does not loop
    uint32_t flags = 0;        // bit 0 smoothing, bit 1 looping, bits 2–31 storage bytes
    uint32_t storageKey = 0xFFFFFFFFu;
    XformCurveConstantCurve* storage = nullptr;
    Curve<VintraMath::V4>* position = nullptr;
    Curve<VintraMath::Quat>* rotation = nullptr;
    Curve<VintraMath::V4>* scale = nullptr;
    bool sharedStorage = false;   // storage is a reference in the shared animation-track table

    XformCurve() = default;
    ~XformCurve() { ReleaseShared(); }
    XformCurve(const XformCurve&) = delete;
    XformCurve& operator=(const XformCurve&) = delete;

    void Init(XformCurveConstantCurve* block, uint32_t key, int32_t byteSize, Curve<VintraMath::V4>* positionCurve,
              Curve<VintraMath::Quat>* rotationCurve, Curve<VintraMath::V4>* scaleCurve);
    // Gives back the reference on storage from the shared animation-track
    // table, when it holds one; the track then has no curves.
    void ReleaseShared();
    // Re-randomises the three curves, rewinds the iterators and the loop.
    void Trigger();
    // The transform at t (scale, then rotation, then translation); false with
    // out untouched when the track has no storage.
    bool Eval(VintraMath::Mat44& out, float t);

    bool Smoothing() const { return (flags & kSmoothing) != 0; }
    bool Looping() const { return (flags & kLooping) != 0; }
    int32_t StorageBytes() const { return int32_t(flags >> kSizeShift); }

private:
    void ResetIterators();
};

// The transform of an emitter, field or eraser: world = animated × base ×
// parent (the parent only when set); the owners compute world and inverse.
struct alignas(16) AnimatedXform {
    VintraMath::Mat44 world, inverseWorld, base, animated;
    XformCurve curve;
    const VintraMath::Mat44* parent = nullptr;

    AnimatedXform() = default;  // identity matrices, a track without storage

    void UpdateWorld();         // world = animated × base (× parent) and its affine inverse (identity when singular)
    void Refresh(float time);   // the track at time; world recomputed when the track gave a matrix or a parent is set
    void Trigger();             // re-randomises the track and recomputes world
};

// The effect manager's table of transform-track storage, shared by key
// with reference counts between the instances of one effect asset.
::JovRefHashtable& SharedAnimationTracks();

// ---------------------------------------------------------------------------
// Linear curves

// Keys of (value, time, reciprocal step), linear between them. Owns its keys.
template <class T>
class LinearTimeCurve {
public:
    struct Key {
        T value{};
        float time = 0.0f;
        float recipStep = 0.0f;  // 1 / (time − previous key's time); unused on key 0
    };

    int32_t capacity = 0;  // keys allocated
    int32_t last = -1;     // index of the last key in use; −1: no key
    Key* keys = nullptr;

    LinearTimeCurve() = default;
    ~LinearTimeCurve() { DeleteArray(keys); }
    LinearTimeCurve(const LinearTimeCurve& other) { CopyFrom(other); }
    LinearTimeCurve(LinearTimeCurve&& other) noexcept { Steal(other); }
    LinearTimeCurve& operator=(const LinearTimeCurve& other)
    {
        if (this != &other) {
            Free();
            CopyFrom(other);
        }
        return *this;
    }
    LinearTimeCurve& operator=(LinearTimeCurve&& other) noexcept
    {
        if (this != &other) {
            Free();
            Steal(other);
        }
        return *this;
    }

    // Below n keys: drops the keys (not copied) and allocates n fresh ones.
    // "last" is left as it is.
    void reserve(int32_t n)
    {
        if (capacity >= n)
            return;
        DeleteArray(keys);
        keys = nullptr;
        capacity = n;
        keys = NewArray<Key>(uint32_t(n), 16, __FILE__, __LINE__);
        for (int32_t i = 0; i < n; ++i)
            new (&keys[i]) Key();
    }

    // Key i = (time, value); raises "last" to i. The step to the previous key
    // is 1 / (time − its time) when the time is later, else the previous
    // key's step (no division by zero on equal times). Outside the capacity:
    // ignored.
    void set(int32_t i, float time, const T& value)
    {
        if (i < 0 || i >= capacity)
            return;
        if (last < i)
            last = i;
        keys[i].value = value;
        keys[i].time = time;
        if (i > 0)
            keys[i].recipStep = time > keys[i - 1].time ? 1.0f / (time - keys[i - 1].time) : keys[i - 1].recipStep;
    }

    // The value at t, t clamped to the keyed range; with no key out is left
    // untouched.
    void Eval(T& out, float t) const;
    T Eval(float t) const
    {
        T out{};
        Eval(out, t);
        return out;
    }

private:
    void Free()
    {
        DeleteArray(keys);
        keys = nullptr;
        capacity = 0;
        last = -1;
    }
    void CopyFrom(const LinearTimeCurve& other)
    {
        reserve(other.capacity);
        last = other.last;
        for (int32_t i = 0; i < other.capacity; ++i)
            keys[i] = other.keys[i];
    }
    void Steal(LinearTimeCurve& other)
    {
        capacity = std::exchange(other.capacity, 0);
        last = std::exchange(other.last, -1);
        keys = std::exchange(other.keys, nullptr);
    }
};

inline float LinearCurveBlend(float a, float b, float s) { return a + (b - a) * s; }
inline VintraMath::V4 LinearCurveBlend(const VintraMath::V4& a, const VintraMath::V4& b, float s)
{
    return VintraMath::V4MulAdd(VintraMath::V4Sub(b, a), VintraMath::V4Splat(s), a);
}

template <class T>
void LinearTimeCurve<T>::Eval(T& out, float t) const
{
    const int32_t n = last < capacity ? last : capacity - 1;
    if (n < 0 || !keys)
        return;
    if (n == 0) {
        out = keys[0].value;
        return;
    }
    if (!(t >= keys[0].time))  // a NaN time reads the first key
        t = keys[0].time;
    if (t > keys[n].time)
        t = keys[n].time;
    int32_t k = 1;
    while (k < n && t > keys[k].time)
        ++k;
    out = LinearCurveBlend(keys[k - 1].value, keys[k].value, (t - keys[k - 1].time) * keys[k].recipStep);
}

// A colour curve and its variance curve: curve(t) + r × variance(t). Members
// go in reverse order, so the variance keys are freed before the curve's.
template <class T>
struct LinearTimeCurveWithVariance {
    LinearTimeCurve<T> curve;
    LinearTimeCurve<T> variance;

    // The value at t for a particle of random factor r; a curve without keys
    // adds nothing (an empty value curve gives 0).
    T Eval(float t, float r) const
    {
        T value{};
        T spread{};
        curve.Eval(value, t);
        variance.Eval(spread, t);
        return Add(value, spread, r);
    }

private:
    static float Add(float v, float s, float r) { return v + r * s; }
    static VintraMath::V4 Add(const VintraMath::V4& v, const VintraMath::V4& s, float r)
    {
        return VintraMath::V4MulAdd(s, VintraMath::V4Splat(r), v);
    }
};

// ---------------------------------------------------------------------------
// Envelopes

// From an initial to a final value over a final time, each with a variance,
// optionally capped.
struct alignas(16) TwoKeysWithVariance {
    VintraMath::V4 base{0.0f, 0.0f, 0.0f, 1e-5f};  // (offset, initValue, finalValue, finalTime)
    VintraMath::V4 variance{0.0f, 0.0f, 0.0f, 0.0f};  // (offsetVar, initValueVar, finalValueVar, finalTimeVar)
    VintraMath::V4 clamp{0.0f, 0.0f, 0.0f, 0.0f};     // (1 when clamped else 0, clampValue, 0, 0)

    static constexpr float kMinFinalTime = 1e-5f;

    // The value at age a for random factor r.
    float Eval(float age, float r) const;
};

// ---------------------------------------------------------------------------
// Filling from definition blocks

// A DT_VISUALFX_2KEYSWITHVARIANCE block into an envelope; the final time is
// raised to 0.00001 (a NaN one too).
void DefFieldHandleToEnvelope(TwoKeysWithVariance& out, const Def::FieldHandle& block);
// A DT_VISUALFX_LINEARVEC4CURVE block: "values"/"times" into the curve,
// "varvalues"/"vartimes" into the variance; every value lane kept in [0, 1]
// then multiplied by scale (the effect's colour multiplier). A missing time
// reads 0.
void DefFieldHandleToColorCurve(LinearTimeCurveWithVariance<VintraMath::V4>& out, const Def::FieldHandle& block,
                                const VintraMath::V4& scale);

// ---------------------------------------------------------------------------
// Random numbers and estimates

// The processor's approximate reciprocal square root, without refinement.
inline float ApproxRsqrt(float x)
{
#if VINTRAMATH_SSE
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

// The effects' four-lane generator, made and seeded with RandomMT4::Init on
// the first call; a state of its own, apart from GlobalRandomMT4. No lock:
// the triggers and the emission code draw on the main thread.
VintraMath::RandomMT4& RandomV4();

// One four-lane draw mapped to [a, b) per lane.
inline VintraMath::V4 RandomV4Range(float a, float b)
{
    return VintraMath::V4MulAdd(VintraMath::RandomMT4::NextUnit(RandomV4()), VintraMath::V4Splat(b - a), VintraMath::V4Splat(a));
}

} // namespace Morvek::fx
