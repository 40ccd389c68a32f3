// Breakable and malleable wrappers, and the spring action.
#include "JointTestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A 1 kg box hanging still from a ball and socket: each step its joint holds
// about 9.8 × 1/60 ≈ 0.16 N·s.
hkpBallAndSocketConstraintData* hangingJoint()
{
    // With the box at y = 4.5 its pivot, half a metre higher, falls exactly on the world point at
    // y = 5, so the joint starts without any error to correct. The caller owns the returned
    // reference and drops it once a wrapper holds the data.
    auto* data = new hkpBallAndSocketConstraintData;
    data->setInBodySpace(hkVector4(0, 0.5f, 0), hkVector4(0, 5, 0));
    return data;
}

// The load of about 0.16 lies between the cases: 0.05 and 0.1 are below it and must break, 1 and
// 10 are above it and must hold.
struct BreakCase {
    hkReal threshold;
    bool breaks;
};

class KitBreakable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(KitBreakable, JointBreaksOnlyUnderALoadBeyondItsThreshold)
{
    const BreakCase c = GetParam();
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBox(world.get(), hkVector4(0, 4.5f, 0), 0.2f);
    auto* breakable = new hkpBreakableConstraintData(hangingJoint());
    breakable->getWrappedConstraintData()->removeReference();
    breakable->setThreshold(c.threshold);
    EXPECT_EQ(breakable->getType(), hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE);
    hkpConstraintInstance* joint = addJoint(world.get(), box, nullptr, breakable);
    ASSERT_NE(joint, nullptr);
    EXPECT_FALSE(hkpBreakableConstraintData::getIsBroken(joint->getRuntime()));
    // Stays -1 if the joint never breaks, so one variable answers both whether and when. The loop
    // ends at the first break.
    int brokeAt = -1;
    for (int i = 0; i < 600 && brokeAt < 0; ++i) {
        world->stepDeltaTime(kStep);
        if (hkpBreakableConstraintData::getIsBroken(joint->getRuntime()))
            brokeAt = i;
    }
    if (c.breaks) {
        EXPECT_GE(brokeAt, 0);
        // Half a second of free fall is about 1.2 m, which takes the box from 4.5 to roughly 3.3,
        // clearly below the limit of 4.
        stepWorld(world.get(), 30);
        EXPECT_LT(box->getPosition()(1), 4.0f);  // nothing holds it now
        EXPECT_EQ(joint->getOwner(), world.get());  // removal on breaking was not asked for
    } else {
        EXPECT_EQ(brokeAt, -1);
        EXPECT_NEAR(box->getPosition()(1), 4.5f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, KitBreakable,
                         ::testing::Values(BreakCase{0.05f, true}, BreakCase{0.1f, true}, BreakCase{1.0f, false}, BreakCase{10.0f, false}));

TEST(KitBreakable, BrokenJointIsRemovedWhenAskedAndMendedWhenItsFlagIsCleared)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBox(world.get(), hkVector4(0, 4.5f, 0), 0.2f);
    auto* breakable = new hkpBreakableConstraintData(hangingJoint());
    breakable->getWrappedConstraintData()->removeReference();
    breakable->setThreshold(0.05f);
    // The same data goes into a second joint further down, after the first has been removed. The
    // extra reference keeps it alive in between.
    breakable->addReference();
    hkpConstraintInstance* joint = addJoint(world.get(), box, nullptr, breakable);
    ASSERT_NE(joint, nullptr);
    world->stepDeltaTime(kStep);
    ASSERT_TRUE(hkpBreakableConstraintData::getIsBroken(joint->getRuntime()));

    // mended: it holds again (with a threshold it no longer reaches)
    breakable->setThreshold(100.0f);
    // The broken state belongs to the joint's runtime, not to the shared data, and clearing it
    // mends the joint. The threshold is raised first, as the next step would otherwise break it
    // again, and the box is put back at rest because it may have moved while the joint was broken.
    joint->getRuntime()->m_broken = false;
    box->setPosition(hkVector4(0, 4.5f, 0));
    box->setLinearVelocity(hkVector4(0, 0, 0));
    stepWorld(world.get(), 60);
    EXPECT_NEAR(box->getPosition()(1), 4.5f, 0.01f);
    EXPECT_FALSE(hkpBreakableConstraintData::getIsBroken(joint->getRuntime()));

    // removed on breaking
    world->removeConstraint(joint);
    breakable->setThreshold(0.05f);
    breakable->setRemoveWhenBroken(true);
    hkpConstraintInstance* second = addJoint(world.get(), box, nullptr, breakable);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(world->getNumConstraints(), 1);
    stepWorld(world.get(), 2);
    EXPECT_EQ(world->getNumConstraints(), 0);
}

TEST(KitMalleable, WeakerJointSagsMoreUnderTheSameLoad)
{
    // The sag of the pivot below its world point once the box hangs still.
    const auto sag = [](hkReal strength) {
        // Each strength gets a world of its own, so one hanging box cannot affect the other
        // measurement.
        WorldPtr world = makeTestWorld();
        hkpRigidBody* box = addBox(world.get(), hkVector4(0, 4.5f, 0), 0.2f);
        hkpConstraintData* data = hangingJoint();
        // At full strength the joint is used without a wrapper and serves as the baseline. Below
        // that the wrapper takes its place in data, after the test's reference to the inner joint
        // has been given up.
        if (strength < 1) {
            auto* malleable = new hkpMalleableConstraintData(data);
            data->removeReference();
            malleable->setStrength(strength);
            EXPECT_EQ(malleable->getStrength(), strength);
            data = malleable;
        }
        EXPECT_NE(addJoint(world.get(), box, nullptr, data), nullptr);
        stepWorld(world.get(), 120);
        return 5.0f - worldPoint(box, hkVector4(0, 0.5f, 0))(1);
    };
    const hkReal full = sag(1.0f);
    const hkReal half = sag(0.5f);
    EXPECT_LT(full, 0.0005f);
    // The softened joint has to sag at least 2 mm more than the plain one, whose own sag is under
    // half a millimetre, so the difference cannot be solver noise.
    EXPECT_GT(half, full + 0.002f);
    EXPECT_LT(half, 0.5f);  // softened, not let go
}

TEST(KitMalleable, StrengthIsClampedToZeroToOne)
{
    // This data never enters a world, so the test itself has to release it at the end.
    auto* data = new hkpMalleableConstraintData(hangingJoint());
    data->getWrappedConstraintData()->removeReference();
    for (const auto& [given, kept] : {std::pair{1.5f, 1.0f}, std::pair{-0.5f, 0.0f}, std::pair{0.25f, 0.25f}}) {
        data->setStrength(given);
        EXPECT_EQ(data->getStrength(), kept) << given;
    }
    data->removeReference();
}

// ---- spring action -----------------------------------------------------------------------------

struct SpringCase {
    const char* name;
    hkReal startDistance;
    hkReal approachSpeed;  // of B towards A at the start
    bool onCompression, onExtension;
};

class KitSpringAction : public ::testing::TestWithParam<SpringCase> {};

// Two boxes on the x axis in no gravity, passing through each other, with a
// spring of rest length 2 between them.
TEST_P(KitSpringAction, SpringActsOnlyInTheDirectionsItIsSetFor)
{
    const SpringCase c = GetParam();
    WorldPtr world = makeWeightlessWorld();
    disableCollisions(world.get());
    hkpRigidBody* a = addBox(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* b = addBox(world.get(), hkVector4(c.startDistance, 0, 0));
    b->setLinearVelocity(hkVector4(-c.approachSpeed, 0, 0));
    auto* spring = new hkpSpringAction(a, b);
    spring->setPositionsInBodySpace(hkVector4(0, 0, 0), hkVector4(0, 0, 0));
    // Setting the attachment points also sets the rest length to the present distance, 3 or 1
    // here. The wanted length of 2 must therefore be set afterwards, or it would be overwritten.
    EXPECT_FLOAT_EQ(spring->getRestLength(), c.startDistance);
    spring->setRestLength(2.0f);
    spring->setStrength(50.0f);
    spring->setDamping(20.0f);
    spring->setOnCompression(c.onCompression);
    spring->setOnExtension(c.onExtension);
    ASSERT_EQ(world->addAction(spring), spring);
    spring->removeReference();

    // the speed at which the boxes move apart along the line between them
    // (a step in which they pass through each other tells nothing)
    const auto side = [&] { return b->getPosition()(0) >= a->getPosition()(0) ? 1.0f : -1.0f; };
    const auto separatingSpeed = [&] { return side() * (b->getLinearVelocity()(0) - a->getLinearVelocity()(0)); };
    hkReal separating = separatingSpeed();
    hkReal lastSide = side();
    hkReal closest = c.startDistance, farthest = c.startDistance;
    bool pushedApart = false, pulledTogether = false;
    for (int i = 0; i < 120; ++i) {
        world->stepDeltaTime(kStep);
        const hkReal now = separatingSpeed();
        if (side() == lastSide) {
            // Changes of up to 1e-4 are taken as rounding and not as a push or a pull.
            pushedApart = pushedApart || now > separating + 1e-4f;
            pulledTogether = pulledTogether || now < separating - 1e-4f;
        }
        separating = now;
        lastSide = side();
        const hkReal d = std::fabs(b->getPosition()(0) - a->getPosition()(0));
        closest = std::min(closest, d);
        farthest = std::max(farthest, d);
    }
    // A spring not set for compression may never push, at any point of the run, and one not set
    // for extension may never pull.
    if (!c.onCompression) {
        EXPECT_FALSE(pushedApart) << c.name;
    }
    if (!c.onExtension) {
        EXPECT_FALSE(pulledTogether) << c.name;
    }
    if (c.onExtension && c.startDistance > 2) {
        EXPECT_LT(closest, 2.1f) << c.name;  // pulled back to about its rest length
    }
    if (c.onCompression && c.startDistance < 2) {
        EXPECT_GT(farthest, 1.9f) << c.name;  // pushed out to about its rest length
    }
}

// The fast closing case tests the damping. In a plain linear spring the pull would be 50 · 1 = 50
// and the damping 20 · 6 = 120 against it, so the sum would push although the spring is stretched.
// With extension only, that push must not appear.
INSTANTIATE_TEST_SUITE_P(Directions, KitSpringAction,
                         ::testing::Values(SpringCase{"stretched, extension only", 3, 0, false, true},
                                           SpringCase{"squeezed, extension only", 1, 0, false, true},
                                           SpringCase{"stretched and closing fast, extension only", 3, 6, false, true},
                                           SpringCase{"squeezed, compression only", 1, 0, true, false},
                                           SpringCase{"stretched, compression only", 3, 0, true, false},
                                           SpringCase{"stretched, both", 3, 0, true, true},
                                           SpringCase{"squeezed, both", 1, 0, true, true}));

TEST(KitSpringAction, ActionNeedsBothBodiesInTheWorld)
{
    WorldPtr world = makeWeightlessWorld();
    WorldPtr other = makeWeightlessWorld();
    hkpRigidBody* a = addBox(world.get(), hkVector4(0, 0, 0));
    hkpRigidBody* elsewhere = addBox(other.get(), hkVector4(1, 0, 0));
    // An action with a missing body, or with one body in another world, is refused with a null
    // result. The world then has nothing to remove either, and the test's own references still
    // have to be dropped at the end.
    auto* lonely = new hkpSpringAction(a, nullptr);
    EXPECT_EQ(world->addAction(lonely), nullptr);
    auto* split = new hkpSpringAction(a, elsewhere);
    EXPECT_EQ(world->addAction(split), nullptr);
    EXPECT_FALSE(world->removeAction(split));
    lonely->removeReference();
    split->removeReference();
}

} // namespace
