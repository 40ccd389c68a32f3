/*
 * Checks a small fixed-capacity curve of (x, y) keys from both sides: what Evaluate answers for
 * given inputs, and where AddKey puts new keys. The first test builds a fresh curve for each table
 * row; the second keeps changing one curve, so its steps depend on their order.
 */
#include "game/ui/PiecewiseLinearCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Morvek::PiecewiseLinearCurve;

PiecewiseLinearCurve CurveOf(std::initializer_list<std::pair<float, float>> keys)
{
    PiecewiseLinearCurve curve;
    for (const auto& [x, y] : keys)
        curve.AddKey(x, y);
    return curve;
}

TEST(PiecewiseLinearCurve, EvaluatesKeysClampedAtBothEnds)
{
    // NaN fails every comparison, so it matches neither end nor a segment and is expected to give
    // -1, as an empty curve does.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        std::vector<std::pair<float, float>> keys;
        float x, expected;
    } rows[] = {
        {{}, 0.0f, -1.0f},
        {{}, 123.0f, -1.0f},
        {{{2, 7}}, -50.0f, 7.0f},
        {{{2, 7}}, 2.0f, 7.0f},
        {{{2, 7}}, 50.0f, 7.0f},
        {{{0, 0}, {10, 100}}, 2.5f, 25.0f},
        {{{0, 0}, {10, 100}}, -1.0f, 0.0f},
        {{{0, 0}, {10, 100}}, 20.0f, 100.0f},
        {{{0, 0}, {10, 100}}, nan, -1.0f},
        {{{0, 0}, {5, 50}, {10, 0}}, 7.5f, 25.0f},
        {{{0, 1}, {100, 0.5f}}, 50.0f, 0.75f},   // the player's push mass scale
    };
    for (const Row& row : rows) {
        PiecewiseLinearCurve curve;
        for (const auto& [x, y] : row.keys)
            curve.AddKey(x, y);
        EXPECT_FLOAT_EQ(curve.Evaluate(row.x), row.expected) << row.keys.size() << " keys at " << row.x;
    }
}

TEST(PiecewiseLinearCurve, InsertsBetweenNeighboursAndAppendsTheRest)
{
    PiecewiseLinearCurve curve = CurveOf({{0, 0}, {10, 100}});
    curve.AddKey(5, 50);
    ASSERT_EQ(curve.count, 3);
    EXPECT_EQ(curve.keys[1].x, 5.0f);
    EXPECT_EQ(curve.keys[2].x, 10.0f);

    curve.AddKey(10, 1);   // not strictly between two keys: appended
    ASSERT_EQ(curve.count, 4);
    EXPECT_EQ(curve.keys[3].x, 10.0f);
    EXPECT_EQ(curve.keys[3].y, 1.0f);

    curve.AddKey(-3, 9);   // below the first key: appended too, out of order
    ASSERT_EQ(curve.count, 5);
    EXPECT_EQ(curve.keys[4].x, -3.0f);
    EXPECT_EQ(curve.Evaluate(-10.0f), 0.0f) << "at or below the first key";
    // Interpolating between keys 0 and 5 would give 10 here, so 9 proves that the last key is
    // tested first.
    EXPECT_EQ(curve.Evaluate(1.0f), 9.0f) << "at or above the last key (-3) comes before the segments";

    // The curve is full at five keys. 7 lies between 5 and 10, so an insert that shifted keys
    // before checking for room would differ from this copy.
    const PiecewiseLinearCurve before = curve;
    curve.AddKey(7, 70);   // a sixth key
    EXPECT_EQ(curve.count, 5);
    for (int i = 0; i < PiecewiseLinearCurve::kMaxKeys; ++i) {
        EXPECT_EQ(curve.keys[i].x, before.keys[i].x);
        EXPECT_EQ(curve.keys[i].y, before.keys[i].y);
    }

    curve.Clear();
    EXPECT_EQ(curve.count, 0);
    // Clear also zeroes the storage: this slot held -3.
    EXPECT_EQ(curve.keys[4].x, 0.0f);
    EXPECT_EQ(curve.Evaluate(3.0f), -1.0f);
}

} // namespace
