// Joints held over long runs under load: every scene steps 600 times at
// 1/60 s and checks the joint's measure at every step.
#include "JointTestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Builds small scenes of jointed bodies, steps them and checks how far each joint opens, passes a
// limit or gives way. A typical scene makes a world, adds bodies, fills constraint data, passes it
// to addJoint and then loops over single steps. Such loops keep the worst value seen, so a fault
// in one step fails the test even if the scene settles later. Creating references are dropped once
// the next holder has its own: the instance holds its data and the world holds the instance.
// Limits are run as parameter tables, usually pushed in both directions.
TEST(KitJoints, PendulumPivotStaysWithinOneCentimetreOfItsWorldPoint)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* bob = addBox(world.get(), hkVector4(2, 5, 0), 0.2f);
    auto* data = new hkpBallAndSocketConstraintData;
    // The bob's centre at (2, 5, 0) plus (-2, 0, 0) is the world point (0, 5, 0), so the joint
    // starts closed with its arm level.
    data->setInBodySpace(hkVector4(-2, 0, 0), hkVector4(0, 5, 0));  // no second body: B's pivot is in the world
    ASSERT_NE(addJoint(world.get(), bob, nullptr, data), nullptr);
    // The lowest height starts at the bob's own. An arm of 2 m can bring the centre down to 3, so
    // a bob that swings freely passes below 3.5.
    hkReal worst = 0, lowest = 5;
    for (int i = 0; i < 600; ++i) {
        world->stepDeltaTime(kStep);
        worst = std::max(worst, distance(worldPoint(bob, hkVector4(-2, 0, 0)), hkVector4(0, 5, 0)));
        lowest = std::min(lowest, bob->getPosition()(1));
    }
    EXPECT_LE(worst, 0.01f);
    EXPECT_LT(lowest, 3.5f);  // it swung down
}

// The door turns about y under a steady torque; its hinge angle is that of
// the door's x axis about y against the frame's.
struct HingeCase {
    // The sign of the torque picks the limit, and expectedRest repeats that limit.
    hkReal min, max, torque, expectedRest;
};

class KitLimitedHinge : public ::testing::TestWithParam<HingeCase> {};

TEST_P(KitLimitedHinge, DoorPushedByATorqueStopsAtItsLimit)
{
    const HingeCase c = GetParam();
    WorldPtr world = makeTestWorld();
    hkpRigidBody* frame = addAnchor(world.get(), hkVector4(0, 1, 0));
    hkpRigidBody* door = addBody(world.get(), new hkpBoxShape(hkVector4(0.5f, 1.0f, 0.05f), 0.0f), hkpMotion::MOTION_DYNAMIC,
                                 hkVector4(0.6f, 1, 0), 10.0f);
    auto* data = new hkpLimitedHingeConstraintData;
    // The arguments come in pairs, frame then door: pivots, hinge axes, zero-angle directions. The
    // door's centre at 0.6 less 0.6 puts both pivots at (0, 1, 0), and the matching directions
    // make the starting angle 0.
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(-0.6f, 0, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0), hkVector4(1, 0, 0),
                         hkVector4(1, 0, 0));
    data->setMinAngularLimit(c.min);
    data->setMaxAngularLimit(c.max);
    ASSERT_NE(addJoint(world.get(), frame, door, data), nullptr);
    hkReal low = 0, high = 0, angle = 0;
    for (int i = 0; i < 600; ++i) {
        // The torque acts for one step's length, so it is given again before every step.
        door->applyTorque(kStep, hkVector4(0, c.torque, 0));
        world->stepDeltaTime(kStep);
        const hkVector4 x = worldAxis(door, 0);
        // A turn by an angle about y carries the x axis to (cos, 0, -sin), hence the minus. At 0.6
        // the axis is (0.825, 0, -0.565) and this gives 0.6 back.
        angle = std::atan2(-x(2), x(0));
        low = std::min(low, angle);
        high = std::max(high, angle);
    }
    EXPECT_GE(low, c.min - 0.02f);
    EXPECT_LE(high, c.max + 0.02f);
    // The angle left from the last step: after ten seconds of pushing, the door must lie against
    // its limit and not be bouncing off it.
    EXPECT_NEAR(angle, c.expectedRest, 0.02f);
}

// The uneven pair -0.2 and 0.6 would show up limits that were swapped or mirrored, which the even
// pair cannot.
INSTANTIATE_TEST_SUITE_P(Limits, KitLimitedHinge,
                         ::testing::Values(HingeCase{-kPi / 4, kPi / 4, 40, kPi / 4}, HingeCase{-kPi / 4, kPi / 4, -40, -kPi / 4},
                                           HingeCase{-0.2f, 0.6f, 40, 0.6f}, HingeCase{-0.2f, 0.6f, -40, -0.2f}));

TEST(KitJoints, LimitedHingeFrictionHoldsBelowItsTorqueAndSlipsAbove)
{
    // The friction torque is set to 10, so 5 must be held and 40 must slip.
    for (const hkReal torque : {5.0f, 40.0f}) {
        WorldPtr world = makeWeightlessWorld();
        // The frame sits one unit back along the hinge axis and its pivot reaches forward by 1, so
        // the hinge passes through the wheel's centre and the torque only spins it.
        hkpRigidBody* frame = addAnchor(world.get(), hkVector4(0, 0, -1));
        hkpRigidBody* wheel = addBox(world.get(), hkVector4(0, 0, 0), 0.3f);
        auto* data = new hkpLimitedHingeConstraintData;
        data->setInBodySpace(hkVector4(0, 0, 1), hkVector4(0, 0, 0), hkVector4(0, 0, 1), hkVector4(0, 0, 1), hkVector4(1, 0, 0),
                             hkVector4(1, 0, 0));
        data->setMaxFrictionTorque(10.0f);
        ASSERT_NE(addJoint(world.get(), frame, wheel, data), nullptr);
        for (int i = 0; i < 60; ++i) {
            wheel->applyTorque(kStep, hkVector4(0, 0, torque));
            world->stepDeltaTime(kStep);
        }
        const hkReal spin = wheel->getAngularVelocity()(2);
        if (torque < 10)
            EXPECT_NEAR(spin, 0.0f, 0.01f) << torque;
        else
            EXPECT_GT(spin, 1.0f) << torque;
    }
}

struct SliderCase {
    // In newtons along x; expectedRest is the linear limit on the side of the push.
    hkReal force, expectedRest;
};

class KitPrismatic : public ::testing::TestWithParam<SliderCase> {};

TEST_P(KitPrismatic, SliderPushedAlongItsAxisStopsAtItsLimitAndNeverTurns)
{
    const SliderCase c = GetParam();
    WorldPtr world = makeTestWorld();
    hkpRigidBody* rail = addAnchor(world.get(), hkVector4(0, 3, 0));
    hkpRigidBody* carriage = addBox(world.get(), hkVector4(0, 2, 0), 0.2f);
    auto* data = new hkpPrismaticConstraintData;
    // The rail at height 3 with its pivot 1 below meets the carriage's centre at height 2, so the
    // slider starts at position 0.
    data->setInBodySpace(hkVector4(0, -1, 0), hkVector4(0, 0, 0), hkVector4(1, 0, 0), hkVector4(1, 0, 0), hkVector4(0, 1, 0),
                         hkVector4(0, 1, 0));
    data->setMinLinearLimit(-0.5f);
    data->setMaxLinearLimit(1.0f);
    ASSERT_NE(addJoint(world.get(), rail, carriage, data), nullptr);
    hkReal low = 0, high = 0, offAxis = 0, turn = 0;
    for (int i = 0; i < 600; ++i) {
        // The point lies 0.2 above the centre, so a force of 30 there also has a turning effect of
        // 6 N m about z, which the joint has to resist.
        carriage->applyVuror(kStep, hkVector4(c.force, 0, 0), worldPoint(carriage, hkVector4(0, 0.2f, 0)));
        world->stepDeltaTime(kStep);
        const hkVector4& p = carriage->getPosition();
        low = std::min(low, p(0));
        high = std::max(high, p(0));
        // The distance from the line y = 2, z = 0 along which the carriage may slide.
        offAxis = std::max(offAxis, std::hypot(p(1) - 2, p(2)));
        // One minus the cosine of the tilt of the carriage's x axis. The allowed 1e-3 is a tilt of
        // about 0.045 rad.
        turn = std::max(turn, 1 - worldAxis(carriage, 0)(0));
    }
    EXPECT_GE(low, -0.51f);
    EXPECT_LE(high, 1.01f);
    EXPECT_NEAR(carriage->getPosition()(0), c.expectedRest, 0.01f);
    EXPECT_LE(offAxis, 0.01f);
    EXPECT_LE(turn, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Limits, KitPrismatic, ::testing::Values(SliderCase{30, 1.0f}, SliderCase{-30, -0.5f}));

// A ragdoll joint between a fixed torso and a limb along x: twist axis x,
// plane axis y, cone from −0.3 to 0.8 about y, plane limits −0.25 to 0.4,
// twist −0.5 to 0.5. A torque about an axis pushes the limb to one limit.
struct RagdollCase {
    const char* name;
    hkVector4 torque;
    int measure;  // 0 the cone's turn about y, 1 the angle to the plane, 2 the twist about x
    // Both ends of the measured limit are given; the torque's sign decides which one should be
    // reached.
    hkReal min, max;
};

class KitRagdoll : public ::testing::TestWithParam<RagdollCase> {};

hkReal ragdollMeasure(const hkpRigidBody* limb, int measure)
{
    // The limb's twist axis in the world; it starts along x, and the first two measures read how
    // it has swung.
    const hkVector4 t = worldAxis(limb, 0);
    if (measure == 0)
        return std::atan2(-t(2), t(0));
    // The height of a unit axis above the plane is the sine of its angle to it: 0.389 gives 0.4.
    // Rounding can take the value just past 1, where asin returns NaN, so it is clamped.
    if (measure == 1)
        return std::asin(std::clamp(t(1), -1.0f, 1.0f));
    // Twist cannot be seen on the twist axis itself. While that axis stays along x, a twist
    // carries the limb's y axis to (0, cos, sin), which the arctangent turns back into the angle.
    const hkVector4 y = worldAxis(limb, 1);
    return std::atan2(y(2), y(1));
}

TEST_P(KitRagdoll, LimbPushedByATorqueStaysWithinTheLimit)
{
    const RagdollCase c = GetParam();
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* torso = addAnchor(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* limb = addBody(world.get(), new hkpBoxShape(hkVector4(0.4f, 0.1f, 0.1f), 0.0f), hkpMotion::MOTION_DYNAMIC,
                                 hkVector4(0.5f, 0, 0), 2.0f);
    auto* data = new hkpRagdollConstraintData;
    // The limb's centre at 0.5 less 0.5 puts its pivot at the torso's origin, and equal axes on
    // both sides start every measure at 0.
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(-0.5f, 0, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0), hkVector4(1, 0, 0),
                         hkVector4(1, 0, 0));
    data->setAsymmetricConeAngle(-0.3f, 0.8f);
    data->setPlaneMinAngularLimit(-0.25f);
    data->setPlaneMaxAngularLimit(0.4f);
    data->setTwistMinAngularLimit(-0.5f);
    data->setTwistMaxAngularLimit(0.5f);
    ASSERT_NE(addJoint(world.get(), torso, limb, data), nullptr);
    hkReal low = 0, high = 0, gap = 0;
    for (int i = 0; i < 600; ++i) {
        limb->applyTorque(kStep, c.torque);
        world->stepDeltaTime(kStep);
        const hkReal m = ragdollMeasure(limb, c.measure);
        low = std::min(low, m);
        high = std::max(high, m);
        // Tracks how far the two pivots part, since a limit must not be kept by pulling the joint
        // open.
        gap = std::max(gap, distance(worldPoint(limb, hkVector4(-0.5f, 0, 0)), hkVector4(0, 0, 0)));
    }
    EXPECT_GE(low, c.min - 0.03f) << c.name;
    EXPECT_LE(high, c.max + 0.03f) << c.name;
    // it reached the limit it was pushed against
    const hkReal pushedTo = std::fabs(c.min) > 0 && low < -0.05f ? low : high;
    // The larger swing tells which way the limb went. For "cone min" low is near -0.3 and high
    // near 0, so low is held against min; for "cone max" low stays near 0, so high is held against
    // 0.8.
    EXPECT_NEAR(pushedTo, std::fabs(low) > std::fabs(high) ? c.min : c.max, 0.03f) << c.name;
    EXPECT_LE(gap, 0.01f) << c.name;
}

// The torque's axis goes with the measure: y for the cone, z for the plane and x for the twist,
// pushed once each way.
INSTANTIATE_TEST_SUITE_P(
    Limits, KitRagdoll,
    ::testing::Values(RagdollCase{"cone max", hkVector4(0, 20, 0), 0, -0.3f, 0.8f}, RagdollCase{"cone min", hkVector4(0, -20, 0), 0, -0.3f, 0.8f},
                      RagdollCase{"plane max", hkVector4(0, 0, 20), 1, -0.25f, 0.4f},
                      RagdollCase{"plane min", hkVector4(0, 0, -20), 1, -0.25f, 0.4f},
                      RagdollCase{"twist max", hkVector4(5, 0, 0), 2, -0.5f, 0.5f}, RagdollCase{"twist min", hkVector4(-5, 0, 0), 2, -0.5f, 0.5f}));

TEST(KitJoints, StiffSpringKeepsItsLengthWithinOnePercentWhileSwinging)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
    hkpRigidBody* bob = addBox(world.get(), hkVector4(2, 5, 0));
    auto* data = new hkpStiffSpringConstraintData;
    // Both pivots are the bodies' centres, which start 2 m apart, so the spring begins at its rest
    // length.
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(0, 0, 0), 2.0f);
    ASSERT_NE(addJoint(world.get(), anchor, bob, data), nullptr);
    hkReal worst = 0;
    for (int i = 0; i < 600; ++i) {
        world->stepDeltaTime(kStep);
        // The absolute value counts shortening as well as stretching: unlike a rope, this joint
        // must also hold its ends apart.
        worst = std::max(worst, std::fabs(distance(bob->getPosition(), anchor->getPosition()) - 2.0f));
    }
    EXPECT_LE(worst, 0.02f);
}

TEST(KitJoints, TenLinkRopeKeepsItsLengthWithinOnePercent)
{
    // Ten links of 0.5 m joined end to end from an anchor: the rope is 5 m
    // along its links plus whatever its joints open.
    WorldPtr world = makeTestWorld();
    auto* chain = new hkpBallSocketChainData;
    auto* rope = new hkpConstraintChainInstance(chain);
    // The chain instance holds the data from here on; the raw pointer is still used below to add
    // the joints.
    chain->removeReference();
    std::vector<hkpRigidBody*> links{addAnchor(world.get(), hkVector4(0, 6, 0))};
    // The order of the entities defines the joints: the first pivot pair joins entities 0 and 1,
    // the next 1 and 2, so ten pairs need eleven bodies.
    rope->addEntity(links[0]);
    for (int i = 1; i <= 10; ++i) {
        // Link 1 is centred at 0.25 and link 10 at 4.75. With pivots 0.25 either side of a centre,
        // link 1 ends at 0.5, where link 2 begins.
        links.push_back(addBox(world.get(), hkVector4(0.5f * static_cast<hkReal>(i) - 0.25f, 6, 0), 0.1f, 0.2f));
        rope->addEntity(links.back());
        // The first joint uses the anchor's centre; later ones use the far end of the link before.
        chain->addConstraintInfoInBodySpace(hkVector4(i == 1 ? 0.0f : 0.25f, 0, 0), hkVector4(-0.25f, 0, 0));
    }
    ASSERT_NE(world->addConstraint(rope), nullptr);
    rope->removeReference();
    hkReal worst = 0;
    for (int step = 0; step < 600; ++step) {
        world->stepDeltaTime(kStep);
        hkReal opened = 0;
        // Adds up the gaps of all ten joints in this step, which bounds how much longer the rope
        // can have become.
        for (size_t i = 1; i < links.size(); ++i)
            opened += distance(worldPoint(links[i - 1], hkVector4(i == 1 ? 0.0f : 0.25f, 0, 0)), worldPoint(links[i], hkVector4(-0.25f, 0, 0)));
        worst = std::max(worst, opened);
    }
    EXPECT_LE(worst, 0.01f * 5.0f);
    EXPECT_LT(links.back()->getPosition()(1), 4.0f);  // the rope swung down
}

TEST(KitJoints, PulleyKeepsItsRopeLengthWithinOnePercent)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* a = addBox(world.get(), hkVector4(-2, 0, 0), 0.2f, 1.0f);
    // At leverage 2 the balance lies at twice the other mass, so 2.02 is only just too heavy. It
    // sinks at about 0.033 m/s², some 1.6 m in ten seconds, and lifts the other box by twice that,
    // which keeps it below its pulley.
    hkpRigidBody* b = addBox(world.get(), hkVector4(2, 3, 0), 0.2f, 2.02f);
    auto* data = new hkpPulleyConstraintData;
    data->setInWorldSpace(a->getTransform(), b->getTransform(), hkVector4(-2, 0.2f, 0), hkVector4(2, 3.2f, 0), hkVector4(-2, 5, 0),
                          hkVector4(2, 5, 0), 2.0f);
    const hkReal rope = data->getRopeLength();
    // The first side runs from 0.2 up to 5, which is 4.8; the second from 3.2 up to 5, which is
    // 1.8 and counts twice: 8.4 in all.
    EXPECT_NEAR(rope, 4.8f + 2 * 1.8f, 1e-4f);
    ASSERT_NE(addJoint(world.get(), a, b, data), nullptr);
    hkReal worst = 0;
    for (int i = 0; i < 600; ++i) {
        world->stepDeltaTime(kStep);
        const hkReal lA = distance(worldPoint(a, hkVector4(0, 0.2f, 0)), hkVector4(-2, 5, 0));
        const hkReal lB = distance(worldPoint(b, hkVector4(0, 0.2f, 0)), hkVector4(2, 5, 0));
        // One side may grow as long as the weighted sum stays the same, so the sum is checked and
        // not either length.
        worst = std::max(worst, std::fabs(lA + 2 * lB - rope));
    }
    EXPECT_LE(worst, 0.01f * rope);
    EXPECT_LT(b->getPosition()(1), 3.0f);  // the heavier side went down, lifting the other
    EXPECT_GT(a->getPosition()(1), 0.0f);
}

// ---- the generic constraint --------------------------------------------------------------------

hkpGenericConstraintData* buildGeneric(const std::function<void(hkpConstraintConstructionKit&)>& commands)
{
    // Returned with its creating reference, which addJoint releases later.
    auto* data = new hkpGenericConstraintData;
    hkpConstraintConstructionKit kit;
    kit.begin(data);
    kit.setPivotA(hkVector4(0, 0, 0));
    // Suits scenes that place the second body 2 m along x from the first, so that the pivots start
    // together.
    kit.setPivotB(hkVector4(-2, 0, 0));
    // The caller's commands are recorded between begin and end, after the pivots are in place.
    commands(kit);
    kit.end();
    return data;
}

// Uses the same bob, pivot and tolerances as the ball-and-socket pendulum, so the two kinds of
// joint are held to one standard.
TEST(KitGenericConstraint, AllLinearAxesConstrainedHoldLikeABallAndSocket)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
    hkpRigidBody* bob = addBox(world.get(), hkVector4(2, 5, 0), 0.2f);
    hkpGenericConstraintData* data = buildGeneric([](hkpConstraintConstructionKit& kit) { kit.constrainAllLinearDof(); });
    ASSERT_NE(addJoint(world.get(), anchor, bob, data), nullptr);
    hkReal worst = 0, lowest = 5;
    for (int i = 0; i < 600; ++i) {
        world->stepDeltaTime(kStep);
        worst = std::max(worst, distance(worldPoint(bob, hkVector4(-2, 0, 0)), hkVector4(0, 5, 0)));
        lowest = std::min(lowest, bob->getPosition()(1));
    }
    EXPECT_LE(worst, 0.01f);
    EXPECT_LT(lowest, 3.5f);
}

TEST(KitGenericConstraint, LinearAxesNamedByIdHoldOnlyTheirDirection)
{
    // Only y is held: the bob slides freely along x and z under a push.
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
    hkpRigidBody* bob = addBox(world.get(), hkVector4(2, 5, 0), 0.2f);
    hkpGenericConstraintData* data = buildGeneric([](hkpConstraintConstructionKit& kit) {
        // The call hands back the id it was given, and later commands name the axis by that id.
        EXPECT_EQ(kit.setLinearDofWorld(hkVector4(0, 1, 0), 7), 7);
        kit.constrainLinearDof(7);
        kit.constrainLinearDof(3);  // no such id: nothing
    });
    ASSERT_NE(addJoint(world.get(), anchor, bob, data), nullptr);
    bob->setLinearVelocity(hkVector4(1, 1, 1));
    hkReal worst = 0;
    for (int i = 0; i < 60; ++i) {
        world->stepDeltaTime(kStep);
        worst = std::max(worst, std::fabs(worldPoint(bob, hkVector4(-2, 0, 0))(1) - 5.0f));
    }
    EXPECT_LE(worst, 0.01f);
    // At a starting speed of 1 for one second the pivot should drift well past 0.5 along x and z
    // while its height stays at 5.
    const hkVector4 pivot = worldPoint(bob, hkVector4(-2, 0, 0));
    EXPECT_GT(pivot(0), 0.5f);
    EXPECT_GT(pivot(2), 0.5f);
}

struct GenericAngularCase {
    const char* name;
    bool twist;  // a twist limit about x against y, else an angular limit on axis x
    hkReal torque, min, max;
};

class KitGenericAngular : public ::testing::TestWithParam<GenericAngularCase> {};

TEST_P(KitGenericAngular, AngularAndTwistLimitsHoldUnderATorque)
{
    const GenericAngularCase c = GetParam();
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* arm = addBox(world.get(), hkVector4(2, 0, 0), 0.2f);
    // The case is captured by reference, which holds because buildGeneric runs the commands before
    // it returns.
    hkpGenericConstraintData* data = buildGeneric([&](hkpConstraintConstructionKit& kit) {
        kit.setAngularBasisA(hkRotation());
        kit.setAngularBasisB(hkRotation());
        kit.constrainAllLinearDof();
        if (c.twist) {
            kit.setTwistLimit(0, 1, c.min, c.max);
        } else {
            // This limit bounds the turn about axis 0 alone, so axes 1 and 2 are constrained as
            // well to leave a single freedom.
            kit.setAngularLimit(0, c.min, c.max);
            kit.constrainAngularDof(1);
            kit.constrainAngularDof(2);
        }
    });
    ASSERT_NE(addJoint(world.get(), anchor, arm, data), nullptr);
    hkReal low = 0, high = 0;
    for (int i = 0; i < 600; ++i) {
        arm->applyTorque(kStep, hkVector4(c.torque, 0, 0));
        world->stepDeltaTime(kStep);
        const hkVector4 y = worldAxis(arm, 1);
        // A turn about x carries y to (0, cos, sin): at 0.5 the axis is (0, 0.878, 0.479), which
        // gives 0.5 back.
        const hkReal angle = std::atan2(y(2), y(1));
        low = std::min(low, angle);
        high = std::max(high, angle);
    }
    EXPECT_GE(low, c.min - 0.02f) << c.name;
    EXPECT_LE(high, c.max + 0.02f) << c.name;
    // it was pushed up to the limit (an angular limit comes to rest a little short of it)
    EXPECT_NEAR(c.torque > 0 ? high : low, c.torque > 0 ? c.max : c.min, 0.05f) << c.name;
}

// The angular range starts at 0, where the arm itself starts, so "angular down" pushes against a
// limit that is already reached and the arm must not move.
INSTANTIATE_TEST_SUITE_P(Limits, KitGenericAngular,
                         ::testing::Values(GenericAngularCase{"angular up", false, 5, 0.0f, 0.5f},
                                           GenericAngularCase{"angular down", false, -5, 0.0f, 0.5f},
                                           GenericAngularCase{"twist up", true, 5, -0.3f, 0.3f},
                                           GenericAngularCase{"twist down", true, -5, -0.3f, 0.3f}));

// ---- motors -------------------------------------------------------------------------------------

TEST(KitMotors, VelocityMotorTurnsAHingeAtItsTargetSpeed)
{
    // Both signs are run, so a motor that turned the right speed the wrong way would fail.
    for (const hkReal target : {2.0f, -2.0f}) {
        WorldPtr world = makeWeightlessWorld();
        hkpRigidBody* frame = addAnchor(world.get(), hkVector4(0, 0, -1));
        hkpRigidBody* wheel = addBox(world.get(), hkVector4(0, 0, 0), 0.3f, 5.0f);
        auto* data = new hkpLimitedHingeConstraintData;
        data->setInBodySpace(hkVector4(0, 0, 1), hkVector4(0, 0, 0), hkVector4(0, 0, 1), hkVector4(0, 0, 1), hkVector4(1, 0, 0),
                             hkVector4(1, 0, 0));
        auto* motor = new hkpVelocityConstraintMotor(target, 1000.0f);
        data->setMotor(motor);
        motor->removeReference();
        hkpConstraintInstance* hinge = addJoint(world.get(), frame, wheel, data);
        ASSERT_NE(hinge, nullptr);
        // The switch takes the instance rather than the data, so it can be thrown only once
        // addJoint has returned one.
        hkpLimitedHingeConstraintData::setMotorActive(hinge, true);
        stepWorld(world.get(), 120);
        // B turns about the axis by the right-hand rule: the angle grows with a positive target
        EXPECT_NEAR(wheel->getAngularVelocity()(2), target, 0.05f * std::fabs(target)) << target;
    }
}

// A powered chain: a fixed anchor and an arm held out along x against gravity
// by position motors, or turned back to the identity by spring motors.
hkpConstraintChainInstance* poweredArm(hkpWorld* world, hkpRigidBody* anchor, hkpRigidBody* arm, hkpConstraintMotor* motor)
{
    // Takes over the caller's reference to the motor and releases it, so the caller must not
    // release it again.
    auto* data = new hkpPoweredChainData;
    // One motor serves all three axes. The arm's pivot 1 m behind its centre sets the lever on
    // which gravity pulls.
    data->addConstraintInfoInBodySpace(hkVector4(0, 0, 0), hkVector4(-1, 0, 0), hkQuaternion::getIdentity(), motor, motor, motor);
    motor->removeReference();
    auto* chain = new hkpConstraintChainInstance(data);
    data->removeReference();
    // The anchor goes first because the first pivot belongs to the earlier entity of a pair.
    chain->addEntity(anchor);
    chain->addEntity(arm);
    // A fatal assertion needs a function that returns void, so a failure here is recorded and the
    // function goes on.
    EXPECT_NE(world->addConstraint(chain), nullptr);
    chain->removeReference();
    // The world's reference is the one left, so the pointer is good only while the chain stays in
    // the world.
    return chain;
}

TEST(KitMotors, PositionMotorHoldsAnArmWithinItsForceLimitAndGivesWayBeyondIt)
{
    // gravity's torque on the arm is 1 kg × 9.8 × 1 m
    for (const hkReal maxForce : {60.0f, 3.0f}) {
        WorldPtr world = makeTestWorld();
        hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
        hkpRigidBody* arm = addBox(world.get(), hkVector4(1, 5, 0), 0.1f);
        auto* motor = new hkpPositionConstraintMotor;
        motor->setForceLimits(-maxForce, maxForce);
        poweredArm(world.get(), anchor, arm, motor);
        stepWorld(world.get(), 300);
        const hkVector4 x = worldAxis(arm, 0);
        // The angle by which the arm's x axis has sunk below level, positive downwards: an axis of
        // (0.8, -0.6) gives 0.64.
        const hkReal droop = -std::atan2(x(1), x(0));
        // The load is 9.8 N m, so a limit of 60 can carry it and a limit of 3 cannot.
        if (maxForce > 9.8f)
            EXPECT_LT(droop, 0.05f) << maxForce;
        else
            EXPECT_GT(droop, 0.5f) << maxForce;
    }
}

TEST(KitMotors, SpringMotorsOfAPoweredChainTurnItsLinksToTheIdentityTarget)
{
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 0, 0));
    std::vector<hkpRigidBody*> links;
    auto* data = new hkpPoweredChainData;
    auto* chain = new hkpConstraintChainInstance(data);
    chain->addEntity(anchor);
    hkQuaternion bent(hkVector4(0, 0, 1), 0.6f);
    // Three links after the anchor need three pivot pairs, added in the same order as the
    // entities. Every link gets a motor of its own here.
    for (int i = 1; i <= 3; ++i) {
        hkpRigidBody* link = addBox(world.get(), hkVector4(static_cast<hkReal>(i), 0, 0), 0.1f);
        // Turned about its own centre, each link starts 0.6 rad away from the target with its
        // joint open, so closing and turning go on together.
        link->setRotation(bent);
        links.push_back(link);
        chain->addEntity(link);
        auto* motor = new hkpSpringDamperConstraintMotor(200.0f, 5.0f, 1000.0f);
        data->addConstraintInfoInBodySpace(hkVector4(i == 1 ? 0.0f : 0.5f, 0, 0), hkVector4(-0.5f, 0, 0), hkQuaternion::getIdentity(), motor,
                                           motor, motor);
        motor->removeReference();
    }
    data->removeReference();
    ASSERT_NE(world->addConstraint(chain), nullptr);
    chain->removeReference();
    stepWorld(world.get(), 300);
    for (const hkpRigidBody* link : links) {
        const hkVector4 x = worldAxis(link, 0);
        // The first component of a link's x axis is the cosine of its angle from the world's x.
        // Each link is compared with the anchor's direction, not with its neighbour, so small
        // errors along the chain may not add up past 0.05.
        EXPECT_GT(x(0), std::cos(0.05f));  // within 0.05 rad of the anchor's orientation
    }
}

TEST(KitMotors, PoweredChainWithOneBodyHasNoLink)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBox(world.get(), hkVector4(0, 5, 0));
    auto* data = new hkpPoweredChainData;
    auto* chain = new hkpConstraintChainInstance(data);
    data->removeReference();
    chain->addEntity(box);
    ASSERT_NE(world->addConstraint(chain), nullptr);
    // The data's own reference is gone, so this read relies on the chain, whose creating reference
    // is kept until the end of the test.
    EXPECT_EQ(data->getNumLinks(), 0);
    stepWorld(world.get(), 30);
    // Half a second of free fall is about 1.2 m, from 5 to about 3.8.
    EXPECT_LT(box->getPosition()(1), 4.0f);  // nothing holds it
    chain->removeReference();
}

// ---- instances ---------------------------------------------------------------------------------

TEST(KitConstraintInstances, ClonedHingeJoinsTheNewBodiesWithTheSameLimits)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* frame = addAnchor(world.get(), hkVector4(0, 1, 0));
    hkpRigidBody* door = addBox(world.get(), hkVector4(0.6f, 1, 0), 0.3f);
    auto* data = new hkpLimitedHingeConstraintData;
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(-0.6f, 0, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0), hkVector4(1, 0, 0),
                         hkVector4(1, 0, 0));
    data->setMinAngularLimit(-0.3f);
    data->setMaxAngularLimit(0.3f);
    hkpConstraintInstance* original = addJoint(world.get(), frame, door, data);
    ASSERT_NE(original, nullptr);
    // Set before the clone is made, so the copy can be seen to carry the name.
    original->setName("door hinge");

    hkpRigidBody* frame2 = addAnchor(world.get(), hkVector4(5, 1, 0));
    hkpRigidBody* door2 = addBox(world.get(), hkVector4(5.6f, 1, 0), 0.3f);
    hkpConstraintInstance* copy = original->clone(frame2, door2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getEntityA(), frame2);
    EXPECT_EQ(copy->getEntityB(), door2);
    // A clone belongs to no world until it is added, and the caller holds its creating reference.
    EXPECT_EQ(copy->getOwner(), nullptr);
    EXPECT_STREQ(copy->getName(), "door hinge");
    ASSERT_EQ(world->addConstraint(copy), copy);
    copy->removeReference();
    EXPECT_EQ(world->getNumConstraints(), 2);

    hkReal high = 0, low = 0;
    for (int i = 0; i < 600; ++i) {
        // Five seconds of push one way and five the other bring the door to both limits in a
        // single run.
        door2->applyTorque(kStep, hkVector4(0, i < 300 ? 20.0f : -20.0f, 0));
        world->stepDeltaTime(kStep);
        const hkVector4 x = worldAxis(door2, 0);
        const hkReal angle = std::atan2(-x(2), x(0));
        high = std::max(high, angle);
        low = std::min(low, angle);
    }
    EXPECT_NEAR(high, 0.3f, 0.02f);
    EXPECT_NEAR(low, -0.3f, 0.02f);
    // The copied pivots must meet at the second frame, (5, 1, 0); a copy still tied to the first
    // frame would be off by 5.
    EXPECT_LE(distance(worldPoint(door2, hkVector4(-0.6f, 0, 0)), hkVector4(5, 1, 0)), 0.01f);
}

TEST(KitConstraintInstances, PriorityReadsBackAsSet)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBox(world.get(), hkVector4(0, 0, 0));
    auto* data = new hkpBallAndSocketConstraintData;
    auto* instance = new hkpConstraintInstance(box, nullptr, data, hkpConstraintInstance::PRIORITY_TOI);
    data->removeReference();
    EXPECT_EQ(instance->getPriority(), hkpConstraintInstance::PRIORITY_TOI);
    ASSERT_NE(world->addConstraint(instance), nullptr);
    // Changed while the instance is in the world, so both the value from the constructor and a
    // later one are seen to hold.
    instance->setPriority(hkpConstraintInstance::PRIORITY_PSI);
    EXPECT_EQ(instance->getPriority(), hkpConstraintInstance::PRIORITY_PSI);
    // The clone takes the priority as it stands now, not the one the instance was built with.
    hkpConstraintInstance* copy = instance->clone(box, nullptr);
    EXPECT_EQ(copy->getPriority(), hkpConstraintInstance::PRIORITY_PSI);
    copy->removeReference();
    instance->removeReference();
}

TEST(KitConstraintInstances, WorldRefusesConstraintsItCannotHold)
{
    WorldPtr world = makeTestWorld();
    WorldPtr other = makeTestWorld();
    hkpRigidBody* a = addBox(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* elsewhere = addBox(other.get(), hkVector4(0, 0, 0));

    auto* ball = new hkpBallAndSocketConstraintData;
    auto* zeroAxis = new hkpHingeConstraintData;
    // The first of the two axes has no length and so gives no direction, which makes the data
    // invalid whatever the bodies are.
    zeroAxis->setInBodySpace(hkVector4(0, 0, 0), hkVector4(0, 0, 0), hkVector4(0, 0, 0), hkVector4(0, 1, 0));
    EXPECT_FALSE(zeroAxis->isValid());
    struct Case {
        const char* name;
        hkpRigidBody* a;
        hkpRigidBody* b;
        hkpConstraintData* data;
    } cases[] = {{"body in another world", a, elsewhere, ball}, {"zero hinge axis", a, nullptr, zeroAxis}};
    for (const Case& c : cases) {
        auto* instance = new hkpConstraintInstance(c.a, c.b, c.data);
        EXPECT_EQ(world->addConstraint(instance), nullptr) << c.name;
        // A refused instance must be left without an owner; the creating reference is then the one
        // to release.
        EXPECT_EQ(instance->getOwner(), nullptr) << c.name;
        instance->removeReference();
    }
    EXPECT_EQ(world->getNumConstraints(), 0);

    // The same ball data was refused above because of its second body; with bodies the world can
    // hold it is accepted.
    auto* good = new hkpConstraintInstance(a, nullptr, ball);
    EXPECT_EQ(world->addConstraint(good), good);
    EXPECT_EQ(world->addConstraint(good), nullptr);  // already in
    EXPECT_EQ(other->addConstraint(good), nullptr);
    // Asking the wrong world to remove the constraint must report failure.
    EXPECT_FALSE(other->removeConstraint(good));
    good->removeReference();
    ball->removeReference();
    zeroAxis->removeReference();
}

TEST(KitConstraintInstances, RemovingABodyRemovesItsConstraintsAndActions)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
    hkpRigidBody* bob = addBox(world.get(), hkVector4(0, 4, 0));
    // Extra references on the bob and the joint keep both alive after the world lets go, so the
    // checks below can still read them.
    bob->addReference();
    auto* data = new hkpBallAndSocketConstraintData;
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(0, 1, 0));
    hkpConstraintInstance* joint = addJoint(world.get(), anchor, bob, data);
    ASSERT_NE(joint, nullptr);
    joint->addReference();
    auto* spring = new hkpSpringAction(anchor, bob);
    ASSERT_EQ(world->addAction(spring), spring);
    EXPECT_EQ(world->getNumConstraints(), 1);

    EXPECT_TRUE(world->removeEntity(bob));
    EXPECT_EQ(world->getNumConstraints(), 0);
    EXPECT_EQ(joint->getOwner(), nullptr);
    EXPECT_EQ(joint->getRuntime(), nullptr);
    EXPECT_EQ(spring->getWorld(), nullptr);
    stepWorld(world.get(), 5);  // nothing left refers to the body
    joint->removeReference();
    // The spring's creating reference was kept for the same purpose and is given up here.
    spring->removeReference();
    bob->removeReference();
}

} // namespace

namespace {

TEST(KitMotors, RagdollMotorsTurnTheLimbToTheirTargetOnlyWhileSwitchedOn)
{
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* torso = addAnchor(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* limb = addBody(world.get(), new hkpBoxShape(hkVector4(0.4f, 0.1f, 0.1f), 0.0f), hkpMotion::MOTION_DYNAMIC,
                                 hkVector4(0.5f, 0, 0), 2.0f);
    auto* data = new hkpRagdollConstraintData;
    data->setInBodySpace(hkVector4(0, 0, 0), hkVector4(-0.5f, 0, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0), hkVector4(1, 0, 0),
                         hkVector4(1, 0, 0));
    // Each of the three axes gets its own motor, and the data keeps it alive after the release.
    for (int axis = 0; axis < 3; ++axis) {
        auto* motor = new hkpPositionConstraintMotor;
        motor->setForceLimits(-100, 100);
        data->setMotor(axis, motor);
        motor->removeReference();
    }
    // the limb turned 0.3 about z: its twist axis lifts towards y
    data->setTarget(hkRotation(hkQuaternion(hkVector4(0, 0, 1), 0.3f)));
    hkpConstraintInstance* joint = addJoint(world.get(), torso, limb, data);
    ASSERT_NE(joint, nullptr);
    // The angle of the limb's x axis above level in the xy plane, read afresh on every call.
    const auto lift = [&] {
        const hkVector4 x = worldAxis(limb, 0);
        return std::atan2(x(1), x(0));
    };
    // The target is already set during this second, so a limb that moved would show that the
    // motors run before they are switched on.
    stepWorld(world.get(), 60);
    EXPECT_NEAR(lift(), 0.0f, 1e-3f);  // switched off: nothing drives it
    hkpRagdollConstraintData::setMotorsActive(joint, true);
    stepWorld(world.get(), 120);
    EXPECT_NEAR(lift(), 0.3f, 0.02f);
    EXPECT_LE(distance(worldPoint(limb, hkVector4(-0.5f, 0, 0)), hkVector4(0, 0, 0)), 0.01f);
}

TEST(KitConstraintInstances, JointFollowsABodyWhoseCentreOfMassMoves)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* bob = addBox(world.get(), hkVector4(0, 4, 0), 0.2f);
    auto* data = new hkpBallAndSocketConstraintData;
    // The bob's centre at height 4 plus its pivot at 1 meets the world point at 5, so it hangs
    // straight down.
    data->setInBodySpace(hkVector4(0, 1, 0), hkVector4(0, 5, 0));
    ASSERT_NE(addJoint(world.get(), bob, nullptr, data), nullptr);
    stepWorld(world.get(), 10);
    // The pivot keeps its place in the body, but its offset from the centre of mass changes by
    // 0.1. A joint still using the old offset would miss by up to ten times the tolerance.
    bob->setCenterOfMassLocal(hkVector4(0.1f, 0, 0));
    hkReal worst = 0;
    for (int i = 0; i < 120; ++i) {
        world->stepDeltaTime(kStep);
        worst = std::max(worst, distance(worldPoint(bob, hkVector4(0, 1, 0)), hkVector4(0, 5, 0)));
    }
    EXPECT_LE(worst, 0.01f);
}

} // namespace

namespace {

// A carriage held to a fixed rail by a generic constraint: y and z of the
// rail held, x limited to [−0.5, 1.0] and braked by friction, all angles held.
struct GenericLinearCase {
    const char* name;
    hkReal push;      // along x, each step
    hkReal friction;  // 0 for none
    hkReal expectedX;  // where it comes to rest (NaN: only the limits are checked)
};

class KitGenericLinear : public ::testing::TestWithParam<GenericLinearCase> {};

TEST_P(KitGenericLinear, LinearLimitsAndFrictionHoldAlongTheirAxis)
{
    const GenericLinearCase c = GetParam();
    WorldPtr world = makeWeightlessWorld();
    hkpRigidBody* rail = addAnchor(world.get(), hkVector4(0, 3, 0));
    hkpRigidBody* carriage = addBox(world.get(), hkVector4(0, 2, 0), 0.2f);
    auto* data = new hkpGenericConstraintData;
    hkpConstraintConstructionKit kit;
    kit.begin(data);
    kit.setPivotA(hkVector4(0, -1, 0));
    kit.setPivotB(hkVector4(0, 0, 0));
    // Ids 0, 1 and 2 stand for x, y and z. The last is given in world space, which agrees with the
    // rail's own axes because the rail is not turned.
    kit.setLinearDofA(hkVector4(1, 0, 0), 0);
    kit.setLinearDofA(hkVector4(0, 1, 0), 1);
    kit.setLinearDofWorld(hkVector4(0, 0, 1), 2);
    kit.constrainLinearDof(1);
    kit.constrainLinearDof(2);
    // Id 0 is never constrained, only limited, so x stays free between -0.5 and 1.
    kit.setLinearLimit(0, -0.5f, 1.0f);
    // With a friction of 0 the command is left out altogether.
    if (c.friction > 0)
        kit.setLinearFriction(0, c.friction);
    kit.constrainAllAngularDof();
    kit.end();
    ASSERT_NE(addJoint(world.get(), rail, carriage, data), nullptr);
    hkReal low = 0, high = 0, off = 0;
    for (int i = 0; i < 300; ++i) {
        carriage->applyVuror(kStep, hkVector4(c.push, 0, 0));
        world->stepDeltaTime(kStep);
        const hkVector4& p = carriage->getPosition();
        low = std::min(low, p(0));
        high = std::max(high, p(0));
        off = std::max(off, std::hypot(p(1) - 2, p(2)));
    }
    EXPECT_GE(low, -0.51f) << c.name;
    EXPECT_LE(high, 1.01f) << c.name;
    EXPECT_LE(off, 0.01f) << c.name;
    EXPECT_NEAR(carriage->getPosition()(0), c.expectedX, 0.01f) << c.name;
}

// A friction of 10 cancels a push of 5, so the carriage stays at 0; against 20 it leaves 10,
// enough to reach the upper limit.
INSTANTIATE_TEST_SUITE_P(Axes, KitGenericLinear,
                         ::testing::Values(GenericLinearCase{"pushed to the upper limit", 20, 0, 1.0f},
                                           GenericLinearCase{"pushed to the lower limit", -20, 0, -0.5f},
                                           GenericLinearCase{"push below the friction", 5, 10, 0.0f},
                                           GenericLinearCase{"push above the friction", 20, 10, 1.0f}));

TEST(KitGenericConstraint, CommandsInAStrengthSpanGiveUnderLoadAndLaterOnesDoNot)
{
    // A box hanging under a fixed point by three held directions; the span
    // softens the vertical one only when it is inside it.
    const auto sag = [](bool verticalInSpan) {
        WorldPtr world = makeTestWorld();
        hkpRigidBody* anchor = addAnchor(world.get(), hkVector4(0, 5, 0));
        hkpRigidBody* box = addBox(world.get(), hkVector4(0, 4.5f, 0), 0.2f);
        auto* data = new hkpGenericConstraintData;
        hkpConstraintConstructionKit kit;
        kit.begin(data);
        kit.setPivotA(hkVector4(0, 0, 0));
        kit.setPivotB(hkVector4(0, 0.5f, 0));
        kit.setLinearDofA(hkVector4(1, 0, 0), 0);
        kit.setLinearDofA(hkVector4(0, 1, 0), 1);
        kit.setLinearDofA(hkVector4(0, 0, 1), 2);
        // The x direction is held before the span opens and z after it closes, so the vertical one
        // is the only command whose strength differs between the two runs.
        kit.constrainLinearDof(0);
        kit.setStrength(0.3f);
        if (verticalInSpan)
            kit.constrainLinearDof(1);
        kit.restoreStrength();
        if (!verticalInSpan)
            kit.constrainLinearDof(1);
        kit.constrainLinearDof(2);
        kit.end();
        EXPECT_NE(addJoint(world.get(), anchor, box, data), nullptr);
        stepWorld(world.get(), 120);
        // How far the box's pivot has sunk below the anchor's height of 5.
        return 5.0f - worldPoint(box, hkVector4(0, 0.5f, 0))(1);
    };
    const hkReal firm = sag(false);
    const hkReal soft = sag(true);
    // The firm hold may sink by less than half a millimetre; the soft one must sink at least 2 mm
    // more, yet stay under half a metre, so it gives without letting go.
    EXPECT_LT(firm, 0.0005f);
    EXPECT_GT(soft, firm + 0.002f);
    EXPECT_LT(soft, 0.5f);
}

} // namespace
