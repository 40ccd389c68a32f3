/*
 * Checks how parameter maps turn target values into blend weights over a block's animations, and
 * how parameter computers supply the sample values behind them. Layout fills the block with
 * animations and a fixed table of samples, Run sends one target through a map, and the tests
 * compare the resulting set of indices and weights. Layout has to come before Run, and map, block
 * and computer must share one parameter kind. Some tests pass in a set that already has an entry,
 * to tell a map that leaves it alone from one that clears it.
 */
#include "animation/core/ParamMaps.h"
#include "animation/core/Params.h"
#include "animation/core/tests/BlockTestSupport.h"

#include <cmath>

namespace {

using namespace BlockTest;
using PoseTest::RawTrack;

// A block of n animations whose parameters come from a fixed computer.
class ParamMapsTest : public BlockFixture {
protected:
    // The base fixture must run first, as it creates the block whose parameter type is set here.
    // mKind is then used for every map and computer in the tests.
    void SetUp() override
    {
        BlockFixture::SetUp();
        mKind = int32_t(SpeedAngleParams().GetTypeId());
        mBlock->Def()->mParamType = mKind;
    }
    // values: one row per animation of `dims` values for parameters 0, 1, ...
    void Layout(int animations, std::vector<float> const& values, int dims)
    {
        for (int i = 0; i < animations; ++i)
            AddAnimation(NameCrc(("anim" + std::to_string(i)).c_str()));
        std::vector<int> indices;
        for (int d = 0; d < dims; ++d)
            indices.push_back(d);
        // The table is read row by row: animation i has its values at i * dims. The indices 0 to
        // dims - 1 say which parameter each column answers.
        ParamComputer* computer = new ParamCompFixed(mKind, indices.data(), dims, values.data(), animations);
        mBlock->SetParamComputers(&computer, 1);
    }
    // Takes the set by value and returns it, so the caller's own set stays as it was and the
    // result shows what the map did. p0 and p1 are the targets for parameters 0 and 1.
    BlendSet Run(ParamMap& map, float p0, float p1 = 0.0f, BlendSet set = BlendSet{})
    {
        map.Block()->mParamType = mKind;
        SpeedAngleParams params;
        params.SetValue(0, p0);
        params.SetValue(1, p1);
        map.GetBlendWeights(*mBlock, 0.0f, params, set);
        return set;
    }
    // A set with a recognisable entry. If it comes back equal, the map gave up without touching
    // it.
    static BlendSet Previous()
    {
        BlendSet s;
        s.Add(5, 0.25f);
        return s;
    }
    int32_t mKind = 0;
};

TEST_F(ParamMapsTest, OneDimensionInterpolatesAndExtrapolatesAlongTheSamples)
{
    Layout(3, {1, 2, 4}, 1);
    struct Case {
        float target, extrap;
        std::vector<std::pair<int, float>> expected;
    };
    // The position in a segment is limited to the range from -extrap to 1 + extrap. Target 0 lies
    // at (0 - 1) / (2 - 1) = -1. Limit 0 stops it at 0, giving weights 1 and 0, while limit 0.5
    // stops it at -0.5, giving 1.5 and -0.5. Target 6 lies at (6 - 2) / (4 - 2) = 2, which limit 1
    // just allows.
    const Case cases[] = {
        {3.0f, 0.0f, {{1, 0.5f}, {2, 0.5f}}},  {1.0f, 0.0f, {{0, 1.0f}, {1, 0.0f}}},
        {0.0f, 0.0f, {{0, 1.0f}, {1, 0.0f}}},  {0.0f, 0.5f, {{0, 1.5f}, {1, -0.5f}}},
        {6.0f, 1.0f, {{1, -1.0f}, {2, 2.0f}}},
    };
    for (Case const& c : cases) {
        ParamMapGrid1D map(mKind, 0, c.extrap);
        const BlendSet set = Run(map, c.target);
        // Both ends of the segment are listed even when one has weight 0.
        ASSERT_EQ(set.indices.size(), c.expected.size()) << c.target;
        for (auto const& [anim, weight] : c.expected)
            EXPECT_NEAR(set.WeightOf(anim), weight, 1e-5f) << c.target << " anim " << anim;
    }
}

TEST_F(ParamMapsTest, UnusableSamplesOrParametersLeaveTheSetAsItWas)
{
    Layout(4, {1, 2, 2.05f, 4}, 1);
    ParamMapGrid1D spaced(mKind, 0, 0.0f);
    // The samples 2 and 2.05 are 0.05 apart, closer than the 0.1 allowed. The target 1.5 falls
    // between 1 and 2, so the whole row must be checked and not only the segment in use.
    spaced.GridBlock()->mAbortSpacing = 0.1f;
    EXPECT_EQ(Run(spaced, 1.5f, 0.0f, Previous()), Previous());   // close pair lies after the segment
    // The layout supplies parameter 0 alone, so index 5 has no samples to work from.
    ParamMapGrid1D wrongIndex(mKind, 5, 0.0f);
    EXPECT_EQ(Run(wrongIndex, 1.5f, 0.0f, Previous()), Previous());
}

TEST_F(ParamMapsTest, EqualNeighboursGiveNoPosition)
{
    // The target 0.5 lies below the first sample and so falls to the first segment, from 1 to 1.
    // Its length is zero, and no position can be computed by dividing by it.
    Layout(3, {1, 1, 4}, 1);
    ParamMapGrid1D map(mKind, 0, 0.0f);
    EXPECT_EQ(Run(map, 0.5f, 0.0f, Previous()), Previous());
}

TEST_F(ParamMapsTest, ASingleAnimationPlaysAlone)
{
    Layout(1, {3}, 1);
    ParamMapGrid1D map(mKind, 0, 0.0f);
    // With one sample there is no segment, so the animation gets full weight however far the
    // target lies from its value of 3.
    const BlendSet set = Run(map, 100.0f);
    ASSERT_EQ(set.indices.size(), 1u);
    EXPECT_EQ(set.WeightOf(0), 1.0f);
}

TEST_F(ParamMapsTest, TwoDimensionsNeedWholeRows)
{
    // Six animations: rows of speed 0 and 1, columns of angle 0, 1, 2.
    Layout(6, {0, 0, 0, 1, 0, 2, 1, 0, 1, 1, 1, 2}, 2);
    // Six animations do not divide into rows of four. Here the set comes back empty, whereas the
    // one-dimensional map leaves it as it was.
    ParamMapGrid2D four(mKind, 0, 1, 4, 0.0f, 0.0f);
    EXPECT_TRUE(Run(four, 0.5f, 0.5f, Previous()).indices.empty());
    ParamMapGrid2D three(mKind, 0, 1, 3, 0.0f, 0.0f);
    // Speed 0.25 weights the rows 0.75 and 0.25, and angle 1.5 lies halfway between columns 1 and
    // 2. Each corner gets the product, so animation 1 has 0.75 × 0.5 = 0.375.
    const BlendSet set = Run(three, 0.25f, 1.5f);
    ASSERT_EQ(set.indices.size(), 4u);
    EXPECT_NEAR(set.WeightOf(1), 0.75f * 0.5f, 1e-5f);
    EXPECT_NEAR(set.WeightOf(2), 0.75f * 0.5f, 1e-5f);
    EXPECT_NEAR(set.WeightOf(4), 0.25f * 0.5f, 1e-5f);
    EXPECT_NEAR(set.WeightOf(5), 0.25f * 0.5f, 1e-5f);
    // Six columns make a single row. The speed axis has nothing to blend, so two corners remain
    // instead of four.
    ParamMapGrid2D oneRow(mKind, 0, 1, 6, 0.0f, 0.0f);
    EXPECT_EQ(Run(oneRow, 0.0f, 1.5f).indices.size(), 2u);
}

TEST_F(ParamMapsTest, ThreeDimensionsSkipCornersOfASingleSampleAxis)
{
    // D0 = 2 (speed), D1 = 2 (angle), D2 = 1.
    Layout(4, {0, 0, 0, 1, 1, 0, 1, 1}, 2);
    // The third axis reuses parameter 0, but its count is 4 / (2 * 2) = 1. The four corners that
    // would lie on its far side are left out.
    const int indices[] = {0, 1, 0};
    const float extraps[] = {0, 0, 0};
    ParamMapGrid3D map(mKind, indices, 2, 2, extraps);
    const BlendSet set = Run(map, 0.5f, 0.25f);
    ASSERT_EQ(set.indices.size(), 4u);
    EXPECT_NEAR(set.WeightOf(0), 0.5f * 0.75f, 1e-5f);
    EXPECT_NEAR(set.WeightOf(3), 0.5f * 0.25f, 1e-5f);
    ParamMapGrid3D tooWide(mKind, indices, 4, 2, extraps);   // the third count would be 0
    EXPECT_EQ(Run(tooWide, 0.5f, 0.25f, Previous()), Previous());
    // This is the upper bound for three axes, two to the power of three, and not the four corners
    // this grid really uses.
    EXPECT_EQ(map.GetMaxNumBlendedAnims(), 8);
}

TEST_F(ParamMapsTest, FixedComputersAnswerTheirDimensionsOnly)
{
    Layout(2, {0.5f, 10, 1.0f, 20}, 2);
    // Asks out of order and for a parameter the computer lacks. Each answer goes to the slot of
    // its question, and the slot for parameter 2 keeps its -7.
    const int asked[] = {1, 0, 2};
    float out[] = {-7, -7, -7};
    mBlock->ComputeAnimParams(1, asked, 3, 0.0f, out);
    EXPECT_EQ(out[0], 20.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], -7.0f);
}

TEST_F(ParamMapsTest, TurnAngleMeasuresTheTurnStillToCome)
{
    const float quarter = 1.5707964f;
    const float hundred = 100.0f * 3.14159265f / 180.0f;
    // A rotation about the y axis; a unit quaternion holds the sine and cosine of half the angle.
    auto turnY = [](float angle) {
        return VintraMath::TQPair(VintraMath::Vec4(0, 0, 0, 0),
                                  VintraMath::Quat(0, std::sin(angle / 2), 0, std::cos(angle / 2)));
    };
    AnimWrite::Clip left;
    left.tracks = {RawTrack(mRig.crcs[0], {0.0, 1.0}, {PoseTest::Identity(), turnY(quarter)})};
    AnimWrite::Clip wide;
    wide.tracks = {RawTrack(mRig.crcs[0], {0.0, 1.0}, {PoseTest::Identity(), turnY(hundred)})};
    for (AnimWrite::Clip* clip : {&left, &wide}) {
        // The catalog is handed a pointer into these bytes, so the clip is stored in mClips and
        // not in a local of the loop.
        mClips.push_back(std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(*clip)));
        const uint32_t crc = NameCrc(clip == &left ? "left" : "wide");
        ASSERT_NE(AssetCatalog::GetOrAddItem(crc, ASSET_TYPE_ANIMATION, 0, mClips.back()->BlockBytes(),
                                             uint32_t(mClips.back()->bytes.size() - 16)),
                  nullptr);
        mClipCrcs.push_back(crc);
        AddAnimation(crc);
    }
    SetCurve({0, 0, 1, 1}, 2);
    struct Case {
        int anim;
        int32_t type;
        float u, expected;
    };
    // The expected value is the turn left between u and the end of the clip: the full angle at 0
    // and nothing at 1. A turn of 100 degrees counts as 100 to the left, but as 100 - 360 = -260
    // when it must go right.
    const Case cases[] = {{0, kTurnEither, 0.0f, quarter},
                          {0, kTurnEither, 1.0f, 0.0f},
                          {1, kTurnRight, 0.0f, hundred - 6.2831855f},
                          {1, kTurnLeft, 0.0f, hundred}};
    for (Case const& c : cases) {
        ParamCompTurnAngle computer(mKind, 1, c.type);
        const int asked[] = {0, 1};
        float out[] = {-9, -9};
        computer.Compute(*mBlock, c.anim, asked, 2, c.u, out);
        // The computer answers parameter 1 only, so the slot for parameter 0 keeps its start
        // value.
        EXPECT_EQ(out[0], -9.0f);
        EXPECT_NEAR(out[1], c.expected, 1e-4f) << c.anim << " " << c.type << " " << c.u;
    }
}

TEST_F(ParamMapsTest, ClonesCopyEveryField)
{
    ParamMapGrid1D one(mKind, 2, 0.3f);
    one.GridBlock()->mAbortSpacing = 0.05f;
    std::unique_ptr<ParamMap> copy(one.Clone());
    auto* c1 = dynamic_cast<ParamMapGrid1D*>(copy.get());
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->GridBlock()->mParamIndex, 2);
    EXPECT_FLOAT_EQ(c1->GridBlock()->mAbortSpacing, 0.05f);
    EXPECT_FLOAT_EQ(c1->GetMaxExtrapolation(), 0.3f);
    ParamMapHalfUniformGrid2D half(mKind, 0, 1, 3, 0.2f, 0.4f);
    std::unique_ptr<ParamMap> halfCopy(half.Clone());
    // With two limits, 0.2 and 0.4, the map reports the larger.
    EXPECT_FLOAT_EQ(halfCopy->GetMaxExtrapolation(), 0.4f);
}

TEST_F(ParamMapsTest, HalfUniformColumnsFollowTheBlendedRows)
{
    // Rows of speed 0 and 1; columns of angle 0, 1 in row 0 and 0, 3 in row 1.
    Layout(4, {0, 0, 0, 1, 1, 0, 1, 3}, 2);
    ParamMapHalfUniformGrid2D map(mKind, 0, 1, 2, 0.0f, 0.0f);
    // At speed 0.5 the second column lies at (1 + 3) / 2 = 2, so angle 1 is halfway between the
    // columns. Each corner gets 0.5 × 0.5 = 0.25.
    const BlendSet set = Run(map, 0.5f, 1.0f);   // column values blend to 0 and 2
    ASSERT_EQ(set.indices.size(), 4u);
    EXPECT_NEAR(set.WeightOf(0), 0.25f, 1e-5f);
    EXPECT_NEAR(set.WeightOf(1), 0.25f, 1e-5f);
    ParamMapHalfUniformGrid2D single(mKind, 0, 1, 4, 0.0f, 0.0f);   // one row
    // Unlike ParamMapGrid2D, this map needs two rows to blend and leaves the set alone when it has
    // one.
    EXPECT_EQ(Run(single, 0.5f, 1.0f, Previous()), Previous());
}

} // namespace
