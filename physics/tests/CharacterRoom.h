// Rooms for walking characters, built in code: fixed boxes for floors,
// walls, ceilings, ledges and ramps, and characters standing in them.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <cmath>

namespace CharacterRoom {

// How far above its floor a standing character rests.
inline constexpr float kStand = MorvekPhysicsCharacter_Havok::kKeepDistance;

// A box of the half extents centred at (x, y, z), turned about the unit axis
// by the angle (radians), fixed unless a motion type is given; already in the
// world.
inline MorvekPhysicsEntity_Havok* TurnedBox(MorvekPhysicsWorld_Havok& world, float x, float y, float z, float hx, float hy,
                                            float hz, const hkVector4& axis, float angle,
                                            hkpMotion::MotionType type = hkpMotion::MOTION_FIXED)
{
    hkpRigidBodyCinfo info;
    auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(x, y, z);
    info.m_rotation = hkQuaternion(axis, angle);
    info.m_motionType = type;
    if (type == hkpMotion::MOTION_DYNAMIC)
        hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, 1.0f, info);
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
    if (type == hkpMotion::MOTION_FIXED)
        entity->SetTypeFlags(MorvekCollisionFlags::kStatic);
    else if (type == hkpMotion::MOTION_KEYFRAMED)
        entity->SetTypeFlags(MorvekCollisionFlags::kKeyframed);
    world.AddEntity(entity);
    return entity;
}

// The same box turned about z.
inline MorvekPhysicsEntity_Havok* Box(MorvekPhysicsWorld_Havok& world, float x, float y, float z, float hx, float hy, float hz,
                                      float turnAboutZ = 0.0f, hkpMotion::MotionType type = hkpMotion::MOTION_FIXED)
{
    return TurnedBox(world, x, y, z, hx, hy, hz, hkVector4(0.0f, 0.0f, 1.0f), turnAboutZ, type);
}

// A dynamic cube of the half extent centred at (x, y, z) as the one body of
// the entity's physics component, which it activates. A mass of 0 keeps the
// cube's own (a density of 1).
inline MorvekPhysicsEntity_Havok* DynamicBodyOf(MorvekPhysicsWorld_Havok& world, Morvek::PhysicsComp& comp, uint32_t owner,
                                                float x, float y, float z, float half, float mass = 0.0f)
{
    MorvekPhysicsEntity_Havok* body = Box(world, x, y, z, half, half, half, 0.0f, hkpMotion::MOTION_DYNAMIC);
    body->SetTypeFlags(MorvekCollisionFlags::kDynamic);
    if (mass > 0.0f)
        body->SetMass(mass);
    body->owner = owner;
    body->SetCollisionTypeCountData(comp.typeCounts);
    comp.bodies.push_back({body, 1u, -1, 1});
    comp.Activate();
    return body;
}

// A floor whose top is at y = 0 over |x|, |z| < 20. The room gets the game's
// collision filter with it, so type and collision words decide what meets
// what (the manager's shut-down destroys the filter).
inline MorvekPhysicsEntity_Havok* Floor(MorvekPhysicsWorld_Havok& world)
{
    auto* filter = new RenCollisionFilter;
    filter->Initialize();
    world.AddCollisionFilter(filter);
    return Box(world, 0.0f, -0.5f, 0.0f, 20.0f, 0.5f, 20.0f);
}

// A ledge of the height whose near face is at x = nearX, running to +x.
inline MorvekPhysicsEntity_Havok* Ledge(MorvekPhysicsWorld_Havok& world, float nearX, float height)
{
    return Box(world, nearX + 5.0f, height * 0.5f, 0.0f, 5.0f, height * 0.5f, 5.0f);
}

// A flight of steps of the rise and the run going up towards +x, the first
// one's near face at x = nearX; the top step runs on 5 beyond the last rise.
inline void Stairs(MorvekPhysicsWorld_Havok& world, float nearX, int steps, float rise, float run)
{
    for (int i = 0; i < steps; ++i) {
        const float start = nearX + float(i) * run, end = nearX + float(steps - 1) * run + 5.0f;
        const float top = float(i + 1) * rise;
        Box(world, 0.5f * (start + end), 0.5f * top, 0.0f, 0.5f * (end - start), 0.5f * top, 5.0f);
    }
}

// A ramp rising towards +x at the angle, its surface through (x, 0, 0) at its middle.
inline MorvekPhysicsEntity_Havok* Ramp(MorvekPhysicsWorld_Havok& world, float x, float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    const float half = 0.5f;  // thickness
    return Box(world, x + half * std::sin(a), -half * std::cos(a), 0.0f, 6.0f, half, 5.0f, a);
}

// A default character (1.6 high, radius 0.48) standing with its base at the point.
inline MorvekPhysicsCharacter_Havok* Walker(MorvekPhysicsWorld_Havok& world, float x, float y, float z)
{
    auto* character = new MorvekPhysicsCharacter_Havok;
    character->CreateCapsule(nullptr, VintraMath::Vec4(x, y, z, 0.0f), &world);
    character->RefreshSupportInfo();
    return character;
}

// One update of a walk at the horizontal velocity (vx, vz): the character
// keeps its fall while nothing holds it up, then the world steps.
inline void WalkStep(MorvekPhysicsWorld_Havok& world, MorvekPhysicsCharacter_Havok& character, float vx, float vz, float dt)
{
    VintraMath::Vec4 v;
    character.GetLinearVelocity(v);
    const float fall = character.GetSupportInfo(nullptr, nullptr, nullptr, nullptr, nullptr) ? 0.0f : v.y - 9.8f * dt;
    character.SetLinearVelocity(VintraMath::Vec4(vx, fall, vz, 0.0f));
    character.Update(dt, nullptr);
    world.Step(dt, false);
}

inline VintraMath::Vec4 PositionOf(const MorvekPhysicsCharacter_Base& character)
{
    VintraMath::Vec4 p;
    character.GetPosition(p);
    return p;
}

} // namespace CharacterRoom
