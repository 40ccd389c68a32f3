/*
 * Evaluates the time curves of effect transforms, envelopes and colours, and fills the last two
 * from definition blocks. Init binds a transform track's five forward iterators to its key
 * records; Trigger then draws new key times, sorts the records and rewinds the iterators, and Eval
 * blends the current segments into a matrix. AnimatedXform multiplies that matrix with its base
 * and parent. Iterators keep their key index between calls, so whatever reorders the keys or sets
 * the time back must also reset them.
 */
#include "fx/particles/EffectCurves.h"

#include "JovTech/Core/LibJOV/JovRefHashtable.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::fx {

namespace {

using VintraMath::Quat;
using VintraMath::V4;

// The approximate reciprocal refined by one Newton step.
float EnvelopeRecip(float x)
{
#if VINTRAMATH_SSE
    const float y0 = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    return y0 * (2.0f - x * y0);
#else
    return 1.0f / x;
#endif
}

V4 HalfDiff(const V4& a, const V4& b) { return VintraMath::V4Mul(VintraMath::V4Sub(a, b), VintraMath::V4Splat(0.5f)); }

V4 ValueOf(const Curve<V4>* c, int32_t i) { return c->Record(i).value; }

void Interpolate(V4& out, const Curve<V4>* c, int32_t i, float u, CurveLerp)
{
    out = LinearCurveBlend(ValueOf(c, i - 1), ValueOf(c, i), u);
}

// Cubic Hermite segment from key i − 1 to key i with Catmull-Rom tangents on
// the key values; the track counts as closed, its last key standing for the
// first.
void Interpolate(V4& out, const Curve<V4>* c, int32_t i, float u, CurveSpline)
{
    const int32_t n = c->Count();
    const V4 p0 = ValueOf(c, i - 1);
    const V4 p1 = ValueOf(c, i);
    V4 m0 = VintraMath::V4Zero();
    V4 m1 = VintraMath::V4Zero();
    // With two keys both tangents stay zero and the segment eases in and out: at u = 0.25 the
    // second key weighs 3 × 0.0625 − 2 × 0.015625 = 0.156.
    if (n > 2) {
        // The neighbour before key 0 is key n − 2, since key n − 1 repeats key 0. The last
        // segment's m1 is the same difference, so the slope carries over the seam.
        if (i == 1) {
            m0 = HalfDiff(ValueOf(c, 1), ValueOf(c, n - 2));
            m1 = HalfDiff(ValueOf(c, 2), ValueOf(c, 0));
        } else if (i == n - 1) {
            m0 = HalfDiff(ValueOf(c, n - 1), ValueOf(c, n - 3));
            m1 = HalfDiff(ValueOf(c, 1), ValueOf(c, n - 2));
        } else {
            m0 = HalfDiff(ValueOf(c, i), ValueOf(c, i - 2));
            m1 = HalfDiff(ValueOf(c, i + 1), ValueOf(c, i - 1));
        }
    }
    const float u2 = u * u;
    const float u3 = std::pow(u, 3.0f);
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    V4 r = VintraMath::V4Mul(p0, VintraMath::V4Splat(h00));
    r = VintraMath::V4MulAdd(p1, VintraMath::V4Splat(h01), r);
    r = VintraMath::V4MulAdd(m0, VintraMath::V4Splat(h10), r);
    out = VintraMath::V4MulAdd(m1, VintraMath::V4Splat(h11), r);
}

// Quaternions blend linearly along the shorter arc and are renormalised
// (the linear and the smooth kinds are the same operation).
void BlendQuat(Quat& out, const Curve<Quat>* c, int32_t i, float u)
{
    const V4 p0 = c->Record(i - 1).value.ToV4();
    const V4 p1 = c->Record(i).value.ToV4();
    // q and −q are the same rotation, so a negative dot product flips the weight of p0: at u =
    // 0.25 it is −0.75 instead of 0.75. For unit keys and u in [0, 1] the squared length of the
    // sum then stays at 0.5 or more, so the renormalisation never meets a zero length.
    const float w0 = VintraMath::V4Dot4(p0, p1) < 0.0f ? u - 1.0f : 1.0f - u;
    const V4 q = VintraMath::V4MulAdd(p0, VintraMath::V4Splat(w0), VintraMath::V4Mul(p1, VintraMath::V4Splat(u)));
    out = Quat(VintraMath::V4Mul(q, VintraMath::V4Splat(ApproxRsqrt(VintraMath::V4Dot4(q, q)))));
}
void Interpolate(Quat& out, const Curve<Quat>* c, int32_t i, float u, CurveLerp) { BlendQuat(out, c, i, u); }
void Interpolate(Quat& out, const Curve<Quat>* c, int32_t i, float u, CurveSlerp) { BlendQuat(out, c, i, u); }

float FxFloatOf(const Def::FieldHandle& field, float fallback)
{
    return field.mKind == Def::DT_FLOAT && field.mData ? *static_cast<const float*>(field.mData) : fallback;
}

bool FxBoolOf(const Def::FieldHandle& field)
{
    return field.mKind == Def::DT_BOOL && field.mData && *static_cast<const uint8_t*>(field.mData) != 0;
}

// Keys i of a "values"/"times" pair; the value lanes kept in [0, 1] (NaN: 0)
// and scaled. Values without a time read time 0.
void FxFillColourKeys(LinearTimeCurve<V4>& curve, const Def::FieldHandle& values, const Def::FieldHandle& times,
                      const V4& scale)
{
    const int32_t count = int32_t(values.mCount);
    curve.reserve(count);
    // reserve leaves last alone and set only raises it, so a refill with fewer keys needs it
    // lowered here. No values give −1, the state in which Eval leaves its output untouched.
    curve.last = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        float lanes[4] = {0, 0, 0, 0};
        const Def::FieldHandle value = values.at(i);
        if ((value.mKind == Def::DT_RGBA || value.mKind == Def::DT_VEC3) && value.mData)
            std::memcpy(lanes, value.mData, sizeof lanes);
        // The limit comes before the scale, so a lane may still end above 1: 1.4 is cut to 1, and
        // a scale of 2 makes it 2.
        for (float& lane : lanes)
            lane = lane > 0.0f ? std::min(lane, 1.0f) : 0.0f;
        const float time = uint32_t(i) < times.mCount ? FxFloatOf(times.at(i), 0.0f) : 0.0f;
        curve.set(i, time, VintraMath::V4Mul(VintraMath::V4LoadUA(lanes), scale));
    }
}

} // namespace

// ---------------------------------------------------------------------------

template <class T>
void Curve<T>::Trigger()
{
    const int32_t n = Count();
    for (int32_t k = 0; k < n; ++k) {
        Curve& key = Record(k);
        const float r = VintraMath::RandomRange(-1.0f, 1.0f);
        // With base 0.5, variance 0.2 and r = −0.5 the key moves to 0.4. baseTime is left alone,
        // so repeated triggers do not add up.
        key.time = std::max(0.0f, r * key.timeVariance + key.baseTime);
    }
    Sort();
}

template <class T>
void Curve<T>::Sort()
{
    // A swap moves whole records, the count word of the first one included, so the count is read
    // before sorting and written afterwards to whichever record ends up first.
    const int32_t count = Count();
    int32_t n = count;
    bool swapped = true;
    while (n > 1 && swapped) {
        swapped = false;
        for (int32_t i = 1; i < n; ++i) {
            if (Record(i - 1).time > Record(i).time) {
                std::swap(Record(i - 1), Record(i));
                swapped = true;
            }
        }
        --n;
    }
    Record(0).count = count;
}

template struct Curve<V4>;
template struct Curve<Quat>;

template <class T, class Interp>
void CurveIteratorFwdSequential<T, Interp>::Eval(T& out, float t)
{
    if (!curve)
        return;
    const int32_t n = curve->Count();
    if (n <= 0)
        return;
    if (n == 1 || (index == 0 && t <= curve->Record(0).time)) {
        out = curve->Record(0).value;
        return;
    }
    if (t >= curve->Record(n - 1).time) {
        out = curve->Record(n - 1).value;
        return;
    }
    // Stops at the first key later than t, so with sorted times t1 is greater than t0 and the
    // division below is defined. With times 0, 1, 1, 2 and t = 1 the index runs to 3 and u = 0,
    // which gives the second of the two equal keys.
    while (index < n - 1 && t >= curve->Record(index).time)
        ++index;
    // Only a NaN time gets here with index 0; the bound keeps index − 1 inside the records.
    if (index < 1)
        index = 1;
    const float t0 = curve->Record(index - 1).time;
    const float t1 = curve->Record(index).time;
    Interpolate(out, curve, index, (t - t0) / (t1 - t0), Interp{});
}

template struct CurveIteratorFwdSequential<V4, CurveLerp>;
template struct CurveIteratorFwdSequential<V4, CurveSpline>;
template struct CurveIteratorFwdSequential<Quat, CurveLerp>;
template struct CurveIteratorFwdSequential<Quat, CurveSlerp>;

// ---------------------------------------------------------------------------

XformCurveConstantCurve* XformCurveConstantCurve::Create(int32_t positionKeys, int32_t rotationKeys, int32_t scaleKeys)
{
    // A negative count would otherwise cancel keys of another curve in the summed size.
    positionKeys = std::max(0, positionKeys);
    rotationKeys = std::max(0, rotationKeys);
    scaleKeys = std::max(0, scaleKeys);
    if (ByteSize(positionKeys, rotationKeys, scaleKeys) == 0)
        return nullptr;
    // Three position and two rotation keys take 16 + 5 × 32 = 176 bytes.
    void* memory = jov_alloc_heap(16, AllocationSize(positionKeys, rotationKeys, scaleKeys), jov_current_heap(), "", __FILE__,
                                  __LINE__);
    return Construct(memory, positionKeys, rotationKeys, scaleKeys);
}

XformCurveConstantCurve* XformCurveConstantCurve::Construct(void* memory, int32_t positionKeys, int32_t rotationKeys,
                                                            int32_t scaleKeys)
{
    if (!memory)
        return nullptr;
    // Clearing comes before the constructor, which writes the key counts into the same memory; the
    // other way round would wipe them, and Position, Rotation and Scale would return null.
    std::memset(memory, 0, AllocationSize(positionKeys, rotationKeys, scaleKeys));
    auto* block = new (memory) XformCurveConstantCurve(positionKeys, rotationKeys, scaleKeys);
    auto first = [](auto* curve, int32_t n) {
        if (curve)
            curve->count = n;  // the three time fields stay zero
    };
    first(block->Position(), positionKeys);
    first(block->Rotation(), rotationKeys);
    first(block->Scale(), scaleKeys);
    return block;
}

void XformCurveConstantCurve::Destroy(XformCurveConstantCurve* block)
{
    if (block)
        jov_free(block);
}

// ---------------------------------------------------------------------------

void XformCurve::ReleaseShared()
{
    if (sharedStorage && storage)
        JovRefHashtable::Release(&SharedAnimationTracks(), storageKey);
    // Init does not touch this flag. Clearing it lets a second call or the destructor run without
    // giving the reference back twice.
    sharedStorage = false;
    Init(nullptr, storageKey, 0, nullptr, nullptr, nullptr);
}

void XformCurve::Init(XformCurveConstantCurve* block, uint32_t key, int32_t byteSize, Curve<V4>* positionCurve,
                      Curve<Quat>* rotationCurve, Curve<V4>* scaleCurve)
{
    storage = block;
    storageKey = key;
    position = positionCurve;
    rotation = rotationCurve;
    scale = scaleCurve;
    positionSpline.Bind(positionCurve);
    positionLinear.Bind(positionCurve);
    rotationSmooth.Bind(rotationCurve);
    rotationLinear.Bind(rotationCurve);
    scaleLinear.Bind(scaleCurve);
    // Overwrites the smoothing and looping bits along with the size, so both must be set after
    // Init. A size of 160 is stored as 640.
    flags = uint32_t(byteSize) << kSizeShift;
    loopLength = -1.0f;
    loopStart = 0.0f;
}

void XformCurve::ResetIterators()
{
    positionSpline.Reset();
    positionLinear.Reset();
    rotationSmooth.Reset();
    rotationLinear.Reset();
    scaleLinear.Reset();
}

void XformCurve::Trigger()
{
    if (position)
        position->Trigger();
    if (rotation)
        rotation->Trigger();
    if (scale)
        scale->Trigger();
    // Sorting may have put other keys under the remembered indices.
    ResetIterators();
    loopStart = 0.0f;
}

bool XformCurve::Eval(VintraMath::Mat44& out, float t)
{
    if (!storage)
        return false;
    if (Looping()) {
        t -= loopStart;
        // With a loop length of 2 and t = 5, the first call moves loopStart to 2 and evaluates at
        // 3; a second call at 5 moves it to 4 and evaluates at 1. The iterators are rewound
        // because t falls back towards the first keys.
        if (t > loopLength) {  // at most one period a call
            loopStart += loopLength;
            t -= loopLength;
            ResetIterators();
        }
    }
    // These values stand for a channel without a curve, whose iterator writes nothing.
    V4 p(0.0f, 0.0f, 0.0f, 1.0f);
    Quat q;
    V4 s(1.0f, 1.0f, 1.0f, 1.0f);
    if (Smoothing()) {
        positionSpline.Eval(p, t);
        rotationSmooth.Eval(q, t);
    } else {
        positionLinear.Eval(p, t);
        rotationLinear.Eval(q, t);
    }
    scaleLinear.Eval(s, t);

    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float sx = s[0], sy = s[1], sz = s[2];
    auto row = [&out](int r, float a, float b, float c, float d) {
        out.m[r][0] = a;
        out.m[r][1] = b;
        out.m[r][2] = c;
        out.m[r][3] = d;
    };
    // Points are row vectors: scaling whole rows applies the scale before the rotation, and the
    // translation sits in row 3. A quarter turn about z (z = w = 0.7071) at scale 1 gives row 0 =
    // (0, 1, 0).
    row(0, sx * (1 - 2 * y * y - 2 * z * z), sx * (2 * x * y + 2 * w * z), sx * (2 * x * z - 2 * w * y), 0.0f);
    row(1, sy * (2 * x * y - 2 * w * z), sy * (1 - 2 * z * z - 2 * x * x), sy * (2 * y * z + 2 * w * x), 0.0f);
    row(2, sz * (2 * x * z + 2 * w * y), sz * (2 * y * z - 2 * w * x), sz * (1 - 2 * x * x - 2 * y * y), 0.0f);
    row(3, p[0], p[1], p[2], 1.0f);
    return true;
}

// ---------------------------------------------------------------------------

float TwoKeysWithVariance::Eval(float age, float r) const
{
    // One r moves all four terms together. Base (0, 1, 3, 2), variance (0, 0.5, 0, 0), r = 1 and
    // age 1 give init 1.5, f = 0.5 and v = 1.5 + 1.5 × 0.5 = 2.25; with the clamp on and a
    // clampValue of 2 the result is 2.
    const V4 e = VintraMath::V4MulAdd(variance, VintraMath::V4Splat(r), base);
    const float offset = e[0], init = e[1], final = e[2], finalTime = e[3];
    const float f = std::min(1.0f, age * EnvelopeRecip(finalTime));
    float v = offset + init + (final - init) * f;
    v = v + (std::min(clamp[1], v) - v) * clamp[0];
    return v;
}

void DefFieldHandleToEnvelope(TwoKeysWithVariance& out, const Def::FieldHandle& block)
{
    auto f = [&block](const char* name) { return FxFloatOf(block.find(name), 0.0f); };
    float finalTime = f("finalTime");
    // A missing finalTime reads 0 and ends here too; without a time variance the envelope then
    // rests at its final value from an age of about 0.00001 on.
    if (!(finalTime > TwoKeysWithVariance::kMinFinalTime))
        finalTime = TwoKeysWithVariance::kMinFinalTime;
    out.base = V4(f("offset"), f("initValue"), f("finalValue"), finalTime);
    out.variance = V4(f("offsetVar"), f("initValueVar"), f("finalValueVar"), f("finalTimeVar"));
    out.clamp = V4(FxBoolOf(block.find("doClamp")) ? 1.0f : 0.0f, f("clampValue"), 0.0f, 0.0f);
}

void DefFieldHandleToColorCurve(LinearTimeCurveWithVariance<V4>& out, const Def::FieldHandle& block, const V4& scale)
{
    FxFillColourKeys(out.curve, block.find("values"), block.find("times"), scale);
    // Variance lanes pass the same [0, 1] limit, so a negative spread reads 0; the direction of
    // the deviation comes from the random factor.
    FxFillColourKeys(out.variance, block.find("varvalues"), block.find("vartimes"), scale);
}

// ---------------------------------------------------------------------------

void AnimatedXform::UpdateWorld()
{
    VintraMath::Mat44Mul(&world.m[0][0], &animated.m[0][0], &base.m[0][0]);
    if (parent)
        VintraMath::Mat44Mul(&world.m[0][0], &world.m[0][0], &parent->m[0][0]);
    if (!VintraMath::Mat44InvertAffine(&inverseWorld.m[0][0], &world.m[0][0]))
        inverseWorld = VintraMath::Mat44::Identity();
}

void AnimatedXform::Refresh(float time)
{
    // Eval stands first so that the track advances under a parent too. The parent may have moved
    // since the last call, hence the update without a track. With neither, world keeps its value,
    // and a changed base needs UpdateWorld.
    if (curve.Eval(animated, time) || parent)
        UpdateWorld();
}

void AnimatedXform::Trigger()
{
    curve.Trigger();
    // Uses the animated matrix of the last evaluation; the new key times show from the next
    // Refresh on.
    UpdateWorld();
}

VintraMath::RandomMT4& RandomV4()
{
    static VintraMath::RandomMT4* const generator = [] {
        auto* g = new VintraMath::RandomMT4;  // never destroyed: late users at exit still find it
        VintraMath::RandomMT4::Init(*g);
        return g;
    }();
    return *generator;
}

} // namespace Morvek::fx
