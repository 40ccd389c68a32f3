// Stepping a world: bodies fall, come to rest on what holds them, and the
// same scene always gives the same result.
#include "KitTestWorld.h"

#include "hkpPlaneShape.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a fresh world for each scene, adds bodies through the helpers of KitTestWorld.h, steps it
// and reads positions, velocities or raw transforms back. Most scenes let bodies fall on a plane
// or mesh at height 0 and check where they stop. Others pin down the rules of the step calls and
// the reference counts around adding and removing a body. The body pointers are used only while
// their world is alive.
TEST(KitWorldStep, DroppedSpheresRestAtTheirRadiusOnAPlane)
{
    for (const hkReal radius : {0.1f, 0.5f, 1.0f}) {
        SCOPED_TRACE(radius);
        WorldPtr world = makeTestWorld();
        addGroundPlane(world.get());
        hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(radius), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 3, 0));
        stepWorld(world.get(), 120);
        // The plane lies at height 0, so the centre of a resting sphere is one radius above it.
        EXPECT_NEAR(sphere->getPosition()(1), radius, 0.005f);
        EXPECT_NEAR(sphere->getPosition()(0), 0.0f, 0.005f);
    }
}

// The final transforms of a small pile, as raw bytes.
std::vector<unsigned char> runPile()
{
    // The world belongs to this call, so a second run starts from nothing the first one left.
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    std::vector<hkpRigidBody*> bodies;
    for (int i = 0; i < 6; ++i) {
        // Small sideways offsets make the bodies land off centre and knock each other about; body
        // 3, for example, starts at (0.3, 4.3, 0).
        const hkVector4 at(0.3f * static_cast<hkReal>(i % 2), 1.0f + 1.1f * static_cast<hkReal>(i), 0.2f * static_cast<hkReal>(i % 3));
        // The casts give both arms one type, since a box pointer and a sphere pointer do not
        // convert to each other.
        hkpShape* shape = i % 2 ? static_cast<hkpShape*>(new hkpBoxShape(hkVector4(0.5f, 0.4f, 0.3f), 0.0f))
                                : static_cast<hkpShape*>(new hkpSphereShape(0.45f));
        bodies.push_back(addBody(world.get(), shape, hkpMotion::MOTION_DYNAMIC, at));
    }
    stepWorld(world.get(), 200);
    // The transforms are copied out before the world goes out of scope.
    std::vector<unsigned char> bytes;
    for (const hkpRigidBody* b : bodies) {
        const hkTransform& t = b->getTransform();
        const auto* p = reinterpret_cast<const unsigned char*>(&t);
        bytes.insert(bytes.end(), p, p + sizeof t);
    }
    return bytes;
}

TEST(KitWorldStep, TwoRunsOfOneSceneGiveBitIdenticalTransforms)
{
    const std::vector<unsigned char> first = runPile();
    const std::vector<unsigned char> second = runPile();
    // Must stop the test on a mismatch, because memcmp reads first.size() bytes from both buffers.
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, not values: a change in the last digit fails, and so does 0.0 against -0.0.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size()));
}

TEST(KitWorldStep, EveryShapeKindFallsOntoTheGroundAndStops)
{
    // One body per shape kind the engine builds, dropped on a plane; each must
    // end up resting above it, not through it and not still moving.
    const float tetra[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    // Five points of three floats each. The last, (1, 1, 1), lies outside the tetrahedron of the
    // other four, so it is a corner of the hull too.
    hkStridedVertices sv;
    sv.m_vertices = tetra;
    sv.m_numVertices = 5;
    hkGeometry hull;
    hkArray<hkVector4> planes;
    // Fills planes, which the convex vertices shape takes together with the points.
    hkGeometryUtility::createConvexGeometry(sv, hull, planes);
    // These two serve as children of the translate, transform and list shapes below.
    auto* sphere = new hkpSphereShape(0.3f);
    auto* box = new hkpBoxShape(hkVector4(0.3f, 0.2f, 0.4f), 0.0f);
    const hkpShape* listChildren[] = {sphere, box};
    struct Case {
        const char* name;
        hkpShape* shape;
    } cases[] = {
        {"sphere", new hkpSphereShape(0.3f)},
        {"box", new hkpBoxShape(hkVector4(0.3f, 0.2f, 0.4f), 0.0f)},
        {"capsule", new hkpCapsuleShape(hkVector4(-0.3f, 0, 0), hkVector4(0.3f, 0, 0), 0.2f)},
        {"cylinder", new hkpCylinderShape(hkVector4(0, -0.3f, 0), hkVector4(0, 0.3f, 0), 0.25f)},
        {"convex vertices", new hkpConvexVerticesShape(sv, planes)},
        {"convex translate", new hkpConvexTranslateShape(sphere, hkVector4(0, 0.5f, 0))},
        {"convex transform", new hkpConvexTransformShape(box, hkTransform(hkQuaternion(hkVector4(0, 0, 1), 0.6f), hkVector4(0.1f, 0, 0)))},
        {"transform", new hkpTransformShape(box, hkTransform(hkQuaternion(hkVector4(1, 0, 0), 0.3f), hkVector4(0, 0, 0)))},
        {"list", new hkpListShape(listChildren, 2)},
    };
    // Dropped only after the wrapping shapes are built, as those go on using the children in the
    // loop.
    sphere->removeReference();
    box->removeReference();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldPtr world = makeTestWorld();
        addGroundPlane(world.get());
        // The shape is used again after addBody, so the loop takes a reference of its own and
        // gives it back at the end of the pass.
        c.shape->addReference();
        hkpRigidBody* body = addBody(world.get(), c.shape, hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0));
        stepWorld(world.get(), 300);
        hkAabb bounds;
        // Measuring the lowest point of the bounds works for any shape, also where the body's
        // origin is not at the shape's centre, as with the sphere shifted by 0.5.
        c.shape->getAabb(body->getTransform(), 0.0f, bounds);
        EXPECT_NEAR(bounds.m_min(1), 0.0f, 0.06f);
        EXPECT_LT(body->getLinearVelocity().length3(), 0.05f);
        c.shape->removeReference();
    }
}

TEST(KitWorldStep, DynamicBoxRestsOnAFixedMeshTree)
{
    auto* mesh = new hkpSimpleMeshShape(0.0f);
    for (const hkVector4& v : {hkVector4(-5, 0, -5), hkVector4(5, 0, -5), hkVector4(5, 0, 5), hkVector4(-5, 0, 5)})
        mesh->m_vertices.pushBack(v);
    // Indices follow the order of the pushes above. Both triangles are wound so that their normals
    // point up, towards the falling box.
    mesh->m_triangles.pushBack({0, 2, 1});
    mesh->m_triangles.pushBack({0, 3, 2});
    // The tree code is built from the mesh, so all vertices and triangles must be in place first.
    hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
    auto* tree = new hkpMoppBvTreeShape(mesh, code);
    mesh->removeReference();
    code->removeReference();
    WorldPtr world = makeTestWorld();
    addBody(world.get(), tree, hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpRigidBody* box = addBody(world.get(), new hkpBoxShape(hkVector4(0.5f, 0.5f, 0.5f), 0.0f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0));
    stepWorld(world.get(), 180);
    // Half the box's height above a mesh at height 0.
    EXPECT_NEAR(box->getPosition()(1), 0.5f, 0.02f);
}

TEST(KitWorldStep, ZeroOrNegativeStepMovesNothing)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 3, 0));
    world->stepDeltaTime(0.0f);
    world->stepDeltaTime(-0.1f);
    // An exact comparison, because such a step must not touch the position at all. The positive
    // step after it shows that the world still runs.
    EXPECT_EQ(sphere->getPosition()(1), 3.0f);
    world->stepDeltaTime(0.1f);
    EXPECT_LT(sphere->getPosition()(1), 3.0f);
}

TEST(KitWorldStep, MultithreadedEntriesStepOnTheCallingThread)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 3, 0));
    world->initMtStep(0.5f);
    EXPECT_EQ(HK_STEP_RESULT_SUCCESS, world->stepProcessMt());
    // The body must still be at its start after stepProcessMt; the result is looked at once
    // finishMtStep has run. A velocity of -4.9 after 0.5 seconds corresponds to a gravity of -9.8.
    EXPECT_EQ(sphere->getPosition()(1), 3.0f);
    world->finishMtStep();
    EXPECT_NEAR(sphere->getLinearVelocity()(1), -4.9f, 1e-3f);
}

TEST(KitWorldStep, AddingABodyTwiceIsRefusedAndRemovingReleasesIt)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpSphereShape(1.0f);
    auto* body = new hkpRigidBody(info);
    // The body keeps the shape from here on, so the reference from new is given back.
    info.m_shape->removeReference();
    EXPECT_EQ(body, world->addEntity(body));
    // One reference from new and one held by the world. The refused second add must leave the
    // entity count at 1, and removal brings the references back to 1.
    EXPECT_EQ(2, body->getReferenceCount());
    EXPECT_EQ(nullptr, world->addEntity(body));
    EXPECT_EQ(1, world->getNumEntities());
    EXPECT_TRUE(world->removeEntity(body));
    EXPECT_FALSE(world->removeEntity(body));
    EXPECT_EQ(1, body->getReferenceCount());
    EXPECT_EQ(nullptr, body->getWorld());
    // Gives up the last reference, so the body must not be used after this.
    body->removeReference();
}

} // namespace
