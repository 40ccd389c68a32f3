#include "physics/MorvekPhysicsObjects.h"

#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "hkpRigidBody.h"
#include "hkpWorld.h"

MorvekPhysicsRegistry& MorvekPhysicsRegistry::Get()
{
    static MorvekPhysicsRegistry registry;
    return registry;
}

MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager)
    : m_manager(manager ? manager : MorvekPhysicsManager_Havok::Get())
{
    MorvekPhysicsRegistry::Get().entities.push_back(this);
}

MorvekPhysicsEntity_Base::~MorvekPhysicsEntity_Base()
{
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().entities, this);
    if (m_manager)
        m_manager->NotifyEntityDestroyed(this);
}

void MorvekPhysicsEntity_Base::GetTransform(VintraMath::Mat44& out) const
{
    out = m_transform;
}

MorvekPhysicsEntity_Havok::MorvekPhysicsEntity_Havok(MorvekPhysicsManager_Havok* manager, hkpRigidBody* body)
    : MorvekPhysicsEntity_Base(manager)
{
    SetRigidBody(body);
}

MorvekPhysicsEntity_Havok::~MorvekPhysicsEntity_Havok()
{
    if (m_world)
        m_world->RemoveEntity(this);
    SetRigidBody(nullptr);
}

void MorvekPhysicsEntity_Havok::SetRigidBody(hkpRigidBody* body)
{
    if (m_body) {
        m_body->setUserData(0);
        m_body->removeReference();
    }
    m_body = body;
    if (m_body) {
        m_body->setUserData(reinterpret_cast<hkUlong>(this));
        using namespace MorvekCollisionFlags;
        const uint32_t motion = m_body->getMotionType() == hkpMotion::MOTION_FIXED       ? kStatic
                                : m_body->getMotionType() == hkpMotion::MOTION_KEYFRAMED ? kKeyframed
                                                                                          : kDynamic;
        m_typeFlags = (m_typeFlags & ~(kStatic | kDynamic | kKeyframed)) | motion;
    }
}

MorvekPhysicsEntity_Havok* MorvekPhysicsEntity_Havok::FromRigidBody(const hkpRigidBody* body)
{
    return body ? reinterpret_cast<MorvekPhysicsEntity_Havok*>(body->getUserData()) : nullptr;
}

bool MorvekPhysicsEntity_Havok::IsDynamic() const { return (m_typeFlags & MorvekCollisionFlags::kDynamic) != 0; }
bool MorvekPhysicsEntity_Havok::IsFixed() const { return (m_typeFlags & MorvekCollisionFlags::kStatic) != 0; }
bool MorvekPhysicsEntity_Havok::IsKeyframed() const { return (m_typeFlags & MorvekCollisionFlags::kKeyframed) != 0; }

bool MorvekPhysicsEntity_Havok::SetCollisionFlags(uint32_t flags, bool refresh)
{
    if (flags != m_collisionFlags) {
        m_collisionFlags = flags;
        if (refresh)
            RefreshCollisionFilter();
    }
    return true;
}

void MorvekPhysicsEntity_Havok::RefreshCollisionFilter()
{
    if (m_world && m_body && m_world->GetHavokWorld())
        m_world->GetHavokWorld()->updateCollisionFilterOnEntity(m_body, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK,
                                                               HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
}

MorvekPhysicsConstraint_Base::MorvekPhysicsConstraint_Base(MorvekPhysicsManager_Havok* manager)
    : m_manager(manager ? manager : MorvekPhysicsManager_Havok::Get())
{
    MorvekPhysicsRegistry::Get().constraints.push_back(this);
}

MorvekPhysicsConstraint_Base::~MorvekPhysicsConstraint_Base()
{
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().constraints, this);
    if (m_manager)
        m_manager->NotifyConstraintDestroyed(this);
}

MorvekPhysicsEntityListener::~MorvekPhysicsEntityListener() = default;
MorvekPhysicsConstraintListener::~MorvekPhysicsConstraintListener() = default;
MorvekPhysicsCollisionListenerListener::~MorvekPhysicsCollisionListenerListener() = default;
