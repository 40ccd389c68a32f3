// The physics kit's world: its description, the recursive lock, stepping,
// bodies and their batches, gravity, the collision filter and re-filtering,
// world-wide contact listeners, and the outline drawing of its shapes.
#pragma once

#include "hkpCollisionFilter.h"
#include "hkpCollisionListener.h"
#include "hkpConstraintInstance.h"
#include "hkpPhantom.h"
#include "hkpRigidBody.h"
#include "hkpWorldQueries.h"

#include <memory>

class hkpAction;
class hkpPhysicsSystem;
struct hkpWorldBackend;

struct hkpWorldCinfo {
    enum SimulationType : int { SIMULATION_TYPE_INVALID = 0, SIMULATION_TYPE_DISCRETE = 1, SIMULATION_TYPE_CONTINUOUS = 2, SIMULATION_TYPE_MULTITHREADED = 3 };
    enum SolverType : int {
        SOLVER_TYPE_INVALID = 0,
        SOLVER_TYPE_2ITERS_SOFT = 1,
        SOLVER_TYPE_2ITERS_MEDIUM = 2,
        SOLVER_TYPE_2ITERS_HARD = 3,
        SOLVER_TYPE_4ITERS_SOFT = 4,
        SOLVER_TYPE_4ITERS_MEDIUM = 5,
        SOLVER_TYPE_4ITERS_HARD = 6,
        SOLVER_TYPE_8ITERS_SOFT = 7,
        SOLVER_TYPE_8ITERS_MEDIUM = 8,
        SOLVER_TYPE_8ITERS_HARD = 9,
    };
    enum BroadPhaseBorderBehaviour : int { BROADPHASE_BORDER_ASSERT = 0, BROADPHASE_BORDER_FIX_ENTITY = 1, BROADPHASE_BORDER_REMOVE_ENTITY = 2, BROADPHASE_BORDER_DO_NOTHING = 3 };

    void setupSolverInfo(SolverType type);     // iterations, tau and damping of the solver type
    void setBroadPhaseWorldSize(hkReal size);  // a cube of that edge around the origin

    hkVector4 m_gravity{0.0f, -9.8f, 0.0f};
    hkAabb m_broadPhaseWorldAabb{hkVector4(-500, -500, -500), hkVector4(500, 500, 500)};
    SimulationType m_simulationType = SIMULATION_TYPE_CONTINUOUS;
    BroadPhaseBorderBehaviour m_broadPhaseBorderBehaviour = BROADPHASE_BORDER_ASSERT;
    int m_solverIterations = 4;
    hkReal m_solverTau = 0.6f;
    hkReal m_solverDamp = 1.0f;
    hkReal m_contactRestingVelocity = 1.0f;
    hkReal m_collisionTolerance = 0.1f;
    int m_minDesiredIslandSize = 64;
    bool m_processActionsInSingleThread = true;
    const hkpCollisionFilter* m_collisionFilter = nullptr;
};

// The dispatcher that picks how each pair of shape kinds is collided.
class hkpCollisionDispatcher {
public:
    int getNumRegisteredAgents() const { return m_numRegisteredAgents; }

private:
    friend class hkpAgentRegisterUtil;
    int m_numRegisteredAgents = 0;
};

class hkpAgentRegisterUtil {
public:
    // Registers the collision methods for every pair of shape kinds (the
    // simulation has them all built in; this marks them registered).
    static void registerAllAgents(hkpCollisionDispatcher* dispatcher);
};

enum hkpStepResult : int { HK_STEP_RESULT_SUCCESS = 0, HK_STEP_RESULT_MEMORY_FAILURE_BEFORE_INTEGRATION = 1 };

// Receives the lines of the world's shape outlines.
class hkDebugLineSink {
public:
    virtual ~hkDebugLineSink() = default;
    virtual void displayLine(const hkVector4& from, const hkVector4& to, hkUint32 argbColour) = 0;
};

class hkpWorld : public hkReferencedObject {
public:
    explicit hkpWorld(const hkpWorldCinfo& info, unsigned int sdkVersion = 50500);
    ~hkpWorld() override;

    // The world's lock; recursive, so a thread holding it may take it again.
    void lock();
    void unlock();

    // One step of deltaTime: the simulation, then keyframed bodies, speed limits, activation and contacts.
    hkpStepResult stepDeltaTime(hkReal deltaTime);
    // The multithreaded entries: the whole step runs on the thread that calls finishMtStep.
    void initMtStep(hkReal deltaTime);
    hkpStepResult stepProcessMt();  // a worker's share: nothing here
    hkpStepResult finishMtStep();

    // Bodies. Adding takes a reference and answers the entity, or null when refused (already in a world).
    hkpEntity* addEntity(hkpEntity* entity, hkpEntityActivation activation = HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    bool removeEntity(hkpEntity* entity);  // false unless the entity is in this world
    void addEntityBatch(hkpEntity* const* entities, int count, hkpEntityActivation activation = HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    void removeEntityBatch(hkpEntity* const* entities, int count);
    int getNumEntities() const;

    // Constraints and actions. Adding takes a reference and answers the object, or null when refused:
    // already in a world, a body not in this one, or data that cannot hold (a zero axis).
    // Removing a body removes the constraints and actions that hold it.
    hkpConstraintInstance* addConstraint(hkpConstraintInstance* constraint);
    bool removeConstraint(hkpConstraintInstance* constraint);  // false unless in this world
    int getNumConstraints() const;
    hkpAction* addAction(hkpAction* action);
    bool removeAction(hkpAction* action);  // false unless in this world

    // A whole system under one hold of the lock: its bodies, then its
    // constraints, actions and phantoms, each taking its own reference.
    // Members the world refuses are skipped; false when any was.
    bool addPhysicsSystem(const hkpPhysicsSystem* system);
    // The system's members that are in this world, constraints first.
    void removePhysicsSystem(const hkpPhysicsSystem* system);

    void getGravity(hkVector4& out) const { out = m_gravity; }
    const hkVector4& getGravity() const { return m_gravity; }
    void setGravity(const hkVector4& gravity);  // sleeping bodies stay asleep until woken
    const hkAabb& getBroadPhaseAabb() const { return m_broadPhaseAabb; }

    // The filter (one reference) every new pair is asked about.
    const hkpCollisionFilter* getCollisionFilter() const { return m_collisionFilter; }
    void setCollisionFilter(const hkpCollisionFilter* filter);
    // Asks the filter again about every pair of the entity (or of the world): pairs it now
    // refuses stop colliding at once, pairs it now allows collide from the next step.
    void updateCollisionFilterOnEntity(hkpEntity* entity, hkpUpdateCollisionFilterOnEntityMode mode,
                                       hkpUpdateCollectionFilterMode collectionMode);
    // The modes the last entity re-filter of this world was asked with (a full check and
    // shape collections processed before any).
    hkpUpdateCollisionFilterOnEntityMode getLastEntityFilterMode() const { return m_lastEntityFilterMode; }
    hkpUpdateCollectionFilterMode getLastCollectionFilterMode() const { return m_lastCollectionFilterMode; }
    void updateCollisionFilterOnWorld(hkpUpdateCollisionFilterOnWorldMode mode, hkpUpdateCollectionFilterMode collectionMode);

    void addCollisionListener(hkpCollisionListener* listener);  // hears every pair's contacts
    void removeCollisionListener(hkpCollisionListener* listener);

    hkpCollisionDispatcher* getCollisionDispatcher() { return &m_collisionDispatcher; }

    // Phantoms. Adding takes a reference and answers the phantom, or null when refused (already in a world).
    hkpPhantom* addPhantom(hkpPhantom* phantom);
    bool removePhantom(hkpPhantom* phantom);  // false unless the phantom is in this world
    int getNumPhantoms() const;
    // Asks the filter again about the phantom's overlaps; its listeners hear only the changes.
    void updateCollisionFilterOnPhantom(hkpPhantom* phantom, hkpUpdateCollectionFilterMode collectionMode);

    // Queries (hkpWorldQueries.h). Rays and sweeps ask the world filter's ray and pair forms.
    void castRay(const hkpWorldRayCastInput& input, hkpRayHitCollector& collector) const;
    void castRay(const hkpWorldRayCastInput& input, hkpWorldRayCastOutput& output) const;  // the closest hit
    // Sweeps the collidable from where it stands to input.m_to: hits to castCollector (distance = fraction),
    // points already within the start-point tolerance to startCollector when given.
    void linearCast(const hkpCollidable* collA, const hkpLinearCastInput& input, hkpCdPointCollector& castCollector,
                    hkpCdPointCollector* startCollector = nullptr) const;
    // Points within input.m_tolerance of the collidable, one per neighbour (the nearest).
    void getClosestPoints(const hkpCollidable* collA, const hkpCollisionInput& input, hkpCdPointCollector& collector) const;
    // The neighbours that penetrate the collidable, until the collector has enough.
    void getPenetrations(const hkpCollidable* collA, const hkpCollisionInput& input, hkpCdBodyPairCollector& collector) const;
    const hkpProcessCollisionInput* getCollisionInput() const;  // the world's tolerance and filter
    hkpBroadPhase* getBroadPhase() const;

    // Every shape of the world as its outline, in world space.
    void getShapeOutlines(hkDebugLineSink& sink) const;

    hkpWorldBackend* getBackend() const { return m_backend.get(); }  // the layer's own use

private:
    std::unique_ptr<hkpWorldBackend> m_backend;
    hkpUpdateCollisionFilterOnEntityMode m_lastEntityFilterMode = HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK;
    hkpUpdateCollectionFilterMode m_lastCollectionFilterMode = HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS;
    hkVector4 m_gravity;
    hkAabb m_broadPhaseAabb;
    const hkpCollisionFilter* m_collisionFilter = nullptr;
    hkArray<hkpCollisionListener*> m_collisionListeners;
    hkReal m_mtStepLength = 0.0f;
    hkpCollisionDispatcher m_collisionDispatcher;
    hkpProcessCollisionInput m_collisionInput;
    std::unique_ptr<hkpBroadPhase> m_broadPhase;

    friend struct hkpWorldBackend;
};
