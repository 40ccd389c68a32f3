#include "physics/VurizizeCollision.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

namespace {

// The behaviour runtime's own kit filter. The ragdolls it poses take their
// collisions from the world's other filters, so it lets every pair and every
// ray through.
class ART_hkCollisionFilter : public hkpNullCollisionFilter {};

uint32_t RenOf(const MorvekPhysicsEntity_Base* entity, const MorvekPhysicsPhantomObject* character)
{
    if (entity)
        return entity->owner;
    return character ? character->owner : 0u;
}

} // namespace

VurizizeCollisionFilter::~VurizizeCollisionFilter()
{
    // Out of the world's list while this filter still answers with its kit filter.
    if (MorvekPhysicsWorld_Havok* world = GetWorld())
        world->RemoveCollisionFilter(this);
    if (m_behaviorFilter) {
        MorvekPhysicsWorldLock hold(GetWorld());
        m_behaviorFilter->removeReference();
        m_behaviorFilter = nullptr;
    }
}

bool VurizizeCollisionFilter::Initialize()
{
    if (m_behaviorFilter == nullptr)
        m_behaviorFilter = new ART_hkCollisionFilter;
    return true;
}

void VurizizeCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data)
{
    if (agent == nullptr)
        return;
    VurizizeParamOverrides overrides;
    overrides.b[0] = value;
    overrides.a[0] = data.speed;
    overrides.vectors[0] = VintraMath::Vec4(data.position[0], data.position[1], data.position[2], 1.0f);
    overrides.c[0] = RenOf(data.otherEntity, data.otherCharacter);
    overrides.c[1] = RenOf(data.ownEntity, data.ownCharacter);
    for (const VurizizeAgent::Receiver& receiver : agent->receivers)
        if (receiver)
            receiver(VurizizeAgent::kContactMessage, overrides, data);
}
