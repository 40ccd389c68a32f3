#include "animation/core/PoseTasks.h"

#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>
#include <immintrin.h>
#include <cstring>
#include <memory>
#include <vector>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::V4;
using VintraMath::Vec4;

namespace {

constexpr float kNormalizeThreshold = 1.1920929e-07f;  // 2^−23


float Dot4(Quat const& a, Quat const& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Calls f(bone) for each bone of the subset below the count, or for every
// bone without a subset.
template <class F>
void ForEachCoveredBone(const uint8_t* subset, int subsetCount, int boneCount, F&& f)
{
    const int covered = subset ? subsetCount : boneCount;
    for (int i = 0; i < covered; ++i) {
        const int bone = subset ? int(subset[i]) : i;
        if (bone < boneCount)
            f(bone);
    }
}

} // namespace

float RecipSqrtRefined(float x)
{
    const float r0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return r0 + 0.5f * (r0 - x * r0 * r0 * r0);
}

void NormalizeRotation(Quat& q)
{
    const float n = Dot4(q, q);
    if (!(n > kNormalizeThreshold))
        return;
    const float r = RecipSqrtRefined(n);
    q = Quat(q.x * r, q.y * r, q.z * r, q.w * r);
}

Quat BlendRotations(Quat const& q0, Quat const& q1, float w)
{
    const float w0 = Dot4(q0, q1) < 0.0f ? w - 1.0f : 1.0f - w;
    return Quat(q0.x * w0 + q1.x * w, q0.y * w0 + q1.y * w, q0.z * w0 + q1.z * w, q0.w * w0 + q1.w * w);
}

// --- fade timer ----------------------------------------------------------------

void FadeWeight::Reset()
{
    mFlags = 0;
    mStart = mEnd = mTime = -1.0f;
}

void FadeWeight::StartFadeIn(float duration)
{
    mFlags |= kFadingIn | kTimeSteps | kActive;
    mStart = 0.0f;
    mEnd = duration < 0.0f ? 0.0f : duration;
    mTime = 0.0f;
}

void FadeWeight::StartFadeOut(float duration)
{
    mFlags = (mFlags & ~uint32_t(kFadingIn)) | kTimeSteps | kActive;
    mStart = 0.0f;
    mEnd = duration < 0.0f ? 0.0f : duration;
    mTime = 0.0f;
}

void FadeWeight::Advance(float timeStep, float absoluteTime)
{
    if (!IsActive())
        return;
    mTime = (mFlags & kTimeSteps) ? mTime + timeStep : absoluteTime;
    if (mTime > mEnd)
        Stop();
}

float FadeWeight::GetWeight() const
{
    const float resting = IsFadingIn() ? 1.0f : 0.0f;
    if (!IsActive())
        return resting;
    const float span = mEnd - mStart;
    if (std::fabs(span) < 0.00001f) {
        if (mStart >= mTime)
            return IsFadingIn() ? 0.0f : 1.0f;
        return resting;
    }
    float a = (mTime - mStart) / span;
    a = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
    if (!IsFadingIn())
        a = 1.0f - a;
    return a * a * (3.0f - 2.0f * a);
}

namespace Task {

// --- sums and blends -----------------------------------------------------------

namespace {

void Scale(Vec4& v, float k) { v = Vec4(v.x * k, v.y * k, v.z * k, v.w * k); }

} // namespace

void SampleAnimIntoPose(SampleAnimIntoPoseParams const& p)
{
    if (p.sumOut == nullptr || p.defaultPose == nullptr || p.boneCount <= 0)
        return;
    const TrackSetData clip(p.clip);
    const int trackCount = p.clip ? clip.GetTrackCount() : 0;
    const PackedTrackLayout* layouts = p.clip ? PackedLayoutsOf(clip.Bytes()) : nullptr;
    const bool risingKeys = p.clip && (ReadClipBlockRecord(p.clip).flags & kClipBlockRisingKeys);
    const uint32_t frameTime = TimeToFrameTime(p.time);
    const float wq = p.weight;
    const float wt = p.weight * p.translationScale;
    if (!p.accumulate)
        std::memmove(p.sumOut, p.defaultPose, sizeof(TQPair) * size_t(p.boneCount));
    auto add = [&](int b, TQPair const& s) __attribute__((always_inline)) {
        TQPair& out = p.sumOut[b];
        if (!p.accumulate) {
            if (p.lastRotations)
                p.lastRotations[b] = Vec4(s.q.x, s.q.y, s.q.z, s.q.w);
            out.t = s.t;
            Scale(out.t, wt);
            out.q = Quat(s.q.x * wq, s.q.y * wq, s.q.z * wq, s.q.w * wq);
            return;
        }
        Quat q = s.q;
        if (p.lastRotations) {
            const Vec4& last = p.lastRotations[b];
            if (last.x * q.x + last.y * q.y + last.z * q.z + last.w * q.w < 0.0f)
                q = Quat(-q.x, -q.y, -q.z, -q.w);
        }
        const TQPair& in = p.sumIn ? p.sumIn[b] : out;
        out.t = Vec4(in.t.x + wt * s.t.x, in.t.y + wt * s.t.y, in.t.z + wt * s.t.z, in.t.w + wt * s.t.w);
        out.q = Quat(in.q.x + wq * q.x, in.q.y + wq * q.y, in.q.z + wq * q.z, in.q.w + wq * q.w);
    };
    // Tracks of the formats sampled four at a time wait for three more;
    // the others are sampled at once. Each bone's sum is its own, so the
    // order does not change a bit.
    TrackKeys tracks[4];
    int bones[4];
    int waiting = 0;
    int keyHint = -1;  // the key the last four tracks' search found
    alignas(16) TQPair samples[4];
    TQPair* const sampleOut[4] = {&samples[0], &samples[1], &samples[2], &samples[3]};
    uint16_t lastFormat = 0;
    bool lastTogether = SamplesFourTracksAtOnce(0);
    ForEachCoveredBone(p.subset, p.subsetCount, p.boneCount, [&](int b) {
        const int track = p.boneToTrack ? int(p.boneToTrack[b]) : int(kNoTrack);
        if (track == kNoTrack || track >= trackCount) {
            add(b, p.defaultPose[b]);
            return;
        }
        const uint8_t* record = clip.GetTrackRecord(track);
        const uint16_t format = TrackRecordFormat(record);
        if (format != lastFormat) {
            lastFormat = format;
            lastTogether = SamplesFourTracksAtOnce(format);
        }
        if (!lastTogether) {  // no packed track of a known format: none has a layout
            TQPair s;
            SampleTrackKeys(s, format, TrackRecordKeyTimes(record), TrackRecordKeyData(record),
                            TrackRecordKeyCount(record), frameTime, p.defaultPose[b]);
            add(b, s);
            return;
        }
        TrackKeys& keys = tracks[waiting];
        keys.format = format;
        keys.keyTimes = TrackRecordKeyTimes(record);
        keys.keyData = TrackRecordKeyData(record);
        keys.keyCount = TrackRecordKeyCount(record);
        keys.def = &p.defaultPose[b];
        keys.risingTimes = risingKeys;
        if (layouts)  // else every slot keeps its null layout
            keys.layout = layouts + track;
        bones[waiting++] = b;
        if (waiting < 4)
            return;
        SampleFourTracks(tracks, frameTime, sampleOut, &keyHint);
        for (int k = 0; k < 4; ++k)
            add(bones[k], samples[k]);
        waiting = 0;
    });
    for (int k = 0; k < waiting; ++k) {
        TQPair s;
        SampleTrackKeysWithLayout(s, tracks[k], frameTime);
        add(bones[k], s);
    }
}

void BlendPoses(const TQPair* a, const TQPair* b, int boneCount, const uint8_t* subset, int subsetCount,
                float weight, TQPair* out)
{
    if (a == nullptr || b == nullptr || out == nullptr)
        return;
    ForEachCoveredBone(subset, subsetCount, boneCount, [&](int k) {
        const Quat q = BlendRotations(a[k].q, b[k].q, weight);
        const Vec4 ta = a[k].t, tb = b[k].t;
        out[k].t = Vec4(ta.x + (tb.x - ta.x) * weight, ta.y + (tb.y - ta.y) * weight, ta.z + (tb.z - ta.z) * weight,
                        ta.w + (tb.w - ta.w) * weight);
        out[k].q = q;
    });
    NormalizePose(subset, subsetCount, boneCount, out, out);
}

void NormalizePose(const uint8_t* subset, int subsetCount, int boneCount, const TQPair* in, TQPair* out)
{
    if (in == nullptr || out == nullptr)
        return;
    ForEachCoveredBone(subset, subsetCount, boneCount, [&](int k) {
        Quat q = in[k].q;
        out[k].t = in[k].t;
        NormalizeRotation(q);
        out[k].q = q;
    });
}

#if VINTRAMATH_SSE
namespace {

template <int X, int Y, int Z, int W>
__attribute__((always_inline)) inline __m128 Lanes(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X)); }

// a in the lanes of `mask` (each lane all ones or all zeros), b in the
// others: a bit select, one blend instruction where the target has it.
__attribute__((always_inline)) inline __m128 Pick(__m128 mask, __m128 a, __m128 b)
{
    typedef int Ints __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(16)));
    return __m128(Ints(mask) < 0 ? Floats(a) : Floats(b));
}

// v turned by the unit rotation q, lane by lane: (v + w·d) + u × d with
// d = 2 u × v, u being q's vector part and w its scalar, which ModelFour's
// lanes repeat. The cross products are taken with their lanes turned one
// place (u·v' − u'·v holds u × v's z, x, y), which spares a shuffle and
// keeps each component's products and their order.
__attribute__((always_inline)) inline __m128 Turned(__m128 q, __m128 v)
{
    const __m128 qyzx = Lanes<1, 2, 0, 3>(q);
    const __m128 crossZxy = _mm_sub_ps(_mm_mul_ps(q, Lanes<1, 2, 0, 3>(v)), _mm_mul_ps(qyzx, v));
    const __m128 dZxy = _mm_add_ps(crossZxy, crossZxy);
    const __m128 e = _mm_sub_ps(_mm_mul_ps(qyzx, dZxy), _mm_mul_ps(Lanes<2, 0, 1, 3>(q), Lanes<2, 0, 1, 3>(dZxy)));
    return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(Lanes<3, 3, 3, 3>(q), Lanes<1, 2, 0, 3>(dZxy))), e);
}

// The refined reciprocal square root, as RecipSqrtRefined makes it, in
// lane 0.
__attribute__((always_inline)) inline __m128 RefinedRecipSqrt(__m128 n)
{
    const __m128 r0 = _mm_rsqrt_ss(n);
    const __m128 cube = _mm_mul_ss(_mm_mul_ss(_mm_mul_ss(n, r0), r0), r0);
    return _mm_add_ss(r0, _mm_mul_ss(_mm_set_ss(0.5f), _mm_sub_ss(r0, cube)));
}

// RefinedRecipSqrt of the squared lengths next to 1, where a pose's
// rotations' lengths lie: entry k is the one of the float whose bits are
// 1.0f's plus k − kNearOne, worked out by the same instructions once a
// process. Taking it from here spares the dependent multiplications of the
// refinement in a chain of joints, each of which waits on its parent's
// rotation.
struct NearOneRecipSqrts {
    static constexpr int kNearOne = 128;
    static constexpr uint32_t kOneBits = 0x3F800000u;
    float r[2 * kNearOne];
    alignas(16) float four[2 * kNearOne][4];  // r[k] in each lane, to load as it is

    NearOneRecipSqrts()
    {
        for (int k = 0; k < 2 * kNearOne; ++k) {
            const uint32_t bits = kOneBits + uint32_t(k) - uint32_t(kNearOne);
            r[k] = _mm_cvtss_f32(RefinedRecipSqrt(_mm_castsi128_ps(_mm_cvtsi32_si128(int(bits)))));
            four[k][0] = four[k][1] = four[k][2] = four[k][3] = r[k];
        }
    }
};

const NearOneRecipSqrts& NearOne()
{
    static const NearOneRecipSqrts table;
    return table;
}

// NormalizeRotation on a register: the squares summed x, y, z, w in turn,
// the refined reciprocal square root (from the table next to 1), the same
// threshold. The squared length's bits are left in `squaredBits`.
__attribute__((always_inline)) inline __m128 Normalised(__m128 q, NearOneRecipSqrts const& near, uint32_t& squaredBits)
{
    const __m128 sq = _mm_mul_ps(q, q);
    const __m128 n = _mm_add_ss(_mm_add_ss(_mm_add_ss(sq, Lanes<1, 1, 1, 1>(sq)), Lanes<2, 2, 2, 2>(sq)), Lanes<3, 3, 3, 3>(sq));
    squaredBits = uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(n)));
    const uint32_t k = squaredBits - (NearOneRecipSqrts::kOneBits - NearOneRecipSqrts::kNearOne);
    if (k < uint32_t(2 * NearOneRecipSqrts::kNearOne))
        return _mm_mul_ps(q, _mm_load1_ps(&near.r[k]));
    if (!(_mm_cvtss_f32(n) > kNormalizeThreshold))
        return q;
    return _mm_mul_ps(q, Lanes<0, 0, 0, 0>(RefinedRecipSqrt(n)));
}

} // namespace
#endif

#if VINTRAMATH_SSE
namespace {

// A joint's children compose with its rotation as composed, not as
// normalised, while its squared length stays in [2^-20, 2^20] (a pose's
// rotations stay next to 1): the normalisation is then off the chain of
// dependent products down a limb, each joint waiting only on its parent's
// product. Past that range (or for NaN) they take the normalised rotation.
constexpr uint32_t kComposedLowBits = 0x35800000u;   // 2^-20
constexpr uint32_t kComposedHighBits = 0x49800000u;  // 2^20

__attribute__((always_inline)) inline bool KeepsComposed(uint32_t squaredBits)
{
    return squaredBits - kComposedLowBits <= kComposedHighBits - kComposedLowBits;
}

// The rotation a·b, each lane's four products summed in pairs,
// (aw·b + ax·b') + (ay·b'' + az·b'''): two additions deep, not three.
__attribute__((always_inline)) inline __m128 ComposedRotation(__m128 a, __m128 b)
{
    const __m128 minus13 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 minus23 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), int(0x80000000u), 0, 0));
    const __m128 minus03 = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, 0, int(0x80000000u)));
    // aw·(bx, by, bz, bw) + ax·(bw, −bz, by, −bx) + ay·(bz, bw, −bx, −by) + az·(−by, bx, bw, −bz)
    const __m128 p0 = _mm_mul_ps(Lanes<3, 3, 3, 3>(a), b);
    const __m128 p1 = _mm_mul_ps(Lanes<0, 0, 0, 0>(a), _mm_xor_ps(Lanes<3, 2, 1, 0>(b), minus13));
    const __m128 p2 = _mm_mul_ps(Lanes<1, 1, 1, 1>(a), _mm_xor_ps(Lanes<2, 3, 0, 1>(b), minus23));
    const __m128 p3 = _mm_mul_ps(Lanes<2, 2, 2, 2>(a), _mm_xor_ps(Lanes<1, 0, 3, 2>(b), minus03));
    return _mm_add_ps(_mm_add_ps(p0, p1), _mm_add_ps(p2, p3));
}

// One joint of LocalToModel from its parent's translation `at`, normalised
// rotation `aq` and the rotation its children compose with, `ac`: t becomes
// the parent's translation plus t turned by `aq` (the fourth lane the
// parent's), q the composed rotation, not yet normalised.
__attribute__((always_inline)) inline void ModelJoint(__m128 at, __m128 aq, __m128 ac, __m128& t, __m128& q)
{
    const __m128 keepW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    t = Pick(keepW, at, _mm_add_ps(at, Turned(aq, t)));
    q = ComposedRotation(ac, q);
}

// Joint i whose parent's results are in memory: the normalised rotation
// stored with the translation, the one its children compose with in
// composed[i].
__attribute__((always_inline)) inline void ModelJoint(const TQPair* in, int p, int i, TQPair* out, __m128* composed,
                                                      NearOneRecipSqrts const& near)
{
    __m128 t = _mm_load_ps(&in[i].t.x), q = _mm_load_ps(&in[i].q.x);
    if (p >= 0 && p < i)
        ModelJoint(_mm_load_ps(&out[p].t.x), _mm_load_ps(&out[p].q.x), composed[p], t, q);
    uint32_t squaredBits;
    const __m128 unit = Normalised(q, near, squaredBits);
    _mm_store_ps(&out[i].t.x, t);
    _mm_store_ps(&out[i].q.x, unit);
    if (__builtin_expect(KeepsComposed(squaredBits), 1))  // a branch: q is stored without waiting on its length
        composed[i] = q;
    else
        composed[i] = unit;
}

// Room for the rotations children compose with: one a joint for a pose
// alone, four a joint (one register a component) for four poses a lane.
// Kept per thread, grown as skeletons need.
struct alignas(16) FourFloats {
    float f[4];
};

template <int kPerJoint>
__m128* ComposedRoom(int joints)
{
    thread_local std::vector<FourFloats> room;
    if (room.size() < size_t(kPerJoint) * size_t(joints))
        room.resize(size_t(kPerJoint) * size_t(joints));
    return reinterpret_cast<__m128*>(room.data());  // __m128 may alias floats
}

// Joint i of the joints one after another: a joint whose parent is the
// joint before takes the parent's results from registers (lastT, lastQ,
// lastC) rather than back from memory, and leaves its own there. Down such
// a run each joint waits only on its parent's composed rotation: the
// normalisation and the translation hang off the chain.
__attribute__((always_inline)) inline void ModelJointInTurn(const TQPair* in, int p, int i, TQPair* out, __m128* composed,
                                                            NearOneRecipSqrts const& near, __m128& lastT, __m128& lastQ,
                                                            __m128& lastC)
{
    __m128 t = _mm_load_ps(&in[i].t.x), q = _mm_load_ps(&in[i].q.x);
    if (p == i - 1 && p >= 0)
        ModelJoint(lastT, lastQ, lastC, t, q);
    else if (p >= 0 && p < i)
        ModelJoint(_mm_load_ps(&out[p].t.x), _mm_load_ps(&out[p].q.x), composed[p], t, q);
    uint32_t squaredBits;
    lastT = t;
    lastQ = Normalised(q, near, squaredBits);
    // A branch, not a select: the next joint's product starts from q
    // without waiting on the squared length.
    if (__builtin_expect(KeepsComposed(squaredBits), 1))
        lastC = q;
    else
        lastC = lastQ;
    _mm_store_ps(&out[i].t.x, lastT);
    _mm_store_ps(&out[i].q.x, lastQ);
    composed[i] = lastC;
}

__attribute__((always_inline)) inline void ModelJointsInTurnBody(const TQPair* in, const int* parents, int count, TQPair* out)
{
    NearOneRecipSqrts const& near = NearOne();
    __m128* const composed = ComposedRoom<1>(count);
    __m128 lastT = _mm_setzero_ps(), lastQ = _mm_setzero_ps(), lastC = _mm_setzero_ps();
    for (int i = 0; i < count; ++i)
        ModelJointInTurn(in, parents[i], i, out, composed, near, lastT, lastQ, lastC);
}

void ModelJointsInTurn(const TQPair* in, const int* parents, int count, TQPair* out)
{
    ModelJointsInTurnBody(in, parents, count, out);
}

template <int X, int Y, int Z, int W>
__attribute__((target("avx"), always_inline)) inline __m256 BothLanes(__m256 v)
{
    return _mm256_permute_ps(v, _MM_SHUFFLE(W, Z, Y, X));
}

// Turned on two transforms, one a half.
__attribute__((target("avx"), always_inline)) inline __m256 TurnedBoth(__m256 q, __m256 v)
{
    const __m256 qyzx = BothLanes<1, 2, 0, 3>(q);
    const __m256 crossZxy = _mm256_sub_ps(_mm256_mul_ps(q, BothLanes<1, 2, 0, 3>(v)), _mm256_mul_ps(qyzx, v));
    const __m256 dZxy = _mm256_add_ps(crossZxy, crossZxy);
    const __m256 e = _mm256_sub_ps(_mm256_mul_ps(qyzx, dZxy), _mm256_mul_ps(BothLanes<2, 0, 1, 3>(q), BothLanes<2, 0, 1, 3>(dZxy)));
    return _mm256_add_ps(_mm256_add_ps(v, _mm256_mul_ps(BothLanes<3, 3, 3, 3>(q), BothLanes<1, 2, 0, 3>(dZxy))), e);
}

// Joints i and i + 1's translations, each turned by its parent's rotation
// (units: joint i − 1's, joint i's) and added to its parent's translation
// t, which becomes joint i + 1's.
__attribute__((target("avx"), always_inline)) inline void TranslatePair(const TQPair* in, int i, TQPair* out, __m256 units,
                                                                         __m128& t)
{
    const __m128 keepW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m256 v = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(&in[i].t.x)), _mm_load_ps(&in[i + 1].t.x), 1);
    const __m256 turned = TurnedBoth(units, v);
    const __m128 t0 = Pick(keepW, t, _mm_add_ps(t, _mm256_castps256_ps128(turned)));
    t = Pick(keepW, t0, _mm_add_ps(t0, _mm256_extractf128_ps(turned, 1)));
    _mm_store_ps(&out[i].t.x, t0);
    _mm_store_ps(&out[i + 1].t.x, t);
}

// From joint i on, while joints i and i + 1 are each the child of the joint
// before, two joints at a time from joint i − 1's registers: the two
// normalisations and translations side by side, one joint a half. A pair
// is taken only when both squared lengths lie in the table next to 1 (the
// rotations then pass down as composed). Returns the joint it stopped at.
//
// The work is staggered so that little of it waits on the chain of
// products: as a pair is normalised, the next pair's rotations are made
// and the pair before's translations turned.
__attribute__((target("avx"), always_inline)) inline int ModelChainPairs(const TQPair* in, const int* parents, int i,
                                                                          int count, TQPair* out, __m128* composed,
                                                                          NearOneRecipSqrts const& near, __m128& lastT,
                                                                          __m128& lastQ, __m128& lastC)
{
    constexpr uint32_t kFirst = NearOneRecipSqrts::kOneBits - NearOneRecipSqrts::kNearOne;
    __m128 passed = lastC;
    __m256 unitBefore = _mm256_castps128_ps256(lastQ);
    unitBefore = _mm256_insertf128_ps(unitBefore, lastQ, 1);  // the parent's in the high half
    __m128 c0 = ComposedRotation(passed, _mm_load_ps(&in[i].q.x));
    __m128 c1 = ComposedRotation(c0, _mm_load_ps(&in[i + 1].q.x));
    int waiting = -1;  // the pair whose translations are still to be turned
    __m256 waitingUnits = unitBefore;
    for (;;) {
        const bool more = i + 3 < count && parents[i + 2] == i + 1 && parents[i + 3] == i + 2;
        __m128 next0 = c1, next1 = c1;
        if (more) {
            next0 = ComposedRotation(c1, _mm_load_ps(&in[i + 2].q.x));
            next1 = ComposedRotation(next0, _mm_load_ps(&in[i + 3].q.x));
        }
        // Normalised for both: the squares summed x, y, z, w in turn in
        // each half's first lane.
        const __m256 q = _mm256_insertf128_ps(_mm256_castps128_ps256(c0), c1, 1);
        const __m256 sq = _mm256_mul_ps(q, q);
        const __m256 n = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(sq, BothLanes<1, 1, 1, 1>(sq)), BothLanes<2, 2, 2, 2>(sq)),
                                       BothLanes<3, 3, 3, 3>(sq));
        const uint32_t k0 = uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(_mm256_castps256_ps128(n)))) - kFirst;
        const uint32_t k1 = uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(_mm256_extractf128_ps(n, 1)))) - kFirst;
        if (__builtin_expect((k0 | k1) >= uint32_t(2 * NearOneRecipSqrts::kNearOne), 0))
            break;
        const __m256 unit = _mm256_mul_ps(q, _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(near.four[k0])),
                                                                  _mm_load_ps(near.four[k1]), 1));
        _mm_store_ps(&out[i].q.x, _mm256_castps256_ps128(unit));
        _mm_store_ps(&out[i + 1].q.x, _mm256_extractf128_ps(unit, 1));
        composed[i] = c0;
        composed[i + 1] = c1;
        if (__builtin_expect(waiting >= 0, 1))
            TranslatePair(in, waiting, out, waitingUnits, lastT);
        waiting = i;
        waitingUnits = _mm256_permute2f128_ps(unitBefore, unit, 0x21);  // joint i − 1's, joint i's
        passed = c1;
        unitBefore = unit;
        i += 2;
        if (!more)
            break;
        c0 = next0;
        c1 = next1;
    }
    if (waiting >= 0)
        TranslatePair(in, waiting, out, waitingUnits, lastT);
    lastQ = _mm256_extractf128_ps(unitBefore, 1);
    lastC = passed;
    return i;
}

// The same in the three-operand encoding of the same instructions (no fused
// multiply-adds, so the same bits), which spares the register copies, and
// with the joints of a chain two at a time.
__attribute__((target("avx"))) void ModelJointsInTurnVex(const TQPair* in, const int* parents, int count, TQPair* out)
{
    NearOneRecipSqrts const& near = NearOne();
    __m128* const composed = ComposedRoom<1>(count);
    __m128 lastT = _mm_setzero_ps(), lastQ = _mm_setzero_ps(), lastC = _mm_setzero_ps();
    for (int i = 0; i < count;) {
        ModelJointInTurn(in, parents[i], i, out, composed, near, lastT, lastQ, lastC);
        ++i;
        if (i + 1 < count && parents[i] == i - 1 && parents[i + 1] == i)
            i = ModelChainPairs(in, parents, i, count, out, composed, near, lastT, lastQ, lastC);
    }
}

} // namespace
#endif

#if VINTRAMATH_SSE
namespace {

// Four transforms, lane k of each register from pose k.
struct FourTransforms {
    __m128 tx, ty, tz, tw, qx, qy, qz, qw;
};

// Four rotations, lane k from pose k.
struct FourRotations {
    __m128 x, y, z, w;
};

__attribute__((always_inline)) inline void LoadFour(const TQPair* const* poses, int i, FourTransforms& f)
{
    f.tx = _mm_load_ps(&poses[0][i].t.x);
    f.ty = _mm_load_ps(&poses[1][i].t.x);
    f.tz = _mm_load_ps(&poses[2][i].t.x);
    f.tw = _mm_load_ps(&poses[3][i].t.x);
    _MM_TRANSPOSE4_PS(f.tx, f.ty, f.tz, f.tw);
    f.qx = _mm_load_ps(&poses[0][i].q.x);
    f.qy = _mm_load_ps(&poses[1][i].q.x);
    f.qz = _mm_load_ps(&poses[2][i].q.x);
    f.qw = _mm_load_ps(&poses[3][i].q.x);
    _MM_TRANSPOSE4_PS(f.qx, f.qy, f.qz, f.qw);
}

__attribute__((always_inline)) inline void StoreFour(TQPair* const* poses, int i, FourTransforms f)
{
    _MM_TRANSPOSE4_PS(f.tx, f.ty, f.tz, f.tw);
    _mm_store_ps(&poses[0][i].t.x, f.tx);
    _mm_store_ps(&poses[1][i].t.x, f.ty);
    _mm_store_ps(&poses[2][i].t.x, f.tz);
    _mm_store_ps(&poses[3][i].t.x, f.tw);
    _MM_TRANSPOSE4_PS(f.qx, f.qy, f.qz, f.qw);
    _mm_store_ps(&poses[0][i].q.x, f.qx);
    _mm_store_ps(&poses[1][i].q.x, f.qy);
    _mm_store_ps(&poses[2][i].q.x, f.qz);
    _mm_store_ps(&poses[3][i].q.x, f.qw);
}

// ModelJoint for four poses at once, one pose a lane: every lane takes the
// same operations in the same order as ModelJoint's lanes do (sums of
// products as Turned and ComposedRotation pair them), so each pose gets
// the bits it gets alone. TurnFour turns j's translations by `a`'s
// normalised rotations and adds `a`'s translations; ComposeFour composes
// the rotations `q` onto `c`, the rotations the joints compose with.
__attribute__((always_inline)) inline void TurnFour(FourTransforms const& a, FourTransforms& j)
{
    // Turned's lanes: c = u × v, d = c + c, e = u × d, (v + w·d) + e.
    const __m128 ux = a.qx, uy = a.qy, uz = a.qz, w = a.qw, vx = j.tx, vy = j.ty, vz = j.tz;
    const __m128 cx = _mm_sub_ps(_mm_mul_ps(uy, vz), _mm_mul_ps(uz, vy));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(uz, vx), _mm_mul_ps(ux, vz));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(ux, vy), _mm_mul_ps(uy, vx));
    const __m128 dx = _mm_add_ps(cx, cx), dy = _mm_add_ps(cy, cy), dz = _mm_add_ps(cz, cz);
    const __m128 ex = _mm_sub_ps(_mm_mul_ps(uy, dz), _mm_mul_ps(uz, dy));
    const __m128 ey = _mm_sub_ps(_mm_mul_ps(uz, dx), _mm_mul_ps(ux, dz));
    const __m128 ez = _mm_sub_ps(_mm_mul_ps(ux, dy), _mm_mul_ps(uy, dx));
    j.tx = _mm_add_ps(a.tx, _mm_add_ps(_mm_add_ps(vx, _mm_mul_ps(w, dx)), ex));
    j.ty = _mm_add_ps(a.ty, _mm_add_ps(_mm_add_ps(vy, _mm_mul_ps(w, dy)), ey));
    j.tz = _mm_add_ps(a.tz, _mm_add_ps(_mm_add_ps(vz, _mm_mul_ps(w, dz)), ez));
    j.tw = a.tw;
}

__attribute__((always_inline)) inline void ComposeFour(FourRotations const& c, FourRotations& q)
{
    // ComposedRotation's lanes: (aw·b + ax·b') + (ay·b'' + az·b'''), a
    // negated factor as a subtraction (the same bits).
    const __m128 minus = _mm_set1_ps(-0.0f);
    const __m128 bx = q.x, by = q.y, bz = q.z, bw = q.w;
    q.x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c.w, bx), _mm_mul_ps(c.x, bw)), _mm_sub_ps(_mm_mul_ps(c.y, bz), _mm_mul_ps(c.z, by)));
    q.y = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c.w, by), _mm_mul_ps(c.x, bz)), _mm_add_ps(_mm_mul_ps(c.y, bw), _mm_mul_ps(c.z, bx)));
    q.z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c.w, bz), _mm_mul_ps(c.x, by)), _mm_sub_ps(_mm_mul_ps(c.z, bw), _mm_mul_ps(c.y, bx)));
    q.w = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c.w, bw), _mm_mul_ps(c.x, bx)),
                     _mm_sub_ps(_mm_xor_ps(_mm_mul_ps(c.y, by), minus), _mm_mul_ps(c.z, bz)));
}

__attribute__((always_inline)) inline void ModelFour(FourTransforms const& a, FourRotations const& c, FourTransforms& j)
{
    TurnFour(a, j);
    FourRotations q{j.qx, j.qy, j.qz, j.qw};
    ComposeFour(c, q);
    j.qx = q.x, j.qy = q.y, j.qz = q.z, j.qw = q.w;
}

// Normalised for four rotations, one a lane, with what the joints' children
// compose with left in `c`; false when some of them take the normalised
// rotation.
__attribute__((always_inline)) inline bool NormaliseFour(FourTransforms& j, FourRotations& c)
{
    c = FourRotations{j.qx, j.qy, j.qz, j.qw};
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(j.qx, j.qx), _mm_mul_ps(j.qy, j.qy)), _mm_mul_ps(j.qz, j.qz)),
                                _mm_mul_ps(j.qw, j.qw));
    const __m128 scaled = _mm_cmpgt_ps(n, _mm_set1_ps(kNormalizeThreshold));  // false for NaN too
    const __m128 r0 = _mm_rsqrt_ps(n);
    const __m128 cube = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(n, r0), r0), r0);
    const __m128 r = _mm_add_ps(r0, _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(r0, cube)));
    j.qx = Pick(scaled, _mm_mul_ps(j.qx, r), j.qx);
    j.qy = Pick(scaled, _mm_mul_ps(j.qy, r), j.qy);
    j.qz = Pick(scaled, _mm_mul_ps(j.qz, r), j.qz);
    j.qw = Pick(scaled, _mm_mul_ps(j.qw, r), j.qw);
    // KeepsComposed, lane by lane (false for NaN).
    const __m128 kept = _mm_and_ps(_mm_cmpge_ps(n, _mm_set1_ps(0x1p-20f)), _mm_cmple_ps(n, _mm_set1_ps(0x1p20f)));
    if (__builtin_expect(_mm_movemask_ps(kept) == 15, 1))
        return true;
    c.x = Pick(kept, c.x, j.qx);
    c.y = Pick(kept, c.y, j.qy);
    c.z = Pick(kept, c.z, j.qz);
    c.w = Pick(kept, c.w, j.qw);
    return false;
}

} // namespace
#endif

#if VINTRAMATH_SSE
namespace {

// Four transforms from wherever they are, lane k from at[k].
__attribute__((always_inline)) inline void GatherFour(const TQPair* const at[4], FourTransforms& f)
{
    f.tx = _mm_load_ps(&at[0]->t.x);
    f.ty = _mm_load_ps(&at[1]->t.x);
    f.tz = _mm_load_ps(&at[2]->t.x);
    f.tw = _mm_load_ps(&at[3]->t.x);
    _MM_TRANSPOSE4_PS(f.tx, f.ty, f.tz, f.tw);
    f.qx = _mm_load_ps(&at[0]->q.x);
    f.qy = _mm_load_ps(&at[1]->q.x);
    f.qz = _mm_load_ps(&at[2]->q.x);
    f.qw = _mm_load_ps(&at[3]->q.x);
    _MM_TRANSPOSE4_PS(f.qx, f.qy, f.qz, f.qw);
}

constexpr int kMostStepJoints = 256;

// What the orders of joints in steps start from: the roots (joints without
// a parent before them) and each joint's height, the longest run of joints
// from it down (the tallest hold the rest up, so they go first). False when
// there are fewer than two joints a depth on average: one at a time is then
// as quick.
bool MeasureJoints(const int* table, int n, uint8_t* height, uint8_t* rootJoints, int& roots)
{
    uint8_t depth[kMostStepJoints];
    int deepest = 0;
    roots = 0;
    for (int i = 0; i < n; ++i) {
        const int p = table[i];
        const bool root = p < 0 || p >= i;
        depth[i] = root ? 0 : uint8_t(depth[p] + 1);
        deepest = depth[i] > deepest ? depth[i] : deepest;
        height[i] = 1;
        if (root)
            rootJoints[roots++] = uint8_t(i);
    }
    for (int i = n - 1; i > 0; --i) {
        const int p = table[i];
        if (p >= 0 && p < i && height[i] + 1 > height[p])
            height[p] = uint8_t(height[i] + 1);
    }
    return 2 * (deepest + 1) <= n;
}

// The joints not yet in a step (doneAt[i] == kMostStepJoints) whose parents
// came out of a step before step s (or are roots, doneAt −1), the tallest
// first, then in bone order. Returns how many.
int ReadyJoints(const int* table, int n, const uint8_t* height, const int16_t* doneAt, int s, int* ready)
{
    int readyCount = 0;
    for (int i = 0; i < n; ++i) {
        if (doneAt[i] != kMostStepJoints || doneAt[table[i]] >= s)
            continue;
        int k = readyCount++;
        for (; k > 0 && height[ready[k - 1]] < height[i]; --k)
            ready[k] = ready[k - 1];
        ready[k] = i;
    }
    return readyCount;
}

// What an order of a pose's joints in steps keeps besides its steps: the
// parent table it was made for (a copy, not its address: a table may be
// freed and another made in its place), the roots, and whether steps pay.
struct StepOrderBase {
    static constexpr int kMostJoints = kMostStepJoints;
    int count = 0;
    bool pays = false;
    int roots = 0;
    int steps = 0;
    int parents[kMostJoints];
    uint8_t rootJoints[kMostJoints];

    bool MadeFor(const int* table, int n) const
    {
        return count == n && std::memcmp(parents, table, sizeof(int) * size_t(n)) == 0;
    }

    // Starts an order for `table` with no steps; false when steps do not pay.
    bool Start(const int* table, int n, uint8_t* height)
    {
        count = n;
        std::memcpy(parents, table, sizeof(int) * size_t(n));
        pays = MeasureJoints(table, n, height, rootJoints, roots);
        steps = 0;
        return pays;
    }
};

// One pose's joints four at a time, one joint a lane, through the four-pose
// kernel, whose lanes give the bits ModelJoint gives. A joint needs only its
// parent's results, so the joints are put into steps of up to four whose
// parents came out of earlier steps (the roots, joints without a parent
// before them, go first and as they are). Most of a skeleton is chains
// (spine, limbs, fingers), so a step mostly takes children of the step
// before, each in its parent's lane: the parents then come from the last
// step's registers instead of being gathered back from memory and
// transposed. The order is worked out once for each parent table a thread
// meets in turn.
struct JointOrder : StepOrderBase {
    // Where a step's parents come from.
    enum Source : uint8_t {
        kGathered,   // from the stored results
        kSameLanes,  // each from its own lane of the step before
        kOneLane,    // from the step before: the lanes of `taking` from lane `from`, the rest from their own
        kAlone,      // one joint, its parent from memory; `taking` set: the next step reads it from registers
    };
    struct Step {
        uint8_t joint[4];  // a lane not in `stored` repeats a stored lane's joint
        uint8_t stored;    // bit l: lane l's result is stored
        Source source;
        uint8_t from;
        uint8_t taking;
        bool keepComposed;  // a later step reads a composed rotation of this one from memory
    };
    Step step[kMostJoints];

    void Make(const int* table, int n)
    {
        uint8_t height[kMostJoints];
        if (!Start(table, n, height))
            return;
        constexpr int16_t kWaiting = kMostJoints;
        int16_t doneAt[kMostJoints];  // the step a joint comes out of, -1 for the roots
        for (int i = 0; i < n; ++i)
            doneAt[i] = table[i] < 0 || table[i] >= i ? int16_t(-1) : kWaiting;
        int last[4] = {-1, -1, -1, -1};  // the step before's joints by lane, -1 for none
        for (int left = n - roots; left > 0;) {
            const int s = steps;
            int ready[kMostJoints];
            const int readyCount = ReadyJoints(table, n, height, doneAt, s, ready);
            int children[kMostJoints], childCount = 0;
            for (int k = 0; k < readyCount; ++k) {
                const int p = table[ready[k]];
                if (p == last[0] || p == last[1] || p == last[2] || p == last[3])
                    children[childCount++] = ready[k];
            }
            // The step before's children while they fill the step but for one
            // lane at most; otherwise the tallest joints, gathered.
            const int wanted = readyCount < 4 ? readyCount : 4;
            const bool fromLast = childCount > 0 && childCount >= wanted - 1;
            const int* pick = fromLast ? children : ready;
            const int picked = fromLast ? (childCount < 4 ? childCount : 4) : wanted;
            Step& st = step[steps++];
            st.from = st.taking = 0;
            st.keepComposed = false;
            left -= picked;
            if (picked == 1) {
                const int j = pick[0];
                st.source = kAlone;
                st.stored = 1;
                st.joint[0] = st.joint[1] = st.joint[2] = st.joint[3] = uint8_t(j);
                doneAt[j] = int16_t(s);
                last[0] = last[1] = last[2] = last[3] = j;
                continue;
            }
            // From the registers, each joint goes into its parent's lane while
            // that lane is free, the others into the free lanes.
            int lane[4] = {-1, -1, -1, -1};
            if (fromLast) {
                int rest[4], restCount = 0;
                for (int k = 0; k < picked; ++k) {
                    int l = 0;
                    while (l < 4 && !(last[l] == table[pick[k]] && lane[l] < 0))
                        ++l;
                    if (l < 4)
                        lane[l] = pick[k];
                    else
                        rest[restCount++] = pick[k];
                }
                for (int k = 0, l = 0; k < restCount; ++k) {
                    while (lane[l] >= 0)
                        ++l;
                    lane[l] = rest[k];
                }
            } else {
                for (int k = 0; k < picked; ++k)
                    lane[k] = pick[k];
            }
            st.source = fromLast ? kSameLanes : kGathered;
            for (int l = 0; l < 4 && fromLast; ++l) {
                if (lane[l] < 0 || last[l] == table[lane[l]])
                    continue;
                int k = 0;
                while (last[k] != table[lane[l]])
                    ++k;
                if (st.source == kOneLane && st.from != k)
                    st.source = kGathered;  // parents from two other lanes: gathered
                else if (st.source == kSameLanes)
                    st.source = kOneLane, st.from = uint8_t(k);
                st.taking = uint8_t(st.taking | 1u << l);
            }
            if (st.source == kGathered)
                st.from = st.taking = 0;
            // If the step before was one joint, its result is spread to every lane.
            if (st.source != kGathered && s > 0 && step[s - 1].source == kAlone)
                step[s - 1].taking = 1;
            st.stored = 0;
            int any = pick[0];
            for (int l = 0; l < 4; ++l)
                if (lane[l] >= 0)
                    st.stored = uint8_t(st.stored | 1u << l), any = lane[l];
            for (int l = 0; l < 4; ++l) {
                st.joint[l] = uint8_t(lane[l] >= 0 ? lane[l] : any);
                last[l] = lane[l];
                if (lane[l] >= 0)
                    doneAt[lane[l]] = int16_t(s);
            }
        }
        // A joint whose step reads its parent from memory needs the parent's
        // composed rotation kept there (the roots' and lone joints' always
        // are).
        for (int i = 0; i < n; ++i) {
            if (doneAt[i] < 0 || doneAt[table[i]] < 0)
                continue;
            const Source child = step[doneAt[i]].source;
            if (child == kGathered || child == kAlone)
                step[doneAt[table[i]]].keepComposed = true;
        }
    }
};

thread_local JointOrder tJointOrder;

// The order for `parents`, made unless it was the last table the thread
// met; false when steps do not pay.
template <class Order>
__attribute__((always_inline)) inline bool OrderFor(Order& o, const int* parents, int count)
{
    if (!o.MadeFor(parents, count))
        o.Make(parents, count);
    return o.pays;
}

// The roots of a pose in steps, done as they are.
__attribute__((always_inline)) inline void ModelRoots(StepOrderBase const& o, const TQPair* in, TQPair* out, __m128* composed,
                                                      NearOneRecipSqrts const& near)
{
    for (int k = 0; k < o.roots; ++k)
        ModelJoint(in, -1, o.rootJoints[k], out, composed, near);
}

// The composed rotations the steps keep for later ones (see keepComposed).
struct alignas(16) KeptRotations {
    float q[JointOrder::kMostJoints][4];
};
thread_local KeptRotations tKeptRotations;

// The lanes of `mask` set to lane K's, register by register.
template <int K>
__attribute__((always_inline)) inline void TakeLane(FourTransforms& f, __m128 mask)
{
    const auto take = [mask](__m128 v) { return Pick(mask, Lanes<K, K, K, K>(v), v); };
    f.tx = take(f.tx), f.ty = take(f.ty), f.tz = take(f.tz), f.tw = take(f.tw);
    f.qx = take(f.qx), f.qy = take(f.qy), f.qz = take(f.qz), f.qw = take(f.qw);
}

template <int K>
__attribute__((always_inline)) inline void TakeLane(FourRotations& c, __m128 mask)
{
    const auto take = [mask](__m128 v) { return Pick(mask, Lanes<K, K, K, K>(v), v); };
    c.x = take(c.x), c.y = take(c.y), c.z = take(c.z), c.w = take(c.w);
}

// A step's parents from the step before's registers `r`: the lanes it
// takes from another lane get that lane's.
template <class Registers>
__attribute__((always_inline)) inline void TakeLanes(JointOrder::Step const& st, Registers& r)
{
    alignas(16) static const uint32_t kLaneMasks[16][4] = {
        {0, 0, 0, 0},         {~0u, 0, 0, 0},     {0, ~0u, 0, 0},     {~0u, ~0u, 0, 0},
        {0, 0, ~0u, 0},       {~0u, 0, ~0u, 0},   {0, ~0u, ~0u, 0},   {~0u, ~0u, ~0u, 0},
        {0, 0, 0, ~0u},       {~0u, 0, 0, ~0u},   {0, ~0u, 0, ~0u},   {~0u, ~0u, 0, ~0u},
        {0, 0, ~0u, ~0u},     {~0u, 0, ~0u, ~0u}, {0, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
    if (st.source != JointOrder::kOneLane)
        return;
    const __m128 mask = _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks[st.taking]));
    switch (st.from) {
    case 0: TakeLane<0>(r, mask); break;
    case 1: TakeLane<1>(r, mask); break;
    case 2: TakeLane<2>(r, mask); break;
    default: TakeLane<3>(r, mask); break;
    }
}

// One joint's results in every lane.
__attribute__((always_inline)) inline void SpreadOne(const TQPair& at, __m128 composed, FourTransforms& f, FourRotations& c)
{
    const __m128 t = _mm_load_ps(&at.t.x), q = _mm_load_ps(&at.q.x);
    f.tx = Lanes<0, 0, 0, 0>(t), f.ty = Lanes<1, 1, 1, 1>(t), f.tz = Lanes<2, 2, 2, 2>(t), f.tw = Lanes<3, 3, 3, 3>(t);
    f.qx = Lanes<0, 0, 0, 0>(q), f.qy = Lanes<1, 1, 1, 1>(q), f.qz = Lanes<2, 2, 2, 2>(q), f.qw = Lanes<3, 3, 3, 3>(q);
    c.x = Lanes<0, 0, 0, 0>(composed), c.y = Lanes<1, 1, 1, 1>(composed);
    c.z = Lanes<2, 2, 2, 2>(composed), c.w = Lanes<3, 3, 3, 3>(composed);
}

// A step's composed rotations kept where later steps read them from memory.
__attribute__((always_inline)) inline void KeepComposed(JointOrder::Step const& st, FourRotations c, __m128* composed)
{
    if (!st.keepComposed)
        return;
    _MM_TRANSPOSE4_PS(c.x, c.y, c.z, c.w);
    if (st.stored & 1)
        composed[st.joint[0]] = c.x;
    if (st.stored & 2)
        composed[st.joint[1]] = c.y;
    if (st.stored & 4)
        composed[st.joint[2]] = c.z;
    if (st.stored & 8)
        composed[st.joint[3]] = c.w;
}

// A step's rotations as composed: its parents' (gathered from memory, or
// from `before`, the step before's), times its joints' own.
__attribute__((always_inline)) inline FourRotations ComposeStep(JointOrder::Step const& st, const TQPair* in, const int* parents,
                                                                __m128* composed, FourRotations before)
{
    const int j0 = st.joint[0], j1 = st.joint[1], j2 = st.joint[2], j3 = st.joint[3];
    FourRotations c = before;
    if (st.source == JointOrder::kGathered) {
        c = FourRotations{composed[parents[j0]], composed[parents[j1]], composed[parents[j2]], composed[parents[j3]]};
        _MM_TRANSPOSE4_PS(c.x, c.y, c.z, c.w);
    } else {
        TakeLanes(st, c);
    }
    FourRotations q{_mm_load_ps(&in[j0].q.x), _mm_load_ps(&in[j1].q.x), _mm_load_ps(&in[j2].q.x), _mm_load_ps(&in[j3].q.x)};
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    ComposeFour(c, q);
    KeepComposed(st, q, composed);
    return q;
}

// False (nothing done) when the pose is too big for the tables here or too
// deep for the lanes to pay: a chain is one joint a step.
//
// A step's rotations are composed while the step before is finished (its
// rotations normalised, its translations turned, its results stored): the
// products down the skeleton's chains, each waiting on the step before's,
// then run on instead of waiting behind that work.
__attribute__((always_inline)) inline bool ModelJointsFourAtOnceBody(const TQPair* in, const int* parents, int count,
                                                                     TQPair* out)
{
    if (count < 8 || count > JointOrder::kMostJoints)
        return false;
    JointOrder& o = tJointOrder;
    if (!OrderFor(o, parents, count))
        return false;
    NearOneRecipSqrts const& near = NearOne();
    __m128* const composed = reinterpret_cast<__m128*>(tKeptRotations.q);  // __m128 may alias floats
    ModelRoots(o, in, out, composed, near);
    // The steps are copied out before use: stores to the pose may alias them
    // as far as the compiler knows.
    const JointOrder::Step* const steps = o.step;
    const int stepCount = o.steps;
    FourTransforms last{};  // the step before's results
    FourRotations passed{}; // what the step's children compose with
    FourRotations product{};  // the step's rotations as composed
    if (stepCount > 0 && steps[0].source != JointOrder::kAlone)
        product = ComposeStep(steps[0], in, parents, composed, passed);
    for (int s = 0; s < stepCount; ++s) {
        const JointOrder::Step st = steps[s];
        const int j0 = st.joint[0], j1 = st.joint[1], j2 = st.joint[2], j3 = st.joint[3];
        const bool composeNext = s + 1 < stepCount && steps[s + 1].source != JointOrder::kAlone;
        if (st.source == JointOrder::kAlone) {
            ModelJoint(in, parents[j0], j0, out, composed, near);
            if (st.taking)
                SpreadOne(out[j0], composed[j0], last, passed);
            if (composeNext)
                product = ComposeStep(steps[s + 1], in, parents, composed, passed);
            continue;
        }
        // The next step's products, from this step's as composed (what its
        // children compose with unless a length left the composed range).
        FourRotations next{};
        if (composeNext)
            next = ComposeStep(steps[s + 1], in, parents, composed, product);
        FourTransforms j;
        j.qx = product.x, j.qy = product.y, j.qz = product.z, j.qw = product.w;
        FourRotations c;
        if (__builtin_expect(!NormaliseFour(j, c), 0)) {
            KeepComposed(st, c, composed);
            if (composeNext)
                next = ComposeStep(steps[s + 1], in, parents, composed, c);
        }
        FourTransforms a = last;
        if (st.source == JointOrder::kGathered) {
            const TQPair* parent[4] = {&out[parents[j0]], &out[parents[j1]], &out[parents[j2]], &out[parents[j3]]};
            GatherFour(parent, a);
        } else {
            TakeLanes(st, a);
        }
        j.tx = _mm_load_ps(&in[j0].t.x), j.ty = _mm_load_ps(&in[j1].t.x);
        j.tz = _mm_load_ps(&in[j2].t.x), j.tw = _mm_load_ps(&in[j3].t.x);
        _MM_TRANSPOSE4_PS(j.tx, j.ty, j.tz, j.tw);
        TurnFour(a, j);
        last = j;
        passed = c;
        product = next;
        _MM_TRANSPOSE4_PS(j.tx, j.ty, j.tz, j.tw);
        _MM_TRANSPOSE4_PS(j.qx, j.qy, j.qz, j.qw);
        if (st.stored & 1)
            _mm_store_ps(&out[j0].t.x, j.tx), _mm_store_ps(&out[j0].q.x, j.qx);
        if (st.stored & 2)
            _mm_store_ps(&out[j1].t.x, j.ty), _mm_store_ps(&out[j1].q.x, j.qy);
        if (st.stored & 4)
            _mm_store_ps(&out[j2].t.x, j.tz), _mm_store_ps(&out[j2].q.x, j.qz);
        if (st.stored & 8)
            _mm_store_ps(&out[j3].t.x, j.tw), _mm_store_ps(&out[j3].q.x, j.qw);
    }
    return true;
}

bool ModelJointsFourAtOnce(const TQPair* in, const int* parents, int count, TQPair* out)
{
    return ModelJointsFourAtOnceBody(in, parents, count, out);
}

__attribute__((target("avx"))) bool ModelJointsFourAtOnceVex(const TQPair* in, const int* parents, int count, TQPair* out)
{
    return ModelJointsFourAtOnceBody(in, parents, count, out);
}

// One pose's joints eight at a time, one a lane of 256-bit registers: the
// four-pose kernel's operations on eight joints, lane by lane in the same
// order (and, in this copy, no fused multiply-adds), so each joint gets the
// bits ModelJoint gives it. Steps of four fill up only where a skeleton is
// widest (the fingers); steps of eight take about as many steps there, and
// each instruction does twice the joints.
//
// A step costs the same however few of its lanes hold joints, so a step is
// taken only when two joints or more are due (see Make); while one is, it
// is taken by itself, as one joint at a time takes it. That is the thin
// part of a skeleton (the root, the pelvis and the spine down to the
// shoulders), and the joints that could have gone beside it (the legs)
// wait for the steps of the limbs, which have lanes to spare.
//
// A step's joints are the most due of those whose parents are done. A joint
// whose parent came out of the step before takes it from that step's
// registers (in the parent's own lane where it can, else moved there by a
// permute a register); one whose parent came out of an earlier step or was
// taken by itself has it gathered from the stored results. A lane left over
// repeats another lane (its parent and its joint), so that every lane's
// results can be stored.
struct WideOrder : StepOrderBase {
    struct alignas(32) Step {
        int32_t lane[8];         // the lane of the step before a lane's parent is in
        uint32_t gatherMask[8];  // all ones: the parent is gathered
        int32_t at[8];           // the joint's offset in a pose, in bytes
        int32_t from[8];         // a gathered lane's parent's (0 in the others)
        int32_t keptAt[8];       // where the joint's composed rotation is kept, in bytes
        int32_t keptFrom[8];     // and the parent's
        int16_t alone;           // a joint taken by itself, or -1
        bool permuted;           // some lane's parent is not in its own lane
        bool gathered;
        bool keepComposed;       // a later step gathers a composed rotation of this one
    };
    Step step[kMostJoints];

    void Make(const int* table, int n)
    {
        uint8_t height[kMostJoints];
        if (!Start(table, n, height))
            return;
        int16_t doneAt[kMostJoints];  // the step a joint comes out of, -1 for the roots
        uint8_t laneOf[kMostJoints];  // its lane there
        bool gathered[kMostJoints] = {};
        int tallest = 0;
        for (int i = 0; i < n; ++i) {
            const bool root = table[i] < 0 || table[i] >= i;
            doneAt[i] = root ? int16_t(-1) : int16_t(kMostStepJoints);
            tallest = !root && height[i] > tallest ? height[i] : tallest;
        }
        for (int left = n - roots; left > 0;) {
            const int s = steps;
            int ready[kMostJoints];
            const int readyCount = ReadyJoints(table, n, height, doneAt, s, ready);
            // A joint is due at step tallest − height, the last that leaves
            // the run of joints below it a step each within the tallest
            // run's steps; past it, the order takes more steps. While one
            // joint at most is due, the tallest ready joint is taken by
            // itself and the others wait for a step that has to be taken
            // anyway.
            int due = 0;
            while (due < readyCount && height[ready[due]] + s >= tallest)
                ++due;
            Step& st = step[steps++];
            st = Step{};
            st.alone = -1;
            if (due <= 1) {
                st.alone = int16_t(ready[0]);
                doneAt[ready[0]] = int16_t(s);
                gathered[ready[0]] = true;
                --left;
                continue;
            }
            const int picked = readyCount < 8 ? readyCount : 8;
            left -= picked;
            const auto fromLast = [&](int j) { return s > 0 && doneAt[table[j]] == s - 1 && step[s - 1].alone < 0; };
            int lane[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
            bool placed[8] = {};
            // The parent's own lane where it is free, else any free lane.
            for (int pass = 0; pass < 2; ++pass)
                for (int k = 0; k < picked; ++k) {
                    const int j = ready[k];
                    const int first = pass == 0 && fromLast(j) ? laneOf[table[j]] : 0;
                    const int end = pass == 0 ? (fromLast(j) ? first + 1 : 0) : 8;
                    for (int l = first; l < end && !placed[k]; ++l)
                        if (lane[l] < 0)
                            lane[l] = j, placed[k] = true;
                }
            int first = 0;  // a lane with a joint, for the lanes left over to repeat
            while (lane[first] < 0)
                ++first;
            for (int l = 0; l < 8; ++l) {
                const int k = lane[l] >= 0 ? l : first;
                const int j = lane[k];
                const int p = table[j];
                st.at[l] = int32_t(sizeof(TQPair)) * j;
                st.keptAt[l] = int32_t(sizeof(FourFloats)) * j;
                if (fromLast(j)) {
                    st.lane[l] = laneOf[p];
                } else {
                    st.lane[l] = l;
                    st.gathered = true;
                    st.gatherMask[l] = ~0u;
                    st.from[l] = int32_t(sizeof(TQPair)) * p;
                    st.keptFrom[l] = int32_t(sizeof(FourFloats)) * p;
                }
                st.permuted = st.permuted || st.lane[l] != l;
            }
            for (int l = 0; l < 8; ++l)
                if (lane[l] >= 0) {
                    doneAt[lane[l]] = int16_t(s);
                    laneOf[lane[l]] = uint8_t(l);
                    gathered[lane[l]] = !fromLast(lane[l]);
                }
        }
        // The roots' composed rotations are always kept.
        for (int i = 0; i < n; ++i)
            if (gathered[i] && doneAt[table[i]] >= 0)
                step[doneAt[table[i]]].keepComposed = true;
    }
};

// Made on a thread's first pose, on the heap: a thread's static storage
// (tens of kilobytes here) is taken from the stack of every thread of the
// process, the scheduler's small ones among them.
thread_local std::unique_ptr<WideOrder> tWideOrder;

struct EightRotations {
    __m256 x, y, z, w;
};

// Eight transforms, lane k of each register from the eighth k.
struct EightTransforms {
    EightRotations t, q;
};

// Four rows of two halves turned into four columns, half by half: r0 to r3
// holding items (k, k + 4) become x, y, z and w of items 0 to 7.
__attribute__((target("avx2"), always_inline)) inline void TransposeEight(EightRotations& r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r.x, r.y), t1 = _mm256_unpackhi_ps(r.x, r.y);
    const __m256 t2 = _mm256_unpacklo_ps(r.z, r.w), t3 = _mm256_unpackhi_ps(r.z, r.w);
    r.x = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r.y = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r.z = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r.w = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Items k and k + 4 of eight four-float items, lane l's at base + at[l]
// bytes, in the two halves.
__attribute__((target("avx2"), always_inline)) inline __m256 Two(const char* base, const int32_t* at, int k)
{
    const __m128 low = _mm_load_ps(reinterpret_cast<const float*>(base + at[k]));
    const __m128 high = _mm_load_ps(reinterpret_cast<const float*>(base + at[k + 4]));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The eight items as components.
__attribute__((target("avx2"), always_inline)) inline EightRotations LoadEight(const void* base, const int32_t* at)
{
    const char* const b = static_cast<const char*>(base);
    EightRotations r{Two(b, at, 0), Two(b, at, 1), Two(b, at, 2), Two(b, at, 3)};
    TransposeEight(r);
    return r;
}

// Components stored as the eight items.
__attribute__((target("avx2"), always_inline)) inline void StoreEight(EightRotations r, void* base, const int32_t* at)
{
    char* const b = static_cast<char*>(base);
    TransposeEight(r);
    const auto item = [b, at](int l) { return reinterpret_cast<float*>(b + at[l]); };
    _mm_store_ps(item(0), _mm256_castps256_ps128(r.x)), _mm_store_ps(item(1), _mm256_castps256_ps128(r.y));
    _mm_store_ps(item(2), _mm256_castps256_ps128(r.z)), _mm_store_ps(item(3), _mm256_castps256_ps128(r.w));
    _mm_store_ps(item(4), _mm256_extractf128_ps(r.x, 1)), _mm_store_ps(item(5), _mm256_extractf128_ps(r.y, 1));
    _mm_store_ps(item(6), _mm256_extractf128_ps(r.z, 1)), _mm_store_ps(item(7), _mm256_extractf128_ps(r.w, 1));
}

// ComposeFour, TurnFour and NormaliseFour on eight lanes: the same
// operations in the same order.
__attribute__((target("avx2"), always_inline)) inline EightRotations ComposeEight(EightRotations const& c, EightRotations const& b)
{
    return EightRotations{(c.w * b.x + c.x * b.w) + (c.y * b.z - c.z * b.y), (c.w * b.y - c.x * b.z) + (c.y * b.w + c.z * b.x),
                          (c.w * b.z + c.x * b.y) + (c.z * b.w - c.y * b.x), (c.w * b.w - c.x * b.x) + (-(c.y * b.y) - c.z * b.z)};
}

__attribute__((target("avx2"), always_inline)) inline void TurnEight(EightTransforms const& a, EightRotations& t)
{
    const __m256 ux = a.q.x, uy = a.q.y, uz = a.q.z, w = a.q.w, vx = t.x, vy = t.y, vz = t.z;
    const __m256 cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    const __m256 dx = cx + cx, dy = cy + cy, dz = cz + cz;
    const __m256 ex = uy * dz - uz * dy, ey = uz * dx - ux * dz, ez = ux * dy - uy * dx;
    t.x = a.t.x + ((vx + w * dx) + ex);
    t.y = a.t.y + ((vy + w * dy) + ey);
    t.z = a.t.z + ((vz + w * dz) + ez);
    t.w = a.t.w;
}

// a in the lanes of `mask` (each lane all ones or all zeros), b in the
// others.
__attribute__((target("avx2"), always_inline)) inline __m256 PickEight(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_blendv_ps(b, a, mask);
}

// q normalised into `unit`, with what the joints' children compose with
// left in c; false when some of them take the normalised rotation.
__attribute__((target("avx2"), always_inline)) inline bool NormaliseEight(EightRotations const& q, EightRotations& unit,
                                                                         EightRotations& c)
{
    const __m256 n = ((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w;
    const __m256 scaled = _mm256_cmp_ps(n, _mm256_set1_ps(kNormalizeThreshold), _CMP_GT_OS);  // false for NaN too
    const __m256 r0 = _mm256_rsqrt_ps(n);
    const __m256 cube = ((n * r0) * r0) * r0;
    const __m256 r = r0 + _mm256_set1_ps(0.5f) * (r0 - cube);
    unit.x = PickEight(scaled, q.x * r, q.x);
    unit.y = PickEight(scaled, q.y * r, q.y);
    unit.z = PickEight(scaled, q.z * r, q.z);
    unit.w = PickEight(scaled, q.w * r, q.w);
    c = q;
    const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(n, _mm256_set1_ps(0x1p-20f), _CMP_GE_OS),
                                      _mm256_cmp_ps(n, _mm256_set1_ps(0x1p20f), _CMP_LE_OS));
    if (__builtin_expect(_mm256_movemask_ps(kept) == 255, 1))
        return true;
    c.x = PickEight(kept, c.x, unit.x);
    c.y = PickEight(kept, c.y, unit.y);
    c.z = PickEight(kept, c.z, unit.z);
    c.w = PickEight(kept, c.w, unit.w);
    return false;
}

// A step's parents from the step before's registers: each lane from the
// lane st.lane names.
__attribute__((target("avx2"), always_inline)) inline void MoveLanes(WideOrder::Step const& st, EightRotations& r)
{
    if (!st.permuted)
        return;
    const __m256i lane = _mm256_load_si256(reinterpret_cast<const __m256i*>(st.lane));
    r.x = _mm256_permutevar8x32_ps(r.x, lane), r.y = _mm256_permutevar8x32_ps(r.y, lane);
    r.z = _mm256_permutevar8x32_ps(r.z, lane), r.w = _mm256_permutevar8x32_ps(r.w, lane);
}

// The gathered lanes of r from the items at base + from[l].
__attribute__((target("avx2"), always_inline)) inline void GatherLanes(WideOrder::Step const& st, const void* base,
                                                                       const int32_t* from, EightRotations& r)
{
    const __m256 mask = _mm256_load_ps(reinterpret_cast<const float*>(st.gatherMask));
    const EightRotations g = LoadEight(base, from);
    r.x = PickEight(mask, g.x, r.x), r.y = PickEight(mask, g.y, r.y);
    r.z = PickEight(mask, g.z, r.z), r.w = PickEight(mask, g.w, r.w);
}

// A step's rotations as composed: its parents' (moved from c, the step
// before's, or gathered) times its joints' own, kept where later steps
// gather them.
__attribute__((target("avx2"), always_inline)) inline EightRotations ComposeWide(WideOrder::Step const& st, const TQPair* in,
                                                                                __m128* composed, EightRotations c)
{
    MoveLanes(st, c);
    if (st.gathered)
        GatherLanes(st, composed, st.keptFrom, c);
    const EightRotations r = ComposeEight(c, LoadEight(&in[0].q, st.at));
    if (st.keepComposed)
        StoreEight(r, composed, st.keptAt);
    return r;
}

// A pose through the steps of `o`.
__attribute__((target("avx2"), noinline)) void ModelEightSteps(WideOrder const& o, const TQPair* in, const int* parents,
                                                               TQPair* out)
{
    NearOneRecipSqrts const& near = NearOne();
    __m128* const composed = reinterpret_cast<__m128*>(tKeptRotations.q);  // __m128 may alias floats
    ModelRoots(o, in, out, composed, near);
    const WideOrder::Step* const steps = o.step;
    const int stepCount = o.steps;
    EightTransforms last{};    // the step before's results
    EightRotations passed{};   // what their children compose with
    for (int s = 0; s < stepCount; ++s) {
        WideOrder::Step const& st = steps[s];
        if (st.alone >= 0) {
            ModelJoint(in, parents[st.alone], st.alone, out, composed, near);
            continue;
        }
        EightTransforms j;
        const EightRotations product = ComposeWide(st, in, composed, passed);
        if (__builtin_expect(!NormaliseEight(product, j.q, passed), 0) && st.keepComposed)
            StoreEight(passed, composed, st.keptAt);
        EightTransforms a = last;
        MoveLanes(st, a.t);
        MoveLanes(st, a.q);
        if (st.gathered) {
            GatherLanes(st, &out[0].t, st.from, a.t);
            GatherLanes(st, &out[0].q, st.from, a.q);
        }
        j.t = LoadEight(&in[0].t, st.at);
        TurnEight(a, j.t);
        StoreEight(j.t, &out[0].t, st.at);
        StoreEight(j.q, &out[0].q, st.at);
        last = j;
    }
}

// False (nothing done) when the pose is too big for the tables here or too
// deep for the lanes to pay (the order is looked up first, so a chain leaves
// at once).
bool ModelJointsEightAtOnce(const TQPair* in, const int* parents, int count, TQPair* out)
{
    if (count < 8 || count > WideOrder::kMostJoints)
        return false;
    if (!tWideOrder)
        tWideOrder = std::make_unique<WideOrder>();
    if (!OrderFor(*tWideOrder, parents, count))
        return false;
    ModelEightSteps(*tWideOrder, in, parents, out);
    return true;
}


// Four poses side by side, one a lane, poses[0, 4·groups).
__attribute__((always_inline)) inline void ModelPosesFourALaneBody(const TQPair* const* in, const int* parents, int count,
                                                                   TQPair* const* out, int groups)
{
    __m128* const composed = ComposedRoom<4>(count);
    for (int g = 0; g < groups; ++g) {
        const TQPair* const* in4 = in + 4 * g;
        TQPair* const* out4 = out + 4 * g;
        FourTransforms last{};
        FourRotations lastC{};
        for (int i = 0; i < count; ++i) {
            const int p = parents[i];
            FourTransforms j;
            LoadFour(in4, i, j);
            if (p >= 0 && p < i) {
                if (p == i - 1) {
                    ModelFour(last, lastC, j);
                } else {
                    FourTransforms a;
                    LoadFour(out4, p, a);
                    const __m128* c = composed + 4 * p;
                    ModelFour(a, FourRotations{c[0], c[1], c[2], c[3]}, j);
                }
            }
            NormaliseFour(j, lastC);
            StoreFour(out4, i, j);
            __m128* const c = composed + 4 * i;
            c[0] = lastC.x, c[1] = lastC.y, c[2] = lastC.z, c[3] = lastC.w;
            last = j;
        }
    }
}

void ModelPosesFourALane(const TQPair* const* in, const int* parents, int count, TQPair* const* out, int groups)
{
    ModelPosesFourALaneBody(in, parents, count, out, groups);
}

__attribute__((target("avx"))) void ModelPosesFourALaneVex(const TQPair* const* in, const int* parents, int count,
                                                           TQPair* const* out, int groups)
{
    ModelPosesFourALaneBody(in, parents, count, out, groups);
}

// Whether the three-operand copies run, read once a process.
bool UseVex()
{
    static const bool vex = __builtin_cpu_supports("avx");
    return vex;
}

// Whether a pose alone takes its joints eight a step (its copy moves lanes
// across the halves of a register, and picks lanes by a mask, with one
// instruction each).
bool UseWide()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

} // namespace
#endif

void LocalToModel(const TQPair* in, const int* parents, int count, TQPair* out)
{
#if VINTRAMATH_SSE
    if (UseVex()) {
        if (!(UseWide() ? ModelJointsEightAtOnce(in, parents, count, out) : ModelJointsFourAtOnceVex(in, parents, count, out)))
            ModelJointsInTurnVex(in, parents, count, out);
    } else if (!ModelJointsFourAtOnce(in, parents, count, out)) {
        ModelJointsInTurn(in, parents, count, out);
    }
#else
    thread_local std::vector<Quat> composed;
    if (composed.size() < size_t(count))
        composed.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int p = parents[i];
        if (p < 0 || p >= i) {  // a parent that does not precede its child is treated as none
            out[i] = in[i];
        } else {
            // The translation as Turned gives it, the rotation as ComposedRotation.
            Quat const& u = out[p].q;
            Vec4 const& v = in[i].t;
            const float cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
            const float dx = cx + cx, dy = cy + cy, dz = cz + cz;
            const float ex = u.y * dz - u.z * dy, ey = u.z * dx - u.x * dz, ez = u.x * dy - u.y * dx;
            Vec4 const& at = out[p].t;
            out[i].t = Vec4(at.x + ((v.x + u.w * dx) + ex), at.y + ((v.y + u.w * dy) + ey), at.z + ((v.z + u.w * dz) + ez), at.w);
            Quat const& a = composed[size_t(p)];
            Quat const& b = in[i].q;
            out[i].q = Quat((a.w * b.x + a.x * b.w) + (a.y * b.z - a.z * b.y), (a.w * b.y - a.x * b.z) + (a.y * b.w + a.z * b.x),
                            (a.w * b.z + a.x * b.y) + (a.z * b.w - a.y * b.x), (a.w * b.w - a.x * b.x) + (-(a.y * b.y) - a.z * b.z));
        }
        const Quat q = out[i].q;
        const float n = Dot4(q, q);
        NormalizeRotation(out[i].q);
        composed[size_t(i)] = n >= 0x1p-20f && n <= 0x1p20f ? q : out[i].q;
    }
#endif
}

void LocalToModelOfPoses(const TQPair* const* in, const int* parents, int count, TQPair* const* out, int poses)
{
#if VINTRAMATH_SSE
    // A joint waits on its parent's rotation, so one pose alone is a chain of
    // dependent steps; four poses run side by side, one a lane.
    const int groups = poses / 4;
    if (groups > 0 && UseVex())
        ModelPosesFourALaneVex(in, parents, count, out, groups);
    else if (groups > 0)
        ModelPosesFourALane(in, parents, count, out, groups);
    int k = 4 * groups;
    for (; k < poses; ++k)
        LocalToModel(in[k], parents, count, out[k]);
#else
    for (int k = 0; k < poses; ++k)
        LocalToModel(in[k], parents, count, out[k]);
#endif
}

void ComposePoses(const TQPair* a, const TQPair* b, int count, TQPair* out)
{
    for (int i = 0; i < count; ++i)
        VintraMath::ComposeRigidTransforms(out[i], a[i], b[i]);
}

// --- root motion -----------------------------------------------------------------

namespace {

void SampleRoot(RootMotionEntry const& e, float time, TQPair& out)
{
    SampleTrackKeysAtTime(out, e.format, e.keyTimes, e.keyData, e.keyCount, time, kIdentityTransform);
}

} // namespace

void ComputeRootMotion(ComputeRootMotionParams const& p)
{
    if (p.out == nullptr)
        return;
    const TimewarpTable table{p.curveTable, p.curvePointCount, p.curveDimension};
    const int count = p.entries ? (p.entryCount < kMaxRootMotionEntries ? p.entryCount : kMaxRootMotionEntries) : 0;
    int32_t columns[kMaxRootMotionEntries];
    float weights[kMaxRootMotionEntries];
    for (int i = 0; i < count; ++i) {
        columns[i] = p.entries[i].column;
        weights[i] = p.entries[i].weight;
    }
    int wraps = 0;
    const float e = table.AdvanceLooping(TimewarpWeights{columns, weights, count}, p.position, p.timeStep, p.loop,
                                         wraps);
    TQPair sum(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 0));
    float distance = 0.0f;
    bool haveReference = false;
    Quat reference;
    for (int i = 0; i < count; ++i) {
        RootMotionEntry const& entry = p.entries[i];
        if (entry.rootTrack == kNoTrack) {
            sum.AddScaled(kIdentityTransform, entry.weight);
            continue;
        }
        if (entry.weight == 0.0f)
            continue;
        const float t0 = table.Evaluate(entry.column, p.position);
        const float t1 = table.Evaluate(entry.column, e);
        TQPair a, b;
        SampleRoot(entry, t0, a);
        SampleRoot(entry, t1, b);
        if (t1 < t0 && p.timeStep > 0.0f) {
            // The clip wrapped: carry the end point on by one full cycle.
            TQPair first, last, cycle;
            SampleRoot(entry, table.Evaluate(entry.column, 0.0f), first);
            SampleRoot(entry, table.Evaluate(entry.column, float(p.curvePointCount - 1)), last);
            first.Invert();
            VintraMath::ComposeRigidTransforms(cycle, last, first);
            VintraMath::ComposeRigidTransforms(b, cycle, b);
        }
        TQPair d;
        VintraMath::MultiplyTQPairsInvert1st(d, a, b);
        if (!haveReference) {
            reference = d.q;
            haveReference = true;
        } else if (Dot4(reference, d.q) < 0.0f) {
            d.q = Quat(-d.q.x, -d.q.y, -d.q.z, -d.q.w);
        }
        distance += entry.weight * std::sqrt(d.t.x * d.t.x + d.t.y * d.t.y + d.t.z * d.t.z);
        sum.AddScaled(d, entry.weight);
    }
    TQPair& motion = p.out->motion;
    motion.q = sum.q;
    NormalizeRotation(motion.q);
    const float length = std::sqrt(sum.t.x * sum.t.x + sum.t.y * sum.t.y + sum.t.z * sum.t.z);
    if (length > kNormalizeThreshold) {
        const float k = distance / length;
        motion.t = Vec4(sum.t.x * k, sum.t.y * k, sum.t.z * k, sum.t.w);
    } else {
        motion.t = sum.t;
    }
    p.out->position = e;
}

// --- bodies ------------------------------------------------------------------------

void ComputeBoneVelocities(const TQPair* current, const TQPair* target, TQPair const& root, const Vec4* pointOffsets,
                           int count, float timeStep, Vec4* linear, Vec4* angular)
{
    const float r = timeStep > 0.0001f ? 1.0f / timeStep : 0.0f;
    for (int i = 0; i < count; ++i) {
        TQPair c;
        VintraMath::ComposeRigidTransforms(c, root, target[i]);
        TQPair const& cur = current[i];
        const float offset[4] = {pointOffsets ? pointOffsets[i].x : 0.0f, pointOffsets ? pointOffsets[i].y : 0.0f,
                                 pointOffsets ? pointOffsets[i].z : 0.0f, 0.0f};
        float pc[4] = {0, 0, 0, 0}, pp[4] = {0, 0, 0, 0};
        VintraMath::QuatMulVec3(pc, c.q, offset);
        VintraMath::QuatMulVec3(pp, cur.q, offset);
        linear[i] = Vec4((pc[0] - pp[0] + c.t.x - cur.t.x) * r, (pc[1] - pp[1] + c.t.y - cur.t.y) * r,
                         (pc[2] - pp[2] + c.t.z - cur.t.z) * r, (c.t.w - cur.t.w) * r);
        Quat conj(-cur.q.x, -cur.q.y, -cur.q.z, cur.q.w);
        Quat q;
        VintraMath::QuatMulQuat(q, c.q, conj);
        float axis[4] = {0, 0, 0, 0};
        float angle = 0.0f;
        VintraMath::QuatToAxisAngle(q, axis, &angle);
        const float k = angle * r;
        angular[i] = Vec4(axis[0] * k, axis[1] * k, axis[2] * k, 0.0f);
    }
}

void GetBoneWorldTransform(const TQPair* pose, TQPair const& root, const int* parents, int bone, TQPair& out)
{
    out = pose[bone];
    for (int p = parents[bone]; p >= 0 && p < bone; bone = p, p = parents[p])
        VintraMath::ComposeRigidTransforms(out, pose[p], out);
    VintraMath::ComposeRigidTransforms(out, root, out);
}

void GetBoneTransformToAncestor(const TQPair* pose, const int* parents, int bone, int ancestor, TQPair& out)
{
    out = kIdentityTransform;
    int guard = 0;
    while (bone != ancestor && bone >= 0 && guard++ < 4096) {
        VintraMath::ComposeRigidTransforms(out, pose[bone], out);
        const int p = parents[bone];
        bone = p < bone ? p : -1;  // parents precede children; anything else ends the walk
    }
}

} // namespace Task
} // namespace Morvek::Animation
