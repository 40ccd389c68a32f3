// The rigid-body entity: speed limits, motion types and their counters, mass
// and the velocity batch, forces, the body's own values and its activation.
#include "physics/tests/PhysicsTestSupport.h"

#include "physics/MorvekPhysicsCollisionFilter.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace MorvekCollisionFlags;

TEST_F(PhysicsFixture, SpeedLimitsAreKeptAtTheKitsStepAtOrAboveThem)
{
    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    const struct {
        float asked, kept;
    } cases[] = {{0.0749f, 0.075f}, {2000000.0f, 1000000.0f}, {0.0f, 0.01f}, {-1.0f, 0.01f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_TRUE(box->SetMaxLinearVelocity(c.asked));
        EXPECT_FLOAT_EQ(box->GetMaxLinearVelocity(), c.kept);
        EXPECT_TRUE(box->SetMaxAngularVelocity(c.asked));
        EXPECT_FLOAT_EQ(box->GetMaxAngularVelocity(), c.kept);
    }
}

TEST_F(PhysicsFixture, ABodyMadeFixedNeverBecomesDynamic)
{
    MorvekPhysicsEntity_Havok* pillar = Cube(hkpMotion::MOTION_FIXED, 0.0f);
    EXPECT_TRUE(pillar->MakeKeyframed());
    EXPECT_TRUE(pillar->IsKeyframed());
    EXPECT_FALSE(pillar->MakeDynamic());
    EXPECT_TRUE(pillar->IsKeyframed());
    EXPECT_EQ(pillar->GetRigidBody()->getMotionType(), hkpMotion::MOTION_KEYFRAMED);

    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    EXPECT_TRUE(crate->MakeKeyframed());
    EXPECT_TRUE(crate->MakeDynamic());
    EXPECT_EQ(crate->GetTypeFlags() & (kStatic | kDynamic | kKeyframed), kDynamic);
}

TEST_F(PhysicsFixture, DoublingTheMassHalvesTheInverseInertia)
{
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    hkMatrix3 before, after;
    crate->GetRigidBody()->getInertiaInvLocal(before);
    const float mass = crate->GetRigidBody()->getMass();
    EXPECT_TRUE(crate->SetMass(2.0f * mass));
    crate->GetRigidBody()->getInertiaInvLocal(after);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after(i, i), before(i, i) * 0.5f, 1e-5f);
    EXPECT_TRUE(crate->HasChanged());
    EXPECT_FALSE(crate->SetMass(0.0f));
    EXPECT_FALSE(crate->SetMass(-1.0f));
    EXPECT_FLOAT_EQ(crate->GetRigidBody()->getMass(), 2.0f * mass);
    EXPECT_FALSE(Cube(hkpMotion::MOTION_FIXED, 0.0f)->SetMass(5.0f));
}

// Counters: dynamic, keyframed, fixed bodies of one owner.
TEST_F(PhysicsFixture, TypeCountersFollowMotionChangesAndCountABodyOnce)
{
    int first[3] = {}, second[3] = {};
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    crate->SetCollisionTypeCountData(first);
    EXPECT_EQ(first[0], 1);
    crate->SetCollisionTypeCountData(first);  // again: still once
    EXPECT_EQ(first[0], 1);

    EXPECT_TRUE(crate->MakeFixed());
    EXPECT_TRUE(crate->MakeFixed());
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2], 1);

    crate->SetCollisionTypeCountData(second);  // moves to the new record
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(second[2], 1);
    EXPECT_TRUE(crate->MakeKeyframed());
    EXPECT_EQ(second[1], 1);
    EXPECT_EQ(second[2], 0);
    delete crate;
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(first[0] + first[1] + first[2], 0);
}

// A placement, a keyframe or a velocity with a NaN or infinite value never
// reaches the kit body: it keeps where it is and how it moves (said once,
// with its owner), and takes the next good value again.
TEST_F(PhysicsFixture, NonFiniteWritesKeepTheBodysLastGoodState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    MorvekPhysicsEntity_Havok* lift = Cube(hkpMotion::MOTION_KEYFRAMED, 0.0f);
    crate->owner = 31;
    lift->owner = 32;
    VintraMath::Mat44 at;
    at.m[3][0] = 2.0f;
    ASSERT_TRUE(crate->PlaceAt(at));
    ASSERT_TRUE(lift->PlaceAt(at));
    const struct {
        const char* name;
        int row, column;   // of the placement, or -1 for the velocities
        float value;
    } cases[] = {{"NaN position", 3, 1, nan}, {"infinite rotation", 1, 1, inf}, {"NaN velocity", -1, 0, nan},
                 {"infinite spin", -1, 1, -inf}};
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VintraMath::Mat44 bad = at;
        float angular[1][3] = {{0, 1, 0}}, linear[1][3] = {{1, 0, 0}};
        MorvekPhysicsEntity_Havok* const one[1] = {crate};
        MorvekPhysicsEntity_Havok::SetVelocities(one, angular, linear, 1);
        if (c.row >= 0) {
            bad.m[c.row][c.column] = c.value;
            EXPECT_TRUE(crate->PlaceAt(bad));
            EXPECT_TRUE(lift->MoveToKeyframe(bad, 0.5f));
            EXPECT_FLOAT_EQ(lift->GetRigidBody()->getLinearVelocity()(0), 0.0f) << "the lift stays";
        } else {
            (c.column == 0 ? linear[0][0] : angular[0][1]) = c.value;
            MorvekPhysicsEntity_Havok::SetVelocities(one, angular, linear, 1);
            EXPECT_FLOAT_EQ(crate->GetRigidBody()->getLinearVelocity()(0), 1.0f) << "the velocity it had";
            EXPECT_FLOAT_EQ(crate->GetRigidBody()->getAngularVelocity()(1), 1.0f);
        }
        VintraMath::Mat44 now;
        crate->GetTransform(now);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(now.m[r][k], at.m[r][k], 1e-5f) << r << k;
        lift->GetTransform(now);
        EXPECT_NEAR(now.m[3][0], 2.0f, 1e-5f);
    }
    at.m[3][0] = 3.0f;
    ASSERT_TRUE(crate->PlaceAt(at));
    VintraMath::Mat44 now;
    crate->GetTransform(now);
    EXPECT_NEAR(now.m[3][0], 3.0f, 1e-5f) << "a good placement is taken again";
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string tail = " was given a NaN or infinite value; the last good value is kept\n";
    EXPECT_EQ(log, "physics body: entity 31" + tail + "physics body: entity 32" + tail);
}

TEST(PhysicsVelocityBatch, BodiesOfTwoWorldsGetTheirVelocitiesAndBothWorldsEndUnlocked)
{
    std::vector<unsigned char> stack(1 << 16);
    MorvekPhysicsManager_Havok manager;
    ASSERT_TRUE(manager.Init(stack.data(), stack.size(), false, nullptr, nullptr));
    auto* east = new MorvekPhysicsWorld_Havok;
    auto* west = new MorvekPhysicsWorld_Havok;
    ASSERT_TRUE(east->InitDefault());
    ASSERT_TRUE(west->InitDefault());
    MorvekPhysicsEntity_Havok* bodies[3] = {PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, 0.0f),
                                            PhysicsFixture::Cube(hkpMotion::MOTION_DYNAMIC, 0.0f),
                                            PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.0f)};
    ASSERT_TRUE(east->AddEntity(bodies[0]));
    ASSERT_TRUE(west->AddEntity(bodies[1]));
    ASSERT_TRUE(west->AddEntity(bodies[2]));
    const float angular[3][3] = {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
    const float linear[3][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    MorvekPhysicsEntity_Havok::SetVelocities(bodies, angular, linear, 3);
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 0);
    EXPECT_FLOAT_EQ(bodies[0]->GetRigidBody()->getLinearVelocity()(0), 1.0f);
    EXPECT_FLOAT_EQ(bodies[1]->GetRigidBody()->getLinearVelocity()(0), 2.0f);
    EXPECT_FLOAT_EQ(bodies[2]->GetRigidBody()->getLinearVelocity()(0), 0.0f);  // fixed keeps still
    EXPECT_TRUE(bodies[1]->GetRigidBody()->isActive());

    MorvekPhysicsEntity_Havok* same[2] = {bodies[1], bodies[2]};
    MorvekPhysicsEntity_Havok::SetVelocities(same, angular, linear, 2);
    EXPECT_EQ(MorvekPhysicsWorld_Havok::GetLockDepth(), 0);
    MorvekPhysicsEntity_Havok::SetVelocities(same, angular, linear, 0);
}

} // namespace

namespace {

// Counts the times the kit takes the body out of its world.
// A body a constraint other than a contact holds.
struct HeldEntity : MorvekPhysicsEntity_Havok {
    using MorvekPhysicsEntity_Havok::MorvekPhysicsEntity_Havok;
    bool HasConstraints() const override { return true; }
};

TEST_F(PhysicsFixture, AMaterialChangeReaddsAFreeBodyAndChangesAHeldOneInPlace)
{
    MorvekPhysicsEntity_Havok* free = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    MorvekPhysicsEntity_Havok* source = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f, 0.5f, 3.0f);
    hkpRigidBody* heldBody = source->GetRigidBody();
    heldBody->addReference();
    delete source;
    auto* held = new HeldEntity(nullptr, heldBody);
    RemovalCounter freeRemovals, heldRemovals;
    free->GetRigidBody()->addEntityListener(&freeRemovals);
    held->GetRigidBody()->addEntityListener(&heldRemovals);
    ASSERT_TRUE(world->AddEntity(free));
    ASSERT_TRUE(world->AddEntity(held));

    EXPECT_TRUE(free->SetFriction(0.9f));
    EXPECT_TRUE(held->SetFriction(0.9f));
    EXPECT_FLOAT_EQ(free->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(held->GetFriction(), 0.9f);
    EXPECT_EQ(freeRemovals.removed, 1);
    EXPECT_EQ(heldRemovals.removed, 0);
    EXPECT_EQ(free->GetWorld(), world);  // back in its world

    EXPECT_TRUE(free->SetRestitution(0.1f));
    EXPECT_EQ(freeRemovals.removed, 2);

    // Put back, a body keeps its state: a sleeping one sleeps on, a falling
    // one falls on.
    EXPECT_FALSE(free->GetRigidBody()->isActive());
    EXPECT_TRUE(free->SetMass(4.0f));
    EXPECT_FALSE(free->GetRigidBody()->isActive());
    free->GetRigidBody()->activate();
    world->Step(1.0f / 30.0f, true);
    const float before = free->GetRigidBody()->getPosition()(1);
    EXPECT_TRUE(free->SetMass(8.0f));
    EXPECT_TRUE(free->SetFriction(0.5f));
    EXPECT_TRUE(free->GetRigidBody()->isActive());
    world->Step(1.0f / 30.0f, true);
    EXPECT_LT(free->GetRigidBody()->getPosition()(1), before);
    free->GetRigidBody()->removeEntityListener(&freeRemovals);
    held->GetRigidBody()->removeEntityListener(&heldRemovals);
}

// Each push changes how the body moves by what it gives over the world's
// last step or at once: a force and a torque only in a world, an impulse and
// a force over a given step in none too; a fixed body takes none of them.
TEST_F(PhysicsFixture, ForcesImpulsesAndTorquesMoveABodyThatMovesOnly)
{
    const float step = 1.0f / 30.0f;
    world->Step(step, true);
    ASSERT_FLOAT_EQ(world->GetStepInfo().step, step);
    const VintraMath::Vec4 push(3, 0, 0, 0), off(0, 0.5f, 0, 1);
    enum Kind { kForce, kForceForStep, kImpulse, kTorque };
    const struct {
        const char* name;
        Kind kind;
        const VintraMath::Vec4* point;
        bool inWorld;
        bool taken;
        float dx, spinZ;   // change of the x velocity and the z spin (mass 1, inertia 1/6)
    } cases[] = {
        {"force", kForce, nullptr, true, true, 3 * step, 0},
        {"force in no world", kForce, nullptr, false, false, 0, 0},
        {"force for a step in no world", kForceForStep, nullptr, false, true, 3 * 0.5f, 0},
        {"impulse", kImpulse, nullptr, false, true, 3, 0},
        {"impulse above the centre", kImpulse, &off, true, true, 3, -3 * 0.5f * 6},
        {"torque", kTorque, nullptr, true, true, 0, 0},
        {"torque in no world", kTorque, nullptr, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
        MorvekPhysicsEntity_Havok* pillar = Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 5.0f);
        if (c.inWorld) {
            ASSERT_TRUE(world->AddEntity(crate));
            ASSERT_TRUE(world->AddEntity(pillar));
        }
        crate->SetChanged(false);
        auto apply = [&](MorvekPhysicsEntity_Havok* body) {
            switch (c.kind) {
            case kForce: return body->ApplyVuror(push, c.point);
            case kForceForStep: return body->ApplyVurorForTimeStep(push, 0.5f, c.point);
            case kImpulse: return body->ApplyImpulse(push, c.point);
            case kTorque: return body->ApplyTorque(VintraMath::Vec4(0, 0, 1, 0));
            }
            return false;
        };
        EXPECT_EQ(apply(crate), c.taken);
        EXPECT_EQ(crate->HasChanged(), c.taken);
        EXPECT_NEAR(crate->GetLinearVelocity().x, c.dx, 1e-4f);
        const float spin = c.kind == kTorque && c.taken ? step * 6.0f : c.spinZ;
        EXPECT_NEAR(crate->GetAngularVelocity().z, spin, 1e-3f);
        EXPECT_FALSE(apply(pillar));
        EXPECT_FLOAT_EQ(pillar->GetLinearVelocity().x, 0.0f);
        delete crate;
        delete pillar;
    }
}

// Velocities, position, rotation, damping and the centre of mass are set and
// read back through the entity, each marking the body changed; a fixed body
// refuses velocities, and leaves its world for a move and comes back.
TEST_F(PhysicsFixture, TheBodysOwnValuesAreSetAndReadBackThroughTheEntity)
{
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    MorvekPhysicsEntity_Havok* pillar = Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.5f, 5.0f);
    ASSERT_TRUE(world->AddEntity(crate));
    ASSERT_TRUE(world->AddEntity(pillar));
    RemovalCounter pillarRemovals;
    pillar->GetRigidBody()->addEntityListener(&pillarRemovals);

    EXPECT_TRUE(crate->SetLinearVelocity(VintraMath::Vec4(1, 2, 3, 0)));
    EXPECT_TRUE(crate->SetAngularVelocity(VintraMath::Vec4(0, 0, 2, 0)));
    EXPECT_FLOAT_EQ(crate->GetLinearVelocity().y, 2.0f);
    // The point one unit along x turns at 2 about z: it gains 2 along y.
    const VintraMath::Vec4 at = crate->GetPointVelocity(VintraMath::Vec4(1, 0, 0, 1));
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 4.0f, 1e-5f);
    EXPECT_FALSE(pillar->SetLinearVelocity(VintraMath::Vec4(1, 0, 0, 0)));
    EXPECT_FALSE(pillar->SetAngularVelocity(VintraMath::Vec4(1, 0, 0, 0)));
    EXPECT_FALSE(crate->SetLinearVelocity(VintraMath::Vec4(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0)));
    EXPECT_FLOAT_EQ(crate->GetLinearVelocity().x, 1.0f);

    crate->SetChanged(false);
    EXPECT_TRUE(crate->SetPosition(VintraMath::Vec4(0, 4, 0, 1)));
    EXPECT_TRUE(crate->HasChanged());
    EXPECT_FLOAT_EQ(crate->GetPosition().y, 4.0f);
    EXPECT_EQ(pillarRemovals.removed, 0);
    EXPECT_TRUE(pillar->SetPosition(VintraMath::Vec4(5, 1, 0, 1)));
    EXPECT_EQ(pillarRemovals.removed, 1);
    EXPECT_EQ(pillar->GetWorld(), world);
    EXPECT_FLOAT_EQ(pillar->GetPosition().y, 1.0f);

    const float half = std::sqrt(0.5f);
    EXPECT_TRUE(crate->SetRotation(VintraMath::Quat(0, 0, 2 * half, 2 * half)));   // normalised on the way
    const VintraMath::Quat q = crate->GetRotation();
    EXPECT_NEAR(q.z, half, 1e-5f);
    EXPECT_NEAR(q.w, half, 1e-5f);
    VintraMath::Mat44 m;
    crate->GetTransform(m);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-5f) << "the body's x axis turned onto y";

    EXPECT_TRUE(crate->SetLinearDamping(0.25f));
    EXPECT_TRUE(crate->SetAngularDamping(0.75f));
    EXPECT_FLOAT_EQ(crate->GetLinearDamping(), 0.25f);
    EXPECT_FLOAT_EQ(crate->GetAngularDamping(), 0.75f);
    EXPECT_TRUE(crate->SetCenterOfMassLocal(VintraMath::Vec4(0, 0.1f, 0, 0)));
    EXPECT_FLOAT_EQ(crate->GetCenterOfMassLocal().y, 0.1f);
    EXPECT_EQ(crate->GetWorld(), world);
    EXPECT_FLOAT_EQ(crate->GetMass(), 1.0f);
    pillar->GetRigidBody()->removeEntityListener(&pillarRemovals);
}

// A placement through the entity: the kit body takes it orthonormalised and
// is marked changed; only a fixed body in a world leaves it and comes back
// for the move; a NaN keeps where the body is; a body of no kit keeps the
// matrix as given.
TEST_F(PhysicsFixture, APlacementSetsTheKitBodyAndAFixedOneInAWorldLeavesItForTheMove)
{
    enum Kind { kDynamicInWorld, kFixedInWorld, kFixedInNoWorld, kKeyframedInWorld, kNoKitBody };
    const struct Row {
        const char* name;
        Kind kind;
        int removals;
    } rows[] = {
        {"dynamic, in a world", kDynamicInWorld, 0},
        {"fixed, in a world", kFixedInWorld, 1},
        {"fixed, in no world", kFixedInNoWorld, 0},
        {"keyframed, in a world", kKeyframedInWorld, 0},
        {"no kit body", kNoKitBody, 0},
    };
    // Turned a quarter about y, its axes drawn twice as long, and moved.
    VintraMath::Mat44 target;
    target.m[0][0] = 0, target.m[0][2] = -2;
    target.m[1][1] = 2;
    target.m[2][0] = 2, target.m[2][2] = 0;
    target.m[3][0] = 4, target.m[3][1] = 1, target.m[3][2] = -3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const hkpMotion::MotionType type = row.kind == kDynamicInWorld     ? hkpMotion::MOTION_DYNAMIC
                                           : row.kind == kKeyframedInWorld ? hkpMotion::MOTION_KEYFRAMED
                                                                           : hkpMotion::MOTION_FIXED;
        MorvekPhysicsEntity_Havok* body = row.kind == kNoKitBody ? new MorvekPhysicsEntity_Havok : Cube(type, 0.0f);
        const bool inWorld = row.kind == kDynamicInWorld || row.kind == kFixedInWorld || row.kind == kKeyframedInWorld;
        if (inWorld) {
            ASSERT_TRUE(world->AddEntity(body));
        }
        RemovalCounter removals;
        if (body->GetRigidBody())
            body->GetRigidBody()->addEntityListener(&removals);
        body->SetChanged(false);

        MorvekPhysicsEntity_Base* base = body;  // the owners place bodies through the base
        EXPECT_TRUE(base->SetTransform(target));
        EXPECT_EQ(removals.removed, row.removals);
        EXPECT_EQ(body->GetWorld(), inWorld ? world : nullptr);
        EXPECT_EQ(body->HasChanged(), row.kind != kNoKitBody);
        VintraMath::Mat44 now;
        body->GetTransform(now);
        const float length = row.kind == kNoKitBody ? 2.0f : 1.0f;  // kept as given, else orthonormal
        EXPECT_NEAR(now.m[0][2], -length, 1e-5f);
        EXPECT_NEAR(now.m[1][1], length, 1e-5f);
        EXPECT_NEAR(now.m[2][0], length, 1e-5f);
        EXPECT_FLOAT_EQ(now.m[3][0], 4.0f);
        EXPECT_FLOAT_EQ(now.m[3][2], -3.0f);
        if (body->GetRigidBody()) {
            const hkVector4& at = body->GetRigidBody()->getPosition();
            EXPECT_FLOAT_EQ(at(1), 1.0f) << "the kit body itself";

            VintraMath::Mat44 broken = target;
            broken.m[3][0] = std::numeric_limits<float>::quiet_NaN();
            EXPECT_TRUE(base->SetTransform(broken));
            body->GetTransform(now);
            EXPECT_FLOAT_EQ(now.m[3][0], 4.0f) << "a NaN keeps the body's place";
            body->GetRigidBody()->removeEntityListener(&removals);
        }
        delete body;
    }
}

TEST_F(PhysicsFixture, InertiaIsSetScaledAndReadInTheBodysFrame)
{
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    VintraMath::Mat44 inertia, inverse;
    crate->GetInertiaLocal(inertia);
    EXPECT_NEAR(inertia.m[0][0], 1.0f / 6.0f, 1e-5f);   // a unit cube of mass 1
    EXPECT_FLOAT_EQ(inertia.m[3][3], 1.0f);
    inertia.m[0][0] = 0.5f, inertia.m[1][1] = 1.0f, inertia.m[2][2] = 2.0f;
    crate->SetInertiaLocal(inertia);
    crate->GetInertiaInvLocal(inverse);
    EXPECT_NEAR(inverse.m[0][0], 2.0f, 1e-4f);
    EXPECT_NEAR(inverse.m[2][2], 0.5f, 1e-4f);
    crate->ScaleInertia(3.0f);
    crate->GetInertiaLocal(inertia);
    EXPECT_NEAR(inertia.m[1][1], 3.0f, 1e-4f);
    inverse.m[0][0] = 4.0f, inverse.m[1][1] = 4.0f, inverse.m[2][2] = 4.0f;
    crate->SetInertiaInvLocal(inverse);
    crate->GetInertiaLocal(inertia);
    EXPECT_NEAR(inertia.m[2][2], 0.25f, 1e-4f);
}

// Out of a world a body neither wakes nor sleeps; in one a moving body does
// both, and a keyframed one stays awake.
TEST_F(PhysicsFixture, ABodyWakesAndSleepsOnlyInAWorld)
{
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.0f);
    MorvekPhysicsEntity_Havok* lift = Cube(hkpMotion::MOTION_KEYFRAMED, 0.0f, 0.5f, 5.0f);
    EXPECT_FALSE(crate->Activate());
    EXPECT_FALSE(crate->Deactivate());
    ASSERT_TRUE(world->AddEntity(crate));
    ASSERT_TRUE(world->AddEntity(lift));
    EXPECT_TRUE(crate->Activate());
    EXPECT_TRUE(crate->GetRigidBody()->isActive());
    EXPECT_TRUE(crate->Deactivate());
    EXPECT_FALSE(crate->GetRigidBody()->isActive());
    EXPECT_FALSE(lift->Deactivate());
    EXPECT_TRUE(lift->Activate());
    EXPECT_TRUE(lift->GetRigidBody()->isActive());
}

// The reads and the filter and shape writes of a body, one row each, over a
// named crate turned 45 degrees about the vertical, in the world at (3, 2, 0).
TEST_F(PhysicsFixture, ABodysBoundsStatesAndFilterWordsReadAndWriteTheKitBody)
{
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 2.0f, 0.5f, 3.0f);
    MorvekPhysicsEntity_Havok* loose = Cube(hkpMotion::MOTION_DYNAMIC, -4.0f);  // in no world, no name
    crate->GetRigidBody()->setName("crate");
    ASSERT_TRUE(crate->SetCenterOfMassLocal(VintraMath::Vec4(0.25f, 0.0f, 0.0f, 0.0f)));
    const float half = std::sin(0.3926991f), whole = std::cos(0.3926991f);
    ASSERT_TRUE(crate->SetRotation(VintraMath::Quat(0.0f, half, 0.0f, whole)));
    ASSERT_TRUE(world->AddEntity(crate));
    const auto near = [](const VintraMath::Vec4& v, float x, float y, float z) {
        return std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f && std::fabs(v.z - z) < 1e-4f;
    };
    const struct {
        const char* slot;
        std::function<void()> check;
    } rows[] = {
        {"GetName",
         [&] {
             EXPECT_STREQ(crate->GetName(), "crate");
             EXPECT_EQ(loose->GetName(), nullptr);
         }},
        {"GetWorldAabbCenter",
         [&] {
             VintraMath::Vec4 centre;
             ASSERT_TRUE(crate->GetWorldAabbCenter(centre));
             EXPECT_TRUE(near(centre, 3.0f, 2.0f, 0.0f)) << centre.x << " " << centre.y << " " << centre.z;
         }},
        {"GetLocalAabb",
         [&] {
             VintraMath::Vec4 lo, hi, worldLo, worldHi;
             ASSERT_TRUE(crate->GetLocalAabb(lo, hi));
             EXPECT_TRUE(near(lo, -0.5f, -0.5f, -0.5f) && near(hi, 0.5f, 0.5f, 0.5f)) << lo.x << " " << hi.x;
             ASSERT_TRUE(crate->GetWorldAabb(worldLo, worldHi));
             EXPECT_GT(worldHi.x - worldLo.x, 1.4f);  // the turn widens the world box, not the body's own
         }},
        {"GetKeyframeStates",
         [&] {
             MorvekPhysicsEntity_Havok* const entities[] = {crate, nullptr, loose};
             VintraMath::TQPair pairs[3];
             VintraMath::Vec4 centres[3];
             pairs[1].t = VintraMath::Vec4(9.0f, 9.0f, 9.0f, 0.0f);
             MorvekPhysicsEntity_Havok::GetKeyframeStates(entities, pairs, centres, 3);
             EXPECT_TRUE(near(pairs[0].t, 3.0f, 2.0f, 0.0f));
             EXPECT_NEAR(pairs[0].q.y, half, 1e-4f);
             EXPECT_NEAR(pairs[0].q.w, whole, 1e-4f);
             EXPECT_TRUE(near(centres[0], 0.25f, 0.0f, 0.0f));
             EXPECT_TRUE(near(pairs[1].t, 9.0f, 9.0f, 9.0f)) << "an empty entry is left alone";
             EXPECT_TRUE(near(pairs[2].t, 0.0f, -4.0f, 0.0f));
         }},
        {"SetShapeUserData",
         [&] {
             EXPECT_TRUE(crate->SetShapeUserData(0xC0FFEEu));
             EXPECT_EQ(crate->GetRigidBody()->getShape()->getUserData(), hkUlong(0xC0FFEEu));
         }},
        {"ClearCollisionFilterInfo",
         [&] {
             crate->GetRigidBody()->setCollisionFilterInfo(0x1234u);
             crate->ClearCollisionFilterInfo();
             EXPECT_EQ(crate->GetRigidBody()->getCollisionFilterInfo(), 0u);
         }},
        {"RefreshCollisionFilter",
         [&] {
             hkpWorld* kit = world->GetHavokWorld();
             crate->RefreshCollisionFilter(true);
             EXPECT_EQ(kit->getLastEntityFilterMode(), HK_UPDATE_FILTER_ON_ENTITY_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY);
             EXPECT_TRUE(crate->AddCollisionFlags(0x4000u));
             EXPECT_EQ(kit->getLastEntityFilterMode(), HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK) << "a flag change checks every pair";
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        row.check();
    }
}

// A body reads awake to its owner while its kit body is awake, and also while
// asleep once it has changed since the owner last took in where it is. The
// kit's own wake and sleep, by request or by the step, reach the flag.
TEST_F(PhysicsFixture, ABodyReadsAwakeWhileItsKitBodyIsAwakeOrItChangedSinceTheLastSync)
{
    MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 0.6f);
    ASSERT_TRUE(world->AddEntity(floor));
    ASSERT_TRUE(world->AddEntity(crate));
    EXPECT_FALSE(crate->HasActiveFlag()) << "a dynamic body joins asleep";
    EXPECT_TRUE(crate->IsActive()) << "but joining changed it";
    crate->SetChanged(false);
    EXPECT_FALSE(crate->IsActive());

    EXPECT_TRUE(crate->Activate());
    EXPECT_TRUE(crate->HasActiveFlag());
    EXPECT_TRUE(crate->IsActive());
    EXPECT_TRUE(crate->Deactivate());
    EXPECT_FALSE(crate->HasActiveFlag());
    EXPECT_FALSE(crate->IsActive());

    EXPECT_TRUE(crate->SetMaxLinearVelocity(5.0f));  // changes it without waking it
    EXPECT_FALSE(crate->HasActiveFlag());
    EXPECT_TRUE(crate->IsActive()) << "asleep, but changed since the last sync";
    crate->SetChanged(false);

    // Woken, it settles on the floor and the step sends it to sleep.
    ASSERT_TRUE(crate->Activate());
    int steps = 0;
    while (crate->GetRigidBody()->isActive() && steps < 1200) {
        world->Step(1.0f / 60.0f, true);
        ++steps;
    }
    ASSERT_FALSE(crate->GetRigidBody()->isActive()) << "still awake after " << steps << " steps";
    EXPECT_FALSE(crate->HasActiveFlag());
    EXPECT_FALSE(crate->IsActive());
    crate->GetRigidBody()->activate();  // the kit wakes it, as a touch would
    EXPECT_TRUE(crate->IsActive());
}

} // namespace
