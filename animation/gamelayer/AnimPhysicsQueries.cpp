/*
 * Answers the animation layer's physics questions with plain transforms, vectors and hit records,
 * holding no state between calls. FindOwnerPhysics turns an owner handle into its character and
 * the body beside it, and that body can go straight into AnimRayCast as the one to pass through.
 */
#include "animation/gamelayer/AnimPhysicsQueries.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

namespace Morvek {

bool FindOwnerPhysics(RenID owner, MorvekPhysicsCharacter_Base*& proxy, MorvekPhysicsEntity_Base*& skipped)
{
    proxy = nullptr;
    skipped = nullptr;
    Ren* ren = owner ? RenGetRecord(owner) : nullptr;
    // Comparing the record's own handle with the one asked for turns away a handle whose record
    // now belongs to another entity.
    if (!ren || ren->renID != owner || !ren->physics)
        return false;
    proxy = ren->physics->character;
    skipped = proxy ? proxy->GetAssociatedEntity() : nullptr;
    return true;
}

VintraMath::TQPair BodyTransform(MorvekPhysicsEntity_Base const* body)
{
    VintraMath::Mat44 m;
    body->GetTransform(m);
    VintraMath::TQPair out;
    out.FromMatrix(m);
    out.t.w = 0.0f;
    return out;
}

VintraMath::Vec4 BodyLinearVelocity(MorvekPhysicsEntity_Base const* body)
{
    // A null body gives a null cast and so reads as zero velocity; BodyTransform, by contrast,
    // needs a real body.
    auto const* kit = dynamic_cast<MorvekPhysicsEntity_Havok const*>(body);
    return kit ? kit->GetLinearVelocity() : VintraMath::Vec4(0, 0, 0, 0);
}

VintraMath::Vec4 BodyAngularVelocity(MorvekPhysicsEntity_Base const* body)
{
    auto const* kit = dynamic_cast<MorvekPhysicsEntity_Havok const*>(body);
    return kit ? kit->GetAngularVelocity() : VintraMath::Vec4(0, 0, 0, 0);
}

bool AnimRayCast(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to, uint32_t typeWord, uint32_t collisionWord,
                 MorvekPhysicsEntity_Base* skipped, RenID ignored, const char* name, AnimRayHit& hit)
{
    float const a[4] = {from.x, from.y, from.z, 1.0f};
    float const b[4] = {to.x, to.y, to.z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(a, b, nullptr, typeWord, collisionWord, false, name);
    if (skipped)
        input.ignoredEntities[input.ignoredEntityCount++] = skipped;
    if (ignored)
        MorvekPhysics::CastInput::IgnoreRen(ignored, input, false);
    CollisionSystem::CollisionResult result;
    result.Reset();
    if (!CollisionSystem::RayCastClosest(input, result) || !result.ren || !result.entity)
        return false;
    // hit is written only from here on, so after a miss it still holds what the caller had in it.
    hit.point = VintraMath::Vec4(result.position.x, result.position.y, result.position.z, 0.0f);
    hit.normal = VintraMath::Vec4(result.normal.x, result.normal.y, result.normal.z, 0.0f);
    hit.ren = result.ren->renID;
    hit.body = result.entity;
    return true;
}

} // namespace Morvek
