/*
 * Exercises CurveBase from empty curves to editing: keys are added, the curve is evaluated inside
 * and outside its range, and the results are compared with hand-worked values. Many checks depend
 * on a key having separate values to its left (mValue) and right (mValue11), and a handle on each
 * side. Wrap modes decide what lies beyond the first and last key. The editing tests check which
 * fields change and, for insertion, that the curve itself does not.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "JovTech/Core/LibJOV/math/Curve.h"

using namespace VintraMath;

namespace {

// Builds a key with handles one time unit to each side and all four values equal, so there is no
// jump at the key. Tests that need a jump change mValue afterwards.
CurveBase::Sep LinearKey(float t, float v) {
    CurveBase::Sep k;
    k.mTime = t;
    k.mTime0 = t - 1.0f;
    k.mTime2 = t + 1.0f;
    k.mValue0 = k.mValue = k.mValue11 = k.mValue2 = v;
    k.mContinuity = CurveBase::kContinuityNone;
    k.mLeftShape = k.mRightShape = CurveBase::kShapeLinear;
    k.mSlopeType = CurveBase::kSlopeAuto;
    return k;
}

void AddLinearKeys(CurveBase& c, std::initializer_list<std::pair<float, float>> keys) {
    for (auto const& [t, v] : keys) c.AddKey(LinearKey(t, v));
}

TEST(Curves, EmptyAndSingleKeyCurves) {
    CurveBase c;
    // The limits of an empty curve are inverted, with the minimum above the maximum, so no time
    // lies between them.
    EXPECT_EQ(c.TMin(), 3.4028235e38f);
    EXPECT_EQ(c.TMax(), 1.1754944e-38f);
    EXPECT_EQ(c.Evaluate(3.0f), 0.0f);
    CurveBase::Sep k = LinearKey(1.0f, 4.0f);
    k.mValue = 3.0f;
    c.AddKey(k);
    for (float t : {-10.0f, 1.0f, 50.0f}) EXPECT_EQ(c.Evaluate(t), 4.0f);  // its right value everywhere
}

TEST(Curves, LinearShapesAndExtrapolation) {
    CurveBase c;
    AddLinearKeys(c, {{0, 0}, {1, 2}, {2, 1}});
    c.SetWrapModes(CurveBase::kConstant, CurveBase::kConstant);
    EXPECT_NEAR(c.Evaluate(0.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(1.5f), 1.5f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(0.25f), 0.5f, 1e-5f);
    EXPECT_EQ(c.Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(c.Evaluate(5.0f), 1.0f);
    EXPECT_EQ(c.Evaluate(1.0f), 2.0f);

    c.SetWrapModes(CurveBase::kLinear, CurveBase::kLinear);
    // The end segments continue with their own slopes: 2 per unit before the start, so −2 at −1,
    // and −1 per unit after the end, so 0 at 3.
    EXPECT_NEAR(c.Evaluate(-1.0f), -2.0f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(3.0f), 0.0f, 1e-5f);
    EXPECT_TRUE(std::isnan(c.Evaluate(std::nanf(""))));
}

TEST(Curves, ConstantExtrapolationUsesTheLeftValueOfTheFirstKey) {
    CurveBase c;
    CurveBase::Sep first = LinearKey(0.0f, 5.0f);
    first.mValue = 1.0f;
    c.AddKey(first);
    c.AddKey(LinearKey(2.0f, 5.0f));
    c.SetWrapModes(CurveBase::kConstant, CurveBase::kConstant);
    // At the first key's own time the left value 1 is returned; just inside the segment the right
    // value 5 applies.
    EXPECT_EQ(c.Evaluate(0.0f), 1.0f);
    EXPECT_NEAR(c.Evaluate(1.0f), 5.0f, 1e-5f);
}

TEST(Curves, CyclicExtrapolation) {
    CurveBase c;
    AddLinearKeys(c, {{0, 0}, {1, 2}, {2, 1}});
    c.SetWrapModes(CurveBase::kCycle, CurveBase::kCycle);
    EXPECT_EQ(c.Evaluate(4.0f), 0.0f);   // the first key's right value
    // The end time already counts as outside the range, so 2 wraps to the start and gives 0 where
    // the last key holds 1. The start time behaves likewise and gives the last key's value.
    EXPECT_EQ(c.Evaluate(2.0f), 0.0f);
    EXPECT_EQ(c.Evaluate(-2.0f), 1.0f);  // the last key's right value
    EXPECT_EQ(c.Evaluate(0.0f), 1.0f);
    EXPECT_NEAR(c.Evaluate(2.5f), 1.0f, 1e-5f);
    // The range is 2 long, so one period later −1.5 lands on 0.5, halfway up the first segment.
    EXPECT_NEAR(c.Evaluate(-1.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(1e6f + 0.5f), 1.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(c.Evaluate(1e30f)));  // far times end, with some value
    EXPECT_TRUE(std::isfinite(c.Evaluate(-INFINITY)));

    c.SetWrapModes(CurveBase::kOscillate, CurveBase::kOscillate);
    // Odd repeats run backwards: 2.5 mirrors at the end to 1.5, while 4.5 lies in an even repeat
    // and reads 0.5.
    EXPECT_NEAR(c.Evaluate(2.5f), c.Evaluate(1.5f), 1e-5f);
    EXPECT_NEAR(c.Evaluate(4.5f), c.Evaluate(0.5f), 1e-5f);
    EXPECT_NEAR(c.Evaluate(-0.5f), c.Evaluate(0.5f), 1e-5f);

    CurveBase offset;
    AddLinearKeys(offset, {{0, 0}, {2, 1}});
    offset.SetWrapModes(CurveBase::kCycleOffset, CurveBase::kCycleOffset);
    // Every repeat adds the rise from first to last key, here 1, so 4.5 lies two repeats on and
    // gains 2, and times before the start lose it.
    EXPECT_NEAR(offset.Evaluate(2.5f), offset.Evaluate(0.5f) + 1.0f, 1e-5f);
    EXPECT_NEAR(offset.Evaluate(4.5f), offset.Evaluate(0.5f) + 2.0f, 1e-5f);
    EXPECT_NEAR(offset.Evaluate(-1.5f), offset.Evaluate(0.5f) - 1.0f, 1e-5f);
}

TEST(Curves, SegmentParameterSolve) {
    // The last three arguments are the times of the two handles and the end, measured from the
    // segment's start. At s = 0.5 the cubic gives 0.1875 + 0.5625 + 0.25 = 1.
    EXPECT_NEAR(CurveBase::SolveSegmentParameter(1.0f, 0.5f, 1.5f, 2.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(CurveBase::SolveSegmentParameter(0.8f, 0.5f, 1.5f, 2.0f), 0.4107956f, 1e-5f);
    // Times outside the segment stop at parameter 0 or 1.
    EXPECT_EQ(CurveBase::SolveSegmentParameter(-1.0f, 0.5f, 1.5f, 2.0f), 0.0f);
    EXPECT_EQ(CurveBase::SolveSegmentParameter(2.0f, 0.5f, 1.5f, 2.0f), 1.0f);
    // Bunched handles make the time polynomial flat in the middle.
    for (float x = 0.05f; x < 1.0f; x += 0.05f) {
        float const s = CurveBase::SolveSegmentParameter(x, 0.0f, 1.0f, 1.0f);
        float const u = 1.0f - s;
        // Puts the solved parameter back into the cubic; the term of the first handle is missing
        // because its time is 0.
        EXPECT_NEAR(3.0f * u * s * s + s * s * s, x, 1e-5f) << x;
    }
}

TEST(Curves, InsertingAKeyKeepsTheShape) {
    CurveBase c;
    CurveBase::Sep a, b;
    a.mTime = 0.0f, a.mTime0 = -1.0f, a.mTime2 = 0.5f, a.mValue = a.mValue11 = 0.0f, a.mValue2 = 3.0f;
    b.mTime = 3.0f, b.mTime0 = 2.0f, b.mTime2 = 4.0f, b.mValue = b.mValue11 = 1.0f, b.mValue0 = -2.0f;
    a.mContinuity = b.mContinuity = CurveBase::kContinuityNone;
    a.mLeftShape = a.mRightShape = b.mLeftShape = b.mRightShape = CurveBase::kShapeFree;
    c.AddKey(a);
    c.AddKey(b);
    float before[31];
    // These samples must be taken before the insertion, as they are the reference for the
    // comparison at the end.
    for (int i = 0; i <= 30; ++i) before[i] = c.Evaluate(0.1f * float(i));
    CurveBase::Sep* k = c.InsertKey(1.3f);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(c.KeyCount(), 3);
    EXPECT_EQ(c.InsertKey(1.3f), k);  // an existing key is returned
    c.SetKeyFlags(1.3f, CurveBase::kContinuitySlope, CurveBase::kShapeFree, CurveBase::kShapeFree,
                  CurveBase::kSlopeKeep);
    for (int i = 0; i <= 30; ++i) EXPECT_NEAR(c.Evaluate(0.1f * float(i)), before[i], 2e-4f) << i;
}

TEST(Curves, KeysAtTheEndsTakeTheNeighboursValue) {
    CurveBase c;
    AddLinearKeys(c, {{1, 4}});
    // A key placed beyond either end has no segment to split and takes the value 4 of its
    // neighbour.
    c.InsertKey(3.0f);
    c.InsertKey(-1.0f);
    ASSERT_EQ(c.KeyCount(), 3);
    EXPECT_EQ(c.Key(0).mValue11, 4.0f);
    EXPECT_EQ(c.Key(2).mValue, 4.0f);
    // A left handle must not lie later than its key.
    for (int i = 0; i < 3; ++i) EXPECT_LE(c.Key(i).mTime0, c.Key(i).mTime);
}

TEST(Curves, SettingValuesAndTangents) {
    CurveBase c;
    AddLinearKeys(c, {{0, 0}, {1, 2}, {2, 1}});
    c.SetKeyValue(1.0f, 5.0f, true, false);
    // With the last argument false the 5 is added to the key's 2; with true, in the next case, it
    // replaces it.
    EXPECT_EQ(c.Key(1).mValue, 7.0f);
    CurveBase d;
    AddLinearKeys(d, {{0, 0}, {1, 2}, {2, 1}});
    d.SetKeyValue(1.0f, 5.0f, true, true);
    EXPECT_EQ(d.Key(1).mValue, 5.0f);
    EXPECT_EQ(d.Evaluate(1.0f), 5.0f);

    d.SetKeyValue(1.5f, -1.0f, false, false);  // a new key between
    ASSERT_EQ(d.KeyCount(), 4);
    EXPECT_EQ(d.Key(2).mValue11, -1.0f);
    EXPECT_EQ(d.Key(2).mSlopeType, CurveBase::kSlopeAuto);
    EXPECT_EQ(d.Key(2).mLeftShape, d.Key(1).mRightShape);
    EXPECT_EQ(d.Evaluate(1.5f), -1.0f);

    CurveBase e;
    e.SetKeyValue(2.0f, 3.0f, false, false);  // into an empty curve
    ASSERT_EQ(e.KeyCount(), 1);
    EXPECT_EQ(e.Evaluate(0.0f), 3.0f);

    // A copy, because the call below changes the key and the old handles are needed for
    // comparison.
    CurveBase::Sep const before = c.Key(2);
    c.SetKeyTangents(2.0f, 0.5f, 0.25f, 1);
    CurveBase::Sep const& k = c.Key(2);
    EXPECT_EQ(k.mRightShape, CurveBase::kShapeFree);
    // The offsets are relative to the key: 2 + 0.25 in time and the right value + 0.5. The left
    // handle stays as it was.
    EXPECT_EQ(k.mTime2, 2.25f);
    EXPECT_EQ(k.mValue2, before.mValue11 + 0.5f);
    EXPECT_EQ(k.mTime0, before.mTime0);
    EXPECT_EQ(k.mLeftShape, before.mLeftShape);
    EXPECT_EQ(k.mSlopeType, CurveBase::kSlopeAuto);

    c.SetKey(7.0f, 1, 1, 1, 1, 6, 8);  // no key at that time: nothing changes
    EXPECT_EQ(c.KeyCount(), 3);
}

TEST(Curves, SmoothKeysGiveAContinuousSlope) {
    CurveBase c;
    // The spacing is uneven (1, 2, 1), so slopes have to agree per unit of time and not merely per
    // segment.
    for (auto const& [t, v] : {std::pair{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 1.0f}, {4.0f, 3.0f}}) {
        c.SetKeyValue(t, v, false, false);
        c.SetKeyFlags(t, CurveBase::kContinuitySlope, CurveBase::kShapeSmooth, CurveBase::kShapeSmooth,
                      CurveBase::kSlopeAuto);
    }
    // Only the inner keys have a segment on both sides to compare.
    for (float t : {1.0f, 3.0f}) {
        float const h = 1e-3f;
        // One-sided differences over 1e-3 only approximate the slopes, hence the wide tolerance of
        // 0.05.
        float const left = (c.Evaluate(t) - c.Evaluate(t - h)) / h;
        float const right = (c.Evaluate(t + h) - c.Evaluate(t)) / h;
        EXPECT_NEAR(left, right, 0.05f) << t;
    }
    c.Clear();
    EXPECT_EQ(c.KeyCount(), 0);
    EXPECT_EQ(c.Evaluate(1.0f), 0.0f);
}

}  // namespace
