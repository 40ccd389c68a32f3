// Spline components: curves from curve definitions (whole and damaged), the
// time range and its refresh, placement by the owner, closest points and
// named frame ranges.

#include "animation/gamelayer/SplineManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/tests/LocationTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

namespace {

// The order must match SplineComp's channel numbers, since SetCurve uses a channel as the index
// here. A missing name would leave a null pointer at the end, which SetUp would pass to NameCrc.
const char* const kCurveNames[SplineComp::kCurveCount] = {
    "positionTCurveX",    "positionTCurveY",    "positionTCurveZ",    "orientationTCurveX", "orientationTCurveY",
    "orientationTCurveZ", "scaleTCurveX",       "scaleTCurveY",       "scaleTCurveZ"};

// Makes a linear key whose mValue and mValue11 agree. A test that wants handles overwrites mValue0
// and mValue2 afterwards, as the mutation test does.
BezierTCurveSep Key(float t, float v)
{
    BezierTCurveSep sep{};
    sep.mTime = t;
    sep.mValue = sep.mValue11 = v;
    sep.mValue0 = sep.mValue2 = -1.0e30f;  // handles not given
    sep.mLeftShape = sep.mRightShape = 2;    // linear
    return sep;
}

// Registers one attribute tag per curve, so that a test can put curve records into the map with
// SetCurve and have LoadCurves find them by name. The tags and the group are members because the
// registry is given their addresses: they must stay in place until TearDown clears it.
class SplineTest : public LocationFixture {
protected:
    void SetUp() override
    {
        LocationFixture::SetUp();
        ResetSplineServices();
        // The curve attributes, registered for these tests only; the map
        // shares the test's curve records.
        for (int c = 0; c < SplineComp::kCurveCount; ++c)
            tags[c] = Def::AttribTagSpec{NameCrc(kCurveNames[c]), kCurveNames[c], Def::DT_INT, 0, Def::kDefNoAssetType,
                                         0, nullptr, nullptr, nullptr, nullptr};
        // The blank entry after the last curve ends the table; the group is given no number of
        // tags. This is why the array has one element more than there are curves.
        tags[SplineComp::kCurveCount] = Def::AttribTagSpec{};
        group = Def::AttribTagGroup{NameCrc("ATTRIB_GROUP_BEZIER_TCURVES"), "ATTRIB_GROUP_BEZIER_TCURVES", "Curves", 0,
                                    {0, 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
        Def::RegisterAttribTagGroup(&group);
        Def::DefInitAttribMap(attribs);
        gpSplineManager = new SplineManager;
    }
    void TearDown() override
    {
        delete gpSplineManager;
        gpSplineManager = nullptr;
        // The map is emptied while its tags are still registered, and the registries are cleared
        // before the fixture that owns the tags goes away.
        Def::DefAttribMapClear(attribs);
        Def::ClearAttribTagRegistries();
        ResetSplineServices();
        LocationFixture::TearDown();
    }
    // The map stores the address of the curve and not a copy, so the curve and its keys must live
    // until the last LoadCurves that reads them. Setting a channel again replaces its earlier
    // curve.
    void SetCurve(int channel, BezierTCurve& curve)
    {
        Def::AttribMapSetShallow(attribs, NameCrc(kCurveNames[channel]), Def::DT_INT, Def::DefPtrValue(&curve));
    }
    // Each call places a new entity, so each result is a separate component even within one test.
    SplineComp* Make(float x = 0, float y = 0, float z = 0)
    {
        return gpSplineManager->GetOrCreateComp(Place("spline", x, y, z)->renID);
    }
    static void ExpectNear(const Vec4& v, float x, float y, float z)
    {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }

    Def::AttribTagSpec tags[SplineComp::kCurveCount + 1];
    Def::AttribTagGroup group;
    Def::AttribMap attribs;
};

TEST_F(SplineTest, CurvesComeFromTheirDefinitionsAndDamagedOnesGiveConstantOrEmptyCurves)
{
    BezierTCurveSep one[] = {Key(2, 7)};
    BezierTCurveSep unsorted[] = {Key(2, 20), Key(0, 0), Key(1, 10)};
    BezierTCurveSep notANumber[] = {Key(NAN, 5), Key(1, 4)};
    // The range covers all channels, and those without a definition count as time 0. That is why a
    // single x key at time 2 gives [0, 2] and not [2, 2]. The key with a NaN time is dropped,
    // which leaves the key at 1 as a constant 4.
    struct Row {
        const char* what;
        BezierTCurve curve;      // on position x; the other channels have no definition
        float tMin, tMax;
        std::vector<std::pair<float, float>> values;  // x at t
    } rows[] = {
        {"one key is constant", {1, one, 0, 0}, 0, 2, {{0, 7}, {2, 7}, {9, 7}}},
        {"unsorted keys", {3, unsorted, 0, 0}, 0, 2, {{0, 0}, {1, 10}, {2, 20}}},
        {"a count without its array", {5, nullptr, 0, 0}, 0, 0, {{0, 0}, {3, 0}}},
        {"no keys", {0, nullptr, 0, 0}, 0, 0, {{0, 0}}},
        {"a key without a time", {2, notANumber, 0, 0}, 0, 1, {{1, 4}, {5, 4}}},
        {"extrapolation modes out of range", {3, unsorted, 77, -3}, 0, 2, {{1, 10}}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetCurve(SplineComp::kPositionX, row.curve);
        SplineComp* spline = Make();
        spline->LoadCurves(&attribs, nullptr, Vec4(1, 2, 3), Quat(), Vec4(1, 1, 1));
        EXPECT_EQ(spline->mTMin, row.tMin);
        // For ends of 1 and 2 this tolerance is far below the spacing of floats, so the check is
        // exact there. It only has an effect for the empty curves.
        EXPECT_NEAR(spline->mTMax, row.tMax, 1e-30f);  // an empty curve's end is the smallest normal float
        for (const auto& [t, x] : row.values)
            ExpectNear(spline->EvaluatePosition(t), x, 2, 3);  // y and z: constants at the position
        // Times before, between and after the keys must give finite places in each row, including
        // the one whose extrapolation modes are out of range.
        for (float t : {-7.5f, 3.25f, 40.0f})
            EXPECT_TRUE(std::isfinite(spline->EvaluatePosition(t).x));
    }

    // One key on every curve: constant, and the range is that key's time.
    BezierTCurve all{1, one, 0, 0};
    // No channel is left to count as time 0 now, so the range shrinks to the single key at 2.
    for (int c = 0; c < SplineComp::kCurveCount; ++c)
        SetCurve(c, all);
    SplineComp* spline = Make();
    spline->LoadCurves(&attribs, nullptr, Vec4(), Quat(), Vec4(1, 1, 1));
    EXPECT_EQ(spline->mTMin, 2.0f);
    EXPECT_EQ(spline->mTMax, 2.0f);
    ExpectNear(spline->EvaluatePosition(-5), 7, 7, 7);
    ExpectNear(spline->GetTangent(2), 0, 1, 0);  // a path that does not move points up

    // Without any definition the spline sits at the given place over [0, 0].
    Def::DefAttribMapClear(attribs);
    SplineComp* plain = Make();
    plain->LoadCurves(&attribs, nullptr, Vec4(4, 5, 6), Quat(), Vec4(1, 1, 1));
    EXPECT_EQ(plain->mTMin, 0.0f);
    EXPECT_EQ(plain->mTMax, 0.0f);
    ExpectNear(plain->EvaluatePosition(3), 4, 5, 6);
}

// Mutated key arrays (every shape, slope and extrapolation word included):
// the spline loads and evaluates everywhere; keys of finite numbers give
// finite places and tangents.
TEST_F(SplineTest, MutatedCurvesLoadAndEvaluateEverywhere)
{
    // The seed keys differ in shape, handles and slope type, so that the mutations start from
    // several kinds of segment and not just from linear ones.
    std::vector<BezierTCurveSep> keys = {Key(0, 1), Key(1.5f, -2), Key(2, 4), Key(4, 0.5f)};
    keys[1].mLeftShape = 0;
    keys[1].mRightShape = 1;
    keys[2].mValue0 = 3;
    keys[2].mValue2 = 5;
    keys[2].mTime0 = 1.8f;
    keys[2].mTime2 = 2.5f;
    keys[3].mSlopeType = 1;
    // A flat layout of two extrapolation words followed by the keys lets a changed byte land in
    // any field that the curve takes from it.
    struct Stored {
        int32_t pre, post;
        BezierTCurveSep keys[4];
    } seed {1, 2, {keys[0], keys[1], keys[2], keys[3]}};
    std::vector<uint8_t> bytes(sizeof seed);
    std::memcpy(bytes.data(), &seed, sizeof seed);
    int evaluated = 0;
    Mutate::Mutator(bytes).ForEach(2000, [&](const Mutate::Copy& copy) {
        // A copy may be longer than the seed (a duplicated range): it then holds
        // more keys, so the keys go in a block sized by the copy, not the seed.
        int32_t words[2] = {};
        // The words start at zero and the copy is bounded, so a mutation shorter than eight bytes
        // leaves the rest at zero.
        std::memcpy(words, copy.data(), std::min(copy.size(), sizeof words));
        // The comparison comes first because the sizes are unsigned: for a copy shorter than the
        // offset, the subtraction would wrap to a huge number.
        const size_t keyBytes = copy.size() > offsetof(Stored, keys) ? copy.size() - offsetof(Stored, keys) : 0;
        // The division drops an incomplete key at the end. A seed cut by one byte gives three
        // keys, not four.
        const uint32_t count = uint32_t(keyBytes / sizeof(BezierTCurveSep));
        std::vector<BezierTCurveSep> damagedKeys(count);
        if (count)
            std::memcpy(damagedKeys.data(), copy.data() + offsetof(Stored, keys), count * sizeof(BezierTCurveSep));
        bool finite = true;
        for (uint32_t k = 0; k < count; ++k) {
            const BezierTCurveSep& key = damagedKeys[k];
            // Large finite values are excluded as well, since arithmetic on them can overflow:
            // 1e30 times 1e30 is beyond a float. The shape, slope and extrapolation words are left
            // out of this test, so finite keys must give finite results whatever those words hold.
            for (const float f : {key.mTime, key.mValue, key.mTime0, key.mTime2, key.mValue0, key.mValue11, key.mValue2})
                finite = finite && std::isfinite(f) && std::fabs(f) < 1e6f;
        }
        BezierTCurve curve {count, count ? damagedKeys.data() : nullptr, words[0], words[1]};
        for (int c = 0; c < SplineComp::kCurveCount; ++c)
            SetCurve(c, curve);
        SplineComp* spline = Make();
        spline->LoadCurves(&attribs, nullptr, Vec4(1, 2, 3), Quat(), Vec4(1, 1, 1));
        // Covers both sides of the seed's range, some of its key times, places between them, and
        // the ends the component worked out for itself. Those ends can come from damaged keys,
        // hence the isfinite check on t below.
        for (const float t : {-3.0f, 0.0f, 0.7f, 1.5f, 2.25f, 4.0f, 11.0f, spline->mTMin, spline->mTMax}) {
            const Vec4 p = spline->EvaluatePosition(t);
            const Vec4 tangent = spline->GetTangent(t);
            if (finite && std::isfinite(t)) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << copy.what() << " at " << t;
                EXPECT_TRUE(std::isfinite(tangent.x) && std::isfinite(tangent.y) && std::isfinite(tangent.z)) << copy.what() << " at " << t;
            }
        }
        ++evaluated;
        // The map still points at this call's curve and keys, which go out of scope when the
        // lambda returns.
        Def::DefAttribMapClear(attribs);
    });
    EXPECT_EQ(evaluated, 2000);
}

TEST_F(SplineTest, KnotsOutsideTheRangeWaitForARefresh)
{
    SplineComp* spline = Make();
    spline->InsertKnot(0, Vec4(0, 0, 0));
    spline->InsertKnot(1, Vec4(2, 0, 0));
    EXPECT_EQ(spline->mTMin, 0.0f);
    EXPECT_EQ(spline->mTMax, 1.0f);
    ExpectNear(spline->EvaluatePosition(0.5f), 1, 0, 0);
    // The tangent has unit length: x grows by 2 per unit of time, yet the result is 1.
    ExpectNear(spline->GetTangent(0.5f), 1, 0, 0);

    // InsertKnot updated the range by itself above, but the inserts into one channel do not. After
    // Refresh the start of -1 comes from the y channel and the end of 5 from x. The orientation
    // knot at 7 was ignored, or the end would be 7.
    spline->InsertKnotAtChannel(5, SplineComp::kPositionX, 9);
    VintraMath::CurveBase::Sep early;
    early.mTime = -1, early.mValue = early.mValue11 = 3;
    spline->InsertSepAtChannel(SplineComp::kPositionY, early);
    spline->InsertKnotAtChannel(7, SplineComp::kOrientationX, 1);  // not a position channel: nothing
    EXPECT_EQ(spline->mTMin, 0.0f);
    EXPECT_EQ(spline->mTMax, 1.0f);
    spline->Refresh();
    EXPECT_EQ(spline->mTMin, -1.0f);
    EXPECT_EQ(spline->mTMax, 5.0f);
    spline->Clear();  // the range stays until it is recomputed
    EXPECT_EQ(spline->mTMax, 5.0f);
}

TEST_F(SplineTest, TheSplineFollowsItsOwnerUnlessFrozenOrPlacedOnItsOwn)
{
    // The knot is at x = 1 and the owner moves to 10. A following spline gives 11 at once. A
    // frozen one ignores the move until Refresh applies the owner's matrix, and one placed on its
    // own stays at 1 after both.
    struct Row {
        const char* what;
        bool followsRen, frozen;
        float xAfterMove, xAfterRefresh;
    } rows[] = {
        {"following", true, false, 11, 11},
        {"frozen", true, true, 1, 11},
        {"placed on its own", false, false, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SplineComp* spline = Make();
        spline->InsertKnot(0, Vec4(1, 0, 0));
        spline->mFollowsRen = row.followsRen;
        spline->mFrozen = row.frozen;
        Ren* owner = RenGetRecord(spline->renID);
        EXPECT_NE(owner->flags2 & kRenHasSpline, 0u);
        Mat44 moved = owner->location->matrix;
        // Row 3 of the matrix holds the translation, so this moves the owner along x only.
        moved.m[3][0] = 10;
        owner->location->SetMatrix(moved);
        spline->FollowLocation(owner->location->matrix);  // what the location's notification calls
        EXPECT_NEAR(spline->EvaluatePosition(0).x, row.xAfterMove, 1e-5f);
        spline->Refresh();
        EXPECT_NEAR(spline->EvaluatePosition(0).x, row.xAfterRefresh, 1e-5f);
    }
}

TEST_F(SplineTest, ClosestPointsSampleUniformlyAndAlwaysEnd)
{
    SplineComp* spline = Make();
    spline->InsertKnot(0, Vec4(0, 0, 0));
    spline->InsertKnot(1, Vec4(1, 0, 0));
    // Samples lie at i / count of the range, here 0, 0.25, 0.5 and 0.75. For x = 0.6 the nearest
    // is 0.5, at 0.1 against 0.15. A count of zero or less still gives the start of the range as
    // the answer.
    struct Row {
        float x;
        int samples;
        float t;
    } rows[] = {
        {0.3f, 4, 0.25f}, {0.6f, 4, 0.5f}, {0.99f, 4, 0.75f},  // t = 1 is never sampled
        {0.9f, 0, 0.0f},  {0.9f, -1, 0.0f}, {0.9f, -1000, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.samples);
        Vec4 closest(-1, -1, -1);
        float t = -1;
        ASSERT_TRUE(spline->FindClosestPoint(Vec4(row.x, 1, 0), row.samples, closest, t));
        EXPECT_FLOAT_EQ(t, row.t);
        ExpectNear(closest, row.t, 0, 0);
    }
    // A single knot makes a range of no length. The search then returns false and leaves both
    // outputs as the caller set them.
    SplineComp* dot = Make();
    dot->InsertKnot(2, Vec4(1, 1, 1));
    Vec4 untouched(-1, -1, -1);
    float t = -1;
    EXPECT_FALSE(dot->FindClosestPoint(Vec4(), 10, untouched, t));
    EXPECT_EQ(t, -1.0f);
    EXPECT_EQ(untouched.x, -1.0f);
}

// The debug lines join samples along the whole range, end to end.
std::vector<std::pair<Vec4, Vec4>> gSplineDebugLines;

TEST_F(SplineTest, TheDebugDrawJoinsEvenSamplesFromTheFirstToTheLastKnot)
{
    gSplineDebugLines.clear();
    const SplineComp::DebugLine record = [](const Vec4& a, const Vec4& b, const Vec4&) {
        gSplineDebugLines.emplace_back(a, b);
        return 1u;
    };
    SplineComp* spline = Make();
    spline->InsertKnot(0, Vec4(0, 0, 0));
    spline->InsertKnot(4, Vec4(8, 0, 0));
    // Four segments over [0, 4] need five samples, at times 0 to 4, and x is twice the time.
    // Unlike the closest point search, the drawing includes the last knot.
    spline->DebugDraw(record, Vec4(1, 0, 0, 1), 4);
    ASSERT_EQ(gSplineDebugLines.size(), 4u);
    for (size_t i = 0; i < gSplineDebugLines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(gSplineDebugLines[i].first.x, 2.0f * float(i), 1e-4f);
        EXPECT_NEAR(gSplineDebugLines[i].second.x, 2.0f * float(i + 1), 1e-4f);
    }
    // No segments, no callback and an empty range each return without drawing, so the count stays
    // at the four lines from before.
    spline->DebugDraw(record, Vec4(1, 0, 0, 1), 0);
    spline->DebugDraw(nullptr, Vec4(1, 0, 0, 1), 4);
    SplineComp* dot = Make();   // an empty range draws nothing
    dot->InsertKnot(2, Vec4(1, 1, 1));
    dot->DebugDraw(record, Vec4(1, 0, 0, 1), 4);
    EXPECT_EQ(gSplineDebugLines.size(), 4u);
    gSplineDebugLines.clear();
}

TEST_F(SplineTest, NamedFramesPlayTheirRangeAndUnknownNamesTheWholeSpline)
{
    // Frames become times at 30 per unit: "outro" runs from 60 / 30 = 2 to 90 / 30 = 3.
    NamedFrameRange ranges[] = {{const_cast<char*>("intro"), 15, 45}, {const_cast<char*>("outro"), 60, 90}};
    MarkerSpec marker{};
    marker.mFrameRangesCount = 2;
    marker.mFrameRanges = ranges;
    marker.mOrientation = {0, 90, 0, 0};
    marker.mPosition = {5, 0, 0, 1};
    BezierTCurveSep keys[] = {Key(0, 0), Key(4, 8)};
    BezierTCurve curve{2, keys, 0, 0};
    SetCurve(SplineComp::kPositionX, curve);
    SplineComp* spline = Make();
    spline->LoadCurves(&attribs, &marker, Vec4(1, 2, 3), Quat(), Vec4(1, 1, 1));
    float start = 0, end = 0;
    spline->FindNamedFrame(NameCrc("outro"), start, end);
    EXPECT_FLOAT_EQ(start, 2.0f);
    EXPECT_FLOAT_EQ(end, 3.0f);
    // An unknown name overwrites the 2 and 3 from the previous lookup with the whole range, so a
    // caller cannot tell from the outputs alone that the name was missing.
    spline->FindNamedFrame(NameCrc("missing"), start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 4.0f);
    // The marker's matrix, and the inverse placement of the channels no curve animates.
    EXPECT_FLOAT_EQ(spline->mMarkerMatrix.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(spline->mStaticInverse.m[3][0], 0.0f);  // x is animated
    // The inverse of a translation is its negation, so the fixed y and z of 2 and 3 appear as -2
    // and -3.
    EXPECT_FLOAT_EQ(spline->mStaticInverse.m[3][1], -2.0f);
    EXPECT_FLOAT_EQ(spline->mStaticInverse.m[3][2], -3.0f);
}

TEST_F(SplineTest, LoadGroupsAlongTheSplineComeFromTwentySamples)
{
    // Static, so that the callback can use it without a capture. It therefore keeps its contents
    // if the test runs again in the same process, and is cleared first.
    static std::vector<float> seen;
    seen.clear();
    GetSplineServices().loadGroupAtPoint = [](const Vec4& p) {
        seen.push_back(p.x);
        return p.x < 10 ? 3 : p.x < 19 ? 40 : -1;  // 40 is no load group
    };
    SplineComp* spline = Make();
    spline->InsertKnot(0, Vec4(0, 0, 0));
    spline->InsertKnot(20, Vec4(20, 0, 0));
    // The result is a mask with one bit per load group. Points below 10 set bit 3, while 40 does
    // not fit the mask and -1 means no group, so neither leaves a bit behind.
    EXPECT_EQ(spline->GetLoadGroupsAlongSpline(), 1u << 3);
    ASSERT_EQ(seen.size(), 20u);
    // Twenty samples over [0, 20] are one unit apart and start at 0, so the last is at 19 and the
    // end itself is not looked up.
    EXPECT_FLOAT_EQ(seen.back(), 19.0f);
}

TEST_F(SplineTest, ThePoolFallsBackToTheHeapAndDestroyingKeepsTheBit)
{
    std::vector<RenID> owners;
    // The loop includes kPoolSize itself, which makes one component more than the pool can hold.
    for (uint32_t i = 0; i <= SplineManager::kPoolSize; ++i)
        owners.push_back(Make()->renID);
    EXPECT_EQ(gpSplineManager->Count(), SplineManager::kPoolSize + 1);
    EXPECT_EQ(gpSplineManager->RefreshComp(Place("none", 0, 0, 0)->renID), nullptr);
    gpSplineManager->DestroyComp(owners.back());
    EXPECT_EQ(gpSplineManager->FindComp(owners.back()), nullptr);
    // The flag outlives the component, so it only says that the entity once had a spline. FindComp
    // is what tells whether it has one now.
    EXPECT_NE(RenGetRecord(owners.back())->flags2 & kRenHasSpline, 0u);
    gpSplineManager->DestroyAllComps();
    EXPECT_EQ(gpSplineManager->Count(), 0u);
}

} // namespace
