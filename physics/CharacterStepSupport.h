// What the character's velocity update and its integration step share: the
// smallest squared length they still treat as a direction, and the rigid
// body behind a collidable the character touched.
#pragma once

#include "hkpCollidable.h"
#include "hkpRigidBody.h"

namespace MorvekPhysics::CharacterStep {

inline constexpr float kTiny = 1.1920929e-7f;  // 2^-23

// The rigid body that owns an entity collidable; null for none or a phantom.
inline hkpRigidBody* RigidBodyOf(const hkpCollidable* collidable)
{
    if (collidable == nullptr || collidable->getType() != hkpCollidable::TYPE_ENTITY)
        return nullptr;
    return static_cast<hkpRigidBody*>(collidable->getOwner());
}

} // namespace MorvekPhysics::CharacterStep
