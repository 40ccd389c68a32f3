/*
 * Ties an engine constraint to its kit object in both directions: the wrapper owns one reference,
 * and the object's user data leads back to the wrapper through FromKitInstance. The setters take
 * an object in, and the destructor takes it out of its world before letting go. Queries try the
 * instance first, then the spring action where that applies, and answer null or false when there
 * is nothing to ask. Motor and priority calls change the kit's own data, which a clone shares with
 * its source. Lookup by name and mass destruction walk the common registry.
 */
#include "physics/MorvekPhysicsConstraint_Havok.h"

#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkError.h"
#include "hkpConstraintInstance.h"
#include "hkpJointConstraints.h"
#include "hkpRigidBody.h"
#include "hkpSpringAction.h"
#include "hkpWorld.h"

#include <strings.h>

namespace {

// The kit warns about cloning an instance whose data carries runtime state;
// a clone here always shares its data on purpose.
constexpr int kCloneWarningId = 0x2A1DB936;

// Far beyond any angle a hinge reaches, so limits set to it no longer stop the joint.
constexpr float kOpenLimit = 1e14f;
constexpr float kHingeMotorForce = 1000000.0f;

// Peels at most one breakable layer, then one malleable layer. A breakable around a malleable
// around a hinge yields the hinge, while a malleable around a breakable stops at the breakable.
// Null passes straight through.
hkpConstraintData* LookThroughWrappers(hkpConstraintData* data)
{
    if (data && data->getType() == hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE)
        data = static_cast<hkpBreakableConstraintData*>(data)->getWrappedConstraintData();
    if (data && data->getType() == hkpConstraintData::CONSTRAINT_TYPE_MALLEABLE)
        data = static_cast<hkpMalleableConstraintData*>(data)->getWrappedConstraintData();
    return data;
}

// The cast gives null for a null entity or one that is not a rigid body, so FromRigidBody has to
// be handed null in those cases.
MorvekPhysicsEntity_Base* EntityOfBody(const hkpEntity* body)
{
    return MorvekPhysicsEntity_Havok::FromRigidBody(dynamic_cast<const hkpRigidBody*>(body));
}

// Switches one kit message off for a scope, as it was before afterwards.
class QuietMessage {
public:
    // The old state is read in the initialiser list, before the body switches the message off, so
    // nested scopes on one id restore correctly.
    explicit QuietMessage(int id) : m_id(id), m_was(hkError::getInstance().isEnabled(id))
    {
        hkError::getInstance().setEnabled(m_id, false);
    }
    ~QuietMessage() { hkError::getInstance().setEnabled(m_id, m_was); }
    // A copy would restore the state a second time, perhaps after someone else had changed it.
    QuietMessage(const QuietMessage&) = delete;
    QuietMessage& operator=(const QuietMessage&) = delete;

private:
    int m_id;
    bool m_was;
};

} // namespace

MorvekPhysicsConstraint_Havok::MorvekPhysicsConstraint_Havok(MorvekPhysicsManager_Havok* manager)
    : MorvekPhysicsConstraint_Base(manager)
{
}

MorvekPhysicsConstraint_Havok::~MorvekPhysicsConstraint_Havok()
{
    if (m_instance) {
        // The world is told first, while the kit object and its back pointer are still in place.
        if (m_world)
            m_world->RemoveConstraint(this);
        // Other holders may keep the kit object alive after this wrapper is gone; with zero here
        // FromKitInstance gives them null instead of a dangling pointer.
        m_instance->setUserData(0);
        m_instance->removeReference();
        m_instance = nullptr;
    } else if (m_action) {
        if (m_world)
            m_world->RemoveConstraint(this);
        m_action->setUserData(0);
        m_action->removeReference();
        m_action = nullptr;
    }
    SetLoadedData(nullptr);
}

// No reference is added, because the caller's own passes to this wrapper. The reference to the
// previous object is dropped first.
void MorvekPhysicsConstraint_Havok::SetKitInstance(hkpConstraintInstance* instance)
{
    if (m_instance)
        m_instance->removeReference();
    m_instance = instance;
    if (m_instance)
        m_instance->setUserData(reinterpret_cast<hkUlong>(this));
}

void MorvekPhysicsConstraint_Havok::SetKitAction(hkpSpringAction* action)
{
    if (m_action)
        m_action->removeReference();
    m_action = action;
    if (m_action)
        m_action->setUserData(reinterpret_cast<hkUlong>(this));
}

// Unlike the kit object setters, this adds its own reference and the caller keeps theirs. Adding
// before removing matters when the same object is set again: a count of 1 goes to 2 and back to 1,
// not to 0.
void MorvekPhysicsConstraint_Havok::SetLoadedData(hkReferencedObject* data)
{
    if (data)
        data->addReference();
    if (m_loadedData)
        m_loadedData->removeReference();
    m_loadedData = data;
}

MorvekPhysicsConstraint_Havok* MorvekPhysicsConstraint_Havok::FromKitInstance(const hkpConstraintInstance* instance)
{
    return instance ? reinterpret_cast<MorvekPhysicsConstraint_Havok*>(instance->getUserData()) : nullptr;
}

const char* MorvekPhysicsConstraint_Havok::GetName() const
{
    return m_instance ? m_instance->getName() : nullptr;
}

MorvekPhysicsEntity_Base* MorvekPhysicsConstraint_Havok::GetEntityA() const
{
    if (m_instance)
        return EntityOfBody(m_instance->getEntityA());
    // The kit fills a pair for a spring action: index 0 answers for A here and index 1 for B in
    // GetEntityB.
    if (m_action) {
        hkpEntity* bodies[2];
        m_action->getEntities(bodies);
        return EntityOfBody(bodies[0]);
    }
    return nullptr;
}

MorvekPhysicsEntity_Base* MorvekPhysicsConstraint_Havok::GetEntityB() const
{
    if (m_instance)
        return EntityOfBody(m_instance->getEntityB());
    if (m_action) {
        hkpEntity* bodies[2];
        m_action->getEntities(bodies);
        return EntityOfBody(bodies[1]);
    }
    return nullptr;
}

bool MorvekPhysicsConstraint_Havok::IsBroken() const
{
    // The broken flag lives in the instance's runtime, so a joint without one counts as unbroken,
    // whatever its data says.
    if (m_instance == nullptr || m_instance->getRuntime() == nullptr)
        return false;
    const hkpConstraintData* data = m_instance->getData();
    if (data == nullptr || data->getType() != hkpConstraintData::CONSTRAINT_TYPE_BREAKABLE)
        return false;
    if (!data->isValid())
        return true;
    return hkpBreakableConstraintData::getIsBroken(m_instance->getRuntime());
}

bool MorvekPhysicsConstraint_Havok::SetMotorTargetRotation(const VintraMath::Quat& rotation)
{
    // The type is tested on the outer data, without looking through wrappers, so a ragdoll inside
    // a breakable answers false.
    if (m_instance == nullptr || m_instance->getData()->getType() != hkpConstraintData::CONSTRAINT_TYPE_RAGDOLL)
        return false;
    hkQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
    // A rotation can only be built from a quaternion of unit length; (0, 0, 0, 2) becomes (0, 0,
    // 0, 1).
    q.normalize();
    static_cast<hkpRagdollConstraintData*>(m_instance->getData())->setTarget(hkRotation(q));
    return true;
}

bool MorvekPhysicsConstraint_Havok::SetHingeMotor(bool enable, float velocityTarget, float tau)
{
    if (m_instance == nullptr)
        return false;
    hkpConstraintData* data = LookThroughWrappers(m_instance->getData());
    if (data == nullptr || data->getType() != hkpConstraintData::CONSTRAINT_TYPE_LIMITEDHINGE)
        return false;
    auto* hinge = static_cast<hkpLimitedHingeConstraintData*>(data);
    // A velocity motor already in place is retuned and keeps its force limits. A motor of another
    // kind is left alone and the call fails before anything changes.
    if (hkpConstraintMotor* motor = hinge->getMotor()) {
        if (motor->getType() != hkpConstraintMotor::TYPE_VELOCITY)
            return false;
        auto* velocity = static_cast<hkpVelocityConstraintMotor*>(motor);
        velocity->m_tau = tau;
        velocity->m_velocityTarget = velocityTarget;
    } else {
        auto* velocity = new hkpVelocityConstraintMotor;
        velocity->setForceLimits(-kHingeMotorForce, kHingeMotorForce);
        velocity->m_tau = tau;
        velocity->m_velocityTarget = velocityTarget;
        // Makes the motor follow its own m_velocityTarget, set just above, and not the
        // constraint's targets.
        velocity->m_useVelocityTargetFromConstraintTargets = false;
        hinge->setMotor(velocity);
        // The hinge data now holds its own reference, so the one from creation is given up.
        velocity->removeReference();
    }
    hkpLimitedHingeConstraintData::setMotorActive(m_instance, enable);
    // Switching off ends here: limits opened by an earlier call stay open, and sleeping bodies are
    // not woken.
    if (!enable)
        return true;
    hinge->setMinAngularLimit(-kOpenLimit);
    hinge->setMaxAngularLimit(kOpenLimit);
    // A sleeping body is not simulated, so the motor would turn nothing until something else woke
    // it.
    if (hkpEntity* a = m_instance->getEntityA())
        a->activate();
    if (hkpEntity* b = m_instance->getEntityB())
        b->activate();
    return true;
}

bool MorvekPhysicsConstraint_Havok::SetSolverPriority(int level)
{
    if (m_instance == nullptr)
        return false;
    hkpConstraintInstance::ConstraintPriority priority;
    switch (level) {
    case 0: priority = hkpConstraintInstance::PRIORITY_PSI; break;
    case 1: {
        // The continuous level is kept for chain types. This and the level itself are checked
        // before the lock is taken, so a refusal has no lock to release.
        const int type = m_instance->getData()->getType();
        if (type != hkpConstraintData::CONSTRAINT_TYPE_STIFF_SPRING_CHAIN &&
            type != hkpConstraintData::CONSTRAINT_TYPE_BALL_SOCKET_CHAIN &&
            type != hkpConstraintData::CONSTRAINT_TYPE_POWERED_CHAIN)
            return false;
        priority = hkpConstraintInstance::PRIORITY_TOI;
        break;
    }
    default: return false;
    }
    if (m_world)
        m_world->Lock();
    m_instance->setPriority(priority);
    if (m_world)
        m_world->Unlock();
    return true;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsConstraint_Havok::CloneForEntities(MorvekPhysicsEntity_Base* entityA,
                                                                              MorvekPhysicsEntity_Base* entityB)
{
    if (m_instance == nullptr)
        return nullptr;
    QuietMessage quiet(kCloneWarningId);
    hkpRigidBody* bodyA = MorvekPhysicsEntity_Havok::BodyOf(entityA);
    hkpRigidBody* bodyB = MorvekPhysicsEntity_Havok::BodyOf(entityB);
    // Body A decides the world and B is asked only when A is in none, so one body in a world is
    // enough to find it.
    hkpWorld* kitWorld = bodyA ? bodyA->getWorld() : nullptr;
    if (kitWorld == nullptr && bodyB)
        kitWorld = bodyB->getWorld();
    // Held over both the cloning and the adding, and released on the single way out below.
    MorvekPhysicsWorld_Havok* lockedWorld = MorvekPhysicsWorld_Havok::FindWorld(kitWorld);
    if (lockedWorld)
        lockedWorld->Lock();
    hkpConstraintInstance* clone = m_instance->clone(bodyA, bodyB, hkpConstraintInstance::CLONE_FORCE_SHALLOW);
    MorvekPhysicsConstraint_Havok* copy = nullptr;
    if (clone) {
        copy = new MorvekPhysicsConstraint_Havok;
        copy->SetKitInstance(clone);
        // The copy takes its own reference, so source and copy can be destroyed in either order.
        copy->SetLoadedData(m_loadedData);
        // The copy belongs to the world its bodies are in, where it is added.
        if (kitWorld && kitWorld->addConstraint(clone))
            copy->m_world = lockedWorld;
    }
    if (lockedWorld)
        lockedWorld->Unlock();
    // Null when the kit made no clone. When no world was found or adding failed, the copy comes
    // back without a world and its destructor skips the removal.
    return copy;
}

MorvekPhysicsWorld_Base* MorvekPhysicsConstraint_Havok::GetWorld() const
{
    return m_world;
}

MorvekPhysicsConstraint_Havok* MorvekPhysicsConstraint_Havok::FindByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (MorvekPhysicsConstraint_Base* base : MorvekPhysicsRegistry::Get().constraints) {
        // The registry holds base pointers, so other kinds are passed over, as are constraints
        // without a name.
        auto* constraint = dynamic_cast<MorvekPhysicsConstraint_Havok*>(base);
        const char* own = constraint ? constraint->GetName() : nullptr;
        if (own && strcasecmp(own, name) == 0)
            return constraint;
    }
    return nullptr;
}

void MorvekPhysicsConstraint_Havok::DestroyAll()
{
    std::vector<MorvekPhysicsConstraint_Base*>& list = MorvekPhysicsRegistry::Get().constraints;
    // The index moves only past objects of another kind, since a deletion shifts the next one into
    // place. With A, X, B and X foreign: A goes at 0, X is passed at 0, B goes at 1.
    for (size_t i = 0; i < list.size();) {
        if (auto* constraint = dynamic_cast<MorvekPhysicsConstraint_Havok*>(list[i]))
            delete constraint;  // leaves the list
        else
            ++i;
    }
}
