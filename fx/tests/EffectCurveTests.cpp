// The effect curves evaluated against values worked out by hand: linear
// curves and their reciprocal steps, forward iterators with linear, spline
// and quaternion blends, key-time randomisation, looping transform tracks,
// envelopes, colour curves with variance, and the four-lane generator.
#include "fx/particles/EffectCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Morvek::fx::Curve;
using Morvek::fx::CurveIteratorFwdSequential;
using Morvek::fx::LinearTimeCurve;
using Morvek::fx::XformCurve;
using Morvek::fx::XformCurveConstantCurve;
using VintraMath::Quat;
using VintraMath::V4;

void ExpectV4(const V4& v, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
    EXPECT_NEAR(v[3], w, tolerance);
}

// A block of one transform track with x-only position keys (time, x), no
// time variance, and optional rotation keys.
struct Track {
    XformCurveConstantCurve* block = nullptr;
    XformCurve curve;

    Track(const std::vector<std::pair<float, float>>& positions, const std::vector<std::pair<float, Quat>>& rotations = {},
          const std::vector<std::pair<float, V4>>& scales = {})
    {
        const int32_t np = int32_t(positions.size()), nr = int32_t(rotations.size()), ns = int32_t(scales.size());
        block = XformCurveConstantCurve::Create(np, nr, ns);
        for (int32_t i = 0; i < np; ++i)
            Key(block->Position()[i], positions[size_t(i)].first, V4(positions[size_t(i)].second, 0, 0, 1));
        for (int32_t i = 0; i < nr; ++i)
            Key(block->Rotation()[i], rotations[size_t(i)].first, rotations[size_t(i)].second);
        for (int32_t i = 0; i < ns; ++i)
            Key(block->Scale()[i], scales[size_t(i)].first, scales[size_t(i)].second);
        curve.Init(block, 77, XformCurveConstantCurve::ByteSize(np, nr, ns), block ? block->Position() : nullptr,
                   block ? block->Rotation() : nullptr, block ? block->Scale() : nullptr);
    }
    ~Track() { XformCurveConstantCurve::Destroy(block); }
    template <class T>
    static void Key(Curve<T>& record, float time, const T& value)
    {
        record.baseTime = record.time = time;
        record.timeVariance = 0.0f;
        record.value = value;
    }
};

// Keys (time, base) with variance, counted in the first record.
template <class T>
std::vector<Curve<T>> Records(const std::vector<std::pair<float, float>>& timesAndVariances)
{
    std::vector<Curve<T>> records(timesAndVariances.size());
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].count = 0;
        records[i].baseTime = records[i].time = timesAndVariances[i].first;
        records[i].timeVariance = timesAndVariances[i].second;
        records[i].value = T(float(i), 0, 0, 1);
    }
    records[0].count = int32_t(records.size());
    return records;
}

TEST(LinearTimeCurveTest, EvaluatesAtAndBetweenKeysAndClampsOutsideThem)
{
    LinearTimeCurve<V4> curve;
    curve.reserve(3);
    curve.set(0, 0.0f, V4(0, 0, 0, 1));
    curve.set(1, 1.0f, V4(4, 8, 0, 1));
    curve.set(2, 3.0f, V4(8, 0, 2, 0));
    ASSERT_EQ(curve.last, 2);
    EXPECT_FLOAT_EQ(curve.keys[1].recipStep, 1.0f);
    EXPECT_FLOAT_EQ(curve.keys[2].recipStep, 0.5f);
    struct Row {
        float t;
        V4 expected;
    };
    const Row rows[] = {
        {-1.0f, V4(0, 0, 0, 1)},    // before the first key: its value
        {0.0f, V4(0, 0, 0, 1)},     // at key 0
        {0.25f, V4(1, 2, 0, 1)},    // a quarter into the first segment
        {1.0f, V4(4, 8, 0, 1)},     // at key 1
        {2.0f, V4(6, 4, 1, 0.5f)},  // half way through the second segment
        {3.0f, V4(8, 0, 2, 0)},     // at the last key
        {9.0f, V4(8, 0, 2, 0)},     // beyond it: its value
        {NAN, V4(0, 0, 0, 1)},      // a time that is not a number reads the first key
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        V4 out = V4(-7, -7, -7, -7);
        curve.Eval(out, row.t);
        ExpectV4(out, row.expected[0], row.expected[1], row.expected[2], row.expected[3]);
    }
}

TEST(LinearTimeCurveTest, NoKeyLeavesTheOutputAndOneKeyIsConstant)
{
    LinearTimeCurve<V4> empty;
    V4 out(3, 4, 5, 6);
    empty.Eval(out, 0.5f);  // "last" is −1: nothing is read
    ExpectV4(out, 3, 4, 5, 6);
    empty.reserve(4);       // keys allocated but none in use
    empty.Eval(out, 0.5f);
    ExpectV4(out, 3, 4, 5, 6);

    LinearTimeCurve<V4> one;
    one.reserve(1);
    one.set(0, 2.0f, V4(1, 2, 3, 4));
    for (float t : {-5.0f, 2.0f, 50.0f}) {
        one.Eval(out, t);
        ExpectV4(out, 1, 2, 3, 4);
    }
}

TEST(LinearTimeCurveTest, EqualKeyTimesCopyTheStepAndReserveDiscardsTheKeys)
{
    LinearTimeCurve<float> curve;
    curve.reserve(5);
    curve.set(0, 0.0f, 0.0f);
    curve.set(1, 0.5f, 1.0f);
    curve.set(2, 0.5f, 5.0f);  // same time as key 1: its step is copied, not 1 / 0
    curve.set(3, 1.5f, 7.0f);
    curve.set(4, 1.0f, 9.0f);  // earlier than key 3: its step is copied too
    EXPECT_FLOAT_EQ(curve.keys[2].recipStep, 2.0f);
    EXPECT_FLOAT_EQ(curve.keys[3].recipStep, 1.0f);
    EXPECT_FLOAT_EQ(curve.keys[4].recipStep, 1.0f);
    EXPECT_TRUE(std::isfinite(curve.Eval(0.5f)));
    EXPECT_FLOAT_EQ(curve.Eval(0.5f), 1.0f);  // the first key at that time ends the search

    curve.set(9, 1.0f, 1.0f);  // beyond the capacity: ignored
    EXPECT_EQ(curve.last, 4);

    curve.reserve(2);  // not larger: kept
    EXPECT_FLOAT_EQ(curve.keys[1].value, 1.0f);
    curve.reserve(8);  // larger: fresh keys, "last" unchanged
    EXPECT_EQ(curve.capacity, 8);
    EXPECT_EQ(curve.last, 4);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(curve.keys[i].value, 0.0f);
        EXPECT_EQ(curve.keys[i].time, 0.0f);
    }
}

TEST(LinearTimeCurveTest, CopiesOwnTheirKeysAndMovesTakeThem)
{
    LinearTimeCurve<float> a;
    a.reserve(2);
    a.set(0, 0.0f, 1.0f);
    a.set(1, 1.0f, 3.0f);
    LinearTimeCurve<float> b = a;
    b.set(1, 1.0f, 9.0f);
    EXPECT_FLOAT_EQ(a.Eval(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(b.Eval(1.0f), 9.0f);
    LinearTimeCurve<float> c = std::move(b);
    EXPECT_EQ(b.keys, nullptr);
    EXPECT_EQ(b.last, -1);
    EXPECT_FLOAT_EQ(c.Eval(0.5f), 5.0f);
}

TEST(LinearTimeCurveWithVarianceTest, AddsTheVarianceScaledByTheParticleFactor)
{
    Morvek::fx::LinearTimeCurveWithVariance<V4> colour;
    colour.curve.reserve(2);
    colour.curve.set(0, 0.0f, V4(1, 0, 0, 1));
    colour.curve.set(1, 2.0f, V4(0, 1, 0, 0));
    colour.variance.reserve(1);
    colour.variance.set(0, 0.0f, V4(0.5f, 0.25f, 0, 0));
    struct Row {
        float t, r;
        V4 expected;
    };
    const Row rows[] = {
        {0.0f, 0.0f, V4(1, 0, 0, 1)},
        {1.0f, 1.0f, V4(1.0f, 0.75f, 0, 0.5f)},
        {1.0f, -1.0f, V4(0.0f, 0.25f, 0, 0.5f)},
        {4.0f, 0.5f, V4(0.25f, 1.125f, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        const V4 v = colour.Eval(row.t, row.r);
        ExpectV4(v, row.expected[0], row.expected[1], row.expected[2], row.expected[3]);
    }
}

TEST(CurveTest, TriggerClampsNegativeTimesToZeroAndSortsKeepingTies)
{
    // Variance 1 under base times of −5 and −6 always lands below zero.
    auto records = Records<V4>({{3.0f, 0.0f}, {-5.0f, 1.0f}, {1.0f, 0.0f}, {-6.0f, 1.0f}, {2.0f, 0.0f}});
    records[0].Trigger();
    EXPECT_EQ(records[0].Count(), 5);
    const float times[] = {0.0f, 0.0f, 1.0f, 2.0f, 3.0f};
    const float values[] = {1.0f, 3.0f, 2.0f, 4.0f, 0.0f};  // the two keys at 0 in their old order
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(records[size_t(i)].time, times[i]) << i;
        EXPECT_EQ(records[size_t(i)].value[0], values[i]) << i;
    }

    // Keys with variance end within base ± variance, never below zero, sorted.
    auto spread = Records<Quat>({{0.5f, 0.5f}, {0.1f, 2.0f}, {1.0f, 0.25f}, {0.2f, 0.2f}});
    for (int round = 0; round < 20; ++round) {
        spread[0].Trigger();
        ASSERT_EQ(spread[0].Count(), 4);
        for (size_t i = 0; i < spread.size(); ++i) {
            EXPECT_GE(spread[i].time, 0.0f);
            EXPECT_LE(spread[i].time, spread[i].baseTime + spread[i].timeVariance);
            EXPECT_GE(spread[i].time, spread[i].baseTime - spread[i].timeVariance);
            if (i > 0) {
                EXPECT_LE(spread[i - 1].time, spread[i].time);
            }
        }
    }
}

TEST(CurveIteratorTest, LinearPositionSearchesForwardAndExtrapolatesBackwards)
{
    Track track({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 30.0f}});
    CurveIteratorFwdSequential<V4, Morvek::fx::CurveLerp> it;
    V4 out(-1, -1, -1, -1);
    it.Eval(out, 1.0f);  // no curve yet: untouched
    ExpectV4(out, -1, -1, -1, -1);
    it.Bind(track.block->Position());
    struct Step {
        float t, x;
        int32_t index;
    };
    const Step steps[] = {
        {-1.0f, 0.0f, 0},  // before key 0 at index 0: key 0
        {0.5f, 5.0f, 1},
        {1.5f, 20.0f, 2},
        {0.5f, 0.0f, 2},   // without a reset: the segment 1–2 at u = −0.5
        {5.0f, 30.0f, 2},  // beyond the last key
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        it.Eval(out, s.t);
        EXPECT_NEAR(out[0], s.x, 1e-5f);
        EXPECT_EQ(it.index, s.index);
    }
    it.Reset();
    it.Eval(out, 0.5f);
    EXPECT_NEAR(out[0], 5.0f, 1e-5f);
}

TEST(CurveIteratorTest, SplineSegmentsUseClosedCatmullRomTangents)
{
    struct Row {
        std::vector<std::pair<float, float>> keys;
        float t, x;
    };
    const Row rows[] = {
        {{{0.0f, 0.0f}, {1.0f, 8.0f}}, 0.5f, 4.0f},   // two keys: zero tangents, the midpoint
        {{{0.0f, 0.0f}, {1.0f, 8.0f}}, 0.25f, 1.25f}, // P0 + 0.15625 (P1 − P0)
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 40.0f}}, 0.5f, 2.5f},   // first segment: m0 0, m1 20
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 40.0f}}, 1.5f, 27.5f},  // last segment: m0 20, m1 0
        // Four keys, the middle segment: m0 = (V2 − V0)/2 = 10, m1 = (V3 − V1)/2 = 25.
        {{{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}, {3.0f, 60.0f}}, 1.5f, 15.0f + 0.125f * 10.0f - 0.125f * 25.0f},
        {{{0.0f, 3.0f}}, 7.0f, 3.0f},  // one key: its value
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        Track track(row.keys);
        CurveIteratorFwdSequential<V4, Morvek::fx::CurveSpline> it;
        it.Bind(track.block->Position());
        V4 out;
        it.Eval(out, row.t);
        EXPECT_NEAR(out[0], row.x, 1e-4f);
        EXPECT_NEAR(out[3], 1.0f, 1e-4f);
    }
}

TEST(CurveIteratorTest, RotationBlendsTakeTheShorterWayAndStayUnit)
{
    const float s = std::sqrt(0.5f);
    const float s8 = std::sin(0.3926991f), c8 = std::cos(0.3926991f);  // 45° about z
    struct Row {
        Quat q0, q1;
        float u;
        Quat expected;  // up to sign
    };
    const Row rows[] = {
        {Quat(0, 0, 0, 1), Quat(0, 0, 0, -1), 0.5f, Quat(0, 0, 0, 1)},        // q and −q: no zero
        {Quat(0, 0, 0, 1), Quat(0, 0, -s, -s), 0.5f, Quat(0, 0, s8, c8)},     // −(90° about z): half is 45°
        {Quat(0, 0, 0, 1), Quat(0, 0, s, s), 0.5f, Quat(0, 0, s8, c8)},
        {Quat(0, 0, 0, 1), Quat(0, 0, s, s), 0.0f, Quat(0, 0, 0, 1)},
    };
    for (const Row& row : rows) {
        Track track({}, {{0.0f, row.q0}, {1.0f, row.q1}});
        CurveIteratorFwdSequential<Quat, Morvek::fx::CurveLerp> linear;
        CurveIteratorFwdSequential<Quat, Morvek::fx::CurveSlerp> smooth;
        linear.Bind(track.block->Rotation());
        smooth.Bind(track.block->Rotation());
        Quat a, b;
        linear.Eval(a, row.u + 1e-7f);
        smooth.Eval(b, row.u + 1e-7f);
        const V4 e = row.expected.ToV4();
        EXPECT_NEAR(std::fabs(VintraMath::V4Dot4(a.ToV4(), e)), 1.0f, 2e-3f);
        EXPECT_NEAR(VintraMath::V4Dot4(a.ToV4(), a.ToV4()), 1.0f, 2e-3f);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.w, b.w);
    }
}

TEST(XformCurveTest, ALoopSkipsOnePeriodACallAndResetsTheIterators)
{
    Track track({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 30.0f}});
    track.curve.loopLength = 2.0f;
    track.curve.flags |= XformCurve::kLooping;
    VintraMath::Mat44 m;
    struct Step {
        float t, x, loopStart;
    };
    const Step steps[] = {
        {1.5f, 20.0f, 0.0f},
        {2.5f, 5.0f, 2.0f},   // t' = 0.5 from the first segment again (no reset would give 0)
        {7.0f, 30.0f, 4.0f},  // t' = 3.0: one period only, clamped to the last key
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        ASSERT_TRUE(track.curve.Eval(m, s.t));
        EXPECT_NEAR(m.m[3][0], s.x, 1e-5f);
        EXPECT_EQ(track.curve.loopStart, s.loopStart);
    }
    track.curve.Trigger();
    EXPECT_EQ(track.curve.loopStart, 0.0f);
    EXPECT_EQ(track.curve.positionLinear.index, 0);
}

TEST(XformCurveTest, TheMatrixIsScaleThenRotationThenTranslation)
{
    const float s = std::sqrt(0.5f);
    Track track({{0.0f, 5.0f}}, {{0.0f, Quat(0, 0, s, s)}}, {{0.0f, V4(2, 3, 4, 1)}});
    EXPECT_EQ(track.curve.StorageBytes(), 3 * 32);
    EXPECT_FALSE(track.curve.Looping());
    EXPECT_EQ(track.curve.loopLength, -1.0f);
    VintraMath::Mat44 m;
    ASSERT_TRUE(track.curve.Eval(m, 0.3f));
    ExpectV4(m.RowV4(0), 0, 2, 0, 0);   // x scaled by 2, turned onto y
    ExpectV4(m.RowV4(1), -3, 0, 0, 0);
    ExpectV4(m.RowV4(2), 0, 0, 4, 0);
    ExpectV4(m.RowV4(3), 5, 0, 0, 1);

    track.curve.flags |= XformCurve::kSmoothing;  // one key each: the same transform
    VintraMath::Mat44 smooth;
    ASSERT_TRUE(track.curve.Eval(smooth, 0.3f));
    ExpectV4(smooth.RowV4(1), -3, 0, 0, 0);
}

TEST(XformCurveTest, ATrackWithoutStorageLeavesTheMatrix)
{
    Morvek::fx::AnimatedXform xform;
    EXPECT_EQ(xform.curve.storage, nullptr);
    EXPECT_EQ(xform.curve.storageKey, 0xFFFFFFFFu);
    EXPECT_EQ(xform.curve.loopLength, -1.0f);
    xform.animated.m[3][1] = 42.0f;
    EXPECT_FALSE(xform.curve.Eval(xform.animated, 1.0f));
    EXPECT_EQ(xform.animated.m[3][1], 42.0f);
    EXPECT_EQ(xform.animated.m[0][0], 1.0f);
    EXPECT_EQ(XformCurveConstantCurve::Create(0, 0, 0), nullptr);

    // Only a rotation: position and scale keep their defaults.
    Track rotationOnly({}, {{0.0f, Quat(0, 0, 0, 1)}});
    ASSERT_TRUE(rotationOnly.curve.Eval(xform.animated, 0.0f));
    ExpectV4(xform.animated.RowV4(0), 1, 0, 0, 0);
    ExpectV4(xform.animated.RowV4(3), 0, 0, 0, 1);
}

TEST(TwoKeysWithVarianceTest, EnvelopeValuesFollowOffsetVarianceAndClamp)
{
    struct Row {
        V4 base, variance, clamp;
        float age, r, expected;
    };
    const Row rows[] = {
        {V4(0, 1, 3, 2), V4(0, 0, 0, 0), V4(0, 0, 0, 0), 1.0f, 0.0f, 2.0f},      // half way from 1 to 3
        {V4(0.5f, 1, 3, 2), V4(0, 0, 0, 0), V4(0, 0, 0, 0), 4.0f, 0.0f, 3.5f},   // past the end: final + offset
        {V4(0, 1, 3, 2), V4(1, 1, 1, 2), V4(0, 0, 0, 0), 2.0f, 0.5f, 2.0f + 4.0f / 3.0f},  // (0.5, 1.5, 3.5, 3) at age 2
        {V4(0, 1, 3, 2), V4(0, 0, 0, 0), V4(1, 1.5f, 0, 0), 1.0f, 0.0f, 1.5f},   // capped at 1.5
        {V4(0, 1, 3, 2), V4(0, 0, 0, 0), V4(1, 9.0f, 0, 0), 1.0f, 0.0f, 2.0f},   // cap above the value: none
        {V4(0, 1, 3, 1e-5f), V4(0, 0, 0, 0), V4(0, 0, 0, 0), 1e-5f, 0.0f, 3.0f}, // the least final time
        {V4(0, 1, 3, 1e-5f), V4(0, 0, 0, 0), V4(0, 0, 0, 0), 0.0f, 0.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        Morvek::fx::TwoKeysWithVariance e;
        e.base = row.base;
        e.variance = row.variance;
        e.clamp = row.clamp;
        EXPECT_NEAR(e.Eval(row.age, row.r), row.expected, 2e-4f);
    }
}

// The effects' generator is seeded at its first use and is a state of its
// own: from its seeds it follows the standard generators whatever the global
// four-lane one draws. Other tests of the program may have drawn from it, so
// it is seeded afresh here, as at its first use.
TEST(RandomV4Test, TheFirstDrawFollowsTheStandardGeneratorsOnAStateOfItsOwn)
{
    using VintraMath::RandomMT4;
    uint32_t global[4];
    RandomMT4::Next(VintraMath::GlobalRandomMT4(), global);  // the global four-lane one moves first
    RandomMT4& effects = Morvek::fx::RandomV4();
    EXPECT_TRUE(effects.IsSeeded());
    EXPECT_EQ(&effects, &Morvek::fx::RandomV4());
    EXPECT_NE(&effects, &VintraMath::GlobalRandomMT4());
    RandomMT4::Init(effects);

    std::mt19937 lanes[4] = {std::mt19937(RandomMT4::kDefaultSeeds[0]), std::mt19937(RandomMT4::kDefaultSeeds[1]),
                             std::mt19937(RandomMT4::kDefaultSeeds[2]), std::mt19937(RandomMT4::kDefaultSeeds[3])};
    for (int draw = 0; draw < 3; ++draw) {
        uint32_t out[4];
        RandomMT4::Next(effects, out);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(out[lane], lanes[lane]()) << draw << " " << lane;
        RandomMT4::Next(VintraMath::GlobalRandomMT4(), global);
    }
    for (int draw = 0; draw < 100; ++draw) {
        const V4 u = Morvek::fx::RandomV4Range(-1.0f, 1.0f);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_GE(u[lane], -1.0f);
            EXPECT_LT(u[lane], 1.0f);
        }
    }
}

} // namespace
