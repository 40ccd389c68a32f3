// The physics kit's rigid bodies: description, motion types, mass and
// inertia, velocities and their 8-bit speed limits, forces and impulses,
// activation, and the listeners a body can carry.
#pragma once

#include "hkpCollidable.h"

class hkpCollisionListener;
class hkpEntity;
class hkpConstraintInstance;
class hkpRigidBody;
struct hkpBodyBackend;

// Motion type codes.
class hkpMotion {
public:
    enum MotionType : int {
        MOTION_INVALID = 0,
        MOTION_DYNAMIC = 1,
        MOTION_KEYFRAMED = 6,
        MOTION_FIXED = 7,
        MOTION_THIN_BOX_INERTIA = 8,  // dynamic; the loader may cap such a body's spin
    };

    explicit hkpMotion(const hkpRigidBody* body) : m_body(body) {}
    MotionType getType() const;
    // Velocity of the body at a world point: linear + angular × (point − centre of mass).
    void getPointVelocity(const hkVector4& point, hkVector4& velocityOut) const;

private:
    const hkpRigidBody* m_body;
};

// Collidable quality codes (how carefully fast bodies are kept from tunnelling).
enum hkpCollidableQualityType : int {
    HK_COLLIDABLE_QUALITY_INVALID = -1,
    HK_COLLIDABLE_QUALITY_FIXED = 0,
    HK_COLLIDABLE_QUALITY_KEYFRAMED = 1,
    HK_COLLIDABLE_QUALITY_DEBRIS = 2,
    HK_COLLIDABLE_QUALITY_MOVING = 3,
    HK_COLLIDABLE_QUALITY_CRITICAL = 4,
    HK_COLLIDABLE_QUALITY_BULLET = 5,
};

enum hkpEntityActivation : int { HK_ENTITY_ACTIVATION_DO_NOT_ACTIVATE = 0, HK_ENTITY_ACTIVATION_DO_ACTIVATE = 1 };

// How a body decides it may sleep.
enum hkpDeactivatorType : int { DEACTIVATOR_INVALID = 0, DEACTIVATOR_NEVER = 1, DEACTIVATOR_SPATIAL = 2 };

struct hkpRigidBodyCinfo {
    const hkpShape* m_shape = nullptr;
    hkVector4 m_position;
    hkQuaternion m_rotation;
    hkVector4 m_linearVelocity;
    hkVector4 m_angularVelocity;
    hkMatrix3 m_inertiaTensor;           // body space, about the centre of mass
    hkVector4 m_centerOfMass;            // body space
    hkReal m_mass = 1.0f;
    hkReal m_linearDamping = 0.0f;
    hkReal m_angularDamping = 0.05f;
    hkReal m_friction = 0.5f;
    hkReal m_restitution = 0.4f;
    hkReal m_maxLinearVelocity = 200.0f;
    hkReal m_maxAngularVelocity = 200.0f;
    hkReal m_allowedPenetrationDepth = -1.0f;
    hkpMotion::MotionType m_motionType = hkpMotion::MOTION_DYNAMIC;
    hkpCollidableQualityType m_qualityType = HK_COLLIDABLE_QUALITY_INVALID;
    hkpDeactivatorType m_deactivatorType = DEACTIVATOR_SPATIAL;
    hkUint32 m_collisionFilterInfo = 0;
};

// Told when a body goes to sleep and when it wakes.
class hkpEntityActivationListener {
public:
    virtual ~hkpEntityActivationListener() = default;
    virtual void entityDeactivatedCallback(hkpEntity* entity) = 0;
    virtual void entityActivatedCallback(hkpEntity* entity) = 0;
};

// Told when a body joins or leaves a world and when it is deleted.
class hkpEntityListener {
public:
    virtual ~hkpEntityListener() = default;
    virtual void entityAddedCallback(hkpEntity*) {}
    virtual void entityRemovedCallback(hkpEntity*) {}
    virtual void entityDeletedCallback(hkpEntity*) {}
};

// The kit's table of 256 speeds that an 8-bit speed limit indexes: entry 0 is
// 0, entry 1 is 0.01, rising strictly to 1,000,000 at entry 255.
class hkUFloat8 {
public:
    static const float* getTable();
    static hkUint8 encode(float value);  // the entry at or just above value (1 at most for value <= 0.01, 255 at most)
};

class hkpEntity : public hkpWorldObject {
public:
    hkpEntity() : hkpWorldObject(hkpCollidable::TYPE_ENTITY) {}
    ~hkpEntity() override;

    void addEntityActivationListener(hkpEntityActivationListener* listener);
    void removeEntityActivationListener(hkpEntityActivationListener* listener);
    void addEntityListener(hkpEntityListener* listener);
    void removeEntityListener(hkpEntityListener* listener);
    void addCollisionListener(hkpCollisionListener* listener);   // hears this body's contacts
    void removeCollisionListener(hkpCollisionListener* listener);
    const hkArray<hkpCollisionListener*>& getCollisionListeners() const { return m_collisionListeners; }

    // The constraints of the body's world that hold it, in the order they
    // joined the world (none out of a world).
    int getNumConstraints() const;
    hkpConstraintInstance* getConstraint(int i) const;  // null outside the count

    bool isActive() const { return m_active; }  // awake in a world (false out of one)
    void activate();                            // wakes the body now
    void requestDeactivation();                 // puts the body to sleep now

protected:
    friend class hkpWorld;
    friend struct hkpWorldBackend;
    void setActiveState(bool active);  // tells the activation listeners when it changes

    hkArray<hkpEntityActivationListener*> m_activationListeners;
    hkArray<hkpEntityListener*> m_entityListeners;
    hkArray<hkpCollisionListener*> m_collisionListeners;
    bool m_active = false;
};

class hkpRigidBody : public hkpEntity {
public:
    explicit hkpRigidBody(const hkpRigidBodyCinfo& info);
    ~hkpRigidBody() override;

    void getCinfo(hkpRigidBodyCinfo& info) const;  // a description that builds an equal body
    hkpRigidBody* clone() const;                   // same shape (shared), same state, in no world

    // Placement of the body's origin.
    const hkTransform& getTransform() const;
    void setTransform(const hkTransform& t);
    const hkVector4& getPosition() const { return getTransform().getTranslation(); }
    void setPosition(const hkVector4& p);
    const hkQuaternion& getRotation() const;
    void setRotation(const hkQuaternion& q);
    void setPositionAndRotation(const hkVector4& p, const hkQuaternion& q);

    const hkpShape* getShape() const { return m_collidable.getShape(); }
    void setShape(const hkpShape* shape);  // takes a reference; mass properties are kept

    hkpMotion* getMotion() { return &m_motion; }
    const hkpMotion* getMotion() const { return &m_motion; }
    hkpMotion::MotionType getMotionType() const { return m_motionType; }
    // Fixed, keyframed or dynamic; activation asks to wake the body, the filter check re-filters its pairs.
    void setMotionType(hkpMotion::MotionType type, hkpEntityActivation activation = HK_ENTITY_ACTIVATION_DO_ACTIVATE,
                       bool fullFilterCheck = true);
    bool isFixed() const { return m_motionType == hkpMotion::MOTION_FIXED; }
    bool isFixedOrKeyframed() const { return m_motionType == hkpMotion::MOTION_FIXED || m_motionType == hkpMotion::MOTION_KEYFRAMED; }
    // Moved by forces: every motion type but fixed, keyframed and invalid (the inertia kinds among them).
    bool isDynamic() const { return !isFixedOrKeyframed() && m_motionType != hkpMotion::MOTION_INVALID; }
    void setDeactivator(hkpDeactivatorType type) { m_deactivatorType = type; }
    hkpDeactivatorType getDeactivatorType() const { return m_deactivatorType; }

    // Critical and bullet qualities keep fast bodies from passing through others within a step.
    hkpCollidableQualityType getQualityType() const { return static_cast<hkpCollidableQualityType>(m_collidable.getQualityType()); }
    void setQualityType(hkpCollidableQualityType type);
    hkUint32 getCollisionFilterInfo() const { return m_collidable.getCollisionFilterInfo(); }
    void setCollisionFilterInfo(hkUint32 info) { m_collidable.setCollisionFilterInfo(info); }

    // Mass properties (a fixed or keyframed body moves as if its mass were infinite).
    hkReal getMass() const { return m_mass; }
    hkReal getMassInv() const { return m_mass > 0 ? 1.0f / m_mass : 0.0f; }
    void setMass(hkReal mass);
    const hkVector4& getCenterOfMassLocal() const { return m_centerOfMassLocal; }
    void setCenterOfMassLocal(const hkVector4& centerOfMass);  // the body's origin stays where it is
    void getCenterOfMassInWorld(hkVector4& out) const;
    void getInertiaLocal(hkMatrix3& out) const { out = m_inertiaLocal; }
    void setInertiaLocal(const hkMatrix3& inertia);          // any symmetric positive-definite tensor
    void getInertiaInvLocal(hkMatrix3& out) const { out = m_inertiaInvLocal; }
    void setInertiaInvLocal(const hkMatrix3& inertiaInv);
    void getInertiaWorld(hkMatrix3& out) const;
    void getInertiaInvWorld(hkMatrix3& out) const;

    // Material and damping.
    hkReal getFriction() const { return m_friction; }
    void setFriction(hkReal f);
    hkReal getRestitution() const { return m_restitution; }
    void setRestitution(hkReal r);
    hkReal getLinearDamping() const { return m_linearDamping; }
    void setLinearDamping(hkReal d);
    hkReal getAngularDamping() const { return m_angularDamping; }
    void setAngularDamping(hkReal d);

    // Velocities of the centre of mass; ignored by a fixed body.
    const hkVector4& getLinearVelocity() const;
    void setLinearVelocity(const hkVector4& v);
    const hkVector4& getAngularVelocity() const;
    void setAngularVelocity(const hkVector4& w);
    void getPointVelocity(const hkVector4& point, hkVector4& out) const { m_motion.getPointVelocity(point, out); }
    // While a step reports its contacts: the velocity at a world point the
    // body had when the step found its contacts, before the solver resolved
    // them (for a dynamic body); otherwise getPointVelocity.
    void getPointVelocityAtContact(const hkVector4& point, hkVector4& out) const;

    // Speed limits, stored as 8-bit entries of hkUFloat8's table.
    hkReal getMaxLinearVelocity() const { return hkUFloat8::getTable()[m_maxLinearVelocity]; }
    void setMaxLinearVelocity(hkReal v) { m_maxLinearVelocity = hkUFloat8::encode(v); }
    hkReal getMaxAngularVelocity() const { return hkUFloat8::getTable()[m_maxAngularVelocity]; }
    void setMaxAngularVelocity(hkReal v) { m_maxAngularVelocity = hkUFloat8::encode(v); }
    hkUint8 getMaxLinearVelocityPacked() const { return m_maxLinearVelocity; }
    hkUint8 getMaxAngularVelocityPacked() const { return m_maxAngularVelocity; }

    // A force or torque acting over deltaTime is applied at once as its impulse; each wakes the body.
    void applyVuror(hkReal deltaTime, const hkVector4& force);
    void applyVuror(hkReal deltaTime, const hkVector4& force, const hkVector4& point);
    void applyTorque(hkReal deltaTime, const hkVector4& torque);
    void applyLinearImpulse(const hkVector4& impulse);
    void applyPointImpulse(const hkVector4& impulse, const hkVector4& point);
    void applyAngularImpulse(const hkVector4& impulse);

    hkpBodyBackend* getBackend() const { return m_backend; }  // the layer's own use

private:
    friend class hkpWorld;
    friend struct hkpWorldBackend;
    void syncFromBackend() const;                // refreshes the cached transform after the simulation moved the body
    void rebuildBackend(const hkTransform& placement);  // shape, frame, mass and placement anew
    void applyQuality();                                // sweeps fast critical and bullet bodies
    void pushTransformToBackend(const hkTransform& t);
    void changeShapeInWorld(const hkpShape* shape, const hkTransform& placement);  // setShape for a body in a world

    hkpMotion m_motion{this};
    hkpMotion::MotionType m_motionType = hkpMotion::MOTION_DYNAMIC;
    hkpDeactivatorType m_deactivatorType = DEACTIVATOR_SPATIAL;
    hkReal m_mass = 1.0f;
    hkVector4 m_centerOfMassLocal;
    hkMatrix3 m_inertiaLocal;
    hkMatrix3 m_inertiaInvLocal;
    hkReal m_friction = 0.5f;
    hkReal m_restitution = 0.4f;
    hkReal m_linearDamping = 0.0f;
    hkReal m_angularDamping = 0.05f;
    hkReal m_allowedPenetrationDepth = -1.0f;
    hkUint8 m_maxLinearVelocity = 0;
    hkUint8 m_maxAngularVelocity = 0;
    hkpBodyBackend* m_backend = nullptr;
    // Kept for the const references the getters hand out.
    mutable hkTransform m_transform;
    mutable hkQuaternion m_rotation;
    mutable hkVector4 m_linearVelocity;
    mutable hkVector4 m_angularVelocity;
};
