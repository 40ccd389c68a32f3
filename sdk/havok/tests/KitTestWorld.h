// A small world for the kit's tests: the engine's settings (8 iterations,
// gravity -9.8) and helpers that make bodies of any shape.
#pragma once

#include "hkpCompoundShapes.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"

#include <memory>

struct WorldDeleter {
    void operator()(hkpWorld* w) const { w->removeReference(); }
};
using WorldPtr = std::unique_ptr<hkpWorld, WorldDeleter>;

inline WorldPtr makeTestWorld()
{
    hkpWorldCinfo info;
    info.setupSolverInfo(hkpWorldCinfo::SOLVER_TYPE_8ITERS_HARD);
    info.setBroadPhaseWorldSize(10000.0f);
    info.m_gravity.set(0, -9.8f, 0);
    return WorldPtr(new hkpWorld(info));
}

// A body of the shape (the body takes its own reference; the caller's is dropped),
// added to the world, which then holds the only lasting reference. Also used
// by the kit's benchmarks.
inline hkpRigidBody* addBody(hkpWorld* world, hkpShape* shape, hkpMotion::MotionType type, const hkVector4& position,
                             hkReal mass = 1.0f, const hkQuaternion& rotation = hkQuaternion())
{
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = position;
    info.m_rotation = rotation;
    info.m_motionType = type;
    if (type == hkpMotion::MOTION_DYNAMIC)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, mass, info);
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    world->addEntity(body);
    body->removeReference();
    return body;
}

// A cube of the half extent with no convex radius: its faces lie at ±halfExtent.
inline hkpShape* makeCube(hkReal halfExtent)
{
    return new hkpBoxShape(hkVector4(halfExtent, halfExtent, halfExtent), 0.0f);
}

inline hkpRigidBody* addGroundPlane(hkpWorld* world)
{
    return addBody(world, new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(100, 1, 100)),
                   hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
}

inline void stepWorld(hkpWorld* world, int steps, hkReal dt = 1.0f / 60.0f)
{
    for (int i = 0; i < steps; ++i)
        world->stepDeltaTime(dt);
}
