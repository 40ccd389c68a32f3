// Over btDiscreteDynamicsWorld (dynamic bounding-volume tree broad phase,
// sequential-impulse solver): one Bullet step of the caller's length, after
// which the layer clamps speed limits, reports activation changes and turns
// each touching pair's manifold into one contact-process event. The events
// come after the step, but a body's point velocity at a contact
// (getPointVelocityAtContact) is the one it had as the contact was found,
// before the solver parted the bodies: how fast they met. Keyframed
// bodies are moved by their own velocities just before Bullet's step, so
// Bullet sees them move and pushes what they touch.
#include "hkpWorld.h"

#include "QueryBackend.h"

#include <algorithm>

// ---- filtering --------------------------------------------------------------

bool hkpWorldBackend::pairAllowed(const hkpWorld* world, const btCollisionObject* a, const btCollisionObject* b)
{
    const hkpRigidBody* ka = kitBodyOf(a);
    const hkpRigidBody* kb = kitBodyOf(b);
    if (ka && kb && ka->isFixedOrKeyframed() && kb->isFixedOrKeyframed())
        return false;
    const hkpWorldObject* oa = kitObjectOf(a);
    const hkpWorldObject* ob = kitObjectOf(b);
    if (!oa || !ob)
        return true;
    const hkpCollisionFilter* filter = world->getCollisionFilter();
    return !filter || filter->isCollisionEnabled(*oa->getCollidable(), *ob->getCollidable());
}

bool KitDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b)
{
    // Phantoms keep broad-phase pairs only; they never take part in contacts.
    if (a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT || b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
        return false;
    return btCollisionDispatcher::needsCollision(a, b) && hkpWorldBackend::pairAllowed(m_world, a, b);
}

bool KitOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const
{
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    // A phantom's pairs are its overlap list, so they join boxes that meet,
    // not the wider leaves Bullet's tree holds them in: a pair of leaves
    // alone would be told to the listeners and taken back after the step.
    const bool phantom = oa->getInternalType() == btCollisionObject::CO_GHOST_OBJECT || ob->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
    if (phantom && !TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax))
        return false;
    return hkpWorldBackend::pairAllowed(m_world, oa, ob);
}

bool hkpCollisionFilterList::isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        if (!f->isCollisionEnabled(a, b))
            return false;
    return true;
}

bool hkpCollisionFilterList::isCollisionEnabled(const hkpWorldRayCastInput& input, const hkpCollidable& collidable) const
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        if (!f->isCollisionEnabled(input, collidable))
            return false;
    return true;
}

bool hkpCollisionFilterList::isCollisionEnabled(const hkpCollisionInput& input, const hkpCdBody& a, const hkpCdBody& b,
                                                const hkpShapeContainer& bContainer, hkpShapeKey bKey) const
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        if (!f->isCollisionEnabled(input, a, b, bContainer, bKey))
            return false;
    return true;
}

bool hkpCollisionFilterList::isCollisionEnabled(const hkpCollisionInput& input, const hkpCdBody& a, const hkpCdBody& b,
                                                const hkpShapeContainer& aContainer, const hkpShapeContainer& bContainer,
                                                hkpShapeKey aKey, hkpShapeKey bKey) const
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        if (!f->isCollisionEnabled(input, a, b, aContainer, bContainer, aKey, bKey))
            return false;
    return true;
}

bool hkpCollisionFilterList::isCollisionEnabled(const hkpShapeRayCastInput& input, const hkpShapeContainer& container,
                                                hkpShapeKey key) const
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        if (!f->isCollisionEnabled(input, container, key))
            return false;
    return true;
}

hkpCollisionFilterList::~hkpCollisionFilterList()
{
    for (const hkpCollisionFilter* f : m_collisionFilters)
        f->removeReference();
}

void hkpCollisionFilterList::addCollisionFilter(const hkpCollisionFilter* filter)
{
    filter->addReference();
    m_collisionFilters.pushBack(filter);
}

void hkpCollisionFilterList::removeCollisionFilter(const hkpCollisionFilter* filter)
{
    const int i = m_collisionFilters.indexOf(filter);
    if (i < 0)
        return;
    m_collisionFilters.removeAtAndCopy(i);
    filter->removeReference();
}

void hkpAgentRegisterUtil::registerAllAgents(hkpCollisionDispatcher* dispatcher)
{
    // sphere, box, capsule, cylinder, hull, plane, mesh tree and compound against each other
    constexpr int kShapeKinds = 8;
    if (dispatcher)
        dispatcher->m_numRegisteredAgents = kShapeKinds * (kShapeKinds + 1) / 2;
}

// ---- world description -----------------------------------------------------------

void hkpWorldCinfo::setupSolverInfo(SolverType type)
{
    // Iterations by the type's count; softer types let contacts give more.
    static const struct { int iterations; hkReal tau, damp; } table[] = {
        {4, 0.6f, 1.0f},  // invalid: the defaults
        {2, 0.3f, 0.9f}, {2, 0.6f, 1.0f}, {2, 0.9f, 1.1f},
        {4, 0.3f, 0.9f}, {4, 0.6f, 1.0f}, {4, 0.9f, 1.1f},
        {8, 0.3f, 0.9f}, {8, 0.6f, 1.0f}, {8, 0.9f, 1.1f},
    };
    const int i = (type >= SOLVER_TYPE_INVALID && type <= SOLVER_TYPE_8ITERS_HARD) ? type : 0;
    m_solverIterations = table[i].iterations;
    m_solverTau = table[i].tau;
    m_solverDamp = table[i].damp;
}

void hkpWorldCinfo::setBroadPhaseWorldSize(hkReal size)
{
    const hkReal h = 0.5f * size;
    m_broadPhaseWorldAabb.m_min.set(-h, -h, -h);
    m_broadPhaseWorldAabb.m_max.set(h, h, h);
}

// ---- world backend ------------------------------------------------------------------

bool KitDynamicsWorld::boxIsCurrent(const btCollisionObject* o) const
{
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy)
        return false;
    // The box as Bullet's updateSingleAabb makes it: the shape's box widened
    // by the contact threshold, for a moving body joined with its box at the
    // predicted transform.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    lo -= threshold;
    hi += threshold;
    if (getDispatchInfo().m_useContinuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject()) {
        btVector3 lo2, hi2;
        o->getCollisionShape()->getAabb(o->getInterpolationWorldTransform(), lo2, hi2);
        lo.setMin(lo2 - threshold);
        hi.setMax(hi2 + threshold);
    }
    return lo == proxy->m_aabbMin && hi == proxy->m_aabbMax;
}

// A phantom's box too is placed again only when it changed: the boxes that
// come to meet it inside their leaves are found after the step
// (refreshPhantoms), not by placing it again.
void KitDynamicsWorld::updateAabbs()
{
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive())
            continue;
        // A body that moves has its box placed again without asking: its box
        // is new all but always, and asking costs as much as the placing.
        const btRigidBody* body = btRigidBody::upcast(o);
        const bool moving = body && !body->isStaticOrKinematicObject() &&
                            (!body->getLinearVelocity().isZero() || !body->getAngularVelocity().isZero());
        if (moving || !boxIsCurrent(o))
            updateSingleAabb(o);
    }
}

void KitDynamicsWorld::solveConstraints(btContactSolverInfo& info)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        const btRigidBody* b = m_nonStaticRigidBodies[i];
        const hkpRigidBody* kit = kitBodyOf(b);
        if (!kit || !kit->isDynamic())
            continue;
        hkpBodyBackend* backend = kit->getBackend();
        backend->contactLinear = b->getLinearVelocity();
        backend->contactAngular = b->getAngularVelocity();
        backend->contactVelocitiesKept = true;
    }
    btDiscreteDynamicsWorld::solveConstraints(info);
}

hkpWorldBackend::hkpWorldBackend(hkpWorld* w)
    : owner(w), dispatcher(&config, w), world(&dispatcher, &broadphase, &solver, &config), overlapFilter(w)
{
    world.getPairCache()->setOverlapFilterCallback(&overlapFilter);
}

hkpWorldBackend::~hkpWorldBackend()
{
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

void hkpWorldBackend::addBody(hkpRigidBody* body, bool activate)
{
    btRigidBody* b = body->getBackend()->body.get();
    world.addRigidBody(b);
    if (body->isFixed()) {
        body->m_active = false;
        return;
    }
    if (body->getDeactivatorType() == DEACTIVATOR_NEVER)
        b->forceActivationState(DISABLE_DEACTIVATION);
    else
        b->forceActivationState(activate ? ACTIVE_TAG : ISLAND_SLEEPING);
    b->setDeactivationTime(0);
    body->setActiveState(activate);
}

void hkpWorldBackend::removeBody(hkpRigidBody* body)
{
    world.removeRigidBody(body->getBackend()->body.get());
    body->m_active = false;
}

void hkpWorldBackend::driveKeyframedBodies(btScalar dt)
{
    for (hkpRigidBody* body : bodies) {
        if (body->getMotionType() != hkpMotion::MOTION_KEYFRAMED || !body->isActive())
            continue;
        hkpBodyBackend* kb = body->getBackend();
        btTransform next;
        btTransformUtil::integrateTransform(kb->body->getWorldTransform(), kb->keyframedLinear, kb->keyframedAngular, dt, next);
        kb->body->setWorldTransform(next);
    }
}

void hkpWorldBackend::clampSpeeds()
{
    for (hkpRigidBody* body : bodies) {
        if (!body->isDynamic())
            continue;
        btRigidBody* b = body->getBackend()->body.get();
        // The square roots only for a speed past its limit (the squares tell).
        const btScalar maxLinear = body->getMaxLinearVelocity();
        if (b->getLinearVelocity().length2() > maxLinear * maxLinear) {
            const btScalar linear = b->getLinearVelocity().length();
            if (linear > maxLinear)
                b->setLinearVelocity(b->getLinearVelocity() * (maxLinear / linear));
        }
        const btScalar maxAngular = body->getMaxAngularVelocity();
        if (b->getAngularVelocity().length2() > maxAngular * maxAngular) {
            const btScalar angular = b->getAngularVelocity().length();
            if (angular > maxAngular)
                b->setAngularVelocity(b->getAngularVelocity() * (maxAngular / angular));
        }
    }
}

void hkpWorldBackend::pollActivation()
{
    // Most steps wake no body and send none to sleep; then no listener runs
    // and there is nothing to hold.
    const auto changes = [](const hkpRigidBody* body) {
        return !body->isFixed() && body->isActive() != body->getBackend()->body->isActive();
    };
    if (std::none_of(bodies.begin(), bodies.end(), changes))
        return;
    // A listener may remove (and so release) bodies from inside its callback:
    // every body is held until all have been looked at.
    std::vector<hkpRigidBody*> snapshot = std::move(activationSnapshot);
    snapshot.assign(bodies.begin(), bodies.end());
    for (hkpRigidBody* body : snapshot)
        body->addReference();
    for (hkpRigidBody* body : snapshot)
        if (!body->isFixed() && body->getWorld() == owner)
            body->setActiveState(body->getBackend()->body->isActive());
    for (hkpRigidBody* body : snapshot)
        body->removeReference();
    snapshot.clear();
    activationSnapshot = std::move(snapshot);
}

void hkpWorldBackend::reportContacts()
{
    // Every touching pair's points are gathered first, so listeners may add,
    // remove or release bodies while hearing them; a pair whose body has left
    // the world by its turn is not reported.
    std::vector<ContactPair> pairs = std::move(contactPairs);
    std::vector<hkpCollisionListener*> heard = std::move(contactHeard);
    size_t used = 0;
    const int numManifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < numManifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const int numContacts = manifold->getNumContacts();
        if (numContacts == 0)
            continue;
        hkpRigidBody* a = kitBodyOf(manifold->getBody0());
        hkpRigidBody* b = kitBodyOf(manifold->getBody1());
        if (!a || !b)
            continue;
        if (owner->m_collisionListeners.isEmpty() && a->getCollisionListeners().isEmpty() && b->getCollisionListeners().isEmpty())
            continue;
        if (used == pairs.size())
            pairs.emplace_back();
        ContactPair& pair = pairs[used++];
        pair.a = a;
        pair.b = b;
        pair.data.m_contactPoints.clear();
        a->addReference();
        b->addReference();
        for (int j = 0; j < numContacts; ++j) {
            const btManifoldPoint& p = manifold->getContactPoint(j);
            hkpProcessCdPoint& out = pair.data.m_contactPoints.expandOne();
            out.m_contact.setPosition(toHk(p.getPositionWorldOnB()));
            out.m_contact.setNormalAndDistance(toHk(p.m_normalWorldOnB), p.getDistance());
        }
    }

    for (size_t k = 0; k < used; ++k) {
        ContactPair& pair = pairs[k];
        if (pair.a->getWorld() == owner && pair.b->getWorld() == owner) {
            // each listener once, however many of its lists hold it
            heard.clear();
            const hkArray<hkpCollisionListener*>* lists[] = {&owner->m_collisionListeners, &pair.a->getCollisionListeners(),
                                                             &pair.b->getCollisionListeners()};
            for (const hkArray<hkpCollisionListener*>* list : lists)
                for (hkpCollisionListener* l : *list)
                    if (std::find(heard.begin(), heard.end(), l) == heard.end())
                        heard.push_back(l);
            hkpContactProcessEvent event;
            event.m_collidableA = pair.a->getCollidable();
            event.m_collidableB = pair.b->getCollidable();
            event.m_collisionData = &pair.data;
            for (hkpCollisionListener* l : heard)
                l->contactProcessCallback(event);
        }
        pair.a->removeReference();
        pair.b->removeReference();
    }
    contactPairs = std::move(pairs);
    contactHeard = std::move(heard);
}

// ---- world --------------------------------------------------------------------------

hkpWorld::hkpWorld(const hkpWorldCinfo& info, unsigned int)
    : m_backend(std::make_unique<hkpWorldBackend>(this)),
      m_gravity(info.m_gravity),
      m_broadPhaseAabb(info.m_broadPhaseWorldAabb),
      m_broadPhase(std::make_unique<hkpBroadPhase>(this))
{
    m_collisionInput.m_tolerance = info.m_collisionTolerance;
    m_backend->world.setGravity(toBt(m_gravity));
    btContactSolverInfo& solver = m_backend->world.getSolverInfo();
    solver.m_numIterations = std::max(1, info.m_solverIterations);
    solver.m_erp = std::clamp(info.m_solverTau, 0.1f, 1.0f);  // the share of a joint's error corrected each step
    if (info.m_collisionFilter)
        setCollisionFilter(info.m_collisionFilter);
}

hkpWorld::~hkpWorld()
{
    while (!m_backend->phantoms.empty())
        removePhantom(m_backend->phantoms.back());
    m_backend->dropAllJoints();
    while (!m_backend->bodies.empty())
        removeEntity(m_backend->bodies.back());
    if (m_collisionFilter)
        m_collisionFilter->removeReference();
}

void hkpWorld::lock()
{
    m_backend->lock.lock();
}

void hkpWorld::unlock()
{
    m_backend->lock.unlock();
}

hkpStepResult hkpWorld::stepDeltaTime(hkReal deltaTime)
{
    if (!(deltaTime > 0.0f))
        return HK_STEP_RESULT_SUCCESS;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    m_backend->driveKeyframedBodies(deltaTime);
    m_backend->syncBrokenBeforeStep();
    m_backend->world.stepSimulation(deltaTime, 0, deltaTime);
    m_backend->finishConstraintStep();
    m_backend->clampSpeeds();
    m_backend->pollActivation();
    m_backend->reportContacts();
    for (hkpRigidBody* body : m_backend->bodies)
        body->getBackend()->contactVelocitiesKept = false;
    refreshPhantoms(*m_backend);
    return HK_STEP_RESULT_SUCCESS;
}

void hkpWorld::initMtStep(hkReal deltaTime)
{
    m_mtStepLength = deltaTime;
}

hkpStepResult hkpWorld::stepProcessMt()
{
    return HK_STEP_RESULT_SUCCESS;
}

hkpStepResult hkpWorld::finishMtStep()
{
    const hkReal dt = m_mtStepLength;
    m_mtStepLength = 0.0f;
    return stepDeltaTime(dt);
}

hkpEntity* hkpWorld::addEntity(hkpEntity* entity, hkpEntityActivation activation)
{
    if (!entity || entity->m_world)
        return nullptr;
    auto* body = static_cast<hkpRigidBody*>(entity);
    if (!body->getShape())
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    body->addReference();
    body->m_world = this;
    body->getBackend()->body->setGravity(toBt(m_gravity));
    m_backend->bodies.push_back(body);
    m_backend->addBody(body, activation == HK_ENTITY_ACTIVATION_DO_ACTIVATE);
    const hkArray<hkpEntityListener*> listeners = body->m_entityListeners;
    for (hkpEntityListener* l : listeners)
        l->entityAddedCallback(body);
    return body;
}

bool hkpWorld::removeEntity(hkpEntity* entity)
{
    if (!entity || entity->m_world != this)
        return false;
    auto* body = static_cast<hkpRigidBody*>(entity);
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    const hkArray<hkpEntityListener*> listeners = body->m_entityListeners;
    for (hkpEntityListener* l : listeners)
        l->entityRemovedCallback(body);
    m_backend->dropJointsOf(body);
    m_backend->removeBody(body);
    auto& bodies = m_backend->bodies;
    bodies.erase(std::find(bodies.begin(), bodies.end(), body));
    body->m_world = nullptr;
    body->removeReference();
    return true;
}

void hkpWorld::addEntityBatch(hkpEntity* const* entities, int count, hkpEntityActivation activation)
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    for (int i = 0; i < count; ++i)
        addEntity(entities[i], activation);
}

void hkpWorld::removeEntityBatch(hkpEntity* const* entities, int count)
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    for (int i = 0; i < count; ++i)
        removeEntity(entities[i]);
}

int hkpWorld::getNumEntities() const
{
    return static_cast<int>(m_backend->bodies.size());
}

void hkpWorld::setGravity(const hkVector4& gravity)
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    m_gravity = gravity;
    m_gravity(3) = 0.0f;
    m_backend->world.setGravity(toBt(m_gravity));
    // Bullet gives the new gravity to awake bodies only; sleeping ones need it for when they wake.
    for (hkpRigidBody* body : m_backend->bodies)
        if (body->isDynamic())
            body->getBackend()->body->setGravity(toBt(m_gravity));
}

void hkpWorld::setCollisionFilter(const hkpCollisionFilter* filter)
{
    if (filter)
        filter->addReference();
    if (m_collisionFilter)
        m_collisionFilter->removeReference();
    m_collisionFilter = filter;
    m_collisionInput.m_filter = filter;
}

void hkpWorld::updateCollisionFilterOnEntity(hkpEntity* entity, hkpUpdateCollisionFilterOnEntityMode mode,
                                             hkpUpdateCollectionFilterMode collectionMode)
{
    if (!entity || entity->m_world != this)
        return;
    m_lastEntityFilterMode = mode;
    m_lastCollectionFilterMode = collectionMode;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    // A new broad-phase entry drops the body's pairs (and their contacts) and
    // asks the filter about every overlap it has now.
    m_backend->world.refreshBroadphaseProxy(static_cast<hkpRigidBody*>(entity)->getBackend()->body.get());
}

void hkpWorld::updateCollisionFilterOnWorld(hkpUpdateCollisionFilterOnWorldMode, hkpUpdateCollectionFilterMode)
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    for (hkpRigidBody* body : m_backend->bodies)
        m_backend->world.refreshBroadphaseProxy(body->getBackend()->body.get());
}

void hkpWorld::addCollisionListener(hkpCollisionListener* listener)
{
    if (m_collisionListeners.indexOf(listener) < 0)
        m_collisionListeners.pushBack(listener);
}

void hkpWorld::removeCollisionListener(hkpCollisionListener* listener)
{
    const int i = m_collisionListeners.indexOf(listener);
    if (i >= 0)
        m_collisionListeners.removeAtAndCopy(i);
}

namespace {

class OutlineDrawer : public btIDebugDraw {
public:
    explicit OutlineDrawer(hkDebugLineSink& sink) : m_sink(sink) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override
    {
        const auto channel = [](btScalar c) { return static_cast<hkUint32>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const hkUint32 argb = 0xff000000u | (channel(colour.x()) << 16) | (channel(colour.y()) << 8) | channel(colour.z());
        m_sink.displayLine(toHk(from), toHk(to), argb);
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe; }

private:
    hkDebugLineSink& m_sink;
};

} // namespace

void hkpWorld::getShapeOutlines(hkDebugLineSink& sink) const
{
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    OutlineDrawer drawer(sink);
    btDiscreteDynamicsWorld& w = m_backend->world;
    w.setDebugDrawer(&drawer);
    for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = w.getCollisionObjectArray()[i];
        const btVector3 colour = o->isStaticOrKinematicObject() ? btVector3(0.5f, 0.5f, 0.5f)
                                 : o->isActive()               ? btVector3(1, 1, 1)
                                                               : btVector3(0, 1, 0);
        w.debugDrawObject(o->getWorldTransform(), o->getCollisionShape(), colour);
    }
    w.setDebugDrawer(nullptr);
}
