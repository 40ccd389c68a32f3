// The character solver on hand-made planes: what each set of planes leaves of
// a velocity, and when a plane met on the way is reached.
#include "hkpCharacterProxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs hkSimplexSolverSolve on small sets of planes and compares the displacement, the velocity
// left at the end and the record kept for each plane. The cases from solveCases all pass through
// one parameterised test; the separate tests look at contact times, a start inside a plane and a
// ring of many planes. Constraints and interactions go to the solver as raw pointers, so the
// caller must size both arrays alike and keep them alive over the call.
struct PlaneSpec {
    hkVector4 plane;  // normal, distance in w
    hkVector4 velocity;
};

struct SolveCase {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores and
    // wants no duplicates.
    std::string name;
    std::vector<PlaneSpec> planes;
    hkVector4 velocity;
    hkReal deltaTime;
    // HK_REAL_MAX leaves the plane speeds uncut in practice.
    hkReal maxSurfaceSpeed;
    // Covers the whole step, so it need not be expectedVelocity times deltaTime: with a wall 0.5
    // ahead, (1, 0, 1) moves (0.5, 0, 1) in one second but ends with velocity (0, 0, 1).
    hkVector4 expectedDisplacement;
    hkVector4 expectedVelocity;
    // One entry per plane, in the same order. The check loops over this list, so a shorter one
    // would leave planes unchecked.
    std::vector<bool> expectedTouched;
};

// Keeps the tilted normal at unit length. (2, 0, 0) against (-0.707, 0, -0.707) gives -1.414, and
// taking that much of the normal away leaves (1, 0, -1).
const hkReal kInvRoot2 = 0.70710678f;

std::vector<SolveCase> solveCases()
{
    const hkVector4 still(0, 0, 0);
    // Normals point to the free side and w is the distance at the start, so (-1, 0, 0) with w 0.5
    // is a wall at x = 0.5. At speed 1 it is met after 0.5 of the step, while a wall at 3 would
    // need three seconds and stays untouched.
    return {
        {"NoPlaneKeepsTheVelocity", {}, hkVector4(1, -2, 3), 0.5f, HK_REAL_MAX, hkVector4(0.5f, -1, 1.5f), hkVector4(1, -2, 3), {}},
        {"OnePlaneProjectsTheVelocityOntoIt", {{hkVector4(0, 1, 0, 0), still}}, hkVector4(1, -1, 0), 1.0f, HK_REAL_MAX,
         hkVector4(1, 0, 0), hkVector4(1, 0, 0), {true}},
        {"APlaneMovedAwayFromIsNotTouched", {{hkVector4(0, 1, 0, 0), still}}, hkVector4(1, 2, 0), 1.0f, HK_REAL_MAX,
         hkVector4(1, 2, 0), hkVector4(1, 2, 0), {false}},
        {"ATiltedWallTakesOnlyTheNormalPart", {{hkVector4(-kInvRoot2, 0, -kInvRoot2, 0), still}}, hkVector4(2, 0, 0), 1.0f,
         HK_REAL_MAX, hkVector4(1, 0, -1), hkVector4(1, 0, -1), {true}},
        {"TwoPlanesLeaveTheCreaseDirection",
         {{hkVector4(0, 1, 0, 0), still}, {hkVector4(-1, 0, 0, 0), still}},
         hkVector4(1, -1, 1), 1.0f, HK_REAL_MAX, hkVector4(0, 0, 1), hkVector4(0, 0, 1), {true, true}},
        {"ThreePlanesStop",
         {{hkVector4(0, 1, 0, 0), still}, {hkVector4(-1, 0, 0, 0), still}, {hkVector4(0, 0, -1, 0), still}},
         hkVector4(1, -1, 1), 1.0f, HK_REAL_MAX, hkVector4(0, 0, 0), hkVector4(0, 0, 0), {true, true, true}},
        {"AMovingPlaneCarriesTheVelocity", {{hkVector4(0, 1, 0, 0), hkVector4(0, 1, 0)}}, hkVector4(0, -1, 0), 0.5f,
         HK_REAL_MAX, hkVector4(0, 0.5f, 0), hkVector4(0, 1, 0), {true}},
        {"APlaneFasterThanTheMaximumIsCut", {{hkVector4(0, 1, 0, 0), hkVector4(0, 25, 0)}}, hkVector4(0, 0, 0), 1.0f,
         10.0f, hkVector4(0, 10, 0), hkVector4(0, 10, 0), {true}},
        {"APlaneMetMidStepSplitsTheMove", {{hkVector4(-1, 0, 0, 0.5f), still}}, hkVector4(1, 0, 1), 1.0f, HK_REAL_MAX,
         hkVector4(0.5f, 0, 1), hkVector4(0, 0, 1), {true}},
        {"APlaneBeyondTheStepIsNotReached", {{hkVector4(-1, 0, 0, 3.0f), still}}, hkVector4(1, 0, 0), 1.0f, HK_REAL_MAX,
         hkVector4(1, 0, 0), hkVector4(1, 0, 0), {false}},
    };
}

class SimplexSolve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SimplexSolve, LeavesTheExpectedMotion)
{
    const SolveCase& c = GetParam();
    std::vector<hkpSurfaceConstraintInfo> constraints(c.planes.size());
    for (size_t i = 0; i < c.planes.size(); ++i) {
        constraints[i].m_plane = c.planes[i].plane;
        constraints[i].m_velocity = c.planes[i].velocity;
    }
    std::vector<hkpSurfaceConstraintInteraction> interactions(c.planes.size());
    hkpSimplexSolverInput input;
    input.m_velocity = c.velocity;
    input.m_deltaTime = c.deltaTime;
    // The limit is set in every component, so it holds whichever way a plane moves.
    input.m_maxSurfaceVelocity.setAll(c.maxSurfaceSpeed);
    input.m_constraints = constraints.data();
    input.m_numConstraints = static_cast<int>(constraints.size());
    hkpSimplexSolverOutput output;
    output.m_planeInteractions = interactions.data();
    hkSimplexSolverSolve(input, output);

    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(output.m_position(k), c.expectedDisplacement(k), 1e-4f) << "displacement " << k;
        EXPECT_NEAR(output.m_velocity(k), c.expectedVelocity(k), 1e-4f) << "velocity " << k;
    }
    // The whole step must be used up even where the planes stop the motion, as in ThreePlanesStop.
    EXPECT_NEAR(output.m_deltaTime, c.deltaTime, 1e-5f);
    for (size_t i = 0; i < c.expectedTouched.size(); ++i)
        EXPECT_EQ(bool(interactions[i].m_touched), c.expectedTouched[i]) << "plane " << i;
}

INSTANTIATE_TEST_SUITE_P(Planes, SimplexSolve, ::testing::ValuesIn(solveCases()),
                         [](const ::testing::TestParamInfo<SolveCase>& info) { return info.param.name; });

// The floor takes the downward part at once, leaving (1, 0, 0), which reaches the wall at 0.25 / 1
// = 0.25 seconds. Plane velocities and the speed limit stay at their defaults here.
TEST(SimplexSolveTime, APlaneMetMidStepRecordsWhenItWasReached)
{
    hkpSurfaceConstraintInfo planes[2];
    planes[0].m_plane.set(0, 1, 0, 0);                // floor, touched from the start
    planes[1].m_plane.set(-1, 0, 0, 0.25f);           // wall a quarter ahead
    hkpSurfaceConstraintInteraction interactions[2];
    hkpSimplexSolverInput input;
    input.m_velocity.set(1, -1, 0);
    input.m_deltaTime = 1.0f;
    input.m_constraints = planes;
    input.m_numConstraints = 2;
    hkpSimplexSolverOutput output;
    output.m_planeInteractions = interactions;
    hkSimplexSolverSolve(input, output);

    EXPECT_NEAR(interactions[0].m_surfaceTime, 0.0f, 1e-6f);
    EXPECT_NEAR(interactions[1].m_surfaceTime, 0.25f, 1e-5f);
    EXPECT_NEAR(output.m_position(0), 0.25f, 1e-5f);
    EXPECT_NEAR(output.m_position(1), 0.0f, 1e-5f);
    EXPECT_NEAR(output.m_deltaTime, 1.0f, 1e-5f);
    EXPECT_NEAR(output.m_velocity.length3(), 0.0f, 1e-5f);  // floor and wall leave nothing of (1, -1, 0)
}

TEST(SimplexSolveTime, AStartInsideAPlaneIsReportedAsPenalty)
{
    hkpSurfaceConstraintInfo plane;
    // A negative w puts the start 0.2 behind the plane.
    plane.m_plane.set(0, 1, 0, -0.2f);
    hkpSurfaceConstraintInteraction interaction;
    hkpSimplexSolverInput input;
    input.m_velocity.set(0, -1, 0);
    input.m_deltaTime = 1.0f;
    input.m_constraints = &plane;
    input.m_numConstraints = 1;
    hkpSimplexSolverOutput output;
    output.m_planeInteractions = &interaction;
    hkSimplexSolverSolve(input, output);
    // The depth is reported as a positive number, and the position is not pushed out by it.
    EXPECT_NEAR(interaction.m_penaltyDistance, 0.2f, 1e-6f);
    EXPECT_NEAR(output.m_position(1), 0.0f, 1e-6f);  // no further in
}

TEST(SimplexSolveTime, ManyTouchingPlanesStillNeverLetThePointIn)
{
    // a cone of 24 planes around the floor normal: no velocity may enter any of them
    std::vector<hkpSurfaceConstraintInfo> planes(24);
    for (size_t i = 0; i < planes.size(); ++i) {
        const hkReal a = static_cast<hkReal>(i) * 6.2831853f / 24.0f;
        hkVector4 n(0.3f * std::cos(a), 1.0f, 0.3f * std::sin(a));
        // The raw normal has length sqrt(1.09), about 1.044; only with unit length do dot products
        // with it measure distance.
        n.normalize3();
        planes[i].m_plane.set(n(0), n(1), n(2), 0.0f);
    }
    std::vector<hkpSurfaceConstraintInteraction> interactions(planes.size());
    hkpSimplexSolverInput input;
    // Steep enough to run into all 24 planes at once: the sideways part adds at most about 0.16 to
    // the dot product with a raw normal, against -3 from the fall.
    input.m_velocity.set(0.5f, -3, 0.2f);
    input.m_deltaTime = 1.0f;
    input.m_constraints = planes.data();
    input.m_numConstraints = static_cast<int>(planes.size());
    hkpSimplexSolverOutput output;
    output.m_planeInteractions = interactions.data();
    hkSimplexSolverSolve(input, output);
    // With w at 0 the dot product is the signed distance from the plane, and the small negative
    // bound leaves room for rounding.
    for (const hkpSurfaceConstraintInfo& p : planes)
        EXPECT_GE(p.m_plane.dot3(output.m_position), -1e-3f);
}

} // namespace
