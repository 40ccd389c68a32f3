// What stands behind a kit world and a kit body in Bullet. Only the layer's
// sources include this header.
#pragma once

#include "BulletBackend.h"
#include "hkpCollisionListener.h"
#include "hkpWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <mutex>

// Bullet's body frame sits at the centre of mass along the principal axes of
// the inertia (so Bullet's diagonal inertia is exact); the kit body's frame is
// the body's origin. frame is the Bullet frame in kit body space.
struct hkpBodyBackend {
    std::unique_ptr<btRigidBody> body;
    btTransform frame = btTransform::getIdentity();
    std::unique_ptr<btCompoundShape> frameShift;  // the shape placed in the Bullet frame, unless frame is the identity
    btVector3 keyframedLinear{0, 0, 0};           // a keyframed body's own velocities
    btVector3 keyframedAngular{0, 0, 0};
    // A dynamic body's velocities as the step found its contacts, before the
    // solver pushed the bodies apart: what a contact's report measures the
    // approach by. Kept from the solve to the end of the step's reports.
    btVector3 contactLinear{0, 0, 0};
    btVector3 contactAngular{0, 0, 0};
    bool contactVelocitiesKept = false;
};

// Asks the kit world's filter about every pair before Bullet builds or keeps its contacts.
class KitDispatcher : public btCollisionDispatcher {
public:
    KitDispatcher(btCollisionConfiguration* config, const hkpWorld* world) : btCollisionDispatcher(config), m_world(world) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    const hkpWorld* m_world;
};

class KitOverlapFilter : public btOverlapFilterCallback {
public:
    explicit KitOverlapFilter(const hkpWorld* world) : m_world(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

private:
    const hkpWorld* m_world;
};

// Bullet's world, except that a step's box update passes over the objects
// whose box is where the broad phase already has it (bodies at rest, fixed
// geometry): Bullet would take each of them out of the broad phase's tree of
// resting leaves, put it back in the tree of moving ones and test it against
// every leaf again, each step, for pairs it already holds.
class KitDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;
    // Keeps each dynamic body's velocities as the narrow phase left them, then solves.
    void solveConstraints(btContactSolverInfo& info) override;
    bool boxIsCurrent(const btCollisionObject* o) const;  // the box Bullet would give o is the one its proxy holds (exact compare)
};

struct hkpWorldBackend {
    explicit hkpWorldBackend(hkpWorld* owner);
    ~hkpWorldBackend();

    // True when the two objects' kit owners may collide: never two fixed or
    // keyframed bodies, else what the kit filter says.
    static bool pairAllowed(const hkpWorld* world, const btCollisionObject* a, const btCollisionObject* b);
    void addBody(hkpRigidBody* body, bool activate);
    void removeBody(hkpRigidBody* body);
    void driveKeyframedBodies(btScalar dt);
    void clampSpeeds();
    void pollActivation();
    void reportContacts();
    // Constraints and actions (their own source).
    void dropJointsOf(hkpEntity* body);  // removes every constraint and action that holds the body
    void dropAllJoints();
    void rebuildJointsOf(hkpEntity* body);  // after the body's frame changed
    void syncBrokenBeforeStep();    // broken constraints stay disabled, mended ones hold again
    // Marks constraints that broke in the step and removes those that ask for
    // it; closes what the step left open of chains' links.
    void finishConstraintStep();

    hkpWorld* owner;
    std::recursive_mutex lock;
    btDefaultCollisionConfiguration config;
    KitDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    KitDynamicsWorld world;
    KitOverlapFilter overlapFilter;
    std::vector<hkpRigidBody*> bodies;  // in the order added
    std::vector<hkpPhantom*> phantoms;  // in the order added
    std::unique_ptr<btGhostPairCallback> ghostPairs;  // made with the first phantom
    std::vector<hkpConstraintInstance*> constraints;
    std::vector<hkpAction*> actions;

    // What a step's reports gather, kept from step to step so that a step
    // allocates nothing once it has seen its largest set of contacts. A
    // report taken while another runs (a listener stepping the world) starts
    // with empty ones.
    struct ContactPair {
        hkpRigidBody* a;
        hkpRigidBody* b;
        hkpProcessCollisionData data;
    };
    std::vector<ContactPair> contactPairs;
    std::vector<hkpCollisionListener*> contactHeard;
    std::vector<hkpRigidBody*> activationSnapshot;
};

// The kit body behind a Bullet object, null for objects the layer did not make.
inline hkpRigidBody* kitBodyOf(const btCollisionObject* o)
{
    return o && o->getInternalType() == btCollisionObject::CO_RIGID_BODY ? static_cast<hkpRigidBody*>(o->getUserPointer()) : nullptr;
}
