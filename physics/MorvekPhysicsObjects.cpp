#include "physics/MorvekPhysicsObjects.h"

#include "physics/MorvekPhysicsManager_Havok.h"

MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager) : m_manager(manager) {}

MorvekPhysicsEntity_Base::~MorvekPhysicsEntity_Base()
{
    if (m_manager)
        m_manager->NotifyEntityDestroyed(this);
}

void MorvekPhysicsEntity_Base::GetTransform(VintraMath::Mat44& out) const
{
    out = m_transform;
}

MorvekPhysicsConstraint_Base::MorvekPhysicsConstraint_Base(MorvekPhysicsManager_Havok* manager) : m_manager(manager) {}

MorvekPhysicsConstraint_Base::~MorvekPhysicsConstraint_Base()
{
    if (m_manager)
        m_manager->NotifyConstraintDestroyed(this);
}

MorvekPhysicsEntityListener::~MorvekPhysicsEntityListener() = default;
MorvekPhysicsConstraintListener::~MorvekPhysicsConstraintListener() = default;
