#include "physics/CollisionListeners.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpCollidable.h"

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
