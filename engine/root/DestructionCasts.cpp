#include "engine/root/DestructionCasts.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMSweptShape.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <algorithm>

using namespace Morvek;

// A ray takes the nearest destructible hit of its segment (the collision
// system has already cut the segment at the world's hit); a swept body its
// nearest hits, up to the room the caller has.
void BindDestructionCasts(CollisionSystem::Hooks& hooks)
{
    hooks.destructibleRay = [](const MorvekPhysics::CastInput& input, uint32_t kinds, CollisionSystem::DestructibleHit& hit) {
        RenID owner = kNoRen;
        if (!gpDMMManager || !DMMCastRay(gpDMMManager, input, &hit.position, &hit.normal, &hit.distance, &owner, kinds))
            return false;
        hit.contactPoint = hit.position;
        hit.renId = owner;
        return true;
    };
    hooks.destructibleShape = [](const MorvekPhysics::CastInput& input, CollisionSystem::DestructibleHit* hits, int capacity) {
        constexpr int kMaxShapeHits = 32;
        MorvekPhysics::CastHit found[kMaxShapeHits];
        Ren* objects[kMaxShapeHits] = {};
        uint32_t count = 0;
        const uint32_t room = uint32_t(std::clamp(capacity, 0, kMaxShapeHits));
        if (!gpDMMManager || !DMMCastSweptShape(gpDMMManager, input, found, objects, room, &count))
            return 0;
        for (uint32_t i = 0; i < count; ++i) {
            CollisionSystem::DestructibleHit& h = hits[i];
            h = CollisionSystem::DestructibleHit();
            h.position = found[i].position;
            h.contactPoint = found[i].contactPoint;
            h.normal = found[i].normal;
            h.distance = VintraMath::Vec3Dist(&found[i].position.x, &input.from.x);
            h.renId = objects[i] ? objects[i]->renID : kNoRen;
        }
        return int(count);
    };
}
