// The physics kit's constraint instances: a constraint data applied to two
// bodies (or one body and the world), and chains of bodies linked in order.
#pragma once

#include "hkpConstraintData.h"
#include "hkpConstraintMotor.h"

#include <memory>
#include <vector>

class hkpEntity;
class hkpRigidBody;
class hkpWorld;
struct hkpConstraintBackend;

class hkpConstraintInstance : public hkReferencedObject {
public:
    enum ConstraintPriority : int { PRIORITY_INVALID = 0, PRIORITY_PSI = 1, PRIORITY_TOI = 2 };
    enum CloningMode : int { CLONE_SHALLOW_IF_NOT_CONSTRAINED_BY_RUNTIME = 0, CLONE_DATAS_WITH_MOTORS = 1, CLONE_FORCE_SHALLOW = 2 };

    // B may be null: A is then held to the world. References are taken on the bodies and the data.
    hkpConstraintInstance(hkpEntity* entityA, hkpEntity* entityB, hkpConstraintData* data, ConstraintPriority priority = PRIORITY_PSI);
    ~hkpConstraintInstance() override;

    hkpConstraintData* getData() const { return m_data; }
    hkpEntity* getEntityA() const { return m_entities[0]; }
    hkpEntity* getEntityB() const { return m_entities[1]; }
    hkpRigidBody* getRigidBodyA() const;
    hkpRigidBody* getRigidBodyB() const;
    hkpWorld* getOwner() const { return m_world; }  // the world the instance is in, or null

    ConstraintPriority getPriority() const { return m_priority; }
    void setPriority(ConstraintPriority priority) { m_priority = priority; }
    const char* getName() const { return m_name; }
    void setName(const char* name) { m_name = name; }  // not copied: the text must outlive the instance
    hkUlong getUserData() const { return m_userData; }
    void setUserData(hkUlong data) { m_userData = data; }
    hkpConstraintRuntime* getRuntime() { return m_world ? &m_runtime : nullptr; }  // null out of a world
    const hkpConstraintRuntime* getRuntime() const { return m_world ? &m_runtime : nullptr; }

    // A new instance for other bodies, in no world, with this one's name and
    // priority. Every mode shares the data (its limits, motors and targets)
    // with this instance; each instance builds its own rows from it. Null for
    // chains, whose bodies are a list.
    virtual hkpConstraintInstance* clone(hkpEntity* entityA, hkpEntity* entityB, CloningMode mode = CLONE_FORCE_SHALLOW) const;

    hkpConstraintBackend* getBackend() const { return m_backend.get(); }  // the layer's own use

protected:
    explicit hkpConstraintInstance(ConstraintPriority priority);  // chains: the bodies come later

    friend class hkpWorld;
    friend struct hkpConstraintBackend;
    hkpEntity* m_entities[2] = {nullptr, nullptr};
    hkpConstraintData* m_data = nullptr;
    ConstraintPriority m_priority;
    const char* m_name = nullptr;
    hkUlong m_userData = 0;
    hkpWorld* m_world = nullptr;
    hkpConstraintRuntime m_runtime;
    std::unique_ptr<hkpConstraintBackend> m_backend;
};

// Data of a chain: one link between each body and the next, in order.
class hkpConstraintChainData : public hkpConstraintData {
public:
    virtual int getNumLinks() const = 0;
};

// Ball-and-socket links. Negative solver settings keep the world's.
class hkpBallSocketChainData : public hkpConstraintChainData {
public:
    struct ConstraintInfo {
        hkVector4 m_pivotInA, m_pivotInB;
    };
    int getType() const override { return CONSTRAINT_TYPE_BALL_SOCKET_CHAIN; }
    int getNumLinks() const override { return static_cast<int>(m_infos.size()); }
    void addConstraintInfoInBodySpace(const hkVector4& pivotInA, const hkVector4& pivotInB) { m_infos.push_back({pivotInA, pivotInB}); }
    void buildRows(hkpConstraintBuild& build) const override;

    std::vector<ConstraintInfo> m_infos;
    hkReal m_tau = 0.6f;                 // share of the pivot gap closed each step
    hkReal m_damping = 1.0f;             // share of the pivots' relative velocity removed each step
    hkReal m_cfm = 0.0f;                 // constraint force mixing: give under load
    hkReal m_maxErrorDistance = 0.1f;    // the most of a gap closed in one step
};

// Ball-and-socket links whose bodies are turned towards a target orientation
// by three motors each, one per axis of the earlier body.
class hkpPoweredChainData : public hkpConstraintChainData {
public:
    struct ConstraintInfo {
        hkVector4 m_pivotInA, m_pivotInB;
        hkQuaternion m_aTc;  // target orientation of the later body in the earlier one
        hkpConstraintMotor* m_motors[3];
    };
    ~hkpPoweredChainData() override;
    int getType() const override { return CONSTRAINT_TYPE_POWERED_CHAIN; }
    int getNumLinks() const override { return static_cast<int>(m_infos.size()); }
    // One reference taken on each motor; no link is added when a motor is null.
    void addConstraintInfoInBodySpace(const hkVector4& pivotInA, const hkVector4& pivotInB, const hkQuaternion& aTc,
                                      hkpConstraintMotor* motorX, hkpConstraintMotor* motorY, hkpConstraintMotor* motorZ);
    void buildRows(hkpConstraintBuild& build) const override;

    std::vector<ConstraintInfo> m_infos;
    hkReal m_tau = 0.6f;
    hkReal m_damping = 1.0f;
    hkReal m_cfmLinAdd = 0.0f;
    hkReal m_cfmAngAdd = 0.0f;
};

// An instance over chain data: body i and body i + 1 are held by link i.
class hkpConstraintChainInstance : public hkpConstraintInstance {
public:
    explicit hkpConstraintChainInstance(hkpConstraintChainData* data);  // takes a reference
    ~hkpConstraintChainInstance() override;

    void addEntity(hkpEntity* entity);  // takes a reference; bodies cannot be added while in a world
    const std::vector<hkpEntity*>& getChainedEntities() const { return m_chainedEntities; }
    hkpConstraintInstance* clone(hkpEntity*, hkpEntity*, CloningMode) const override { return nullptr; }

private:
    std::vector<hkpEntity*> m_chainedEntities;
};
