// Physics systems: membership, clones independent of their source, physics
// data lookups and the root-level container's search by class.
#include "hkpConstraintInstance.h"
#include "hkpConvexShapes.h"
#include "hkpJointConstraints.h"
#include "hkpPhysicsSystem.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <gtest/gtest.h>

namespace {

// Takes over the caller's reference to the shape: it is dropped here once the body exists, so
// callers pass a fresh shape and don't release it themselves. The returned body carries one
// reference, which the caller must release.
hkpRigidBody* makeBody(hkpShape* shape, hkpMotion::MotionType type, const hkVector4& position, hkReal mass, hkReal friction,
                       const char* name)
{
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = position;
    info.m_motionType = type;
    info.m_friction = friction;
    // Mass matters for dynamic bodies alone; the floor's 0 is never read.
    if (type == hkpMotion::MOTION_DYNAMIC)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, mass, info);
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    body->setName(name);
    return body;
}

// A fixed box floor, a dynamic sphere of mass 2 with friction 0.3, and a door hinged to the floor.
struct DoorScene {
    // The one reference the scene keeps. The four pointers below are borrowed, so a test that
    // takes a member out and still wants to use it must add its own reference first.
    hkpPhysicsSystem* system = new hkpPhysicsSystem;
    hkpRigidBody* floor;
    hkpRigidBody* ball;
    hkpRigidBody* door;
    hkpConstraintInstance* hinge;

    DoorScene()
    {
        floor = makeBody(new hkpBoxShape(hkVector4(5, 0.5f, 5), 0.0f), hkpMotion::MOTION_FIXED, hkVector4(0, -0.5f, 0), 0, 0.5f,
                         "floor");
        ball = makeBody(new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0), 2.0f, 0.3f, "ball");
        door = makeBody(new hkpBoxShape(hkVector4(0.5f, 1.0f, 0.05f), 0.0f), hkpMotion::MOTION_DYNAMIC, hkVector4(2, 1, 0),
                        10.0f, 0.5f, "door");
        auto* data = new hkpHingeConstraintData;
        // Both pivots name the same world point, so the hinge starts without strain: the door at
        // (2, 1, 0) plus (-0.5, 0, 0) and the floor at (0, -0.5, 0) plus (1.5, 1.5, 0) both give
        // (1.5, 1, 0). Moving either body means changing its pivot too.
        data->setInBodySpace(hkVector4(-0.5f, 0, 0), hkVector4(1.5f, 1.5f, 0), hkVector4(0, 1, 0), hkVector4(0, 1, 0));
        hinge = new hkpConstraintInstance(door, floor, data);
        data->removeReference();
        system->setName("crate");
        // This order fixes the indices the tests use: floor 0, ball 1, door 2.
        for (hkpRigidBody* b : {floor, ball, door}) {
            system->addRigidBody(b);
            b->removeReference();
        }
        system->addConstraint(hinge);
        hinge->removeReference();
    }
    ~DoorScene() { system->removeReference(); }
};

} // namespace

TEST(PhysicsSystem, MembersKeepTheirOrderAndRemovalAnswersWhetherTheyWereMembers)
{
    DoorScene scene;
    hkpPhysicsSystem& s = *scene.system;
    scene.system->addRigidBody(scene.ball);  // already a member
    ASSERT_EQ(s.getRigidBodies().size(), 3u);
    EXPECT_EQ(s.getRigidBodies()[0], scene.floor);
    EXPECT_EQ(s.getRigidBodies()[2], scene.door);

    // Keeps the ball alive after the system releases it, so the second removal and the count below
    // still have a valid body to work on.
    scene.ball->addReference();
    EXPECT_TRUE(s.removeRigidBody(scene.ball));
    EXPECT_FALSE(s.removeRigidBody(scene.ball));
    // The system's reference and the one added above make 2, and removal leaves 1. A reference
    // taken by the repeated add would show up here as 2.
    EXPECT_EQ(scene.ball->getReferenceCount(), 1);  // the system let go of its reference
    ASSERT_EQ(s.getRigidBodies().size(), 2u);
    EXPECT_EQ(s.getRigidBodies()[1], scene.door);
    scene.ball->removeReference();

    EXPECT_FALSE(s.removeConstraint(nullptr));
    s.removeAll();
    EXPECT_TRUE(s.getRigidBodies().empty());
    EXPECT_TRUE(s.getConstraints().empty());
}

TEST(PhysicsSystem, CloneHasItsOwnBodiesAndConstraintsJoiningThem)
{
    DoorScene scene;
    hkpPhysicsSystem* copy = scene.system->clone();
    ASSERT_EQ(copy->getRigidBodies().size(), 3u);
    ASSERT_EQ(copy->getConstraints().size(), 1u);
    EXPECT_EQ(copy->getName(), "crate");
    // Bodies are compared index by index, so the clone must also keep the source's order.
    for (size_t i = 0; i < 3; ++i) {
        const hkpRigidBody* a = scene.system->getRigidBodies()[i];
        const hkpRigidBody* b = copy->getRigidBodies()[i];
        EXPECT_NE(a, b);
        EXPECT_STREQ(a->getName(), b->getName());
        EXPECT_EQ(a->getMotionType(), b->getMotionType());
        EXPECT_FLOAT_EQ(a->getMass(), b->getMass());
        EXPECT_FLOAT_EQ(a->getFriction(), b->getFriction());
    }
    // Checked against plain numbers as well, since the loop would pass if source and clone were
    // wrong in the same way.
    EXPECT_FLOAT_EQ(copy->getRigidBodies()[1]->getMass(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getRigidBodies()[1]->getFriction(), 0.3f);
    const hkpConstraintInstance* hinge = copy->getConstraints()[0];
    EXPECT_NE(hinge, scene.hinge);
    // The cloned hinge must join the clone's own door (2) and floor (0), with A and B not swapped.
    EXPECT_EQ(hinge->getEntityA(), copy->getRigidBodies()[2]);
    EXPECT_EQ(hinge->getEntityB(), copy->getRigidBodies()[0]);

    // Changing or emptying the clone leaves the source alone, and the other way round.
    copy->getRigidBodies()[1]->setPosition(hkVector4(9, 9, 9));
    EXPECT_FLOAT_EQ(scene.ball->getPosition()(1), 2.0f);
    copy->removeAll();
    EXPECT_EQ(scene.system->getRigidBodies().size(), 3u);
    EXPECT_EQ(scene.system->getConstraints()[0]->getEntityA(), scene.door);
    copy->removeReference();

    // Now the source is emptied first, and the clone's hinge must still reach a living door.
    hkpPhysicsSystem* second = scene.system->clone();
    scene.system->removeAll();
    ASSERT_EQ(second->getConstraints().size(), 1u);
    EXPECT_STREQ(second->getConstraints()[0]->getRigidBodyA()->getName(), "door");
    second->removeReference();
}

TEST(PhysicsData, FindsSystemsAndBodiesByNameAndRootContainerFindsByClass)
{
    DoorScene scene;
    auto* data = new hkpPhysicsData;
    data->addPhysicsSystem(scene.system);
    EXPECT_EQ(data->findPhysicsSystemByName("crate"), scene.system);
    EXPECT_EQ(data->findPhysicsSystemByName("barrel"), nullptr);
    EXPECT_EQ(data->findRigidBodyByName("door"), scene.door);
    EXPECT_EQ(data->findRigidBodyByName("window"), nullptr);

    static const hkClass physicsDataClass("hkpPhysicsData");
    auto* other = new hkpPhysicsData;
    {
        // The inner scope destroys the container before the last reference count is read.
        hkRootLevelContainer root;
        root.add("Scene Data", "hkxScene", nullptr);
        root.add("Physics Data", "ignoredName", data, &physicsDataClass);  // the class's name wins
        root.add("More Physics", "hkpPhysicsData", other);
        EXPECT_EQ(root.findObjectByType("hkpPhysicsData"), data);
        // The second argument resumes the search after that object: starting past data, the next
        // entry of the class is other.
        EXPECT_EQ(root.findObjectByType("hkpPhysicsData", data), other);
        EXPECT_EQ(root.findObjectByType("ignoredName"), nullptr);
        EXPECT_EQ(root.findObjectByType("hkxScene"), nullptr);  // the entry holds no object
        EXPECT_EQ(root.findObjectByName("More Physics"), other);
        // One reference from new and one held by the container.
        EXPECT_EQ(data->getReferenceCount(), 2);
    }
    EXPECT_EQ(data->getReferenceCount(), 1);  // the container let go
    other->removeReference();
    data->removeReference();
}
