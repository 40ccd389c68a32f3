// Timewarp curves: evaluation, inverse look-up, advancing under blend
// weights with and without wrapping, and the times to the ends.
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/TimewarpCurve.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Def;
using namespace Morvek::Animation;

constexpr float kTimeTol = 1e-5f;

class TimewarpCurveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Def::ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterAnimationDefCallbacks();
    }
    void TearDown() override
    {
        Def::ClearDefSchemas();
        ResetDefAssetRegistry();
    }
    std::unique_ptr<TimewarpCurve> Make(std::vector<float> const& points, int dimension)
    {
        return std::make_unique<TimewarpCurve>(dimension, points.data(), int(points.size()) / dimension,
                                               "DT_RANIM_TIMEWARP_CURVE");
    }
};

const int32_t kColumn0[] = {0};
const float kWeight1[] = {1.0f};
const TimewarpWeights kOneColumn{kColumn0, kWeight1, 1};

TEST_F(TimewarpCurveTest, EvaluatesAndInvertsTheColumnClampedToTheEnds)
{
    auto curve = Make({0, 1, 3}, 1);
    struct Case { float position, value; } const evaluate[] = {{0.5f, 0.5f}, {1.5f, 2.0f}, {-1.0f, 0.0f}, {7.0f, 3.0f},
                                                               {0.0f, 0.0f}, {2.0f, 3.0f}, {1.0f, 1.0f}};
    for (auto const& c : evaluate)
        EXPECT_NEAR(curve->Evaluate(0, c.position), c.value, kTimeTol) << c.position;
    struct Inverse { float value, position; int segment; float fraction; } const inverse[] = {
        {2.0f, 1.5f, 1, 0.5f}, {3.0f, 2.0f, 1, 1.0f}, {-5.0f, 0.0f, 0, 0.0f}, {0.5f, 0.5f, 0, 0.5f}, {1.0f, 1.0f, 1, 0.0f}};
    for (auto const& c : inverse) {
        EXPECT_NEAR(curve->PositionOfValue(0, c.value), c.position, kTimeTol) << c.value;
        int segment = -7;
        float fraction = -7;
        curve->FindSegment(0, c.value, segment, fraction);
        EXPECT_EQ(segment, c.segment) << c.value;
        EXPECT_NEAR(fraction, c.fraction, kTimeTol) << c.value;
    }
}

TEST_F(TimewarpCurveTest, ReadsEachColumnOfAWiderTableAndReplacesItsTable)
{
    auto curve = Make({0, 10, 1, 20, 3, 40}, 2);
    EXPECT_NEAR(curve->Evaluate(1, 1.5f), 30.0f, kTimeTol);
    EXPECT_NEAR(curve->PositionOfValue(1, 15.0f), 0.5f, kTimeTol);
    EXPECT_EQ(curve->Evaluate(2, 0.5f), 0.0f);  // no such column
    const float replacement[] = {5, 6};
    ASSERT_TRUE(curve->SetControlPoints(replacement, 2, 1));
    EXPECT_EQ(curve->Block()->mTimewarpBaseCount, 1u);
    EXPECT_NEAR(curve->Evaluate(0, 0.5f), 5.5f, kTimeTol);
    EXPECT_FALSE(curve->SetControlPoints(nullptr, 2, 1));
    EXPECT_FALSE(curve->SetControlPoints(replacement, 0, 1));
    EXPECT_NEAR(curve->Evaluate(0, 0.5f), 5.5f, kTimeTol);  // a refused table keeps the old one
}

TEST_F(TimewarpCurveTest, AdvancesAcrossSegmentsAtEachSegmentsRate)
{
    auto curve = Make({0, 1, 3}, 1);
    EXPECT_NEAR(curve->GetTable().Rate(kOneColumn, 0), 1.0f, kTimeTol);
    EXPECT_NEAR(curve->GetTable().Rate(kOneColumn, 1), 0.5f, kTimeTol);
    struct Case { float from, step, position, remaining; } const cases[] = {
        {0.5f, 0.25f, 0.75f, 0.0f},
        {0.5f, 1.0f, 1.25f, 0.0f},     // half the step to row 1, the other half at half the rate
        {1.5f, 10.0f, 2.0f, 9.0f},     // one second to the end, nine left
        {1.5f, 1.00001f, 2.0f, 0.0f},  // a remainder this small is none
        {1.0f, 0.0f, 1.0f, 0.0f},
        {-3.0f, 0.5f, 0.5f, 0.0f},     // a position before the curve starts at its first row
        {9.0f, 1.0f, 2.0f, 1.0f},      // past the end: nothing to advance
        {1.5f, -1.0f, 1.0f, 0.0f},     // backwards: the forward rule mirrored
        {1.25f, -1.0f, 0.5f, 0.0f},
        {0.5f, -1.0f, 0.0f, -0.5f},
        {1.0f, -0.5f, 0.5f, 0.0f},     // from a row, backwards into the segment below it
    };
    for (auto const& c : cases) {
        const TimewarpAdvance a = curve->Advance(kOneColumn, c.from, c.step);
        EXPECT_NEAR(a.position, c.position, kTimeTol) << c.from << " by " << c.step;
        EXPECT_NEAR(a.remaining, c.remaining, kTimeTol) << c.from << " by " << c.step;
    }
}

TEST_F(TimewarpCurveTest, LoopingAdvanceCountsEveryWrap)
{
    auto curve = Make({0, 1, 3}, 1);
    struct Case { float from, step; bool loop; float position; int wraps; } const cases[] = {
        {1.5f, 10.0f, true, 2.0f, 3},   // ends exactly at the end: no fourth wrap
        {1.5f, 10.0f, false, 2.0f, 0},
        {1.5f, 1.5f, true, 0.5f, 1},
        {0.5f, 0.25f, true, 0.75f, 0},
        {0.5f, 0.0f, true, 0.5f, 0},
        {2.0f, 0.5f, true, 0.5f, 1},    // a looping block at its end starts again
        {0.5f, -1.0f, true, 1.75f, 1},  // backwards, wrapping to the last row
    };
    for (auto const& c : cases) {
        int wraps = -1;
        EXPECT_NEAR(curve->AdvanceLooping(kOneColumn, c.from, c.step, c.loop, wraps), c.position, kTimeTol)
            << c.from << " by " << c.step;
        EXPECT_EQ(wraps, c.wraps) << c.from << " by " << c.step;
    }
}

TEST_F(TimewarpCurveTest, TimesToTheEndsAddEverySegmentAhead)
{
    auto curve = Make({0, 1, 3}, 1);
    EXPECT_NEAR(curve->TimeToEnd(kOneColumn, 0.5f), 2.5f, kTimeTol);
    EXPECT_NEAR(curve->TimeFromStart(kOneColumn, 1.5f), 2.0f, kTimeTol);
    EXPECT_NEAR(curve->TimeToEnd(kOneColumn, -4.0f), 3.0f, kTimeTol);
    EXPECT_NEAR(curve->TimeFromStart(kOneColumn, 9.0f), 3.0f, kTimeTol);
    // Two animations, one twice as long: each weighted half, segment 0 is
    // crossed at 0.5 / 1 + 0.5 / 2 = 0.75 rows per second.
    auto two = Make({0, 0, 1, 2}, 2);
    const int32_t columns[] = {0, 1};
    const float weights[] = {0.5f, 0.5f};
    const TimewarpWeights both{columns, weights, 2};
    EXPECT_NEAR(two->TimeToEnd(both, 0.0f), 1.0f / 0.75f, kTimeTol);
    EXPECT_NEAR(two->Advance(both, 0.0f, 0.5f).position, 0.375f, kTimeTol);
}

TEST_F(TimewarpCurveTest, OneControlPointNeitherMovesNorTakesTime)
{
    auto curve = Make({4}, 1);
    EXPECT_EQ(curve->Evaluate(0, 0.7f), 4.0f);
    const TimewarpAdvance a = curve->Advance(kOneColumn, 0.0f, 1.0f);
    EXPECT_EQ(a.position, 0.0f);
    EXPECT_EQ(a.remaining, 1.0f);
    int wraps = -1;
    EXPECT_EQ(curve->AdvanceLooping(kOneColumn, 0.0f, 1.0f, true, wraps), 0.0f);
    EXPECT_EQ(wraps, 0);
    EXPECT_EQ(curve->TimeToEnd(kOneColumn, 0.0f), 0.0f);
    EXPECT_EQ(curve->TimeFromStart(kOneColumn, 0.0f), 0.0f);
    EXPECT_EQ(curve->PositionOfValue(0, 9.0f), 0.0f);
}

// Columns that stand still make a segment's rate infinite; such a segment
// is crossed in no time, and a curve made only of them cannot loop forever.
TEST_F(TimewarpCurveTest, SegmentsWhoseColumnsStandStillAreCrossedInNoTime)
{
    auto flat = Make({0, 1, 1, 3}, 1);
    const TimewarpAdvance a = flat->Advance(kOneColumn, 0.5f, 1.0f);
    EXPECT_NEAR(a.position, 2.25f, kTimeTol);  // 0.5 s to row 1, row 2 at once, then 0.5 s at half the rate
    EXPECT_EQ(a.remaining, 0.0f);
    EXPECT_NEAR(flat->TimeToEnd(kOneColumn, 0.0f), 3.0f, kTimeTol);
    EXPECT_TRUE(std::isfinite(flat->TimeFromStart(kOneColumn, 1.5f)));

    auto still = Make({2, 2, 2}, 1);
    for (bool loop : {false, true}) {
        int wraps = -1;
        const float end = still->AdvanceLooping(kOneColumn, 0.5f, 1.0f, loop, wraps);
        EXPECT_EQ(end, 2.0f);
        EXPECT_LE(wraps, 1);
    }
    EXPECT_EQ(still->TimeToEnd(kOneColumn, 0.0f), 0.0f);

    // Weights that give no forward rate still move a step forward, slowly.
    const TimewarpWeights none{};
    auto curve = Make({0, 1, 3}, 1);
    EXPECT_NEAR(curve->Advance(none, 0.0f, 1.0f).position, TimewarpTable::kSlowestRate, 1e-7f);
    int wraps = -1;
    curve->AdvanceLooping(none, 0.0f, 1e9f, true, wraps);
    EXPECT_LE(wraps, TimewarpTable::kMaxWraps);
}

TEST_F(TimewarpCurveTest, LongStepsOverManySegmentsStillReachTheirPosition)
{
    std::vector<float> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(float(i));
    auto curve = Make(rows, 1);
    int wraps = -1;
    EXPECT_NEAR(curve->AdvanceLooping(kOneColumn, 0.0f, 20.5f, true, wraps), 20.5f, 1e-4f);
    EXPECT_EQ(wraps, 0);
    EXPECT_NEAR(curve->AdvanceLooping(kOneColumn, 0.0f, 31.0f, true, wraps), 2.0f, 1e-4f);
    EXPECT_EQ(wraps, 1);
}

} // namespace
