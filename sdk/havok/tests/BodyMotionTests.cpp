// Body motion: the keyframe drive, speed limits and their 8-bit table,
// inertia tensors with off-diagonal terms, the centre of mass, forces and impulses.
#include "KitTestWorld.h"

#include "hkpKeyFrameUtility.h"

#include <gtest/gtest.h>

namespace {

// Zero gravity means a body's velocity changes only by what the test applies to it, so expected
// values can be computed by hand.
WorldPtr weightlessWorld()
{
    WorldPtr world = makeTestWorld();
    world->setGravity(hkVector4(0, 0, 0));
    return world;
}

// Compares x, y and z and ignores the fourth component. A tolerance of 0 demands exact equality.
// Failures are reported from inside this helper, so looped tests set a SCOPED_TRACE to show which
// case was running.
void expectNear(const hkVector4& expected, const hkVector4& actual, hkReal tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected(i), actual(i), tolerance) << "component " << i;
}

// The move from (0, 1, 0) to the target in 1/60 s takes 24, 12 and -18 m/s along the axes, and the
// turn of 0.5 rad takes 30 rad/s. Both must be complete after a single step.
TEST(KitKeyframes, KeyframeUtilityBodyReachesItsTargetInOneStep)
{
    const hkReal dt = 1.0f / 60.0f;
    struct Case {
        const char* name;
        hkpMotion::MotionType type;
        hkVector4 centreOfMass;
    } cases[] = {
        {"keyframed", hkpMotion::MOTION_KEYFRAMED, hkVector4(0, 0, 0)},
        {"keyframed, centre of mass aside", hkpMotion::MOTION_KEYFRAMED, hkVector4(0.3f, -0.2f, 0)},
        {"dynamic, weightless", hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldPtr world = weightlessWorld();
        hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), c.type, hkVector4(0, 1, 0));
        // Set before the keyframe is applied, because the body turns about its centre of mass:
        // with the centre aside, the linear velocity has to allow for the swing of the origin
        // during the turn.
        body->setCenterOfMassLocal(c.centreOfMass);
        body->setAngularDamping(0.0f);  // a damped dynamic body would fall short of the turn
        const hkVector4 target(0.4f, 1.2f, -0.3f);
        // The axis is already of unit length (0.36 + 0.64 = 1), and the angle is in radians.
        const hkQuaternion turn(hkVector4(0.6f, 0.8f, 0), 0.5f);
        // The third argument is the inverse of the step, here 60. It has to match the dt stepped
        // next, or the body over- or undershoots the target.
        hkpKeyFrameUtility::applyHardKeyFrame(target, turn, 1.0f / dt, body);
        world->stepDeltaTime(dt);
        expectNear(target, body->getPosition(), 1e-4f);
        const hkQuaternion& q = body->getRotation();
        // q and -q describe the same rotation, so the result is flipped into the target's
        // hemisphere before the components are compared.
        const hkReal sign = q.getReal() * turn.getReal() < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(turn(i), sign * q(i), 1e-4f);
    }
}

// The driven box covers x = -2 to 0 in 60 steps, shoving the loose box on its way, then z = 0 to 3
// in 60 more at 0.05 m a step. At step 100 its centre coincides with the fixed box's.
TEST(KitKeyframes, KeyframedBoxPushesADynamicBoxAndPassesAFixedOne)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    hkpRigidBody* driven = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_KEYFRAMED, hkVector4(-2, 0.5f, 0));
    hkpRigidBody* loose = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0.5f, 0));
    hkpRigidBody* wall = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0.5f, 2));
    const hkReal dt = 1.0f / 60.0f;
    // Counts from 1 because the target is where the box must be after step i: step 60 ends at x =
    // 0 and step 61 at z = 0.05.
    for (int i = 1; i <= 120; ++i) {
        // along x at 2 m/s, then across through the fixed box at z = 2
        const hkVector4 target = i <= 60 ? hkVector4(-2 + 2.0f * i / 60.0f, 0.5f, 0) : hkVector4(0, 0.5f, 3.0f * (i - 60) / 60.0f);
        hkpKeyFrameUtility::applyHardKeyFrame(target, hkQuaternion::getIdentity(), 1.0f / dt, driven);
        world->stepDeltaTime(dt);
        // Checked after each step rather than at the end, so contact with either box may not slow
        // or deflect the driven one even for a moment.
        ASSERT_NEAR(target(0), driven->getPosition()(0), 1e-3f) << "step " << i;
        ASSERT_NEAR(target(2), driven->getPosition()(2), 1e-3f) << "step " << i;
    }
    // The driven box stops at x = 0 with its face at 0.5, so a box of half width 0.5 in front of
    // it has its centre near 1.0. The bound of 0.9 leaves room for a little overlap.
    EXPECT_GT(loose->getPosition()(0), 0.9f);           // shoved ahead of the driven box
    expectNear(hkVector4(0, 0.5f, 2), wall->getPosition(), 0.0f);
}

TEST(KitSpeedLimits, TableEntriesRiseStrictlyThroughTheKnownValues)
{
    const float* table = hkUFloat8::getTable();
    struct Entry {
        int index;
        float value;
        float tolerance;
    } entries[] = {{0, 0.0f, 0.0f}, {1, 0.01f, 1e-7f}, {8, 0.075f, 1e-6f}, {47, 0.998f, 1e-5f}, {48, 1.067f, 1e-5f}, {255, 1.0e6f, 0.0f}};
    for (const Entry& e : entries)
        EXPECT_NEAR(e.value, table[e.index], e.tolerance) << "entry " << e.index;
    // Encoding relies on this strict order: with two equal neighbours, the upper one could not
    // encode back to its own index.
    for (int i = 1; i < 256; ++i)
        ASSERT_LT(table[i - 1], table[i]) << "entry " << i;
}

// Encoding rounds up: 0.0749 gives entry 8 (0.075), and 0.9985, just past entry 47 (0.998), gives
// 48. Speeds above the last entry clamp to 255, while zero and negative speeds give 1, not 0.
TEST(KitSpeedLimits, SpeedsEncodeToTheEntryAtOrJustAbove)
{
    const float* table = hkUFloat8::getTable();
    struct Case {
        float speed;
        int index;
    } cases[] = {
        {0.0749f, 8}, {0.075f, 8}, {2.0e6f, 255}, {1.0e6f, 255}, {0.0f, 1}, {-1.0f, 1}, {0.01f, 1}, {0.005f, 1}, {0.02f, 2},
        {0.9985f, 48}, {0.998f, 47},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, hkUFloat8::encode(c.speed)) << c.speed;
    // Starts at 1 because entry 0 does not round-trip: a speed of 0 encodes to 1.
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(i, hkUFloat8::encode(table[i])) << "entry " << i;
}

// The throw is 50 m/s along (0.6, 0.8, 0) with a spin of 50 rad/s, above each limit in the table,
// so both velocities must be cut by the step.
TEST(KitSpeedLimits, BodyThrownFasterThanItsLimitMovesAtTheLimitAfterTheStep)
{
    struct Case {
        float limit;
    } cases[] = {{10.0f}, {0.5f}, {30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        WorldPtr world = weightlessWorld();
        hkpRigidBody* body = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0, 0));
        body->setMaxLinearVelocity(c.limit);
        body->setMaxAngularVelocity(c.limit);
        // The limit is stored as a table index, so the body obeys the entry at or just above the
        // requested value, and that entry is what the test compares with.
        const float expected = hkUFloat8::getTable()[hkUFloat8::encode(c.limit)];
        EXPECT_EQ(expected, body->getMaxLinearVelocity());
        body->setLinearVelocity(hkVector4(30, 40, 0));
        body->setAngularVelocity(hkVector4(0, 0, 50));
        world->stepDeltaTime(1.0f / 60.0f);
        EXPECT_NEAR(expected, body->getLinearVelocity().length3(), expected * 1e-5f);
        // The limit must scale the whole vector and keep its direction, 30 / 50 = 0.6. Clamping x
        // and y separately to 10 would give about 0.71.
        EXPECT_NEAR(0.6f, body->getLinearVelocity()(0) / body->getLinearVelocity().length3(), 1e-5f);
        EXPECT_NEAR(expected, body->getAngularVelocity().length3(), expected * 1e-5f);
    }
}

TEST(KitInertia, OffDiagonalInertiaReadsBackAsSetAndDrivesPointImpulses)
{
    hkMatrix3 inertia;
    inertia(0, 0) = 2.0f, inertia(0, 1) = 0.5f, inertia(0, 2) = -0.3f;
    inertia(1, 0) = 0.5f, inertia(1, 1) = 3.0f, inertia(1, 2) = 0.2f;
    inertia(2, 0) = -0.3f, inertia(2, 1) = 0.2f, inertia(2, 2) = 1.5f;
    WorldPtr world = weightlessWorld();
    // The last argument is the mass, 4, which is where the factor 0.25 for the expected velocity
    // comes from.
    hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(1, 2, 3), 4.0f);
    body->setRotation(hkQuaternion(hkVector4(0, 0.6f, 0.8f), 0.7f));
    body->setInertiaLocal(inertia);

    hkMatrix3 read;
    body->getInertiaLocal(read);
    // Zero tolerance: the tensor must come back exactly as set, without rounding from a conversion
    // to principal axes and back.
    EXPECT_TRUE(read.isApproximatelyEqual(inertia, 0.0f));
    hkMatrix3 inverse, product;
    body->getInertiaInvLocal(inverse);
    product.setMul(inverse, inertia);
    hkMatrix3 identity;
    identity.setIdentity();
    EXPECT_TRUE(product.isApproximatelyEqual(identity, 1e-5f));
    expectNear(hkVector4(1, 2, 3), body->getPosition(), 1e-5f);  // changing the inertia leaves the body where it was

    // Δω = R I⁻¹ Rᵀ (r × J), Δv = J / m
    const hkVector4 impulse(0.3f, -1.0f, 2.0f);
    const hkVector4 point(1.4f, 2.1f, 2.5f);
    hkVector4 centre, arm, torque, expectedSpin;
    body->getCenterOfMassInWorld(centre);
    // With the centre of mass at (1, 2, 3) the arm is (0.4, 0.1, -0.5) and the torque impulse
    // (-0.3, -0.95, -0.43), so all three axes and the off-diagonal terms take part.
    arm.setSub4(point, centre);
    torque.setCross(arm, impulse);
    hkMatrix3 worldInverse;
    body->getInertiaInvWorld(worldInverse);
    worldInverse.multiplyVector(torque, expectedSpin);
    body->applyPointImpulse(impulse, point);
    // The body was at rest, so its whole angular velocity is the change caused by the impulse.
    expectNear(expectedSpin, body->getAngularVelocity(), 1e-5f);
    hkVector4 expectedVelocity;
    expectedVelocity.setMul4(0.25f, impulse);
    expectNear(expectedVelocity, body->getLinearVelocity(), 1e-6f);

    // The world-space tensor follows the body as it turns.
    stepWorld(world.get(), 20);
    hkMatrix3 r(body->getTransform().getRotation()), rt, expectedWorld;
    rt.setTranspose(r);
    expectedWorld.setMul(r, inverse);
    expectedWorld.setMul(expectedWorld, rt);
    body->getInertiaInvWorld(worldInverse);
    EXPECT_TRUE(worldInverse.isApproximatelyEqual(expectedWorld, 1e-5f));
    // By now the body is spinning, so the next impulse is judged by the difference it makes and
    // not by the resulting spin.
    const hkVector4 spinBefore = body->getAngularVelocity();
    body->applyAngularImpulse(hkVector4(0, 0, 1));
    hkVector4 delta, expectedDelta;
    delta.setSub4(body->getAngularVelocity(), spinBefore);
    expectedWorld.multiplyVector(hkVector4(0, 0, 1), expectedDelta);
    expectNear(expectedDelta, delta, 1e-5f);
}

// Works like a roly-poly toy: a ball of radius 1 with its centre of mass 0.5 below the middle is
// righted by gravity once it leans.
TEST(KitInertia, CentreOfMassBelowTheMiddleTipsTheBodyUpright)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpSphereShape(1.0f);
    info.m_position.set(0, 1, 0);
    info.m_rotation = hkQuaternion(hkVector4(0, 0, 1), 1.0f);  // leaning over by about 57 degrees
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(info.m_shape, 1.0f, info);
    // Set after the mass properties are filled in, so that this offset is the one the body is
    // built with.
    info.m_centerOfMass.set(0, -0.5f, 0);
    // Damping drains the rocking; without it the ball could still be swinging past upright when
    // the 600 steps end.
    info.m_angularDamping = 1.0f;
    auto* body = new hkpRigidBody(info);
    info.m_shape->removeReference();
    world->addEntity(body);
    // The world holds its own reference from addEntity, so the pointer stays usable below while
    // the world lives.
    body->removeReference();
    // The y component of the body's up axis is the cosine of its lean: cos(1 rad) is about 0.54 at
    // the start and 1 when upright.
    const hkReal upBefore = body->getTransform().getRotation().getColumn(1)(1);
    stepWorld(world.get(), 600);
    const hkReal upAfter = body->getTransform().getRotation().getColumn(1)(1);
    EXPECT_LT(upBefore, 0.6f);
    EXPECT_GT(upAfter, 0.99f);
    // The position is the ball's middle, not its centre of mass, so at rest it lies one radius
    // above the ground.
    EXPECT_NEAR(1.0f, body->getPosition()(1), 0.01f);
}

// No step is run: the velocity must change at the call itself. The cases give 4 * 0.5 / 2 = 1 m/s,
// then 0.2 and -0.4 m/s, then 9 * 0.1 / 3 = 0.3 m/s.
TEST(KitForces, ForceOverAStepChangesVelocityByForceTimesStepOverMass)
{
    struct Case {
        const char* name;
        hkReal mass, dt;
        hkVector4 force;
        bool atPoint;
    } cases[] = {
        {"central", 2.0f, 0.5f, hkVector4(4, 0, 0), false},
        {"light body, short step", 0.25f, 1.0f / 60.0f, hkVector4(0, 3, -6), false},
        {"off centre", 3.0f, 0.1f, hkVector4(0, 0, 9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldPtr world = weightlessWorld();
        hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0, 0), c.mass);
        if (c.atPoint)
            body->applyVuror(c.dt, c.force, hkVector4(0.5f, 0, 0));
        else
            body->applyVuror(c.dt, c.force);
        hkVector4 expected;
        expected.setMul4(c.dt / c.mass, c.force);
        expectNear(expected, body->getLinearVelocity(), 1e-5f);
        // A force off centre changes the linear velocity just as a central one does, but must also
        // spin the body; a central force must add no spin at all.
        EXPECT_EQ(c.atPoint, body->getAngularVelocity().length3() > 0.0f);
    }
}

TEST(KitForces, TorqueOverAStepTurnsByTheInverseInertia)
{
    WorldPtr world = weightlessWorld();
    hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0, 0), 6.0f);
    body->applyTorque(0.5f, hkVector4(0, 2, 0));  // unit cube of mass 6: inertia 1 about each axis
    // 2 * 0.5 s / inertia 1 = 1 rad/s.
    expectNear(hkVector4(0, 1, 0), body->getAngularVelocity(), 1e-5f);
}

TEST(KitForces, FixedBodiesIgnoreForcesAndVelocities)
{
    WorldPtr world = weightlessWorld();
    hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    body->applyVuror(1.0f, hkVector4(10, 0, 0));
    body->applyLinearImpulse(hkVector4(10, 0, 0));
    body->setLinearVelocity(hkVector4(1, 0, 0));
    body->setAngularVelocity(hkVector4(1, 0, 0));
    stepWorld(world.get(), 10);
    expectNear(hkVector4(0, 0, 0), body->getLinearVelocity(), 0.0f);
    expectNear(hkVector4(0, 0, 0), body->getPosition(), 0.0f);
}

TEST(KitMotionTypes, ChangingMotionTypeKeepsThePlacementAndTheRightBehaviour)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 5, 0));
    body->setRotation(hkQuaternion(hkVector4(1, 0, 0), 0.3f));
    // A copy, not a reference, so it keeps the original placement while the body goes through the
    // type changes.
    const hkTransform before = body->getTransform();
    body->setMotionType(hkpMotion::MOTION_FIXED);
    EXPECT_TRUE(body->getTransform().isApproximatelyEqual(before, 1e-6f));
    EXPECT_FALSE(body->isActive());
    stepWorld(world.get(), 10);
    EXPECT_TRUE(body->getTransform().isApproximatelyEqual(before, 1e-6f));  // fixed: no fall
    body->setMotionType(hkpMotion::MOTION_KEYFRAMED);
    body->setLinearVelocity(hkVector4(0, 0, 1));
    stepWorld(world.get(), 60);
    EXPECT_NEAR(5.0f, body->getPosition()(1), 1e-4f);  // keyframed: moves by its velocity only
    // 60 steps of 1/60 s at 1 m/s.
    EXPECT_NEAR(1.0f, body->getPosition()(2), 1e-3f);
    body->setMotionType(hkpMotion::MOTION_DYNAMIC);
    EXPECT_EQ(hkpMotion::MOTION_DYNAMIC, body->getMotion()->getType());
    stepWorld(world.get(), 10);
    EXPECT_LT(body->getPosition()(1), 5.0f);  // dynamic: falls
}

TEST(KitMotionTypes, ThinBoxInertiaBodiesMoveLikeDynamicOnes)
{
    WorldPtr world = makeTestWorld();
    hkpShape* plank = new hkpBoxShape(hkVector4(1, 0.05f, 0.5f), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = plank;
    info.m_position.set(0, 5, 0);
    info.m_motionType = hkpMotion::MOTION_THIN_BOX_INERTIA;
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(plank, 4.0f, info);
    auto* body = new hkpRigidBody(info);
    plank->removeReference();
    world->addEntity(body);
    body->removeReference();
    EXPECT_TRUE(body->isDynamic());
    body->applyLinearImpulse(hkVector4(8, 0, 0));
    // Impulse over mass: 8 / 4 = 2 m/s, visible before any step.
    EXPECT_NEAR(body->getLinearVelocity()(0), 2.0f, 1e-5f);
    stepWorld(world.get(), 10);
    EXPECT_LT(body->getPosition()(1), 5.0f);  // falls
    // Ten steps at 2 m/s cover about 0.33 m, so the bound leaves a wide margin.
    EXPECT_GT(body->getPosition()(0), 0.1f);  // and keeps its push
}

TEST(KitMotionTypes, MovingTheCentreOfMassLeavesTheOriginInPlace)
{
    WorldPtr world = weightlessWorld();
    hkpRigidBody* body = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(1, 2, 3));
    body->setRotation(hkQuaternion(hkVector4(0, 1, 0), 1.5707963f));
    body->setCenterOfMassLocal(hkVector4(0.5f, 0, 0));
    expectNear(hkVector4(1, 2, 3), body->getPosition(), 1e-5f);
    hkVector4 centre;
    body->getCenterOfMassInWorld(centre);
    expectNear(hkVector4(1, 2, 2.5f), centre, 1e-5f);  // +x of the body points along -z of the world
    hkVector4 pointVelocity;
    body->setAngularVelocity(hkVector4(0, 1, 0));
    // Asks for the velocity at the body's origin, 0.5 from the centre of mass. If the spin were
    // taken about the origin, the answer would be zero.
    body->getPointVelocity(hkVector4(1, 2, 3), pointVelocity);
    expectNear(hkVector4(0.5f, 0, 0), pointVelocity, 1e-5f);  // ω × (origin − centre)
}

TEST(KitBodies, CloneCopiesStateAndSharesTheShape)
{
    hkpRigidBodyCinfo info;
    info.m_shape = makeCube(0.5f);
    info.m_position.set(1, 2, 3);
    info.m_friction = 0.7f;
    info.m_collisionFilterInfo = 0x1234;
    info.m_maxLinearVelocity = 0.0749f;
    auto* body = new hkpRigidBody(info);
    body->setUserData(99);
    // The caller owns the reference that clone returns and releases it below.
    hkpRigidBody* copy = body->clone();
    EXPECT_EQ(body->getShape(), copy->getShape());
    // One reference is held by the test from makeCube, one by the body and one by the copy, which
    // shows the shape is shared and not duplicated.
    EXPECT_EQ(3, info.m_shape->getReferenceCount());
    expectNear(body->getPosition(), copy->getPosition(), 0.0f);
    EXPECT_EQ(0.7f, copy->getFriction());
    EXPECT_EQ(0x1234u, copy->getCollisionFilterInfo());
    // 0.0749 is packed to entry 8, and the copy carries the packed limit.
    EXPECT_EQ(8, copy->getMaxLinearVelocityPacked());
    EXPECT_EQ(99u, copy->getUserData());
    EXPECT_EQ(nullptr, copy->getWorld());
    copy->removeReference();
    body->removeReference();
    EXPECT_EQ(1, info.m_shape->getReferenceCount());
    info.m_shape->removeReference();
}

} // namespace

namespace {

// The wall is 2 cm thick and the ball 10 cm across. The first step would take the ball from y =
// 1.3 to -1.2, touching the wall at neither end, so only collision detection along the path can
// stop it.
TEST(KitQuality, FastBulletQualityBodiesStopAtThinWallsAndDebrisPassesThrough)
{
    struct Case {
        hkpCollidableQualityType quality;
        bool stopped;
    } cases[] = {
        {HK_COLLIDABLE_QUALITY_DEBRIS, false},
        {HK_COLLIDABLE_QUALITY_MOVING, false},
        {HK_COLLIDABLE_QUALITY_CRITICAL, true},
        {HK_COLLIDABLE_QUALITY_BULLET, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        WorldPtr world = weightlessWorld();
        addBody(world.get(), new hkpBoxShape(hkVector4(2, 0.01f, 2), 0.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
        hkpRigidBody* shot = addBody(world.get(), new hkpSphereShape(0.05f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 1.3f, 0));
        shot->setQualityType(c.quality);
        shot->setLinearVelocity(hkVector4(0, -150, 0));  // 2.5 m a step
        // A ball that is not stopped ends three steps at 1.3 - 7.5 = -6.2, so the sign of y is
        // enough to tell the two outcomes apart.
        stepWorld(world.get(), 3);
        EXPECT_EQ(c.stopped, shot->getPosition()(1) > 0.0f) << shot->getPosition()(1);
    }
}

} // namespace
