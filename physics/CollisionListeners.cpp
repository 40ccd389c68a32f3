#include "physics/CollisionListeners.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpCollidable.h"

namespace {

// The kit's side of a filter: it answers through its owner, and outlives
// it only as long as the kit still holds a reference.
class KitFilter : public hkpCollisionFilter {
public:
    explicit KitFilter(const RenCollisionFilter* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    using hkpCollisionFilter::isCollisionEnabled;
    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        return m_owner == nullptr || m_owner->IsCollisionEnabled(a, b);
    }
    bool isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const override
    {
        return m_owner == nullptr || m_owner->IsRayEnabled(input, collidable);
    }

private:
    const RenCollisionFilter* m_owner;
};

} // namespace

MorvekCollisionListener::MorvekCollisionListener()
{
    MorvekPhysicsRegistry::Get().contactListeners.push_back(this);
}

MorvekCollisionListener::~MorvekCollisionListener()
{
    if (m_world)
        m_world->RemoveCollisionListener(this);
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().contactListeners, this);
}

bool MorvekCollisionListener::Init() { return true; }

void MorvekCollisionListener::contactProcessCallback(hkpContactProcessEvent& event)
{
    if (m_world)
        m_world->QueueContactEvent(this, event);
}

RenCollisionFilter::RenCollisionFilter() : m_kitFilter(new KitFilter(this))
{
    MorvekPhysicsRegistry::Get().collisionFilters.push_back(this);
}

RenCollisionFilter::~RenCollisionFilter()
{
    if (m_world)
        m_world->RemoveCollisionFilter(this);
    static_cast<KitFilter*>(m_kitFilter)->Detach();
    m_kitFilter->removeReference();
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().collisionFilters, this);
}

bool RenCollisionFilter::Init() { return true; }

bool RenCollisionFilter::IsCollisionEnabled(const hkpCollidable&, const hkpCollidable&) const { return true; }

bool RenCollisionFilter::IsRayEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const { return true; }
