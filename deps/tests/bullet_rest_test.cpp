// Bullet (single precision, as the physics layer uses it): a dropped sphere
// settles on a static plane.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>

TEST(BulletPhysics, DroppedSphereRestsAtItsRadiusAbovePlane)
{
    // The world keeps pointers to these four helpers, so they are declared first and outlive it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    // Normal +Y with constant 0 puts the surface at y = 0, so a resting sphere's centre sits at y
    // = 0.5.
    btStaticPlaneShape planeShape(btVector3(0, 1, 0), 0);
    btDefaultMotionState planeMotion;
    // Mass 0 makes the body static.
    btRigidBody plane(btRigidBody::btRigidBodyConstructionInfo(0, &planeMotion, &planeShape));
    world.addRigidBody(&plane);

    const btScalar radius = 0.5f;
    btSphereShape sphereShape(radius);
    btVector3 inertia;
    sphereShape.calculateLocalInertia(1, inertia);
    btDefaultMotionState sphereMotion(btTransform(btQuaternion::getIdentity(), btVector3(0, 3, 0)));
    btRigidBody sphere(btRigidBody::btRigidBodyConstructionInfo(1, &sphereMotion, &sphereShape, inertia));
    world.addRigidBody(&sphere);

    // 300 steps of 1/60 s simulate 5 s; the 2.5 m fall takes about 0.71 s, leaving the rest for
    // settling.
    for (int i = 0; i < 300; ++i)
        world.stepSimulation(1.0f / 60, 4);

    const btVector3 at = sphere.getCenterOfMassPosition();
    EXPECT_NEAR(at.y(), radius, 0.02f);
    EXPECT_NEAR(sphere.getLinearVelocity().length(), 0.0f, 0.05f);

    // The bodies are destroyed before the world, which must not still refer to them.
    world.removeRigidBody(&sphere);
    world.removeRigidBody(&plane);
}
