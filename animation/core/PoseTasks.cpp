#include "animation/core/PoseTasks.h"

#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>
#include <xmmintrin.h>
#include <cstring>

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
inline __m128 Lanes(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X)); }

// The rotation rows of a unit quaternion, as QuatBasis writes them, three
// at once: each lane sums the same two products in the same order.
inline void BasisRows(__m128 q, __m128& row0, __m128& row1, __m128& row2)
{
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    const __m128 minus0 = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, 0));
    const __m128 minus1 = _mm_castsi128_ps(_mm_set_epi32(0, 0, int(0x80000000u), 0));
    const __m128 minusX = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, int(0x80000000u)));
    const __m128 laneY = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, 0));
    const __m128 laneZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0));
    // (yy + zz, xy + zw, xz - yw), (xy - zw, zz + xx, yz + xw), (xz + yw, yz - xw, xx + yy)
    const __m128 s0 = _mm_add_ps(_mm_mul_ps(Lanes<1, 0, 0, 3>(q), Lanes<1, 1, 2, 3>(q)),
                                 _mm_xor_ps(_mm_mul_ps(Lanes<2, 2, 1, 3>(q), Lanes<2, 3, 3, 3>(q)), minus0));
    const __m128 s1 = _mm_add_ps(_mm_mul_ps(Lanes<0, 2, 1, 3>(q), Lanes<1, 2, 2, 3>(q)),
                                 _mm_xor_ps(_mm_mul_ps(Lanes<2, 0, 0, 3>(q), Lanes<3, 0, 3, 3>(q)), minusX));
    const __m128 s2 = _mm_add_ps(_mm_mul_ps(Lanes<0, 1, 0, 3>(q), Lanes<2, 2, 0, 3>(q)),
                                 _mm_xor_ps(_mm_mul_ps(Lanes<1, 0, 1, 3>(q), Lanes<3, 3, 1, 3>(q)), minus1));
    const __m128 e0 = _mm_mul_ps(two, s0), e1 = _mm_mul_ps(two, s1), e2 = _mm_mul_ps(two, s2);
    row0 = _mm_move_ss(e0, _mm_sub_ps(one, e0));
    row1 = _mm_or_ps(_mm_andnot_ps(laneY, e1), _mm_and_ps(laneY, _mm_sub_ps(one, e1)));
    row2 = _mm_or_ps(_mm_andnot_ps(laneZ, e2), _mm_and_ps(laneZ, _mm_sub_ps(one, e2)));
}

// The refined reciprocal square root, as RecipSqrtRefined makes it, in
// lane 0.
inline __m128 RefinedRecipSqrt(__m128 n)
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

    NearOneRecipSqrts()
    {
        for (int k = 0; k < 2 * kNearOne; ++k) {
            const uint32_t bits = kOneBits + uint32_t(k) - uint32_t(kNearOne);
            r[k] = _mm_cvtss_f32(RefinedRecipSqrt(_mm_castsi128_ps(_mm_cvtsi32_si128(int(bits)))));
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
// threshold.
inline __m128 Normalised(__m128 q, NearOneRecipSqrts const& near)
{
    const __m128 sq = _mm_mul_ps(q, q);
    const __m128 n = _mm_add_ss(_mm_add_ss(_mm_add_ss(sq, Lanes<1, 1, 1, 1>(sq)), Lanes<2, 2, 2, 2>(sq)), Lanes<3, 3, 3, 3>(sq));
    const uint32_t k = uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(n))) - (NearOneRecipSqrts::kOneBits - NearOneRecipSqrts::kNearOne);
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

// One joint of LocalToModel: ComposeRigidTransforms and NormalizeRotation
// kept in registers, the rows of the parent's rotation built three lanes at
// a time.
__attribute__((always_inline)) inline void ModelJoint(__m128 at, __m128 aq, __m128& t, __m128& q)
{
    const __m128 keepW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    __m128 row0, row1, row2;
    BasisRows(aq, row0, row1, row2);
    __m128 r = _mm_mul_ps(Lanes<0, 0, 0, 0>(t), row0);
    r = _mm_add_ps(_mm_mul_ps(Lanes<1, 1, 1, 1>(t), row1), r);
    r = _mm_add_ps(_mm_mul_ps(Lanes<2, 2, 2, 2>(t), row2), r);
    t = _mm_or_ps(_mm_andnot_ps(keepW, _mm_add_ps(at, r)), _mm_and_ps(keepW, at));
    q = VintraMath::V4QuatMul(VintraMath::Wrap(aq), VintraMath::Wrap(q)).m;
}

__attribute__((always_inline)) inline void ModelJoint(const TQPair* in, int p, int i, TQPair* out,
                                                      NearOneRecipSqrts const& near)
{
    __m128 t = _mm_load_ps(&in[i].t.x), q = _mm_load_ps(&in[i].q.x);
    if (p >= 0 && p < i)
        ModelJoint(_mm_load_ps(&out[p].t.x), _mm_load_ps(&out[p].q.x), t, q);
    _mm_store_ps(&out[i].t.x, t);
    _mm_store_ps(&out[i].q.x, Normalised(q, near));
}

// The joints one after another, a joint whose parent is the joint before
// taking the parent's result from registers rather than back from memory.
void ModelJointsInTurn(const TQPair* in, const int* parents, int count, TQPair* out)
{
    NearOneRecipSqrts const& near = NearOne();
    __m128 lastT = _mm_setzero_ps(), lastQ = _mm_setzero_ps();
    for (int i = 0; i < count; ++i) {
        const int p = parents[i];
        __m128 t = _mm_load_ps(&in[i].t.x), q = _mm_load_ps(&in[i].q.x);
        if (p == i - 1 && p >= 0)
            ModelJoint(lastT, lastQ, t, q);
        else if (p >= 0 && p < i)
            ModelJoint(_mm_load_ps(&out[p].t.x), _mm_load_ps(&out[p].q.x), t, q);
        lastT = t;
        lastQ = Normalised(q, near);
        _mm_store_ps(&out[i].t.x, lastT);
        _mm_store_ps(&out[i].q.x, lastQ);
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
// products as BasisRows and V4QuatMul pair them, the squares summed x, y, z,
// w in turn), so each pose gets the bits it gets alone.
__attribute__((always_inline)) inline void ModelFour(FourTransforms const& a, FourTransforms& j)
{
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    const __m128 xx = _mm_mul_ps(a.qx, a.qx), yy = _mm_mul_ps(a.qy, a.qy), zz = _mm_mul_ps(a.qz, a.qz);
    const __m128 xy = _mm_mul_ps(a.qx, a.qy), xz = _mm_mul_ps(a.qx, a.qz), yz = _mm_mul_ps(a.qy, a.qz);
    const __m128 xw = _mm_mul_ps(a.qx, a.qw), yw = _mm_mul_ps(a.qy, a.qw), zw = _mm_mul_ps(a.qz, a.qw);
    const __m128 r00 = _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(yy, zz)));
    const __m128 r01 = _mm_mul_ps(two, _mm_add_ps(xy, zw)), r02 = _mm_mul_ps(two, _mm_sub_ps(xz, yw));
    const __m128 r10 = _mm_mul_ps(two, _mm_sub_ps(xy, zw));
    const __m128 r11 = _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(zz, xx)));
    const __m128 r12 = _mm_mul_ps(two, _mm_add_ps(yz, xw));
    const __m128 r20 = _mm_mul_ps(two, _mm_add_ps(xz, yw)), r21 = _mm_mul_ps(two, _mm_sub_ps(yz, xw));
    const __m128 r22 = _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(xx, yy)));
    const __m128 tx = _mm_add_ps(_mm_mul_ps(j.tz, r20), _mm_add_ps(_mm_mul_ps(j.ty, r10), _mm_mul_ps(j.tx, r00)));
    const __m128 ty = _mm_add_ps(_mm_mul_ps(j.tz, r21), _mm_add_ps(_mm_mul_ps(j.ty, r11), _mm_mul_ps(j.tx, r01)));
    const __m128 tz = _mm_add_ps(_mm_mul_ps(j.tz, r22), _mm_add_ps(_mm_mul_ps(j.ty, r12), _mm_mul_ps(j.tx, r02)));
    j.tx = _mm_add_ps(a.tx, tx);
    j.ty = _mm_add_ps(a.ty, ty);
    j.tz = _mm_add_ps(a.tz, tz);
    j.tw = a.tw;
    // aw·(bx, by, bz, bw) + ax·(bw, −bz, by, −bx) + ay·(bz, bw, −bx, −by) + az·(−by, bx, bw, −bz)
    const __m128 bx = j.qx, by = j.qy, bz = j.qz, bw = j.qw;
    j.qx = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a.qy, bz), _mm_add_ps(_mm_mul_ps(a.qx, bw), _mm_mul_ps(a.qw, bx))),
                      _mm_mul_ps(a.qz, by));
    j.qy = _mm_add_ps(_mm_mul_ps(a.qz, bx), _mm_add_ps(_mm_mul_ps(a.qy, bw), _mm_sub_ps(_mm_mul_ps(a.qw, by), _mm_mul_ps(a.qx, bz))));
    j.qz = _mm_add_ps(_mm_mul_ps(a.qz, bw), _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a.qx, by), _mm_mul_ps(a.qw, bz)), _mm_mul_ps(a.qy, bx)));
    j.qw = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(a.qw, bw), _mm_mul_ps(a.qx, bx)), _mm_mul_ps(a.qy, by)),
                      _mm_mul_ps(a.qz, bz));
}

// Normalised for four rotations, one a lane.
__attribute__((always_inline)) inline void NormaliseFour(FourTransforms& j)
{
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(j.qx, j.qx), _mm_mul_ps(j.qy, j.qy)), _mm_mul_ps(j.qz, j.qz)),
                                _mm_mul_ps(j.qw, j.qw));
    const __m128 scaled = _mm_cmpgt_ps(n, _mm_set1_ps(kNormalizeThreshold));  // false for NaN too
    const __m128 r0 = _mm_rsqrt_ps(n);
    const __m128 cube = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(n, r0), r0), r0);
    const __m128 r = _mm_add_ps(r0, _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(r0, cube)));
    auto pick = [scaled](__m128 q, __m128 s) { return _mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(q, s)), _mm_andnot_ps(scaled, q)); };
    j.qx = pick(j.qx, r);
    j.qy = pick(j.qy, r);
    j.qz = pick(j.qz, r);
    j.qw = pick(j.qw, r);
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

// One pose's joints four at a time, one joint a lane, through the four-pose
// kernel, whose lanes give the bits ModelJoint gives. A joint needs only its
// parent's result, so the joints are put into steps of up to four whose
// parents came out of earlier steps (the roots, joints without a parent
// before them, go first and as they are). Most of a skeleton is chains
// (spine, limbs, fingers), so a step mostly takes children of the step
// before, each in its parent's lane: the parents then come from the last
// step's registers instead of being gathered back from memory and
// transposed. The order is worked out once for each parent table a thread
// meets in turn (checked against a copy of the table, not its address: a
// table may be freed and another made in its place).
struct JointOrder {
    static constexpr int kMostJoints = 256;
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
    };
    int count = 0;
    bool pays = false;
    int roots = 0;
    int steps = 0;
    int parents[kMostJoints];
    uint8_t rootJoints[kMostJoints];
    Step step[kMostJoints];

    void Make(const int* table, int n)
    {
        count = n;
        std::memcpy(parents, table, sizeof(int) * size_t(n));
        uint8_t depth[kMostJoints], height[kMostJoints];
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
        // Fewer than two joints a depth on average: one at a time is as quick.
        pays = 2 * (deepest + 1) <= n;
        steps = 0;
        if (!pays)
            return;
        // A joint's height: the longest run of joints from it down. The
        // tallest hold the rest up, so they go first.
        for (int i = n - 1; i > 0; --i) {
            const int p = table[i];
            if (p >= 0 && p < i && height[i] + 1 > height[p])
                height[p] = uint8_t(height[i] + 1);
        }
        constexpr int16_t kWaiting = kMostJoints;
        int16_t doneAt[kMostJoints];  // the step a joint comes out of, -1 for the roots
        for (int i = 0; i < n; ++i)
            doneAt[i] = table[i] < 0 || table[i] >= i ? int16_t(-1) : kWaiting;
        int last[4] = {-1, -1, -1, -1};  // the step before's joints by lane, -1 for none
        for (int left = n - roots; left > 0;) {
            const int s = steps;
            // The joints whose parents are done, the tallest first, then in bone order.
            int ready[kMostJoints], readyCount = 0;
            for (int i = 0; i < n; ++i) {
                if (doneAt[i] != kWaiting || doneAt[table[i]] >= s)
                    continue;
                int k = readyCount++;
                for (; k > 0 && height[ready[k - 1]] < height[i]; --k)
                    ready[k] = ready[k - 1];
                ready[k] = i;
            }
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
    }
};

thread_local JointOrder tJointOrder;

// Every lane of the four transforms set to lane K's.
template <int K>
__attribute__((always_inline)) inline void SpreadLane(FourTransforms& f)
{
    f.tx = Lanes<K, K, K, K>(f.tx), f.ty = Lanes<K, K, K, K>(f.ty), f.tz = Lanes<K, K, K, K>(f.tz);
    f.tw = Lanes<K, K, K, K>(f.tw), f.qx = Lanes<K, K, K, K>(f.qx), f.qy = Lanes<K, K, K, K>(f.qy);
    f.qz = Lanes<K, K, K, K>(f.qz), f.qw = Lanes<K, K, K, K>(f.qw);
}

// The lanes of `mask` from `other`, the rest as they are.
__attribute__((always_inline)) inline void TakeLanes(FourTransforms& f, FourTransforms const& other, __m128 mask)
{
    const auto take = [mask](__m128 a, __m128 b) { return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b)); };
    f.tx = take(f.tx, other.tx), f.ty = take(f.ty, other.ty), f.tz = take(f.tz, other.tz), f.tw = take(f.tw, other.tw);
    f.qx = take(f.qx, other.qx), f.qy = take(f.qy, other.qy), f.qz = take(f.qz, other.qz), f.qw = take(f.qw, other.qw);
}

// One transform in every lane.
__attribute__((always_inline)) inline void SpreadOne(const TQPair& at, FourTransforms& f)
{
    const __m128 t = _mm_load_ps(&at.t.x), q = _mm_load_ps(&at.q.x);
    f.tx = Lanes<0, 0, 0, 0>(t), f.ty = Lanes<1, 1, 1, 1>(t), f.tz = Lanes<2, 2, 2, 2>(t), f.tw = Lanes<3, 3, 3, 3>(t);
    f.qx = Lanes<0, 0, 0, 0>(q), f.qy = Lanes<1, 1, 1, 1>(q), f.qz = Lanes<2, 2, 2, 2>(q), f.qw = Lanes<3, 3, 3, 3>(q);
}

// False (nothing done) when the pose is too big for the tables here or too
// deep for the lanes to pay: a chain is one joint a step.
bool ModelJointsFourAtOnce(const TQPair* in, const int* parents, int count, TQPair* out)
{
    if (count < 8 || count > JointOrder::kMostJoints)
        return false;
    JointOrder& o = tJointOrder;
    if (o.count != count || std::memcmp(o.parents, parents, sizeof(int) * size_t(count)) != 0)
        o.Make(parents, count);
    if (!o.pays)
        return false;
    NearOneRecipSqrts const& near = NearOne();
    for (int k = 0; k < o.roots; ++k)
        ModelJoint(in, -1, o.rootJoints[k], out, near);
    alignas(16) static const uint32_t kLaneMasks[16][4] = {
        {0, 0, 0, 0},         {~0u, 0, 0, 0},     {0, ~0u, 0, 0},     {~0u, ~0u, 0, 0},
        {0, 0, ~0u, 0},       {~0u, 0, ~0u, 0},   {0, ~0u, ~0u, 0},   {~0u, ~0u, ~0u, 0},
        {0, 0, 0, ~0u},       {~0u, 0, 0, ~0u},   {0, ~0u, 0, ~0u},   {~0u, ~0u, 0, ~0u},
        {0, 0, ~0u, ~0u},     {~0u, 0, ~0u, ~0u}, {0, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
    // The steps are copied out before use: stores to the pose may alias them
    // as far as the compiler knows.
    const JointOrder::Step* const steps = o.step;
    const int stepCount = o.steps;
    FourTransforms last{};
    for (int s = 0; s < stepCount; ++s) {
        const JointOrder::Step st = steps[s];
        const int j0 = st.joint[0], j1 = st.joint[1], j2 = st.joint[2], j3 = st.joint[3];
        if (st.source == JointOrder::kAlone) {
            ModelJoint(in, parents[j0], j0, out, near);
            if (st.taking)
                SpreadOne(out[j0], last);
            continue;
        }
        const TQPair* local[4] = {&in[j0], &in[j1], &in[j2], &in[j3]};
        FourTransforms j, a;
        GatherFour(local, j);
        if (st.source == JointOrder::kGathered) {
            const TQPair* parent[4] = {&out[parents[j0]], &out[parents[j1]], &out[parents[j2]], &out[parents[j3]]};
            GatherFour(parent, a);
        } else {
            a = last;
            if (st.source == JointOrder::kOneLane) {
                FourTransforms spread = last;
                switch (st.from) {
                case 0: SpreadLane<0>(spread); break;
                case 1: SpreadLane<1>(spread); break;
                case 2: SpreadLane<2>(spread); break;
                default: SpreadLane<3>(spread); break;
                }
                TakeLanes(a, spread, _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks[st.taking])));
            }
        }
        ModelFour(a, j);
        NormaliseFour(j);
        last = j;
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

} // namespace
#endif

void LocalToModel(const TQPair* in, const int* parents, int count, TQPair* out)
{
#if VINTRAMATH_SSE
    if (!ModelJointsFourAtOnce(in, parents, count, out))
        ModelJointsInTurn(in, parents, count, out);
#else
    for (int i = 0; i < count; ++i) {
        const int p = parents[i];
        if (p < 0 || p >= i)  // a parent that does not precede its child is treated as none
            out[i] = in[i];
        else
            VintraMath::ComposeRigidTransforms(out[i], out[p], in[i]);
        NormalizeRotation(out[i].q);
    }
#endif
}

void LocalToModelOfPoses(const TQPair* const* in, const int* parents, int count, TQPair* const* out, int poses)
{
#if VINTRAMATH_SSE
    // A joint waits on its parent's rotation, so one pose alone is a chain of
    // dependent steps; four poses run side by side, one a lane.
    int k = 0;
    for (; k + 4 <= poses; k += 4) {
        const TQPair* const* in4 = in + k;
        TQPair* const* out4 = out + k;
        FourTransforms last{};
        for (int i = 0; i < count; ++i) {
            const int p = parents[i];
            FourTransforms j;
            LoadFour(in4, i, j);
            if (p >= 0 && p < i) {
                FourTransforms a;
                if (p == i - 1)
                    a = last;
                else
                    LoadFour(out4, p, a);
                ModelFour(a, j);
            }
            NormaliseFour(j);
            StoreFour(out4, i, j);
            last = j;
        }
    }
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
