// The jiggle bones' vector helpers and the closest point on a segment.

#include "simulation/jiggle/JiggleSegment.h"
#include "simulation/jiggle/JiggleVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using VintraMath::V4;

// About 0.00037 absolute. The identity check applies it once, on w alone, and the table cases
// allow twice as much in each lane.
constexpr float kEstimateTolerance = 1.5f / 4096.0f;

struct QuatCase {
    const char* what;
    // Three rows of four floats, the fourth of each row being padding that stays 0 here. Row i is
    // the image of axis i, so a turn about z puts (cos, sin, 0) in row 0.
    float rows[12];
    float expected[4];
};

TEST(JiggleVectorTest, FastMatrixToQuaternionTakesTheDocumentedCases)
{
    // The three half turns have w = 0, so a conversion that divided by w would break on them, and
    // each has its single positive diagonal entry on a different axis. In the last case the half
    // angle is 30 degrees, which gives z = sin 30 = 0.5 and w = cos 30 = 0.8660254.
    const QuatCase cases[] = {
        {"cyclic axes: all ties go to the x case", {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"half turn about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0}, {1, 0, 0, 0}},
        {"half turn about y", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0}, {0, 1, 0, 0}},
        {"half turn about z", {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0}, {0, 0, 1, 0}},
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 1}},
        {"60 degrees about z",
         {0.5f, 0.8660254f, 0, 0, -0.8660254f, 0.5f, 0, 0, 0, 0, 1, 0},
         {0, 0, 0.5f, 0.8660254f}},
    };
    for (const QuatCase& c : cases) {
        SCOPED_TRACE(c.what);
        const VintraMath::Quat q = Morvek::Mat33toQuatFast(c.rows);
        // Lanes are compared with their signs, so returning -q, which is the same rotation, would
        // fail.
        const float got[4] = {q.x, q.y, q.z, q.w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 2.0f * kEstimateTolerance) << "lane " << i;
    }
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const VintraMath::Quat q = Morvek::Mat33toQuatFast(identity);
    // The vector part must be exactly zero for an unrotated bone; only w may carry the error of
    // the estimate.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_LE(std::fabs(q.w - 1.0f), kEstimateTolerance);
}

TEST(JiggleVectorTest, RefinedReciprocalIsCloseToExact)
{
    // The tolerance is relative and uses the magnitude, because the third lane is negative. For
    // 1000 the result may be off by 1e-9 only.
    const V4 r = Morvek::RefinedReciprocal(V4(1.0f, 3.0f, -7.0f, 1000.0f));
    const float expected[4] = {1.0f, 1.0f / 3.0f, -1.0f / 7.0f, 0.001f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], expected[i], std::fabs(expected[i]) * 1e-6f) << "lane " << i;
    EXPECT_NEAR(Morvek::RefinedReciprocalSqrt(25.0f), 0.2f, 0.2f * 1e-6f);
}

TEST(JiggleVectorTest, AngularVelocityOfAChangeOfOrientation)
{
    const V4 invH = VintraMath::V4Splat(30.0f);
    const V4 q(0.1f, -0.2f, 0.3f, 0.927362f);
    // An unchanged orientation must give exactly zero in all four lanes, w included, so a resting
    // bone gains no spin from rounding.
    const V4 same = Morvek::QuatDeltaToAngularVelocity(q, q, invH);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(same[i], 0.0f) << "lane " << i;

    for (float theta : {0.1f, 0.5f, 1.5f}) {
        SCOPED_TRACE(theta);
        // The result is twice the lane difference times the rate, not the true angle times the
        // rate. For theta = 0.5 the z lane is 2 * sin(0.25) * 30 = 14.84, where the angle itself
        // would give 15. The w lane is old minus new, hence positive.
        const V4 turned(0, 0, std::sin(theta / 2), std::cos(theta / 2));
        const V4 w = Morvek::QuatDeltaToAngularVelocity(turned, V4(0, 0, 0, 1), invH);
        EXPECT_NEAR(w[0], 0.0f, 1e-5f);
        EXPECT_NEAR(w[1], 0.0f, 1e-5f);
        EXPECT_NEAR(w[2], 2.0f * std::sin(theta / 2) * 30.0f, 1e-3f);
        EXPECT_NEAR(w[3], 2.0f * (1.0f - std::cos(theta / 2)) * 30.0f, 1e-3f);
    }
    // Each lane of invH scales its own lane of the difference.
    const V4 w = Morvek::QuatDeltaToAngularVelocity(V4(0, 0, 0.5f, 1), V4(0, 0, 0, 1), V4(1, 1, 10, 1));
    // 2 * 0.5 * 10 = 10; a rate taken from another lane would give 1.
    EXPECT_FLOAT_EQ(w[2], 10.0f);
}

struct SegmentCase {
    const char* what;
    float a[3], b[3], p[3];
    float expected[3];
};

TEST(JiggleSegmentTest, ClosestPointOnSegment)
{
    // Points past an end clamp to that end, and equal ends return a without dividing by the zero
    // length. For the skewed segment the fraction is (2*2 + 0*2) / (2*2 + 2*2) = 0.5, which gives
    // (1, 1, 0).
    const SegmentCase cases[] = {
        {"inside", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, {1, 0, 0}},
        {"beyond b", {0, 0, 0}, {4, 0, 0}, {9, 1, 0}, {4, 0, 0}},
        {"before a", {0, 0, 0}, {4, 0, 0}, {-2, -1, 5}, {0, 0, 0}},
        {"a equals b", {1, 2, 3}, {1, 2, 3}, {7, 7, 7}, {1, 2, 3}},
        {"a segment of 0.000005 is a point", {1, 1, 1}, {1.000005f, 1, 1}, {2, 1, 1}, {1, 1, 1}},
        {"skewed segment", {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 0}},
        {"at a", {0, 0, 0}, {4, 0, 0}, {0, 5, 0}, {0, 0, 0}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The fill of -9 matches no expected coordinate, so an axis left unwritten fails, and the
        // 42 shows whether the fourth float was touched.
        float out[4] = {-9, -9, -9, 42.0f};
        Morvek::ClosestPointOnSegment(out, c.a, c.b, c.p);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << "axis " << i;
        EXPECT_EQ(out[3], 42.0f) << "the fourth lane is not written";
    }
}

TEST(JiggleSegmentTest, ProjectionInsideAndClampedProjection)
{
    const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    const float inside[3] = {2, 5, 0}, beyond[3] = {5, 0, 0}, before[3] = {-1, 0, 0};
    EXPECT_TRUE(Morvek::SegmentProjectionInside(a, b, inside));
    // The end a itself counts as inside.
    EXPECT_TRUE(Morvek::SegmentProjectionInside(a, b, a));
    EXPECT_FALSE(Morvek::SegmentProjectionInside(a, b, beyond));
    EXPECT_FALSE(Morvek::SegmentProjectionInside(a, b, before));
    // Comparisons with NaN are false, so the expected answer is that of a check that rejects only
    // what compares as outside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float nanPoint[3] = {nan, 0, 0};
    EXPECT_TRUE(Morvek::SegmentProjectionInside(a, b, nanPoint));

    // The direction must be the unit vector from a to b and the last argument their distance, here
    // 4, since both are passed in beside the end points.
    const float dir[3] = {1, 0, 0};
    float out[3];
    Morvek::ProjectOntoSegment(out, before, a, b, dir, 4.0f);
    EXPECT_EQ(out[0], 0.0f);
    Morvek::ProjectOntoSegment(out, beyond, a, b, dir, 4.0f);
    EXPECT_EQ(out[0], 4.0f);
    Morvek::ProjectOntoSegment(out, inside, a, b, dir, 4.0f);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 0.0f);
}

} // namespace
