// Physics entities and constraints as the rest of the game holds them, and
// the listeners the physics manager tells when they are made and destroyed.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

class MorvekPhysicsManager_Havok;

// A body of the physics world. Destroying it tells its manager's entity
// listeners first.
class MorvekPhysicsEntity_Base {
public:
    explicit MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager = nullptr);
    virtual ~MorvekPhysicsEntity_Base();
    MorvekPhysicsEntity_Base(const MorvekPhysicsEntity_Base&) = delete;
    MorvekPhysicsEntity_Base& operator=(const MorvekPhysicsEntity_Base&) = delete;

    virtual void GetTransform(VintraMath::Mat44& out) const;  // the body's world transform
    void SetTransform(const VintraMath::Mat44& transform) { m_transform = transform; }
    // Binds the body to its owner component's per-type body counters.
    virtual void SetCollisionTypeCountData(int* counters) { m_typeCounts = counters; }
    int* GetCollisionTypeCountData() const { return m_typeCounts; }

    uint32_t owner = 0;  // handle of the owning entity, set by whoever creates the body

private:
    MorvekPhysicsManager_Havok* m_manager;
    VintraMath::Mat44 m_transform;
    int* m_typeCounts = nullptr;
};

// A body of the kit's world: it carries the collision material of its collidable.
class MorvekPhysicsEntity_Havok : public MorvekPhysicsEntity_Base {
public:
    using MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base;
    void SetCollisionMaterial(uint32_t material) { m_collisionMaterial = material; }
    uint32_t GetCollisionMaterial() const { return m_collisionMaterial; }

private:
    uint32_t m_collisionMaterial = 0;
};

// A constraint between bodies. Destroying it tells its manager's constraint
// listeners first.
class MorvekPhysicsConstraint_Base {
public:
    explicit MorvekPhysicsConstraint_Base(MorvekPhysicsManager_Havok* manager = nullptr);
    virtual ~MorvekPhysicsConstraint_Base();
    MorvekPhysicsConstraint_Base(const MorvekPhysicsConstraint_Base&) = delete;
    MorvekPhysicsConstraint_Base& operator=(const MorvekPhysicsConstraint_Base&) = delete;

private:
    MorvekPhysicsManager_Havok* m_manager;
};

class MorvekPhysicsEntityListener {
public:
    virtual ~MorvekPhysicsEntityListener();
    virtual void EntityCreated(MorvekPhysicsEntity_Base*) {}
    virtual void EntityDestroyed(MorvekPhysicsEntity_Base*) {}
};

class MorvekPhysicsConstraintListener {
public:
    virtual ~MorvekPhysicsConstraintListener();
    virtual void ConstraintCreated(MorvekPhysicsConstraint_Base*) {}
    virtual void ConstraintDestroyed(MorvekPhysicsConstraint_Base*) {}
};
