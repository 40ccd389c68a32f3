#pragma once
// What the animation layer asks of an entity's physics: the walking
// character an entity has and the body that stands beside it, and the
// closest-hit ray the plant solver and the limb collider cast.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekPhysicsCharacter_Base;
class MorvekPhysicsEntity_Base;

namespace Morvek {

// The owner's character proxy and the body held beside it, which casts of
// the entity's own animation pass through; both null for a stale handle or
// an entity without a physics component. False when there is no component.
bool FindOwnerPhysics(RenID owner, MorvekPhysicsCharacter_Base*& proxy, MorvekPhysicsEntity_Base*& skipped);

// A body's world transform, and its velocities (zero for a body the kit does not move).
VintraMath::TQPair BodyTransform(MorvekPhysicsEntity_Base const* body);
inline VintraMath::Vec4 BodyPosition(MorvekPhysicsEntity_Base const* body) { return BodyTransform(body).t; }
VintraMath::Vec4 BodyLinearVelocity(MorvekPhysicsEntity_Base const* body);
VintraMath::Vec4 BodyAngularVelocity(MorvekPhysicsEntity_Base const* body);

struct AnimRayHit {
    VintraMath::Vec4 point;
    VintraMath::Vec4 normal;
    RenID ren = 0;                            // the handle in the hit entity's record
    MorvekPhysicsEntity_Base* body = nullptr;
};

// A closest-hit ray with the words given, passing through the skipped body
// (when given) and the entity (when not 0). A hit counts only when it has an
// entity record and a body.
bool AnimRayCast(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to, uint32_t typeWord, uint32_t collisionWord,
                 MorvekPhysicsEntity_Base* skipped, RenID ignored, const char* name, AnimRayHit& hit);

} // namespace Morvek
