// Over btDiscreteDynamicsWorld's constraints and actions: a kit instance's
// Bullet constraints join the world with it, a kit action runs as a
// btActionInterface. Bodies joined by a constraint keep colliding with each
// other, as the kit's do, unless a collision filter says otherwise.
#include "ConstraintBackend.h"
#include "WorldBackend.h"
#include "hkpSpringAction.h"

#include <algorithm>

// Runs a kit action inside Bullet's step.
struct hkpActionBackend : public btActionInterface {
    explicit hkpActionBackend(hkpAction* owner) : action(owner) {}
    void updateAction(btCollisionWorld*, btScalar deltaTime) override { action->applyAction(deltaTime); }
    void debugDraw(btIDebugDraw*) override {}

    hkpAction* action;
};

hkpAction::hkpAction() : m_backend(new hkpActionBackend(this)) {}

hkpAction::~hkpAction()
{
    delete m_backend;
}

namespace {

std::vector<hkpEntity*> bodiesOf(const hkpConstraintInstance* c)
{
    if (const auto* chain = dynamic_cast<const hkpConstraintChainInstance*>(c))
        return chain->getChainedEntities();
    std::vector<hkpEntity*> out;
    if (c->getEntityA())
        out.push_back(c->getEntityA());
    if (c->getEntityB())
        out.push_back(c->getEntityB());
    return out;
}

} // namespace

std::vector<std::unique_ptr<btTypedConstraint>> hkpConstraintBackend::build(hkpConstraintInstance* instance)
{
    const std::vector<hkpEntity*> bodies = bodiesOf(instance);
    const bool chain = dynamic_cast<hkpConstraintChainInstance*>(instance) != nullptr;
    hkpConstraintBuild build{ConstraintBody(instance->getRigidBodyA()), ConstraintBody(chain ? nullptr : instance->getRigidBodyB()),
                             &instance->m_runtime, {}, 1.0f, -1.0f, {}};
    if (chain)
        for (hkpEntity* e : bodies)
            build.chain.emplace_back(static_cast<hkpRigidBody*>(e));
    instance->getData()->buildRows(build);
    return std::move(build.built);
}

void hkpWorldBackend::rebuildJointsOf(hkpEntity* body)
{
    // Rows keep their pivots and axes in Bullet's body frame, which moves
    // with the centre of mass and the inertia's axes.
    for (hkpConstraintInstance* c : constraints) {
        const std::vector<hkpEntity*> held = bodiesOf(c);
        if (std::find(held.begin(), held.end(), body) == held.end())
            continue;
        for (auto& bt : c->getBackend()->constraints)
            world.removeConstraint(bt.get());
        c->getBackend()->constraints = hkpConstraintBackend::build(c);
        for (auto& bt : c->getBackend()->constraints)
            world.addConstraint(bt.get(), false);
    }
}

hkpConstraintInstance* hkpWorld::addConstraint(hkpConstraintInstance* constraint)
{
    if (!constraint || constraint->m_world || !constraint->getData() || !constraint->getData()->isValid())
        return nullptr;
    const std::vector<hkpEntity*> bodies = bodiesOf(constraint);
    const bool chain = dynamic_cast<hkpConstraintChainInstance*>(constraint) != nullptr;
    if (bodies.empty() || (chain && bodies.size() < 1))
        return nullptr;
    for (hkpEntity* e : bodies)
        if (e->getWorld() != this)
            return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    constraint->m_runtime = hkpConstraintRuntime();
    constraint->m_backend->constraints = hkpConstraintBackend::build(constraint);
    for (auto& c : constraint->m_backend->constraints)
        m_backend->world.addConstraint(c.get(), false);

    constraint->addReference();
    constraint->m_world = this;
    m_backend->constraints.push_back(constraint);
    for (hkpEntity* e : bodies)
        if (!static_cast<hkpRigidBody*>(e)->isFixed())
            e->activate();
    return constraint;
}

bool hkpWorld::removeConstraint(hkpConstraintInstance* constraint)
{
    if (!constraint || constraint->m_world != this)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    for (auto& c : constraint->m_backend->constraints)
        m_backend->world.removeConstraint(c.get());
    constraint->m_backend->constraints.clear();
    auto& list = m_backend->constraints;
    list.erase(std::find(list.begin(), list.end(), constraint));
    constraint->m_world = nullptr;
    for (hkpEntity* e : bodiesOf(constraint))
        if (e->getWorld() == this && !static_cast<hkpRigidBody*>(e)->isFixed())
            e->activate();
    constraint->removeReference();
    return true;
}

namespace {

// The world's constraints that hold the body, in the order they joined it.
std::vector<hkpConstraintInstance*> constraintsHolding(const hkpEntity* body)
{
    std::vector<hkpConstraintInstance*> out;
    const hkpWorld* world = body->getWorld();
    if (!world)
        return out;
    for (hkpConstraintInstance* c : world->getBackend()->constraints) {
        const std::vector<hkpEntity*> held = bodiesOf(c);
        if (std::find(held.begin(), held.end(), body) != held.end())
            out.push_back(c);
    }
    return out;
}

} // namespace

int hkpEntity::getNumConstraints() const
{
    return static_cast<int>(constraintsHolding(this).size());
}

hkpConstraintInstance* hkpEntity::getConstraint(int i) const
{
    const std::vector<hkpConstraintInstance*> all = constraintsHolding(this);
    return i >= 0 && i < static_cast<int>(all.size()) ? all[static_cast<size_t>(i)] : nullptr;
}

int hkpWorld::getNumConstraints() const
{
    return static_cast<int>(m_backend->constraints.size());
}

hkpAction* hkpWorld::addAction(hkpAction* action)
{
    if (!action || action->m_world)
        return nullptr;
    hkpEntity* bodies[2] = {nullptr, nullptr};
    action->getEntities(bodies);
    for (hkpEntity* e : bodies)
        if (!e || e->getWorld() != this)
            return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    action->addReference();
    action->m_world = this;
    m_backend->actions.push_back(action);
    m_backend->world.addAction(action->getBackend());
    return action;
}

bool hkpWorld::removeAction(hkpAction* action)
{
    if (!action || action->m_world != this)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_backend->lock);
    m_backend->world.removeAction(action->getBackend());
    auto& list = m_backend->actions;
    list.erase(std::find(list.begin(), list.end(), action));
    action->m_world = nullptr;
    action->removeReference();
    return true;
}

void hkpWorldBackend::dropJointsOf(hkpEntity* body)
{
    const std::vector<hkpConstraintInstance*> constraintsNow = constraints;
    for (hkpConstraintInstance* c : constraintsNow) {
        const std::vector<hkpEntity*> bodies = bodiesOf(c);
        if (std::find(bodies.begin(), bodies.end(), body) != bodies.end())
            owner->removeConstraint(c);
    }
    const std::vector<hkpAction*> actionsNow = actions;
    for (hkpAction* a : actionsNow) {
        hkpEntity* bodies[2] = {nullptr, nullptr};
        a->getEntities(bodies);
        if (bodies[0] == body || bodies[1] == body)
            owner->removeAction(a);
    }
}

void hkpWorldBackend::dropAllJoints()
{
    while (!constraints.empty())
        owner->removeConstraint(constraints.back());
    while (!actions.empty())
        owner->removeAction(actions.back());
}

namespace {

// The breakable wrapper of a data, looking through malleable wrappers.
const hkpBreakableConstraintData* breakableOf(const hkpConstraintData* data)
{
    while (data) {
        if (data->getType() == hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE)
            return static_cast<const hkpBreakableConstraintData*>(data);
        if (data->getType() != hkpConstraintData::CONSTRAINT_TYPE_MALLEABLE)
            return nullptr;
        data = static_cast<const hkpMalleableConstraintData*>(data)->getWrappedConstraintData();
    }
    return nullptr;
}

} // namespace

void hkpWorldBackend::syncBrokenBeforeStep()
{
    // A broken constraint stays disabled until its runtime says it is mended;
    // a threshold changed since the last step takes effect.
    for (hkpConstraintInstance* c : constraints) {
        const hkpBreakableConstraintData* breakable = breakableOf(c->getData());
        for (auto& bt : c->getBackend()->constraints) {
            bt->setEnabled(!c->getRuntime()->m_broken);
            if (breakable)
                bt->setBreakingImpulseThreshold(std::max(0.0f, breakable->getThreshold()));
        }
    }
}

void hkpWorldBackend::finishConstraintStep()
{
    // A chain stands for a rope or a limb that must not stretch: the solver's
    // velocities leave a fast chain's links slightly apart (a whipping end
    // drifts off its arc within a step), so the gaps are closed by moving the
    // links: one pass from the chain's root, each later link following the
    // one before it (an earlier link moves only when the later one cannot).
    for (hkpConstraintInstance* c : constraints) {
        const int type = c->getData()->getType();
        if (type != hkpConstraintData::CONSTRAINT_TYPE_BALL_SOCKET_CHAIN && type != hkpConstraintData::CONSTRAINT_TYPE_POWERED_CHAIN)
            continue;
        for (auto& bt : c->getBackend()->constraints)
            if (auto* link = dynamic_cast<BallSocketRows*>(bt.get()))
                link->closeGap();
    }

    std::vector<hkpConstraintInstance*> removals;
    for (hkpConstraintInstance* c : constraints) {
        bool broken = false;
        for (auto& bt : c->getBackend()->constraints)
            broken = broken || !bt->isEnabled();
        if (!broken)
            continue;
        c->getRuntime()->m_broken = true;
        const hkpBreakableConstraintData* breakable = breakableOf(c->getData());
        if (breakable && breakable->getRemoveWhenBroken())
            removals.push_back(c);
    }
    for (hkpConstraintInstance* c : removals)
        owner->removeConstraint(c);
}
