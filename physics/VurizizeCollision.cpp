#include "physics/VurizizeCollision.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include <ARTContext.h>

#include "hkpRigidBody.h"

namespace {

// The behaviour kit's say over two parts of one of its bodies. The kit tags
// every part of an agent with the agent's clump + 1 in bits 16-23 of its
// filter word; when the second body carries the first one's tag, the pair
// belongs to one body and the kit decides (a part and its parent, the rig's
// never-collide pairs). Everything else, static geometry among it, passes:
// the world's other filters still have their say.
class ART_hkCollisionFilter : public hkpCollisionFilter {
public:
    explicit ART_hkCollisionFilter(const ART::Context* kit) : m_kit(kit) {}
    using hkpCollisionFilter::isCollisionEnabled;

    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        const hkUint32 fa = a.getCollisionFilterInfo();
        const hkUint32 fb = b.getCollisionFilterInfo();
        if (m_kit == nullptr || (fa >> 16) == 0 || fb <= 0xFFFFu || ((fb >> 16) & 0xFFu) != ((fa >> 16) & 0xFFu))
            return true;
        const auto* bodyA = dynamic_cast<const hkpRigidBody*>(a.getOwner());
        const auto* bodyB = dynamic_cast<const hkpRigidBody*>(b.getOwner());
        if (bodyA == nullptr || bodyB == nullptr)
            return true;
        return m_kit->mayPartsCollide(int((fa >> 16) & 0xFFu) - 1, bodyA, bodyB);
    }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const override { return true; }

private:
    const ART::Context* m_kit;
};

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
        m_behaviorFilter = new ART_hkCollisionFilter(m_kit);
    return true;
}

void VurizizeCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data)
{
    if (manager != nullptr)
        Deliver(data);
}
