// Helpers for the joint tests: bodies without gravity's help, constraints
// added to a world (which then holds them), and world-space readings.
#pragma once

#include "KitTestWorld.h"
#include "hkpConstraintInstance.h"
#include "hkpGenericConstraintData.h"
#include "hkpJointConstraints.h"
#include "hkpSpringAction.h"

#include <cmath>

constexpr hkReal kPi = 3.14159265f;
constexpr hkReal kStep = 1.0f / 60.0f;

// A constraint over the data between a and b (b may be null), added to the
// world; the world holds the only lasting reference, as does the instance for the data.
inline hkpConstraintInstance* addJoint(hkpWorld* world, hkpRigidBody* a, hkpRigidBody* b, hkpConstraintData* data)
{
    auto* c = new hkpConstraintInstance(a, b, data);
    data->removeReference();
    hkpConstraintInstance* added = world->addConstraint(c);
    c->removeReference();
    return added;
}

inline hkVector4 worldPoint(const hkpRigidBody* body, const hkVector4& local)
{
    hkVector4 out;
    body->getTransform().transformPosition(local, out);
    return out;
}

inline hkVector4 worldAxis(const hkpRigidBody* body, int column)
{
    return body->getTransform().getRotation().getColumn(column);
}

inline hkReal distance(const hkVector4& a, const hkVector4& b)
{
    hkVector4 d;
    d.setSub4(a, b);
    return d.length3();
}

// A box body of unit mass (or the given) at the position.
inline hkpRigidBody* addBox(hkpWorld* world, const hkVector4& position, hkReal halfExtent = 0.1f, hkReal mass = 1.0f)
{
    return addBody(world, makeCube(halfExtent), hkpMotion::MOTION_DYNAMIC, position, mass);
}

inline hkpRigidBody* addAnchor(hkpWorld* world, const hkVector4& position)
{
    return addBody(world, makeCube(0.05f), hkpMotion::MOTION_FIXED, position);
}

inline WorldPtr makeWeightlessWorld()
{
    WorldPtr world = makeTestWorld();
    world->setGravity(hkVector4(0, 0, 0));
    return world;
}

// Lets nothing collide: bodies pass through each other.
class NoCollisionFilter : public hkpCollisionFilter {
public:
    using hkpCollisionFilter::isCollisionEnabled;
    bool isCollisionEnabled(const hkpCollidable&, const hkpCollidable&) const override { return false; }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const override { return true; }
};

inline void disableCollisions(hkpWorld* world)
{
    auto* filter = new NoCollisionFilter;
    world->setCollisionFilter(filter);
    filter->removeReference();
}
