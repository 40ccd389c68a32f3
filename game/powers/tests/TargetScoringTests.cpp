// Candidate scoring against a targeting pyramid: the depth band, the two
// half-angles, the plain distance score and the weighted view-space score.
#include "game/powers/TargetScoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Morvek::TargetingPyramid;
using VintraMath::Vec4;

// Build takes the far distance before the near one, the reverse of this helper. The 60° count from
// the axis to one side: (3, 0, 5) is 31° off the axis and still inside.
TargetingPyramid WidePyramid(float near, float far)
{
    TargetingPyramid p;
    p.Build(60.0f, 60.0f, far, near);
    return p;
}

// Passing weights selects the weighted score. Straight ahead it rises with depth, from 0.41667 at
// 5 to 1 at 10, and an offset of 3 to the side or upwards adds 0.21 to the value at depth 5.
TEST(TargetScoring, WeightedScoresFollowTheViewSpaceMetric)
{
    const Morvek::TargetDistanceWeights weights{2, 10, 5, 5, 5};
    const TargetingPyramid pyramid = WidePyramid(0.0f, 100.0f);
    const Vec4 eye(0, 0, 0, 1), ahead(0, 0, 1, 0);
    struct Row {
        Vec4 point;
        float score;
    } const rows[] = {
        {Vec4(0, 0, 10, 1), 1.0f},
        {Vec4(0, 0, 5, 1), 25.0f / 60.0f},
        {Vec4(3, 0, 5, 1), 0.62667f},
        {Vec4(0, 3, 5, 1), 0.62667f},   // the vertical weight equals the horizontal one
    };
    for (const Row& row : rows) {
        float score = 0.0f;
        ASSERT_TRUE(Morvek::ScoreTargetCandidate(pyramid, eye, ahead, eye, row.point, score, 0.0f, nullptr, &weights))
            << row.point.x << "," << row.point.z;
        EXPECT_NEAR(score, row.score, 1e-4f) << row.point.x << "," << row.point.z;
    }
    // The metric turns with the look: the same point seen along +x.
    float turned = 0.0f;
    // Looking along +x, the point (5, 0, 3) has depth 5 and side offset 3, the same as (3, 0, 5)
    // seen along +z, so the score must match.
    ASSERT_TRUE(Morvek::ScoreTargetCandidate(pyramid, eye, Vec4(1, 0, 0, 0), eye, Vec4(5, 0, 3, 1), turned, 0.0f,
                                             nullptr, &weights));
    EXPECT_NEAR(turned, 0.62667f, 1e-4f);
}

// With no weights the score is sqrt(16) = 4 over 0.9^31 + 1 = 1.038, about 3.853. The point lies
// on the axis, where the measured cosine is 1 and would give 4 / 2 = 2 if it were used.
TEST(TargetScoring, PlainScoreIsTheSquareRootOfTheDistanceOverTheConeTerm)
{
    TargetingPyramid pyramid(0.9f, 0.5f, 100.0f, 0.0f, 31.0f);
    float score = 0.0f;
    const Vec4 origin(0, 0, 0, 1), f(0, 0, 1, 0);
    ASSERT_TRUE(Morvek::ScoreTargetCandidate(pyramid, origin, f, origin, Vec4(0, 0, 16, 1), score, 0.0f, nullptr, nullptr));
    EXPECT_NEAR(score, 4.0f / (std::pow(0.9f, 31.0f) + 1.0f), 1e-4f);
    EXPECT_NEAR(score, 3.853f, 1e-3f);
    float k = 0.0f;
    // The point is a little off the axis, with a cosine of about 0.998, so the 0.9 handed back can
    // be told from a measured value.
    ASSERT_TRUE(Morvek::IsInTargetingPyramid(pyramid, origin, f, Vec4(1, 0, 16, 1), &k, 0.0f, nullptr));
    EXPECT_FLOAT_EQ(k, 0.9f) << "the limit itself, not the measured cosine";
}

TEST(TargetScoring, DepthBandAndAnglesDecideMembership)
{
    const TargetingPyramid pyramid = WidePyramid(2.0f, 20.0f);   // 60° either way
    const Vec4 o(0, 0, 0, 1), f(0, 0, 1, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both ends of the band belong to it, and the extra distance moves the far end: 20 + 5 takes
    // in 25 but not 25.01. An offset of 20 at depth 10 is 63.4°, just past the 60°, while 5 at
    // depth 10 is 26.6°.
    struct Row {
        const char* what;
        Vec4 point;
        float extra;
        bool inside;
    } const rows[] = {
        {"on the near distance", Vec4(0, 0, 2, 1), 0.0f, true},
        {"short of the near distance", Vec4(0, 0, 1.99f, 1), 0.0f, false},
        {"on far plus extra", Vec4(0, 0, 25, 1), 5.0f, true},
        {"beyond far plus extra", Vec4(0, 0, 25.01f, 1), 5.0f, false},
        {"beyond far", Vec4(0, 0, 20.5f, 1), 0.0f, false},
        {"depth 0", Vec4(5, 0, 0, 1), 0.0f, false},
        {"behind the apex", Vec4(0, 0, -5, 1), 0.0f, false},
        {"inside both angles", Vec4(5, 5, 10, 1), 0.0f, true},
        {"outside the horizontal angle", Vec4(20, 0, 10, 1), 0.0f, false},
        {"outside the vertical angle", Vec4(0, 20, 10, 1), 0.0f, false},
        {"not a number", Vec4(nan, 0, 10, 1), 0.0f, false},
        {"depth not a number", Vec4(0, 0, nan, 1), 0.0f, false},
    };
    // Both functions must agree on each row. The score starts at 0, so the check for a rejected
    // point also proves that the function wrote the rejected value itself.
    for (const Row& row : rows) {
        EXPECT_EQ(Morvek::IsInTargetingPyramid(pyramid, o, f, row.point, nullptr, row.extra, nullptr), row.inside)
            << row.what;
        float score = 0.0f;
        EXPECT_EQ(Morvek::ScoreTargetCandidate(pyramid, o, f, o, row.point, score, row.extra, nullptr, nullptr), row.inside)
            << row.what;
        if (!row.inside) {
            EXPECT_EQ(score, Morvek::kTargetRejectedScore) << row.what;
        }
    }
    // A depth-0 point lies exactly at 90°: the depth test rejects it even
    // with a pyramid whose angles take everything.
    TargetingPyramid all(0.0f, 0.0f, 100.0f, 0.0f, 31.0f);
    // The cosine of 90° is 0, which meets a limit of 0, and the near distance is 0 too; a depth of
    // 0.01 is already enough to be let in.
    EXPECT_FALSE(Morvek::IsInTargetingPyramid(all, o, f, Vec4(5, 0, 0, 1), nullptr, 0.0f, nullptr));
    EXPECT_TRUE(Morvek::IsInTargetingPyramid(all, o, f, Vec4(5, 0, 0.01f, 1), nullptr, 0.0f, nullptr));
}

// A look straight up or down is parallel to the world's up axis, so a cross product of the two has
// no length and the basis needs another way to its right vector.
TEST(TargetScoring, VerticalLooksStillGetABasis)
{
    const TargetingPyramid pyramid = WidePyramid(0.0f, 20.0f);
    for (const float y : {1.0f, -1.0f}) {
        TargetingPyramid::Frame basis;
        const Vec4 f(0, y, 0, 0);
        Morvek::BuildTargetingBasis(pyramid, basis, f);
        // Right is +z for both looks, while up may point either way along x, so only its size is
        // checked.
        EXPECT_FLOAT_EQ(basis.right.z, 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(basis.up.x), 1.0f);
        // The finished basis is handed in as the last argument. At depth 10 an offset of 1 along z
        // is about 6° and inside; one of 30 is about 72° and outside.
        EXPECT_TRUE(Morvek::IsInTargetingPyramid(pyramid, Vec4(0, 0, 0, 1), f, Vec4(0, 10 * y, 1, 1), nullptr, 0.0f,
                                                 &basis));
        EXPECT_FALSE(Morvek::IsInTargetingPyramid(pyramid, Vec4(0, 0, 0, 1), f, Vec4(0, 10 * y, 30, 1), nullptr, 0.0f,
                                                  &basis));
    }
}

// The point lies inside the pyramid, so the membership test lets it through and the refusal must
// come from the score. Infinity times zero is not a number, and a caller must get the rejected
// value instead, since comparisons with such a score are false.
TEST(TargetScoring, WeightedScoreOfANonNumberIsRejected)
{
    const Morvek::TargetDistanceWeights noSide{2, 10, 5, 0, 5};   // an infinite side weight times a zero offset
    const TargetingPyramid pyramid = WidePyramid(0.0f, 20.0f);
    float score = 0.0f;
    EXPECT_FALSE(Morvek::ScoreTargetCandidate(pyramid, Vec4(0, 0, 0, 1), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1),
                                              Vec4(0, 0, 5, 1), score, 0.0f, nullptr, &noSide));
    EXPECT_EQ(score, Morvek::kTargetRejectedScore);
}

} // namespace
