// The physics kit's actions (code a world runs on its bodies every step) and
// the spring between two bodies.
#pragma once

#include "hkBase.h"

class hkpEntity;
class hkpRigidBody;
class hkpWorld;
struct hkpActionBackend;

class hkpAction : public hkReferencedObject {
public:
    hkpAction();
    ~hkpAction() override;

    virtual void applyAction(hkReal deltaTime) = 0;  // once per step, before the solver
    virtual void getEntities(hkpEntity* out[2]) const = 0;
    hkpWorld* getWorld() const { return m_world; }
    hkUlong getUserData() const { return m_userData; }
    void setUserData(hkUlong data) { m_userData = data; }

    hkpActionBackend* getBackend() const { return m_backend; }  // the layer's own use

private:
    friend class hkpWorld;
    hkpWorld* m_world = nullptr;
    hkUlong m_userData = 0;
    hkpActionBackend* m_backend;
};

// A spring and damper between a point of each body. It pulls when stretched
// past its rest length only when on extension, and pushes when squeezed
// below it only when on compression.
class hkpSpringAction : public hkpAction {
public:
    hkpSpringAction(hkpRigidBody* entityA = nullptr, hkpRigidBody* entityB = nullptr);  // references taken
    ~hkpSpringAction() override;

    void setEntities(hkpRigidBody* entityA, hkpRigidBody* entityB);
    void getEntities(hkpEntity* out[2]) const override;
    // The positions in each body's space; the rest length becomes their present distance.
    void setPositionsInBodySpace(const hkVector4& pointA, const hkVector4& pointB);
    void setPositionsInWorldSpace(const hkVector4& pointA, const hkVector4& pointB);
    void setRestLength(hkReal length) { m_restLength = length; }
    void setStrength(hkReal strength) { m_strength = strength; }  // force per metre
    void setDamping(hkReal damping) { m_damping = damping; }      // force per metre per second
    void setOnCompression(bool on) { m_onCompression = on; }
    void setOnExtension(bool on) { m_onExtension = on; }
    hkReal getRestLength() const { return m_restLength; }
    hkReal getStrength() const { return m_strength; }
    hkReal getDamping() const { return m_damping; }
    bool getOnCompression() const { return m_onCompression; }
    bool getOnExtension() const { return m_onExtension; }
    const hkVector4& getPositionAinA() const { return m_positionAinA; }
    const hkVector4& getPositionBinB() const { return m_positionBinB; }

    void applyAction(hkReal deltaTime) override;

private:
    hkpRigidBody* m_bodies[2] = {nullptr, nullptr};
    hkVector4 m_positionAinA, m_positionBinB;
    hkReal m_restLength = 0.0f;
    hkReal m_strength = 1000.0f;
    hkReal m_damping = 0.1f;
    bool m_onCompression = true;
    bool m_onExtension = true;
};
