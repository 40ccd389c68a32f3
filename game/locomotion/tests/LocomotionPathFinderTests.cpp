// The AI locomotion's action points: destinations become lines joined by
// corner curves, advancing steers along them and turns toward the arrival
// heading at the end, and reached or nearby points are dropped.

#include "game/locomotion/LocomotionPathFinder.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <gtest/gtest.h>

namespace locomotion_path_finder_test {

using Morvek::LocomotionPathFinder;
using Morvek::RenID;
using VintraMath::kPi;
using VintraMath::Vec4;

// Loose enough for the rounding in float lengths and angles at distances of about 10.
constexpr float kTolerance = 1e-4f;

void ExpectPoint(const Vec4& actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual.x, x, kTolerance) << what;
    EXPECT_NEAR(actual.y, y, kTolerance) << what;
    EXPECT_NEAR(actual.z, z, kTolerance) << what;
}

// Supplies one placed entity as the path's owner, because the path finder looks at where its
// character stands. The frame time is a global shared with other tests, so it is saved and put
// back.
class LocomotionPathFinderTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        owner = Morvek::RenCreate("walker", 0)->renID;
        Morvek::gpLocationManager->GetOrCreateLocationComp(owner);
        savedFrameTime = gEngineFrameTime;
        // With a frame of one second, the speed given to AdvanceAlongPath equals the distance
        // covered by that call.
        gEngineFrameTime = 1.0f;
    }
    void TearDown() override
    {
        gEngineFrameTime = savedFrameTime;
        WorldFixture::TearDown();
    }
    // Writes the position straight into the entity's matrix; the path finder under test is not
    // told of the move.
    void Place(const Vec4& at) { Morvek::RenGetMatrix(owner)->SetPosition(at); }

    RenID owner = 0;
    float savedFrameTime = 0.0f;
};

TEST_F(LocomotionPathFinderTest, ASecondDestinationCutsTheCornerIntoACurve)
{
    LocomotionPathFinder path(owner);
    const Vec4 from(0, 0, -10);
    // The 0.7 is the share of a leg that stays straight once there is a corner: of 10 units, 7
    // remain a line and 3 go to the curve. A lone destination has no corner yet and makes a single
    // line.
    path.AddDestination(from, Vec4(0, 0, 0), 0.7f, 0.0f);
    ASSERT_EQ(path.Count(), 1u);
    path.AddDestination(from, Vec4(0, 0, 0), 0.7f, 0.0f);   // handed out again: nothing new
    // from matters for the first destination only. This leg starts at the end of the previous one,
    // the origin, although the same starting point is passed in.
    path.AddDestination(from, Vec4(10, 0, 0), 0.7f, 0.5f);
    path.AddDestination(from, Vec4(10, 0, 0), 0.7f, 0.5f);
    // Line, curve, line. The repeated call before this added nothing, so a destination may be
    // handed in every frame.
    ASSERT_EQ(path.Count(), 3u);

    const auto& line = path.At(0);
    EXPECT_EQ(line.isCurve, 0);
    ExpectPoint(line.start, 0, 0, -10, "first line start");
    ExpectPoint(line.corner, 0, 0, -3, "first line end");
    EXPECT_NEAR(line.length, 7.0f, kTolerance);
    // The first line was added with 0.0; the later destination's heading has replaced it.
    EXPECT_FLOAT_EQ(line.arrivalHeading, 0.5f);

    const auto& curve = path.At(1);
    EXPECT_EQ(curve.isCurve, 1);
    ExpectPoint(curve.start, 0, 0, -3, "curve start");
    ExpectPoint(curve.corner, 0, 0, 0, "curve corner");
    ExpectPoint(curve.curveEnd, 3, 0, 0, "curve end");
    // Turning from +Z to +X counts as positive; the corner toward -X in the curve steer test is
    // negative.
    EXPECT_NEAR(curve.turnAngle, kPi / 2.0f, kTolerance);
    EXPECT_NEAR(curve.length, LocomotionPathFinder::GetCurveLength(curve.start, curve.corner, curve.curveEnd), kTolerance);

    const auto& last = path.At(2);
    ExpectPoint(last.start, 3, 0, 0, "last line start");
    ExpectPoint(last.corner, 10, 0, 0, "last line end");
    EXPECT_NEAR(last.length, 7.0f, kTolerance);
    ExpectPoint(path.GetFrontEnd(), 0, 0, -3, "front end");
}

TEST_F(LocomotionPathFinderTest, UnsetAndStandingDestinationsAddNothingAndAnEmptyListAnswersNeutrally)
{
    LocomotionPathFinder path(owner);
    path.AddDestination(Vec4(1, 2, 3), Morvek::kUnsetPoint, 0.7f, 0.0f);
    path.AddDestination(Vec4(1, 2, 3), Vec4(1, 2, 3), 0.7f, 0.0f);
    EXPECT_TRUE(path.IsEmpty());
    // Starts at 1 so that the zero found afterwards must have been written by the call.
    float heading = 1.0f;
    EXPECT_TRUE(Morvek::IsUnsetPoint(path.AdvanceAlongPath(5.0f, heading, false, false)));
    EXPECT_EQ(heading, 0.0f);
    EXPECT_TRUE(Morvek::IsUnsetPoint(path.GetFrontEnd()));
    EXPECT_EQ(path.GetFrontTurnAngle(), 0.0f);
    EXPECT_EQ(path.GetCurveSteer(), 0.0f);
    // None of these may touch a front point that is not there; the list has to come through all
    // three still empty.
    path.PopReachedPoint();
    path.PopFront();
    path.RestartFrontPoint(Vec4(0, 0, 0), true);
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(LocomotionPathFinderTest, TheLastLineTurnsTowardTheArrivalHeadingOverItsLastTwoUnits)
{
    LocomotionPathFinder path(owner);
    const float arrival = kPi / 2.0f;
    path.AddDestination(Vec4(0, 0, 0), Vec4(10, 0, 0), 0.7f, arrival);
    const float pathHeading = VintraMath::HeadingFromXZ(1.0f, 0.0f);
    // A frame of zero length covers no distance, so heading depends on the placed position alone.
    gEngineFrameTime = 0.0f;   // the point reached is where the character stands
    const struct {
        float x;
        float heading;
    } rows[] = {
        {5.0f, pathHeading},
        {8.0f, pathHeading},
        {9.0f, VintraMath::LerpAngle(pathHeading, arrival, 0.5f)},
        {10.0f, arrival},
    };
    for (const auto& row : rows) {
        Place(Vec4(row.x, 0, 0));
        float heading = 0.0f;
        // Peeking, so that no row leaves progress behind for the next.
        const Vec4 point = path.AdvanceAlongPath(1.0f, heading, true, false);
        EXPECT_NEAR(point.x, row.x, kTolerance) << row.x;
        EXPECT_NEAR(heading, row.heading, kTolerance) << row.x;
    }
}

TEST_F(LocomotionPathFinderTest, AdvancingMovesTheProgressUnlessPeekingAndMarksTheEndReached)
{
    LocomotionPathFinder path(owner);
    path.AddDestination(Vec4(0, 0, -10), Vec4(0, 0, 0), 0.7f, 0.0f);
    path.AddDestination(Vec4(0, 0, -10), Vec4(10, 0, 0), 0.7f, 0.0f);
    path.PopFront();   // the curve is at the front now
    float heading = 0.0f;
    const float length = path.At(0).length;
    path.AdvanceAlongPath(length / 2.0f, heading, true, false);
    EXPECT_EQ(path.At(0).progress, 0.0f);
    EXPECT_FALSE(path.At(0).reached);
    // Half the length gives t = 0.5. With the curve from (0, 0, -3) over the origin to (3, 0, 0),
    // the ends each count a quarter: 0.25 * 3 = 0.75 along x and 0.25 * -3 = -0.75 along z.
    const Vec4 middle = path.AdvanceAlongPath(length / 2.0f, heading, false, false);
    EXPECT_NEAR(path.At(0).progress, length / 2.0f, kTolerance);
    ExpectPoint(middle, 0.75f, 0.0f, -0.75f, "curve middle");   // (1−t)²p0 + 2t(1−t)p1 + t²p2 at t = 0.5
    // The middle of a +π/2 curve steers a full half turn.
    EXPECT_NEAR(path.GetCurveSteer(), kPi, kTolerance);
    // From the middle a full length overshoots the end. Peeking still leaves the mark unset; only
    // the same call made for real sets it, and PopReachedPoint then drops the curve.
    path.AdvanceAlongPath(length, heading, true, false);
    EXPECT_FALSE(path.At(0).reached);
    path.AdvanceAlongPath(length, heading, false, false);
    EXPECT_TRUE(path.At(0).reached);
    path.PopReachedPoint();
    ASSERT_EQ(path.Count(), 1u);
    EXPECT_EQ(path.At(0).isCurve, 0);
}

TEST_F(LocomotionPathFinderTest, CurveSteerRisesOverTheFirstThirdAndScalesWithTheTurn)
{
    LocomotionPathFinder path(owner);
    // A −π/4 corner: from (0,0,−10) to the origin, then off at 45 degrees.
    path.AddDestination(Vec4(0, 0, -10), Vec4(0, 0, 0), 0.7f, 0.0f);
    // The second leg leads toward -X, so the turn is negative and the steer has to carry the same
    // sign.
    path.AddDestination(Vec4(0, 0, -10), Vec4(-5, 0, 5), 0.7f, 0.0f);
    path.PopFront();
    ASSERT_NEAR(path.GetFrontTurnAngle(), -kPi / 4.0f, kTolerance);
    float heading = 0.0f;
    // A tenth of the length lies inside the first third, where the steer is still rising; the
    // expected value is -0.2 * pi, about -0.628.
    path.AdvanceAlongPath(path.At(0).length * 0.1f, heading, false, false);
    EXPECT_NEAR(path.GetCurveSteer(), -kPi * 0.6f / 3.0f, kTolerance);
}

TEST_F(LocomotionPathFinderTest, ACharacterNearTheFrontEndDropsItWhateverItsProgress)
{
    LocomotionPathFinder path(owner);
    path.AddDestination(Vec4(0, 0, 0), Vec4(10, 0, 0), 0.7f, 0.0f);
    // 0.15 from the end keeps the point and 0.05 drops it. Nothing was advanced, so the distance
    // alone decides.
    Place(Vec4(9.85f, 0, 0));
    path.PopReachedPoint();
    EXPECT_EQ(path.Count(), 1u);
    Place(Vec4(9.95f, 0, 0));
    path.PopReachedPoint();
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(LocomotionPathFinderTest, RestartingTheFrontMovesItsStartAndCanDropACurve)
{
    LocomotionPathFinder path(owner);
    path.AddDestination(Vec4(0, 0, -10), Vec4(0, 0, 0), 0.7f, 0.0f);
    path.AddDestination(Vec4(0, 0, -10), Vec4(10, 0, 0), 0.7f, 0.0f);
    path.PopFront();
    // Keeping the curve means its turn must be worked out again from the new start: the way in is
    // now (-1, 3) in x and z, the way out still (3, 0).
    path.RestartFrontPoint(Vec4(1, 0, -3), false);
    ASSERT_EQ(path.Count(), 2u);
    ExpectPoint(path.At(0).start, 1, 0, -3, "restarted curve");
    EXPECT_NEAR(path.At(0).turnAngle, VintraMath::SignedAngle2D(-1, 3, 3, 0), kTolerance);
    // Dropping the curve hands the new start to the line behind it, whose length becomes 10 - 2 =
    // 8.
    path.RestartFrontPoint(Vec4(2, 0, 0), true);
    ASSERT_EQ(path.Count(), 1u);
    ExpectPoint(path.At(0).start, 2, 0, 0, "restarted line");
    EXPECT_NEAR(path.At(0).length, 8.0f, kTolerance);
}

TEST_F(LocomotionPathFinderTest, FlatteningLaysTheSegmentAtTheCharactersHeight)
{
    LocomotionPathFinder path(owner);
    path.AddDestination(Vec4(0, 0, 0), Vec4(4, 8, 0), 0.7f, 0.0f);
    Place(Vec4(0, 0, 0));
    gEngineFrameTime = 0.5f;
    float heading = 0.0f;
    // 2.0 for half a second covers 1.0. Laid flat, all of it goes along x; on the slope, which
    // climbs 8 over 4, x would gain only about 0.447.
    const Vec4 flat = path.AdvanceAlongPath(2.0f, heading, true, true);
    ExpectPoint(flat, 1.0f, 0.0f, 0.0f, "flattened");
}

} // namespace locomotion_path_finder_test
