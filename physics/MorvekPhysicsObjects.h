// Physics entities and constraints as the rest of the game holds them, and
// the listeners the physics manager tells when they are made and destroyed.
#pragma once

class MorvekPhysicsManager_Havok;

// A body of the physics world. Destroying it tells its manager's entity
// listeners first.
class MorvekPhysicsEntity_Base {
public:
    explicit MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager = nullptr);
    virtual ~MorvekPhysicsEntity_Base();
    MorvekPhysicsEntity_Base(const MorvekPhysicsEntity_Base&) = delete;
    MorvekPhysicsEntity_Base& operator=(const MorvekPhysicsEntity_Base&) = delete;

private:
    MorvekPhysicsManager_Havok* m_manager;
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
