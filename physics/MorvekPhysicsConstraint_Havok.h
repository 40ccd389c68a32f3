// A joint of the kit's world as the engine holds it: one kit constraint
// instance (a chain instance for chains), or one kit spring action, whose
// user data names this constraint back.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

class hkpConstraintInstance;
class hkpSpringAction;
class hkpConstraintData;
class hkReferencedObject;

class MorvekPhysicsConstraint_Havok : public MorvekPhysicsConstraint_Base {
public:
    explicit MorvekPhysicsConstraint_Havok(MorvekPhysicsManager_Havok* manager = nullptr);
    // Leaves its world, lets go of the kit object and of the loaded data it shares.
    ~MorvekPhysicsConstraint_Havok() override;

    bool IsConstraintValid() const override { return true; }
    const char* GetName() const override;  // none for a spring action
    MorvekPhysicsEntity_Base* GetEntityA() const override;
    MorvekPhysicsEntity_Base* GetEntityB() const override;
    // A breakable joint whose data cannot hold, or that broke under load.
    bool IsBroken() const override;
    bool SetMotorTargetRotation(const VintraMath::Quat& rotation) override;  // ragdolls only
    // Limited hinges (through their wrappers) only: a velocity motor with the
    // target and tau, switched on or off; switching it on opens the limits.
    bool SetHingeMotor(bool enable, float velocityTarget, float tau) override;
    // 0 ordinary, 1 continuous (chains only); under the world lock.
    bool SetSolverPriority(int level) override;
    // The same joint between other bodies, in this one's world; none for a spring action.
    MorvekPhysicsConstraint_Base* CloneForEntities(MorvekPhysicsEntity_Base* entityA,
                                                   MorvekPhysicsEntity_Base* entityB) override;
    MorvekPhysicsWorld_Base* GetWorld() const override;

    // The first registered constraint whose name matches ignoring case; none
    // for no name.
    static MorvekPhysicsConstraint_Havok* FindByName(const char* name);
    static void DestroyAll();  // every registered constraint, from the front

    // Takes the caller's reference; the object's user data names this constraint.
    void SetKitInstance(hkpConstraintInstance* instance);
    void SetKitAction(hkpSpringAction* action);
    hkpConstraintInstance* GetKitInstance() const { return m_instance; }
    hkpSpringAction* GetKitAction() const { return m_action; }
    MorvekPhysicsWorld_Havok* GetHavokWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }
    // Loaded physics data the joint came from, one reference held; none for made ones.
    void SetLoadedData(hkReferencedObject* data);
    hkReferencedObject* GetLoadedData() const { return m_loadedData; }

    static MorvekPhysicsConstraint_Havok* FromKitInstance(const hkpConstraintInstance* instance);

private:
    hkpConstraintInstance* m_instance = nullptr;
    hkpSpringAction* m_action = nullptr;
    MorvekPhysicsWorld_Havok* m_world = nullptr;
    hkReferencedObject* m_loadedData = nullptr;
};
